// The library as zarysek-library sees it: every directory of the MP2 tree that holds
// *.MP2 files (matched as the program matches them, through the program's own Linux
// DOS), each source with the DOS name a single run over its directory gives it, the
// outputs that run would write, and whether those are already up to date.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace library {

struct Source {
  std::string name;   // host name in its directory
  std::string alias;  // the DOS name the program's search shows
  std::string dat;    // host name of its .DAT description, empty when none
  std::uint64_t size = 0;
  std::string wav;  // the outputs' host paths, as the program would name them
  std::string obw;
  bool up_to_date = false;
  double seconds = 0;  // the WAV's duration, for an up-to-date source
};

struct Directory {
  std::string relative;  // below the trees' roots, "" for the roots themselves
  std::string mp2_dir;   // host paths
  std::string wav_dir;
  std::string problem;          // why the directory cannot be converted, empty when it can
  std::vector<Source> sources;  // in the order of the program's search
};

struct TreeOptions {
  std::string mp2_tree;  // both absolute
  std::string wav_tree;
  bool delete_wav = false;  // CzyKasowanieWAV=1: only the OBW is kept
  bool force = false;       // everything is converted again
};

// Walks the MP2 tree (directories in byte order of their names, depth first; links to
// directories are followed, except to a directory above, which is said on standard
// error) and describes each directory that holds sources, looking at up to `threads`
// directories at once.
std::vector<Directory> ScanTree(const TreeOptions& options, int threads);

// Makes the WAV directory `relative` below the WAV tree (the tree's root too, when it is
// missing), a directory at a time; a component below the root that is a symbolic link or
// no directory is refused. Empty on success, else
// the reason.
std::string MakeWavDirectory(const std::string& wav_tree, const std::string& relative);

// Joins a directory and a name with one "/".
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace library
