#include "host/linux/linux_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "host/dos_names.h"

namespace host {

namespace {

constexpr int kFirstHandle = 5;  // 0..4 are the standard devices on DOS
constexpr std::uint8_t kSpecialEntries =
    attr::kHidden | attr::kSystem | attr::kVolumeId | attr::kDirectory;

struct HostEntry {
  std::string host_name;
  std::string dos_name;
};

// A directory's entries with their DOS names, in host-name order; empty when unreadable.
std::vector<HostEntry> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  const std::vector<std::string> dos_names = DosNamesOf(names);
  std::vector<HostEntry> out;
  for (std::size_t i = 0; i < names.size(); ++i) out.push_back({names[i], dos_names[i]});
  return out;
}

std::string JoinHost(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// The host entry a DOS component names: the exact host name first, then the DOS name
// (which covers aliases), then the host name in any case.
std::optional<std::string> LookUp(const std::string& directory, const std::string& component) {
  struct stat st;
  if (stat(JoinHost(directory, component).c_str(), &st) == 0) return component;
  const std::vector<HostEntry> entries = ListDirectory(directory);
  for (const HostEntry& e : entries)
    if (SameNameIgnoringCase(e.dos_name, component)) return e.host_name;
  for (const HostEntry& e : entries)
    if (SameNameIgnoringCase(e.host_name, component)) return e.host_name;
  return std::nullopt;
}

// Host names may hold any byte but '/', so a host path is split on '/' alone.
std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Read-only means this process may not write the file. Root may write anything, so for
// root a file without any write permission bit counts as read-only, as DOS would have it.
bool IsReadOnly(const std::string& path, const struct stat& st) {
  if (access(path.c_str(), W_OK) != 0) return true;
  return geteuid() == 0 && (st.st_mode & 0222) == 0;
}

std::uint8_t AttributesOf(const std::string& host_name, const std::string& path,
                          const struct stat& st) {
  std::uint8_t attributes = S_ISDIR(st.st_mode) ? attr::kDirectory : attr::kArchive;
  if (host_name.starts_with('.')) attributes |= attr::kHidden;
  if (IsReadOnly(path, st)) attributes |= attr::kReadOnly;
  return attributes;
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

std::uint64_t MemAvailableBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit)
    if (key == "MemAvailable:") return kib * 1024;
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  return pages > 0 ? static_cast<std::uint64_t>(pages) * sysconf(_SC_PAGESIZE) : 0;
}

// pwrite until everything is written; false with errno set on a failure or a full disk.
bool WriteAll(int fd, const char* data, std::size_t count, std::uint64_t offset,
              std::size_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t n = pwrite(fd, data + written, count - written, offset + written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// pread until `count` bytes or the end of the file; -1 with errno on a failure.
ssize_t ReadAll(int fd, char* data, std::size_t count, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, data + got, count - got, offset + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

DriveTable DriveTableFromEnvironment() {
  DriveTable drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("ZARYSEK_DRIVE_") + letter;
    const char* value = std::getenv(variable.c_str());
    if (value && *value) drives[letter] = value;
  }
  if (!drives.contains('C')) drives['C'] = "/";
  return drives;
}

std::uint16_t ErrnoToDos(int error, bool path_missing) {
  static constexpr struct {
    int error;
    std::uint16_t code;
  } kTable[] = {
      {ENOENT, kErrorFileNotFound},       {ENOTDIR, kErrorPathNotFound},
      {ENAMETOOLONG, kErrorPathNotFound}, {ELOOP, kErrorPathNotFound},
      {EMFILE, kErrorTooManyOpenFiles},   {ENFILE, kErrorTooManyOpenFiles},
      {EACCES, kErrorAccessDenied},       {EROFS, kErrorAccessDenied},
      {EISDIR, kErrorAccessDenied},       {EPERM, kErrorAccessDenied},
      {ETXTBSY, kErrorAccessDenied},      {EBADF, kErrorInvalidHandle},
      {ENOSPC, kErrorWriteFault},         {EDQUOT, kErrorWriteFault},
      {EFBIG, kErrorWriteFault},          {EIO, kErrorWriteFault},
  };
  if (error == ENOENT && path_missing) return kErrorPathNotFound;
  for (const auto& row : kTable)
    if (row.error == error) return row.code;
  return kErrorGeneralFailure;
}

LinuxDos::LinuxDos(DriveTable drives, const std::string& host_directory,
                   std::vector<std::string> args)
    : args_(std::move(args)) {
  for (auto& [letter, root] : drives) {
    char real[PATH_MAX];
    drives_[letter] = realpath(root.c_str(), real) ? std::string(real) : root;
    current_[letter];
  }
  // The working directory seen through the drive whose root holds most of it.
  std::size_t best = 0;
  for (const auto& [letter, root] : drives_) {
    const bool inside =
        root == "/" || host_directory == root || host_directory.starts_with(root + "/");
    if (!inside || (best && root.size() <= best)) continue;
    best = std::max<std::size_t>(root.size(), 1);
    current_drive_ = letter;
    current_[letter] = SplitHostPath(host_directory.substr(root.size()));
  }
}

LinuxDos::~LinuxDos() {
  FlushAll();
  for (auto& [handle, file] : files_) close(file.fd);
}

std::string LinuxDos::HostPathOf(char drive, const std::vector<std::string>& components) const {
  std::string path = drives_.at(drive);
  for (const std::string& component : components) path = JoinHost(path, component);
  return path;
}

LinuxDos::Resolved LinuxDos::Resolve(std::string_view name) const {
  Resolved out;
  const std::optional<DosPath> path = ParseDosName(name);
  out.drive = path && path->drive ? path->drive : current_drive_;
  if (!path || !drives_.contains(out.drive)) {
    out.error = kErrorPathNotFound;
    return out;
  }
  if (!path->absolute) out.components = current_.at(out.drive);
  out.exists = true;
  for (std::size_t i = 0; i < path->components.size(); ++i) {
    const std::string& component = path->components[i];
    if (component == ".") continue;
    if (component == "..") {
      if (out.components.empty()) out.error = kErrorPathNotFound;
      if (out.error) return out;
      out.components.pop_back();
      continue;
    }
    const std::string directory = HostPathOf(out.drive, out.components);
    const std::optional<std::string> found = LookUp(directory, component);
    const bool last = i + 1 == path->components.size();
    // A name on the way must be a directory: a file there is a missing path, as on DOS.
    if (!last && (!found || !IsDirectory(JoinHost(directory, *found))))
      out.error = kErrorPathNotFound;
    if (out.error) return out;
    out.exists = found.has_value();
    out.components.push_back(found.value_or(component));
  }
  return out;
}

std::optional<std::string> LinuxDos::HostPath(std::string_view name) {
  const Resolved where = Resolve(name);
  if (where.error) return std::nullopt;
  return HostPathOf(where.drive, where.components);
}

// Handles and their buffers. At most one handle of an inode holds unflushed bytes: every
// call flushes the other handles of its inode first, and a window that another handle's
// writes may have overtaken (its generation moved on) is dropped before it is used.

std::uint16_t LinuxDos::Begin(int handle, OpenFile*& file, bool for_write) {
  auto it = files_.find(handle);
  if (it == files_.end()) return kErrorInvalidHandle;
  file = &it->second;
  for (auto& [other_handle, other] : files_)
    if (other_handle != handle && other.inode == file->inode) Flush(other);
  if (file->generation != Generation(*file)) Drop(*file);
  if (file->failed_errno) return ReportFailure(*file, for_write);
  return 0;
}

std::uint16_t LinuxDos::ReportFailure(OpenFile& file, bool as_short_write) {
  const int error = file.failed_errno;
  file.failed_errno = 0;
  // A full disk shows as a short count, as DOS reports it, when the caller is writing.
  if (as_short_write && (error == ENOSPC || error == EDQUOT)) return 0;
  return ErrnoToDos(error);
}

bool LinuxDos::Flush(OpenFile& file) {
  if (file.dirty_end == file.dirty_begin) return true;
  std::size_t written = 0;
  const bool ok =
      WriteAll(file.fd, file.buffer.data() + file.dirty_begin, file.dirty_end - file.dirty_begin,
               file.start + file.dirty_begin, written);
  file.generation = ++Generation(file);
  file.dirty_begin = file.dirty_end = 0;
  if (ok) return true;
  file.failed_errno = errno;
  Drop(file);  // the window no longer matches the file
  return false;
}

// An empty window is in step with any file.
void LinuxDos::Drop(OpenFile& file) {
  file.length = 0;
  file.dirty_begin = file.dirty_end = 0;
  file.start = file.position;
  file.generation = Generation(file);
}

void LinuxDos::FlushAll() {
  for (auto& [handle, file] : files_) Flush(file);
}

std::uint16_t LinuxDos::Attach(int fd, Access access, int& handle) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return ErrnoToDos(error);
  }
  handle = kFirstHandle;
  while (files_.contains(handle)) ++handle;
  OpenFile& file = files_[handle];
  file.fd = fd;
  file.access = access;
  file.inode = {st.st_dev, st.st_ino};
  file.buffer.resize(kBufferSize);
  file.generation = Generation(file);
  return 0;
}

std::uint16_t LinuxDos::Create(std::string_view name, int& handle) {
  FlushAll();
  const Resolved where = Resolve(name);
  if (where.error) return where.error;
  if (where.components.empty()) return kErrorAccessDenied;
  const std::string path = HostPathOf(where.drive, where.components);
  struct stat st;
  if (where.exists && stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(path, st)))
    return kErrorAccessDenied;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToDos(errno, true);
  const std::uint16_t code = Attach(fd, Access::kReadWrite, handle);
  if (code == 0) files_[handle].generation = ++Generation(files_[handle]);  // emptied
  return code;
}

std::uint16_t LinuxDos::Open(std::string_view name, Access access, int& handle) {
  FlushAll();
  const Resolved where = Resolve(name);
  if (where.error) return where.error;
  if (!where.exists) return kErrorFileNotFound;
  const std::string path = HostPathOf(where.drive, where.components);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrnoToDos(errno);
  if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
  if (access != Access::kRead && IsReadOnly(path, st)) return kErrorAccessDenied;
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const int fd = open(path.c_str(), kFlags[static_cast<int>(access) % 3] | O_CLOEXEC);
  if (fd < 0) return ErrnoToDos(errno);
  return Attach(fd, access, handle);
}

std::uint16_t LinuxDos::Close(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return kErrorInvalidHandle;
  OpenFile& file = it->second;
  Flush(file);
  int error = file.failed_errno;
  if (close(file.fd) != 0 && !error) error = errno;
  files_.erase(it);
  return error ? ErrnoToDos(error) : 0;
}

std::uint16_t LinuxDos::ReadBuffered(OpenFile& file, char* out, std::uint32_t count,
                                     std::uint32_t& done) {
  while (done < count) {
    const std::uint64_t position = file.position;
    if (position >= file.start && position < file.start + file.length) {
      const std::size_t offset = position - file.start;
      const std::size_t n = std::min<std::size_t>(count - done, file.length - offset);
      std::memcpy(out + done, file.buffer.data() + offset, n);
      done += static_cast<std::uint32_t>(n);
      file.position += n;
      continue;
    }
    if (!Flush(file)) return ReportFailure(file, false);
    const std::size_t remaining = count - done;
    const bool direct = remaining >= kBufferSize;
    const ssize_t n = direct ? ReadAll(file.fd, out + done, remaining, position)
                             : ReadAll(file.fd, file.buffer.data(), kBufferSize, position);
    if (n < 0) return ErrnoToDos(errno);
    if (direct) {
      done += static_cast<std::uint32_t>(n);
      file.position += static_cast<std::uint64_t>(n);
      return 0;
    }
    file.start = position;
    file.length = static_cast<std::size_t>(n);
    if (n == 0) break;  // end of the file
  }
  return 0;
}

std::uint16_t LinuxDos::Read(int handle, void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  OpenFile* file = nullptr;
  if (const std::uint16_t code = Begin(handle, file, false)) return code;
  if (file->access == Access::kWrite) return kErrorAccessDenied;
  return ReadBuffered(*file, static_cast<char*>(buffer), count, done);
}

std::uint16_t LinuxDos::WriteBuffered(OpenFile& file, const char* in, std::uint32_t count,
                                      std::uint32_t& done) {
  const std::uint64_t position = file.position;
  const bool fits = position >= file.start && position <= file.start + file.length &&
                    position + count <= file.start + kBufferSize;
  if (!fits) {
    if (!Flush(file)) return ReportFailure(file, true);
    if (count >= kBufferSize) {
      std::size_t written = 0;
      const bool ok = WriteAll(file.fd, in, count, position, written);
      const int error = errno;
      ++Generation(file);
      done = static_cast<std::uint32_t>(written);
      file.position += written;
      Drop(file);
      if (ok || error == ENOSPC || error == EDQUOT) return 0;  // full disk: a short count
      return ErrnoToDos(error);
    }
    Drop(file);
  }
  const std::size_t offset = position - file.start;
  std::memcpy(file.buffer.data() + offset, in, count);
  const bool clean = file.dirty_end == file.dirty_begin;
  file.dirty_begin = clean ? offset : std::min(file.dirty_begin, offset);
  file.dirty_end = clean ? offset + count : std::max<std::size_t>(file.dirty_end, offset + count);
  file.length = std::max<std::size_t>(file.length, offset + count);
  file.position += count;
  done = count;
  return 0;
}

std::uint16_t LinuxDos::Write(int handle, const void* buffer, std::uint32_t count,
                              std::uint32_t& done) {
  done = 0;
  OpenFile* file = nullptr;
  if (const std::uint16_t code = Begin(handle, file, true)) return code;
  if (file->access == Access::kRead) return kErrorAccessDenied;
  if (count == 0) return 0;
  return WriteBuffered(*file, static_cast<const char*>(buffer), count, done);
}

std::uint16_t LinuxDos::Seek(int handle, std::uint32_t position) {
  OpenFile* file = nullptr;
  if (const std::uint16_t code = Begin(handle, file, false)) return code;
  file->position = position;
  return 0;
}

std::uint16_t LinuxDos::Tell(int handle, std::uint32_t& position) {
  OpenFile* file = nullptr;
  if (const std::uint16_t code = Begin(handle, file, false)) return code;
  position = static_cast<std::uint32_t>(std::min<std::uint64_t>(file->position, UINT32_MAX));
  return 0;
}

std::uint16_t LinuxDos::Size(int handle, std::uint32_t& size) {
  OpenFile* file = nullptr;
  if (const std::uint16_t code = Begin(handle, file, false)) return code;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return ErrnoToDos(errno);
  std::uint64_t bytes = static_cast<std::uint64_t>(st.st_size);
  if (file->dirty_end > file->dirty_begin) bytes = std::max(bytes, file->start + file->dirty_end);
  size = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, UINT32_MAX));
  return 0;
}

std::uint16_t LinuxDos::Truncate(int handle) {
  OpenFile* file = nullptr;
  if (const std::uint16_t code = Begin(handle, file, false)) return code;
  if (file->access == Access::kRead) return kErrorAccessDenied;
  if (!Flush(*file)) return ReportFailure(*file, false);
  const int result = ftruncate(file->fd, static_cast<off_t>(file->position));
  const int error = errno;
  ++Generation(*file);
  Drop(*file);
  return result == 0 ? 0 : ErrnoToDos(error);
}

std::uint16_t LinuxDos::Delete(std::string_view name) {
  FlushAll();
  const Resolved where = Resolve(name);
  if (where.error) return where.error;
  if (!where.exists || where.components.empty()) return kErrorFileNotFound;
  const std::string path = HostPathOf(where.drive, where.components);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrnoToDos(errno);
  if (S_ISDIR(st.st_mode) || IsReadOnly(path, st)) return kErrorAccessDenied;
  return unlink(path.c_str()) == 0 ? 0 : ErrnoToDos(errno);
}

std::uint16_t LinuxDos::FindFirst(std::string_view pattern, std::uint8_t attributes,
                                  SearchRec& search) {
  FlushAll();  // sizes as the program's own writes left them
  search = {};
  const std::optional<DosPath> parsed = ParseDosName(pattern);
  Resolved where = Resolve(pattern);
  if (where.error) return where.error;
  if (!parsed || parsed->components.empty() || where.components.empty()) return kErrorNoMoreFiles;
  const std::string& wanted = parsed->components.back();
  where.components.pop_back();
  const std::string directory = HostPathOf(where.drive, where.components);
  if (!IsDirectory(directory)) return kErrorPathNotFound;
  for (const HostEntry& entry : ListDirectory(directory)) {
    const bool named = MatchesPattern(entry.dos_name, wanted) ||
                       (!HasWildcards(wanted) && SameNameIgnoringCase(entry.host_name, wanted));
    const std::string path = JoinHost(directory, entry.host_name);
    struct stat st;
    if (!named || stat(path.c_str(), &st) != 0) continue;
    const std::uint8_t found = AttributesOf(entry.host_name, path, st);
    if (found & kSpecialEntries & ~attributes) continue;
    const auto size = std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), UINT32_MAX);
    search.pending.push_back({entry.dos_name, found, static_cast<std::uint32_t>(size)});
  }
  std::sort(search.pending.begin(), search.pending.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return FindNext(search);
}

std::uint16_t LinuxDos::FindNext(SearchRec& search) {
  if (search.next >= search.pending.size()) return kErrorNoMoreFiles;
  search.found = search.pending[search.next++];
  return 0;
}

std::string LinuxDos::CurrentDirectory() {
  std::vector<std::string> shown;
  std::vector<std::string> walked;
  for (const std::string& component : current_[current_drive_]) {
    std::string name = UpperAscii(component);
    for (const HostEntry& entry : ListDirectory(HostPathOf(current_drive_, walked)))
      if (entry.host_name == component) name = entry.dos_name;
    shown.push_back(name);
    walked.push_back(component);
  }
  return FormatDosPath(current_drive_, shown);
}

std::uint16_t LinuxDos::ChangeDirectory(std::string_view path) {
  const Resolved where = Resolve(path);
  if (where.error || !where.exists || !IsDirectory(HostPathOf(where.drive, where.components)))
    return kErrorPathNotFound;
  current_drive_ = where.drive;
  current_[where.drive] = where.components;
  return 0;
}

Date LinuxDos::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint16_t>(local.tm_year + 1900),
          static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday),
          static_cast<std::uint8_t>(local.tm_wday)};
}

// The host does not fragment the heap the way DOS does: the largest block is all of it.
std::uint64_t LinuxDos::MaxAvail() {
  return MemAvailableBytes();
}

std::uint64_t LinuxDos::MemAvail() {
  return MemAvailableBytes();
}

void* LinuxDos::Allocate(std::uint32_t size) {
  return std::malloc(size ? size : 1);
}

void LinuxDos::Free(void* block, std::uint32_t /*size*/) {
  std::free(block);
}

int LinuxDos::ParamCount() const {
  return args_.empty() ? 0 : static_cast<int>(args_.size()) - 1;
}

std::string LinuxDos::ParamStr(int index) const {
  if (index < 0 || index >= static_cast<int>(args_.size())) return {};
  return args_[static_cast<std::size_t>(index)];
}

void LinuxDos::Exit(std::uint16_t code) {
  FlushAll();
  for (auto& [handle, file] : files_) close(file.fd);
  files_.clear();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace host
