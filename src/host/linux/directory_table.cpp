#include "host/linux/directory_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace host {

DirectoryTable::DirectoryTable(std::string path) : path_(std::move(path)) {}

bool DirectoryTable::Refresh() {
  struct stat st {};
  const bool found = stat(path_.c_str(), &st) == 0;
  const bool same = found ? found_ && st.st_dev == device_ && st.st_ino == inode_ &&
                                st.st_mtim.tv_sec == modified_.tv_sec &&
                                st.st_mtim.tv_nsec == modified_.tv_nsec
                          : !found_;
  if (listed_ && same) return false;
  // The state is taken before the listing: a change while it is read shows next time.
  listed_ = true;
  found_ = found;
  directory_ = found && S_ISDIR(st.st_mode);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  modified_ = st.st_mtim;
  for (Entry& entry : entries_) entry.present = false;
  std::vector<std::string> fresh;
  if (DIR* dir = found ? opendir(path_.c_str()) : nullptr) {
    while (const dirent* item = readdir(dir)) {
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      const auto known = by_host_.find(std::string(name));
      if (known != by_host_.end()) known->second->present = true;
      if (known == by_host_.end() || known->second->dos.empty()) fresh.emplace_back(name);
    }
    closedir(dir);
  }
  // An 8.3 name that went away and is back in another case is the same DOS name.
  for (const std::string& name : fresh) {
    if (!IsValid83(name)) continue;
    Entry* holder = ByDos(UpperAscii(name));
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
    by_dos_[entry.dos] = &entry;
  }
  return true;
}

void DirectoryTable::Synced() {
  struct stat st {};
  if (!listed_ || stat(path_.c_str(), &st) != 0) return;
  found_ = true;
  directory_ = S_ISDIR(st.st_mode);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  modified_ = st.st_mtim;
}

DirectoryTable::Entry& DirectoryTable::NewEntry(const std::string& host) {
  Entry& entry = entries_.emplace_back();
  entry.host = host;
  by_host_[host] = &entry;
  std::vector<Entry*>& same = by_upper_host_[UpperAscii(host)];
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
    // An 8.3 name whose file is gone passes to the new file of that name.
    const bool gone = !holder->present && holder->dos == UpperAscii(holder->host);
    if (holder->given && !gone) return false;
    held->second = &entry;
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
  if (!entry.given) {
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
  if (!Name(entry, dos) && entry.dos.empty()) {
    entry.dos = aliases_.NextAlias(host);
    by_dos_[entry.dos] = &entry;
  }
  entry.present = true;
  entry.given = true;
  return entry;
}

}  // namespace host
