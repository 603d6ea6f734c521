/*
 * Routes reading, creating and completing a sound file to the module of its kind. Reading chooses
 * by the extension in Path, while creating and completing go by the record's Kind. A new file is
 * created first, then gets its audio data, and is completed last. Creating resets the shared
 * CurrentDescription, so a description meant for the file has to be set between creating and
 * completing.
 */
#include "soundfile/sound_file.h"

#include <array>
#include <string_view>

#include "riff/description.h"
#include "riff/file_names.h"
#include "soundfile/dat.h"
#include "soundfile/mpeg.h"
#include "soundfile/mps.h"
#include "soundfile/sig.h"
#include "soundfile/wav.h"

namespace soundfile {

namespace {

struct ExtensionKind {
  std::string_view extension;
  FileKind kind;
};

// Compared exactly with the upper-cased extension, which holds at most 4 characters with its dot;
// new entries must fit that.
constexpr std::array<ExtensionKind, 12> kExtensionKinds{{
    {".SIG", FileKind::kSig},
    {".WAV", FileKind::kWav},
    {".MP2", FileKind::kMp2},
    {".MPG", FileKind::kMpg},
    {".MPS", FileKind::kMps},
    {".01", FileKind::kNumbered},
    {".02", FileKind::kNumbered},
    {".03", FileKind::kNumbered},
    {".04", FileKind::kNumbered},
    {".05", FileKind::kNumbered},
    {".06", FileKind::kNumbered},
    {".MP3", FileKind::kMp3},
}};

void ReadKind(FileKind kind, SoundFileRecord& record, std::uint8_t with_description) {
  switch (kind) {
    case FileKind::kSig:
      ReadSig(record, with_description);
      break;
    case FileKind::kWav:
      ReadWav(record, with_description);
      break;
    // The MPEG kinds share one reader, which is given the kind because the stream's starting place
    // depends on it.
    default:
      ReadMpeg(kind, record, with_description);
  }
}

}  // namespace

void ReadSoundFile(SoundFileRecord& record, std::uint8_t with_description) {
  OpenMode = 0;
  const base::ShortString<4> extension = riff::FileExtension(record.Path);  // upper-cased
  riff::ClearDescription(riff::CurrentDescription);
  for (const ExtensionKind& entry : kExtensionKinds) {
    if (extension.view() != entry.extension) continue;
    ReadKind(entry.kind, record, with_description);
    break;
  }
  // Set to 2 rather than to the value found on entry, also when no extension matched.
  OpenMode = 2;
}

void CreateSoundFile(const SoundFileRecord& record) {
  // Happens for every kind, even those for which no file is made.
  riff::DefaultDescription(riff::CurrentDescription);
  switch (record.Kind) {
    case FileKind::kSig:
      CreateSig(record);
      break;
    case FileKind::kWav:
      CreateWav(record);
      break;
    case FileKind::kMp2:
      CreateMp2(record);
      break;
    // Both start as the same 44 zero bytes; for MPS, completing puts the real header over them.
    case FileKind::kMpg:
    case FileKind::kMps:
      CreateMpg(record);
      break;
    default:
      break;  // numbered files, MP3 and unknown kinds are not made here
  }
}

void CompleteSoundFile(const SoundFileRecord& record) {
  switch (record.Kind) {
    case FileKind::kSig:
      CompleteSig(record);
      break;
    case FileKind::kWav:
      CompleteWav(record);
      break;
    case FileKind::kMp2:
    case FileKind::kMpg:
    case FileKind::kNumbered:
    case FileKind::kMp3:
      CompleteWithDat(record);
      break;
    case FileKind::kMps:
      CompleteMps(record);
      break;
    default:
      break;
  }
}

}  // namespace soundfile
