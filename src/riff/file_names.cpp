/*
 * Examines DOS names, and tests files and directories by using them: a file is opened and closed,
 * a directory made current. The tests borrow shared state, OpenMode or the current directory, and
 * put it back before they return.
 */
#include "riff/file_names.h"

#include "base/text.h"
#include "host/machine.h"
#include "runtime/file_layer.h"

namespace riff {

namespace {

bool OpensAndCloses(const base::String255& name, std::uint8_t mode) {
  const std::uint8_t saved_mode = runtime::OpenMode;
  runtime::OpenMode = mode;
  // An error left over from earlier work would otherwise be taken for a failure of this file.
  runtime::IoResult();
  runtime::DataFile file;
  runtime::Assign(file, name);
  runtime::Reset(file, 1);
  runtime::Close(file);
  runtime::OpenMode = saved_mode;
  return runtime::IoResult() == 0;
}

// The root written as drive letter, colon and backslash.
bool IsRootWithBackslash(const base::String255& directory) {
  return directory.size() == 3 && directory[1] == ':' &&
         (directory[2] == '\\' || directory[2] == '/');
}

}  // namespace

base::ShortString<4> FileExtension(const base::String255& name) {
  const std::string_view dos_name = name.view();
  // Only the part after the last separator is searched, so the dot in "C:\DIR.X\FILE" does not
  // count and the result is empty.
  const std::size_t separator = dos_name.find_last_of("\\:");
  const std::string_view file_part =
      separator == std::string_view::npos ? dos_name : dos_name.substr(separator + 1);
  const std::size_t dot = file_part.rfind('.');
  if (dot == std::string_view::npos) return {};
  // The capacity of 4 does the cutting: "page.html" gives ".HTM".
  base::ShortString<4> extension(file_part.substr(dot));
  base::UpperCaseText(extension);
  return extension;
}

bool FileExists(const base::String255& name) {
  return OpensAndCloses(name, runtime::OpenMode);
}

bool FileReadable(const base::String255& name) {
  return OpensAndCloses(name, 0);
}

bool DirectoryExists(base::String255& directory) {
  if (IsRootWithBackslash(directory)) directory.Erase(2);
  // Fetched before the change, since afterwards the former directory could no longer be asked for.
  const std::string remembered = host::dos().CurrentDirectory();
  const bool exists = host::dos().ChangeDirectory(directory.view()) == 0;
  host::dos().ChangeDirectory(remembered);
  return exists;
}

}  // namespace riff
