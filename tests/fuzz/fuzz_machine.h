// The machines a fuzz target runs a reader on: the in-memory DOS of the unit tests, or
// the Linux DOS over a private temporary directory that is drive C:. Either comes with
// the small fakes (interrupt controller, clock, console) and, when asked, the screen
// fakes, so dialogs can open and end on their own. A reader run on both must give the
// same outcome and leave the same files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/fake_screen.h"
#include "host/machine.h"
#include "riff/description.h"
#include "soundfile/sound_file.h"

namespace fuzz {

enum class DosKind { kFake, kLinux };

struct GivenFile {
  std::string name;  // a DOS name, e.g. "C:\\A.WAV"
  std::string bytes;
};

class FuzzMachine {
 public:
  explicit FuzzMachine(DosKind kind, bool with_screen = false);
  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  DosKind kind() const { return kind_; }
  // The in-memory DOS's calls fail as the bytes say (up to four failures, three bytes
  // each: which kind of call, which one of that kind from now on, which DOS code).
  void InjectFailures(std::string_view failures);
  bool failing() const { return failing_; }
  host::Machine& machine() { return *machine_; }
  fakes::ScreenFakes& screen() { return screen_; }

  // Through the Dos itself, so both kinds make them alike. Directories on the way must
  // exist (AddDirectory).
  void AddFile(std::string_view name, std::string_view bytes);
  void AddDirectory(std::string_view name);
  // Every entry below C:\ as the directory search shows it (name, attributes, size) and
  // every file's bytes, in search order.
  std::string Snapshot();
  // A file's bytes read through the Dos in use; empty when it cannot be opened.
  static std::string Bytes(std::string_view name);

 private:
  DosKind kind_;
  bool failing_ = false;
  host::ScopedMachine scope_;
  host::Machine* machine_;
  fakes::ScreenFakes screen_;
};

void ExpectSameOutcome(std::string_view fake, std::string_view linux_dos);

// Runs the body on a fake and on a Linux machine, each holding the files and
// directories given, and checks that the body's outcome texts and the files left agree.
template <typename Body>
void OnBothMachines(const std::vector<std::string>& directories,
                    const std::vector<GivenFile>& files, bool with_screen, Body body) {
  std::string seen[2];
  for (const DosKind kind : {DosKind::kFake, DosKind::kLinux}) {
    FuzzMachine machine(kind, with_screen);
    for (const std::string& directory : directories) machine.AddDirectory(directory);
    for (const GivenFile& file : files) machine.AddFile(file.name, file.bytes);
    std::string outcome = body(machine);
    outcome += "\nfiles:\n" + machine.Snapshot();
    seen[kind == DosKind::kFake ? 0 : 1] = std::move(outcome);
  }
  ExpectSameOutcome(seen[0], seen[1]);
}

// Runs the body once more, on the in-memory DOS alone, with failures injected (see
// InjectFailures) once the files are in place; nothing is compared, only the body's own
// checks hold. Nothing happens for empty failure bytes.
template <typename Body>
void OnFailingMachine(std::string_view failures, const std::vector<std::string>& directories,
                      const std::vector<GivenFile>& files, bool with_screen, Body body) {
  if (failures.empty()) return;
  FuzzMachine machine(DosKind::kFake, with_screen);
  for (const std::string& directory : directories) machine.AddDirectory(directory);
  for (const GivenFile& file : files) machine.AddFile(file.name, file.bytes);
  machine.InjectFailures(failures);
  body(machine);
}

// Texts of the records the readers fill, field by field, for comparing outcomes.
std::string Describe(const riff::DescriptionRecord& description);
std::string Describe(const soundfile::SoundFileRecord& record);

// The description's fields by their LIST INFO codes, for targets that fill or check all.
struct DescriptionField {
  const char* name;
  std::size_t capacity;
  std::string_view (*get)(const riff::DescriptionRecord&);
  void (*set)(riff::DescriptionRecord&, std::string_view);
};
const std::vector<DescriptionField>& DescriptionFields();

}  // namespace fuzz
