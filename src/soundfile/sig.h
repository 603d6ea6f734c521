// Kind 11: 16-bit PCM behind a fixed 1024-byte header of short decimal lines, labels,
// the title and (while SigDescriptionsEnabled is on) a block of description fields,
// each stored as a length byte and its characters. The audio length is the file size.
#pragma once

#include <cstdint>

#include "soundfile/record.h"

namespace soundfile {

inline constexpr std::int32_t kSigHeaderSize = 1024;

// Whether SIG headers carry the description block; the program's start turns it off.
extern bool SigDescriptionsEnabled;

// The file at Path as 1024 zero bytes.
void CreateSig(const SoundFileRecord& record);
// Format and lengths from the header; unreadable or unknown numbers give 2 channels,
// 32000 Hz, divisor 1. CurrentDescription is cleared and, while descriptions are
// enabled, filled from the header; Title is its icmt. with_description is not used.
void ReadSig(SoundFileRecord& record, std::uint8_t with_description);
// Writes the header's texts and title (and the description block when enabled) into a
// file made by CreateSig.
void CompleteSig(const SoundFileRecord& record);

}  // namespace soundfile
