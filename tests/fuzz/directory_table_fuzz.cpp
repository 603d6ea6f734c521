// The Linux DOS's name tables under changes from outside, against a simple model: a
// sequence of the program's creates, deletes, opens and searches, mixed with files made,
// removed and renamed behind its back in the same real directory. What must hold:
// - a create writes one file, the one its name means afterwards, and no other file
//   changes; a delete removes one file, the one its name meant, and nothing else;
// - a name the program was given keeps meaning its host file while that file is there;
// - a name the program deleted means nothing until a file of that very name (in any
//   case), or the file it meant, is made again;
// - a search lists every file once, under a name that is not empty, and each name opens
//   the file listed.
//
// Input: operations of two bytes (what, which), a rename three (what, from, to). The
// names come from small pools of DOS names and host names, 8.3 names in several cases,
// long names and literal aliases among them.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "fuzz_target.h"
#include "host/dos_names.h"
#include "host/linux/linux_dos.h"

namespace {

using fuzz::Expect;
namespace fs = std::filesystem;

constexpr const char* kDosNames[] = {"A.WAV",        "B.WAV", "LONGNA~1.WAV", "LONGNA~2.WAV",
                                     "LONGNA~3.WAV", "A.MP2", "LONGNA~1.MP2", "LONGNA~2.MP2"};
constexpr const char* kHostNames[] = {
    "A.WAV",         "a.wav",         "A.wav",         "B.WAV",        "b.wav",
    "long name.wav", "long namf.wav", "LONGNA~1.WAV",  "LONGNA~2.WAV", "longna~1.wav",
    "A.MP2",         "a.mp2",         "long name.mp2", "LONGNA~1.MP2"};
constexpr std::size_t kOperations = 48;

// Regular files of the directory and what they hold.
using Snapshot = std::map<std::string, std::string>;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Model {
 public:
  Model() {
    std::string pattern = (fs::temp_directory_path() / "zarysek-table-XXXXXX").string();
    Expect(mkdtemp(pattern.data()) != nullptr, "no temporary directory");
    root_ = pattern;
    dos_ = std::make_unique<host::LinuxDos>(host::DriveTable{{'C', root_.string()}}, root_.string(),
                                            std::vector<std::string>{});
  }
  ~Model() {
    dos_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  void Create(const std::string& dos) {
    const Snapshot before = Files();
    int handle = -1;
    if (dos_->Create("C:\\" + dos, handle) != 0) {
      Expect(Files() == before, "a refused create changed files: " + dos);
      return;
    }
    const std::string tag = "program " + std::to_string(++tags_);
    std::uint32_t done = 0;
    dos_->Write(handle, tag.data(), static_cast<std::uint32_t>(tag.size()), done);
    dos_->Close(handle);
    const Snapshot after = Files();
    std::string written;
    for (const auto& [host, bytes] : after) {
      const auto old = before.find(host);
      if (bytes == tag) {
        Expect(written.empty(), "a create wrote two files: " + dos);
        written = host;
      } else {
        Expect(old != before.end() && old->second == bytes, "a create changed " + host);
      }
    }
    for (const auto& [host, bytes] : before)
      Expect(after.contains(host), "a create of " + dos + " removed " + host);
    Expect(!written.empty(), "a create wrote nothing: " + dos);
    Expect(HostNameOf(dos) == written, "the file written is not the file " + dos + " means");
    meaning_[dos] = written;
    deleted_.erase(dos);
  }

  void Delete(const std::string& dos) {
    const Snapshot before = Files();
    if (dos_->Delete("C:\\" + dos) != 0) {
      Expect(Files() == before, "a refused delete changed files: " + dos);
      return;
    }
    const Snapshot after = Files();
    std::vector<std::string> gone;
    for (const auto& [host, bytes] : before) {
      if (!after.contains(host))
        gone.push_back(host);
      else
        Expect(after.at(host) == bytes, "a delete changed " + host);
    }
    Expect(gone.size() == 1, "a delete of " + dos + " removed " + std::to_string(gone.size()));
    if (gone.size() != 1) return;
    const auto given = meaning_.find(dos);
    if (given != meaning_.end() && before.contains(given->second))
      Expect(gone[0] == given->second || host::UpperAscii(gone[0]) == dos,
             dos + " deleted " + gone[0] + ", not " + given->second);
    CheckDeleted(dos, gone[0]);
    meaning_.erase(dos);
    deleted_[dos] = gone[0];
  }

  void Open(const std::string& dos) {
    int handle = -1;
    if (dos_->Open("C:\\" + dos, host::Access::kRead, handle) != 0) return;
    char bytes[64];
    std::uint32_t done = 0;
    dos_->Read(handle, bytes, sizeof bytes, done);
    dos_->Close(handle);
    const std::string held(bytes, done);
    const Snapshot files = Files();
    const std::string host = HostNameOf(dos);
    Expect(files.contains(host) && files.at(host) == held, dos + " opened another file");
    CheckMeaning(dos, host, files);
  }

  void Search(const std::string& pattern) {
    const Snapshot files = Files();
    host::SearchRec search;
    std::set<std::string> names;
    std::set<std::string> hosts;
    for (std::uint16_t found = dos_->FindFirst("C:\\" + pattern, host::attr::kAnyFile, search);
         found == 0; found = dos_->FindNext(search)) {
      const std::string& name = search.found.name;
      Expect(!name.empty(), "a search gave an empty name");
      Expect(names.insert(name).second, "a search gave " + name + " twice");
      const std::string host = HostNameOf(name);
      Expect(files.contains(host), "a search gave " + name + " for no file");
      Expect(hosts.insert(host).second, "a search gave " + host + " twice");
      CheckMeaning(name, host, files);
      deleted_.erase(name);
    }
    if (pattern == "*.*")
      for (const auto& [host, bytes] : files)
        Expect(hosts.contains(host) || !host::HostNameMatchesPattern(host, "*.*"),
               "a search missed " + host);
  }

  void OutsideWrite(const std::string& host) {
    std::ofstream(root_ / host, std::ios::binary) << "outside " << ++tags_;
  }
  void OutsideRemove(const std::string& host) {
    std::error_code ignored;
    fs::remove(root_ / host, ignored);
  }
  void OutsideRename(const std::string& from, const std::string& to) {
    std::error_code ignored;
    fs::rename(root_ / from, root_ / to, ignored);
  }

 private:
  Snapshot Files() const {
    Snapshot out;
    for (const auto& entry : fs::directory_iterator(root_))
      if (entry.is_regular_file()) out[entry.path().filename()] = Read(entry.path());
    return out;
  }

  std::string HostNameOf(const std::string& dos) {
    const std::optional<std::string> path = dos_->HostPath("C:\\" + dos);
    if (!path) return {};
    return fs::path(*path).filename();
  }

  // A name found now for `host`: a name the program was given means its file while that
  // file is there (an 8.3 name whose file went away meanwhile may have passed to the same
  // name in another case); a name it deleted means only a file of that very name made
  // again.
  void CheckMeaning(const std::string& dos, const std::string& host, const Snapshot& files) {
    const auto given = meaning_.find(dos);
    if (given != meaning_.end() && files.contains(given->second))
      Expect(host == given->second || host::UpperAscii(host) == dos,
             dos + " means " + host + ", not " + given->second);
    CheckDeleted(dos, host);
    meaning_[dos] = host;
  }

  // A name the program deleted reaches only a file of that very name, or the host file
  // it meant when it was deleted, made again.
  void CheckDeleted(const std::string& dos, const std::string& host) {
    const auto deleted = deleted_.find(dos);
    if (deleted != deleted_.end())
      Expect(host::UpperAscii(host) == dos || host == deleted->second,
             dos + " was deleted but reaches " + host);
  }

  fs::path root_;
  std::unique_ptr<host::LinuxDos> dos_;
  std::map<std::string, std::string> meaning_;  // DOS name -> the host name it was given
  std::map<std::string, std::string> deleted_;  // DOS names the program deleted, and what
  int tags_ = 0;
};

}  // namespace

ZARYSEK_FUZZ_TARGET(directory_table) {
  Model model;
  fuzz::Reader reader(input);
  const auto dos = [&] { return std::string(kDosNames[reader.Byte() % std::size(kDosNames)]); };
  const auto host = [&] { return std::string(kHostNames[reader.Byte() % std::size(kHostNames)]); };
  for (std::size_t i = 0; i < kOperations && !reader.Empty(); ++i) {
    switch (reader.Byte() % 8) {
      case 0:
        model.Create(dos());
        break;
      case 1:
        model.Delete(dos());
        break;
      case 2:
        model.Open(dos());
        break;
      case 3:
        model.Search(reader.Byte() % 2 ? "*.*" : "*.WAV");
        break;
      case 4:
        model.OutsideWrite(host());
        break;
      case 5:
        model.OutsideRemove(host());
        break;
      case 6: {
        const std::string from = host();
        model.OutsideRename(from, host());
        break;
      }
      default:
        model.Search(dos());
        break;
    }
  }
}
