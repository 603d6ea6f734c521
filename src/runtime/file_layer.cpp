/*
 * Record files and buffered text files over the services of host::dos(), with errors kept back
 * instead of returned. Failures gather in one pending code through Fail, and IoResult hands it out
 * and clears it. The DataFile services still run while a code is pending; ReadLine and WriteLine
 * do nothing until it is taken. Text output may reach the disk only when the buffer fills or the
 * file is closed. The Guarded forms run the same services with one interrupt line masked until the
 * outermost guard ends.
 */
#include "runtime/file_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/machine.h"

namespace runtime {

std::uint8_t OpenMode = 2;

namespace {

// One pending code for all files; a later failure replaces an earlier one.
std::uint16_t pending_error = 0;

constexpr std::uint16_t kErrorInvalidAccess = 12;
constexpr char kCtrlZ = 0x1A;

// DOS reports its critical errors (write-protected disk, drive not ready, write fault
// ...) as 19 to 31; the run-time gives them as 150 to 162, the codes its messages know.
constexpr std::uint16_t kFirstCriticalError = 19;
constexpr std::uint16_t kLastCriticalError = 31;
constexpr std::uint16_t kCriticalErrorBase = 150;

// Zero means success and leaves an earlier code standing, so results can be passed in unchecked.
// DOS code 19 is stored as 150 and 31 as 162; codes outside that range are kept as they come.
void Fail(std::uint16_t code) {
  if (code >= kFirstCriticalError && code <= kLastCriticalError)
    code = static_cast<std::uint16_t>(code - kFirstCriticalError + kCriticalErrorBase);
  if (code != 0) pending_error = code;
}

// Seek, size, position, end test, transfers, truncate and close need an open handle.
bool NeedOpen(const DataFile& file) {
  if (!file.open) Fail(kIoNotOpen);
  return file.open;
}

void CloseHandle(DataFile& file) {
  if (file.open) host::dos().Close(file.handle);
  file.open = false;
  file.handle = -1;
}

void Opened(DataFile& file, std::uint16_t record_size, std::uint16_t error) {
  Fail(error);
  file.open = error == 0;
  if (!file.open) file.handle = -1;
  // Every count is divided by the record size; 0 would make them meaningless.
  file.record_size = std::max<std::uint16_t>(record_size, 1);
}

std::uint32_t BytePos(const DataFile& file) {
  std::uint32_t pos = 0;
  Fail(host::dos().Tell(file.handle, pos));
  return pos;
}

std::uint32_t ByteSize(const DataFile& file) {
  std::uint32_t size = 0;
  Fail(host::dos().Size(file.handle, size));
  return size;
}

// Without `done` a short transfer is an error; with it, the count of whole records moved.
void Transferred(const DataFile& file, std::uint16_t error, std::uint32_t bytes,
                 std::uint16_t count, std::uint16_t* done, std::uint16_t short_code) {
  Fail(error);
  // Only whole records count: 30 bytes with a record size of 4 give 7. If 10 were asked for, done
  // receives 7, or without done the short code becomes pending.
  const auto records = static_cast<std::uint16_t>(bytes / file.record_size);
  if (done != nullptr)
    *done = records;
  else if (error == 0 && records < count)
    Fail(short_code);
}

}  // namespace

void Assign(DataFile& file, std::string_view name) {
  file.name = name;
}

void Reset(DataFile& file, std::uint16_t record_size) {
  CloseHandle(file);
  host::Access access = host::Access::kReadWrite;
  std::uint16_t error = 0;
  // Bits above the low two are ignored. The value 3 names no access, so it fails with 12 before
  // DOS is asked.
  switch (OpenMode & 0x03) {
    case 0:
      access = host::Access::kRead;
      break;
    case 1:
      access = host::Access::kWrite;
      break;
    case 2:
      access = host::Access::kReadWrite;
      break;
    default:
      error = kErrorInvalidAccess;
      break;
  }
  if (error == 0) error = host::dos().Open(file.name.view(), access, file.handle);
  Opened(file, record_size, error);
}

void Rewrite(DataFile& file, std::uint16_t record_size) {
  CloseHandle(file);
  Opened(file, record_size, host::dos().Create(file.name.view(), file.handle));
}

// Records count from 0: record 3 of 128 bytes starts at byte 384. The product is formed in 64
// bits, since 40000 records of 65535 bytes already exceed a signed 32-bit number.
void Seek(DataFile& file, std::int32_t record) {
  if (!NeedOpen(file)) return;
  // DOS takes the byte offset as an unsigned 32-bit value.
  const auto bytes =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(record) * file.record_size);
  Fail(host::dos().Seek(file.handle, bytes));
}

// A partial last record is not counted: 1000 bytes in records of 128 give 7.
std::int32_t FileSize(DataFile& file) {
  if (!NeedOpen(file)) return 0;
  return static_cast<std::int32_t>(ByteSize(file) / file.record_size);
}

std::int32_t FilePos(DataFile& file) {
  if (!NeedOpen(file)) return 0;
  return static_cast<std::int32_t>(BytePos(file) / file.record_size);
}

// A file that is not open gives false with kIoNotOpen pending, where EofText gives true; a loop on
// this test needs the code checked as well.
bool Eof(DataFile& file) {
  if (!NeedOpen(file)) return false;
  return BytePos(file) >= ByteSize(file);
}

void BlockRead(DataFile& file, void* buffer, std::uint16_t count, std::uint16_t* done) {
  if (done != nullptr) *done = 0;
  if (!NeedOpen(file)) return;
  std::uint32_t bytes = 0;
  const std::uint16_t error =
      host::dos().Read(file.handle, buffer, std::uint32_t{count} * file.record_size, bytes);
  Transferred(file, error, bytes, count, done, kIoShortRead);
}

void BlockWrite(DataFile& file, const void* buffer, std::uint16_t count, std::uint16_t* done) {
  if (done != nullptr) *done = 0;
  if (!NeedOpen(file)) return;
  std::uint32_t bytes = 0;
  const std::uint16_t error =
      host::dos().Write(file.handle, buffer, std::uint32_t{count} * file.record_size, bytes);
  Transferred(file, error, bytes, count, done, kIoShortWrite);
}

void Truncate(DataFile& file) {
  if (!NeedOpen(file)) return;
  Fail(host::dos().Truncate(file.handle));
}

void Close(DataFile& file) {
  if (!NeedOpen(file)) return;
  Fail(host::dos().Close(file.handle));
  file.open = false;
  file.handle = -1;
}

void Erase(DataFile& file) {
  Fail(host::dos().Delete(file.name.view()));
}

std::uint16_t IoResult() {
  const std::uint16_t code = pending_error;
  pending_error = 0;
  return code;
}

namespace {

std::int32_t Trunc(float value) {
  // Out of range (or NaN) would be undefined in C++; the nearest representable end is kept.
  const double v = value;
  if (std::isnan(v)) return 0;
  // A float cannot hold 2147483647, but the double compares exactly, so 2147483648 and above end
  // here. Values in range are cut toward zero: -2.7 gives -2.
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

// ---- Text files -------------------------------------------------------------------

namespace {

void ClearBuffer(TextFile& file) {
  file.buffer_pos = 0;
  file.buffer_end = 0;
  file.at_end = false;
}

void FlushText(TextFile& file) {
  if (file.buffer_pos == 0) return;
  std::uint32_t done = 0;
  const std::uint16_t error =
      host::dos().Write(file.handle, file.buffer.data(), file.buffer_pos, done);
  Fail(error);
  if (error == 0 && done < file.buffer_pos) Fail(kIoShortWrite);
  // Set back even after a failed write: WriteLine stores its next character right after a flush
  // and needs the room.
  file.buffer_pos = 0;
}

void CloseTextHandle(TextFile& file) {
  if (file.mode == TextFile::Mode::kClosed) return;
  // In input mode buffer_pos is a reading position, so only output has text to flush, and that
  // must happen while the handle is still open.
  if (file.mode == TextFile::Mode::kOutput) FlushText(file);
  Fail(host::dos().Close(file.handle));
  file.mode = TextFile::Mode::kClosed;
  file.handle = -1;
}

void OpenedText(TextFile& file, TextFile::Mode mode, std::uint16_t error) {
  Fail(error);
  ClearBuffer(file);
  file.mode = error == 0 ? mode : TextFile::Mode::kClosed;
  if (error != 0) file.handle = -1;
}

// The next character without taking it; -1 at the end of the host file or on an error.
int PeekChar(TextFile& file) {
  // Refills only when the buffer is used up. An empty or failed read sets at_end, and the host
  // file is not read again until the next open clears it.
  if (file.buffer_pos >= file.buffer_end && !file.at_end) {
    std::uint32_t done = 0;
    const std::uint16_t error =
        host::dos().Read(file.handle, file.buffer.data(), file.buffer.size(), done);
    Fail(error);
    file.buffer_pos = 0;
    file.buffer_end = static_cast<std::uint16_t>(error == 0 ? done : 0);
    file.at_end = file.buffer_end == 0;
  }
  if (file.buffer_pos >= file.buffer_end) return -1;
  // Through unsigned char, byte 0xFF comes out as 255 and cannot be mistaken for the -1 of the
  // end.
  return static_cast<unsigned char>(file.buffer[file.buffer_pos]);
}

}  // namespace

void AssignText(TextFile& file, std::string_view name) {
  file.name = name;
}

// Reset takes its access from OpenMode, so the mode is switched to reading for this one call and
// then put back, whether or not the open succeeded.
void ResetReadOnly(DataFile& file, std::uint16_t record_size) {
  const std::uint8_t mode = OpenMode;
  OpenMode = 0;
  Reset(file, record_size);
  OpenMode = mode;
}

void ResetText(TextFile& file) {
  CloseTextHandle(file);
  OpenedText(file, TextFile::Mode::kInput,
             host::dos().Open(file.name.view(), host::Access::kRead, file.handle));
}

void RewriteText(TextFile& file) {
  CloseTextHandle(file);
  OpenedText(file, TextFile::Mode::kOutput, host::dos().Create(file.name.view(), file.handle));
}

void AppendText(TextFile& file) {
  CloseTextHandle(file);
  host::Dos& dos = host::dos();
  OpenedText(file, TextFile::Mode::kOutput,
             dos.Open(file.name.view(), host::Access::kReadWrite, file.handle));
  if (file.mode != TextFile::Mode::kOutput) return;
  std::uint32_t size = 0;
  Fail(dos.Size(file.handle, size));
  // A closing Ctrl-Z would hide everything appended after it.
  char last = 0;
  std::uint32_t done = 0;
  // This look at the last byte is why the file is opened for reading too. With 10 bytes ending in
  // Ctrl-Z, size becomes 9; the truncate cuts at the position, so it must follow the seek.
  if (size > 0 && dos.Seek(file.handle, size - 1) == 0 &&
      dos.Read(file.handle, &last, 1, done) == 0 && done == 1 && last == kCtrlZ)
    --size;
  Fail(dos.Seek(file.handle, size));
  if (last == kCtrlZ) Fail(dos.Truncate(file.handle));
}

bool EofText(TextFile& file) {
  // A pending error counts as the end, so a reading loop stops instead of repeating a ReadLine
  // that does nothing.
  if (pending_error != 0) return true;
  if (file.mode != TextFile::Mode::kInput) {
    Fail(kIoNotOpenForInput);
    return true;
  }
  const int c = PeekChar(file);
  return c < 0 || c == kCtrlZ;
}

// Takes one line ended by LF, CR or CR LF. With an error pending or a file not open for input,
// line keeps its old text; at the end of the file it comes back empty.
void ReadLine(TextFile& file, base::String255& line) {
  if (pending_error != 0) return;
  if (file.mode != TextFile::Mode::kInput) {
    Fail(kIoNotOpenForInput);
    return;
  }
  line.clear();
  for (;;) {
    const int c = PeekChar(file);
    if (c < 0 || c == kCtrlZ) return;  // Ctrl-Z stays, so the end test sees it
    ++file.buffer_pos;
    if (c == '\n') return;
    if (c == '\r') {
      // PeekChar may refill the buffer here, so a CR LF pair split between two reads still ends
      // one line.
      if (PeekChar(file) == '\n') ++file.buffer_pos;
      return;
    }
    // Characters beyond the capacity are taken and dropped, so the next call starts at the next
    // line.
    if (line.size() < line.kCapacity) line += static_cast<char>(c);
  }
}

// No error here means only that the text is in the buffer; a full disk may show first in
// CloseText, so IoResult belongs after that call.
void WriteLine(TextFile& file, std::string_view line) {
  if (pending_error != 0) return;
  if (file.mode != TextFile::Mode::kOutput) {
    Fail(kIoNotOpenForOutput);
    return;
  }
  auto put = [&file](char c) {
    if (file.buffer_pos == file.buffer.size()) FlushText(file);
    file.buffer[file.buffer_pos++] = c;
  };
  for (char c : line) put(c);
  put('\r');
  put('\n');
}

void CloseText(TextFile& file) {
  if (file.mode == TextFile::Mode::kClosed) {
    // A file that never opened keeps the open's own code (5, 3 ...), the one worth showing.
    if (pending_error == 0) Fail(kIoNotOpen);
    return;
  }
  CloseTextHandle(file);
}

// ---- The guard ---------------------------------------------------------------------

namespace {

constexpr std::uint8_t kGuardedLine = 5;
constexpr std::uint8_t kMaskBit = 1 << kGuardedLine;

std::int16_t guard_depth = 0;

// A machine without an interrupt controller gets a guard that only counts.
bool MaskingPossible() {
  return host::PicInstalled();
}

}  // namespace

// Guards nest: only the outermost entry sets the mask bit, and inner ones just count.
void EnterFileGuard() {
  if (guard_depth == 0 && MaskingPossible()) {
    host::Pic& pic = host::pic();
    pic.WriteMask(static_cast<std::uint8_t>(pic.ReadMask() | kMaskBit));
  }
  ++guard_depth;
}

// Each call must pair with an EnterFileGuard. The bit is cleared when the count returns to 0,
// whatever it was before the first entry.
void LeaveFileGuard() {
  --guard_depth;
  if (guard_depth == 0 && MaskingPossible()) {
    host::Pic& pic = host::pic();
    pic.WriteMask(static_cast<std::uint8_t>(pic.ReadMask() & ~kMaskBit));
  }
}

std::int16_t FileGuardDepth() {
  return guard_depth;
}

namespace {

// Runs one file service inside the guard and hands its result back unchanged.
template <typename Service>
auto Guarded(Service service) {
  // The destructor runs after the service has produced its result, and also when an exception
  // passes, so the count stays balanced on every way out.
  struct Scope {
    Scope() { EnterFileGuard(); }
    ~Scope() { LeaveFileGuard(); }
  } scope;
  return service();
}

}  // namespace

void GuardedAssign(DataFile& file, std::string_view name) {
  Guarded([&] { Assign(file, name); });
}
void GuardedAssignText(TextFile& file, std::string_view name) {
  Guarded([&] { AssignText(file, name); });
}
void GuardedReset(DataFile& file, std::uint16_t record_size) {
  Guarded([&] { Reset(file, record_size); });
}
void GuardedResetText(TextFile& file) {
  Guarded([&] { ResetText(file); });
}
void GuardedRewrite(DataFile& file, std::uint16_t record_size) {
  Guarded([&] { Rewrite(file, record_size); });
}
void GuardedRewriteText(TextFile& file) {
  Guarded([&] { RewriteText(file); });
}
void GuardedSeek(DataFile& file, std::int32_t record) {
  Guarded([&] { Seek(file, record); });
}
std::int32_t GuardedFileSize(DataFile& file) {
  return Guarded([&] { return FileSize(file); });
}
std::int32_t GuardedFilePos(DataFile& file) {
  return Guarded([&] { return FilePos(file); });
}
bool GuardedEof(DataFile& file) {
  return Guarded([&] { return Eof(file); });
}
bool GuardedEofText(TextFile& file) {
  return Guarded([&] { return EofText(file); });
}
void GuardedBlockRead(DataFile& file, void* buffer, std::uint16_t count) {
  Guarded([&] { BlockRead(file, buffer, count); });
}
void GuardedBlockWrite(DataFile& file, const void* buffer, std::uint16_t count) {
  Guarded([&] { BlockWrite(file, buffer, count); });
}
void GuardedReadLine(TextFile& file, base::String255& line) {
  Guarded([&] { ReadLine(file, line); });
}
void GuardedWriteLine(TextFile& file, std::string_view line) {
  Guarded([&] { WriteLine(file, line); });
}
void GuardedTruncate(DataFile& file) {
  Guarded([&] { Truncate(file); });
}
void GuardedClose(DataFile& file) {
  Guarded([&] { Close(file); });
}
void GuardedCloseText(TextFile& file) {
  Guarded([&] { CloseText(file); });
}
std::uint16_t GuardedIoResult() {
  return Guarded([] { return IoResult(); });
}
std::int32_t GuardedTrunc(float value) {
  return Guarded([value] { return Trunc(value); });
}

// Sets the variables only: open files keep their handles and the interrupt mask is not touched, so
// no guard should be in force.
void ResetFileLayer() {
  OpenMode = 2;
  pending_error = 0;
  guard_depth = 0;
}

}  // namespace runtime
