// One unit of work: a normal headless run of the program in a start-up directory of
// its own, without an operator (standard input never read, no closing dialog), its
// report asked for. Every run reads its sources' directory itself; the run over a share
// of one is given the list of its sources (ZARYSEK_ONLY), which its search keeps to,
// while every name keeps the DOS name, and so the outputs their names, of a single run
// over the whole directory.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "library/library_plan.h"

namespace library {

// One line of a report, its fields as bytes.
struct ReportRow {
  std::string source, wav, obw, status, seconds, stream_seconds, code, message;
  std::string lufs, lra, true_peak;  // the loudness, when the run measured it
};

// Makes `unit_dir` and what the run needs in it, then starts the run; its pid, or -1
// with the reason in `problem`.
pid_t StartUnit(const Plan& plan, const Unit& unit, const std::string& unit_dir,
                std::string& problem);

// The unit's rows, one per source in the unit's order, from what its run reported; a
// source it did not report gets a row that says why (`stopped`: the tool was stopped
// before the program reached it). `wait_status` is waitpid's, -1 for a unit never run.
std::vector<ReportRow> FinishUnit(const Plan& plan, const Unit& unit, const std::string& unit_dir,
                                  int wait_status, bool stopped);

// The row of a source that is not converted again.
ReportRow UpToDateRow(const Directory& directory, const Source& source, bool delete_wav);
// The row of a source that was never handed to a run, with the reason.
ReportRow NotRunRow(const Directory& directory, const Source& source, const std::string& status,
                    const std::string& message);

// Report text: the header line and the rows, every field escaped.
std::string ReportText(const std::vector<ReportRow>& rows);
// The rows of a report text; false when it is not one.
bool ParseReport(const std::string& text, std::vector<ReportRow>& rows);

// Whether a row counts as done: converted, or up to date.
bool Succeeded(const ReportRow& row);

std::string ReadWholeFile(const std::string& path);

}  // namespace library
