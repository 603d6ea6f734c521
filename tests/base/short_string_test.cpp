/*
 * Checks the fixed-capacity string: text is cut to capacity on construction, assignment and
 * append, while comparison and Erase work on what was stored.
 */
#include "base/short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::ShortString;

// Three ways in are held to one result: construction, assignment over older text, and conversion
// from a wider string.
TEST(ShortString, EveryAssignmentCutsToCapacity) {
  struct Row {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Row rows[] = {
      {"empty", "", ""},
      {"shorter", "ABC", "ABC"},
      {"exactly full", "ABCDEFGH", "ABCDEFGH"},
      {"one too many", "ABCDEFGHI", "ABCDEFGH"},
      {"far too long", std::string(300, 'x'), std::string(8, 'x')},
      {"keeps high bytes", "\x86\x8D\x91\x92", "\x86\x8D\x91\x92"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShortString<8> constructed(row.input);
    EXPECT_EQ(constructed.view(), row.expected);
    EXPECT_EQ(constructed.length, row.expected.size());
    // The old text fills all eight places, so a shorter input shows whether the length is replaced
    // along with the bytes.
    ShortString<8> assigned = "previous";
    assigned = row.input;
    EXPECT_EQ(assigned.view(), row.expected);
    ShortString<8> from_wider = ShortString<255>(row.input);
    EXPECT_EQ(from_wider.view(), row.expected);
  }
}

TEST(ShortString, AppendKeepsWhatFitsAndConcatenationCutsAt255) {
  ShortString<8> name = "ABCDE";
  // Five characters plus four make nine, so the last one is dropped; the string is then full and a
  // further append changes nothing.
  name += ".MP2";
  EXPECT_EQ(name.view(), "ABCDE.MP");
  name += 'X';
  EXPECT_EQ(name.view(), "ABCDE.MP");

  const ShortString<255> long_text(std::string(250, 'a'));
  const auto joined = long_text + "0123456789";
  // 250 + 10 would be 260, so only the first five digits fit.
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined.view().substr(250), "01234");
  EXPECT_EQ(("C:" + ShortString<8>("\\X")).view(), "C:\\X");
}

TEST(ShortString, ComparesBytesAcrossCapacitiesAndErases) {
  EXPECT_EQ(ShortString<8>("ABC"), ShortString<255>("ABC"));
  EXPECT_NE(ShortString<8>("ABC"), ShortString<255>("ABCD"));
  EXPECT_NE(ShortString<8>("abc"), "ABC");
  // Equality after a cut: the stored text is what counts.
  EXPECT_EQ(ShortString<3>("ABCDEF"), "ABC");

  ShortString<67> root = "C:\\";
  root.Erase(2);
  EXPECT_EQ(root.view(), "C:");
  root.Erase(5);  // past the end: nothing happens
  EXPECT_EQ(root.view(), "C:");
  ShortString<8> middle = "ABCDEF";
  // Positions count from 0, and a count beyond the end erases just what is there.
  middle.Erase(1, 10);
  EXPECT_EQ(middle.view(), "A");
}

}  // namespace
