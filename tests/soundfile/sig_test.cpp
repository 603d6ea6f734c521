/*
 * Checks the SIG format, a 1024-byte header of fixed-offset texts followed by samples, by writing
 * files to a fake DOS disk and reading them back. Completed runs the writing side in its required
 * order, CreateSig, then the samples, then CompleteSig; Read runs ReadSig on given bytes with a
 * marked record. The description part of the header depends on the global
 * soundfile::SigDescriptionsEnabled, and its fields pass through riff::CurrentDescription, which
 * both directions share. Tests therefore put other text there between writing and reading, to see
 * that the reader replaces it.
 */
#include "soundfile/sig.h"

#include <gtest/gtest.h>

#include "riff/description.h"
#include "sound_test_support.h"

namespace {

using namespace sound_test;
using soundfile::FileKind;
using soundfile::SoundFileRecord;

constexpr const char* kSig = "C:\\SND\\TAKE.SIG";

// A 1024-byte header of zeros with the three number texts at their offsets.
std::string SigHeader(std::string_view channels, std::string_view rate, std::string_view divisor) {
  std::string header(1024, '\0');
  header.replace(0, channels.size(), channels);
  header.replace(3, rate.size(), rate);
  header.replace(20, divisor.size(), divisor);
  return header;
}

class SigTest : public SoundFileTest {
 protected:
  SoundFileRecord Read(std::string_view bytes) {
    fake.dos().Delete(kSig);
    fake.dos().AddFile(kSig, bytes);
    SoundFileRecord record = Marked(kSig);
    soundfile::ReadSig(record, 1);
    return record;
  }
  // CreateSig must leave nothing but zeros, since the texts are written only by CompleteSig. The
  // samples are added in between by storing the file again with its own bytes in front.
  SoundFileRecord Completed(std::string_view title, std::string_view samples) {
    SoundFileRecord r = Marked(kSig);
    r.Channels = 2;
    r.BaseRate = 44100;
    r.RateDivisor = 1;
    r.SampleRate = 44100;
    r.Title = title;
    soundfile::CreateSig(r);
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(File(kSig), std::string(1024, '\0'));
    fake.dos().AddFile(kSig, File(kSig) + std::string(samples));
    soundfile::CompleteSig(r);
    EXPECT_EQ(runtime::LastFileError, 0);
    return r;
  }
};

TEST_F(SigTest, CompletedHeaderHoldsTheTextsAndTheTitle) {
  Completed("Tytul", std::string(100, 's'));
  const std::string bytes = File(kSig);
  ASSERT_EQ(bytes.size(), 1124u);
  // These 46 bytes place the number texts where SigHeader puts them: channels at 0, rate at 3,
  // divisor at 20.
  EXPECT_EQ(bytes.substr(0, 46), " 2\n 44100\n   0\n   0\n  1\nmod_1 \nmod_2 \nnb_blok\n");
  EXPECT_EQ(bytes.substr(46, 208), std::string(208, '\0'));
  EXPECT_EQ(bytes[254], '\n');
  // The title is a length byte and 62 characters filled up with blanks: 1 + 5 + 57 = 63 bytes.
  EXPECT_EQ(bytes.substr(255, 63), "\x05Tytul" + std::string(57, ' '));
  EXPECT_EQ(bytes.substr(318, 1024 - 318), std::string(1024 - 318, '\0'));  // no block
  EXPECT_EQ(bytes.substr(1024), std::string(100, 's'));
}

TEST_F(SigTest, CompletedFileReadsBack) {
  Completed("Tytul", std::string(100, 's'));
  // Text left from earlier must not survive the read, even with the description block off.
  riff::CurrentDescription.icmt = "old";
  const SoundFileRecord r = Read(File(kSig));
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Kind, FileKind::kSig);
  EXPECT_EQ(r.FormatTag, 1);
  EXPECT_EQ(r.Channels, 2);
  EXPECT_EQ(r.BaseRate, 44100);
  EXPECT_EQ(r.RateDivisor, 1);
  EXPECT_EQ(r.SampleRate, 44100);
  EXPECT_EQ(r.HeaderWords, 512);
  // The 100 sample bytes give 50 words, which with the 512 of the header make 562.
  EXPECT_EQ(r.DataWords, 50);
  EXPECT_EQ(r.TotalWords, 562);
  EXPECT_EQ(r.Title, "");  // the description block is off
  EXPECT_EQ(riff::CurrentDescription.icmt, "");
  // Not the SIG reader's fields.
  EXPECT_EQ(r.FormatLength, 77);
  EXPECT_EQ(r.BitsPerSample, 7);
  EXPECT_EQ(r.StartWords, 7777);
  EXPECT_EQ(r.BitRate, 1);
  EXPECT_EQ(r.MpsValue, 4321);
  EXPECT_EQ(r.CueTimes[9], 1234);
}

TEST_F(SigTest, NumberTextsFallBackToDefaults) {
  struct Row {
    const char* channels;
    const char* rate;
    const char* divisor;
    std::uint16_t expect_channels, expect_base;
    std::uint8_t expect_divisor;
    std::uint16_t expect_rate;
  };
  // Channel counts 1, 2 and 8 are kept and 3 becomes 2; a rate of 22050 becomes 32000. The divisor
  // keeps only its low byte: 257 becomes 1 and -1 becomes 255, while a low byte of 0 becomes 1.
  // The sample rate is cut to a whole number, as in 48000 / 255 = 188.
  const Row rows[] = {
      {" 8", " 48000", "  2", 8, 48000, 2, 24000},
      {" 1", " 32000", "  4", 1, 32000, 4, 8000},
      {" 3", " 22050", "  1", 2, 32000, 1, 32000},
      {"x1", "44100 ", "  0", 2, 32000, 1, 32000},  // trailing blank: not a number
      {"", "", "   ", 2, 32000, 1, 32000},
      {" 2", " 44100", "256", 2, 44100, 1, 44100},  // low byte 0 would divide by zero
      {" 2", " 44100", "512", 2, 44100, 1, 44100},
      {" 2", " 48000", "255", 2, 48000, 255, 188},
      {" 2", " 44100", "257", 2, 44100, 1, 44100},
      {" 2", " 44100", " -1", 2, 44100, 255, 172},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.channels) + "|" + row.rate + "|" + row.divisor);
    const SoundFileRecord r = Read(SigHeader(row.channels, row.rate, row.divisor));
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(r.Channels, row.expect_channels);
    EXPECT_EQ(r.BaseRate, row.expect_base);
    EXPECT_EQ(r.RateDivisor, row.expect_divisor);
    EXPECT_EQ(r.SampleRate, row.expect_rate);
  }
}

TEST_F(SigTest, FileShorterThanTheHeaderHasNegativeData) {
  const SoundFileRecord r = Read(SigHeader(" 2", " 44100", "  1").substr(0, 1000));
  // Half of 1000 - 1024 is -12. The total still matches the file: 512 - 12 = 500 words, or 1000
  // bytes.
  EXPECT_EQ(r.DataWords, -12);
  EXPECT_EQ(r.TotalWords, 500);
}

TEST_F(SigTest, DescriptionBlockRoundTripsWhenEnabled) {
  soundfile::SigDescriptionsEnabled = true;
  riff::ClearDescription(riff::CurrentDescription);
  riff::CurrentDescription.iobw = "OB";
  riff::CurrentDescription.idah = "D";
  riff::CurrentDescription.iarh = "A";
  riff::CurrentDescription.iprg = "Program";
  riff::CurrentDescription.iaut = "Autor \x92";
  riff::CurrentDescription.ikey = "klucz";
  riff::CurrentDescription.ipta = "not in the header";
  Completed("Abcde", "");
  const std::string bytes = File(kSig);
  // Each text is stored behind its length byte, so "OB" takes three bytes from offset 400.
  EXPECT_EQ(bytes.substr(400, 3), "\x02OB");
  EXPECT_EQ(bytes.substr(700, 6), "\x05klucz");

  // Overwritten so that "Abcde" below can come only from the file.
  riff::CurrentDescription.icmt = "old";
  const SoundFileRecord r = Read(bytes);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Title, "Abcde");
  EXPECT_EQ(riff::CurrentDescription.icmt, "Abcde");
  EXPECT_EQ(riff::CurrentDescription.iobw, "OB");
  EXPECT_EQ(riff::CurrentDescription.idah, "D");
  EXPECT_EQ(riff::CurrentDescription.iarh, "A");
  EXPECT_EQ(riff::CurrentDescription.iprg, "Program");
  EXPECT_EQ(riff::CurrentDescription.iaut, "Autor \x92");
  EXPECT_EQ(riff::CurrentDescription.ikey, "klucz");
  // The header has no place for this field, and the read clears the value set before writing.
  EXPECT_EQ(riff::CurrentDescription.ipta, "");
}

TEST_F(SigTest, DamagedLengthBytesAreCutToTheFieldCapacity) {
  soundfile::SigDescriptionsEnabled = true;
  std::string header = SigHeader(" 2", " 44100", "  1");
  // A length byte larger than its field must not pull in the bytes behind it: 255 is cut to 62
  // here, 9 to 2 and 128 to 1 in the next two fields.
  header.replace(255, 63, "\xFF" + std::string(62, 't'));  // claims 255 characters
  header.replace(400, 10, "\x09XYZWVUTSR");                // iobw holds 2
  header.replace(410, 2, "\x80Q");                         // idah holds 1
  const SoundFileRecord r = Read(header);
  EXPECT_EQ(r.Title, std::string(62, 't'));
  EXPECT_EQ(riff::CurrentDescription.iobw, "XY");
  EXPECT_EQ(riff::CurrentDescription.idah, "Q");
}

TEST_F(SigTest, MissingFileIsReportedWithDefaults) {
  SoundFileRecord r = Marked("C:\\SND\\NONE.SIG");
  soundfile::ReadSig(r, 0);
  EXPECT_NE(runtime::LastFileError, 0);
  // The record gets the same defaults as one read from unreadable number texts, so it stays usable
  // after the error.
  EXPECT_EQ(r.Channels, 2);
  EXPECT_EQ(r.BaseRate, 32000);
  EXPECT_EQ(r.RateDivisor, 1);
}

}  // namespace
