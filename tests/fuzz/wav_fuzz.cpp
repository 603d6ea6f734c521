// The WAV header reader: any file gives a record in the format's sets or 215 with the
// record untouched, alike on both DOS kinds; a WAV the library completes reads back
// with its format, length and description.
//
// Input: the file's bytes, "@@@@", then the round trip's channels (2 bytes), rate
// (1 byte, an index), data length (2 bytes), data bytes and the description's texts,
// "@@@@", failures of the in-memory DOS for one more run (FuzzMachine::InjectFailures).
#include "description_input.h"
#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "riff/description.h"
#include "riff_check.h"
#include "sound_checks.h"
#include "soundfile/wav.h"

namespace {

using fuzz::Expect;

constexpr std::uint16_t kRates[] = {32000, 44100, 48000, 16000, 22050, 24000, 8000, 11025, 12000};

std::string ReadAny(std::uint8_t with_description) {
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kSigDefaults);
  record.Path = "C:\\A.WAV";
  const soundfile::SoundFileRecord before = record;
  runtime::LastFileError = 0;
  soundfile::ReadSoundFile(record, with_description);
  if (runtime::LastFileError == runtime::kUnknownFormat) {
    fuzz::ExpectSame(fuzz::Describe(record), fuzz::Describe(before),
                     "an unknown WAV format changed the record");
  } else {
    Expect(record.Kind == soundfile::FileKind::kWav, "a WAV read as another kind");
    fuzz::ExpectRatesInSet(record, "WAV");
  }
  return std::to_string(runtime::LastFileError) + "\n" + fuzz::Describe(record) +
         fuzz::Describe(riff::CurrentDescription);
}

void RoundTrip(fuzz::Reader& reader) {
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kWavDefaults);
  record.Path = "C:\\B.WAV";
  record.Channels = reader.U16();
  record.SampleRate = kRates[reader.Byte() % std::size(kRates)];
  const std::string data(reader.Text(255) + std::string(reader.U16() % 3000, '\x55'));
  const std::string pcm = data.substr(0, data.size() & ~std::size_t{1});
  record.DataWords = static_cast<std::int32_t>(pcm.size() / 2);
  const riff::DescriptionRecord description =
      fuzz::DescriptionFrom(reader, [](std::string_view) { return true; });

  fuzz::FuzzMachine machine(fuzz::DosKind::kFake);
  fuzz::CreateWithAudio(record, "C:\\B.WAV", 44, pcm, description);
  Expect(runtime::LastFileError == 0, "a WAV could not be completed");
  const std::string problem = fuzz::WavProblem(machine.Bytes("C:\\B.WAV"));
  Expect(problem.empty(), "a completed WAV is ill-formed: " + problem);

  soundfile::SoundFileRecord read;
  read.Path = record.Path;
  soundfile::ReadSoundFile(read, 1);
  Expect(runtime::LastFileError == 0, "a completed WAV does not read back");
  Expect(read.Channels == record.Channels && read.SampleRate == record.SampleRate &&
             read.DataWords == record.DataWords && read.HeaderWords == 22 && read.FormatTag == 1 &&
             read.BitsPerSample == 16,
         "a completed WAV reads back another format: " + fuzz::Describe(read));
  fuzz::ExpectSame(read.Title.view(), fuzz::ThroughInfoList(description.icmt.view()),
                   "the WAV's title");
}

}  // namespace

ZARYSEK_FUZZ_TARGET(wav) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 3);
  const auto read = [](fuzz::FuzzMachine&) { return ReadAny(0) + ReadAny(1); };
  fuzz::OnBothMachines({}, {{"C:\\A.WAV", parts[0]}}, false, read);
  fuzz::OnFailingMachine(parts[2], {}, {{"C:\\A.WAV", parts[0]}}, false, read);
  fuzz::Reader reader(parts[1]);
  RoundTrip(reader);
}
