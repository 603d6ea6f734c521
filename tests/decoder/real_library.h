// Helpers for the tests that run the built DAZ_ADE2.BIN through the Linux loader.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/linux/linux_machine.h"
#include "host/machine.h"

namespace decoder_tests {

using Bytes = std::vector<unsigned char>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes LibraryImage() {
  return ReadBytes(std::string(ZARYSEK_BIN_DIR) + "/DAZ_ADE2.BIN");
}

// A machine with only the Linux decoder loader, for the scope of a test.
inline std::unique_ptr<host::ScopedMachine> InstallLinuxLoader() {
  auto machine = std::make_unique<host::Machine>();
  host::AddLinuxDecoderLoader(*machine);
  return std::make_unique<host::ScopedMachine>(std::move(machine));
}

}  // namespace decoder_tests
