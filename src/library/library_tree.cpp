#include "library/library_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <unordered_map>

#include "base/little_endian.h"
#include "host/dos_names.h"
#include "host/linux/linux_dos.h"

namespace library {

namespace {

// The drives a directory's look-up uses: the sources on S:, the outputs on W:.
constexpr char kSourceDrive = 'S';
constexpr char kWavDrive = 'W';

bool Newer(const struct stat& output, const struct stat& input) {
  if (output.st_mtim.tv_sec != input.st_mtim.tv_sec)
    return output.st_mtim.tv_sec > input.st_mtim.tv_sec;
  return output.st_mtim.tv_nsec > input.st_mtim.tv_nsec;
}

// The first `count` bytes of a regular file that is no link, with its state.
bool ReadHead(const std::string& path, unsigned char* bytes, std::size_t count, struct stat& st) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
  if (ok) ok = pread(fd, bytes, count, 0) == static_cast<ssize_t>(count);
  close(fd);
  return ok;
}

// A WAV as the program completes it: canonical 44-byte header of 16-bit PCM, its sizes
// agreeing with the file's length. The sample frames it holds, or nullopt.
struct WavShape {
  std::uint32_t rate = 0;
  std::uint64_t frames = 0;
};
std::optional<WavShape> CompleteWav(const std::string& path, struct stat& st) {
  unsigned char h[44];
  if (!ReadHead(path, h, sizeof h, st)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::uint16_t channels = base::GetLe16(&h[22]);
  WavShape shape;
  shape.rate = base::GetLe32(&h[24]);
  const std::uint32_t data = base::GetLe32(&h[40]);
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(&h[8], "WAVEfmt ", 8) != 0 ||
      base::GetLe32(&h[4]) + std::uint64_t{8} != size || base::GetLe32(&h[16]) != 16 ||
      base::GetLe16(&h[20]) != 1 || (channels != 1 && channels != 2) || shape.rate < 100 ||
      base::GetLe16(&h[34]) != 16 || std::memcmp(&h[36], "data", 4) != 0 || 44 + data > size)
    return std::nullopt;
  shape.frames = data / (2u * channels);
  return shape;
}

// An envelope the program finished: a levl chunk whose sizes agree with the file and,
// with its WAV, with the WAV's frames.
bool CompleteObw(const std::string& path, const std::optional<WavShape>& wav, struct stat& st) {
  unsigned char h[128];
  if (!ReadHead(path, h, sizeof h, st)) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::uint32_t block = base::GetLe32(&h[20]);
  const std::uint32_t peaks = base::GetLe32(&h[28]);
  if (std::memcmp(h, "levl", 4) != 0 || base::GetLe32(&h[4]) + std::uint64_t{8} != size ||
      base::GetLe32(&h[36]) != 128 || block == 0 || peaks != size - 128 + 1)
    return false;
  return !wav || (block == wav->rate / 100 && wav->frames / block == size - 128);
}

// The names of a directory in byte order; with `subdirectories`, only those that are
// directories or links to them.
std::vector<std::string> ListNames(const std::string& directory, bool subdirectories = false) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* item = readdir(dir)) {
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      if (subdirectories && item->d_type != DT_DIR) {
        struct stat st {};
        if ((item->d_type != DT_UNKNOWN && item->d_type != DT_LNK) ||
            stat(JoinPath(directory, std::string(name)).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
          continue;
      }
      names.emplace_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsEmpty(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  bool empty = true;
  while (const dirent* item = readdir(dir))
    if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
      empty = false;
      break;
    }
  closedir(dir);
  return empty;
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The sources of one directory through the program's own DOS, and their outputs.
void ScanDirectory(Directory& directory, const TreeOptions& options) {
  host::DriveTable drives{{'C', "/"}, {kSourceDrive, directory.mp2_dir}};
  struct stat wav_dir_state {};
  // Outputs are looked for only where there may be some: in a WAV directory that holds
  // anything, unless everything is converted again.
  const bool look_for_outputs = !options.force &&
                                lstat(directory.wav_dir.c_str(), &wav_dir_state) == 0 &&
                                S_ISDIR(wav_dir_state.st_mode) && !IsEmpty(directory.wav_dir);
  if (look_for_outputs) drives[kWavDrive] = directory.wav_dir;
  host::LinuxDos dos(drives, directory.mp2_dir, {"zarysek"});
  const std::string source_root = std::string(1, kSourceDrive) + ":\\";
  const std::string wav_root = std::string(1, kWavDrive) + ":\\";
  // The DOS names of the directory's host names, as its table gives them: a source's
  // host name and its description's are looked up here, without a walk of their paths.
  const std::vector<std::string> names = ListNames(directory.mp2_dir);
  const std::vector<std::string> dos_names = host::DosNamesOf(names);
  std::unordered_map<std::string, const std::string*> host_of;
  for (std::size_t i = 0; i < names.size(); ++i) host_of.emplace(dos_names[i], &names[i]);
  host::SearchRec search;
  std::uint16_t found =
      dos.FindFirst(source_root + "*.MP2", host::attr::kReadOnly | host::attr::kArchive, search);
  for (; found == 0; found = dos.FindNext(search)) {
    Source source;
    source.alias = search.found.name;
    if (const auto known = host_of.find(source.alias); known != host_of.end()) {
      source.name = *known->second;
    } else if (const std::optional<std::string> path = dos.HostPath(source_root + source.alias)) {
      source.name = BaseName(*path);
    } else {
      continue;
    }
    source.size = search.found.size;
    const std::string stem = source.alias.substr(0, source.alias.find('.'));
    if (const auto dat = host_of.find(stem + ".DAT"); dat != host_of.end())
      source.dat = *dat->second;
    const bool has_dat = !source.dat.empty();
    struct stat output_state {};
    // No output of it is there yet, in any letter case: nothing to look at.
    bool fresh = !look_for_outputs;
    if (look_for_outputs) {
      source.wav = dos.HostPath(wav_root + stem + ".WAV").value_or("");
      source.obw = dos.HostPath(wav_root + stem + ".OBW").value_or("");
      fresh = !source.wav.empty() && !source.obw.empty() &&
              lstat(source.wav.c_str(), &output_state) != 0 &&
              lstat(source.obw.c_str(), &output_state) != 0;
    }
    struct stat source_state {};
    struct stat dat_state {};
    if (!options.force && !fresh && !source.obw.empty() && !source.wav.empty() &&
        stat(JoinPath(directory.mp2_dir, source.name).c_str(), &source_state) == 0 &&
        (!has_dat || stat(JoinPath(directory.mp2_dir, source.dat).c_str(), &dat_state) == 0)) {
      source.size = static_cast<std::uint64_t>(source_state.st_size);
      struct stat wav_state {};
      struct stat obw_state {};
      const std::optional<WavShape> wav =
          options.delete_wav ? std::nullopt : CompleteWav(source.wav, wav_state);
      const bool wav_ok = options.delete_wav || wav;
      source.up_to_date = wav_ok && CompleteObw(source.obw, wav, obw_state) &&
                          Newer(obw_state, source_state) &&
                          (!has_dat || Newer(obw_state, dat_state));
      if (wav)
        source.up_to_date = source.up_to_date && Newer(wav_state, source_state) &&
                            (!has_dat || Newer(wav_state, dat_state));
      if (source.up_to_date)
        source.seconds = wav ? static_cast<double>(wav->frames) / wav->rate
                             : static_cast<double>(obw_state.st_size - 128) / 100;
    }
    directory.sources.push_back(std::move(source));
  }
}

// The directories of the tree, in byte order of their names, depth first, through links
// to directories too, but never into one of the directories above (`above`: their device
// and inode), which would walk for ever.
void Walk(const TreeOptions& options, const std::string& relative,
          std::vector<std::pair<dev_t, ino_t>>& above, std::vector<Directory>& out) {
  Directory directory;
  directory.relative = relative;
  directory.mp2_dir = relative.empty() ? options.mp2_tree : JoinPath(options.mp2_tree, relative);
  directory.wav_dir = relative.empty() ? options.wav_tree : JoinPath(options.wav_tree, relative);
  const std::string here = directory.mp2_dir;
  struct stat st {};
  if (stat(here.c_str(), &st) != 0) return;
  if (std::find(above.begin(), above.end(), std::pair{st.st_dev, st.st_ino}) != above.end()) {
    std::fprintf(stderr, "zarysek-library: %s: a link to a directory above it, not followed\n",
                 here.c_str());
    return;
  }
  // Through a link, the sources are where the program sees them: at the directory's own
  // path.
  char real[PATH_MAX];
  if (realpath(here.c_str(), real)) directory.mp2_dir = real;
  out.push_back(std::move(directory));
  above.emplace_back(st.st_dev, st.st_ino);
  for (const std::string& name : ListNames(here, true))
    Walk(options, relative.empty() ? name : JoinPath(relative, name), above, out);
  above.pop_back();
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::vector<Directory> ScanTree(const TreeOptions& options, int threads) {
  std::vector<Directory> all;
  std::vector<std::pair<dev_t, ino_t>> above;
  Walk(options, "", above, all);
  // Directories are independent of each other: each is looked at by a DOS of its own.
  std::atomic<std::size_t> next{0};
  const auto scan = [&]() {
    for (std::size_t i; (i = next++) < all.size();) ScanDirectory(all[i], options);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads && static_cast<std::size_t>(t) < all.size(); ++t)
    helpers.emplace_back(scan);
  scan();
  for (std::thread& helper : helpers) helper.join();
  std::vector<Directory> out;
  for (Directory& directory : all)
    if (!directory.sources.empty()) out.push_back(std::move(directory));
  return out;
}

std::string MakeWavDirectory(const std::string& wav_tree, const std::string& relative) {
  std::string path = wav_tree;
  // The tree's root is the one given: it may be a link.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    return "cannot make " + path + ": " + std::strerror(errno);
  std::size_t at = 0;
  while (at < relative.size()) {
    const std::size_t end = std::min(relative.find('/', at), relative.size());
    path = JoinPath(path, relative.substr(at, end - at));
    at = end + 1;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
      return "cannot make " + path + ": " + std::strerror(errno);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return path + " is a link or no directory: nothing is written through it";
  }
  return {};
}

}  // namespace library
