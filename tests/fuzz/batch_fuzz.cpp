// The batch on a machine with a scripted decoder library: whatever the MP2 files hold
// and whatever the library answers, the batch ends, leaves only well-formed WAV files
// holding the PCM the library gave (from its start), an envelope beside each, counts
// exactly the files that got them (a file the library gave no PCM for gets neither,
// unless its decoding was aborted), and does the same on the in-memory DOS and the
// Linux DOS.
//
// Input: a flag byte (bit 0 DeleteWav, 1 SkipSummary, 2 WAVs beside the MP2 files)
// and the library's script, "@@@@" A.MP2, "@@@@" B.MP2 (none when empty), "@@@@"
// A.DAT (none when empty), "@@@@" keys (Esc, T, N, Enter, x by byte % 5).
#include <map>
#include <memory>

#include "decoder/decoder.h"
#include "driver/batch.h"
#include "driver/settings.h"
#include "fakes/fake_decoder_loader.h"
#include "fakes/simple_fakes.h"
#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "host/decoder_protocol.h"
#include "host/key_mapping.h"
#include "riff_check.h"
#include "runtime/file_layer.h"
#include "runtime/library_state.h"
#include "runtime/startup_directory.h"

namespace {

using fuzz::Expect;

// Answers from the script, one byte a call (a decode also takes a 2-byte length); once
// the script is used up, a well-behaved library: feeds taken, frames wanting input.
class ScriptedLibrary {
 public:
  explicit ScriptedLibrary(std::string_view script) : script_(script) {}

  // The PCM given while each source was being converted, by its base name.
  const std::map<std::string, std::string>& Given() const { return given_; }

  std::uint16_t Answer(const host::DecoderArguments& a) {
    const bool scripted = !script_.Empty();
    const std::uint8_t b = script_.Byte();
    switch (a.command) {
      case host::Code(host::DecoderCommand::kFeed): {
        static constexpr std::uint16_t kResults[8] = {0, 0, 0, 0, 0, 14, 10, 17};
        if (!scripted || (b & 1) == 0) *a.available = 0;
        return kResults[b >> 5];
      }
      case host::Code(host::DecoderCommand::kFindFrame): {
        static constexpr std::uint16_t kResults[8] = {0, 0, 0, 3, 3, 3, 14, 15};
        return scripted ? kResults[b >> 5] : host::Code(host::DecoderResult::kFindNeedsInput);
      }
      case host::Code(host::DecoderCommand::kDecodeFrame): {
        static constexpr std::uint16_t kResults[8] = {0, 0, 0, 0, 6, 6, 14, 16};
        if (!scripted) return host::Code(host::DecoderResult::kDecodeNeedsInput);
        if (kResults[b >> 5] != 0) return kResults[b >> 5];
        // Whole samples, sometimes more than offered: the batch must keep to its buffer.
        const auto claimed = static_cast<std::uint16_t>((script_.U16() % 9300) & ~1u);
        auto* out = static_cast<std::uint8_t*>(a.output);
        for (std::uint16_t i = 0; i < claimed && i < *a.output_length; ++i) {
          out[i] = static_cast<std::uint8_t>(i * 31 + b);
          given_[driver::SourceRecord.Name.str()] += static_cast<char>(out[i]);
        }
        *a.output_length = claimed;
        return 0;
      }
      default:
        return 10;
    }
  }

 private:
  fuzz::Reader script_;
  std::map<std::string, std::string> given_;
};

std::uint16_t KeyOf(std::uint8_t byte) {
  static const std::uint16_t kKeys[5] = {host::kKeyEscape, host::CharacterKeyCode('t'),
                                         host::CharacterKeyCode('n'), host::kKeyEnter,
                                         host::CharacterKeyCode('x')};
  return kKeys[byte % 5];
}

// Each MP2 file's WAV, unless deleted, is well-formed and holds the PCM the library gave
// for it (from its start), and its envelope lies beside it; a file without them is one
// the library gave no PCM. `converted`: the files with an envelope.
std::string CheckOutputs(const std::string& directory, const std::vector<std::string>& sources,
                         const std::map<std::string, std::string>& given, bool deleted,
                         std::int16_t& converted) {
  std::string out;
  converted = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string base = directory + "\\" + sources[i];
    const std::string wav = fuzz::FuzzMachine::Bytes(base + ".WAV");
    const auto it = given.find(sources[i]);
    const std::string pcm = it == given.end() ? "" : it->second;
    if (fuzz::FuzzMachine::Bytes(base + ".OBW").empty()) {
      Expect(pcm.empty(), "no envelope for " + base + ", which the library gave PCM");
      Expect(wav.empty(), "a WAV without its envelope: " + base);
      out += base + " none\n";
      continue;
    }
    ++converted;
    if (deleted) {
      Expect(wav.empty(), "a WAV left although DeleteWav is on: " + base);
      continue;
    }
    const std::string problem = fuzz::WavProblem(wav);
    Expect(problem.empty(), "the batch left an ill-formed WAV " + base + ": " + problem);
    if (!problem.empty()) continue;
    const std::size_t length = static_cast<std::uint8_t>(wav[40]) |
                               static_cast<std::uint8_t>(wav[41]) << 8 |
                               static_cast<std::uint8_t>(wav[42]) << 16 |
                               static_cast<std::size_t>(static_cast<std::uint8_t>(wav[43])) << 24;
    // A prefix: the batch may stop taking PCM that its input cannot hold.
    Expect(length <= pcm.size() && wav.compare(44, length, pcm, 0, length) == 0,
           "the WAV " + base + " holds " + std::to_string(length) +
               " bytes that are not the start of the " + std::to_string(pcm.size()) +
               " the library gave");
    out += base + " " + std::to_string(length) + "\n";
  }
  return out;
}

}  // namespace

ZARYSEK_FUZZ_TARGET(batch) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 5);
  fuzz::Reader flags(parts[0]);
  const std::uint8_t flag = flags.Byte();
  const std::string script(flags.Rest());
  const char* wav_directory = (flag & 4) ? "C:\\MP2" : "C:\\WAV";

  std::vector<fuzz::GivenFile> files{{"C:\\RADIO\\DAZ_ADE2.BIN", "image"},
                                     {"C:\\MP2\\A.MP2", parts[1]}};
  if (!parts[2].empty()) files.push_back({"C:\\MP2\\B.MP2", parts[2]});
  if (!parts[3].empty()) files.push_back({"C:\\MP2\\A.DAT", parts[3]});
  const std::vector<std::string> sources =
      parts[2].empty() ? std::vector<std::string>{"A"} : std::vector<std::string>{"A", "B"};
  const auto mp2_files = static_cast<std::int16_t>(sources.size());

  fuzz::OnBothMachines(
      {"C:\\RADIO", "C:\\MP2", "C:\\WAV"}, files, true, [&](fuzz::FuzzMachine& machine) {
        auto loader = std::make_unique<fakes::FakeDecoderLoader>();
        ScriptedLibrary library(script);
        loader->answer = [&](const host::DecoderArguments& a) { return library.Answer(a); };
        machine.machine().decoder_loader = std::move(loader);
        for (std::size_t i = 0; i < parts[4].size() && i < 16; ++i)
          machine.screen().keyboard->keys.push_back(KeyOf(static_cast<std::uint8_t>(parts[4][i])));
        host::dos().ChangeDirectory("C:\\RADIO");
        runtime::StartupDirectory = "C:\\RADIO";
        driver::Settings = {wav_directory, "C:\\MP2", (flag & 1) != 0, (flag & 2) != 0};
        runtime::IdleHook = runtime::NoIdle;
        runtime::OpenMode = 2;

        driver::RunBatch();

        // The boot log holds the library's heap addresses, which differ from run to run.
        host::dos().Delete("C:\\RADIO\\ORVABOOT.TXT");
        std::string out = "count " + std::to_string(driver::ConvertedCount) + "\n";
        std::int16_t converted = 0;
        out += CheckOutputs(wav_directory, sources, library.Given(), (flag & 1) != 0, converted);
        Expect(driver::ConvertedCount == converted,
               "the batch counted " + std::to_string(driver::ConvertedCount) + " of " +
                   std::to_string(mp2_files) + " MP2 files, " + std::to_string(converted) +
                   " with an envelope");
        for (const std::string& line : static_cast<fakes::FakeConsole&>(host::console()).log)
          out += line + "\n";
        return out;
      });
}
