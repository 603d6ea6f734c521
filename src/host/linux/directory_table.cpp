/*
 * Keeps one directory's host names paired with DOS names across relistings. Entries live in a
 * deque and the three maps point into it, so an entry that goes away is only marked absent.
 * Refresh and Probe bring in what the host holds and pass nameless entries to NameFresh; Created
 * and Name handle names the program picks itself. A caller takes Look just before its own create
 * or delete and hands it to Synced afterwards, which spares the next Refresh a listing.
 */
#include "host/linux/directory_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace host {

DirectoryTable::DirectoryTable(std::string path) : path_(std::move(path)) {}

bool DirectoryTable::State::operator==(const State& other) const {
  if (found != other.found) return false;
  return !found ||
         (device == other.device && inode == other.inode &&
          modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}

DirectoryTable::State DirectoryTable::Look() const {
  struct stat st {};
  State state;
  state.found = stat(path_.c_str(), &st) == 0;
  if (!state.found) return state;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.modified = st.st_mtim;
  return state;
}

bool DirectoryTable::Refresh() {
  struct stat st {};
  const State now = Look();
  if (listed_ && now == seen_) return false;
  // The state is taken before the listing: a change while it is read shows next time.
  listed_ = true;
  seen_ = now;
  directory_ = now.found && stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  for (Entry& entry : entries_) entry.present = false;
  std::vector<std::string> fresh;
  if (DIR* dir = now.found ? opendir(path_.c_str()) : nullptr) {
    while (const dirent* item = readdir(dir)) {
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      const auto known = by_host_.find(std::string(name));
      if (known != by_host_.end()) known->second->present = true;
      // A known entry can be without a DOS name, when its old one passed to another entry; it is
      // then named again like a new one.
      if (known == by_host_.end() || known->second->dos.empty()) fresh.emplace_back(name);
    }
    closedir(dir);
  }
  NameFresh(fresh);
  return true;
}

void DirectoryTable::NameFresh(const std::vector<std::string>& fresh) {
  // An 8.3 name that went away and is back in another case is the same DOS name.
  for (const std::string& name : fresh) {
    if (!IsValid83(name)) continue;
    Entry* holder = ByDos(UpperAscii(name));
    // Only an absent entry holding its own upper-case name gives it up: with foo.txt gone, FOO.TXT
    // is freed before Assign runs for a new Foo.txt. An alias stays with its entry.
    if (!holder || holder->present || holder->dos != UpperAscii(holder->host)) continue;
    by_dos_.erase(holder->dos);
    aliases_.Release(holder->dos);
    holder->dos.clear();
  }
  const std::vector<std::string> dos = aliases_.Assign(fresh);
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const auto known = by_host_.find(fresh[i]);
    Entry& entry = known != by_host_.end() ? *known->second : NewEntry(fresh[i]);
    entry.dos = dos[i];
    entry.present = true;
    by_dos_[entry.dos] = &entry;
  }
}

// When `before` differs from seen_, something else changed the directory first; seen_ then stays
// old so that the next Refresh still sees a difference.
void DirectoryTable::Synced(const State& before) {
  if (!listed_ || !(before == seen_)) return;
  const State now = Look();
  if (!now.found) return;
  seen_ = now;
}

DirectoryTable::Entry* DirectoryTable::Probe(const std::string& host) {
  struct stat st {};
  // lstat does not follow links, so a dangling symlink counts as there, just as readdir lists it.
  const bool there =
      lstat((path_.ends_with('/') ? path_ + host : path_ + "/" + host).c_str(), &st) == 0;
  const auto known = by_host_.find(host);
  Entry* entry = known == by_host_.end() ? nullptr : known->second;
  if (!there) {
    if (entry) entry->present = false;
    return entry;
  }
  if (entry && !entry->dos.empty()) {
    entry->present = true;
    return entry;
  }
  NameFresh({host});
  return by_host_.at(host);
}

DirectoryTable::Entry& DirectoryTable::NewEntry(const std::string& host) {
  Entry& entry = entries_.emplace_back();
  entry.host = host;
  by_host_[host] = &entry;
  std::vector<Entry*>& same = by_upper_host_[UpperAscii(host)];
  // Kept in byte order of the host name, which lets ByHostIgnoringCase take the first present
  // entry: README comes before Readme.
  same.insert(std::upper_bound(same.begin(), same.end(), &entry,
                               [](const Entry* a, const Entry* b) { return a->host < b->host; }),
              &entry);
  return entry;
}

DirectoryTable::Entry* DirectoryTable::ByDos(const std::string& dos) {
  const auto it = by_dos_.find(dos);
  return it == by_dos_.end() ? nullptr : it->second;
}

DirectoryTable::Entry* DirectoryTable::ByHost(std::string_view host) {
  const auto it = by_host_.find(std::string(host));
  return it == by_host_.end() || !it->second->present ? nullptr : it->second;
}

DirectoryTable::Entry* DirectoryTable::ByHostIgnoringCase(const std::string& upper_host) {
  const auto it = by_upper_host_.find(upper_host);
  if (it == by_upper_host_.end()) return nullptr;
  for (Entry* entry : it->second)
    if (entry->present) return entry;
  return nullptr;
}

bool DirectoryTable::Name(Entry& entry, const std::string& dos) {
  if (entry.dos == dos) return true;
  const auto held = by_dos_.find(dos);
  if (held != by_dos_.end()) {
    Entry* holder = held->second;
    if (holder == &entry) return true;  // already one of its names
    // An 8.3 name whose file is gone passes to a new file of that very name (in another
    // case); to any other file only when the program was never given it.
    const bool gone = !holder->present && holder->dos == UpperAscii(holder->host) &&
                      UpperAscii(entry.host) == dos;
    if (holder->given && !gone) return false;
    held->second = &entry;
    // The holder is left nameless; if its file comes back, Refresh or Probe has NameFresh find it
    // a name.
    if (gone) {
      holder->dos.clear();
    } else {
      // Nobody has seen the holder's name: it can take another.
      holder->dos = aliases_.NextAlias(holder->host);
      by_dos_[holder->dos] = holder;
    }
  } else {
    aliases_.Take(dos);
    by_dos_[dos] = &entry;
  }
  // A name that was given stays, and the entry answers to both.
  if (!entry.given || entry.dos.empty()) {
    // The old name is released, as the program was never given it; a given entry instead keeps
    // entry.dos, and by_dos_ leads both names to it.
    if (!entry.dos.empty()) {
      by_dos_.erase(entry.dos);
      aliases_.Release(entry.dos);
    }
    entry.dos = dos;
  }
  return true;
}

DirectoryTable::Entry& DirectoryTable::Created(const std::string& host, const std::string& dos) {
  const auto known = by_host_.find(host);
  Entry& entry = known != by_host_.end() ? *known->second : NewEntry(host);
  // If Name refuses, an entry that already has a DOS name keeps it, and only a nameless one gets
  // an alias.
  if (!Name(entry, dos) && entry.dos.empty()) {
    entry.dos = aliases_.NextAlias(host);
    by_dos_[entry.dos] = &entry;
  }
  entry.present = true;
  // Set after Name, which would otherwise add `dos` beside the entry's unseen alias rather than
  // replace it.
  entry.given = true;
  return entry;
}

}  // namespace host
