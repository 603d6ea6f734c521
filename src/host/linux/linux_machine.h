// The Linux machine: the host's services as this process gives them, assembled for main
// (and, group by group, for the tests of the Linux side).
#pragma once

#include <memory>

#include "host/machine.h"

namespace host {

// The Linux machine is assembled from three groups of services, each defined beside its
// implementations: Dos, Pic, Clock and Console (linux_system.cpp); Video, Keyboard,
// MouseDriver, XmsDriver, Vectors and Speaker (linux_screen.cpp); DecoderLoader
// (linux_decoder_loader.cpp).
void AddLinuxSystemServices(Machine& machine, int argc, char** argv);
void AddLinuxScreenServices(Machine& machine);
void AddLinuxDecoderLoader(Machine& machine);
// The report ZARYSEK_REPORT names (linux_file_report.cpp), over the machine's Dos
// for the host paths; none when the variable is unset or empty.
void AddLinuxFileReport(Machine& machine);

// The process's outside stops (linux_run_time_errors.cpp, beside the other
// signals): SIGINT, SIGTERM, SIGHUP and SIGQUIT raise the operator's stop; SIGPIPE is
// ignored, so what cannot be written to a closed pipe is dropped instead of ending the
// run, and SIGXFSZ too, so that a write past the file size limit fails as on a full disk.
void CatchOperatorStopSignals();

// Builds the Linux machine (drive table, terminal, screen chosen by ZARYSEK_VIDEO ...,
// the outside stops) for a process started with argc/argv.
std::unique_ptr<Machine> MakeLinuxMachine(int argc, char** argv);

}  // namespace host
