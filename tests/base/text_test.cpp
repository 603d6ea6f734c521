/*
 * Checks the text helpers around the Mazovia code page: literals converted at compile time,
 * conversion to and from UTF-8 at run time, and the upper-casing, trimming and number formatting
 * used on such text. The expected Mazovia bytes are written as hex escapes, so they don't depend
 * on the converter under test.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/mazovia.h"

namespace {

TEST(MazoviaText, PolishLiteralsBecomeMazoviaBytesAtCompileTime) {
  struct Row {
    const char* name;
    std::string_view converted;
    std::string_view expected;
  };
  // constexpr makes the compiler do the conversion, and static storage keeps the bytes alive for
  // the views the rows hold.
  static constexpr auto kWrong = base::Mz("Niewłaściwy zbiór konfiguracyjny");
  static constexpr auto kLower = base::Mz("ąćęłńóśźż");
  static constexpr auto kUpper = base::Mz("ĄĆĘŁŃÓŚŹŻ");
  static constexpr auto kAscii = base::Mz("Nie mozna uruchomic trybu graficznego !");
  // The plain letters after an escape are written as \x61 and \x63 because a literal a or c would
  // be read as another hex digit of that escape.
  const Row rows[] = {
      {"INI error text", kWrong, "Niew\x92\x61\x9E\x63iwy zbi\xA2r konfiguracyjny"},
      {"lower-case letters", kLower, "\x86\x8D\x91\x92\xA4\xA2\x9E\xA6\xA7"},
      {"upper-case letters", kUpper, "\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1"},
      {"plain ASCII unchanged", kAscii, "Nie mozna uruchomic trybu graficznego !"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.converted, row.expected);
  }
}

TEST(MazoviaText, ToUtf8ForTheTerminal) {
  struct Row {
    const char* name;
    std::string mazovia;
    std::string utf8;
  };
  // Each row is checked in both directions, so it may only hold characters that survive the round
  // trip.
  const Row rows[] = {
      {"Polish letters", "\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1\x86\x8D\x91\x92\xA4\xA2\x9E\xA6\xA7",
       "ĄĆĘŁŃÓŚŹŻąćęłńóśźż"},
      {"ASCII", "Katalog: C:\\MP2", "Katalog: C:\\MP2"},
      {"code page 437 elsewhere", "\x80\x81\xB3\xDB", "Çü│█"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(base::MazoviaToUtf8(row.mazovia), row.utf8);
    EXPECT_EQ(base::Utf8ToMazovia(row.utf8), row.mazovia);
  }
}

// What has no letter in the code page is one '?' a character, whatever its length in
// UTF-8; a byte that begins no well-formed character is one '?' and the next byte is
// read as it is.
TEST(MazoviaText, FromUtf8EachCharacterWithoutALetterIsOneQuestionMark) {
  const struct {
    const char* name;
    std::string utf8;
    std::string mazovia;
  } rows[] = {
      {"four bytes",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"three bytes", "\xE2\x82\xAC 5", "? 5"},
      {"a stray continuation", "x\x80y", "x?y"},
      {"cut short at the end", "z\xC4", "z?"},
      {"cut short by ASCII", "\xC4(\xE2\x82)",
       "?(?"
       "?)"},
      {"overlong", "\xC0\xAF", "??"},
      {"beyond Unicode", "\xF5\x80\x80\x80", "????"},
      {"a letter after all", "\xF0\x9F\x98\x80\xC5\x82", "?\x92"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(base::Utf8ToMazovia(row.utf8), row.mazovia);
  }
}

TEST(TextHelpers, UpperCaseChangesOnlyAsciiLetters) {
  // The accented letters are single bytes above 127 here and must come through unchanged.
  // UpperCaseText alters its argument in place, while UpperAscii returns the result.
  base::String255 text(base::Mz("abc xyz ąęł ABC 123 {}"));
  base::UpperCaseText(text);
  EXPECT_EQ(text.view(), base::Mz("ABC XYZ ąęł ABC 123 {}").view());
  EXPECT_EQ(base::UpperAscii("c:\\mp2\\x.mp2"), "C:\\MP2\\X.MP2");
}

TEST(TextHelpers, TrimSpacesRemovesBlanksOnly) {
  struct Row {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Only the space character counts as a blank, so a tab also stops the trimming: " \t1 " loses
  // its outer spaces and keeps the tab.
  const Row rows[] = {
      {"both ends", "  c:\\audio  ", "c:\\audio"},
      {"inner blanks stay", " a b ", "a b"},
      {"tab is not a blank", "\tx\t", "\tx\t"},
      {"tab inside blanks", " \t1 ", "\t1"},
      {"all blanks", "    ", ""},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    base::String255 text(row.input);
    base::TrimSpaces(text);
    EXPECT_EQ(text.view(), row.expected);
  }
}

TEST(TextHelpers, NumberTextRightAlignsAndNeverCuts) {
  struct Row {
    std::int64_t value;
    int width;
    std::string expected;
  };
  // The width is a minimum that includes the sign: -5 in 3 gets one blank, and 12345 in 4 keeps
  // its five digits.
  const Row rows[] = {
      {0, 4, "   0"},          {12, 4, "  12"}, {1234, 4, "1234"}, {12345, 4, "12345"},
      {512000, 8, "  512000"}, {-5, 3, " -5"},  {7, 0, "7"},       {640, 4, " 640"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.value) + " in " + std::to_string(row.width));
    EXPECT_EQ(base::NumberText(row.value, row.width), row.expected);
  }
}

}  // namespace
