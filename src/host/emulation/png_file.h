// 8-bit RGB pictures as PNG files (libpng): the screenshots, and reading them back for
// the tests that compare screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// `rgb` holds width x height triples, rows top first. False when the file cannot be
// written; nothing is left half-written under the name then.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

// Reads a PNG of any colour type as 8-bit RGB triples. False when it is not a PNG.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb);

}  // namespace host
