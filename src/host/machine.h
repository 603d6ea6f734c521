// host::Machine: the one registry of the machine services in use. main installs the
// Linux implementations (host/linux/linux_machine.h), tests install fakes through a
// ScopedMachine. The program reaches the machine only through these accessors.
#pragma once

#include <memory>

#include "host/clock.h"
#include "host/console.h"
#include "host/decoder_loader.h"
#include "host/dos.h"
#include "host/file_report.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/pic.h"
#include "host/session.h"
#include "host/speaker.h"
#include "host/vectors.h"
#include "host/video.h"
#include "host/xms.h"

namespace host {

struct Machine {
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Pic> pic;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Console> console;
  // Before the video, which reads the glyph table through it: members go in reverse
  // order, so the video goes first.
  std::unique_ptr<Vectors> vectors;
  std::unique_ptr<Video> video;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<MouseDriver> mouse;  // null: no mouse driver answers
  std::unique_ptr<XmsDriver> xms;      // null: no XMS driver
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<DecoderLoader> decoder_loader;
  std::unique_ptr<FileReport> file_report;  // null: no report was asked for
  // Last: it may lean on the services above, so it goes first.
  std::unique_ptr<Session> session;
};

// The machine in use. Accessing a service that is not installed is a programming error.
Machine& CurrentMachine();
Dos& dos();
Pic& pic();
bool PicInstalled();  // some test machines have no interrupt controller
Clock& clock();
Console& console();
Video& video();
Keyboard& keyboard();
MouseDriver* mouse();  // may be null
XmsDriver* xms();      // may be null
Vectors& vectors();
Speaker& speaker();
DecoderLoader& decoder_loader();
FileReport* file_report();  // may be null
Session& session();

// Replaces the machine in use and gives back the previous one.
std::unique_ptr<Machine> InstallMachine(std::unique_ptr<Machine> machine);

// The operator's stop: the window was closed, or the process got SIGINT, SIGTERM, SIGHUP
// or SIGQUIT. Raising it is a single store, safe in a signal handler; the decoding loop and
// the waiting dialogs look at it. It stays raised for the rest of the run.
void RaiseOperatorStop();
bool OperatorStopRaised();
// For a fresh run in the same process (tests): lowers it again.
void LowerOperatorStop();

// Installs a machine for the lifetime of the guard, restoring the previous one after.
// Each such run starts and leaves without an operator's stop.
class ScopedMachine {
 public:
  explicit ScopedMachine(std::unique_ptr<Machine> machine)
      : previous_(InstallMachine(std::move(machine))) {
    LowerOperatorStop();
  }
  ~ScopedMachine() {
    InstallMachine(std::move(previous_));
    LowerOperatorStop();
  }
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;

 private:
  std::unique_ptr<Machine> previous_;
};

}  // namespace host
