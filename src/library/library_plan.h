// The units of work of a library and the plan file that carries them to other
// machines: which program and decoder library, the trees, every directory with its
// sources (up to date or not), and the units, each a share of one directory's sources
// for one headless run of the program.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/library_tree.h"

namespace library {

struct Unit {
  std::size_t directory = 0;
  std::vector<std::size_t> sources;  // indexes into the directory's sources, search order
  bool whole_directory = false;      // every source of the directory: no list needed
  std::uint64_t cost = 0;
};

// The keys of the runs' [Konwersje] section a user may set (-k), besides the tool's own.
inline constexpr const char* kRunKeys[] = {"CzyOpisZrodla", "CzyPomiarGlosnosci"};

struct Plan {
  std::string program;  // absolute paths
  std::string decoder_library;
  TreeOptions trees;
  std::vector<std::pair<std::string, std::string>> keys;  // of kRunKeys, in the order given
  std::vector<Directory> directories;
  std::vector<Unit> units;  // largest first
};

// Splits what is not up to date into units, spread by size over `jobs` processes.
void MakeUnits(Plan& plan, int jobs);

// The plan as a text file of tab-separated lines. False with the reason on failure.
bool WritePlan(const Plan& plan, const std::string& path, std::string& problem);
bool ReadPlan(const std::string& path, Plan& plan, std::string& problem);

}  // namespace library
