/*
 * Walks, measures and edits RIFF files on top of the guarded file layer. The small readers and
 * writers work at the open file's current position and move it, so their call order is part of the
 * result. The operations that take a name open and close the file themselves, so one may call
 * another only after closing its own handle. I/O errors stay pending until the close, where they
 * are either dropped or turned into a result.
 */
#include "riff/chunks.h"

#include "base/little_endian.h"
#include "runtime/library_state.h"

namespace riff {

namespace {

std::uint32_t ReadInt32(runtime::DataFile& file) {
  std::array<std::uint8_t, 4> bytes{};  // bytes not read count as 0
  runtime::GuardedBlockRead(file, bytes.data(), bytes.size());
  return base::GetLe32(bytes.data());
}

// Leaves the position at offset 4, on the form size, which RiffFormSize relies on to read it next.
bool IsRiffFile(runtime::DataFile& file) {
  runtime::GuardedSeek(file, 0);
  return ReadFourCC(file) == kRiffCode;
}

}  // namespace

void CloseAndDiscard(runtime::DataFile& file) {
  runtime::GuardedClose(file);
  runtime::GuardedIoResult();
}

// The file layer counts in 32-bit signed records; with record size 1 the same 32 bits
// are the DOS file's unsigned byte offsets.
std::uint32_t ByteSize(runtime::DataFile& file) {
  return static_cast<std::uint32_t>(runtime::GuardedFileSize(file));
}

std::uint32_t BytePosition(runtime::DataFile& file) {
  return static_cast<std::uint32_t>(runtime::GuardedFilePos(file));
}

// An offset past 2 GB goes through as a negative number with the same 32 bits: 3,000,000,000 is
// passed as -1,294,967,296.
void SeekByte(runtime::DataFile& file, std::uint32_t position) {
  runtime::GuardedSeek(file, static_cast<std::int32_t>(position));
}

void SeekToEnd(runtime::DataFile& file) {
  SeekByte(file, ByteSize(file));
}

void OpenByName(runtime::DataFile& file, const base::String255& name) {
  runtime::GuardedAssign(file, name);
  runtime::GuardedReset(file, 1);
}

FourCC ReadFourCC(runtime::DataFile& file) {
  FourCC code{};
  runtime::GuardedBlockRead(file, code.bytes.data(), code.bytes.size());
  return code;
}

HeaderRead ReadChunkHeader(runtime::DataFile& file, ChunkHeader& header) {
  FileSource source(file);
  return base::ReadChunkHeader(source, header);
}

void WritePadByte(runtime::DataFile& file) {
  const std::uint8_t pad = 0;
  runtime::GuardedBlockWrite(file, &pad, 1);
}

void WriteFourCC(runtime::DataFile& file, FourCC code) {
  runtime::GuardedBlockWrite(file, code.bytes.data(), code.bytes.size());
}

void WriteInt32(runtime::DataFile& file, std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  base::PutLe32(bytes.data(), value);
  runtime::GuardedBlockWrite(file, bytes.data(), bytes.size());
}

bool SkipChunkData(runtime::DataFile& file, std::uint32_t size) {
  FileSource source(file);
  return base::SkipChunkData(source, size);
}

std::int64_t RiffFormSize(const base::String255& name) {
  // The result is 64 bits wide so that -1 stays distinct from every stored size, 0xFFFFFFFF
  // included.
  std::int64_t result = -1;
  runtime::DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file)) result = ReadInt32(file);
  runtime::GuardedClose(file);
  // A file cut inside its size field leaves a read error pending, so the partly zero value read
  // above is replaced by -1.
  if (runtime::GuardedIoResult() != 0) result = -1;
  return result;
}

void WriteRiffFormSize(const base::String255& name, std::uint32_t size) {
  runtime::DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file)) {
    // A size of 101 is stored as 102 and the file gains one zero byte; 0xFFFFFFFF would be stored
    // as 0. The pad goes to the end of the file, hence the seek back to offset 4 afterwards.
    if (size & 1) {
      ++size;  // wraps like the field
      SeekToEnd(file);
      WritePadByte(file);
    }
    runtime::GuardedSeek(file, 4);
    WriteInt32(file, size);
  }
  CloseAndDiscard(file);
}

void FixRiffFormSize(const base::String255& name) {
  runtime::DataFile file;
  OpenByName(file, name);
  const std::uint32_t length = ByteSize(file);
  runtime::GuardedClose(file);
  // Below 8 bytes the unsigned subtraction would wrap to a huge size. A length of 109 gives 101,
  // which WriteRiffFormSize turns into 102 while padding the file to 110 bytes.
  if (runtime::GuardedIoResult() != 0 || length < 8) return;
  WriteRiffFormSize(name, length - 8);
}

void RemoveInfoList(const base::String255& name) {
  runtime::DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file) && ByteSize(file) > 8) {
    runtime::GuardedSeek(file, kRiffHeaderSize);
    bool found = false;
    while (!runtime::GuardedEof(file) && !found) {
      ChunkHeader header;
      if (ReadChunkHeader(file, header) != HeaderRead::kWhole) break;
      // Reading the list type leaves the position on the list's first sub-chunk, so the loop goes
      // on inside the list instead of stepping over it.
      if (header.code == kListCode) {
        // Other lists are entered: a LIST INFO inside one is cut off as well.
        if (ReadFourCC(file) == kInfoCode) {
          // Header and list type have been read by now, so a list that starts at 1000 has the
          // position at 1012; going back 12 makes the cut fall on its first byte.
          SeekByte(file, BytePosition(file) - std::uint32_t{kListHeaderSize});
          runtime::GuardedTruncate(file);
          found = true;
        }
      } else if (!SkipChunkData(file, header.size)) {
        break;
      }
    }
  }
  CloseAndDiscard(file);
  FixRiffFormSize(name);
}

void AppendFourCC(const base::String255& name, std::string_view code) {
  runtime::DataFile file;
  OpenByName(file, name);
  SeekToEnd(file);
  WriteFourCC(file, MakeFourCC(code));
  CloseAndDiscard(file);
}

void AppendChunkHeader(const base::String255& name, std::string_view code, std::uint32_t size) {
  runtime::DataFile file;
  OpenByName(file, name);
  const std::uint32_t length = ByteSize(file);
  SeekByte(file, length);
  // With a length of 101 the pad lands at offset 101 and the chunk starts at the even offset 102.
  if (length & 1) WritePadByte(file);
  WriteFourCC(file, MakeFourCC(code));
  WriteInt32(file, size);
  CloseAndDiscard(file);
}

void FindChunk(const base::String255& name, std::string_view code, std::uint32_t& size,
               std::uint32_t& position) {
  runtime::DataFile file;
  OpenByName(file, name);
  runtime::IdleHook();
  const bool riff = IsRiffFile(file);
  runtime::IdleHook();
  if (riff) {
    const bool can_match = code.size() == 4;
    const FourCC sought = MakeFourCC(code);
    runtime::GuardedSeek(file, kRiffHeaderSize);
    // Reset only once the file has proved to be RIFF, so that any other file leaves the caller's
    // value alone.
    size = 0;
    while (!runtime::GuardedEof(file)) {
      ChunkHeader header;
      if (ReadChunkHeader(file, header) != HeaderRead::kWhole) break;
      if (can_match && header.code == sought) {
        size = header.size;
        // The header has just been read, so the position is that of the first data byte.
        position = BytePosition(file);
        break;
      }
      if (!SkipChunkData(file, header.size)) break;
    }
  }
  runtime::GuardedClose(file);
  runtime::LastFileError = runtime::GuardedIoResult();
}

}  // namespace riff
