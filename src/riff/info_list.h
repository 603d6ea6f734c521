// The description of a RIFF file in its LIST INFO chunk: one text sub-chunk per
// non-empty field of the DescriptionRecord, always the last chunk of the file. Texts
// are Mazovia in memory and Windows-1250 in the chunk.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/short_string.h"
#include "riff/description.h"

namespace riff {

// The rows of PolishLetterTable.
enum class LetterRow : std::uint8_t { kPlain = 0, kMazovia = 1, kCp852 = 2, kWindows1250 = 3 };

// The 18 Polish letters, Ą Ć Ę Ł Ń Ó Ś Ż Ź ą ć ę ł ń ó ś ż ź, in four code pages.
inline constexpr std::array<std::array<std::uint8_t, 18>, 4> PolishLetterTable{{
    {0x41, 0x43, 0x45, 0x4C, 0x4E, 0x4F, 0x53, 0x5A, 0x5A,  //
     0x61, 0x63, 0x65, 0x6C, 0x6E, 0x6F, 0x73, 0x7A, 0x7A},
    {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA1, 0xA0,  //
     0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA7, 0xA6},
    {0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0xBD, 0x8D,  //
     0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xBE, 0xAB},
    {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0xAF, 0x8F,  //
     0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0xBF, 0x9F},
}};

// Replaces each Polish letter of the source row by the target row's; ASCII letters and
// every other byte stay. The length does not change.
base::String255 ConvertPolishLetters(std::string_view text, LetterRow source, LetterRow target);

// Bytes a text sub-chunk takes: 0 for an empty text, else 8 + (n + 1, made even).
std::int32_t InfoTextChunkSize(std::string_view text);
// Appends a text sub-chunk (Windows-1250, terminated by 0x00) at the end of the file;
// nothing for an empty text. At most 99 characters are stored.
void AppendTextChunk(const base::String255& name, std::string_view code, std::string_view text);
// Bytes the record's LIST INFO chunk takes in a file: 12 + its text sub-chunks, 0 when
// every field is empty (no chunk is written then).
std::uint32_t InfoListSize(const DescriptionRecord& record);
// Replaces the file's LIST INFO chunk by one holding the record's non-empty fields.
// A file that is not RIFF or cannot be read is left alone, and so is one whose form
// would pass 4 GB with the list; nothing is reported.
void WriteInfoList(const base::String255& name, const DescriptionRecord& record);
// Every empty field of the record takes the other one's text: a description completed
// from a second place where it lies.
void FillEmptyFields(DescriptionRecord& record, const DescriptionRecord& from);
// Fills the fields whose sub-chunks the file has (others keep their values) and sets
// LastFileError.
void ReadInfoList(const base::String255& name, DescriptionRecord& record);

}  // namespace riff
