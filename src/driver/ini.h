// The INI reader that every INI lookup of the program uses, and the check that the INI
// file is the converter's own. Texts are Mazovia.
#pragma once

#include "base/short_string.h"

namespace driver {

// The INI file of this run: ORVAKONW.INI unless the command line names another file.
// A name without a directory is opened in the current (start-up) directory.
extern base::String255 IniFileName;

// The value of the key in the section, trimmed; empty when the file, the section or the
// key is missing. Section headers must match exactly apart from letter case; the line
// that ends a section is not tested as a header; within a section the last key wins.
// The file is opened, read and closed for every lookup; I/O errors are cleared.
void ReadIniValue(const base::String255& ini_file, const base::String255& section,
                  const base::String255& key, base::String255& value);

// The part before the first "=", trimmed and upper-cased; empty for a comment line
// (";" first) or a line without "=".
base::String255 IniKeyOfLine(const base::String255& line);
// The part after the first "=", trimmed; empty for a comment line or a line without "=".
base::String255 IniValueOfLine(const base::String255& line);

// Takes the first command-line parameter as the INI name when it has 5 or more
// characters (the choice replaces ini_file), then answers whether the file can be read
// and its "Nazwa" of section "Nazwa programu" equals expected_name, letter case aside.
// Either failure is shown to the operator in a dialog.
bool CheckIniFile(base::String255& ini_file, const base::String255& expected_name);

}  // namespace driver
