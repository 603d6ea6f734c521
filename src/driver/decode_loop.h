// The decode loop: one MP2 file fed to the decoder library, block by block, and the PCM
// it gives appended to the WAV, until the file ends, the operator aborts, a write fails
// or the WAV is as large as a RIFF file can be.
#pragma once

#include <array>
#include <cstdint>

#include "base/short_string.h"
#include "host/decoder_protocol.h"
#include "runtime/file_layer.h"

namespace driver {

// The buffers handed to the decoder library; one instance, kept between files.
struct DecodingBuffers {
  std::array<std::uint8_t, 4096> input;   // each refill puts up to 2048 bytes at its start
  std::uint16_t available;                // bytes available in the input buffer
  std::array<std::uint8_t, 4608> output;  // one decoded frame of PCM
  std::uint16_t output_length;            // capacity before a decode, bytes produced after
};

// The state of the file being converted.
struct BatchFileState {
  base::ShortString<8> base_name;
  bool frame_pending;
  bool header_found;  // the library has found at least one frame in this file
  host::DecoderResult last_result;
  std::int32_t progress;  // in units of 2 bytes of the MP2 file
  // Library calls since the last refill or the last PCM written; a library that goes on
  // answering without taking input or giving PCM ends the file's decoding.
  std::int32_t fruitless_calls;
  bool input_ended;           // the library has been told that the MP2 file has ended
  std::int64_t fed_bytes;     // bytes of the MP2 file fed to the library
  std::int64_t pcm_bytes;     // bytes of PCM written to the WAV
  std::uint16_t write_error;  // the code of the WAV write that failed, 0 while none has
  std::uint16_t read_error;   // the code of the MP2 read that failed, 0 while none has
};

extern DecodingBuffers Decoding;
extern BatchFileState BatchFile;

// How the decoding of one file ended.
enum class DecodeEnd : std::uint8_t {
  kSourceDone,   // no more frames (the file's end, or a library that is stuck)
  kAborted,      // the operator confirmed the abort
  kWriteFailed,  // a write to the WAV failed; its code is in BatchFile.write_error
  kRiffLimit,    // the WAV holds as much as a RIFF file can
  kReadFailed,   // a read of the MP2 failed; its code is in BatchFile.read_error
};

// Decodes MP2 (open for reading at its start) into WAV (open, positioned after its
// placeholder header), updating the progress window and answering abort requests.
DecodeEnd DecodeLoop(runtime::DataFile& mp2, runtime::DataFile& wav);

// The rate and channels of the PCM the library produced, where it tells them; false when
// it does not (an older library) or tells something no WAV can hold.
bool DecodedFormat(std::uint16_t& rate, std::uint16_t& channels);

}  // namespace driver
