#include "riff/chunks.h"

#include <limits>

#include "riff/library_state.h"

namespace riff {

namespace {

std::int32_t DecodeInt32(const std::array<std::uint8_t, 4>& b) {
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

std::int32_t ReadInt32(DataFile& file) {
  std::array<std::uint8_t, 4> bytes{};  // bytes not read count as 0
  GuardedBlockRead(file, bytes.data(), bytes.size());
  return DecodeInt32(bytes);
}

bool IsRiffFile(DataFile& file) {
  GuardedSeek(file, 0);
  return ReadFourCC(file) == kRiffCode;
}

}  // namespace

void CloseAndDiscard(DataFile& file) {
  GuardedClose(file);
  GuardedIoResult();
}

void SeekToEnd(DataFile& file) {
  GuardedSeek(file, GuardedFileSize(file));
}

void OpenByName(DataFile& file, const base::String255& name) {
  GuardedAssign(file, name);
  GuardedReset(file, 1);
}

FourCC ReadFourCC(DataFile& file) {
  FourCC code{};
  GuardedBlockRead(file, code.bytes.data(), code.bytes.size());
  return code;
}

HeaderRead ReadChunkHeader(DataFile& file, ChunkHeader& header) {
  header = ChunkHeader{};
  const std::int32_t left = GuardedFileSize(file) - GuardedFilePos(file);
  if (left <= 0) return HeaderRead::kEnd;
  std::array<std::uint8_t, kChunkHeaderSize> bytes{};
  GuardedBlockRead(file, bytes.data(), bytes.size());  // a cut header leaves 100 pending
  for (std::size_t i = 0; i < header.code.bytes.size(); ++i)
    header.code.bytes[i] = static_cast<char>(bytes[i]);
  header.size = DecodeInt32({bytes[4], bytes[5], bytes[6], bytes[7]});
  return left < kChunkHeaderSize ? HeaderRead::kCut : HeaderRead::kWhole;
}

void WritePadByte(DataFile& file) {
  const std::uint8_t pad = 0;
  GuardedBlockWrite(file, &pad, 1);
}

void WriteFourCC(DataFile& file, FourCC code) {
  GuardedBlockWrite(file, code.bytes.data(), code.bytes.size());
}

void WriteInt32(DataFile& file, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::array<std::uint8_t, 4> bytes{
      static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  GuardedBlockWrite(file, bytes.data(), bytes.size());
}

bool SkipChunkData(DataFile& file, std::int32_t size) {
  // A negative size would lead the walk back to a header already read.
  if (size < 0) return false;
  const std::int64_t next = std::int64_t{GuardedFilePos(file)} + size + (size & 1);
  GuardedSeek(file, static_cast<std::int32_t>(
                        std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max())));
  return true;
}

std::int32_t RiffFormSize(const base::String255& name) {
  std::int32_t result = -1;
  DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file)) result = ReadInt32(file);
  GuardedClose(file);
  if (GuardedIoResult() != 0) result = -1;
  return result;
}

void WriteRiffFormSize(const base::String255& name, std::int32_t size) {
  DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file)) {
    if (size & 1) {
      size = static_cast<std::int32_t>(std::int64_t{size} + 1);  // wraps like the field
      SeekToEnd(file);
      WritePadByte(file);
    }
    GuardedSeek(file, 4);
    WriteInt32(file, size);
  }
  CloseAndDiscard(file);
}

void FixRiffFormSize(const base::String255& name) {
  DataFile file;
  OpenByName(file, name);
  const std::int32_t size = GuardedFileSize(file) - 8;
  GuardedClose(file);
  if (GuardedIoResult() != 0 || size < 0) return;
  WriteRiffFormSize(name, size);
}

void RemoveInfoList(const base::String255& name) {
  DataFile file;
  OpenByName(file, name);
  if (IsRiffFile(file) && GuardedFileSize(file) > 8) {
    GuardedSeek(file, kRiffHeaderSize);
    bool found = false;
    while (!GuardedEof(file) && !found) {
      ChunkHeader header;
      if (ReadChunkHeader(file, header) != HeaderRead::kWhole) break;
      if (header.code == kListCode) {
        // Other lists are entered: a LIST INFO inside one is cut off as well.
        if (ReadFourCC(file) == kInfoCode) {
          GuardedSeek(file, GuardedFilePos(file) - kRiffHeaderSize);
          GuardedTruncate(file);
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
  DataFile file;
  OpenByName(file, name);
  SeekToEnd(file);
  WriteFourCC(file, MakeFourCC(code));
  CloseAndDiscard(file);
}

void AppendChunkHeader(const base::String255& name, std::string_view code, std::int32_t size) {
  DataFile file;
  OpenByName(file, name);
  const std::int32_t length = GuardedFileSize(file);
  GuardedSeek(file, length);
  if (length & 1) WritePadByte(file);
  WriteFourCC(file, MakeFourCC(code));
  WriteInt32(file, size);
  CloseAndDiscard(file);
}

void FindChunk(const base::String255& name, std::string_view code, std::int32_t& size,
               std::int32_t& position) {
  DataFile file;
  OpenByName(file, name);
  IdleHook();
  const bool riff = IsRiffFile(file);
  IdleHook();
  if (riff) {
    const bool can_match = code.size() == 4;
    const FourCC sought = MakeFourCC(code);
    GuardedSeek(file, kRiffHeaderSize);
    size = 0;
    while (!GuardedEof(file)) {
      ChunkHeader header;
      if (ReadChunkHeader(file, header) != HeaderRead::kWhole) break;
      if (can_match && header.code == sought) {
        size = header.size;
        position = GuardedFilePos(file);
        break;
      }
      if (!SkipChunkData(file, header.size)) break;
    }
  }
  GuardedClose(file);
  LastFileError = GuardedIoResult();
}

}  // namespace riff
