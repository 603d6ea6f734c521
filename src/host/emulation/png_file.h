// 8-bit RGB pictures as PNG files (libpng): the screenshots, and reading them back for
// the tests that compare screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// `rgb` holds width x height triples, rows top first. The picture is written to a new
// file beside `path` and renamed over it when whole, so it replaces a regular file or
// takes a free name; anything else there (a symbolic link, a device, a FIFO, a
// directory) is refused and left as it is. False when it is refused or cannot be
// written, with the reason in `problem` when given; nothing is left half-written then.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* problem = nullptr);

// Reads a PNG of any colour type as 8-bit RGB triples. False when it is not a PNG.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb);

}  // namespace host
