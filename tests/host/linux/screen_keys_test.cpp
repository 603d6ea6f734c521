/*
 * Checks how bytes typed or piped in become 16-bit BIOS key codes, first on the decoder alone and
 * then on the reader that feeds it. The decoder tests pass strings straight to it through one
 * helper and compare the codes. The reader tests put the same kinds of bytes through a real pipe
 * or pseudo-terminal, since raw mode, end of input and the operator's stop exist only there. Raw
 * mode and the stop outlast the reader object, so the terminal tests have to put them back
 * themselves.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/key_mapping.h"
#include "host/linux/terminal_keys.h"
#include "host/machine.h"

namespace {

// Takes one key at a time off the front of the bytes until none are left. A code of 0 means that
// the bytes were used up without giving a key, so it is left out: "\x1b[99~t" gives only 0x1474.
std::vector<std::uint16_t> Decode(std::string_view bytes,
                                  host::KeySource source = host::KeySource::kPipe) {
  std::vector<std::uint16_t> keys;
  while (!bytes.empty()) {
    const host::TerminalKey key = host::DecodeTerminalKey(bytes, source);
    // The loop moves on only by what was consumed, so each call has to take at least one byte.
    EXPECT_GE(key.consumed, 1u);
    if (key.code) keys.push_back(key.code);
    // remove_prefix beyond the end of the view is undefined, hence the cap at what is left.
    bytes.remove_prefix(std::min(key.consumed, bytes.size()));
  }
  return keys;
}

TEST(TerminalKeyMapping, BytesAndSequencesGiveBiosCodes) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::uint16_t> keys;
  };
  // The high byte is the key's scan code and the low byte its character, so t is 0x1474 and T is
  // 0x1454; cursor and function keys have 0 as the character. A sequence that never finishes falls
  // apart into its bytes: ESC [ gives 0x011B and then 0x1A5B. A number too large for an int must
  // not wrap round to some key, while a final A means cursor up whatever number precedes it.
  const std::vector<Row> rows = {
      {"lone escape", "\x1b", {0x011B}},
      {"two escapes", "\x1b\x1b", {0x011B, 0x011B}},
      {"escape then letter", "\x1bt", {0x011B, 0x1474}},
      {"enter is CR", "\r", {0x1C0D}},
      {"ctrl+T", "\x14", {0x1414}},
      {"ctrl+N", "\x0e", {0x310E}},
      {"ctrl+Z", "\x1a", {0x2C1A}},
      {"plain t and T", "tT", {0x1474, 0x1454}},
      {"digits and shifted", "1!?", {0x0231, 0x0221, 0x353F}},
      {"space", " ", {0x3920}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
      {"application cursor", "\x1bOA", {0x4800}},
      {"F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
      {"F5 F10 F12", "\x1b[15~\x1b[21~\x1b[24~", {0x3F00, 0x4400, 0x8600}},
      {"linux console F1", "\x1b[[A", {0x3B00}},
      {"modified up", "\x1b[1;5A", {0x4800}},
      {"delete page down", "\x1b[3~\x1b[6~", {0x5300, 0x5100}},
      {"unfinished sequence", "\x1b[", {0x011B, 0x1A5B}},
      {"unknown sequence skipped", "\x1b[99~t", {0x1474}},
      {"number past every key", "\x1b[2444444444~\x1b[99999999999999999999At", {0x4800, 0x1474}},
      {"leading zeros", "\x1b[000000000000000000024~", {0x8600}},
      {"utf-8 skipped", "\xc5\x82t", {0x1474}},
      {"backspace and tab", "\x7f\t", {0x0E08, 0x0F09}},
      {"line feed is Enter", "\n", {0x1C0D}},
      {"CR LF is one Enter", "\r\n", {0x1C0D}},
      {"LF CR is two", "\n\r", {0x1C0D, 0x1C0D}},
      {"escape then line feed", "\x1b\n", {0x011B, 0x1C0D}},
      {"application keypad Enter", "\x1bOM", {0x1C0D}},
      {"application keypad digits",
       "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
       {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939}},
      {"application keypad operators",
       "\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo",
       {0x372A, 0x4E2B, 0x4A2D, 0x532E, 0x352F}},
      {"application keypad comma and equals", "\x1bOl\x1bOX", {0x332C, 0x0D3D}},
      {"keypad letters only after ESC O", "\x1b[M\x1b[pt", {0x1474}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decode(row.bytes), row.keys);
  }
}

// Typed on a raw terminal, Alt+key comes as ESC and the key in one read; on a pipe the
// same bytes are Esc and the key.
TEST(TerminalKeyMapping, EscapeWithAnotherByteIsAltOnATerminalOnly) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::uint16_t> terminal, pipe;
  };
  // Alt drops the character and ignores case: t and T both become 0x1400. Alt with a digit has
  // codes of its own, 0x7800 for 1 and not 0x0200. Some literals are split because a hex escape
  // swallows every hex digit after it: "\x1b1" would not be ESC and then 1.
  const std::vector<Row> rows = {
      {"Alt+t", "\x1bt", {0x1400}, {0x011B, 0x1474}},
      {"Alt+T", "\x1bT", {0x1400}, {0x011B, 0x1454}},
      {"Alt+n then n",
       "\x1b"
       "nn",
       {0x3100, 0x316E},
       {0x011B, 0x316E, 0x316E}},
      {"Alt+1 and Alt+0",
       "\x1b"
       "1\x1b"
       "0",
       {0x7800, 0x8100},
       {0x011B, 0x0231, 0x011B, 0x0B30}},
      {"Alt with another key: skipped", "\x1b\r", {}, {0x011B, 0x1C0D}},
      {"lone escape", "\x1b", {0x011B}, {0x011B}},
      {"two escapes", "\x1b\x1b", {0x011B, 0x011B}, {0x011B, 0x011B}},
      {"escape before a sequence", "\x1b\x1b[A", {0x011B, 0x4800}, {0x011B, 0x4800}},
      {"cursor key", "\x1b[A", {0x4800}, {0x4800}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decode(row.bytes, host::KeySource::kTerminal), row.terminal);
    EXPECT_EQ(Decode(row.bytes, host::KeySource::kPipe), row.pipe);
  }
}

TEST(TerminalKeyMapping, CtrlLettersMatchTheHotkeyTable) {
  // Indexed by letter, A first. The low byte is the control character, index + 1, and the high
  // byte the key's scan code: T has index 19, so 0x14 below its scan code 0x14.
  const std::uint16_t table[26] = {0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,
                                   0x2308, 0x1709, 0x240A, 0x250B, 0x260C, 0x320D, 0x310E,
                                   0x180F, 0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615,
                                   0x2F16, 0x1117, 0x2D18, 0x1519, 0x2C1A};
  for (int i = 0; i < 26; ++i) {
    SCOPED_TRACE(static_cast<char>('A' + i));
    EXPECT_EQ(host::CtrlLetterKeyCode(static_cast<char>('A' + i)), table[i]);
    EXPECT_EQ(host::CtrlLetterKeyCode(static_cast<char>('a' + i)), table[i]);
  }
  // A character that is not a letter has no Ctrl code here and gives 0.
  EXPECT_EQ(host::CtrlLetterKeyCode('1'), 0);
  EXPECT_EQ(host::ShiftedCharacter('/'), '?');
  EXPECT_EQ(host::ShiftedCharacter('q'), 'Q');
}

// Standard input that is not a terminal: its bytes are the keys, then it ends.
TEST(TerminalKeys, PipedInputGivesItsKeysThenEnds) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  host::TerminalKeys keys(fds[0]);
  // The write end is still open, so an empty pipe means "nothing yet" and must not be taken for
  // the end.
  EXPECT_FALSE(keys.Available());  // nothing written yet: no wait, no key
  EXPECT_FALSE(keys.Ended());
  const std::string bytes = "\x1b\rn";
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Closing the only write end gives the reader its end of file after the three keys; bytes
  // already in the pipe stay readable.
  close(fds[1]);
  std::vector<std::uint16_t> got;
  while (keys.Available()) got.push_back(keys.Read());
  EXPECT_EQ(got, (std::vector<std::uint16_t>{0x011B, 0x1C0D, 0x316E}));
  EXPECT_TRUE(keys.Ended());
  EXPECT_EQ(keys.Read(), 0);
  // The reader was only lent the descriptor, so the test closes it.
  close(fds[0]);
}

// A raw terminal (a pseudo-terminal here): Alt+letter arrives whole, and the interrupt
// key, which sends no signal in raw mode, is the operator's stop.
TEST(TerminalKeys, OnARawTerminalAltComesWholeAndTheInterruptKeyIsTheStop) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // The stop is shared state: left raised by something earlier, it would make the check below pass
  // without the interrupt key.
  host::LowerOperatorStop();
  {
    host::TerminalKeys keys(slave);
    // This has to come before the write: a terminal still in line mode would hold the bytes back
    // until a newline and treat 0x03 as a signal key.
    EXPECT_FALSE(keys.Available());  // the first look makes it raw
    const std::string typed = "\x1bt\x03";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    keys.Wait(5000);  // until the bytes are there
    std::vector<std::uint16_t> got;
    while (keys.Available()) got.push_back(keys.Read());
    // Only Alt+t is a key; 0x03 is taken out as the stop and does not appear as Ctrl+C, 0x2E03.
    EXPECT_EQ(got, std::vector<std::uint16_t>{0x1400});
    EXPECT_TRUE(host::OperatorStopRaised());
  }
  // Done while the slave is still open, as the settings of a closed terminal can't be put back.
  host::RestoreTerminal();
  host::LowerOperatorStop();
  close(slave);
  close(master);
}

// A terminal in application keypad mode (as full-screen programs before this one may
// have left it) sends ESC O and a letter for each keypad key: typed in one go on a raw
// terminal, Enter, digits and operators are the keypad's keys.
TEST(TerminalKeys, OnARawTerminalTheApplicationKeypadGivesTheKeypadsKeys) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  {
    host::TerminalKeys keys(slave);
    EXPECT_FALSE(keys.Available());  // the first look makes it raw
    const std::string typed = "\x1bOq\x1bOp\x1bOk\x1bOx\x1bOM";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::vector<std::uint16_t> got;
    // The bytes may arrive over several reads, so it waits again until all five keys are in; the
    // limit of 50 rounds ends the test if some never come.
    for (int waits = 0; waits < 50 && got.size() < 5; ++waits) {
      keys.Wait(100);
      while (keys.Available()) got.push_back(keys.Read());
    }
    // Digits carry the keypad's scan codes: 1 is 0x4F31 here, but 0x0231 from the main row.
    EXPECT_EQ(got, (std::vector<std::uint16_t>{0x4F31, 0x5230, 0x4E2B, 0x4838, 0x1C0D}));
  }
  host::RestoreTerminal();
  close(slave);
  close(master);
}

}  // namespace
