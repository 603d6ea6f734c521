// SIG headers: any file gives channels, rates and lengths in the format's sets, alike on
// both DOS kinds; a header the library completes reads back with its format, title
// and description block.
//
// Input: the file's bytes, "@@@@", a flag byte (bit 0: descriptions enabled), then the
// round trip's channels, rate and divisor bytes, title and field texts, "@@@@",
// failures of the in-memory DOS for one more run (FuzzMachine::InjectFailures).
#include <array>

#include "description_input.h"
#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "soundfile/sig.h"

namespace {

using fuzz::Expect;

// The checks below also run when the read reports an error, so a failed read must leave a valid
// format in the record too. The error number itself is not judged here: it goes into the returned
// text, together with the record and the global description, so a difference in any of them shows
// when runs are compared.
std::string ReadAny() {
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kWavDefaults);
  record.Path = "C:\\A.SIG";
  soundfile::ReadSoundFile(record, 1);
  Expect(record.Channels == 1 || record.Channels == 2 || record.Channels == 8,
         "SIG channels outside 1, 2, 8: " + std::to_string(record.Channels));
  Expect(record.BaseRate == 32000 || record.BaseRate == 44100 || record.BaseRate == 48000,
         "SIG base rate outside the set: " + std::to_string(record.BaseRate));
  // The test for zero comes first because && then skips the division. The quotient drops its
  // fraction: 32000 / 3 must be held as 10666.
  Expect(record.RateDivisor != 0 &&
             record.SampleRate == static_cast<std::uint16_t>(record.BaseRate / record.RateDivisor),
         "SIG sampling rate is not base rate / divisor");
  // A word is two bytes, so the header takes 1024 bytes whatever the file holds.
  Expect(record.HeaderWords == 512 && record.TotalWords == record.HeaderWords + record.DataWords,
         "SIG word counts do not add up");
  return std::to_string(runtime::LastFileError) + "\n" + fuzz::Describe(record) +
         fuzz::Describe(riff::CurrentDescription);
}

// Picks the fields to fill from the input. The title's field, icmt, is left out because RoundTrip
// expects it to come back as the record's title.
bool InSigHeader(std::string_view name) {
  return name == "iobw" || name == "idah" || name == "iarh" || name == "iprg" || name == "iaut" ||
         name == "ikey";
}

void RoundTrip(fuzz::Reader& reader) {
  constexpr std::array<std::uint16_t, 3> kChannels{1, 2, 8};
  constexpr std::array<std::uint16_t, 3> kBaseRates{32000, 44100, 48000};
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kSigDefaults);
  record.Path = "C:\\B.SIG";
  record.Channels = kChannels[reader.Byte() % 3];
  record.BaseRate = kBaseRates[reader.Byte() % 3];
  // A zero byte becomes 1, which keeps the next line from dividing by zero; the largest, 255,
  // gives 48000 / 255 = 188.
  record.RateDivisor = static_cast<std::uint8_t>(std::max<int>(1, reader.Byte()));
  record.SampleRate = static_cast<std::uint16_t>(record.BaseRate / record.RateDivisor);
  record.Title = reader.Text(62);
  const riff::DescriptionRecord description = fuzz::DescriptionFrom(reader, InSigHeader);

  fuzz::FuzzMachine machine(fuzz::DosKind::kFake);
  soundfile::SigDescriptionsEnabled = true;
  soundfile::CreateSoundFile(record);
  // The description is a global, so it is set after the create and before the completion that
  // writes it. The later read fills the same global, hence the local copy to compare with.
  riff::CurrentDescription = description;
  soundfile::CompleteSoundFile(record);
  Expect(runtime::LastFileError == 0, "a SIG header could not be completed");
  soundfile::SoundFileRecord read;
  read.Path = record.Path;
  soundfile::ReadSoundFile(read, 1);
  Expect(runtime::LastFileError == 0, "a completed SIG header does not read back");
  // No audio is written between create and completion, so the data length must be 0.
  Expect(read.Channels == record.Channels && read.BaseRate == record.BaseRate &&
             read.RateDivisor == record.RateDivisor && read.SampleRate == record.SampleRate &&
             read.DataWords == 0,
         "a SIG header reads back another format: " + fuzz::Describe(read));
  fuzz::ExpectSame(read.Title.view(), record.Title.view(), "the SIG title");
  for (const fuzz::DescriptionField& field : fuzz::DescriptionFields())
    fuzz::ExpectSame(
        field.get(riff::CurrentDescription),
        field.name == std::string_view("icmt") ? record.Title.view() : field.get(description),
        std::string("SIG field ") + field.name);
}

}  // namespace

ZARYSEK_FUZZ_TARGET(sig) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 3);
  fuzz::Reader reader(parts[1]);
  // Takes the flag byte off the reader that RoundTrip goes on with, so it must be read first.
  const bool descriptions = reader.Byte() & 1;
  const auto read = [&](fuzz::FuzzMachine&) {
    soundfile::SigDescriptionsEnabled = descriptions;
    return ReadAny();
  };
  fuzz::OnBothMachines({}, {{"C:\\A.SIG", parts[0]}}, false, read);
  fuzz::OnFailingMachine(parts[2], {}, {{"C:\\A.SIG", parts[0]}}, false, read);
  RoundTrip(reader);
  // The switch is global and would otherwise stay on for the next input.
  soundfile::SigDescriptionsEnabled = false;
}
