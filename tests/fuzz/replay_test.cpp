// Replays every file of the fuzz corpora and regression sets through the targets'
// entries, so the normal test suite keeps every input that once failed failing no more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;

std::string current_input;

void ReportFailure(std::string_view what) {
  ADD_FAILURE() << current_input << ": " << what;
}

std::vector<fs::path> InputsOf(const std::string& target) {
  std::vector<fs::path> out;
  for (const char* set : {"corpus", "regressions"}) {
    const fs::path directory = fs::path(ZARYSEK_FUZZ_DIR) / set / target;
    if (!fs::is_directory(directory)) continue;
    for (const auto& entry : fs::directory_iterator(directory))
      if (entry.is_regular_file()) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

const fuzz::Target* TargetNamed(const std::string& name) {
  for (const fuzz::Target& target : fuzz::Targets())
    if (target.name == name) return &target;
  return nullptr;
}

// By name: the targets register themselves while the program starts, perhaps after
// this file's tests are made.
class Replay : public testing::TestWithParam<const char*> {};

TEST_P(Replay, EveryKeptInputPasses) {
  const fuzz::Target* target = TargetNamed(GetParam());
  ASSERT_NE(target, nullptr) << "no fuzz target " << GetParam();
  const std::vector<fs::path> inputs = InputsOf(target->name);
  ASSERT_FALSE(inputs.empty()) << "no corpus for " << target->name;
  fuzz::SetFailureHandler(ReportFailure);
  for (const fs::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    current_input = path.string();
    target->entry(bytes.str());
  }
  fuzz::SetFailureHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::Values(ZARYSEK_FUZZ_TARGET_NAMES),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

}  // namespace
