/*
 * Keeps a small DOS file system, its open files and its memory budget in maps, so a test can run
 * host code and then inspect what it left behind. Names go through Resolve, which turns them into
 * upper-case full paths, the keys of nodes_. A handle holds such a key and a position, not a node,
 * so reads and writes look the file up again. File calls write to the log first, then let an
 * injected failure answer, and only then look at the name or handle. The helpers that set up a
 * test skip the log, the injected failures and the disk space count.
 */
#include "fakes/fake_dos.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/dos_names.h"

namespace fakes {

namespace {

using host::kErrorAccessDenied;
using host::kErrorFileNotFound;
using host::kErrorInvalidHandle;
using host::kErrorNoMoreFiles;
using host::kErrorPathNotFound;

constexpr int kFirstHandle = 5;  // 0..4 are the standard devices on DOS
// An entry with one of these bits is listed only when the search asks for that bit; read-only and
// archive never hide an entry.
constexpr std::uint8_t kSpecialEntries =
    host::attr::kHidden | host::attr::kSystem | host::attr::kVolumeId | host::attr::kDirectory;

// The root keeps its backslash and other directories have none: "C:\A" gives "C:\", while "C:\A\B"
// gives "C:\A".
std::string ParentKey(const std::string& key) {
  const std::size_t slash = key.rfind('\\');
  return slash == 2 ? key.substr(0, 3) : key.substr(0, slash);
}

}  // namespace

FakeDos::FakeDos() {
  AddDrive('C');
}

FakeDos::~FakeDos() {
  // Blocks the code under test never freed are still listed here, so a leak seen by a test does
  // not outlive the fake.
  for (const auto& [block, size] : allocations) std::free(block);
}

// A missing parent is reported in error, but the key is still filled in, which lets AddFile and
// AddDirectory use names whose directories do not exist yet. Only a name the walk itself refuses
// comes back with no key and no components.
FakeDos::Resolved FakeDos::Resolve(std::string_view name, bool aliases) const {
  Resolved out;
  const host::DosWalk walk = host::PlanDosWalk(name, current_drive_, current_);
  out.drive = walk.drive;
  if (walk.error) {
    out.error = walk.error;
    return out;
  }
  out.components = walk.components;
  out.key = host::UpperAscii(host::FormatDosPath(out.drive, out.components));
  if (!out.components.empty()) {
    // A bare drive ("C:") names its current directory but gives no name to search for.
    out.last = walk.last;
    const Node* parent = Find(ParentKey(out.key));
    if (!parent || !parent->directory) out.error = kErrorPathNotFound;
    // A long name's alias names it, except for a create, which makes the name given.
    if (parent && aliases && !Find(out.key)) {
      // An exact name wins over an alias. Only the last component is compared with aliases; last
      // itself keeps the spelling the caller gave.
      for (const auto& [key, dos] : Children(ParentKey(out.key)))
        if (dos == host::UpperAscii(out.last)) out.key = key;
    }
  }
  // As a walk through the directories finds them: a name on the way that is not a
  // directory is a missing path, even when a later ".." leaves it again.
  std::vector<std::string> walked = walk.start;
  // The last step is left out because it may name something that does not exist yet. With a file
  // F.TXT in A, "A\F.TXT\..\B" fails at F.TXT although its key is just that of A\B.
  for (std::size_t i = 0; i + 1 < walk.steps.size() && !out.error; ++i) {
    const std::string& component = walk.steps[i];
    if (component == ".") continue;
    if (component == "..") {
      walked.pop_back();
      continue;
    }
    walked.push_back(component);
    const Node* node = Find(host::UpperAscii(host::FormatDosPath(out.drive, walked)));
    if (!node || !node->directory) out.error = kErrorPathNotFound;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> FakeDos::Children(
    const std::string& parent_key) const {
  // The closing backslash keeps "C:\AB" from passing as a child of "C:\A". The sorted keys put
  // everything below the parent in one run, which ends at the first key without the prefix.
  const std::string prefix = parent_key.size() == 3 ? parent_key : parent_key + "\\";
  std::vector<std::string> keys;
  std::vector<std::string> names;
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix);
       ++it) {
    // Skips the root, whose key equals its own prefix, and anything deeper, which has another
    // backslash after the prefix.
    if (it->first.size() == prefix.size() ||
        it->first.find('\\', prefix.size()) != std::string::npos)
      continue;
    keys.push_back(it->first);
    names.push_back(it->second.name);
  }
  // The DOS names are matched to the keys by index, so keys and names must grow together.
  const std::vector<std::string> dos = host::DosNamesOf(names);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < keys.size(); ++i) out.emplace_back(keys[i], dos[i]);
  return out;
}

// Expects a key as Resolve makes it, in upper case; a name as typed may miss.
FakeDos::Node* FakeDos::Find(const std::string& key) {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

const FakeDos::Node* FakeDos::Find(const std::string& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

FakeDos::Handle* FakeDos::FindHandle(int handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

// Every failure waiting for this kind of call counts it; the first one whose turn it is
// gives the code, and each one whose turn it is is used up.
bool FakeDos::Injects(Call call, std::uint16_t& code) {
  bool fails = false;
  for (Injected& entry : injected_) {
    // The countdown drops only when the kind of call matches, because the first test cuts the
    // second off.
    if (entry.call != call || --entry.countdown > 0) continue;
    if (!fails) code = entry.code;
    fails = true;
  }
  std::erase_if(injected_, [](const Injected& entry) { return entry.countdown <= 0; });
  return fails;
}

// Counts from 1, starting with the next call of that kind: with nth 2 the first call takes the
// countdown to 1 and passes, the second takes it to 0 and fails.
void FakeDos::FailCall(Call call, int nth, std::uint16_t code) {
  injected_.push_back({call, nth, code});
}

void FakeDos::Resize(Node& node, std::size_t size) {
  // Only the difference is charged or given back: going from 10 bytes to 4 frees 6. When disk_free
  // is unset, space is not counted.
  if (disk_free) {
    if (size > node.bytes.size())
      *disk_free -= size - node.bytes.size();
    else
      *disk_free += node.bytes.size() - size;
  }
  // Added bytes are zero, so a gap left by a seek past the end reads back as zeros once a write
  // has filled in behind it.
  node.bytes.resize(size, '\0');
}

std::uint16_t FakeDos::Create(std::string_view name, int& handle) {
  log.push_back("Create " + std::string(name));
  std::uint16_t code = 0;
  if (Injects(Call::kCreate, code)) return code;
  const Resolved where = Resolve(name, false);
  if (where.error) return where.error;
  if (where.components.empty()) return kErrorAccessDenied;
  Node* node = Find(where.key);
  // Refused before anything changes, so the old contents survive.
  if (node && (node->directory || (node->attributes & host::attr::kReadOnly)))
    return kErrorAccessDenied;
  // An existing file keeps its stored name and attributes and loses only its bytes.
  if (!node) {
    node = &nodes_[where.key];
    node->name = where.last;
    node->attributes = host::attr::kArchive;
  }
  Resize(*node, 0);
  // Takes the lowest free number: with 5 and 7 open, the next handle is 6.
  handle = kFirstHandle;
  while (handles_.contains(handle)) ++handle;
  handles_[handle] = {where.key, host::Access::kReadWrite, 0};
  return 0;
}

std::uint16_t FakeDos::Open(std::string_view name, host::Access access, int& handle) {
  log.push_back("Open " + std::string(name) + " " + std::to_string(static_cast<int>(access)));
  std::uint16_t code = 0;
  if (Injects(Call::kOpen, code)) return code;
  const Resolved where = Resolve(name);
  if (where.error) return where.error;
  const Node* node = Find(where.key);
  if (!node) return kErrorFileNotFound;
  // A bare drive ends here too, since what it names is a directory.
  if (node->directory) return kErrorAccessDenied;
  if ((node->attributes & host::attr::kReadOnly) && access != host::Access::kRead)
    return kErrorAccessDenied;
  handle = kFirstHandle;
  while (handles_.contains(handle)) ++handle;
  handles_[handle] = {where.key, access, 0};
  return 0;
}

std::uint16_t FakeDos::Close(int handle) {
  log.push_back("Close " + std::to_string(handle));
  std::uint16_t code = 0;
  // An injected failure leaves the handle open, so the same handle can be closed again.
  if (Injects(Call::kClose, code)) return code;
  return handles_.erase(handle) ? 0 : kErrorInvalidHandle;
}

std::uint16_t FakeDos::Read(int handle, void* buffer, std::uint32_t count, std::uint32_t& done) {
  log.push_back("Read " + std::to_string(handle) + " " + std::to_string(count));
  // Cleared before the first check, so a failed read reports no bytes.
  done = 0;
  std::uint16_t code = 0;
  if (Injects(Call::kRead, code)) return code;
  Handle* h = FindHandle(handle);
  if (!h) return kErrorInvalidHandle;
  if (h->access == host::Access::kWrite) return kErrorAccessDenied;
  const Node* node = Find(h->key);
  // Delete does not close handles, so an open handle can outlive its file; it then counts as
  // invalid.
  if (!node) return kErrorInvalidHandle;
  // Reading at or past the end succeeds with done at 0. Near the end the count is cut: 10 bytes,
  // position 8 and count 5 give 2.
  if (h->position < node->bytes.size())
    done = std::min<std::uint32_t>(count, node->bytes.size() - h->position);
  if (done) std::memcpy(buffer, node->bytes.data() + h->position, done);
  h->position += done;
  return 0;
}

std::uint16_t FakeDos::Write(int handle, const void* buffer, std::uint32_t count,
                             std::uint32_t& done) {
  log.push_back("Write " + std::to_string(handle) + " " + std::to_string(count));
  done = 0;
  std::uint16_t code = 0;
  if (Injects(Call::kWrite, code)) return code;
  Handle* h = FindHandle(handle);
  if (!h) return kErrorInvalidHandle;
  if (h->access == host::Access::kRead) return kErrorAccessDenied;
  Node* node = Find(h->key);
  if (!node) return kErrorInvalidHandle;
  // Added in 64 bits so that a large position plus count cannot wrap round to a small end.
  std::uint64_t end = std::uint64_t{h->position} + count;
  // A full disk shortens the write and still returns 0, as DOS does. With 10 bytes, 4 free,
  // position 8 and count 20, the end drops from 28 to 14 and done is 6, so callers must compare
  // done with count.
  if (disk_free && end > node->bytes.size() + *disk_free)
    end = std::max<std::uint64_t>(node->bytes.size() + *disk_free, h->position);
  done = static_cast<std::uint32_t>(end - h->position);
  if (end > node->bytes.size()) Resize(*node, end);
  if (done) std::memcpy(node->bytes.data() + h->position, buffer, done);
  h->position += done;
  return 0;
}

std::uint16_t FakeDos::Seek(int handle, std::uint32_t position) {
  log.push_back("Seek " + std::to_string(handle) + " " + std::to_string(position));
  std::uint16_t code = 0;
  if (Injects(Call::kSeek, code)) return code;
  Handle* h = FindHandle(handle);
  if (!h) return kErrorInvalidHandle;
  // The position is not checked against the file's size.
  h->position = position;
  return 0;
}

std::uint16_t FakeDos::Tell(int handle, std::uint32_t& position) {
  log.push_back("Tell " + std::to_string(handle));
  // Needs only the handle, so it still answers after the file is deleted, and no failure can be
  // injected here.
  Handle* h = FindHandle(handle);
  if (!h) return kErrorInvalidHandle;
  position = h->position;
  return 0;
}

std::uint16_t FakeDos::Size(int handle, std::uint32_t& size) {
  log.push_back("Size " + std::to_string(handle));
  std::uint16_t code = 0;
  if (Injects(Call::kSize, code)) return code;
  Handle* h = FindHandle(handle);
  const Node* node = h ? Find(h->key) : nullptr;
  // Covers both an unknown handle and one whose file is gone.
  if (!node) return kErrorInvalidHandle;
  size = static_cast<std::uint32_t>(node->bytes.size());
  return 0;
}

std::uint16_t FakeDos::Truncate(int handle) {
  log.push_back("Truncate " + std::to_string(handle));
  std::uint16_t code = 0;
  if (Injects(Call::kTruncate, code)) return code;
  Handle* h = FindHandle(handle);
  Node* node = h ? Find(h->key) : nullptr;
  if (!node) return kErrorInvalidHandle;
  if (h->access == host::Access::kRead) return kErrorAccessDenied;
  // The cut is made at the handle's position, so callers seek first: position 4 in a 10-byte file
  // keeps the first 4 bytes.
  Resize(*node, h->position);
  return 0;
}

std::uint16_t FakeDos::Delete(std::string_view name) {
  log.push_back("Delete " + std::string(name));
  std::uint16_t code = 0;
  if (Injects(Call::kDelete, code)) return code;
  const Resolved where = Resolve(name);
  if (where.error) return where.error;
  Node* node = where.components.empty() ? nullptr : Find(where.key);  // a root is no file
  if (!node) return kErrorFileNotFound;
  if (node->directory || (node->attributes & host::attr::kReadOnly)) return kErrorAccessDenied;
  // Emptied first so that its space returns to disk_free before the node disappears. Handles still
  // holding this key reach a new file if one is later created under the same name.
  Resize(*node, 0);
  nodes_.erase(where.key);
  return 0;
}

std::uint16_t FakeDos::FindFirst(std::string_view pattern, std::uint8_t attributes,
                                 host::SearchRec& search) {
  log.push_back("FindFirst " + std::string(pattern) + " " + std::to_string(attributes));
  // Emptied before any check, so after a failed search FindNext finds nothing left over from an
  // earlier one.
  search = {};
  // "." and ".." are never listed: only the directory they stand in must exist.
  const std::optional<host::DosPath> parsed = host::ParseDosName(pattern);
  if (parsed && !parsed->components.empty() &&
      (parsed->components.back() == "." || parsed->components.back() == "..")) {
    // Keeps everything up to the last separator and adds a dummy name, so Resolve checks just the
    // directory: "A\.." becomes "A\X". A plain "." leaves nothing before it, and "X" is looked up
    // in the current directory.
    const std::string_view parent = pattern.substr(0, pattern.find_last_of("\\/:") + 1);
    const std::uint16_t error = Resolve(std::string(parent) + "X").error;
    return error ? error : kErrorNoMoreFiles;
  }
  const Resolved where = Resolve(pattern);
  if (where.error) return where.error;
  if (where.components.empty()) return kErrorNoMoreFiles;
  for (const auto& [key, name] : Children(ParentKey(where.key))) {
    const Node& node = nodes_.at(key);
    if (!host::MatchesPattern(name, where.last)) continue;
    // With wildcards the stored name must match as well as the DOS name.
    if (host::HasWildcards(where.last) && !host::HostNameMatchesPattern(node.name, where.last))
      continue;
    // Without wildcards the pattern is a name, which must be this entry's whole name.
    if (!host::HasWildcards(where.last) && !host::SameNameIgnoringCase(name, where.last) &&
        !host::SameNameIgnoringCase(node.name, where.last))
      continue;
    // Drops an entry that has a special bit the caller did not ask for: a hidden directory stays
    // out when only kDirectory is given, because kHidden is left over.
    if (node.attributes & kSpecialEntries & ~attributes) continue;
    search.pending.push_back(
        {name, node.attributes, static_cast<std::uint32_t>(node.bytes.size())});
  }
  // Sorted by DOS name, since the keys come in the order of the stored names, which can differ.
  std::sort(search.pending.begin(), search.pending.end(),
            [](const host::DirEntry& a, const host::DirEntry& b) { return a.name < b.name; });
  if (search.pending.empty()) return kErrorNoMoreFiles;
  // The whole result is gathered now and FindNext only steps through it, so files made or deleted
  // during a search do not change it. Entry 0 is handed out here, hence next starts at 1.
  search.found = search.pending[0];
  search.next = 1;
  return 0;
}

std::uint16_t FakeDos::FindNext(host::SearchRec& search) {
  log.push_back("FindNext");
  if (search.next >= search.pending.size()) return kErrorNoMoreFiles;
  search.found = search.pending[search.next++];
  return 0;
}

std::string FakeDos::CurrentDirectory() {
  return host::FormatDosPath(current_drive_, current_[current_drive_]);
}

std::uint16_t FakeDos::ChangeDirectory(std::string_view path) {
  log.push_back("ChangeDirectory " + std::string(path));
  const Resolved where = Resolve(path);
  if (where.error) return where.error;
  const Node* node = Find(where.key);
  if (!node || !node->directory) return kErrorPathNotFound;
  // Reached only when the directory exists, so a failure moves nothing. The drive changes along
  // with the directory, and other drives keep their own current directories.
  current_drive_ = where.drive;
  current_[where.drive].clear();
  for (const std::string& component : where.components)
    current_[where.drive].push_back(host::UpperAscii(component));
  return 0;
}

void* FakeDos::Allocate(std::uint32_t size) {
  log.push_back("Allocate " + std::to_string(size));
  // A block must fit both the largest free block and the total, which also keeps the two
  // subtractions below from going under zero.
  if (size > max_avail || size > mem_avail) return nullptr;
  // A request for 0 bytes still gets a real block, so null means failure alone.
  void* block = std::malloc(size ? size : 1);
  if (!block) return nullptr;
  allocations[block] = size;
  mem_avail -= size;
  max_avail -= size;
  return block;
}

void FakeDos::Free(void* block, std::uint32_t size) {
  log.push_back("Free " + std::to_string(size));
  auto it = allocations.find(block);
  if (it == allocations.end()) return;  // not ours: leave it, the test sees the log
  std::free(block);
  allocations.erase(it);
  // The counters grow by the size the caller passes, not by the one recorded in allocations.
  mem_avail += size;
  max_avail += size;
}

// Walks a path with forward slashes from the program's directory. From "C:\APP\BIN\P.EXE",
// "../data/x.txt" goes to "C:\APP" and then "C:\APP\DATA\X.TXT". The result is empty if nothing
// exists there.
std::string FakeDos::InstalledFileName(std::string_view relative) {
  const std::size_t backslash = program_name.rfind('\\');
  if (backslash == std::string::npos) return {};
  std::string directory = program_name.substr(0, backslash);
  std::string_view rest = relative;
  while (!rest.empty()) {
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    const std::string_view part = rest.substr(0, slash);
    // The last part has no slash after it, so the step is capped at what remains.
    rest.remove_prefix(std::min(slash + 1, rest.size()));
    if (part == "..") {
      const std::size_t up = directory.rfind('\\');
      if (up == std::string::npos) return {};  // above the root
      directory.erase(up);
    } else if (!part.empty() && part != ".") {
      directory += "\\" + host::UpperAscii(part);
    }
  }
  return Exists(directory) ? directory : std::string();
}

bool FakeDos::MayRunAsCode(int handle) {
  const Handle* open = FindHandle(handle);
  if (!open) return false;
  // Both sides are compared as resolved keys, so another spelling or an alias of the same file
  // still matches. Relative names follow the current directory at the time of this call.
  for (const std::string& name : untrusted_code)
    if (Resolve(name).key == open->key) return false;
  return true;
}

std::string FakeDos::ParamStr(int index) const {
  if (index == 0) return program_name;
  if (index < 0 || index > ParamCount()) return {};
  // Index 0 was the program name, so parameter 1 is params[0].
  return params[static_cast<std::size_t>(index - 1)];
}

void FakeDos::Exit(std::uint16_t code) {
  log.push_back("Exit " + std::to_string(code));
  // Thrown rather than ending the process, so the code under test stops here and the test can
  // catch the exit code.
  throw host::ProcessExit{code};
}

void FakeDos::AddDrive(char letter) {
  const char drive = host::UpperAscii(std::string(1, letter))[0];
  // Creates an empty entry, meaning the root, and leaves an existing current directory alone.
  // AddFile and AddDirectory take an entry here as proof that the drive exists.
  current_[drive];
  // Resolve looks for the parent of a name, so the root needs a node of its own.
  Node& root = nodes_[host::FormatDosPath(drive, {})];
  root.directory = true;
  root.attributes = host::attr::kDirectory;
}

void FakeDos::MakeDirectories(const Resolved& where) {
  std::vector<std::string> prefix;
  // Stops before the last component: "C:\A\B\F.TXT" makes A and A\B only.
  for (std::size_t i = 0; i + 1 < where.components.size(); ++i) {
    prefix.push_back(where.components[i]);
    Node& node = nodes_[host::UpperAscii(host::FormatDosPath(where.drive, prefix))];
    // An empty name marks a node that the lookup above has just created; existing ones are kept as
    // they are.
    if (node.name.empty()) node = {where.components[i], true, host::attr::kDirectory, {}};
  }
}

void FakeDos::AddDirectory(std::string_view name) {
  Resolved where = Resolve(name);
  // The error from Resolve is not used, since missing parents are about to be made. Empty
  // components cover both a root and a name that was refused.
  if (!current_.contains(where.drive) || where.components.empty()) return;
  where.components.push_back("x");  // make the directory itself as a parent
  MakeDirectories(where);
}

void FakeDos::AddFile(std::string_view name, std::string_view bytes, std::uint8_t attributes) {
  const Resolved where = Resolve(name);
  if (!current_.contains(where.drive) || where.components.empty()) return;
  MakeDirectories(where);
  Node& node = nodes_[where.key];
  // Replaces the whole node, so an earlier file's bytes and attributes are gone.
  node = {where.last, false, attributes, std::string(bytes)};
}

std::optional<std::string> FakeDos::FileBytes(std::string_view name) const {
  const Node* node = Find(Resolve(name).key);
  // An empty file gives an empty string, which a test can tell from no file.
  if (!node || node->directory) return std::nullopt;
  return node->bytes;
}

void FakeDos::SetReadOnly(std::string_view name, bool read_only) {
  Node* node = Find(Resolve(name).key);
  if (!node) return;
  node->attributes = read_only ? (node->attributes | host::attr::kReadOnly)
                               : (node->attributes & ~host::attr::kReadOnly);
}

void FakeDos::SetAttributes(std::string_view name, std::uint8_t attributes) {
  // Replaces all the bits at once. Whether the node is a directory is held in its own flag, so
  // that does not change.
  if (Node* node = Find(Resolve(name).key)) node->attributes = attributes;
}

bool FakeDos::Exists(std::string_view name) const {
  // True for directories as well as files; a refused name has an empty key, which finds nothing.
  return Find(Resolve(name).key) != nullptr;
}

}  // namespace fakes
