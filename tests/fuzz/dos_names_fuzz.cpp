// DOS names and search patterns: the pure name functions keep their promises (aliases
// are valid, unique, independent of listing order; names parse back as formatted), and
// the in-memory DOS and the Linux DOS answer opens, searches, directory changes and
// deletes alike on the same files.
//
// Input: lines. The valid 8.3 names among the first eight become files (in C:\ and in
// C:\SUB); every line is then used as a name and as a pattern.
#include <algorithm>
#include <set>

#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "host/dos_names.h"

namespace {

using fuzz::Expect;

std::vector<std::string> Lines(std::string_view input, std::size_t max) {
  std::vector<std::string> out;
  while (!input.empty() && out.size() < max) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    out.emplace_back(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  return out;
}

bool IsHostName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void CheckAliases(const std::vector<std::string>& names) {
  std::vector<std::string> host_names;
  for (const std::string& name : names)
    if (IsHostName(name) &&
        std::find(host_names.begin(), host_names.end(), name) == host_names.end())
      host_names.push_back(name);
  const std::vector<std::string> dos_names = host::DosNamesOf(host_names);
  Expect(dos_names.size() == host_names.size(), "one DOS name per host name");
  std::set<std::string> seen;
  for (std::size_t i = 0; i < dos_names.size(); ++i) {
    Expect(host::IsValid83(dos_names[i]), "a DOS name that is not 8.3: " + dos_names[i]);
    Expect(dos_names[i] == host::UpperAscii(dos_names[i]), "a DOS name not upper-case");
    Expect(seen.insert(dos_names[i]).second, "two host names share " + dos_names[i]);
    Expect(host::MatchesPattern(dos_names[i], "*.*"), "*.* misses " + dos_names[i]);
    Expect(host::MatchesPattern(dos_names[i], dos_names[i]), "a name misses itself");
  }
  std::vector<std::string> reversed(host_names.rbegin(), host_names.rend());
  const std::vector<std::string> again = host::DosNamesOf(reversed);
  for (std::size_t i = 0; i < again.size(); ++i)
    Expect(again[i] == dos_names[dos_names.size() - 1 - i], "aliases depend on listing order");
  for (const std::string& name : host_names)
    for (int n : {1, 9, 10, 123456})
      Expect(host::IsValid83(host::ShortAlias(name, n)), "an alias that is not 8.3");
}

void CheckParsing(const std::string& name) {
  const std::optional<host::DosPath> path = host::ParseDosName(name);
  if (!path) return;
  for (const std::string& component : path->components)
    Expect(!component.empty() && component.find_first_of("\\/") == std::string::npos,
           "a component that is empty or holds a separator");
  const char drive = path->drive ? path->drive : 'C';
  const std::optional<host::DosPath> again =
      host::ParseDosName(host::FormatDosPath(drive, path->components));
  Expect(again && again->drive == drive && again->absolute && again->components == path->components,
         "a formatted name does not parse back: " + name);
  const auto resolved = host::ResolveComponents({"A", "B"}, path->components);
  if (resolved)
    for (const std::string& component : *resolved)
      Expect(component != "." && component != "..", "a resolved path keeps . or ..");
}

// What each name finds, opens, changes to and deletes. Failures are compared as
// failures: which of "file", "path" or "no more files" a strange name earns is left to
// each DOS.
std::string Answers(const std::vector<std::string>& names) {
  host::Dos& dos = host::dos();
  const auto outcome = [](std::uint16_t code) { return std::string(code ? "fails" : "0"); };
  std::string out;
  for (const std::string& name : names) {
    for (const std::string& pattern : {name, "C:\\SUB\\" + name}) {
      host::SearchRec search;
      out += "find";
      for (std::uint16_t found = dos.FindFirst(pattern, host::attr::kAnyFile, search); found == 0;
           found = dos.FindNext(search))
        out += " " + search.found.name + ":" + std::to_string(search.found.attributes);
      int handle = -1;
      const std::uint16_t opened = dos.Open(pattern, host::Access::kRead, handle);
      out += "\nopen " + outcome(opened);
      if (opened == 0) dos.Close(handle);
      out += "\n";
    }
    out += "cd " + outcome(dos.ChangeDirectory(name)) + " " + dos.CurrentDirectory() + "\n";
    dos.ChangeDirectory("C:\\");
  }
  for (const std::string& name : names) out += "del " + outcome(dos.Delete(name)) + "\n";
  return out;
}

}  // namespace

ZARYSEK_FUZZ_TARGET(dos_names) {
  const std::vector<std::string> names = Lines(input, 24);
  CheckAliases(names);
  for (const std::string& name : names) CheckParsing(name);

  std::vector<fuzz::GivenFile> files;
  for (std::size_t i = 0; i < names.size() && i < 8; ++i) {
    if (!host::IsValid83(names[i])) continue;
    files.push_back({"C:\\" + names[i], names[i]});
    files.push_back({"C:\\SUB\\" + names[i], "sub"});
  }
  fuzz::OnBothMachines({"C:\\SUB"}, files, false,
                       [&](fuzz::FuzzMachine&) { return Answers(names); });
}
