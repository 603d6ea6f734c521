#include "host/file_report.h"

#include <gtest/gtest.h>

namespace {

// Any bytes go into one field of one line and come back as they were.
TEST(ReportField, AnyBytesFitOnTheLineAndReadBack) {
  const struct {
    std::string bytes;
    std::string field;
  } rows[] = {
      {"/srv/radio/A.MP2", "/srv/radio/A.MP2"},
      {"tab\there", "tab\\there"},
      {"line\nend\r", "line\\nend\\r"},
      {"back\\slash", "back\\\\slash"},
      {"Dostęp", "Dostęp"},                                 // UTF-8 stays
      {std::string("\xff\xc3", 2), "\\xff\\xc3"},           // not UTF-8, a cut character
      {std::string("\xed\xa0\x80", 3), "\\xed\\xa0\\x80"},  // a surrogate
      {std::string("\x01\x7f", 2), "\\x01\\x7f"},
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_EQ(host::EscapeReportField(row.bytes), row.field);
    EXPECT_EQ(host::UnescapeReportField(row.field), row.bytes);
  }
  for (const char* bad : {"end\\", "\\q", "\\x4", "\\xg0"})
    EXPECT_EQ(host::UnescapeReportField(bad), std::nullopt) << bad;
}

// A line of fields splits back into the same fields, empty ones included.
TEST(ReportField, LinesSplitBackIntoTheirFields) {
  const std::vector<std::string> fields{"a\tb", "", "c\nd", "", "\\"};
  const std::string line = host::JoinReportFields(fields);
  EXPECT_EQ(line, "a\\tb\t\tc\\nd\t\t\\\\");
  EXPECT_EQ(host::SplitReportLine(line), fields);
  EXPECT_EQ(host::SplitReportLine("one\ttwo\\"), std::nullopt);
}

}  // namespace
