// zarysek-envelope FILE.OBW [FILE.WAV] -o FILE.PNG: draws an envelope the program wrote
// as a waveform picture; with the WAV also the WAV's own peaks, computed from its PCM,
// so that a wrong envelope shows at a glance.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "envelope_viewer/envelope_files.h"
#include "envelope_viewer/envelope_picture.h"
#include "host/emulation/png_file.h"

namespace {

constexpr char kUsage[] =
    "Usage: zarysek-envelope FILE.OBW [FILE.WAV] -o FILE.PNG\n"
    "Draws the peak envelope of FILE.OBW as a picture, with the peaks of FILE.WAV\n"
    "computed from its PCM under it in a second colour.\n";

int Fail(const std::string& file, const std::string& problem) {
  std::fprintf(stderr, "zarysek-envelope: %s: %s\n", file.c_str(), problem.c_str());
  return 1;
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "zarysek-envelope: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "-o") {
      if (++i == argc) return UsageError("-o needs the name of the picture");
      output = argv[i];
    } else if (arg.size() > 1 && arg.front() == '-') {
      return UsageError("unknown option " + std::string(arg));
    } else {
      inputs.emplace_back(arg);
    }
  }
  if (inputs.empty() || inputs.size() > 2) return UsageError("one OBW file and at most one WAV");
  if (output.empty()) return UsageError("no picture named: -o FILE.PNG");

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
    std::size_t differing = view.peaks.size() > view.wav_peaks.size()
                                ? view.peaks.size() - view.wav_peaks.size()
                                : view.wav_peaks.size() - view.peaks.size();
    for (std::size_t i = 0; i < std::min(view.peaks.size(), view.wav_peaks.size()); ++i)
      differing += view.peaks[i] != view.wav_peaks[i];
    std::printf("%s: %zu peaks, the WAV's %zu; %zu differ\n", FileName(inputs[0]).c_str(),
                view.peaks.size(), view.wav_peaks.size(), differing);
  }

  const viewer::Picture picture = viewer::DrawEnvelope(view);
  if (!host::WritePng(output, picture.width, picture.height, picture.rgb))
    return Fail(output, "the picture cannot be written");
  return 0;
}
