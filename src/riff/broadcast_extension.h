// The broadcast-wave extension chunk of a RIFF file ("bext", EBU Tech 3285): the parts
// of its fixed fields that the description record has a place for.
#pragma once

#include "base/short_string.h"
#include "riff/description.h"

namespace riff {

// The first top-level "bext" chunk of the file, if it has one, fills: icmt from its
// Description, ieng from its Originator, icrd from its OriginationDate (as YYYY-MM-DD,
// whatever separators the chunk used; a date that is no date is left out). A field
// only where the chunk holds text for it, up to the first zero byte, blanks at the end
// dropped, cut to the field's capacity; the texts are taken as Windows-1250, as LIST
// INFO texts are. OriginatorReference, OriginationTime and the rest have no field.
// Opens with the current OpenMode; LastFileError is that of the chunk search.
void ReadBextDescription(const base::String255& name, DescriptionRecord& record);

}  // namespace riff
