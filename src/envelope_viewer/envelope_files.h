// The two inputs of the envelope viewer: an .OBW file's peaks as the program wrote them,
// and the peaks of a WAV file computed afresh from its PCM, block by block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

struct Envelope {
  std::uint32_t block_size = 0;     // sample frames per peak byte
  std::vector<std::uint8_t> peaks;  // 0..127, one per block
};

struct WavPeaks {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::vector<std::uint8_t> peaks;  // as the envelope scales them: positive peak div 256
};

// Reads a finished envelope: its header first, the peaks only when the sizes it gives
// fit the file's length. False, with the reason in `problem`, for a file that cannot be
// read or is no regular file (a directory, a FIFO, a device), is not a "levl" chunk, is not one byte per block, is cut short or unfinished,
// or holds a peak above 127.
bool ReadObwFile(const std::string& path, Envelope& envelope, std::string& problem);

// Reads a 16-bit PCM WAV file (one or two channels) and computes a peak for every whole
// block of `block_size` frames: the largest sample of any channel, 0 when none is
// positive, div 256. The blocks are read a piece at a time, however long the header's
// rate makes them. False, with the reason, for a file that is no regular file or no
// such WAV, is cut short, or whose sampling rate gives blocks of another size (rate div
// 100).
bool ReadWavPeaks(const std::string& path, std::uint32_t block_size, WavPeaks& wav,
                  std::string& problem);

}  // namespace viewer
