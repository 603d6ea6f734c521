// The MPEG kinds: MP2 and MP3 (a bare stream), MPG and MPS (a 44-byte WAV header, the
// stream from offset 44) and the numbered files .01 to .06 (a RIFF file whose "data"
// chunk holds the stream). The format comes from the stream's first real frame header:
// an ID3v2 tag, a RIFF WAVE wrapper of MPEG audio, junk and a cut frame are passed over.
#pragma once

#include <array>
#include <cstdint>

#include "base/mpeg_frame.h"
#include "soundfile/record.h"

namespace soundfile {

// kbit/s: the ISO/IEC 11172-3 rows for Layers I, II, III, then the ISO/IEC 13818-3
// rows for the lower sampling frequencies; entry 0 (free format) is 0.
inline constexpr const std::array<std::uint16_t, std::size_t{6}* 15>& BitRateTable =
    base::MpegBitRates;

// By mode: stereo, joint stereo, dual channel, single channel.
inline constexpr std::array<std::uint16_t, 4> ModeChannels{2, 2, 2, 1};

// Fills the record from the first real frame header of the file at Path (where the
// kind's stream starts when no header there is confirmed by the next one): Kind, Title "Bez
// opisu", the rates, Channels, BitRate (256 for free format and invalid indices), the
// word counts. MPEG-2 streams get RateDivisor 2, MPEG 2.5 streams 4. Header bytes that
// cannot be read count as 0; the failure is in LastFileError. With with_description 1
// the description is read too (LIST INFO for MPS, the .DAT file otherwise).
void ReadMpeg(FileKind kind, SoundFileRecord& record, std::uint8_t with_description);
// The file at Path as 4 zero bytes.
void CreateMp2(const SoundFileRecord& record);
// The file at Path as 44 zero bytes (MPG and MPS).
void CreateMpg(const SoundFileRecord& record);

}  // namespace soundfile
