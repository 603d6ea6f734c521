/*
 * Resolves DOS names in stages. ParseDosName splits a name, and PlanDosWalk joins its parts to the
 * current directory of the right drive through ApplyComponents, the same walk that
 * ResolveComponents uses. In the other direction, AliasAllocator gives host names DOS names that
 * taken_ does not hold yet: valid names first, then numbered ones from ShortAlias. Both wildcard
 * matches split name and pattern at the last dot and leave the comparison to MatchesPart,
 * differing only in the widths they pass.
 */
#include "host/dos_names.h"

#include <algorithm>
#include <numeric>

#include "host/dos.h"

namespace host {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

using base::UpperAsciiChar;

// Name and extension of a DOS name or pattern, split at the last dot.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// One part (name or extension) against its pattern, padded to `width` as DOS does.
bool MatchesPart(std::string_view part, std::string_view pattern, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    const char p = i < pattern.size() ? UpperAsciiChar(pattern[i]) : ' ';
    // A star accepts the rest of the part at once, whatever follows it in the pattern: "A*B"
    // matches as "A*" does. It also skips the length test below.
    if (p == '*') return true;
    const char c = i < part.size() ? UpperAsciiChar(part[i]) : ' ';
    if (p == '?') continue;
    if (p != c) return false;
  }
  // Characters past the width were not compared, so a longer part fails unless a star took it:
  // with width 3, "MP2X" agrees with "MP2" in all three places and is refused here.
  return part.size() <= width;
}

// Host-name bytes made fit for a short name: invalid characters become '_', each UTF-8
// sequence counts as one character, blanks and dots are dropped.
std::string CleanForAlias(std::string_view text, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < limit; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80 && b < 0xC0) continue;  // UTF-8 continuation byte
    if (text[i] == ' ' || text[i] == '.') continue;
    out += IsNameCharacter(text[i]) ? UpperAsciiChar(text[i]) : '_';
  }
  return out;
}

}  // namespace

std::optional<DosPath> ParseDosName(std::string_view name) {
  name = name.substr(0, name.find('\0'));  // DOS takes a name up to its first NUL
  if (name.empty()) return std::nullopt;
  DosPath path;
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    const char letter = UpperAsciiChar(name[0]);
    if (colon != 1 || letter < 'A' || letter > 'Z') return std::nullopt;
    path.drive = letter;
    name.remove_prefix(2);
  }
  path.absolute = !name.empty() && IsSeparator(name[0]);
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > start) path.components.emplace_back(name.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

namespace {

// Applies `path` to `directory` up to a ".." that would leave the root; how many
// components that took.
std::size_t ApplyComponents(std::vector<std::string>& directory,
                            const std::vector<std::string>& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const std::string& component = path[i];
    if (component == ".") continue;
    if (component == "..") {
      // The index of the failing ".." is less than path.size(), which is how callers recognise the
      // failure; the directory keeps the steps before it.
      if (directory.empty()) return i;
      directory.pop_back();
      continue;
    }
    directory.push_back(component);
  }
  return path.size();
}

}  // namespace

std::optional<std::vector<std::string>> ResolveComponents(const std::vector<std::string>& base,
                                                          const std::vector<std::string>& path) {
  std::vector<std::string> out = base;
  if (ApplyComponents(out, path) < path.size()) return std::nullopt;
  return out;
}

DosWalk PlanDosWalk(std::string_view name, char current_drive,
                    const std::map<char, std::vector<std::string>>& current, bool search) {
  DosWalk walk;
  std::optional<DosPath> path = ParseDosName(name);
  walk.drive = path && path->drive ? path->drive : current_drive;
  const auto directory = current.find(walk.drive);
  // walk.drive is already set, so a failed walk still names its drive. The length is that of the
  // name as passed, before any cut at a NUL byte: 254 passes, 255 is refused.
  if (!path || name.size() > kLongestDosName || directory == current.end()) {
    walk.error = kErrorPathNotFound;
    return walk;
  }
  if (!path->components.empty()) walk.last = path->components.back();
  // The pattern stays in walk.last but must leave the steps, or it would be walked as a directory.
  if (search && !path->components.empty()) path->components.pop_back();
  if (!path->absolute) walk.start = directory->second;
  walk.components = walk.start;
  walk.steps = std::move(path->components);
  const std::size_t applied = ApplyComponents(walk.components, walk.steps);
  if (applied < walk.steps.size()) {
    walk.error = kErrorPathNotFound;
    // From the root, "A\..\..\B" stops at the second "..", index 2, and keeps the steps "A" and
    // "..".
    walk.steps.resize(applied);
  }
  return walk;
}

std::string FormatDosPath(char drive, const std::vector<std::string>& components) {
  std::string out{drive, ':'};
  if (components.empty()) return out + '\\';
  for (const std::string& component : components) out += '\\' + component;
  return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAsciiChar(x) == UpperAsciiChar(y);
         });
}

bool IsValid83(std::string_view name) {
  // Splitting at the first dot puts a second one into the extension, where IsNameCharacter refuses
  // it: "a.b.c" fails on "b.c".
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsNameCharacter) &&
         std::all_of(ext.begin(), ext.end(), IsNameCharacter);
}

std::string ShortAlias(std::string_view host_name, int n) {
  while (!host_name.empty() && host_name.front() == '.') host_name.remove_prefix(1);
  // With its leading dot gone, ".profile" is all stem and gives PROFIL~1; otherwise it would be
  // all extension.
  const auto [stem, extension] = SplitExtension(host_name);
  const std::string tail = "~" + std::to_string(n);
  // The tail takes its room from the base: "~1" leaves 6 characters, "~10" leaves 5. The min keeps
  // at least one and stops the unsigned subtraction from wrapping.
  std::string base = CleanForAlias(stem, 8 - std::min<std::size_t>(tail.size(), 7));
  if (base.empty()) base = "_";
  std::string out = base + tail;
  const std::string ext = CleanForAlias(extension, 3);
  if (!ext.empty()) out += '.' + ext;
  return out;
}

std::vector<std::string> AliasAllocator::Assign(const std::vector<std::string>& host_names) {
  std::vector<std::size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
  std::vector<std::string> out(host_names.size());
  for (std::size_t i : order) {
    if (!IsValid83(host_names[i])) continue;
    std::string name = UpperAscii(host_names[i]);
    // Two spellings can meet in one upper-case name. "SONG.MP2" sorts before "Song.mp2" and keeps
    // the name; the other stays empty here and becomes SONG~1.MP2 in the second pass, once the
    // valid names are taken.
    if (Take(name)) out[i] = std::move(name);
  }
  for (std::size_t i : order)
    if (out[i].empty()) out[i] = NextAlias(host_names[i]);
  return out;
}

std::string AliasAllocator::NextAlias(std::string_view host_name) {
  // n refers to the counter stored in next_, so the increments, including the one before the
  // return, are what the next call for this first alias starts from.
  int& n = next_.try_emplace(ShortAlias(host_name, 1), 1).first->second;
  for (;; ++n) {
    std::string alias = ShortAlias(host_name, n);
    if (Take(alias)) {
      ++n;
      return alias;
    }
  }
}

std::vector<std::string> DosNamesOf(const std::vector<std::string>& host_names) {
  return AliasAllocator().Assign(host_names);
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  const auto [name_base, name_ext] = SplitExtension(name);
  const auto [pattern_base, pattern_ext] = SplitExtension(pattern);
  return MatchesPart(name_base, pattern_base, 8) && MatchesPart(name_ext, pattern_ext, 3);
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool HostNameMatchesPattern(std::string_view host_name, std::string_view pattern) {
  const auto [name_base, name_ext] = SplitExtension(host_name);
  const auto [pattern_base, pattern_ext] = SplitExtension(pattern);
  // The width is that of the longer side, so nothing goes uncompared: "mp2x" against "MP2" runs to
  // width 4, where X meets the padding blank and fails.
  return MatchesPart(name_base, pattern_base, std::max(name_base.size(), pattern_base.size())) &&
         MatchesPart(name_ext, pattern_ext, std::max(name_ext.size(), pattern_ext.size()));
}

}  // namespace host
