/*
 * Builds a whole machine around either the in-memory DOS or the Linux DOS, so that the same input
 * can run on both and the outcomes be compared as text. The constructor makes the machine current,
 * and files, directories and failures are then set up through host::dos(). Snapshot and the
 * Describe functions turn disk contents and records into text, which ExpectSameOutcome compares.
 * All Linux machines of a process share one real directory that is emptied for each new one, so
 * two of them must not be in use at once.
 */
#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "fakes/fake_dos.h"
#include "fakes/fake_machine.h"
#include "fakes/simple_fakes.h"
#include "fuzz_target.h"
#include "host/linux/linux_dos.h"
#include "runtime/xms.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/window.h"

namespace fuzz {

namespace {

// One private directory per process, emptied for every Linux machine, removed at exit.
const std::string& LinuxRoot() {
  // Never destroyed: the exit handler that removes the directory still needs the name.
  static const std::string& root = *new std::string([] {
    // An empty ZARYSEK_FUZZ_TMP counts as unset; then /dev/shm is taken if it is writable, and
    // /tmp otherwise.
    const char* base = std::getenv("ZARYSEK_FUZZ_TMP");
    std::string pattern =
        base && *base ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/zarysek-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so from here on `pattern` holds the real directory
    // name.
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    // The handler runs only at a normal exit, when the static above is long initialised and
    // LinuxRoot() just returns it. A process that ends by abort leaves its directory behind.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(LinuxRoot(), ignored);
    });
    return pattern;
  }());
  return root;
}

// Clears the contents but keeps the directory itself, since its name is used for the whole life of
// the process. Errors are ignored.
void EmptyDirectory(const std::string& directory) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

// The session is made with a reference to the machine itself. That reference stays good when the
// pointer is returned, because moving a unique_ptr does not move the object it owns.
std::unique_ptr<host::Machine> MakeMachine(DosKind kind) {
  auto machine = std::make_unique<host::Machine>();
  if (kind == DosKind::kFake) {
    auto dos = std::make_unique<fakes::FakeDos>();
    // Asked once per process from a throwaway LinuxDos, so that texts holding the date can agree
    // between the two kinds.
    static const host::Date today = host::LinuxDos({}, "/", {}).Today();
    dos->date = today;  // descriptions carry the date
    machine->dos = std::move(dos);
  } else {
    const std::string& root = LinuxRoot();
    EmptyDirectory(root);
    machine->dos = std::make_unique<host::LinuxDos>(host::DriveTable{{'C', root}}, root,
                                                    std::vector<std::string>{"zarysek"});
  }
  machine->pic = std::make_unique<fakes::FakePic>();
  machine->clock = std::make_unique<fakes::FakeClock>();
  machine->console = std::make_unique<fakes::FakeConsole>();
  machine->session = std::make_unique<fakes::FakeSession>(*machine);
  return machine;
}

// `code` receives the result of the open; when it is not 0 the returned text is empty. A read
// shorter than the buffer ends the loop, so a file of exactly 8192 bytes takes three reads: 4096,
// 4096 and 0.
std::string ReadWhole(std::string_view name, std::uint16_t& code) {
  host::Dos& dos = host::dos();
  std::string out;
  int handle = -1;
  code = dos.Open(name, host::Access::kRead, handle);
  if (code != 0) return out;
  char buffer[4096];
  std::uint32_t done = 0;
  do {
    dos.Read(handle, buffer, sizeof buffer, done);
    out.append(buffer, done);
  } while (done == sizeof buffer);
  dos.Close(handle);
  return out;
}

// Writes a line for each entry, followed by the bytes if it is a file, in the order the search
// gives them; that order is therefore part of what gets compared. Subdirectories are gathered
// first and entered after the loop, so no search is started while another is still running.
void SnapshotDirectory(const std::string& directory, std::string& out) {
  host::Dos& dos = host::dos();
  host::SearchRec search;
  std::vector<std::string> subdirectories;
  for (std::uint16_t found = dos.FindFirst(directory + "\\*.*", host::attr::kAnyFile, search);
       found == 0; found = dos.FindNext(search)) {
    const host::DirEntry& entry = search.found;
    const std::string name = directory + "\\" + entry.name;
    out += name + " " + std::to_string(entry.attributes);
    if (entry.attributes & host::attr::kDirectory) {  // a directory's size is the host's own
      out += "\n";
      subdirectories.push_back(name);
      continue;
    }
    out += " " + std::to_string(entry.size) + "\n";
    std::uint16_t code = 0;
    out += ReadWhole(name, code);
    // A file that is listed but does not open leaves its error code in the text, so a difference
    // in the failure shows up as well.
    out += code ? "open " + std::to_string(code) + "\n" : "\n";
  }
  for (const std::string& subdirectory : subdirectories) SnapshotDirectory(subdirectory, out);
}

}  // namespace

// machine_ is taken from host::CurrentMachine(), so scope_ has to be initialised before it.
// Members are initialised in the order the class declares them, not in the order written here.
FuzzMachine::FuzzMachine(DosKind kind, bool with_screen)
    : kind_(kind), scope_(MakeMachine(kind)), machine_(&host::CurrentMachine()) {
  if (!with_screen) return;
  screen_ = fakes::InstallScreenFakes(*machine_);
  screen_.keyboard->ends = true;  // every dialog ends by itself
  // These globals outlive a machine. Without the reset, the mouse, event and window depth left by
  // one input would leak into the next, and a finding would depend on what ran before it.
  ui::Mouse = {};
  ui::CurrentEvent = {};
  ui::windowDepth = 0;
  runtime::XmsInit();
  if (ui::StartGraphics() != host::kGraphOk) Fail("the fake screen does not start");
  ui::MouseStartup();
}

// screen_.video is set only when the constructor was asked for a screen; without one there is no
// glyph vector to restore. The body runs before the members are destroyed, so the machine still
// exists here.
FuzzMachine::~FuzzMachine() {
  if (screen_.video) ui::RestoreGlyphVector();
}

// A name that the DOS refuses to create is skipped silently, so a target may pass names straight
// from its input and must not assume that the file exists afterwards.
void FuzzMachine::AddFile(std::string_view name, std::string_view bytes) {
  int handle = -1;
  if (host::dos().Create(name, handle) != 0) return;
  std::uint32_t done = 0;
  host::dos().Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), done);
  host::dos().Close(handle);
}

// kind_ decides which cast is valid: it must match the DOS that MakeMachine installed.
void FuzzMachine::AddDirectory(std::string_view name) {
  if (kind_ == DosKind::kFake) {
    static_cast<fakes::FakeDos&>(host::dos()).AddDirectory(name);
    return;
  }
  auto& dos = static_cast<host::LinuxDos&>(host::dos());
  const std::optional<std::string> path = dos.HostPath(name);
  std::error_code ignored;
  if (path) std::filesystem::create_directories(*path, ignored);
  // Made on the host, beside the DOS: asked for once more, the DOS takes it in as the
  // in-memory one has it from the start. Otherwise it would be a change from outside,
  // which a create of its name in another case (C:\SUb) does not look for.
  dos.HostPath(name);
}

// Each failure takes three bytes: the call, which occurrence of it fails (1 to 32), and the error
// code. Bytes 3, 4, 1 give kRead, the 5th one, code 3. At most four failures are read, and bytes
// beyond them are ignored. On a Linux machine the function does nothing.
void FuzzMachine::InjectFailures(std::string_view failures) {
  static constexpr fakes::FakeDos::Call kCalls[] = {
      fakes::FakeDos::Call::kCreate, fakes::FakeDos::Call::kOpen,
      fakes::FakeDos::Call::kClose,  fakes::FakeDos::Call::kRead,
      fakes::FakeDos::Call::kWrite,  fakes::FakeDos::Call::kSeek,
      fakes::FakeDos::Call::kSize,   fakes::FakeDos::Call::kTruncate,
      fakes::FakeDos::Call::kDelete};
  static constexpr std::uint16_t kCodes[] = {2, 3, 4, 5, 6, 29, 31, 0x1234};
  if (kind_ != DosKind::kFake) return;
  auto& dos = static_cast<fakes::FakeDos&>(host::dos());
  Reader reader(failures);
  for (int i = 0; i < 4 && !reader.Empty(); ++i) {
    const fakes::FakeDos::Call call = kCalls[reader.Byte() % std::size(kCalls)];
    const int nth = 1 + reader.Byte() % 32;
    dos.FailCall(call, nth, kCodes[reader.Byte() % std::size(kCodes)]);
    // Set only once a failure is really planned, so empty input leaves the machine marked as not
    // failing.
    failing_ = true;
  }
}

// The root is given without a backslash because SnapshotDirectory adds its own: "C:" becomes the
// pattern C:\*.* and names such as C:\A.DAT.
std::string FuzzMachine::Snapshot() {
  std::string out;
  SnapshotDirectory("C:", out);
  return out;
}

// The open code is dropped, so a missing file and an empty one both give an empty text.
std::string FuzzMachine::Bytes(std::string_view name) {
  std::uint16_t code = 0;
  return ReadWhole(name, code);
}

void ExpectSameOutcome(std::string_view fake, std::string_view linux_dos) {
  // ZARYSEK_FUZZ_DUMP=<prefix> keeps both outcomes of a difference whole, for reading.
  if (const char* dump = std::getenv("ZARYSEK_FUZZ_DUMP"); dump && fake != linux_dos) {
    // The prefix is used as it stands, with no separator added: "out-" gives out-fake and
    // out-linux. The files are written before the comparison below, in case that ends the run.
    std::ofstream(std::string(dump) + "fake", std::ios::binary) << fake;
    std::ofstream(std::string(dump) + "linux", std::ios::binary) << linux_dos;
  }
  ExpectSame(fake, linux_dos, "the in-memory DOS and the Linux DOS differ");
}

// The order of this table is the order in which DescriptionFrom hands out input bytes and Describe
// prints lines, so moving or inserting a field changes what existing inputs mean. A field left out
// is neither filled nor compared.
const std::vector<DescriptionField>& DescriptionFields() {
  using R = riff::DescriptionRecord;
// Makes one table entry from a member name: for icmt, the text "icmt", the capacity of that
// member's type, a getter and a setter. The trailing comma belongs to the macro, which is why the
// uses below have none between them.
#define ZARYSEK_FIELD(f)                                                                 \
  DescriptionField{#f, decltype(R::f)::kCapacity, [](const R& r) { return r.f.view(); }, \
                   [](R& r, std::string_view text) { r.f = text; }},
  static const std::vector<DescriptionField> fields{
      ZARYSEK_FIELD(iarl) ZARYSEK_FIELD(iart) ZARYSEK_FIELD(icms) ZARYSEK_FIELD(icmt) ZARYSEK_FIELD(
          icop) ZARYSEK_FIELD(icrd) ZARYSEK_FIELD(icrp) ZARYSEK_FIELD(idim) ZARYSEK_FIELD(idpi)
          ZARYSEK_FIELD(ieng) ZARYSEK_FIELD(ignr) ZARYSEK_FIELD(ikey) ZARYSEK_FIELD(
              ilgt) ZARYSEK_FIELD(imed) ZARYSEK_FIELD(inam) ZARYSEK_FIELD(iplt) ZARYSEK_FIELD(iprd)
              ZARYSEK_FIELD(isbj) ZARYSEK_FIELD(isft) ZARYSEK_FIELD(ishp) ZARYSEK_FIELD(
                  isrc) ZARYSEK_FIELD(isrf) ZARYSEK_FIELD(itch) ZARYSEK_FIELD(ipta)
                  ZARYSEK_FIELD(iwyk) ZARYSEK_FIELD(ikom) ZARYSEK_FIELD(iaut) ZARYSEK_FIELD(
                      izak) ZARYSEK_FIELD(ipro) ZARYSEK_FIELD(iwyd) ZARYSEK_FIELD(irok)
                      ZARYSEK_FIELD(ikod) ZARYSEK_FIELD(ibpm) ZARYSEK_FIELD(iktg) ZARYSEK_FIELD(
                          itot) ZARYSEK_FIELD(itin) ZARYSEK_FIELD(itou) ZARYSEK_FIELD(itmx)
                          ZARYSEK_FIELD(itnp) ZARYSEK_FIELD(itnk) ZARYSEK_FIELD(itlp) ZARYSEK_FIELD(
                              itlk) ZARYSEK_FIELD(itfp) ZARYSEK_FIELD(itfk) ZARYSEK_FIELD(iprg)
                              ZARYSEK_FIELD(iobw) ZARYSEK_FIELD(idah) ZARYSEK_FIELD(iarh)
                                  ZARYSEK_FIELD(idyr) ZARYSEK_FIELD(iork) ZARYSEK_FIELD(icho)
                                      ZARYSEK_FIELD(iwy2) ZARYSEK_FIELD(iwy3) ZARYSEK_FIELD(incd)
                                          ZARYSEK_FIELD(icas) ZARYSEK_FIELD(ikat) ZARYSEK_FIELD(
                                              inad) ZARYSEK_FIELD(ia1z) ZARYSEK_FIELD(ia2z)
                                              ZARYSEK_FIELD(ia3z) ZARYSEK_FIELD(ia4z)
                                                  ZARYSEK_FIELD(ia5z) ZARYSEK_FIELD(ia6z)
                                                      ZARYSEK_FIELD(ia1t) ZARYSEK_FIELD(ia2t)
                                                          ZARYSEK_FIELD(ia3t) ZARYSEK_FIELD(ia4t)
                                                              ZARYSEK_FIELD(ia5t)
                                                                  ZARYSEK_FIELD(ia6t)};
#undef ZARYSEK_FIELD
  return fields;
}

std::string Describe(const riff::DescriptionRecord& description) {
  std::string out;
  for (const DescriptionField& field : DescriptionFields())
    out += std::string(field.name) + "=" + std::string(field.get(description)) + "\n";
  return out;
}

// The numbers are printed without names, so their place in the list is the only key when reading a
// difference: the first is Kind, the sixth SampleRate. A record field that is not listed here goes
// uncompared.
std::string Describe(const soundfile::SoundFileRecord& r) {
  std::string out = "Name=" + r.Name.str() + "\nPath=" + r.Path.str() + "\nTitle=" + r.Title.str();
  const std::int64_t numbers[] = {static_cast<int>(r.Kind),
                                  r.FormatTag,
                                  r.FormatLength,
                                  r.BaseRate,
                                  r.RateDivisor,
                                  r.SampleRate,
                                  r.Channels,
                                  r.BitsPerSample,
                                  r.HeaderWords,
                                  r.DataWords,
                                  r.TotalWords,
                                  r.StartWords,
                                  r.BitRate,
                                  r.Reserved,
                                  r.MpsValue,
                                  r.MpsKey};
  out += "\nnumbers:";
  for (const std::int64_t n : numbers) out += " " + std::to_string(n);
  out += "\ncues:";
  for (const std::int32_t cue : r.CueTimes) out += " " + std::to_string(cue);
  return out + "\n";
}

}  // namespace fuzz
