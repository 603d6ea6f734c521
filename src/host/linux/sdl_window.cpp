#include "host/linux/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>

#include "host/key_mapping.h"

namespace host {

struct SdlWindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int scale = 1;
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

std::uint16_t BiosKeyCode(const SDL_Keysym& key) {
  if (const std::uint16_t named = NamedKeyCode(key.scancode)) return named;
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
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && driver == asked) return true;
  return driver != "offscreen" && driver != "dummy";
}

}  // namespace

SdlWindow::SdlWindow() : state_(new SdlWindowState) {}

SdlWindow::~SdlWindow() {
  Close();
  if (state_->audio) {
    SDL_CloseAudioDevice(state_->audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  delete state_;
}

bool SdlWindow::IsOpen() const {
  return state_->window != nullptr;
}

bool SdlWindow::Open() {
  if (IsOpen()) return true;
  // The program decides what Ctrl+C and termination mean, not SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (!ShowsAnything()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  state_->scale = std::clamp(std::min(usable.w / kScreenWidth, usable.h / kScreenHeight), 1, 2);
  state_->window = SDL_CreateWindow("zarysek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kScreenWidth * state_->scale, kScreenHeight * state_->scale, 0);
  if (state_->window) state_->renderer = SDL_CreateRenderer(state_->window, -1, 0);
  if (state_->renderer) {
    state_->texture = SDL_CreateTexture(state_->renderer, SDL_PIXELFORMAT_RGB24,
                                        SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  }
  if (!state_->texture) {
    Close();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);  // ours is drawn into the picture shown
  state_->redraw = true;
  return true;
}

void SdlWindow::Close() {
  if (!state_->window) return;
  if (state_->texture) SDL_DestroyTexture(state_->texture);
  if (state_->renderer) SDL_DestroyRenderer(state_->renderer);
  SDL_DestroyWindow(state_->window);
  state_->texture = nullptr;
  state_->renderer = nullptr;
  state_->window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also lets go of D-Bus
}

void SdlWindow::Notify(std::uint16_t events) {
  if (handler && (event_mask & events)) handler();
}

void SdlWindow::OnMouseButton(std::uint8_t bit, bool down) {
  const std::uint8_t before = mouse.buttons;
  mouse.buttons = down ? (before | bit) : (before & ~bit);
  if (mouse.buttons == before) return;
  const int index = bit == 1 ? 0 : bit == 2 ? 1 : 2;
  Notify(static_cast<std::uint16_t>(1 << (1 + 2 * index + (down ? 0 : 1))));
}

bool SdlWindow::ServeEvents() {
  PollEvents();
  return std::exchange(state_->redraw, false);
}

void SdlWindow::PollEvents() {
  SDL_Event event;
  while (IsOpen() && SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
        if (const std::uint16_t code = BiosKeyCode(event.key.keysym)) keys.push_back(code);
        break;
      case SDL_MOUSEMOTION: {
        const auto x = static_cast<std::int16_t>(
            std::clamp(event.motion.x / state_->scale, 0, kScreenWidth - 1));
        const auto y = static_cast<std::int16_t>(
            std::clamp(event.motion.y / state_->scale, 0, kScreenHeight - 1));
        motion_x += event.motion.xrel;
        motion_y += event.motion.yrel;
        if (x == mouse.x && y == mouse.y) break;
        mouse.x = x;
        mouse.y = y;
        if (cursor_level == 0) state_->redraw = true;
        Notify(1);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const std::uint8_t bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                                 : event.button.button == SDL_BUTTON_RIGHT  ? 2
                                 : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                            : 0;
        if (bit) OnMouseButton(bit, event.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          closed_by_operator_ = true;
          keys.push_back(kKeyEscape);
          Close();
        } else {
          state_->redraw = true;
        }
        break;
      case SDL_QUIT:
        if (!closed_by_operator_) keys.push_back(kKeyEscape);
        closed_by_operator_ = true;
        Close();
        break;
      default:
        break;
    }
  }
  if (std::exchange(cursor_changed, false)) state_->redraw = true;
}

void SdlWindow::Present(const Framebuffer& screen) {
  if (!IsOpen()) return;
  screen.ToRgb(rgb_);
  if (cursor_level == 0) {
    for (int row = 0; row < static_cast<int>(std::size(kArrow)); ++row) {
      for (int column = 0; column < static_cast<int>(kArrow[row].size()); ++column) {
        const char ink = kArrow[row][column];
        const int x = mouse.x + column, y = mouse.y + row;
        if (ink == ' ' || x >= kScreenWidth || y >= kScreenHeight) continue;
        const std::uint8_t value = ink == '#' ? 0 : 255;
        std::fill_n(rgb_.begin() + (static_cast<std::ptrdiff_t>(y) * kScreenWidth + x) * 3, 3,
                    value);
      }
    }
  }
  SDL_UpdateTexture(state_->texture, nullptr, rgb_.data(), kScreenWidth * 3);
  SDL_RenderCopy(state_->renderer, state_->texture, nullptr, nullptr);
  SDL_RenderPresent(state_->renderer);
}

void SdlWindow::Tone(std::uint16_t hertz) {
  state_->hertz = hertz;
  if (hertz == 0 || state_->audio_tried || !IsOpen()) return;
  state_->audio_tried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = SquareWave;
  want.userdata = state_;
  SDL_AudioSpec have{};
  state_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!state_->audio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  state_->sample_rate = have.freq;
  SDL_PauseAudioDevice(state_->audio, 0);
}

}  // namespace host
