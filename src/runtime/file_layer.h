// The run-time's file and text layer, shared by the sound-file library and the program:
// DOS-style data and text files with a pending I/O error, and the guarded forms that
// mask interrupt line 5 at the interrupt controller while they run.
//
// Error model: no operation stops the program or reports anything. A failure leaves a
// code pending; a later failure replaces it; IoResult/GuardedIoResult fetch and clear it.
//   2..6 the DOS codes, 100 short read, 101 short write, 103 file not open,
//   104 text file not open for reading, 105 text file not open for writing,
//   150..162 the DOS critical errors 19..31 (150 write-protected, 160 write fault ...).
// Closing a text file that never opened leaves 103 only when nothing else is pending.
// The plain forms (Reset, BlockRead ...) are the same services without the guard; the
// batch driver, the envelope, the INI reader and the boot log use them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/short_string.h"

namespace runtime {

inline constexpr std::uint16_t kIoShortRead = 100;
inline constexpr std::uint16_t kIoShortWrite = 101;
inline constexpr std::uint16_t kIoNotOpen = 103;
inline constexpr std::uint16_t kIoNotOpenForInput = 104;
inline constexpr std::uint16_t kIoNotOpenForOutput = 105;

// Access used when an existing data file is opened: 2 read and write, 0 read only.
extern std::uint8_t OpenMode;

// OpenMode 2, no pending result, the guard not entered: the state at start.
void ResetFileLayer();

// A data file: positions, sizes and counts are in records of record_size bytes.
struct DataFile {
  // Given whole to the DOS calls: a name cut to the 255 characters of the string is
  // longer than any DOS name, so the DOS refuses it instead of using the cut form.
  base::String255 name;
  bool open = false;
  int handle = -1;
  std::uint16_t record_size = 128;
};

// A text file: lines end in CR LF when written; reading ends a line at CR (an LF right
// after it is skipped) or LF, and 0x1A marks the end of the file.
struct TextFile {
  enum class Mode : std::uint8_t { kClosed, kInput, kOutput };
  base::String255 name;
  Mode mode = Mode::kClosed;
  int handle = -1;
  std::array<char, 512> buffer{};
  std::uint16_t buffer_pos = 0;  // next character to read or free place to write
  std::uint16_t buffer_end = 0;  // characters in the buffer (input)
  bool at_end = false;           // input: the host file has no more bytes
};

// Plain file services.
void Assign(DataFile& file, std::string_view name);
void Reset(DataFile& file, std::uint16_t record_size);  // opens an existing file with OpenMode
// Reset for reading only, whatever OpenMode says: for files the program only ever reads,
// so that a read-only one opens as well. OpenMode is left as it was.
void ResetReadOnly(DataFile& file, std::uint16_t record_size);
void Rewrite(DataFile& file, std::uint16_t record_size);  // creates or empties, read and write
void Seek(DataFile& file, std::int32_t record);
std::int32_t FileSize(DataFile& file);
std::int32_t FilePos(DataFile& file);
bool Eof(DataFile& file);
// Without `done` a short transfer leaves 100 (read) or 101 (write) pending; with `done`
// the count of whole records moved is stored there and a short transfer is no error.
// Bytes that were transferred stay transferred; the rest of the buffer is left alone.
void BlockRead(DataFile& file, void* buffer, std::uint16_t count, std::uint16_t* done = nullptr);
void BlockWrite(DataFile& file, const void* buffer, std::uint16_t count,
                std::uint16_t* done = nullptr);
void Truncate(DataFile& file);
void Close(DataFile& file);
void Erase(DataFile& file);  // deletes the named file; the handle must be closed

void AssignText(TextFile& file, std::string_view name);
void ResetText(TextFile& file);    // opens an existing file for reading
void RewriteText(TextFile& file);  // creates or empties, for writing
void AppendText(TextFile& file);   // opens an existing file for writing at its end
bool EofText(TextFile& file);
void ReadLine(TextFile& file, base::String255& line);  // at most 255 characters kept
void WriteLine(TextFile& file, std::string_view line);
void CloseText(TextFile& file);

std::uint16_t IoResult();

// The guard: the outermost Enter masks line 5 (bit 0x20 of port 0x21), the matching
// outermost Leave unmasks it; inner ones only count.
void EnterFileGuard();
void LeaveFileGuard();
std::int16_t FileGuardDepth();

// Guarded forms: Enter, the plain service, Leave.
void GuardedAssign(DataFile& file, std::string_view name);
void GuardedAssignText(TextFile& file, std::string_view name);
void GuardedReset(DataFile& file, std::uint16_t record_size);
void GuardedResetText(TextFile& file);
void GuardedRewrite(DataFile& file, std::uint16_t record_size);
void GuardedRewriteText(TextFile& file);
void GuardedSeek(DataFile& file, std::int32_t record);
std::int32_t GuardedFileSize(DataFile& file);
std::int32_t GuardedFilePos(DataFile& file);
bool GuardedEof(DataFile& file);
bool GuardedEofText(TextFile& file);
void GuardedBlockRead(DataFile& file, void* buffer, std::uint16_t count);
void GuardedBlockWrite(DataFile& file, const void* buffer, std::uint16_t count);
void GuardedReadLine(TextFile& file, base::String255& line);
void GuardedWriteLine(TextFile& file, std::string_view line);
void GuardedTruncate(DataFile& file);
void GuardedClose(DataFile& file);
void GuardedCloseText(TextFile& file);
std::uint16_t GuardedIoResult();

// Single-precision value to 32-bit integer, the fraction dropped (toward zero).
std::int32_t GuardedTrunc(float value);

}  // namespace runtime
