// DOS names: parsing, 8.3 validity, aliases of long host names and the wildcard match.
#include "host/dos_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "host/dos.h"

namespace {

TEST(DosNames, ParseDosName) {
  using namespace std::string_view_literals;
  struct Row {
    std::string_view name;
    bool ok;
    // 0 stands for a name without a drive.
    char drive;
    bool absolute;
    std::vector<std::string> components;
  };
  // A drive letter is raised to upper case, while the components keep theirs. Repeated and
  // trailing separators add no empty component. "C:" and "C:\" differ only in absolute: the first
  // means the drive's current directory, the second its root.
  const Row rows[] = {
      {"C:\\SRV\\RADIO", true, 'C', true, {"SRV", "RADIO"}},
      {"c:/srv//radio/", true, 'C', true, {"srv", "radio"}},
      {"/srv/radio/mp2", true, 0, true, {"srv", "radio", "mp2"}},
      {"C:", true, 'C', false, {}},
      {"C:\\", true, 'C', true, {}},
      {"d:name.mp2", true, 'D', false, {"name.mp2"}},
      {"..\\X", true, 0, false, {"..", "X"}},
      {"", false, 0, false, {}},
      {"CC:\\X", false, 0, false, {}},
      {"1:\\X", false, 0, false, {}},
      {"C:\\A.MP2\0\\JUNK"sv, true, 'C', true, {"A.MP2"}},  // a name ends at its NUL
      {"\0C:\\X"sv, false, 0, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = host::ParseDosName(row.name);
    // ASSERT, because the lines below read the optional, which must hold a value. A wrong result
    // here ends the test, so the rows after it are not tried.
    ASSERT_EQ(path.has_value(), row.ok);
    if (!row.ok) continue;
    EXPECT_EQ(path->drive, row.drive);
    EXPECT_EQ(path->absolute, row.absolute);
    EXPECT_EQ(path->components, row.components);
  }
}

TEST(DosNames, PlanDosWalk) {
  using V = std::vector<std::string>;
  // The current directory of each drive: C in RADIO\MP2, D at its root. Q has no entry, so a name
  // on it gives 3.
  const std::map<char, V> current{{'C', {"RADIO", "MP2"}}, {'D', {}}};
  struct Row {
    std::string name;
    bool search;
    std::uint16_t error;
    char drive;
    // The walk begins in start and takes the steps one by one; components is where it ends. For
    // "..\..\X" it starts in RADIO\MP2, both steps up remove a name, and X alone is left. The dots
    // stay in steps, so each directory passed can still be checked.
    V start, steps, components;
    // The final name. A search keeps it out of steps and components, as it is a pattern to look
    // for and not an entry to walk to: "..\*.MP2" has the one step ".." and ends in RADIO.
    std::string last;
  };
  // One character over the limit, the shortest name that is refused for its length.
  const std::string too_long(host::kLongestDosName + 1, 'L');
  const Row rows[] = {
      {"SONG.MP2",
       false,
       0,
       'C',
       {"RADIO", "MP2"},
       {"SONG.MP2"},
       {"RADIO", "MP2", "SONG.MP2"},
       "SONG.MP2"},
      {"d:\\A\\.\\..\\B", false, 0, 'D', {}, {"A", ".", "..", "B"}, {"B"}, "B"},
      {"..\\..\\X", false, 0, 'C', {"RADIO", "MP2"}, {"..", "..", "X"}, {"X"}, "X"},
      // A ".." above the root: the steps before it, still walked for their own errors.
      {"A\\..\\..\\..\\..\\X", false, 3, 'C', {"RADIO", "MP2"}, {"A", "..", "..", ".."}, {}, "X"},
      {"C:\\..", false, 3, 'C', {}, {}, {}, ".."},
      {"C:\\..", true, 0, 'C', {}, {}, {}, ".."},
      {"C:", false, 0, 'C', {"RADIO", "MP2"}, {}, {"RADIO", "MP2"}, ""},
      {"..\\*.MP2", true, 0, 'C', {"RADIO", "MP2"}, {".."}, {"RADIO"}, "*.MP2"},
      {"Q:\\X", false, 3, 'Q', {}, {}, {}, ""},
      {"1:X", false, 3, 'C', {}, {}, {}, ""},
      {"", false, 3, 'C', {}, {}, {}, ""},
      {too_long, false, 3, 'C', {}, {}, {}, ""},
  };
  for (const Row& row : rows) {
    // Cut so that the overlong name doesn't fill the failure message.
    SCOPED_TRACE(row.name.substr(0, 40));
    const host::DosWalk walk = host::PlanDosWalk(row.name, 'C', current, row.search);
    EXPECT_EQ(walk.error, row.error);
    EXPECT_EQ(walk.drive, row.drive);
    // Such a row states no more than its error and drive, so the rest of the walk is left
    // unchecked.
    if (row.error && row.steps.empty() && row.last.empty()) continue;
    EXPECT_EQ(walk.start, row.start);
    EXPECT_EQ(walk.steps, row.steps);
    // After an error the walk reaches no place, so components has no expected value.
    if (!row.error) {
      EXPECT_EQ(walk.components, row.components);
    }
    EXPECT_EQ(walk.last, row.last);
  }
}

TEST(DosNames, ResolveAndFormat) {
  using V = std::vector<std::string>;
  EXPECT_EQ(host::ResolveComponents({"A", "B"}, {"..", ".", "C"}), (V{"A", "C"}));
  // A step above the root gives no path at all, not the root.
  EXPECT_EQ(host::ResolveComponents({}, {".."}), std::nullopt);
  EXPECT_EQ(host::FormatDosPath('C', {}), "C:\\");
  EXPECT_EQ(host::FormatDosPath('C', {"SRV", "RADIO"}), "C:\\SRV\\RADIO");
}

TEST(DosNames, IsValid83) {
  struct Row {
    const char* name;
    bool valid;
  };
  // "ABCDEFGH.IJK" fills both limits, 8 and 3; one letter more in either part is refused. Case
  // doesn't matter, but a second dot, a space, an empty stem or a dot with nothing after it does.
  const Row rows[] = {
      {"NAME.MP2", true},
      {"name.mp2", true},
      {"A", true},
      {"ABCDEFGH.IJK", true},
      {"A-B_C~1.$$$", true},
      {"ABCDEFGHI.MP2", false},
      {"NAME.MPEG", false},
      {"A.B.C", false},
      {".hidden", false},
      {"NAME.", false},
      {"long name.mp2", false},
      {"zażółć.mp2", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(host::IsValid83(row.name), row.valid);
  }
}

TEST(DosNames, ShortAlias) {
  struct Row {
    const char* host;
    int n;
    const char* alias;
  };
  // The stem is cut so that it fits in 8 characters with the ~ and the number: ~1 leaves six
  // letters, LONGNA~1, and ~12 leaves five, LONGN~12. Spaces and leading dots are dropped, + and =
  // become _, and the text after the last dot is cut to three letters. A name with nothing left
  // gets the stem _.
  const Row rows[] = {
      {"longname.mp2", 1, "LONGNA~1.MP2"},  {"long name.mp2", 2, "LONGNA~2.MP2"},
      {"archive.tar.gz", 1, "ARCHIV~1.GZ"}, {".bashrc", 1, "BASHRC~1"},
      {"a+b=c.mpeg", 1, "A_B_C~1.MPE"},     {"zażółć.mp2", 1, "ZA____~1.MP2"},
      {"longname.mp2", 12, "LONGN~12.MP2"}, {"...", 1, "_~1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    EXPECT_EQ(host::ShortAlias(row.host, row.n), row.alias);
  }
}

TEST(DosNames, DosNamesOfADirectoryAreUniqueAndIndependentOfOrder) {
  // Names that are already valid in upper case keep themselves, so "Song.mp2" must give way to
  // SONG.MP2, and LONGNA~1.MP2 takes the first number. The long names then get ~2 and ~3 by their
  // own order, a before b, though b is listed first.
  const std::vector<std::string> names = {"long name b.mp2", "Song.mp2", "long name a.mp2",
                                          "SONG.MP2", "LONGNA~1.MP2"};
  const std::vector<std::string> expected = {"LONGNA~3.MP2", "SONG~1.MP2", "LONGNA~2.MP2",
                                             "SONG.MP2", "LONGNA~1.MP2"};
  EXPECT_EQ(host::DosNamesOf(names), expected);
  // Both lists are turned round together, so each name must keep the alias it had.
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::vector<std::string> reversed_expected(expected.rbegin(), expected.rend());
  EXPECT_EQ(host::DosNamesOf(reversed), reversed_expected);
}

TEST(DosNames, MatchesPattern) {
  struct Row {
    const char* name;
    const char* pattern;
    bool match;
  };
  // Stem and extension are matched apart: "*" without a dot fits only names without an extension,
  // while "*.*" fits README too. A ? at the end of a part may stand for no character, so SON?.MP2
  // fits SON.MP2.
  const Row rows[] = {
      {"SONG.MP2", "*.MP2", true},     {"SONG.MP2", "*.mp2", true},
      {"SONG.WAV", "*.MP2", false},    {"SONG.MP2", "*.*", true},
      {"README", "*.*", true},         {"README", "*", true},
      {"SONG.MP2", "*", false},        {"SONG.MP2", "S?NG.MP?", true},
      {"SON.MP2", "SON?.MP2", true},   {"SONGS.MP2", "SONG.MP2", false},
      {"SONG.MP2", "SO*.M*", true},    {"ORVABOOT.TXT", "ORVABOOT.TXT", true},
      {"LONGNA~1.MP2", "*.MP2", true}, {"A.MP", "*.MP2", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.pattern);
    EXPECT_EQ(host::MatchesPattern(row.name, row.pattern), row.match);
  }
}

TEST(DosNames, HostNameMatchesPattern) {
  struct Row {
    const char* host_name;
    const char* pattern;
    bool match;
  };
  // The whole extension counts, not the three letters an alias would keep: b.mp2x is no *.MP2. It
  // begins at the last dot, so d.mp2.bak fails and archive.tar.mp2 fits. A pattern in the form of
  // an alias, RECORD~?.MP2, doesn't find the long name.
  const Row rows[] = {
      {"song.mp2", "*.MP2", true},
      {"recording one.mp2", "*.MP2", true},
      {"b.mp2x", "*.MP2", false},
      {"take1.mp2~", "*.MP2", false},
      {"c.mp2-old", "*.MP2", false},
      {"d.mp2.bak", "*.MP2", false},
      {"archive.tar.mp2", "*.MP2", true},
      {"recording one.mp2", "RECORD~?.MP2", false},
      {"recording one.mp2", "REC*.MP?", true},
      {"README", "*.*", true},
      {"song.mp2", "*", false},
      {"son.mp2", "SON?.MP2", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.host_name) + " " + row.pattern);
    EXPECT_EQ(host::HostNameMatchesPattern(row.host_name, row.pattern), row.match);
  }
}

// Thousands of long names with one stem get the aliases a search from ~1 would give them,
// in one pass; a name given later never takes one in use.
TEST(DosNames, AliasesOfManySimilarNames) {
  std::vector<std::string> names;
  // The numbers run from 10001 to 11200, all five digits long, so sorting the names as text keeps
  // them in this order.
  for (int i = 1; i <= 1200; ++i)
    names.push_back("take " + std::to_string(10000 + i) + " jingle.mp2");
  const std::vector<std::string> aliases = host::DosNamesOf(names);
  EXPECT_EQ(aliases[0], "TAKE10~1.MP2");
  EXPECT_EQ(aliases[8], "TAKE10~9.MP2");
  // The tenth name needs two digits, so the stem gives up a letter; the hundredth gives up
  // another.
  EXPECT_EQ(aliases[9], "TAKE1~10.MP2");
  EXPECT_EQ(aliases[98], "TAKE1~99.MP2");
  EXPECT_EQ(aliases[99], "TAKE~100.MP2");
  EXPECT_EQ(aliases[998], "TAKE~999.MP2");
  // "take 11000 ..." starts a sequence of its own (TAKE11~1 ...) that meets the first's.
  EXPECT_EQ(aliases[999], "TAKE11~1.MP2");
  // Names 11000 to 11008 take TAKE11~1 to TAKE11~9. From ~10 on the stem is cut to TAKE1 and then
  // TAKE, where the first sequence holds each number up to 999, so 11009 gets ~1000. The last name
  // is 191 further on, at ~1191.
  EXPECT_EQ(aliases[1008], "TAK~1000.MP2");
  EXPECT_EQ(aliases[1199], "TAK~1191.MP2");
  EXPECT_EQ(std::set<std::string>(aliases.begin(), aliases.end()).size(), names.size());

  host::AliasAllocator allocator;
  // LONGNA~2.WAV is a valid name and keeps itself, though it is listed second; the long name gets
  // the lowest free number.
  EXPECT_EQ(allocator.Assign({"long name.wav", "LONGNA~2.WAV"}),
            (std::vector<std::string>{"LONGNA~1.WAV", "LONGNA~2.WAV"}));
  EXPECT_EQ(allocator.NextAlias("long name b.wav"), "LONGNA~3.WAV");
  // Frees ~1, so a file really called LONGNA~1.WAV can have its own name. The numbers 2 and 3 are
  // still in use, which leaves ~4 for the long name.
  allocator.Release("LONGNA~1.WAV");
  EXPECT_EQ(allocator.Assign({"LONGNA~1.WAV", "long name c.wav"}),
            (std::vector<std::string>{"LONGNA~1.WAV", "LONGNA~4.WAV"}));
}

}  // namespace
