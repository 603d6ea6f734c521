// Independent checks of the RIFF files the program writes, from their bytes alone.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Empty when the bytes are a RIFF file whose form size is its length - 8 and whose
// top-level chunks (each padded to even) end exactly at its end, a LIST chunk's
// sub-chunks exactly filling it; else what is wrong.
std::string RiffProblem(std::string_view bytes);
// RiffProblem, and the canonical 44-byte WAVE header of 16-bit PCM: "fmt " of 16 bytes
// at 12, "data" at 36 whose length is the data chunk's, block align and byte rate that
// follow from the channels and the rate. Anything after the data is a LIST INFO chunk.
std::string WavProblem(std::string_view bytes);

}  // namespace fuzz
