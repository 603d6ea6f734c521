/*
 * Checks how a description record is written to a WAV file as a LIST INFO chunk and read back. The
 * record's memory layout and the order of the sub-chunks are spelled out here a second time, so a
 * mistake in the tested code cannot hide behind its own tables. Written files are compared byte
 * for byte or taken apart by ParseInfo, and reading is tried on files built with damaged sizes and
 * cut texts. Text is Mazovia in the record and Windows-1250 in the file, so samples exist in both
 * forms. The last test swaps in a disk that can pretend to hold a file of 3 GB.
 */
#include "riff/info_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "base/mazovia.h"
#include "fakes/fake_machine.h"
#include "riff/chunks.h"
#include "riff_bytes.h"
#include "runtime/file_layer.h"
#include "runtime/library_state.h"
#include "support/big_file_dos.h"

namespace {

using namespace riff_bytes;
using riff::DescriptionRecord;
using riff::LetterRow;

constexpr const char* kName = "C:\\TAKE.WAV";

// ---- The record seen as its 69 fields in order, independently of the code under test.

constexpr std::array<int, 69> kCapacity = {
    1,  1,  1,  62, 15, 10, 1,  1, 1, 20, 1, 62, 1, 1, 1, 1, 1, 1, 20, 1, 1, 1,  1,
    50, 50, 50, 60, 1,  50, 50, 4, 9, 3,  9, 9,  9, 9, 9, 9, 9, 9, 9,  9, 9, 60, 2,
    1,  1,  50, 50, 50, 50, 50, 1, 8, 8,  8, 9,  9, 9, 9, 9, 9, 8, 8,  8, 8, 8,  8};
// The helpers below reach fields through byte offsets, which needs a plain layout.
static_assert(std::is_standard_layout_v<DescriptionRecord>);
// The sum starts at 69 for one length byte per field. Equality proves there is no padding, so the
// offsets can be added up from the capacities.
static_assert(sizeof(DescriptionRecord) ==
              std::accumulate(kCapacity.begin(), kCapacity.end(), 69u));

// Each earlier field takes its capacity plus a length byte: field 4 follows three one-character
// fields and starts at 3 * 2 = 6.
std::size_t Offset(int field) {  // field 1..69
  std::size_t offset = 0;
  for (int i = 1; i < field; ++i) offset += 1 + kCapacity[i - 1];
  return offset;
}
std::string FieldText(const DescriptionRecord& record, int field) {
  const auto* bytes = reinterpret_cast<const char*>(&record) + Offset(field);
  return std::string(bytes + 1, static_cast<std::uint8_t>(bytes[0]));
}
// The text must fit the field's capacity; nothing is checked here, and a longer one would run into
// the next field.
void SetField(DescriptionRecord& record, int field, const std::string& text) {
  auto* bytes = reinterpret_cast<char*>(&record) + Offset(field);
  bytes[0] = static_cast<char>(text.size());
  std::memcpy(bytes + 1, text.data(), text.size());
}

// The field number is the place in the record, which differs from the write order at the cue
// pairs: iA1z is field 58 and the iA1t after it is field 64. Codes with read set to false are
// written to files but ignored when reading.
struct Row {
  const char* code;
  int field;
  bool read;
};
// Write order; the cue pairs iAnz/iAnt go together.
constexpr Row kWriteOrder[69] = {
    {"IARL", 1, false},  {"IART", 2, false},  {"ICMS", 3, false},  {"ICMT", 4, true},
    {"ICOP", 5, false},  {"ICRD", 6, true},   {"ICRP", 7, false},  {"IDIM", 8, false},
    {"IDPI", 9, false},  {"IENG", 10, true},  {"IGNR", 11, false}, {"IKEY", 12, true},
    {"ILGT", 13, false}, {"IMED", 14, false}, {"INAM", 15, false}, {"IPLT", 16, false},
    {"IPRD", 17, false}, {"ISBJ", 18, false}, {"ISFT", 19, true},  {"ISHP", 20, false},
    {"ISRC", 21, false}, {"ISRF", 22, false}, {"ITCH", 23, false}, {"ipta", 24, true},
    {"iwyk", 25, true},  {"ikom", 26, true},  {"iaut", 27, true},  {"izak", 28, true},
    {"ipro", 29, true},  {"iwyd", 30, true},  {"irok", 31, true},  {"ikod", 32, true},
    {"ibpm", 33, true},  {"iktg", 34, true},  {"itot", 35, true},  {"itin", 36, true},
    {"itou", 37, true},  {"itmx", 38, true},  {"itnp", 39, true},  {"itnk", 40, true},
    {"itlp", 41, true},  {"itlk", 42, true},  {"itfp", 43, true},  {"itfk", 44, true},
    {"iprg", 45, true},  {"iobw", 46, true},  {"idah", 47, true},  {"iarh", 48, true},
    {"idyr", 49, true},  {"iork", 50, true},  {"icho", 51, true},  {"iwy2", 52, true},
    {"iwy3", 53, true},  {"incd", 54, true},  {"icas", 55, true},  {"ikat", 56, true},
    {"inad", 57, true},  {"iA1z", 58, true},  {"iA1t", 64, true},  {"iA2z", 59, true},
    {"iA2t", 65, true},  {"iA3z", 60, true},  {"iA3t", 66, true},  {"iA4z", 61, true},
    {"iA4t", 67, true},  {"iA5z", 62, true},  {"iA5t", 68, true},  {"iA6z", 63, true},
    {"iA6t", 69, true},
};

// Mazovia letters and their Windows-1250 codes, with plain letters between them.
constexpr std::pair<char, char> kLetters[] = {
    {'\x8F', '\xA5'}, {'k', 'k'},       {'\x95', '\xC6'}, {'\x90', '\xCA'}, {'\x9C', '\xA3'},
    {'\xA5', '\xD1'}, {'Z', 'Z'},       {'\xA3', '\xD3'}, {'\x98', '\x8C'}, {'\xA1', '\xAF'},
    {'\xA0', '\x8F'}, {'1', '1'},       {'\x86', '\xB9'}, {'\x8D', '\xE6'}, {'\x91', '\xEA'},
    {'\x92', '\xB3'}, {'\xA4', '\xF1'}, {'\xA2', '\xF3'}, {'\x9E', '\x9C'}, {'\xA7', '\xBF'},
    {'\xA6', '\x9F'}, {' ', ' '}};

// Field `field` filled to its capacity; `windows` gives the Windows-1250 form instead.
std::string Sample(int field, bool windows) {
  std::string text;
  for (int k = 0; k < kCapacity[field - 1]; ++k) {
    // The start moves by 5 places in the table of 22 pairs from one field to the next, so
    // neighbouring fields get different texts and a swap between them shows. Field 1 starts at
    // pair 5. The same index picks both forms, so they stay in step.
    const auto& letter = kLetters[(field * 5 + k) % std::size(kLetters)];
    text += windows ? letter.second : letter.first;
  }
  return text;
}

struct SubChunk {
  std::string code;
  std::string text;  // without the terminator
};

// The sub-chunks of the file's LIST INFO chunk, which must be its last.
std::vector<SubChunk> ParseInfo(const std::string& file, std::size_t list_at) {
  EXPECT_EQ(file.substr(list_at, 4), "LIST");
  EXPECT_EQ(file.substr(list_at + 8, 4), "INFO");
  // A chunk size leaves out its own 8-byte header, so the list must reach exactly to the end of
  // the file.
  EXPECT_EQ(static_cast<std::size_t>(ReadLe32(file, list_at + 4)), file.size() - list_at - 8);
  std::vector<SubChunk> out;
  // Starts behind the 12 bytes of LIST, size and INFO, and goes on only while a whole sub-chunk
  // header is left.
  for (std::size_t at = list_at + 12; at + 8 <= file.size();) {
    const auto size = static_cast<std::size_t>(ReadLe32(file, at + 4));
    // The size counts the closing zero, which is why the text taken below is one byte shorter.
    EXPECT_EQ(file[at + 8 + size - 1], '\0');
    out.push_back({file.substr(at, 4), file.substr(at + 8, size - 1)});
    // An odd size is followed by one pad byte that the size does not count: size 11 moves on by 8
    // + 11 + 1 = 20.
    at += 8 + size + size % 2;
  }
  return out;
}

class InfoListTest : public ::testing::Test {
 protected:
  // Both error states are global, so leftovers from an earlier test are dropped first.
  void SetUp() override {
    runtime::IoResult();
    runtime::LastFileError = 0;
  }
  void TearDown() override {
    // A pending code fails the test even where a file was missing or damaged, so the code under
    // test has to fetch its own errors.
    EXPECT_EQ(runtime::IoResult(), 0);
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
    EXPECT_EQ(runtime::FileGuardDepth(), 0);
  }
  void Put(const std::string& bytes) { fake.dos().AddFile(kName, bytes); }
  // A missing file gives a marker text, so a comparison fails with a readable message.
  std::string Bytes() { return fake.dos().FileBytes(kName).value_or("<missing>"); }
  fakes::FakeMachine fake;
};

TEST_F(InfoListTest, ConvertsTheEighteenLettersBetweenCodePages) {
  std::string mazovia;
  std::string windows;
  // Both strings come from one table, so converting either way must give exactly the other, with
  // the plain letters between unchanged.
  for (const auto& [m, w] : kLetters) {
    mazovia += m;
    windows += w;
  }
  EXPECT_EQ(riff::ConvertPolishLetters(mazovia, LetterRow::kMazovia, LetterRow::kWindows1250),
            windows);
  EXPECT_EQ(riff::ConvertPolishLetters(windows, LetterRow::kWindows1250, LetterRow::kMazovia),
            mazovia);
  // The plain row drops the accents, which cannot be undone; this is why the way back from it
  // changes nothing.
  EXPECT_EQ(riff::ConvertPolishLetters(base::Mz("Żółć Ąę"), LetterRow::kMazovia, LetterRow::kPlain),
            "Zolc Ae");
  EXPECT_EQ(riff::ConvertPolishLetters(base::Mz("ść"), LetterRow::kMazovia, LetterRow::kCp852),
            "\x98\x86");
  // Converting from the plain row changes nothing: its letters are ASCII letters.
  EXPECT_EQ(riff::ConvertPolishLetters("AZaz", LetterRow::kPlain, LetterRow::kMazovia), "AZaz");
}

TEST_F(InfoListTest, TextChunkSizeCountsHeaderTerminatorAndPad) {
  // 8 for the header, then the text with its zero, rounded up to an even number: ab gives 8 + 3 +
  // 1 = 12, while a gives 8 + 2 = 10. An empty text is not written at all and counts 0.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"", 0}, {"a", 10}, {"ab", 12}, {"Bez opisu", 18}, {"2004-03-05", 20}};
  for (const auto& [text, size] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(riff::InfoTextChunkSize(text), size);
  }
}

TEST_F(InfoListTest, DefaultDescriptionOnAWavFile) {
  const std::string wav = WavHeader(4) + "abcd";
  Put(wav);
  fake.dos().date = {2004, 3, 5, 5};
  DescriptionRecord record;
  riff::DefaultDescription(record);
  riff::WriteInfoList(kName, record);
  // 42 is 4 for INFO plus 18 for the title and 20 for the date. The date's own size stays 11
  // although a pad byte follows it. The form size grows from 40 to 90, as the list adds 8 + 42 =
  // 50 bytes.
  const std::string list = "LIST" + Le32(42) + "INFO" +                          //
                           "ICMT" + Le32(10) + std::string("Bez opisu\0", 10) +  //
                           "ICRD" + Le32(11) + std::string("2004-03-05\0\0", 12);
  EXPECT_EQ(Bytes(), "RIFF" + Le32(40 + 50) + wav.substr(8) + list);

  riff::WriteInfoList(kName, record);  // a second write replaces the first
  EXPECT_EQ(Bytes(), "RIFF" + Le32(40 + 50) + wav.substr(8) + list);
}

TEST_F(InfoListTest, EmptyRecordRemovesTheListAndFixesTheFormSize) {
  const std::string body = Chunk("fmt ", std::string(16, 'f')) + Chunk("data", "abc");
  // The form size is wrong on purpose. With nothing to write the old list still has to go, and the
  // size must be worked out from the file rather than corrected from the stored number.
  Put(Riff(body + List("INFO", Text("ICMT", "old")), 12345));
  riff::WriteInfoList(kName, DescriptionRecord{});
  EXPECT_EQ(Bytes(), Riff(body));
}

TEST_F(InfoListTest, OtherFilesAreLeftAlone) {
  // One letter off RIFF is enough for the file to stay as it is, byte for byte.
  const std::string other = "RIFX" + Le32(4) + "WAVE" + "abc";
  Put(other);
  DescriptionRecord record;
  record.icmt = "title";
  riff::WriteInfoList(kName, record);
  EXPECT_EQ(Bytes(), other);
  // Writing to a missing file must not create it.
  riff::WriteInfoList("C:\\MISSING.WAV", record);
  EXPECT_FALSE(fake.dos().Exists("C:\\MISSING.WAV"));
}

TEST_F(InfoListTest, EveryFieldIsWrittenInOrderAndReadBackWhereItShould) {
  // A header without audio, so the list starts right at wav.size().
  const std::string wav = WavHeader(0);
  Put(wav);
  DescriptionRecord record;
  // Fills the fields by offset, not by name, so a code tied to the wrong member shows up as a
  // wrong text below.
  for (int field = 1; field <= 69; ++field) SetField(record, field, Sample(field, false));
  riff::WriteInfoList(kName, record);

  const std::vector<SubChunk> sub_chunks = ParseInfo(Bytes(), wav.size());
  ASSERT_EQ(sub_chunks.size(), 69u);
  for (int i = 0; i < 69; ++i) {
    const Row& row = kWriteOrder[i];
    SCOPED_TRACE(row.code);
    EXPECT_EQ(sub_chunks[i].code, row.code);
    // The file must hold the Windows-1250 form of the text.
    EXPECT_EQ(sub_chunks[i].text, Sample(row.field, true));
  }

  DescriptionRecord read;
  riff::ReadInfoList(kName, read);
  EXPECT_EQ(runtime::LastFileError, 0);
  for (const Row& row : kWriteOrder) {
    SCOPED_TRACE(row.code);
    // Reading turns the letters back to Mazovia; the write-only fields stay empty although the
    // file holds texts for them.
    EXPECT_EQ(FieldText(read, row.field), row.read ? Sample(row.field, false) : "");
  }
}

TEST_F(InfoListTest, LongTextsKeepTheirFirst99Characters) {
  // The appending function does not look for a RIFF header, so a single byte will do as the file.
  Put("x");
  riff::AppendTextChunk(kName, "ICMT", std::string(150, 'a'));
  EXPECT_EQ(Bytes(), "x" + Chunk("ICMT", std::string(99, 'a') + '\0'));
  riff::AppendTextChunk(kName, "ICMT", "");
  // The first call added 8 + 99 + 1 = 108 bytes, and the empty text adds nothing.
  EXPECT_EQ(Bytes().size(), 1u + 108u);
}

// Reading: the record starts with icmt, itin and itmx "keep"; each row shows what one
// file leaves in icmt, ikey, itin and itmx.
TEST_F(InfoListTest, ReadingTakesWhatTheFileHoldsAndSurvivesDamage) {
  const std::string fmt = Chunk("fmt ", std::string(16, 'f'));
  // Wraps the given sub-chunks in an otherwise sound file, so a row differs only in its list. Rows
  // that damage the outer structure build the file themselves.
  const auto info = [&](const std::string& subs) { return Riff(fmt + List("INFO", subs)); };
  const std::string icmt = Text("ICMT", "new");
  // A size of -8 is a telling value: the header's 8 bytes plus -8 make a step of 0, so a reader
  // that trusted it would stay on the same chunk for good. Another row gives a list size of 4,
  // which covers only INFO, and its text must still be read.
  const struct {
    const char* what;
    std::string file;
    const char* icmt;
    // A string, because one row has a zero byte inside the text, where a plain pointer would end
    // it.
    std::string ikey;
    const char* itin;
    const char* itmx;
  } cases[] = {
      {"plain", info(icmt + Text("IKEY", "k")), "new", "k", "keep", "keep"},
      {"first list of another type", Riff(fmt + List("adtl", "") + List("INFO", icmt)), "keep", "",
       "keep", "keep"},
      {"write-only code ignored", info(Text("INAM", "n") + icmt), "new", "", "keep", "keep"},
      {"unknown code ignored", info(Text("IXYZ", "n") + icmt), "new", "", "keep", "keep"},
      {"intr 5", info(Text("intr", "5")), "keep", "", "00:05.000", "keep"},
      {"intr 45", info(Text("intr", "45")), "keep", "", "00:45.000", "keep"},
      {"intr 75", info(Text("intr", "75")), "keep", "", "01:00.000", "keep"},
      {"imix 7", info(Text("imix", "7")), "keep", "", "keep", "00:07.000"},
      {"intr with a blank, kept as read", info(Text("intr", " 5")), "keep", "", "00:0 5.00",
       "keep"},
      {"intr not a number, reading goes on", info(Text("intr", "5s") + icmt), "new", "", "keep",
       "keep"},
      {"150-byte text stepped over", info(Text("ICMT", std::string(149, 'x')) + Text("IKEY", "k")),
       "keep", "k", "keep", "keep"},
      {"size 0 and 1 are empty", info(Chunk("ICMT", "") + Chunk("IKEY", std::string(1, '\0'))),
       "keep", "", "keep", "keep"},
      {"cut short: nothing stored", info(icmt) + "IKEY" + Le32(8) + "abc", "new", "", "keep",
       "keep"},
      {"no earlier bytes leak into a cut text",
       info(Text("IKEY", "") + Text("ICMT", "abcdefgh")) + "IKEY" + Le32(8) + "ab", "abcdefgh", "",
       "keep", "keep"},
      {"negative sub-chunk size ends reading",
       info(icmt + ChunkWithSize("IKEY", -8, "") + Text("intr", "5")), "new", "", "keep", "keep"},
      {"negative top-level size ends the walk",
       Riff(ChunkWithSize("bad ", -8, "") + List("INFO", icmt)), "keep", "", "keep", "keep"},
      {"list size does not bound reading", Riff(fmt + "LIST" + Le32(4) + "INFO" + icmt), "new", "",
       "keep", "keep"},
      {"zero bytes inside a text are kept", info(Text("IKEY", std::string("a\0b", 3))), "keep",
       std::string("a\0b", 3), "keep", "keep"},
      {"cut to capacity", info(Text("IKEY", std::string(70, 'k'))), "keep", std::string(62, 'k'),
       "keep", "keep"},
      {"Windows-1250 letters", info(Text("ICMT", "\xBF\xA3")), "\xA7\x9C", "", "keep", "keep"},
      {"not riff", "RIFX" + Le32(4) + "WAVE" + List("INFO", icmt), "keep", "", "keep", "keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.file);
    DescriptionRecord record;
    // A visible start value separates a field left alone from one that was emptied.
    record.icmt = record.itin = record.itmx = "keep";
    riff::ReadInfoList(kName, record);
    // Damage inside a file that could be opened is not reported as an error; reading just keeps
    // what it got.
    EXPECT_EQ(runtime::LastFileError, 0);
    // An empty text in the file leaves the field as it was, so sizes 0 and 1 give keep and not an
    // empty title.
    EXPECT_EQ(record.icmt, c.icmt);
    EXPECT_EQ(record.ikey, c.ikey);
    // The older intr and imix codes hold seconds and land in itin and itmx as times. Their text is
    // inserted as read: a blank and 5 give the ten characters 00:0 5.000, which the nine-character
    // field cuts to 00:0 5.00. The value 75 gives 01:00.000.
    EXPECT_EQ(record.itin, c.itin);
    EXPECT_EQ(record.itmx, c.itmx);
    // Holds even for the row whose file has an INAM text.
    EXPECT_TRUE(record.inam.empty());
  }
}

TEST_F(InfoListTest, ReadingAMissingFileChangesNothingAndReportsIt) {
  DescriptionRecord record;
  record.icmt = "keep";
  riff::ReadInfoList("C:\\MISSING.WAV", record);
  // The failure is told through LastFileError alone, since TearDown still expects no pending code.
  EXPECT_NE(runtime::LastFileError, 0);
  EXPECT_EQ(record.icmt, "keep");
}

// A WAV past 2 GB keeps getting its description: RIFF sizes are unsigned 32-bit. The
// disk holds a hole in the audio instead of the gigabytes.
TEST(InfoListOfALargeWav, IsWrittenAndReadBackPastTwoGigabytes) {
  fakes::FakeMachine fake;
  constexpr std::uint64_t kHole = 3'000'000'000;
  // Offset 48 falls among the eight real audio bytes at 44 to 51, so the list lies beyond the hole
  // and every access to it needs a position above 3,000,000,000.
  auto owned = std::make_unique<support::BigFileDos>(kName, 48, kHole);
  // Taken before the pointer is moved. The machine then owns the disk, and the reference stays
  // valid because the object itself does not move.
  support::BigFileDos& dos = *owned;
  fake.machine().dos = std::move(owned);
  // 3,000,000,008 fits an unsigned 32-bit size but is above 2,147,483,647, the signed limit.
  const auto data = static_cast<std::uint32_t>(8 + kHole);
  // Keeps the first 40 header bytes and replaces the data size behind them with the large one.
  dos.AddFile(kName, WavHeader(4).substr(0, 40) + Le32(data) + "abcdefgh");
  DescriptionRecord record;
  riff::DefaultDescription(record);
  riff::WriteInfoList(kName, record);

  const std::string real = dos.FileBytes(kName).value_or("");
  const std::uint32_t list = riff::InfoListSize(record);
  // Only the bytes really stored are counted: 44 of header, 8 of audio and the list, without the
  // hole.
  ASSERT_EQ(real.size(), 52u + list);
  // 36 is the 44-byte header less the 8 bytes the form size leaves out. The cast matches the
  // signed value that ReadLe32 gives for the same 32 bits.
  EXPECT_EQ(ReadLe32(real, 4), static_cast<std::int32_t>(36 + data + list));
  EXPECT_EQ(real.substr(52, 4), "LIST");
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  riff::FindChunk(kName, "data", size, position);
  EXPECT_EQ(size, data);
  // The position is that of the chunk's content, behind its 8-byte header at 36.
  EXPECT_EQ(position, 44u);
  DescriptionRecord back;
  riff::ReadInfoList(kName, back);
  EXPECT_EQ(back.icmt, "Bez opisu");

  // Replacing requires finding the old list beyond the hole; missing it would leave two lists and
  // a longer file.
  riff::WriteInfoList(kName, record);  // replaced, not appended twice
  EXPECT_EQ(dos.FileBytes(kName).value_or("").size(), 52u + list);
}

}  // namespace
