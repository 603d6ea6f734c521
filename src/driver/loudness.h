// The loudness of what a conversion decodes, by EBU R 128: integrated loudness, loudness
// range and true peak, measured (libebur128) on the PCM as it reaches the WAV, not in a
// second pass. A file whose decoding ends early is measured over what was decoded.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

struct LoudnessFigures {
  bool measured = false;  // false: no PCM was measured (not asked for, no audio, no meter)
  double integrated = 0;  // LUFS; -inf when every block lies below the absolute gate
  double range = 0;       // LU
  double true_peak = 0;   // dBTP, the highest of the channels; -inf for digital silence
};

// A fresh measurement for the file about to be decoded, or none when not wanted. The rate
// and channels are those of its first frame header: they stand until the first PCM is
// measured, when the library's own word on what it decoded may replace them.
void BeginLoudness(bool wanted, std::uint16_t rate, std::uint16_t channels);
// Whether PCM is to be measured and the meter has not started on any yet.
bool LoudnessAwaitsPcm();
// The format of the PCM to come, before the first of it is measured.
void SetLoudnessFormat(std::uint16_t rate, std::uint16_t channels);
// Measures interleaved 16-bit little-endian PCM; a sample frame cut between two calls is
// put together. Nothing when no measurement is wanted.
void MeasurePcm(const std::uint8_t* pcm, std::uint32_t bytes);
// The figures of everything measured since BeginLoudness; the meter is released.
LoudnessFigures EndLoudness();

// A figure with one decimal ("-23.0"), "-inf" for minus infinity.
std::string LoudnessFigureText(double value);

}  // namespace driver
