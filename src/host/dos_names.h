// Pure functions on DOS names, shared by the Linux Dos and the in-memory fake: parsing a
// name into drive and components, 8.3 validity, short aliases for long host names and
// the DOS wildcard match. Nothing here touches a file system.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text.h"

namespace host {

// A DOS name taken apart. `drive` is the upper-case letter, or 0 when the name has none.
// `absolute` is true when the path part starts with a separator (\ or /).
struct DosPath {
  char drive = 0;
  bool absolute = false;
  std::vector<std::string> components;  // as given; empty ones dropped
};

// nullopt for an empty name or a colon that does not follow a single drive letter. A
// name ends at its first NUL byte, as DOS reads it.
std::optional<DosPath> ParseDosName(std::string_view name);

// Applies `path` to the directory `base` (components from the root): an absolute path
// starts at the root, "." stays, ".." goes up. nullopt when ".." would leave the root.
std::optional<std::vector<std::string>> ResolveComponents(const std::vector<std::string>& base,
                                                          const std::vector<std::string>& path);

// A DOS name taken against the current directories, before any entry is looked up: the
// part of resolving a name that is the same on every file system.
struct DosWalk {
  // 3 (path not found) for a name that is none or is too long, a drive that does not
  // exist, or a ".." that would leave the root.
  std::uint16_t error = 0;
  char drive = 0;                       // the upper-case letter, the current drive if none
  std::vector<std::string> start;       // the root, or the drive's current directory
  std::vector<std::string> steps;       // the components to walk, "." and ".." among them;
                                        // with a ".." above the root, those before it
  std::vector<std::string> components;  // `start` with the steps applied
  std::string last;                     // the last component as given, empty for none
};

// `current`: each drive's current directory (the drives that exist). `search`: the last
// component is a name to look for in the directory the others lead to, not a step.
DosWalk PlanDosWalk(std::string_view name, char current_drive,
                    const std::map<char, std::vector<std::string>>& current, bool search = false);

// "C:\" for the root, else "C:\A\B".
std::string FormatDosPath(char drive, const std::vector<std::string>& components);

using base::UpperAscii;  // DOS names are upper-cased as the program's texts are
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// A name DOS could hold as it is: 1 to 8 characters, optionally a dot and 1 to 3 more,
// of letters (either case), digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsValid83(std::string_view name);

// The n-th short alias of a long host name: "long name.mp2", 1 -> "LONGNA~1.MP2".
std::string ShortAlias(std::string_view host_name, int n);

// The DOS names of one directory, handed out so that no two entries share one. A name
// keeps what it was given; new names never take a name that is in use.
class AliasAllocator {
 public:
  // DOS names for host names new to the directory, index for index: valid 8.3 names
  // upper-cased, the others (and later names that would collide with a name in use)
  // given the first free alias. Names are considered in byte order of their host names,
  // so the result depends on the set, not on the order of `host_names`.
  std::vector<std::string> Assign(const std::vector<std::string>& host_names);
  // The first free alias of one host name, now in use.
  std::string NextAlias(std::string_view host_name);
  // Marks a DOS name as in use; false when it already was.
  bool Take(const std::string& dos_name) { return taken_.insert(dos_name).second; }
  void Release(const std::string& dos_name) { taken_.erase(dos_name); }

 private:
  std::unordered_set<std::string> taken_;
  // Host names with the same first alias have the same sequence of aliases; the search
  // for a free one starts where the last one of that sequence ended, so that a directory
  // of thousands of similar long names costs no more than one pass.
  std::unordered_map<std::string, int> next_;
};

// AliasAllocator::Assign on an empty directory.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& host_names);

// DOS wildcard match of a DOS name against a pattern, case-insensitive: name and
// extension are matched separately, ? matches one character or none at the end of a
// part, * the rest of its part. A pattern without a dot matches names without extension.
bool MatchesPattern(std::string_view name, std::string_view pattern);

bool HasWildcards(std::string_view pattern);

// The same match on a host name, without the 8.3 widths: "b.mp2x", "take1.mp2~" and
// "c.mp2-old" are no *.MP2 files, whatever their aliases end in.
bool HostNameMatchesPattern(std::string_view host_name, std::string_view pattern);

}  // namespace host
