// One host directory's names as the program sees them: the host names, their upper-case
// forms and their DOS names (8.3 names, or aliases for the others). Built from one
// listing and kept in step with the program's own creates and deletes. The names a call
// is about can be checked on the host one by one (Probe, a single lstat); the whole
// directory is listed again (Refresh) only when it changed under the program (another
// inode or modification time) and a lookup cannot be answered otherwise: a search, or a
// name the table does not hold. So when other processes write into the directory, a
// create costs what it costs alone, not a listing of everything they wrote.
//
// A DOS name the program has been given (seen in a search or the current directory, or
// used to name a file) keeps meaning the same host name until the run ends: entries are
// never dropped, a host name that went away keeps its DOS name, and new host names only
// get DOS names that are free. A given 8.3 name whose file went away passes only to a
// file of that very name in another case, never to another file's alias.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/dos_names.h"

namespace host {

class DirectoryTable {
 public:
  struct Entry {
    std::string host;     // the host name
    std::string dos;      // its DOS name, upper case
    bool present = true;  // on the host as far as the table knows
    bool given = false;   // the program has seen or used the DOS name
  };

  explicit DirectoryTable(std::string path);

  // What the host says of the directory itself.
  struct State {
    bool found = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const State& other) const;
  };
  State Look() const;

  // Lists the directory again when it is not the one last seen (never read, another
  // inode, another modification time); true when it did.
  bool Refresh();
  // After the program's own create or delete: the table stays in step with the host when
  // the directory was as last seen just before (`before`), else a later listing shows
  // what others changed.
  void Synced(const State& before);
  // Asks the host whether that host name is there now and takes the answer in: a name
  // new to the table gets its entry and a free DOS name. The entry, present or not;
  // none for a name neither there nor known.
  Entry* Probe(const std::string& host);
  // The path was a directory when last looked at.
  bool IsDirectory() const { return directory_; }

  // The entry a DOS name (upper case) belongs to, present or not.
  Entry* ByDos(const std::string& dos);
  // The present entry of exactly that host name.
  Entry* ByHost(std::string_view host);
  // The present entry whose host name is this one in another case (the first in byte
  // order when several are).
  Entry* ByHostIgnoringCase(const std::string& upper_host);

  // Gives the entry that DOS name as well: an entry that holds it and was never given it
  // moves to a fresh alias. False, and nothing changes, when a given entry holds it.
  bool Name(Entry& entry, const std::string& dos);
  // A host name the program created: its entry, present, named `dos` when that is free
  // (or held by an entry never given it), else a fresh alias.
  Entry& Created(const std::string& host, const std::string& dos);
  void Deleted(Entry& entry) { entry.present = false; }

  // Present entries, in no particular order.
  template <typename Visit>
  void ForEachPresent(Visit visit) {
    for (Entry& entry : entries_)
      if (entry.present) visit(entry);
  }

 private:
  Entry& NewEntry(const std::string& host);
  // DOS names for host names new to the table (present, without one).
  void NameFresh(const std::vector<std::string>& fresh);

  std::string path_;
  bool listed_ = false;
  bool directory_ = false;
  State seen_;                 // the directory when last listed or kept in step
  std::deque<Entry> entries_;  // stable addresses: the maps below point into it
  std::unordered_map<std::string, Entry*> by_host_;
  std::unordered_map<std::string, Entry*> by_dos_;
  std::unordered_map<std::string, std::vector<Entry*>> by_upper_host_;
  AliasAllocator aliases_;
};

}  // namespace host
