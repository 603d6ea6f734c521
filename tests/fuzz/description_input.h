// Descriptions made from fuzz input, and the round-trip forms of their texts.
#pragma once

#include <functional>
#include <string>

#include "fuzz_machine.h"
#include "fuzz_target.h"

namespace fuzz {

// Every field from the reader: a length byte and that many bytes, cut to the field;
// `keep` says which fields to fill (by name), `clean` may change each text.
riff::DescriptionRecord DescriptionFrom(
    Reader& reader, const std::function<bool(std::string_view name)>& keep,
    const std::function<std::string(std::string)>& clean = nullptr);

// What a text comes back as from a LIST INFO chunk: through Windows-1250 and back.
std::string ThroughInfoList(std::string_view text);
// The fields that a LIST INFO reader fills (the others are written only).
bool ReadFromInfoList(std::string_view name);

}  // namespace fuzz
