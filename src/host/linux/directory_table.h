// One host directory's names as the program sees them: the host names, their upper-case
// forms and their DOS names (8.3 names, or aliases for the others). Built from one
// listing, kept in step with the program's own creates and deletes, and read again when
// the directory changed under the program (another inode or modification time), so that
// a lookup costs no system call and never lists the directory again by itself.
//
// A DOS name the program has been given (seen in a search or the current directory, or
// used to name a file) keeps meaning the same host name until the run ends: entries are
// never dropped, a host name that went away keeps its DOS name, and new host names only
// get DOS names that are free.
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

  // Lists the directory again when it is not the one last seen (never read, another
  // inode, another modification time); true when it did.
  bool Refresh();
  // The directory's state after the program's own create or delete: its own doing.
  void Synced();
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

  std::string path_;
  bool listed_ = false;
  bool found_ = false;  // the path existed when last looked at
  bool directory_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec modified_{};
  std::deque<Entry> entries_;  // stable addresses: the maps below point into it
  std::unordered_map<std::string, Entry*> by_host_;
  std::unordered_map<std::string, Entry*> by_dos_;
  std::unordered_map<std::string, std::vector<Entry*>> by_upper_host_;
  AliasAllocator aliases_;
};

}  // namespace host
