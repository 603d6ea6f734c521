#include "host/linux/sdl_window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/key_mapping.h"
#include "host/linux/sdl_library.h"
#include "host/linux/x_full_screen.h"
#include "host/machine.h"

namespace host {

namespace {
const SdlLibrary* sdl = nullptr;  // loaded when the first window is opened
}  // namespace

struct SdlWindowState {
  SDL_Window* window = nullptr;
  Scaling scaling = Scaling::kWhole;
  // What the window shows: the colour indices (16 and 17 the cursor's black and white),
  // the colours, the fit, and whether all of it must be drawn again.
  std::vector<std::uint8_t> shown, last_shown;
  std::array<std::uint32_t, 18> colours{}, last_colours{};
  PictureFit last_fit;
  bool repaint = true;
  std::vector<int> columns;        // picture column of each window column, at a whole scale
  AreaTaps column_taps, row_taps;  // at any other
  std::vector<std::uint32_t> row;  // one window row, ARGB8888
  // Without a window manager the window covers the screen itself; where it was before.
  bool covers_screen = false;
  SDL_Rect before_covering{};
  bool redraw = false;
  SDL_AudioDeviceID audio = 0;
  bool audio_tried = false;
  std::atomic<std::uint32_t> hertz{0};
  double phase = 0;  // audio thread only
  int sample_rate = 0;
};

namespace {

// The arrow drawn over the picture at presentation: '#' black edge, '.' white body.
constexpr std::string_view kArrow[] = {
    "#",        "##",       "#.#",       "#..#",       "#...#",       "#....#",
    "#.....#",  "#......#", "#.......#", "#........#", "#.....#####", "#..#..#",
    "#.# #..#", "##  #..#", "#    #..#", "      ##",
};

// The US character of a key, unshifted; 0 for keys without one.
char KeyCharacter(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_SPACE:
      return ' ';
    case SDL_SCANCODE_MINUS:
      return '-';
    case SDL_SCANCODE_EQUALS:
      return '=';
    case SDL_SCANCODE_LEFTBRACKET:
      return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
      return ']';
    case SDL_SCANCODE_BACKSLASH:
      return '\\';
    case SDL_SCANCODE_SEMICOLON:
      return ';';
    case SDL_SCANCODE_APOSTROPHE:
      return '\'';
    case SDL_SCANCODE_GRAVE:
      return '`';
    case SDL_SCANCODE_COMMA:
      return ',';
    case SDL_SCANCODE_PERIOD:
      return '.';
    case SDL_SCANCODE_SLASH:
      return '/';
    default:
      return 0;
  }
}

std::uint16_t NamedKeyCode(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return static_cast<std::uint16_t>(kKeyF1 + (scancode - SDL_SCANCODE_F1) * 0x100);
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return kKeyEscape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return kKeyEnter;
    case SDL_SCANCODE_BACKSPACE:
      return kKeyBackspace;
    case SDL_SCANCODE_TAB:
      return kKeyTab;
    case SDL_SCANCODE_F11:
      return kKeyF11;
    case SDL_SCANCODE_F12:
      return kKeyF12;
    case SDL_SCANCODE_UP:
      return kKeyUp;
    case SDL_SCANCODE_DOWN:
      return kKeyDown;
    case SDL_SCANCODE_LEFT:
      return kKeyLeft;
    case SDL_SCANCODE_RIGHT:
      return kKeyRight;
    case SDL_SCANCODE_HOME:
      return kKeyHome;
    case SDL_SCANCODE_END:
      return kKeyEnd;
    case SDL_SCANCODE_PAGEUP:
      return kKeyPageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return kKeyPageDown;
    case SDL_SCANCODE_INSERT:
      return kKeyInsert;
    case SDL_SCANCODE_DELETE:
      return kKeyDelete;
    default:
      return 0;
  }
}

// The numeric keypad: with Num Lock its characters, without it the digits and the point
// are the cursor keys they are marked with.
std::uint16_t KeypadCode(const SDL_Keysym& key) {
  constexpr std::uint16_t kWithoutNumLock[] = {kKeyEnd,   kKeyDown, kKeyPageDown, kKeyLeft,  0,
                                               kKeyRight, kKeyHome, kKeyUp,       kKeyPageUp};
  const SDL_Scancode scancode = key.scancode;
  const bool num_lock = (key.mod & KMOD_NUM) != 0;
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    const int digit = 1 + (scancode - SDL_SCANCODE_KP_1);
    return num_lock ? KeypadKeyCode(static_cast<char>('0' + digit)) : kWithoutNumLock[digit - 1];
  }
  switch (scancode) {
    case SDL_SCANCODE_KP_0:
      return num_lock ? KeypadKeyCode('0') : kKeyInsert;
    case SDL_SCANCODE_KP_PERIOD:
      return num_lock ? KeypadKeyCode('.') : kKeyDelete;
    case SDL_SCANCODE_KP_MULTIPLY:
      return KeypadKeyCode('*');
    case SDL_SCANCODE_KP_MINUS:
      return KeypadKeyCode('-');
    case SDL_SCANCODE_KP_PLUS:
      return KeypadKeyCode('+');
    case SDL_SCANCODE_KP_DIVIDE:
      return KeypadKeyCode('/');
    default:
      return 0;
  }
}

std::uint16_t BiosKeyCode(const SDL_Keysym& key) {
  if (const std::uint16_t named = NamedKeyCode(key.scancode)) return named;
  if (const std::uint16_t keypad = KeypadCode(key)) return keypad;
  const char plain = KeyCharacter(key.scancode);
  if (!plain) return 0;
  if (key.mod & KMOD_CTRL) return CtrlLetterKeyCode(plain);
  const bool letter = plain >= 'a' && plain <= 'z';
  bool shift = (key.mod & KMOD_SHIFT) != 0;
  if (letter && (key.mod & KMOD_CAPS)) shift = !shift;
  return CharacterKeyCode(shift ? ShiftedCharacter(plain) : plain);
}

void SquareWave(void* user, Uint8* stream, int length) {
  auto* state = static_cast<SdlWindowState*>(user);
  auto* samples = reinterpret_cast<Sint16*>(stream);
  const std::uint32_t hertz = state->hertz.load();
  for (int i = 0; i < length / 2; ++i) {
    if (hertz == 0) {
      samples[i] = 0;
      continue;
    }
    state->phase += static_cast<double>(hertz) / state->sample_rate;
    if (state->phase >= 1.0) state->phase -= static_cast<int>(state->phase);
    samples[i] = state->phase < 0.5 ? 3000 : -3000;
  }
}

// Without a display SDL falls back to drivers that show nothing; that is no window,
// unless someone asked for such a driver by name.
bool ShowsAnything() {
  const std::string_view driver = sdl->GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && driver == asked) return true;
  return driver != "offscreen" && driver != "dummy";
}

// Standard error carries the program's own texts only: SDL's log and the sound
// library's complaints (no sound card, no sound server) are dropped.
void SilentSdlLog(void*, int, SDL_LogPriority, const char*) {}
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibrary() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(ErrorHandler);
  // Kept loaded: SDL opens the same library, and the handler must outlive its use.
  static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(SilentAlsaError);
}

// Driver event bits: 1 moved; per button (left, right, middle) down, then up.
std::uint16_t ButtonEvent(std::uint8_t bit, bool down) {
  const int index = bit == 1 ? 0 : bit == 2 ? 1 : 2;
  return static_cast<std::uint16_t>(1 << (1 + 2 * index + (down ? 0 : 1)));
}

// One window row of an area-sampled picture: the picture rows of taps [begin, end) of
// the row taps, each spread over the window's columns by the column taps.
void AreaSampleRow(SdlWindowState& s, int begin, int end) {
  const AreaTaps& columns = s.column_taps;
  for (std::size_t x = 0; x < s.row.size(); ++x) {
    float red = 0, green = 0, blue = 0;
    for (int r = begin; r < end; ++r) {
      const std::uint8_t* from =
          &s.shown[static_cast<std::size_t>(s.row_taps.source[r]) * kScreenWidth];
      for (int c = columns.first[x]; c < columns.first[x + 1]; ++c) {
        const float weight = s.row_taps.weight[r] * columns.weight[c];
        const std::uint32_t colour = s.colours[from[columns.source[c]]];
        red += weight * static_cast<float>(colour >> 16 & 0xFF);
        green += weight * static_cast<float>(colour >> 8 & 0xFF);
        blue += weight * static_cast<float>(colour & 0xFF);
      }
    }
    const auto channel = [](float value) {
      return static_cast<std::uint32_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
    };
    s.row[x] = 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
  }
}

// How often the window's events are read while the program is busy.
constexpr auto kEventInterval = std::chrono::milliseconds(4);

}  // namespace

PictureFit FitPicture(int window_width, int window_height, Scaling scaling) {
  PictureFit fit;
  const int whole = std::min(window_width / kScreenWidth, window_height / kScreenHeight);
  if (whole >= 1 && scaling == Scaling::kWhole) {
    fit.width = kScreenWidth * whole;
    fit.height = kScreenHeight * whole;
  } else if (window_width * kScreenHeight <= window_height * kScreenWidth) {
    fit.width = std::max(window_width, 1);
    fit.height = std::max(window_width * kScreenHeight / kScreenWidth, 1);
  } else {
    fit.width = std::max(window_height * kScreenWidth / kScreenHeight, 1);
    fit.height = std::max(window_height, 1);
  }
  fit.x = (window_width - fit.width) / 2;
  fit.y = (window_height - fit.height) / 2;
  return fit;
}

AreaTaps AreaTapsFor(int source, int shown) {
  AreaTaps taps;
  taps.first.reserve(static_cast<std::size_t>(shown) + 1);
  // In units of 1 / (source * shown): shown pixel o covers [o * source, (o + 1) * source),
  // source pixel s covers [s * shown, (s + 1) * shown).
  for (long long o = 0; o < shown; ++o) {
    taps.first.push_back(static_cast<int>(taps.source.size()));
    const long long from = o * source, to = (o + 1) * source;
    for (long long s = from / shown; s < source && s * shown < to; ++s) {
      const long long covered = std::min(to, (s + 1) * shown) - std::max(from, s * shown);
      if (covered <= 0) continue;
      taps.source.push_back(static_cast<int>(s));
      taps.weight.push_back(static_cast<float>(covered) / static_cast<float>(source));
    }
  }
  taps.first.push_back(static_cast<int>(taps.source.size()));
  return taps;
}

void WindowToPicture(const PictureFit& fit, int window_x, int window_y, std::int16_t& x,
                     std::int16_t& y) {
  const auto scaled = [](int offset, int picture, int shown) {
    if (offset < 0) return 0;
    return std::min(static_cast<int>(static_cast<long long>(offset) * picture / shown),
                    picture - 1);
  };
  x = static_cast<std::int16_t>(scaled(window_x - fit.x, kScreenWidth, fit.width));
  y = static_cast<std::int16_t>(scaled(window_y - fit.y, kScreenHeight, fit.height));
}

SdlWindow::SdlWindow(Scaling scaling) : state_(std::make_unique<SdlWindowState>()) {
  state_->scaling = scaling;
}

PictureFit SdlWindow::Fit(int width, int height) const {
  return FitPicture(width, height, state_->scaling);
}

SdlWindow::~SdlWindow() {
  Close();
  if (state_->audio) {
    sdl->CloseAudioDevice(state_->audio);
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    if (sdl->WasInit(SDL_INIT_EVERYTHING) == 0) sdl->Quit();
  }
}

bool SdlWindow::IsOpen() const {
  return state_->window != nullptr;
}

bool SdlWindow::Open() {
  if (IsOpen()) return true;
  if (!sdl) sdl = LoadSdlLibrary();
  if (!sdl) return false;
  sdl->LogSetOutputFunction(SilentSdlLog, nullptr);
  // The program decides what Ctrl+C and termination mean, not SDL.
  sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a Wayland display, trying one only makes its library complain on stderr.
  if (!std::getenv("WAYLAND_DISPLAY")) sdl->SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (!ShowsAnything()) {
    sdl->QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // On X the window's own pixels, without a GL context: a 16-colour picture needs none,
  // and making one costs more than all the pictures of a conversion. Elsewhere (Wayland)
  // SDL may need one to have pixels at all.
  if (std::string_view(sdl->GetCurrentVideoDriver()) == "x11")
    sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  sdl->GetDisplayUsableBounds(0, &usable);
  const int scale = std::clamp(std::min(usable.w / kScreenWidth, usable.h / kScreenHeight), 1, 2);
  state_->window =
      sdl->CreateWindow("zarysek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                        kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!state_->window) {
    sdl->QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  sdl->ShowCursor(SDL_DISABLE);  // ours is drawn into the picture shown
  state_->covers_screen = false;
  state_->repaint = true;
  state_->redraw = true;
  return true;
}

void SdlWindow::Close() {
  if (!state_->window) return;
  sdl->DestroyWindow(state_->window);
  state_->window = nullptr;
  sdl->QuitSubSystem(SDL_INIT_VIDEO);
  if (sdl->WasInit(SDL_INIT_EVERYTHING) == 0) sdl->Quit();  // also lets go of D-Bus
}

void SdlWindow::Notify(std::uint16_t events) {
  if (driver_.handler && (driver_.event_mask & events)) driver_.handler();
}

void SdlWindow::OnMouseButton(std::uint8_t bit, bool down) {
  const std::uint8_t before = mouse_.buttons;
  mouse_.buttons = down ? (before | bit) : (before & ~bit);
  if (mouse_.buttons == before) return;
  if (down) latched_ |= bit;
  Notify(ButtonEvent(bit, down));
}

void SdlWindow::OnMouseAt(int window_x, int window_y) {
  int width = kScreenWidth, height = kScreenHeight;
  sdl->GetWindowSize(state_->window, &width, &height);
  std::int16_t x = 0, y = 0;
  WindowToPicture(Fit(width, height), window_x, window_y, x, y);
  if (x == mouse_.x && y == mouse_.y) return;
  mouse_.x = x;
  mouse_.y = y;
  if (driver_.cursor_level == 0) state_->redraw = true;
  Notify(1);
}

std::uint16_t SdlWindow::TakeKey() {
  if (keys_.empty()) return 0;
  const std::uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void SdlWindow::SetDriverState(const DriverState& state) {
  if (state.cursor_level != driver_.cursor_level) cursor_changed_ = true;
  driver_ = state;
}

MouseStatus SdlWindow::ReadMouse() {
  PollEvents();
  MouseStatus status = mouse_;
  status.buttons |= latched_;
  // A press released before this read: its release is told at the next poll, so that
  // the program reads the button state again and sees it up.
  for (std::uint8_t bit = 1; bit <= 4; bit <<= 1)
    if (latched_ & bit & ~mouse_.buttons) pending_notify_ |= ButtonEvent(bit, false);
  latched_ = 0;
  return status;
}

// The state the window really is in decides, whoever set it: the window manager's, or
// with none the window's own cover of the screen. SDL's own full screen is not used on
// X: without a window manager it takes the screen's size for the window's while the
// window stays as it was.
void SdlWindow::ToggleFullScreen() {
  SdlWindowState& s = *state_;
  const XWindowRef x = XWindowOf(*sdl, s.window);
  if (!x.display) {  // another video driver (Wayland): SDL follows the compositor
    const bool full = (sdl->GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN) != 0;
    sdl->SetWindowFullscreen(s.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if (WindowManagerDoesFullScreen(x) && !s.covers_screen) {
    AskWindowManagerForFullScreen(x, !WindowManagerShowsFullScreen(x));
  } else if (!s.covers_screen) {
    SDL_Rect& before = s.before_covering;
    sdl->GetWindowPosition(s.window, &before.x, &before.y);
    sdl->GetWindowSize(s.window, &before.w, &before.h);
    SDL_Rect screen{0, 0, before.w, before.h};
    sdl->GetDisplayBounds(std::max(sdl->GetWindowDisplayIndex(s.window), 0), &screen);
    sdl->SetWindowPosition(s.window, screen.x, screen.y);
    sdl->SetWindowSize(s.window, screen.w, screen.h);
    s.covers_screen = true;
  } else {
    sdl->SetWindowSize(s.window, s.before_covering.w, s.before_covering.h);
    sdl->SetWindowPosition(s.window, s.before_covering.x, s.before_covering.y);
    s.covers_screen = false;
  }
  s.repaint = true;
  s.redraw = true;
}

void SdlWindow::ToggleScaling() {
  state_->scaling = state_->scaling == Scaling::kWhole ? Scaling::kFill : Scaling::kWhole;
  state_->repaint = true;
  state_->redraw = true;
}

bool SdlWindow::ServeEvents() {
  PollEvents();
  return std::exchange(state_->redraw, false);
}

void SdlWindow::Handle(const void* sdl_event) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(sdl_event);
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool enter =
          key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
      const bool f11 = key.scancode == SDL_SCANCODE_F11;
      if (f11 && (key.mod & KMOD_SHIFT)) {
        if (!event.key.repeat) ToggleScaling();
      } else if (f11 || (enter && (key.mod & KMOD_ALT))) {
        if (!event.key.repeat) ToggleFullScreen();
      } else if (const std::uint16_t code = BiosKeyCode(key)) {
        keys_.push_back(code);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      motion_.dx += event.motion.xrel;
      motion_.dy += event.motion.yrel;
      OnMouseAt(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const std::uint8_t bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                               : event.button.button == SDL_BUTTON_RIGHT  ? 2
                               : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                          : 0;
      OnMouseAt(event.button.x, event.button.y);
      if (bit) OnMouseButton(bit, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        closed_by_operator_ = true;
        RaiseOperatorStop();
        Close();
      } else {
        state_->repaint = true;  // exposed, resized, shown ...
        state_->redraw = true;
      }
      break;
    case SDL_QUIT:
      closed_by_operator_ = true;
      RaiseOperatorStop();
      Close();
      break;
    default:
      break;
  }
}

void SdlWindow::TakePendingEvents() {
  if (pending_notify_) Notify(std::exchange(pending_notify_, 0));
  SDL_Event event;
  while (IsOpen() && sdl->PollEvent(&event)) Handle(&event);
  if (std::exchange(cursor_changed_, false)) state_->redraw = true;
  last_poll_ = std::chrono::steady_clock::now();
}

void SdlWindow::PollEvents() {
  if (!IsOpen()) return;
  if (pending_notify_) Notify(std::exchange(pending_notify_, 0));
  if (std::chrono::steady_clock::now() - last_poll_ < kEventInterval) return;
  TakePendingEvents();
}

void SdlWindow::WaitEvents(std::uint32_t ms) {
  if (!IsOpen()) return;
  // Something the program has not seen yet: no rest.
  if (pending_notify_ || latched_ || !keys_.empty()) {
    TakePendingEvents();
    return;
  }
  SDL_Event event;
  if (sdl->WaitEventTimeout(&event, static_cast<int>(ms))) Handle(&event);
  TakePendingEvents();
}

// Only the rows that changed since the last picture are drawn and handed to the X
// server, so a progress bar that grows costs a few rows, not the window.
void SdlWindow::Present(const Framebuffer& screen) {
  if (!IsOpen()) return;
  SDL_Surface* surface = sdl->GetWindowSurface(state_->window);
  if (!surface) return;
  SdlWindowState& s = *state_;
  s.shown.assign(screen.Indices(), screen.Indices() + std::ptrdiff_t{kScreenWidth} * kScreenHeight);
  if (driver_.cursor_level == 0) {
    for (int row = 0; row < static_cast<int>(std::size(kArrow)); ++row) {
      for (int column = 0; column < static_cast<int>(kArrow[row].size()); ++column) {
        const char ink = kArrow[row][column];
        const int x = mouse_.x + column, y = mouse_.y + row;
        if (ink == ' ' || x >= kScreenWidth || y >= kScreenHeight) continue;
        s.shown[static_cast<std::size_t>(y) * kScreenWidth + x] = ink == '#' ? 16 : 17;
      }
    }
  }
  for (int index = 0; index < 16; ++index) {
    const RgbColour c = screen.ShownColour(index);
    s.colours[index] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
  }
  s.colours[16] = 0xFF000000u;
  s.colours[17] = 0xFFFFFFFFu;
  const PictureFit fit = Fit(surface->w, surface->h);
  const bool refit = fit.x != s.last_fit.x || fit.y != s.last_fit.y ||
                     fit.width != s.last_fit.width || fit.height != s.last_fit.height;
  const bool all =
      s.repaint || refit || s.colours != s.last_colours || s.last_shown.size() != s.shown.size();
  int first = 0, last = kScreenHeight - 1;
  if (!all) {
    const auto same = [&](int y) {
      const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
      return std::memcmp(&s.shown[at], &s.last_shown[at], kScreenWidth) == 0;
    };
    while (first <= last && same(first)) ++first;
    while (last >= first && same(last)) --last;
    if (first > last) return;  // nothing changed
  }
  // Whole scales show each picture pixel as a block; any other size is area sampled.
  const bool whole = fit.width % kScreenWidth == 0 && fit.height % kScreenHeight == 0;
  if (all || s.row.size() != static_cast<std::size_t>(fit.width)) {
    s.columns.resize(static_cast<std::size_t>(fit.width));
    for (int x = 0; x < fit.width; ++x) s.columns[x] = x * kScreenWidth / fit.width;
    s.row.resize(static_cast<std::size_t>(fit.width));
    s.column_taps = whole ? AreaTaps{} : AreaTapsFor(kScreenWidth, fit.width);
    s.row_taps = whole ? AreaTaps{} : AreaTapsFor(kScreenHeight, fit.height);
  }
  if (SDL_MUSTLOCK(surface) && sdl->LockSurface(surface) != 0) return;
  if (all) sdl->FillRect(surface, nullptr, sdl->MapRGB(surface->format, 0, 0, 0));
  int top = -1, bottom = -1;
  for (int y = 0; y < fit.height; ++y) {
    if (whole) {
      const int source = y * kScreenHeight / fit.height;
      if (source < first) continue;
      if (source > last) break;
      const std::uint8_t* from = &s.shown[static_cast<std::size_t>(source) * kScreenWidth];
      for (int x = 0; x < fit.width; ++x) s.row[x] = s.colours[from[s.columns[x]]];
    } else {
      const int begin = s.row_taps.first[y], end = s.row_taps.first[y + 1];
      if (s.row_taps.source[end - 1] < first) continue;
      if (s.row_taps.source[begin] > last) break;
      AreaSampleRow(s, begin, end);
    }
    auto* to = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(fit.y + y) * surface->pitch +
               static_cast<std::ptrdiff_t>(fit.x) * surface->format->BytesPerPixel;
    sdl->ConvertPixels(fit.width, 1, SDL_PIXELFORMAT_ARGB8888, s.row.data(), fit.width * 4,
                       surface->format->format, to, surface->pitch);
    if (top < 0) top = y;
    bottom = y;
  }
  if (SDL_MUSTLOCK(surface)) sdl->UnlockSurface(surface);
  if (all) {
    sdl->UpdateWindowSurface(state_->window);
  } else if (top >= 0) {
    const SDL_Rect rows{fit.x, fit.y + top, fit.width, bottom - top + 1};
    sdl->UpdateWindowSurfaceRects(state_->window, &rows, 1);
  }
  std::swap(s.shown, s.last_shown);
  s.last_colours = s.colours;
  s.last_fit = fit;
  s.repaint = false;
}

void SdlWindow::Tone(std::uint16_t hertz) {
  state_->hertz = hertz;
  if (state_->audio) sdl->PauseAudioDevice(state_->audio, hertz == 0 ? 1 : 0);  // silence rests
  if (hertz == 0 || state_->audio_tried || !IsOpen()) return;
  state_->audio_tried = true;
  QuietSoundLibrary();
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = SquareWave;
  want.userdata = state_.get();
  SDL_AudioSpec have{};
  state_->audio = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!state_->audio) {
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  state_->sample_rate = have.freq;
  sdl->PauseAudioDevice(state_->audio, 0);
}

}  // namespace host
