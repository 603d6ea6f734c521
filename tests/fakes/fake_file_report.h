// The per-file report as the program hands it over, each line kept with its DOS names.
#pragma once

#include <string>
#include <vector>

#include "host/file_report.h"

namespace fakes {

class FakeFileReport : public host::FileReport {
 public:
  struct Line {
    std::string source, wav, obw, status;
    double seconds = 0;
    double stream_seconds = -1;
    std::uint16_t code = 0;
    std::string message;
    bool loudness_measured = false;
    double lufs = 0, lra = 0, true_peak = 0;
  };
  void Write(const host::FileReportLine& line) override {
    lines.push_back({std::string(line.source), std::string(line.wav), std::string(line.obw),
                     std::string(line.status), line.seconds, line.stream_seconds, line.code,
                     std::string(line.message), line.loudness_measured, line.lufs, line.lra,
                     line.true_peak});
  }
  std::vector<Line> lines;
};

}  // namespace fakes
