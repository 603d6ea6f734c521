// MPEG frame headers of every MPEG kind (bare MP2 and MP3 streams, MPG with its WAV
// head, numbered RIFF files) with a .DAT beside them: any bytes give rates, channels
// and a bit rate the format has, alike on both DOS kinds; a stream in a RIFF WAVE
// wrapper adds the description of its LIST INFO and bext chunk, alike too.
//
// Input: the file's bytes, "@@@@", the .DAT text, "@@@@", failures of the in-memory DOS
// for one more run (FuzzMachine::InjectFailures).
#include <algorithm>

#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "sound_checks.h"
#include "soundfile/mpeg.h"

namespace {

using fuzz::Expect;

constexpr const char* kNames[] = {"C:\\A.MP2", "C:\\A.MPG", "C:\\A.01", "C:\\A.MP3"};

std::string ReadEveryKind() {
  std::string out;
  for (const char* name : kNames) {
    soundfile::SoundFileRecord record;
    soundfile::FillSoundFileDefaults(record, soundfile::kSigDefaults);
    record.Path = name;
    runtime::LastFileError = 0;
    soundfile::ReadSoundFile(record, 1);
    fuzz::ExpectRatesInSet(record, name);
    Expect(record.Channels == 1 || record.Channels == 2, "MPEG channels outside 1, 2");
    Expect(record.BitRate == 256 ||
               std::find(soundfile::BitRateTable.begin(), soundfile::BitRateTable.end(),
                         record.BitRate) != soundfile::BitRateTable.end(),
           "a bit rate no MPEG row has: " + std::to_string(record.BitRate));
    out += std::to_string(runtime::LastFileError) + "\n" + fuzz::Describe(record) +
           fuzz::Describe(riff::CurrentDescription);
  }
  return out;
}

}  // namespace

ZARYSEK_FUZZ_TARGET(mpeg) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 3);
  std::vector<fuzz::GivenFile> files{{"C:\\A.DAT", parts[1]}};
  for (const char* name : kNames) files.push_back({name, parts[0]});
  const auto read = [](fuzz::FuzzMachine&) { return ReadEveryKind(); };
  fuzz::OnBothMachines({}, files, false, read);
  fuzz::OnFailingMachine(parts[2], {}, files, false, read);
}
