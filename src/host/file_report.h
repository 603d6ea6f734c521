// The per-file report: one line for every source file a run has handled, saying what
// became of it, for the scripts and tools that run the program without an operator.
// The program hands each line over as the file ends; the host writes it whole where it
// was asked to (ZARYSEK_REPORT on Linux), host paths for the DOS names, UTF-8 for the
// Mazovia texts.
//
// An implementation provides Write, which puts each line (after the header line, once)
// whole or not at all, and never fails the run: a report it cannot write is said once.
// A machine without a report has no FileReport at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What one line says. Names are DOS names and texts Mazovia, as the program holds them;
// an empty name is a file that is not (or no longer) there.
struct FileReportLine {
  std::string_view source;
  std::string_view wav;
  std::string_view obw;
  std::string_view status;     // converted, aborted, stopped, cut, no-audio, failed
  double seconds = 0;          // the WAV's duration
  double stream_seconds = -1;  // the source's own duration; negative: not known
  std::uint16_t code = 0;      // the DOS error code, 0 when none
  std::string_view message;    // the text the operator was shown, empty when none
  // The EBU R 128 loudness of the PCM, when it was measured: LUFS, LU and dBTP (minus
  // infinity for silence).
  bool loudness_measured = false;
  double lufs = 0;
  double lra = 0;
  double true_peak = 0;
};

class FileReport {
 public:
  virtual ~FileReport() = default;
  // Writes the line whole; a report that cannot be written is said once and otherwise
  // changes nothing for the run.
  virtual void Write(const FileReportLine& line) = 0;
};

// The columns of the report's header line, tab-separated.
inline constexpr std::string_view kFileReportHeader =
    "source\twav\tobw\tstatus\tseconds\tstream_seconds\tcode\tmessage\tlufs\tlra\ttrue_peak";

// A field as the report holds it: valid UTF-8 stays as it is, but for the escapes
// "\\" (a backslash), "\t", "\n" and "\r"; any other byte, one that is not part of a
// valid UTF-8 character or a control character, is "\xHH". So any host name fits
// on its line and reads back byte for byte.
std::string EscapeReportField(std::string_view bytes);
// The bytes back; nullopt for a field no EscapeReportField could have made.
std::optional<std::string> UnescapeReportField(std::string_view field);

// A line of escaped fields (no line end) and back: nullopt for a line with a field no
// EscapeReportField could have made.
std::string JoinReportFields(const std::vector<std::string>& fields);
std::optional<std::vector<std::string>> SplitReportLine(std::string_view line);

}  // namespace host
