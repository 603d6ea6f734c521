#include "riff/chunks.h"

#include <limits>

#include "runtime/library_state.h"

namespace riff {

namespace {

std::int32_t DecodeInt32(const std::array<std::uint8_t, 4>& b) {
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

std::int32_t ReadInt32(runtime::DataFile& file) {
  std::array<std::uint8_t, 4> bytes{};  // bytes not read count as 0
  runtime::GuardedBlockRead(file, bytes.data(), bytes.size());
  return DecodeInt32(bytes);
}

bool IsRiffFile(runtime::DataFile& file) {
  runtime::GuardedSeek(file, 0);
  return ReadFourCC(file) == kRiffCode;
}

}  // namespace

void CloseAndDiscard(runtime::DataFile& file) {
  runtime::GuardedClose(file);
  runtime::GuardedIoResult();
}

void SeekToEnd(runtime::DataFile& file) {
  runtime::GuardedSeek(file, runtime::GuardedFileSize(file));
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
  header = ChunkHeader{};
  const std::int32_t left = runtime::GuardedFileSize(file) - runtime::GuardedFilePos(file);
  if (left <= 0) return HeaderRead::kEnd;
  std::array<std::uint8_t, kChunkHeaderSize> bytes{};
  runtime::GuardedBlockRead(file, bytes.data(), bytes.size());  // a cut header leaves 100 pending
  for (std::size_t i = 0; i < header.code.bytes.size(); ++i)
    header.code.bytes[i] = static_cast<char>(bytes[i]);
  header.size = DecodeInt32({bytes[4], bytes[5], bytes[6], bytes[7]});
  return left < kChunkHeaderSize ? HeaderRead::kCut : HeaderRead::kWhole;
}

void WritePadByte(runtime::DataFile& file) {
  const std::uint8_t pad = 0;
  runtime::GuardedBlockWrite(file, &pad, 1);
}

void WriteFourCC(runtime::DataFile& file, FourCC code) {
  runtime::GuardedBlockWrite(file, code.bytes.data(), code.bytes.size());
}

void WriteInt32(runtime::DataFile& file, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::array<std::uint8_t, 4> bytes{
      static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  runtime::GuardedBlockWrite(file, bytes.data(), bytes.size());
}

bool SkipChunkData(runtime::DataFile& file, std::int32_t size) {
  // A negative size would lead the walk back to a header already read.
  if (size < 0) return false;
  const std::int64_t next = std::int64_t{runtime::GuardedFilePos(file)} + size + (size & 1);
  runtime::GuardedSeek(file, static_cast<std::int32_t>(std::min<std::int64_t>(
                                 next, std::numeric_limits<std::int32_t>::max())));
  return true;
}

std::int32_t RiffFormSize(const base::String255& name) {
  std::int32_t result = -1;
  runtime::DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file)) result = ReadInt32(file);
  runtime::GuardedClose(file);
  if (runtime::GuardedIoResult() != 0) result = -1;
  return result;
}

void WriteRiffFormSize(const base::String255& name, std::int32_t size) {
  runtime::DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file)) {
    if (size & 1) {
      size = static_cast<std::int32_t>(std::int64_t{size} + 1);  // wraps like the field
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
  const std::int32_t size = runtime::GuardedFileSize(file) - 8;
  runtime::GuardedClose(file);
  if (runtime::GuardedIoResult() != 0 || size < 0) return;
  WriteRiffFormSize(name, size);
}

void RemoveInfoList(const base::String255& name) {
  runtime::DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file) && runtime::GuardedFileSize(file) > 8) {
    runtime::GuardedSeek(file, kRiffHeaderSize);
    bool found = false;
    while (!runtime::GuardedEof(file) && !found) {
      ChunkHeader header;
      if (ReadChunkHeader(file, header) != HeaderRead::kWhole) break;
      if (header.code == kListCode) {
        // Other lists are entered: a LIST INFO inside one is cut off as well.
        if (ReadFourCC(file) == kInfoCode) {
          runtime::GuardedSeek(file, runtime::GuardedFilePos(file) - kRiffHeaderSize);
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

void AppendChunkHeader(const base::String255& name, std::string_view code, std::int32_t size) {
  runtime::DataFile file;
  OpenByName(file, name);
  const std::int32_t length = runtime::GuardedFileSize(file);
  runtime::GuardedSeek(file, length);
  if (length & 1) WritePadByte(file);
  WriteFourCC(file, MakeFourCC(code));
  WriteInt32(file, size);
  CloseAndDiscard(file);
}

void FindChunk(const base::String255& name, std::string_view code, std::int32_t& size,
               std::int32_t& position) {
  runtime::DataFile file;
  OpenByName(file, name);
  runtime::IdleHook();
  const bool riff = IsRiffFile(file);
  runtime::IdleHook();
  if (riff) {
    const bool can_match = code.size() == 4;
    const FourCC sought = MakeFourCC(code);
    runtime::GuardedSeek(file, kRiffHeaderSize);
    size = 0;
    while (!runtime::GuardedEof(file)) {
      ChunkHeader header;
      if (ReadChunkHeader(file, header) != HeaderRead::kWhole) break;
      if (can_match && header.code == sought) {
        size = header.size;
        position = runtime::GuardedFilePos(file);
        break;
      }
      if (!SkipChunkData(file, header.size)) break;
    }
  }
  runtime::GuardedClose(file);
  runtime::LastFileError = runtime::GuardedIoResult();
}

}  // namespace riff
