// File-name helpers shared by the driver and the sound-file library.
#pragma once

#include "base/short_string.h"

namespace riff {

// From the last "." of the name part (after the last backslash or colon) on, dot
// included, at most 4 characters, upper-cased; empty when the name part has no dot.
base::ShortString<4> FileExtension(const base::String255& name);
// The file opens with the file layer's current OpenMode and closes without error;
// pending I/O errors are cleared before and after.
bool FileExists(const base::String255& name);
// The same test with read access only, for files that are only ever read.
bool FileReadable(const base::String255& name);
// A 3-character name (C:\) is first shortened to C: in the caller's string; then the
// directory is made current and the former current directory restored.
bool DirectoryExists(base::String255& directory);

}  // namespace riff
