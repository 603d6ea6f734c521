// zarysek-envelope FILE.OBW [FILE.WAV] -o FILE.PNG: draws an envelope the program wrote
// as a waveform picture; with the WAV also the WAV's own peaks, computed from its PCM,
// so that a wrong envelope shows at a glance and is told by the exit code.
#include <getopt.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/usage.h"
#include "envelope_viewer/envelope_files.h"
#include "envelope_viewer/envelope_picture.h"
#include "host/emulation/png_file.h"

namespace {

constexpr char kUsage[] =
    "Usage: zarysek-envelope FILE.OBW [FILE.WAV] -o FILE.PNG\n"
    "Draws the peak envelope of FILE.OBW as a picture, with the peaks of FILE.WAV\n"
    "computed from its PCM under it in a second colour; exit code 1 when they differ.\n"
    "  -o, --output=FILE.PNG  the picture to write\n"
    "  -h, --help             this text\n"
    "      --version          the version\n";

// The viewer comes with the program and carries its version.
constexpr char kVersionNumber[] = "1.0";

int Fail(const std::string& file, const std::string& problem) {
  std::fprintf(stderr, "zarysek-envelope: %s: %s\n", file.c_str(), problem.c_str());
  return 1;
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "zarysek-envelope: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// --help and --version: 0, or 1 when standard output does not take the text.
int Answer(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

struct CommandLine {
  std::vector<std::string> inputs;
  std::string output;
};

// The options as getopt_long takes them (`-o FILE`, `-oFILE`, `--output FILE`,
// `--output=FILE`, anywhere among the files, `--` ending them). An exit code when the
// run ends here: answered, or a wrong command line.
std::optional<int> ReadCommandLine(int argc, char** argv, CommandLine& line) {
  enum : int { kVersion = 256 };
  static const option kOptions[] = {{"output", required_argument, nullptr, 'o'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  opterr = 0;  // the messages are ours, with the usage after them
  for (;;) {
    const int option = getopt_long(argc, argv, ":o:h", kOptions, nullptr);
    if (option == -1) break;
    // A long option in error is the argument just passed.
    const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (option) {
      case 'o':
        line.output = optarg;
        break;
      case 'h':
        return Answer(kUsage);
      case kVersion:
        return Answer(std::string("zarysek-envelope ") + kVersionNumber + " (" +
                      std::string(driver::kVersionLine) + ")\n");
      case ':':
        return UsageError(optopt == 'o' ? "-o (--output) needs the name of the picture"
                                        : given + " needs a value");
      default:
        return UsageError(optopt != 0 ? std::string("unknown option -") + static_cast<char>(optopt)
                                      : "unknown option " + given);
    }
  }
  for (int i = optind; i < argc; ++i) line.inputs.emplace_back(argv[i]);
  if (line.inputs.empty() || line.inputs.size() > 2)
    return UsageError("one OBW file and at most one WAV");
  if (line.output.empty()) return UsageError("no picture named: -o FILE.PNG");
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  if (const std::optional<int> ended = ReadCommandLine(argc, argv, line)) return *ended;
  const std::vector<std::string>& inputs = line.inputs;

  viewer::Envelope envelope;
  std::string problem;
  if (!viewer::ReadObwFile(inputs[0], envelope, problem)) return Fail(inputs[0], problem);

  viewer::EnvelopeView view;
  view.title = FileName(inputs[0]) + "  block " + std::to_string(envelope.block_size) + " frames";
  view.peaks = std::move(envelope.peaks);
  if (inputs.size() == 2) {
    viewer::WavPeaks wav;
    if (!viewer::ReadWavPeaks(inputs[1], envelope.block_size, wav, problem))
      return Fail(inputs[1], problem);
    view.with_wav = true;
    view.wav_peaks = std::move(wav.peaks);
    view.seconds_per_peak = static_cast<double>(envelope.block_size) / wav.sample_rate;
    view.title += ", " + std::to_string(wav.sample_rate) + " Hz";
  }

  const viewer::Picture picture = viewer::DrawEnvelope(view);
  if (!host::WritePng(line.output, picture.width, picture.height, picture.rgb, &problem))
    return Fail(line.output, problem);
  if (!view.with_wav) return 0;
  // The picture shows where they differ; the count says whether they do.
  const std::size_t differing = viewer::DifferingPeaks(view);
  const std::string count = std::to_string(view.peaks.size()) + " peaks, the WAV's " +
                            std::to_string(view.wav_peaks.size()) + "; " +
                            std::to_string(differing) + " differ";
  if (differing > 0) return Fail(FileName(inputs[0]), count);
  std::printf("%s: %s\n", FileName(inputs[0]).c_str(), count.c_str());
  return 0;
}
