#include "host/emulation/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>

#include "host/emulation/regular_file.h"

namespace host {

namespace {

// libpng's own handlers print on stderr; the caller says what failed, once, in its words.
[[noreturn]] void QuietError(png_structp png, png_const_charp /*message*/) {
  png_longjmp(png, 1);
}
void QuietWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng reports errors by longjmp; everything that needs cleaning up is outside the
// jump's reach (the caller closes the file and frees the structures).
bool WriteRows(FILE* file, int width, int height, const std::vector<std::uint8_t>& rgb) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  volatile bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return ok;
}

std::string SystemReason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// The picture replaces a regular file or takes a free name; whatever else holds the name
// (a link, a device, a FIFO, a directory) is no picture of ours and is left as it is.
std::string TargetProblem(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0)
    return errno == ENOENT ? std::string() : SystemReason("cannot be looked at");
  if (S_ISREG(status.st_mode)) return {};
  return "not a regular file but " + KindOfFile(status.st_mode) + ": it is left as it is";
}

// A new file beside `path`, in its directory so that the rename stays on one file system,
// under a name nobody has taken: O_EXCL with O_NOFOLLOW never opens what is there, a
// planted link included.
int CreateBeside(const std::string& path, std::string& temporary) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
    temporary = path + suffix;
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* problem) {
  const auto fail = [problem](std::string reason) {
    if (problem) *problem = std::move(reason);
    return false;
  };
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return fail("no picture to write");
  }
  if (std::string reason = TargetProblem(path); !reason.empty()) return fail(std::move(reason));
  std::string partial;
  const int fd = CreateBeside(path, partial);
  if (fd < 0) return fail(SystemReason("cannot be written"));
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    const std::string reason = SystemReason("cannot be written");
    close(fd);
    unlink(partial.c_str());
    return fail(reason);
  }
  const bool written = WriteRows(file, width, height, rgb);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    const std::string reason = SystemReason("cannot be written");
    unlink(partial.c_str());
    return fail(reason);
  }
  return true;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

}  // namespace host
