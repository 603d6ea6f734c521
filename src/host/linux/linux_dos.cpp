#include "host/linux/linux_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "host/dos_names.h"
#include "host/linux/posix_io.h"

namespace host {

namespace {

constexpr int kFirstHandle = 5;  // 0..4 are the standard devices on DOS
constexpr std::uint8_t kSpecialEntries =
    attr::kHidden | attr::kSystem | attr::kVolumeId | attr::kDirectory;

std::string JoinHost(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// A host name up to its last dot (a leading dot is no extension's).
std::string_view HostStem(std::string_view host_name) {
  const std::size_t dot = host_name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? host_name : host_name.substr(0, dot);
}

bool HasLowerCaseExtension(std::string_view host_name) {
  const std::string_view stem = HostStem(host_name);
  if (stem.size() == host_name.size()) return false;
  const std::string_view extension = host_name.substr(stem.size() + 1);
  return std::any_of(extension.begin(), extension.end(),
                     [](char c) { return c >= 'a' && c <= 'z'; }) &&
         std::none_of(extension.begin(), extension.end(),
                      [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsAlias(const DirectoryTable::Entry& entry) {
  return entry.dos != UpperAscii(entry.host);
}

bool GoneFromPath(int error) {
  return error == ENOENT || error == ENOTDIR;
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

// Root may write anything, so for root a file without any write permission bit counts
// as read-only, as DOS would have it. For others an open for writing fails by itself.
bool ReadOnlyForRoot(const struct stat& st) {
  static const bool root = geteuid() == 0;
  return root && (st.st_mode & 0222) == 0;
}

// Read-only means this process may not write the file.
bool IsReadOnly(const std::string& path, const struct stat& st) {
  return access(path.c_str(), W_OK) != 0 || ReadOnlyForRoot(st);
}

std::uint8_t AttributesOf(const std::string& host_name, const std::string& path,
                          const struct stat& st) {
  std::uint8_t attributes = S_ISDIR(st.st_mode) ? attr::kDirectory : attr::kArchive;
  if (host_name.starts_with('.')) attributes |= attr::kHidden;
  if (IsReadOnly(path, st)) attributes |= attr::kReadOnly;
  return attributes;
}

std::uint64_t MachineMemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit)
    if (key == "MemAvailable:") return kib * 1024;
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  return pages > 0 ? static_cast<std::uint64_t>(pages) * sysconf(_SC_PAGESIZE) : 0;
}

// What this process may still allocate: the machine's available memory, and no more than
// its address-space limit leaves beside what it already maps.
std::uint64_t MemAvailableBytes() {
  const std::uint64_t machine = MachineMemAvailable();
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return machine;
  std::ifstream statm("/proc/self/statm");
  std::uint64_t mapped_pages = 0;
  if (!(statm >> mapped_pages)) return machine;
  const std::uint64_t mapped = mapped_pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t room = limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
  return std::min(machine, room);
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

std::optional<std::vector<std::string>> ShownOnlyFromEnvironment() {
  const char* file = std::getenv("ZARYSEK_ONLY");
  if (!file) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> paths;
  for (std::string path; std::getline(in, path, '\0');)
    if (!path.empty()) paths.push_back(std::move(path));
  if (!in.eof())
    std::fprintf(stderr, "zarysek: ZARYSEK_ONLY=%s cannot be read: no search shows any file\n",
                 file);
  return in.eof() ? paths : std::vector<std::string>{};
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

std::uint16_t ReadErrnoToDos(int error) {
  return error == EIO ? kErrorReadFault : ErrnoToDos(error);
}

LinuxDos::LinuxDos(const DriveTable& drives, const std::string& host_directory,
                   std::vector<std::string> args)
    : args_(std::move(args)) {
  for (const auto& [letter, root] : drives) {
    char real[PATH_MAX];
    drives_[letter] = realpath(root.c_str(), real) ? std::string(real) : root;
    current_[letter];
  }
  char drive = 0;
  std::vector<std::string> components;
  if (Locate(host_directory, drive, components)) {
    current_drive_ = drive;
    current_[drive] = std::move(components);
  } else {
    outside_drives_ = true;  // never shown as another directory, such as C:'s root
  }
  // ParamStr(0): the program's own file as DOS gives it, a full name through the drive
  // table; empty when no drive reaches it.
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  std::vector<std::string> program_components;
  if (!failed) program_directory_ = program.parent_path().string();
  if (!failed && Locate(program.string(), drive, program_components))
    program_name_ = ShownName(drive, program_components);
}

std::string LinuxDos::InstalledFileName(std::string_view relative) {
  if (program_directory_.empty()) return {};
  char real[PATH_MAX];
  const std::string path = program_directory_ + "/" + std::string(relative);
  if (!realpath(path.c_str(), real)) return {};
  char drive = 0;
  std::vector<std::string> components;
  if (!Locate(real, drive, components)) return {};
  return ShownName(drive, components);
}

namespace {

// Nobody but this user or root may have made or changed it, nor put another in its place.
bool OwnedAndKept(const struct stat& st, bool directory) {
  const uid_t owner = st.st_uid;
  if (owner != geteuid() && owner != 0) return false;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return directory && (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

bool LinuxDos::MayRunAsCode(int handle) {
  const auto it = files_.find(handle);
  if (it == files_.end()) return false;
  struct stat st {};
  if (fstat(it->second.fd, &st) != 0 || !S_ISREG(st.st_mode) || !OwnedAndKept(st, false))
    return false;
  // The directories the file really lies in, up to the root, as the kernel names them.
  std::error_code failed;
  std::filesystem::path at =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(it->second.fd), failed);
  if (failed || !at.is_absolute()) return false;
  while (at.has_relative_path()) {
    at = at.parent_path();
    if (stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !OwnedAndKept(st, true)) return false;
  }
  return true;
}

// A host path seen through the drive whose root holds most of it.
bool LinuxDos::Locate(const std::string& host_path, char& drive,
                      std::vector<std::string>& components) const {
  std::size_t best = 0;
  for (const auto& [letter, root] : drives_) {
    const bool inside = root == "/" || host_path == root || host_path.starts_with(root + "/");
    if (!inside || (best && root.size() <= best)) continue;
    best = std::max<std::size_t>(root.size(), 1);
    drive = letter;
    components = SplitHostPath(host_path.substr(root.size()));
  }
  return best > 0;
}

// The DOS name of a place on a drive, each component by the DOS name its directory's
// table holds, given as a directory's is (no output is ever named after it).
std::string LinuxDos::ShownName(char drive, const std::vector<std::string>& components) {
  std::vector<std::string> shown;
  std::vector<std::string> walked;
  for (const std::string& component : components) {
    DirectoryTable& table = Table(HostPathOf(drive, walked));
    DirectoryTable::Entry* entry = table.ByHost(component);
    if (!entry && table.Refresh()) entry = table.ByHost(component);
    shown.push_back(entry ? Give(*entry, Purpose::kDirectory), entry->dos : UpperAscii(component));
    walked.push_back(component);
  }
  return FormatDosPath(drive, shown);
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

DirectoryTable& LinuxDos::Table(const std::string& host_directory) {
  std::unique_ptr<DirectoryTable>& table = tables_[host_directory];
  if (!table) {
    table = std::make_unique<DirectoryTable>(host_directory);
    table->Refresh();
  }
  return *table;
}

LinuxDos::Match LinuxDos::Give(DirectoryTable::Entry& entry, Purpose purpose) {
  entry.given = true;
  // A file's alias: outputs named by it elsewhere are named after this file.
  if (purpose != Purpose::kDirectory && IsAlias(entry)) {
    const std::string stem = entry.dos.substr(0, entry.dos.find('.'));
    origins_.try_emplace(
        stem, Origin{std::string(HostStem(entry.host)), HasLowerCaseExtension(entry.host)});
  }
  return {&entry, entry.host, false};
}

// In this order: a DOS name the program was given here; for a file, an alias the
// program was given anywhere, standing for its host stem with this extension; a DOS
// name of the table; the host name itself; the host name in another case. A create
// never reaches a file through an alias the program was not given for it.
LinuxDos::Match LinuxDos::LookUp(DirectoryTable& table, const std::string& component,
                                 Purpose purpose) {
  const std::string upper = UpperAscii(component);
  const std::size_t dot = upper.find('.');
  const auto origin =
      purpose == Purpose::kDirectory ? origins_.end() : origins_.find(upper.substr(0, dot));
  const bool has_origin = origin != origins_.end();
  DirectoryTable::Entry* named = table.ByDos(upper);
  // A valid 8.3 name that went away may be back in another case (below); a create makes
  // it again under its own host name, never under another file's.
  if (named && named->given && (named->present || IsAlias(*named) || purpose == Purpose::kCreate)) {
    if (purpose == Purpose::kCreate && has_origin &&
        !SameNameIgnoringCase(HostStem(named->host), origin->second.stem))
      return {nullptr, {}, true};
    return Give(*named, purpose);
  }
  if (has_origin) {
    std::string host = origin->second.stem;
    if (dot != std::string::npos) {
      const std::string_view extension = std::string_view(component).substr(dot + 1);
      host +=
          '.' + (origin->second.lower_extension ? LowerAscii(extension) : std::string(extension));
    }
    // Only the very name: "TWIN.WAV" beside the output of "Twin.mp2" is another file's.
    DirectoryTable::Entry* entry = table.ByHost(host);
    if (!entry) return {nullptr, host, false};
    if (!table.Name(*entry, upper)) return {nullptr, {}, true};
    return Give(*entry, purpose);
  }
  if (named && named->present && !(purpose == Purpose::kCreate && IsAlias(*named)))
    return Give(*named, purpose);
  // A file reached by its host name takes the DOS name it was reached by, which another
  // file held only as long as the program had not been given it.
  DirectoryTable::Entry* entry = table.ByHost(component);
  if (!entry) entry = table.ByHostIgnoringCase(upper);
  if (!entry) return {nullptr, component, false};
  if (IsValid83(component) && table.Name(*entry, upper)) return Give(*entry, purpose);
  return {entry, entry->host, false};
}

// The last component's lookup, with the names concerned asked of the host instead of
// listing the directory: the host name a create would reach through the table is probed
// (another process may have removed it), and so is a name to open that the table does
// not hold; a new name to create is asked by the create itself. The directory is listed
// again, when it changed, only where the table cannot answer: a file to open that is
// neither in it nor there by its very name, or an 8.3 name whose file went away (it may
// be back in another case). A file made meanwhile by another process under another case
// of a new name is seen at the next listing; the name the program creates means its own
// file, the other one gets an alias.
LinuxDos::Match LinuxDos::Verified(DirectoryTable& table, const std::string& component,
                                   Purpose purpose) {
  Match match = LookUp(table, component, purpose);
  if (match.refused) return match;
  const bool known = match.entry && match.entry->present;
  if (known && purpose != Purpose::kCreate) return match;  // the open itself checks
  // A name new to the table is asked of the host by the create itself (it makes the file
  // only where none is, else takes what another process made there as a create takes any
  // file of its name), without a look-up first that waits on the directory's lock while
  // other processes create in it.
  if (purpose == Purpose::kCreate && !match.entry) return match;
  const std::string host = match.entry ? match.entry->host : match.host;
  DirectoryTable::Entry* probed = table.Probe(host);
  if (probed && probed->present) return match.entry ? match : LookUp(table, component, purpose);
  const bool answered = purpose == Purpose::kCreate && !(match.entry && !IsAlias(*match.entry));
  if (!answered && table.Refresh()) return LookUp(table, component, purpose);
  return match;
}

LinuxDos::Resolved LinuxDos::Resolve(std::string_view name, Purpose purpose, bool fresh) {
  return ResolvePath(PlanDosWalk(name, current_drive_, current_), purpose, fresh);
}

// `fresh`: every directory on the way is compared with the host first, for a retry after
// the host said that a name the tables hold is gone.
LinuxDos::Resolved LinuxDos::ResolvePath(const DosWalk& walk, Purpose purpose, bool fresh) {
  Resolved out;
  out.drive = walk.drive;
  out.components = walk.start;
  out.exists = walk.error == 0;
  for (std::size_t i = 0; i < walk.steps.size(); ++i) {
    const std::string& component = walk.steps[i];
    out.table = nullptr;
    if (component == "." || component == "..") {
      // Below a file even "." and ".." are a missing path, as any name below a file is.
      if (!Table(HostPathOf(out.drive, out.components)).IsDirectory()) {
        out.error = kErrorPathNotFound;
        return out;
      }
      if (component == "..") out.components.pop_back();
      continue;
    }
    const bool last = i + 1 == walk.steps.size() && !walk.error;
    const Purpose wanted = last ? purpose : Purpose::kDirectory;
    DirectoryTable& table = Table(HostPathOf(out.drive, out.components));
    if (fresh) table.Refresh();
    Match match =
        last && !fresh ? Verified(table, component, wanted) : LookUp(table, component, wanted);
    // What the table does not know may have come since it was read.
    const bool recheck = !fresh && !match.refused && !(match.entry && match.entry->present);
    if (recheck && !last && table.Refresh()) match = LookUp(table, component, wanted);
    const bool found = match.entry && match.entry->present;
    if (match.refused) out.error = kErrorAccessDenied;
    // A name below a file is a missing path, as one in a missing directory is.
    if (!found && (!last || !table.IsDirectory())) out.error = kErrorPathNotFound;
    if (out.error) return out;
    out.exists = found;
    out.components.push_back(match.host);
    out.table = &table;
    out.dos = UpperAscii(component);
  }
  if (walk.error) {
    out.error = walk.error;  // no name, no such drive, or a ".." above the root
    out.table = nullptr;
  }
  return out;
}

std::optional<std::string> LinuxDos::HostPath(std::string_view name) {
  const Resolved where = Resolve(name, Purpose::kFile);
  if (where.error) return std::nullopt;
  return HostPathOf(where.drive, where.components);
}

void LinuxDos::ShowOnly(const std::vector<std::string>& host_paths) {
  show_only_ = true;
  for (const std::string& path : host_paths) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) continue;
    struct stat st {};
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    shown_[{st.st_dev, st.st_ino}].insert(path.substr(slash + 1));
  }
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
      WriteAll(file.fd, file.buffer.get() + file.dirty_begin, file.dirty_end - file.dirty_begin,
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

std::uint16_t LinuxDos::Attach(int fd, Access access, const struct stat& st, int& handle) {
  handle = kFirstHandle;
  while (files_.contains(handle)) ++handle;
  OpenFile& file = files_[handle];
  file.fd = fd;
  file.access = access;
  file.inode = {st.st_dev, st.st_ino};
  file.buffer.reset(new char[kBufferSize]);
  file.generation = Generation(file);
  return 0;
}

// Makes the file new, or opens and empties the regular file of that name. A symbolic
// link is replaced, not followed, and a file with other names (a hard link) is left to
// them: the name gets a file of its own, so the create reaches nothing but this output.
std::uint16_t LinuxDos::CreateHostFile(const std::string& path, int& fd, struct stat& st,
                                       bool& created) {
  created = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = true;
      if (fstat(fd, &st) == 0) return 0;
      const int error = errno;
      close(fd);
      return ErrnoToDos(error);
    }
    if (errno != EEXIST) return ErrnoToDos(errno, true);
    fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) continue;  // gone in between
    if (fd < 0 && errno == ELOOP) {
      if (unlink(path.c_str()) != 0 && errno != ENOENT) return ErrnoToDos(errno);
      continue;
    }
    if (fd < 0) return ErrnoToDos(errno);
    std::uint16_t refused = 0;
    if (fstat(fd, &st) == 0) {
      if (!S_ISREG(st.st_mode) || ReadOnlyForRoot(st))
        refused = kErrorAccessDenied;
      else if (st.st_nlink > 1 && unlink(path.c_str()) == 0)
        refused = kErrorFileNotFound;  // the other names keep their file; try again
      else if (ftruncate(fd, 0) != 0)
        refused = ErrnoToDos(errno);
    } else {
      refused = ErrnoToDos(errno);
    }
    if (refused == 0) return 0;
    close(fd);
    fd = -1;
    if (refused != kErrorFileNotFound) return refused;
  }
  return kErrorAccessDenied;
}

bool LinuxDos::LeadsToWhatWasCreated(const std::string& path, const struct stat& st) const {
  const auto it = created_.find(path);
  return it == created_.end() || it->second == std::pair{st.st_dev, st.st_ino};
}

std::uint16_t LinuxDos::Create(std::string_view name, int& handle) {
  FlushAll();
  for (const bool fresh : {false, true}) {
    const Resolved where = Resolve(name, Purpose::kCreate, fresh);
    if (where.error) return where.error;
    if (where.components.empty() || !where.table) return kErrorAccessDenied;
    const std::string path = HostPathOf(where.drive, where.components);
    int fd = -1;
    struct stat st {};
    bool created = false;
    const DirectoryTable::State before = where.table->Look();
    const std::uint16_t code = CreateHostFile(path, fd, st, created);
    if (code == kErrorPathNotFound && !fresh) continue;
    if (code) return code;
    where.table->Created(where.components.back(), where.dos);
    if (created) where.table->Synced(before);
    created_[path] = {st.st_dev, st.st_ino};
    Attach(fd, Access::kReadWrite, st, handle);
    files_[handle].generation = ++Generation(files_[handle]);  // emptied
    return 0;
  }
  return kErrorPathNotFound;
}

// Only regular files open, so that a FIFO cannot stall the run nor a device feed it
// forever; a device may still take writes (/dev/null, /dev/full). Writing never goes
// through a symbolic link.
std::uint16_t LinuxDos::Open(std::string_view name, Access access, int& handle) {
  FlushAll();
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const bool writes = access != Access::kRead;
  const int flags =
      kFlags[static_cast<int>(access) % 3] | O_NONBLOCK | O_CLOEXEC | (writes ? O_NOFOLLOW : 0);
  for (const bool fresh : {false, true}) {
    const Resolved where = Resolve(name, Purpose::kFile, fresh);
    if (where.error) return where.error;
    if (!where.exists) return kErrorFileNotFound;
    const std::string path = HostPathOf(where.drive, where.components);
    const int fd = open(path.c_str(), flags);
    if (fd < 0 && GoneFromPath(errno) && !fresh) continue;
    if (fd < 0) return writes && errno == ELOOP ? kErrorAccessDenied : ErrnoToDos(errno);
    struct stat st {};
    std::uint16_t refused = 0;
    if (fstat(fd, &st) != 0) {
      refused = ErrnoToDos(errno);
    } else if (LeadsToWhatWasCreated(path, st)) {
      if (S_ISREG(st.st_mode))
        refused = writes && ReadOnlyForRoot(st) ? kErrorAccessDenied : 0;
      else if ((S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && access == Access::kWrite)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      else
        refused = kErrorAccessDenied;
    } else {
      refused = kErrorAccessDenied;
    }
    if (refused) {
      close(fd);
      return refused;
    }
    return Attach(fd, access, st, handle);
  }
  return kErrorFileNotFound;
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
      std::memcpy(out + done, file.buffer.get() + offset, n);
      done += static_cast<std::uint32_t>(n);
      file.position += n;
      continue;
    }
    if (!Flush(file)) return ReportFailure(file, false);
    const std::size_t remaining = count - done;
    const bool direct = remaining >= kBufferSize;
    const ssize_t n = direct ? ReadAll(file.fd, out + done, remaining, position)
                             : ReadAll(file.fd, file.buffer.get(), kBufferSize, position);
    if (n < 0) return ReadErrnoToDos(errno);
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

// A short write that crosses a multiple of kBufferSize goes in as two, so that a file
// written from start to end is handed to the system in whole, aligned windows: a write
// that begins or ends inside a page of the page cache costs the kernel far more (an
// 11.5 MB WAV in 64 KiB pieces took 5.8 ms at offset 44, 3.5 ms aligned).
std::uint16_t LinuxDos::WriteBuffered(OpenFile& file, const char* in, std::uint32_t count,
                                      std::uint32_t& done) {
  const std::uint64_t boundary = (file.position / kBufferSize + 1) * kBufferSize;
  if (count >= kBufferSize || file.position + count <= boundary)
    return WriteWindow(file, in, count, done);
  const auto head = static_cast<std::uint32_t>(boundary - file.position);
  if (const std::uint16_t code = WriteWindow(file, in, head, done); code != 0 || done < head)
    return code;
  std::uint32_t rest = 0;
  const std::uint16_t code = WriteWindow(file, in + head, count - head, rest);
  done += rest;
  return code;
}

std::uint16_t LinuxDos::WriteWindow(OpenFile& file, const char* in, std::uint32_t count,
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
  std::memcpy(file.buffer.get() + offset, in, count);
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
  for (const bool fresh : {false, true}) {
    const Resolved where = Resolve(name, Purpose::kFile, fresh);
    if (where.error) return where.error;
    if (!where.exists || where.components.empty() || !where.table) return kErrorFileNotFound;
    const std::string path = HostPathOf(where.drive, where.components);
    // The name goes, never what a link points to.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (GoneFromPath(errno) && !fresh) continue;
      return ErrnoToDos(errno);
    }
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(path, st)) ||
        !LeadsToWhatWasCreated(path, st))
      return kErrorAccessDenied;
    const DirectoryTable::State before = where.table->Look();
    if (unlink(path.c_str()) != 0) return ErrnoToDos(errno);
    created_.erase(path);
    if (DirectoryTable::Entry* entry = where.table->ByHost(where.components.back()))
      where.table->Deleted(*entry);
    where.table->Synced(before);
    return 0;
  }
  return kErrorFileNotFound;
}

// Only regular files and directories are found: a FIFO, a device or a link to one is no
// sound file. A pattern with wildcards must match the host name itself too, so that an
// alias never widens it.
std::uint16_t LinuxDos::FindFirst(std::string_view pattern, std::uint8_t attributes,
                                  SearchRec& search) {
  FlushAll();  // sizes as the program's own writes left them
  search = {};
  const DosWalk walk = PlanDosWalk(pattern, current_drive_, current_, true);
  const Resolved where = ResolvePath(walk, Purpose::kDirectory, false);
  if (where.error) return where.error;  // a missing drive or path, whatever the last part
  const std::string& wanted = walk.last;
  if (wanted.empty() || wanted == "." || wanted == "..") return kErrorNoMoreFiles;
  const std::string directory = HostPathOf(where.drive, where.components);
  struct stat directory_state {};
  if (stat(directory.c_str(), &directory_state) != 0 || !S_ISDIR(directory_state.st_mode))
    return kErrorPathNotFound;
  DirectoryTable& table = Table(directory);
  // Only the files of a share, when the run was given one (ShowOnly).
  const auto shown = shown_.find({directory_state.st_dev, directory_state.st_ino});
  const bool restricted = show_only_ && (shown != shown_.end() || shown_.empty());
  std::vector<DirectoryTable::Entry*> named;
  if (HasWildcards(wanted)) {
    table.Refresh();  // a search sees the directory as it is now
    table.ForEachPresent([&](DirectoryTable::Entry& entry) {
      if (MatchesPattern(entry.dos, wanted) && HostNameMatchesPattern(entry.host, wanted))
        named.push_back(&entry);
    });
  } else if (const Match match = Verified(table, wanted, Purpose::kFile);
             match.entry && match.entry->present) {
    named.push_back(match.entry);
  }
  for (DirectoryTable::Entry* entry : named) {
    if (restricted && (shown == shown_.end() || !shown->second.contains(entry->host))) continue;
    const std::string path = JoinHost(directory, entry->host);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) continue;
    const std::uint8_t found = AttributesOf(entry->host, path, st);
    if (found & kSpecialEntries & ~attributes) continue;
    Give(*entry, S_ISDIR(st.st_mode) ? Purpose::kDirectory : Purpose::kFile);
    const auto size = std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), UINT32_MAX);
    search.pending.push_back({entry->dos, found, static_cast<std::uint32_t>(size)});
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

// Once shown, each component's name keeps meaning its directory, whatever is created
// beside it later.
std::string LinuxDos::CurrentDirectory() {
  if (outside_drives_) return {};
  return ShownName(current_drive_, current_[current_drive_]);
}

std::uint16_t LinuxDos::ChangeDirectory(std::string_view path) {
  const Resolved where = Resolve(path, Purpose::kDirectory);
  if (where.error || !where.exists || !IsDirectory(HostPathOf(where.drive, where.components)))
    return kErrorPathNotFound;
  current_drive_ = where.drive;
  current_[where.drive] = where.components;
  outside_drives_ = false;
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
  if (index == 0) return program_name_;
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
