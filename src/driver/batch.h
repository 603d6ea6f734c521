// The batch: every *.MP2 file of the MP2 directory into a WAV file of the same base name
// in the WAV directory, its envelope beside it, the WAV deleted again when asked to.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/short_string.h"
#include "soundfile/sound_file.h"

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
  std::uint16_t last_result;
  std::int32_t progress;  // in units of 2 bytes of the MP2 file
  // Library calls since the last refill or the last PCM written; a library that goes on
  // answering without taking input or giving PCM ends the file's decoding.
  std::int32_t fruitless_calls;
  bool input_ended;           // the library has been told that the MP2 file has ended
  std::int64_t fed_bytes;     // bytes of the MP2 file fed to the library
  std::int64_t pcm_bytes;     // bytes of PCM written to the WAV
  std::uint16_t write_error;  // the code of the WAV write that failed, 0 while none has
};

extern soundfile::SoundFileRecord SourceRecord;
extern soundfile::SoundFileRecord DestinationRecord;
extern DecodingBuffers Decoding;
extern BatchFileState BatchFile;
// The *.MP2 files converted in this run, aborted ones included; a file whose WAV or
// OBW could not be written is reported instead and not counted.
extern std::int16_t ConvertedCount;

// The found name cut to 8 characters, the part before the first "." when it has one,
// a to z upper-cased.
base::ShortString<8> BaseNameOf(std::string_view found_name);

// Shows the settings in force and converts the files of Settings.Mp2Directory. With any
// command-line parameter it only sounds the error tone: nothing is converted.
void RunBatch();

}  // namespace driver
