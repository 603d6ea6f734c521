// Pure functions on DOS names, shared by the Linux Dos and the in-memory fake: parsing a
// name into drive and components, 8.3 validity, short aliases for long host names and
// the DOS wildcard match. Nothing here touches a file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// "C:\" for the root, else "C:\A\B".
std::string FormatDosPath(char drive, const std::vector<std::string>& components);

std::string UpperAscii(std::string_view text);
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// A name DOS could hold as it is: 1 to 8 characters, optionally a dot and 1 to 3 more,
// of letters (either case), digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsValid83(std::string_view name);

// The n-th short alias of a long host name: "long name.mp2", 1 -> "LONGNA~1.MP2".
std::string ShortAlias(std::string_view host_name, int n);

// The DOS names of a directory's entries, index for index: valid 8.3 names upper-cased,
// the others (and later names that would collide with an earlier one) given the first
// free alias. Entries are considered in byte order of their host names, so the result
// does not depend on the order of `host_names`, only on the set.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& host_names);

// DOS wildcard match of a DOS name against a pattern, case-insensitive: name and
// extension are matched separately, ? matches one character or none at the end of a
// part, * the rest of its part. A pattern without a dot matches names without extension.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace host
