// RIFF chunks and the LIST INFO description: any file is walked without harm and alike
// on both DOS kinds; writing a description into a RIFF file leaves a well-formed file
// whose description reads back as written.
//
// Input: the file's bytes, "@@@@", then the description's texts (length byte, bytes),
// "@@@@", failures of the in-memory DOS for one more run (FuzzMachine::InjectFailures).
#include "description_input.h"
#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "riff/chunks.h"
#include "riff/info_list.h"
#include "riff_check.h"
#include "runtime/library_state.h"

namespace {

using fuzz::Expect;

const base::String255 kName = "C:\\A.WAV";

std::string Walk() {
  std::string out = "form " + std::to_string(riff::RiffFormSize(kName));
  for (const char* code : {"data", "fmt ", "LIST", "ab"}) {
    std::uint32_t size = 7777;
    std::uint32_t position = 7777;
    riff::FindChunk(kName, code, size, position);
    out += std::string(" ") + code + " " + std::to_string(size) + " " + std::to_string(position) +
           " " + std::to_string(runtime::LastFileError);
  }
  riff::DescriptionRecord read;
  riff::ReadInfoList(kName, read);
  return out + " " + std::to_string(runtime::LastFileError) + "\n" + fuzz::Describe(read);
}

std::string FileBytes() {
  return fuzz::FuzzMachine::Bytes(kName.view());
}

// Written into a well-formed RIFF file, a description reads back field for field.
void CheckRoundTrip(const riff::DescriptionRecord& written, std::size_t grown_from) {
  const std::string bytes = FileBytes();
  Expect(bytes.size() > grown_from, "a description left no LIST INFO chunk");
  Expect(fuzz::RiffProblem(bytes).empty(),
         "a description made the file ill-formed: " + fuzz::RiffProblem(bytes));
  riff::DescriptionRecord read;
  riff::ReadInfoList(kName, read);
  Expect(runtime::LastFileError == 0, "a written description does not read back");
  for (const fuzz::DescriptionField& field : fuzz::DescriptionFields()) {
    const std::string expected =
        fuzz::ReadFromInfoList(field.name) ? fuzz::ThroughInfoList(field.get(written)) : "";
    fuzz::ExpectSame(field.get(read), expected, std::string("LIST INFO field ") + field.name);
  }
}

}  // namespace

ZARYSEK_FUZZ_TARGET(riff) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 3);
  fuzz::Reader reader(parts[1]);
  const riff::DescriptionRecord description =
      fuzz::DescriptionFrom(reader, [](std::string_view) { return true; });
  bool any_text = false;
  for (const fuzz::DescriptionField& field : fuzz::DescriptionFields())
    any_text = any_text || !field.get(description).empty();

  const auto walk = [&](fuzz::FuzzMachine& machine) {
    runtime::OpenMode = 2;
    std::string out = Walk();
    const bool was_riff = parts[0].size() >= 12 && parts[0].starts_with("RIFF");
    riff::WriteInfoList(kName, description);
    if (was_riff && !machine.failing()) {
      const std::string bytes = FileBytes();
      Expect(riff::RiffFormSize(kName) == static_cast<std::int64_t>(bytes.size()) - 8,
             "after a description the form size is not the file's length - 8");
    }
    out += Walk();
    riff::RemoveInfoList(kName);
    return out + Walk();
  };
  fuzz::OnBothMachines({}, {{kName.str(), parts[0]}}, false, walk);
  fuzz::OnFailingMachine(parts[2], {}, {{kName.str(), parts[0]}}, false, walk);

  // The same description in a clean file: a 44-byte WAV header and a few data bytes.
  const auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const std::string clean = "RIFF" + le32(42) + "WAVEfmt " + le32(16) + std::string(16, '\x01') +
                            "data" + le32(6) + "abcdef";
  fuzz::FuzzMachine machine(fuzz::DosKind::kFake);
  machine.AddFile(kName, clean);
  runtime::OpenMode = 2;
  riff::WriteInfoList(kName, description);
  CheckRoundTrip(description, any_text ? clean.size() : 0);
}
