/*
 * Tests the .DAT text file that lies beside a sound file and holds its description and ten cue
 * times. Reading splits each line at its equals sign, fills the description and then turns the
 * time texts into the record's numbers; writing goes the other way and reports a failure on the
 * console. The two conversions between cue times and text carry the data across, with -1 for a
 * time that is not set. The order of the ten times is the same in the record, the description and
 * the written lines.
 */
#include "soundfile/dat.h"
#include "base/mazovia.h"

#include <gtest/gtest.h>

#include <functional>

#include "riff/description.h"
#include "sound_test_support.h"

namespace {

using namespace sound_test;
using riff::DescriptionRecord;
using soundfile::SoundFileRecord;

constexpr const char* kSound = "C:\\SND\\SONG.MP2";
constexpr const char* kDat = "C:\\SND\\SONG.DAT";

class DatTest : public SoundFileTest {
 protected:
  // Returns the description, while the cue times come back through the record, so a test can check
  // both. The old .DAT is removed first, so no row sees the text of another.
  DescriptionRecord ReadDat(std::string_view bytes, SoundFileRecord& record) {
    fake.dos().Delete(kDat);
    fake.dos().AddFile(kDat, bytes);
    DescriptionRecord d;
    soundfile::ReadDatDescription(record, d);
    return d;
  }
};

TEST(DatName, ExtensionOfTheFileNamePartIsReplaced) {
  struct Row {
    const char* path;
    const char* expected;
  };
  // Only the last dot after the last separator starts the extension: SONG.X.MP2 keeps its .X, and
  // a name without a dot gets .DAT added. A colon and a forward slash come through as they are.
  const Row rows[] = {
      {"C:\\MP2\\SONG.MP2", "C:\\MP2\\SONG.DAT"},
      {"C:\\A.B\\SONG.MP2", "C:\\A.B\\SONG.DAT"},  // a dotted directory is not the name's dot
      {"C:\\A.B\\SONG", "C:\\A.B\\SONG.DAT"},
      {"C:SONG.X.MP2", "C:SONG.X.DAT"},
      {"/srv/a.b/song.mp2", "/srv/a.b/song.DAT"},
      {"SONG", "SONG.DAT"},
      {"", ".DAT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(soundfile::DatName(row.path), row.expected);
  }
}

TEST_F(DatTest, LinesAreSplitLikeIniLines) {
  using Field = std::function<std::string(const DescriptionRecord&)>;
  const Field icmt = [](const DescriptionRecord& d) { return d.icmt.str(); };
  struct Row {
    const char* file;
    Field field;
    const char* expected;
  };
  // Keys match in either case and blanks around key and value are dropped. The first equals sign
  // splits, so a=b stays whole, and the later of two equal keys wins. Lines with an unknown key or
  // without an equals sign leave the title empty. The year field holds four characters, so 19999
  // is cut to 1999.
  const Row rows[] = {
      {"tyt = Ala ma kota  \r\n", icmt, "Ala ma kota"},
      {";Tyt=X\r\n", icmt, ""},
      {"Tyt X\r\n", icmt, ""},
      {"Tyt=a=b\r\n", icmt, "a=b"},
      {"Tyt=first\r\nTYT=second\r\n", icmt, "second"},
      {"Lit=abc\r\nXyz=1\r\n", icmt, ""},
      {"Tyt=no line end", icmt, "no line end"},
      {"Rok=19999\r\n", [](const DescriptionRecord& d) { return d.irok.str(); }, "1999"},
      {"CRD=2001-02-03\r\n", [](const DescriptionRecord& d) { return d.icrd.str(); }, "2001-02-03"},
      {"eng=E\r\nSft=S\r\nKEY=K\r\n",
       [](const DescriptionRecord& d) { return d.ieng.str() + d.isft.str() + d.ikey.str(); },
       "ESK"},
      {"NwP=00:01.000\r\nfrk=00:02.000\r\n",
       [](const DescriptionRecord& d) { return d.itnp.str() + "|" + d.itfk.str(); },
       "00:01.000|00:02.000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    SoundFileRecord r = Marked(kSound);
    EXPECT_EQ(row.field(ReadDat(row.file, r)), row.expected);
    EXPECT_EQ(runtime::LastFileError, 0);
  }
}

TEST_F(DatTest, CueTimesFollowTheTimeLines) {
  SoundFileRecord r = Marked(kSound);
  const DescriptionRecord d = ReadDat("Tyt=Abc\r\nMix=01:23.456\r\nOut=bad\r\n", r);
  EXPECT_EQ(d.icmt, "Abc");
  // "bad" is not a time at all: not set, rather than 00:00.000.
  const std::array<std::int32_t, 10> expected{-1, -1, -1, 83456, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(r.CueTimes, expected);
}

TEST_F(DatTest, MissingFileOnlySetsTheTitle) {
  SoundFileRecord r = Marked(kSound);
  runtime::LastFileError = 77;
  DescriptionRecord d;
  // A sound without a .DAT is a normal case and not an error: the title says that there is no
  // description, while the cue times and the last error code, here 77, stay as they were.
  soundfile::ReadDatDescription(r, d);
  EXPECT_EQ(d.icmt, "Nie ma opisu");
  EXPECT_EQ(r.CueTimes[0], 1234);
  EXPECT_EQ(runtime::LastFileError, 77);
}

TEST_F(DatTest, ReadOnlyFileIsRead) {
  fake.dos().AddFile(kDat, "Tyt=Zabezpieczony\r\n");
  // DOS refuses to open such a file for writing, so the reader must ask for read access alone,
  // whatever the open mode was.
  fake.dos().SetReadOnly(kDat);
  SoundFileRecord r = Marked(kSound);
  DescriptionRecord d;
  soundfile::ReadDatDescription(r, d);
  EXPECT_EQ(d.icmt, "Zabezpieczony");
}

TEST_F(DatTest, ReadErrorEndsReadingAndIsKept) {
  fake.dos().AddFile(kDat, "Tyt=Abc\r\n");
  // The file opens and its first read fails. The title then stays empty instead of taking the text
  // for a missing file, and the code 5 is kept for the caller.
  fake.dos().FailCall(fakes::FakeDos::Call::kRead, 1, 5);
  SoundFileRecord r = Marked(kSound);
  DescriptionRecord d;
  soundfile::ReadDatDescription(r, d);
  EXPECT_EQ(runtime::LastFileError, 5);
  EXPECT_EQ(d.icmt, "");
}

TEST_F(DatTest, WriterWritesTheTwentyThreeLines) {
  SoundFileRecord r = Marked(kSound);
  // Clears the preset times of the marked record, so that only the two set below give text.
  r.CueTimes.fill(-1);
  r.CueTimes[0] = 83456;
  r.CueTimes[9] = 5;
  DescriptionRecord d;
  d.icmt = "Tytu\x92";  // Mazovia ł stays Mazovia
  d.ipta = "P";
  d.ibpm = "120";
  d.izak = "Z";
  d.icrd = "2001-02-03";  // no line carries it
  // Must not reach the file: the Tot line is made from the first cue time, 83456, and not from
  // this text.
  d.itot = "stays";
  soundfile::WriteDatDescription(r, d);
  EXPECT_EQ(d.itot, "stays");  // the caller's record is not changed
  // All the keys are written in a fixed order, those without a value too. The ten time lines come
  // last, and their order is that of the cue times, from Tot at index 0 to FrK at index 9.
  EXPECT_EQ(File(kDat),
            "Lit=\r\nTyt=Tytu\x92\r\nPta=P\r\nWyk=\r\nKom=\r\nAut=\r\nPro=\r\nWyd=\r\nRok=\r\n"
            "Kod=\r\nKtg=\r\nBPM=120\r\nZak=Z\r\nTot=01:23.456\r\nInt=\r\nOut=\r\nMix=\r\n"
            "NwP=\r\nNwK=\r\nLpP=\r\nLpK=\r\nFrP=\r\nFrK=00:00.005\r\n");
  EXPECT_TRUE(fake.console().lines.empty());
}

TEST_F(DatTest, WrittenDescriptionReadsBackExceptTheDate) {
  SoundFileRecord r = Marked(kSound);
  r.CueTimes = {0, 1000, 2500, 83456, -1, 3599999, 7, 60000, -1, 120};
  // CompleteWithDat takes no description argument; it writes the global one, which therefore has
  // to be filled before the call.
  riff::DefaultDescription(riff::CurrentDescription);
  riff::CurrentDescription.icmt = "Ala ma kota";
  riff::CurrentDescription.iaut = "Autor";
  riff::CurrentDescription.iktg = "K1";
  soundfile::CompleteWithDat(r);
  EXPECT_FALSE(File(kSound) != "<none>");  // the sound file itself is not touched

  SoundFileRecord back = Marked(kSound);
  DescriptionRecord d;
  soundfile::ReadDatDescription(back, d);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(d.icmt, "Ala ma kota");
  EXPECT_EQ(d.iaut, "Autor");
  EXPECT_EQ(d.iktg, "K1");
  EXPECT_EQ(d.icrd, "");
  // Holds for the two unset times too: -1 is written as an empty value, and an empty value reads
  // back as -1.
  EXPECT_EQ(back.CueTimes, r.CueTimes);
}

TEST_F(DatTest, WriteFailureIsShownOnceByItsCode) {
  struct Row {
    const char* name;
    const char* path;
    std::optional<std::uint64_t> disk_free;
    bool read_only;
    std::string message;  // the error box's text for the code
  };
  const Row rows[] = {
      // The close of the handle that never opened keeps the open's own code.
      {"missing directory", "C:\\NOWHERE\\SONG.MP2", std::nullopt, false,
       std::string(base::Mz("Nie odnaleziono scieżki !"))},
      {"read-only .DAT", kSound, std::nullopt, true,
       std::string(base::Mz("Dostęp do zbioru zabroniony !"))},
      {"full disk", kSound, 20, false, std::string(base::Mz("Błąd w zapisie dysku !"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake.console().lines.clear();
    // Has to come before the delete, because DOS does not delete a read-only file and the next row
    // would start with the old one.
    if (fake.dos().Exists(kDat)) fake.dos().SetReadOnly(kDat, false);
    fake.dos().Delete(kDat);
    if (row.read_only) {
      fake.dos().AddFile(kDat, "Tyt=Stary\r\n");
      fake.dos().SetReadOnly(kDat);
    }
    fake.dos().disk_free = row.disk_free;
    SoundFileRecord r = Marked(row.path);
    soundfile::WriteDatDescription(r, DescriptionRecord{});
    // One message, although the lines and the close after the first failure also run into trouble.
    ASSERT_EQ(fake.console().lines.size(), 1u);
    EXPECT_NE(fake.console().lines[0].find(row.message), std::string::npos)
        << base::MazoviaToUtf8(fake.console().lines[0]);
  }
  // Looks at the file of the last row, so the full disk has to stay last. Empty lines take 6 bytes
  // each, so 20 bytes hold three of them and the first two letters of the fourth.
  EXPECT_EQ(File(kDat).size(), 20u);  // what could be written stays
}

TEST(CueTimeToText, Formats) {
  struct Row {
    std::int32_t value;
    std::uint8_t format;
    const char* expected;
  };
  // Formats 4 and 6 take milliseconds, and 1, 2, 3 and 5 take whole seconds: 3725 is 1:02:05, of
  // which format 2 drops the seconds and format 3 the hours. A one-digit hour is padded with a
  // blank, except in format 6, which uses a zero. In format 4 a time from 6000000 on would need
  // three digits for the minutes and gives no text.
  const Row rows[] = {
      {83456, 4, "01:23.456"},
      {-1, 4, ""},
      // The minutes are counted past the hour, as far as two digits go.
      {3725000, 4, "62:05.000"},
      {3600000, 4, "60:00.000"},
      {5999999, 4, "99:59.999"},
      {6000000, 4, ""},
      {86399999, 4, ""},
      {0, 4, "00:00.000"},
      {5, 4, "00:00.005"},
      {3725000, 6, "01:02:05.000"},
      {360000000, 6, "100:00:00.000"},
      {5, 1, " 0:00:05"},
      {3725, 1, " 1:02:05"},
      {36000, 1, "10:00:00"},
      {3725, 2, " 1:02"},
      {3725, 3, "02:05"},
      {3725, 5, " 1:02.05"},
      {83456, 7, ""},
      {83456, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.value) + " format " + std::to_string(row.format));
    // Starts with a text, so that the empty result for an unset time or an unknown format has to
    // be stored and not just left.
    base::String255 text = "old";
    soundfile::CueTimeToText(row.value, text, row.format);
    EXPECT_EQ(text, row.expected);
  }
}

TEST(TextToCueTime, Formats) {
  struct Row {
    const char* text;
    std::uint8_t format;
    std::int32_t expected;
  };
  // A short fraction is filled up on the right, so .4 is 400 ms, and a missing one counts as 0;
  // four digits are refused. Minutes may go to 99 in format 4, but seconds stop at 59. An
  // unreadable first part counts as 0 if the seconds can be read, so ab:23.456 gives 23456, while
  // ab:cd is no time at all.
  const Row rows[] = {
      {"01:23.456", 4, 83456},
      {"1:23.4", 4, 83400},
      {":23.4", 4, 23400},
      {"01:23", 4, 83000},
      {"01:23.", 4, 83000},
      {"59:59.999", 4, 3599999},
      {"61:00.000", 4, 3660000},
      {"62:05.000", 4, 3725000},
      {"99:59.999", 4, 5999999},
      {"100:00.000", 4, -1},
      {"00:59.1000", 4, -1},
      {"01:60.000", 4, -1},
      {"", 4, -1},
      {"60:00.000", 4, 3600000},
      {"00:60:00", 1, -1},
      {"ab:23.456", 4, 23456},
      {"01:23.x", 4, -1},
      {" 1:02:05", 1, 3725},
      {"24:00:00", 1, 86400},
      {"25:00:00", 1, -1},
      {"02:05", 3, 125},
      {" 1:02", 2, 3720},
      {" 1:02.05", 5, 3725},
      {"01:02:05.500", 6, 3725500},
      {"01:02:05.5", 6, 3725500},
      {"01:23.456", 0, -1},
      {"01:23.456", 7, -1},
      // Not a time at all: not set, not 0.
      {"bad", 4, -1},
      {"12345", 4, -1},
      {":", 4, -1},
      {"ab:cd", 4, -1},
      {"x", 1, -1},
      {"00:00.000", 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " format " + std::to_string(row.format));
    // Neither -1 nor an expected time, so a refused text that leaves the value alone fails the
    // row.
    std::int32_t value = 12345;
    soundfile::TextToCueTime(row.text, value, row.format);
    EXPECT_EQ(value, row.expected);
  }
}

TEST(TextToCueTime, ReadsBackEveryTextOfTheDescriptionFormat) {
  // The step shares no factor with 1000, so the millisecond digits vary from value to value. The
  // loop ends below 6000000, the first value without a text.
  for (std::int32_t value = 0; value < 6000000; value += 997) {
    base::String255 text;
    soundfile::CueTimeToText(value, text, 4);
    std::int32_t back = -7;
    soundfile::TextToCueTime(text, back, 4);
    ASSERT_EQ(back, value) << text.str();
  }
}

// A time of an hour or more keeps its hours through a .DAT file: the line counts the
// minutes past 59 (a reader that takes at most 59 refuses it rather than read 1:02 for
// 1:02:05) and reads back as written. Past 99:59.999 there is no text: not set.
TEST_F(DatTest, CueTimesOfAnHourOrMoreKeepTheirHours) {
  SoundFileRecord r = Marked(kSound);
  // 3725000 is 62 minutes and 5 seconds. 5999999 is the last value that has a text, and 6000000 at
  // index 7 is one too many, so LpK is written empty and reads back as not set.
  r.CueTimes = {3725000, 3599999, 3600000, -1, 0, 83456, 5999999, 6000000, 2, 3};
  soundfile::WriteDatDescription(r, DescriptionRecord{});
  const std::string dat = File(kDat);
  const struct {
    const char* line;
  } lines[] = {{"Tot=62:05.000"}, {"Int=59:59.999"}, {"Out=60:00.000"},
               {"Mix="},          {"LpP=99:59.999"}, {"LpK="}};
  for (const auto& expected : lines)
    EXPECT_NE(dat.find("\r\n" + std::string(expected.line) + "\r\n"), std::string::npos)
        << expected.line << " in " << dat;
  SoundFileRecord back = Marked(kSound);
  DescriptionRecord d;
  soundfile::ReadDatDescription(back, d);
  std::array<std::int32_t, 10> expected = r.CueTimes;
  expected[7] = soundfile::kCueTimeNotSet;
  EXPECT_EQ(back.CueTimes, expected);
  EXPECT_EQ(d.itot, "62:05.000");
}

// A line in the hours form, as this program wrote times of an hour or more before,
// still reads as that time.
TEST_F(DatTest, HoursFormOfEarlierRunsStillReads) {
  SoundFileRecord r = Marked(kSound);
  // The forms are mixed, since each line is read by its own shape: two colons mean hours, one
  // means minutes. The largest time here, 24:59:59.999, is 89999999 ms.
  ReadDat("Tot=01:02:05.000\r\nFrK=24:59:59.999\r\nInt=01:23.456\r\n", r);
  EXPECT_EQ(r.CueTimes[0], 3725000);
  EXPECT_EQ(r.CueTimes[9], ((24 * 60 + 59) * 60 + 59) * 1000 + 999);
  EXPECT_EQ(r.CueTimes[1], 83456);
}

TEST(CueTimes, MoveBetweenRecordAndDescriptionInOrder) {
  SoundFileRecord r;
  r.CueTimes = {-1, 83456, 0, 1, 2, 3, 4, 5, 6, 599999};
  DescriptionRecord d;
  d.itot = "old";
  soundfile::CueTimesToDescription(r, d);
  // An unset time clears the text that was there; an old one left in place would come back as a
  // time.
  EXPECT_EQ(d.itot, "");
  EXPECT_EQ(d.itin, "01:23.456");
  EXPECT_EQ(d.itou, "00:00.000");
  EXPECT_EQ(d.itfp, "00:00.006");
  EXPECT_EQ(d.itfk, "09:59.999");

  SoundFileRecord back;
  // A value that does not occur among the times, so an entry the conversion passes over shows.
  back.CueTimes.fill(42);
  // Replaces the text of index 3, which held 1 ms. It is not a time, so that entry alone becomes
  // -1 and the others keep their values.
  d.itmx = "nonsense!";
  soundfile::DescriptionToCueTimes(d, back);
  std::array<std::int32_t, 10> expected = r.CueTimes;
  expected[3] = -1;
  EXPECT_EQ(back.CueTimes, expected);
}

}  // namespace
