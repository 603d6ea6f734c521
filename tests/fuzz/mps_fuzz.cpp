// MPS files: any file gives a record in the MPEG sets, alike on both DOS kinds; the key
// field splits and packs back; a completed MPS reads back with its key, length and
// LIST INFO description.
//
// Input: the file's bytes, "@@@@", the packed field (4 bytes), the round trip's
// value (4 bytes), key, stream bytes and description texts, "@@@@", failures of the
// in-memory DOS for one more run (FuzzMachine::InjectFailures).
#include "description_input.h"
#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "sound_checks.h"
#include "soundfile/mpeg.h"
#include "soundfile/mps.h"
#include "soundfile/wav.h"

namespace {

using fuzz::Expect;

std::string ReadAny() {
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kSigDefaults);
  record.Path = "C:\\A.MPS";
  runtime::LastFileError = 0;
  soundfile::ReadSoundFile(record, 1);
  fuzz::ExpectRatesInSet(record, "MPS");
  Expect(record.Channels == 1 || record.Channels == 2, "MPS channels outside 1, 2");
  Expect(record.HeaderWords == 22, "an MPS stream that does not start at 44");
  return std::to_string(runtime::LastFileError) + "\n" + fuzz::Describe(record) +
         fuzz::Describe(riff::CurrentDescription);
}

void CheckPacking(std::int32_t field) {
  soundfile::SoundFileRecord record;
  soundfile::SplitMpsField(field, record);
  if (field < 0) return;  // a damaged field: its key is not one of 0 .. 99
  Expect(record.MpsKey < soundfile::kMpsKeyBase, "an MPS key of 100 or more");
  Expect(soundfile::MpsPackedField(record) == field, "an MPS field does not pack back");
}

void RoundTrip(fuzz::Reader& reader) {
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kWavDefaults);
  record.Path = "C:\\B.MPS";
  record.Kind = soundfile::FileKind::kMps;
  record.MpsValue = static_cast<std::int32_t>(reader.U32() % 21474836);
  record.MpsKey = static_cast<std::uint8_t>(reader.Byte() % soundfile::kMpsKeyBase);
  const std::string stream = reader.Text(255);
  record.DataWords = static_cast<std::int32_t>(stream.size() / 2);
  const riff::DescriptionRecord description =
      fuzz::DescriptionFrom(reader, [](std::string_view) { return true; });

  fuzz::FuzzMachine machine(fuzz::DosKind::kFake);
  fuzz::CreateWithAudio(record, "C:\\B.MPS", soundfile::kWavHeaderSize,
                        std::string_view(stream).substr(0, stream.size() & ~std::size_t{1}),
                        description);
  Expect(runtime::LastFileError == 0, "an MPS file could not be completed");

  soundfile::SoundFileRecord read;
  read.Path = record.Path;
  soundfile::ReadSoundFile(read, 1);
  Expect(runtime::LastFileError == 0, "a completed MPS does not read back");
  Expect(read.MpsValue == record.MpsValue && read.MpsKey == record.MpsKey &&
             read.DataWords == record.DataWords,
         "a completed MPS reads back another key or length: " + fuzz::Describe(read));
  for (const fuzz::DescriptionField& field : fuzz::DescriptionFields())
    fuzz::ExpectSame(
        field.get(riff::CurrentDescription),
        fuzz::ReadFromInfoList(field.name) ? fuzz::ThroughInfoList(field.get(description)) : "",
        std::string("MPS field ") + field.name);
}

}  // namespace

ZARYSEK_FUZZ_TARGET(mps) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 3);
  const auto read = [](fuzz::FuzzMachine&) { return ReadAny(); };
  fuzz::OnBothMachines({}, {{"C:\\A.MPS", parts[0]}}, false, read);
  fuzz::OnFailingMachine(parts[2], {}, {{"C:\\A.MPS", parts[0]}}, false, read);
  fuzz::Reader reader(parts[1]);
  CheckPacking(static_cast<std::int32_t>(reader.U32()));
  RoundTrip(reader);
}
