// The OBW header's 128 bytes: the one place that knows where each field lies, for the
// envelope that writes it and for the tools that read it back.
#include <cstring>

#include "base/little_endian.h"
#include "driver/envelope.h"

namespace driver {

namespace {

constexpr std::size_t kFieldsAt = 4;  // nine 32-bit fields follow the chunk code
constexpr std::size_t kTimeStampAt = 40;
constexpr std::size_t kReservedAt = 68;

// The 32-bit fields in file order.
template <typename Header>
auto Fields(Header& h) {
  return std::array{&h.chunk_size,       &h.version,       &h.point_format,
                    &h.points_per_value, &h.block_size,    &h.peak_channels,
                    &h.peak_frames,      &h.peak_of_peaks, &h.peak_data_offset};
}

}  // namespace

void InitObwHeader(ObwHeader& header) {
  header = ObwHeader{};
  header.chunk_id = {'l', 'e', 'v', 'l'};
  header.chunk_size = 0;
  header.version = 0;
  header.point_format = 1;
  header.points_per_value = 1;
  header.block_size = 256;
  header.peak_channels = 1;
  header.peak_frames = 0;
  header.peak_of_peaks = 0xFFFFFFFF;
  header.peak_data_offset = kObwHeaderSize;
}

ObwHeaderBytes HeaderBytes(const ObwHeader& header) {
  ObwHeaderBytes bytes{};
  std::memcpy(bytes.data(), header.chunk_id.data(), header.chunk_id.size());
  std::size_t at = kFieldsAt;
  for (const std::uint32_t* field : Fields(header)) {
    base::PutLe32(&bytes[at], *field);
    at += 4;
  }
  std::memcpy(&bytes[kTimeStampAt], header.time_stamp.data(), header.time_stamp.size());
  std::memcpy(&bytes[kReservedAt], header.reserved.data(), header.reserved.size());
  return bytes;
}

ObwHeader HeaderFromBytes(const ObwHeaderBytes& bytes) {
  ObwHeader header{};
  std::memcpy(header.chunk_id.data(), bytes.data(), header.chunk_id.size());
  std::size_t at = kFieldsAt;
  for (std::uint32_t* field : Fields(header)) {
    *field = base::GetLe32(&bytes[at]);
    at += 4;
  }
  std::memcpy(header.time_stamp.data(), &bytes[kTimeStampAt], header.time_stamp.size());
  std::memcpy(header.reserved.data(), &bytes[kReservedAt], header.reserved.size());
  return header;
}

}  // namespace driver
