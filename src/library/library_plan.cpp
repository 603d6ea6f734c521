#include "library/library_plan.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "host/dos_names.h"
#include "host/file_report.h"

namespace library {

namespace {

// A run's own cost, in bytes of source: the start of a process and the reading of a
// file's directory entries are worth about this much decoding.
constexpr std::uint64_t kCostPerFile = std::uint64_t{16} * 1024;
constexpr std::uint64_t kCostPerRun = std::uint64_t{256} * 1024;
constexpr char kPlanHeader[] = "zarysek-library plan 2";

// What the outputs of a source are called, letter case aside: its host name up to the
// last dot.
std::string OutputKey(const std::string& name) {
  return host::UpperAscii(name.substr(0, name.rfind('.')));
}

std::uint64_t Cost(const Source& source) {
  return source.size + kCostPerFile;
}

std::string Line(const std::vector<std::string>& fields) {
  return host::JoinReportFields(fields) + "\n";
}

bool Fields(const std::string& line, std::vector<std::string>& fields) {
  std::optional<std::vector<std::string>> split = host::SplitReportLine(line);
  if (!split) return false;
  fields = std::move(*split);
  return true;
}

bool Number(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoull(text);
  return true;
}

}  // namespace

void MakeUnits(Plan& plan, int jobs) {
  plan.units.clear();
  std::uint64_t total = 0;
  for (const Directory& directory : plan.directories)
    for (const Source& source : directory.sources)
      if (!source.up_to_date) total += Cost(source);
  // Shares of about a job's part of the whole: every process gets work to the end,
  // a directory is split no further than there are processes.
  const std::uint64_t share = std::max<std::uint64_t>(total / static_cast<std::uint64_t>(jobs), 1);
  for (std::size_t d = 0; d < plan.directories.size(); ++d) {
    const Directory& directory = plan.directories[d];
    if (!directory.problem.empty()) continue;
    std::vector<std::size_t> todo;
    std::uint64_t cost = 0;
    for (std::size_t s = 0; s < directory.sources.size(); ++s)
      if (!directory.sources[s].up_to_date) {
        todo.push_back(s);
        cost += Cost(directory.sources[s]);
      }
    if (todo.empty()) continue;
    // An 8.3 source with a "~" has the DOS name of an alias: its outputs may take the
    // names another source's outputs are shown by, in whatever order a run makes them.
    // Such a directory goes to one run, as a single run converts it.
    bool alias_like = false;
    for (const Source& source : directory.sources)
      alias_like = alias_like ||
                   (host::IsValid83(source.name) && source.name.find('~') != std::string::npos);
    const std::size_t pieces =
        alias_like ? 1
                   : std::min<std::size_t>({todo.size(), static_cast<std::size_t>(jobs),
                                            static_cast<std::size_t>((cost + share - 1) / share)});
    std::vector<Unit> units(std::max<std::size_t>(pieces, 1));
    // Sources whose outputs' names differ only in letter case share a unit: a run
    // writes such outputs one after the other, and so must theirs.
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t s : todo) groups[OutputKey(directory.sources[s].name)].push_back(s);
    std::vector<std::pair<std::uint64_t, const std::vector<std::size_t>*>> by_cost;
    for (const auto& [key, members] : groups) {
      std::uint64_t group_cost = 0;
      for (std::size_t s : members) group_cost += Cost(directory.sources[s]);
      by_cost.emplace_back(group_cost, &members);
    }
    // The largest first, each into the lightest unit.
    std::stable_sort(by_cost.begin(), by_cost.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [group_cost, members] : by_cost) {
      Unit& lightest = *std::min_element(
          units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.cost < b.cost; });
      lightest.sources.insert(lightest.sources.end(), members->begin(), members->end());
      lightest.cost += group_cost;
    }
    for (Unit& unit : units) {
      if (unit.sources.empty()) continue;
      std::sort(unit.sources.begin(), unit.sources.end());
      unit.directory = d;
      unit.whole_directory = unit.sources.size() == directory.sources.size();
      unit.cost += kCostPerRun;
      plan.units.push_back(std::move(unit));
    }
  }
  std::stable_sort(plan.units.begin(), plan.units.end(),
                   [](const Unit& a, const Unit& b) { return a.cost > b.cost; });
}

bool WritePlan(const Plan& plan, const std::string& path, std::string& problem) {
  std::ostringstream out;
  out << kPlanHeader << "\n";
  out << Line({"program", plan.program});
  out << Line({"decoder", plan.decoder_library});
  out << Line({"trees", plan.trees.mp2_tree, plan.trees.wav_tree, plan.trees.delete_wav ? "1" : "0",
               plan.trees.force ? "1" : "0"});
  for (const auto& [key, value] : plan.keys) out << Line({"key", key, value});
  for (const Directory& directory : plan.directories) {
    out << Line(
        {"directory", directory.relative, directory.mp2_dir, directory.wav_dir, directory.problem});
    for (const Source& source : directory.sources) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f", source.seconds);
      out << Line({"source", source.name, source.alias, source.dat, std::to_string(source.size),
                   source.wav, source.obw, source.up_to_date ? "1" : "0", seconds});
    }
  }
  for (const Unit& unit : plan.units) {
    std::vector<std::string> fields{"unit", std::to_string(unit.directory),
                                    unit.whole_directory ? "1" : "0", std::to_string(unit.cost)};
    for (std::size_t s : unit.sources) fields.push_back(std::to_string(s));
    out << Line(fields);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    problem = "cannot write the plan " + path;
    return false;
  }
  return true;
}

bool ReadPlan(const std::string& path, Plan& plan, std::string& problem) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problem = "cannot read the plan " + path;
    return false;
  }
  plan = Plan{};
  std::string line;
  std::vector<std::string> f;
  std::size_t number = 0;
  const auto bad = [&]() {
    problem = path + ":" + std::to_string(number) + ": not a line of a plan";
    return false;
  };
  while (std::getline(file, line)) {
    ++number;
    if (number == 1) {
      if (line != kPlanHeader) return bad();
      continue;
    }
    if (!Fields(line, f) || f.empty()) return bad();
    std::uint64_t value = 0;
    if (f[0] == "program" && f.size() == 2) {
      plan.program = f[1];
    } else if (f[0] == "decoder" && f.size() == 2) {
      plan.decoder_library = f[1];
    } else if (f[0] == "trees" && f.size() == 5) {
      plan.trees = {f[1], f[2], f[3] == "1", f[4] == "1"};
    } else if (f[0] == "key" && f.size() == 3 && plan.directories.empty()) {
      plan.keys.emplace_back(f[1], f[2]);
    } else if (f[0] == "directory" && f.size() == 5) {
      plan.directories.push_back({f[1], f[2], f[3], f[4], {}});
    } else if (f[0] == "source" && f.size() == 9 && !plan.directories.empty() &&
               Number(f[4], value)) {
      Source source{f[1], f[2], f[3],        value,
                    f[5], f[6], f[7] == "1", std::strtod(f[8].c_str(), nullptr)};
      plan.directories.back().sources.push_back(std::move(source));
    } else if (f[0] == "unit" && f.size() >= 5) {
      Unit unit;
      if (!Number(f[1], value) || value >= plan.directories.size()) return bad();
      unit.directory = value;
      unit.whole_directory = f[2] == "1";
      if (!Number(f[3], unit.cost)) return bad();
      for (std::size_t i = 4; i < f.size(); ++i) {
        if (!Number(f[i], value) || value >= plan.directories[unit.directory].sources.size())
          return bad();
        unit.sources.push_back(value);
      }
      plan.units.push_back(std::move(unit));
    } else {
      return bad();
    }
  }
  if (number == 0) return bad();
  return true;
}

}  // namespace library
