/*
 * Keeps the machine in use in one static slot and hands out its services. Accessors that return a
 * reference abort when their service is missing; those that return a pointer give null instead,
 * but still abort when no machine is installed. The stop flag lives outside the machine, so
 * installing another one leaves it as it was.
 */
#include "host/machine.h"

#include <cassert>
#include <csignal>
#include <cstdlib>

namespace host {

namespace {
volatile std::sig_atomic_t operator_stop = 0;

std::unique_ptr<Machine>& Slot() {
  static std::unique_ptr<Machine> machine;
  return machine;
}

template <typename T>
T& Need(const std::unique_ptr<T>& service) {
  if (!service) std::abort();  // a service the program needs was never installed
  return *service;
}
}  // namespace

Machine& CurrentMachine() {
  if (!Slot()) std::abort();
  return *Slot();
}

Dos& dos() {
  return Need(CurrentMachine().dos);
}
Pic& pic() {
  return Need(CurrentMachine().pic);
}
bool PicInstalled() {
  return CurrentMachine().pic != nullptr;
}
Clock& clock() {
  return Need(CurrentMachine().clock);
}
Console& console() {
  return Need(CurrentMachine().console);
}
Video& video() {
  return Need(CurrentMachine().video);
}
Keyboard& keyboard() {
  return Need(CurrentMachine().keyboard);
}
MouseDriver* mouse() {
  return CurrentMachine().mouse.get();
}
XmsDriver* xms() {
  return CurrentMachine().xms.get();
}
Vectors& vectors() {
  return Need(CurrentMachine().vectors);
}
Speaker& speaker() {
  return Need(CurrentMachine().speaker);
}
DecoderLoader& decoder_loader() {
  return Need(CurrentMachine().decoder_loader);
}
FileReport* file_report() {
  return CurrentMachine().file_report.get();
}
Session& session() {
  return Need(CurrentMachine().session);
}

// The old machine is moved out first, so it reaches the caller alive instead of being destroyed by
// the assignment. A null argument empties the slot, and CurrentMachine then aborts.
std::unique_ptr<Machine> InstallMachine(std::unique_ptr<Machine> machine) {
  std::unique_ptr<Machine> previous = std::move(Slot());
  Slot() = std::move(machine);
  return previous;
}

void RaiseOperatorStop() {
  operator_stop = 1;
}

bool OperatorStopRaised() {
  return operator_stop != 0;
}

void LowerOperatorStop() {
  operator_stop = 0;
}

}  // namespace host
