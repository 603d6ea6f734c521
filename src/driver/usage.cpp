/*
 * Answers the command line's two information options, --help and --version, with text on standard
 * output. InformationFor maps one parameter to its text, and AnswerInformationOption writes that
 * text and turns the outcome into a result for its caller. An empty text is the signal between the
 * two that the parameter is not an information option.
 */
#include "driver/usage.h"

#include <string>

#include "host/standard_streams.h"

namespace driver {

namespace {

// At most 80 columns a line.
constexpr std::string_view kUsage = R"(Usage: zarysek [INI-FILE]
       zarysek --help | --version

Converts every *.MP2 file of a directory into a 16-bit PCM WAV file and its
peak envelope, an .OBW file beside it, as the INI file says. Start it in the
directory that holds ORVAKONW.INI: that is the start-up directory. A parameter
of 5 or more characters names another INI file; with any parameter the program
shows its settings and converts nothing. The exit code is always 0.

Closing the window, Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGQUIT stop the
whole run: the file being converted ends as a confirmed abort ends it (its WAV
and its envelope completed), no further file is started, and the program ends
normally.

INI file:
  [Nazwa programu]
  Nazwa=ORVAKONWERTER    required: the file must name the program
  [Konwersje]
  KatZbMPG=DIR           directory searched for *.MP2 (default: start-up
                         directory)
  KatZbWAV=DIR           directory for the .WAV and .OBW files (default: the
                         same)
  CzyKasowanieWAV=1      delete each WAV once its envelope is written
  CzyOpusc=1             no closing summary dialog
  CzyOpisZrodla=1        the source's description (.DAT, LIST INFO, bext) into
                         the WAV's LIST INFO instead of the default one
  CzyPomiarGlosnosci=1   EBU R 128 loudness of each file (LUFS, LU, dBTP) in the
                         report and the mirror
  A directory of PROGRAM, or one that does not exist, is the start-up directory.

Files:
  DAZ_ADE2.BIN   the decoder library: in the start-up directory, else in
                 ../lib/zarysek from the program's own directory (as installed)
  ORVABOOT.TXT   the boot log, appended to in the start-up directory: memory,
                 screen, mouse, the decoder library, fatal errors

Window keys:
  F11, Alt+Enter   full screen on and off
  Shift+F11        whole-number scaling, or a sharp fill of the height

Environment:
  ZARYSEK_DRIVE_C=DIR          host directory of drive C: (default /)
  ZARYSEK_DRIVE_<LETTER>=DIR   host directory of another drive
  ZARYSEK_VIDEO=window|headless  an SDL2 window or none (default: a window
                               when a display is available)
  ZARYSEK_SCALE=whole|fill     the window's scaling (default whole)
  ZARYSEK_SCREENSHOTS=DIR      the screen as PNG files whenever a dialog waits
                               and before the end
  ZARYSEK_MIRROR=1             the screen's texts on standard error
  ZARYSEK_XMS_KB=N             kilobytes of extended memory (default 16384,
                               0: none)
  ZARYSEK_REPORT=FILE          one tab-separated line per source file handled
                               (source, wav, obw, status, seconds,
                               stream_seconds, code, message, lufs, lra,
                               true_peak)
  ZARYSEK_KEYS=none            standard input is never read (for while-read
                               loops)
  ZARYSEK_LOUDNESS_THREADS=N   the loudness meter's threads, 1 to 6 (1: the
                               least processor time)

See zarysek(1) for more.
)";

}  // namespace

// The view returned stays valid after the call: the usage text is a literal, and the version line
// is a static string built on the first call. Returning a view of a local string here would
// dangle.
std::string_view InformationFor(std::string_view parameter) {
  // The name and number first, as command-line tools give them, then the title
  // block's own line.
  static const std::string version = "zarysek 1.0 (" + std::string(kVersionLine) + ")\n";
  // The comparison is exact and case-sensitive: "--HELP" or "-h" falls through to the empty view,
  // just as an INI file's name does.
  if (parameter == "--help") return kUsage;
  if (parameter == "--version") return version;
  return {};
}

// No value means that nothing was asked for and nothing was written, so the caller carries on; 0
// means that the text was written, 1 that writing it failed. Only the first parameter is looked
// at: "--help X.INI" is answered, "X.INI --help" is not.
std::optional<int> AnswerInformationOption(int argc, char** argv) {
  // With no parameter argv[1] is a null pointer, from which no string_view may be made.
  if (argc < 2) return std::nullopt;
  const std::string_view text = InformationFor(argv[1]);
  if (text.empty()) return std::nullopt;
  // A failed write, to a full disk for instance, must not pass for success: a script that captures
  // the text sees the message on standard error, and the caller gets 1.
  if (host::WriteStandardOutput(text)) return 0;
  host::WriteStandardError("zarysek: standard output cannot be written\n");
  return 1;
}

}  // namespace driver
