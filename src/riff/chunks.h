// RIFF files addressed by name: the form size, cutting off the description list,
// appending at the end and finding a top-level chunk. Each operation opens and closes
// the file itself through the guarded file layer (record size 1, so positions are
// bytes) with the current OpenMode. Only FindChunk reports: through LastFileError.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/riff_chunk.h"
#include "base/short_string.h"
#include "runtime/file_layer.h"

namespace riff {

using base::ChunkHeader;
using base::FourCC;
using base::HeaderRead;
using base::kChunkHeaderSize;
using base::MakeFourCC;

inline constexpr FourCC kRiffCode = MakeFourCC("RIFF");
inline constexpr FourCC kListCode = MakeFourCC("LIST");
inline constexpr FourCC kInfoCode = MakeFourCC("INFO");

inline constexpr std::int32_t kRiffHeaderSize = 12;  // "RIFF", form size, form type
inline constexpr std::int32_t kListHeaderSize = 12;  // "LIST", size, list type

// RIFF sizes and positions are unsigned 32-bit: a WAV file may pass 2 GB. These read
// the size and the position of a file opened with record size 1 that way.
std::uint32_t ByteSize(runtime::DataFile& file);
std::uint32_t BytePosition(runtime::DataFile& file);
void SeekByte(runtime::DataFile& file, std::uint32_t position);

// An open file (record size 1) as the chunk reader's byte source, through the guarded
// file layer: a read it cannot finish leaves its I/O error pending (a cut header 100).
class FileSource final : public base::ByteSource {
 public:
  explicit FileSource(runtime::DataFile& file) : file_(file) {}
  std::uint32_t Size() override { return ByteSize(file_); }
  std::uint32_t Position() override { return BytePosition(file_); }
  void Seek(std::uint32_t position) override { SeekByte(file_, position); }
  void Read(std::uint8_t* out, std::uint16_t count) override {
    runtime::GuardedBlockRead(file_, out, count);
  }

 private:
  runtime::DataFile& file_;
};

// Building blocks for the walks here and in the LIST INFO reader and writer.
// Binds the name and opens the existing file with record size 1.
void OpenByName(runtime::DataFile& file, const base::String255& name);
// Closes the file; the pending I/O error is fetched and dropped.
void CloseAndDiscard(runtime::DataFile& file);
// The chunk reader over an open file (a FileSource).
HeaderRead ReadChunkHeader(runtime::DataFile& file, ChunkHeader& header);
// Reads 4 bytes as a code; bytes not read count as 0.
FourCC ReadFourCC(runtime::DataFile& file);
void SeekToEnd(runtime::DataFile& file);
void WritePadByte(runtime::DataFile& file);  // one 0x00
void WriteFourCC(runtime::DataFile& file, FourCC code);
void WriteInt32(runtime::DataFile& file, std::uint32_t value);  // little-endian
bool SkipChunkData(runtime::DataFile& file, std::uint32_t size);

// The stored form size, or -1 when the file is not RIFF or cannot be read.
std::int64_t RiffFormSize(const base::String255& name);
// Stores the size at offset 4 of a RIFF file; an odd size gains a zero byte at the
// end of the file and becomes even. A file that is not RIFF is left alone.
void WriteRiffFormSize(const base::String255& name, std::uint32_t size);
// The form size recomputed from the file length (length - 8, made even).
void FixRiffFormSize(const base::String255& name);
// Cuts the file at its first LIST INFO chunk (also one nested in another LIST), then
// recomputes the form size in every case.
void RemoveInfoList(const base::String255& name);
void AppendFourCC(const base::String255& name, std::string_view code);
// Pads an odd-length file with a zero byte first; the size is stored as given.
void AppendChunkHeader(const base::String255& name, std::string_view code, std::uint32_t size);
// Top-level search. On a RIFF file size becomes the chunk's size (0 when absent) and
// position its first data byte (unchanged when absent); on any other file neither
// changes. A code that is not exactly 4 characters never matches.
void FindChunk(const base::String255& name, std::string_view code, std::uint32_t& size,
               std::uint32_t& position);

}  // namespace riff
