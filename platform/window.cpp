#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <thread>
#include <cstdlib>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/fatal.h"
#include "platform/font.h"

namespace {


// Packed palette entries 0x00RRGGBB are native 32-bit words with the top byte unused.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;

// SDL's video drivers that show something on a screen, in SDL's order of preference, as a list for
// SDL_HINT_VIDEODRIVER. SDL would fall back on its offscreen driver, which shows nothing, and
// Wayland's client library complains on the terminal where there is no compositor to ask; both are
// left out unless named in SDL_VIDEODRIVER (which tests do to run on SDL's dummy driver).
std::string ScreenDrivers() {
  std::string list;
  bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev" || (name == "wayland" && !wayland)) continue;
    list += (list.empty() ? "" : ",") + std::string(name);
  }
  // An empty list would let SDL try every driver; a name that is no driver makes it fail.
  return list.empty() ? "none" : list;
}

// Keypad keys in the key-down table: the characters they type.
struct KeypadCode {
  SDL_Keycode key;
  int32_t code;
};
constexpr std::array<KeypadCode, 17> kKeypad = {{
    {SDLK_KP_0, '0'}, {SDLK_KP_1, '1'}, {SDLK_KP_2, '2'}, {SDLK_KP_3, '3'}, {SDLK_KP_4, '4'},
    {SDLK_KP_5, '5'}, {SDLK_KP_6, '6'}, {SDLK_KP_7, '7'}, {SDLK_KP_8, '8'}, {SDLK_KP_9, '9'},
    {SDLK_KP_PLUS, '+'}, {SDLK_KP_MINUS, '-'}, {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_DIVIDE, '/'},
    {SDLK_KP_PERIOD, '.'}, {SDLK_KP_ENTER, '\r'}, {SDLK_KP_EQUALS, '='},
}};

// The key-down table's codes of a key (0: none): the character it types without Shift, and for a
// letter also its capital, so that both 'a and 'A name the A key. Keys without a character in
// 1-255 (arrows, function keys, Shift...) have none; code 0 is never down.
std::array<int32_t, 2> TableCodes(SDL_Keycode key) {
  for (const KeypadCode& keypad : kKeypad)
    if (keypad.key == key) return {keypad.code, 0};
  if (key <= 0 || key > 255) return {0, 0};
  int32_t capital = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : 0;
  return {int32_t(key), capital};
}

// A logical coordinate as a fraction of the picture: 0 at the first pixel, 1 at the last.
float PictureFraction(int32_t at, int32_t size) {
  return size > 1 ? float(std::clamp(at, 0, size - 1)) / float(size - 1) : 0.f;
}

constexpr uint32_t kOpaque = 0xff000000;
constexpr int kMargin = 6;  // pixels between the text and the edges of the picture

// A line of text on a dark, slightly see-through box.
font_Style TextStyle(uint32_t colour) { return {kOpaque | colour, 1, font_Backdrop::Box, 0xc0000000}; }

// The error cut into lines that fit the width (at least one character each).
std::vector<std::string> Wrap(const std::string& text, int width) {
  size_t perLine = size_t(std::max(1, (width - 2 * kMargin + 1) / font_kAdvance));
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size(); at += perLine) lines.push_back(text.substr(at, perLine));
  return lines;
}

}  // namespace

void win_DrawOverlay(const font_Target& target, const win_Overlay& overlay) {
  for (int y = 0; y < target.height; y++) std::fill_n(target.pixels + size_t(y) * size_t(target.pitch), target.width, 0u);
  constexpr int kLine = font_kHeight + 4;  // rows from one line to the next, boxes included
  int y = kMargin;
  for (const std::string& line : overlay.corner) {
    font_Draw(target, kMargin, y, line, TextStyle(0xffffff));
    y += kLine;
  }
  std::vector<std::string> error = Wrap(overlay.error, target.width);
  y = target.height - kMargin - font_kHeight - kLine * (int(error.size()) - 1);
  for (const std::string& line : error) {
    font_Draw(target, kMargin, y, line, TextStyle(0xff6060));
    y += kLine;
  }
}

SdlWindow::SdlWindow(const win_Options& options) : options_(options) {
  options_.scale = std::max(options_.scale, 1);
}

// SDL's video stays up once connected: quitting it unloads the X11 client libraries while their
// caches are still allocated, and the process ends soon after the show anyway.
SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Connect(std::string& reason) {
  if (connected_) return true;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, ScreenDrivers().c_str(), SDL_HINT_DEFAULT);
  // SDL would turn Ctrl-C into a quit event, seen only between frames: a picture script whose loop
  // never ends could then not be interrupted. The terminal's interrupt ends the program as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  connected_ = true;
  return true;
}

void SdlWindow::Open(int32_t width, int32_t height) {
  std::string reason;
  if (!Connect(reason)) plg_BuildError("scr_Open(): no display: %s", reason.c_str());
  Uint32 flags = SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * options_.scale,
                             height * options_.scale, flags);
  if (!window_) plg_BuildError("scr_Open(): can't open the window: %s", SDL_GetError());
  // Below one whole step of scaling the picture would vanish.
  SDL_SetWindowMinimumSize(window_, width, height);

  SDL_SetHint(SDL_HINT_RENDER_VSYNC, options_.vsync ? "1" : "0");
  renderer_ = SDL_CreateRenderer(window_, -1, options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!renderer_) plg_BuildError("scr_Open(): can't draw in the window: %s", SDL_GetError());
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  paced_ = options_.vsync && !(info.flags & SDL_RENDERER_PRESENTVSYNC);
  SDL_DisplayMode mode{};
  int hz = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  refresh_ = std::chrono::nanoseconds(1000000000 / hz);
  logicalWidth_ = width, logicalHeight_ = height;
  SDL_RenderSetLogicalSize(renderer_, width, height);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  if (options_.fullscreen && !options_.liveInput) SDL_ShowCursor(SDL_DISABLE);
  keys_.clear();
  if (options_.liveInput) {
    scr_ReleaseKeys();
    scr_SetPointer(0, 0);
  }
}

void SdlWindow::Close() {
  if (overlayTexture_) SDL_DestroyTexture(overlayTexture_);
  overlayTexture_ = nullptr;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
  if (options_.liveInput) {
    scr_ReleaseKeys();
    scr_ForgetPointer();
  }
}

void SdlWindow::TakeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Closing the window ends the show as Escape does.
    if (event.type == SDL_QUIT) keys_.push_back(scr_Escape);
    if (options_.liveInput) TakeLiveInput(event);
    // SDL key codes are the characters' codes for keys that have one, Escape being 27.
    if (event.type != SDL_KEYDOWN || event.key.repeat) continue;
    SDL_Keycode key = event.key.keysym.sym;
    bool function = key >= SDLK_F1 && key <= SDLK_F12;
    (function && options_.authoringKeys ? commands_ : keys_).push_back(int(key));
  }
}

// With a logical size set, SDL hands mouse events over in logical coordinates: the black bars and
// the scaling are already taken off.
void SdlWindow::TakeLiveInput(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      for (int32_t code : TableCodes(event.key.keysym.sym))
        if (code) scr_SetKey(code, event.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      scr_SetPointer(PictureFraction(event.motion.x, logicalWidth_), PictureFraction(event.motion.y, logicalHeight_));
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) scr_ReleaseKeys();
      break;
    default:
      break;
  }
}

int SdlWindow::ReadKey() {
  if (connected_) TakeEvents();
  if (keys_.empty()) return 0;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

int SdlWindow::TakeCommand() {
  if (connected_) TakeEvents();
  if (commands_.empty()) return 0;
  int key = commands_.front();
  commands_.pop_front();
  return key;
}

void SdlWindow::Draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // No destination rectangle: the frame covers the logical area whatever its own size.
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  DrawOverlay();
}

void SdlWindow::SetOverlay(const win_Overlay& overlay) {
  if (overlay == overlay_) return;
  overlay_ = overlay;
  overlayStale_ = true;
}

// The overlay is a texture of the window's logical size with transparent pixels around the text,
// drawn again only when the text changes.
void SdlWindow::DrawOverlay() {
  if (overlay_.corner.empty() && overlay_.error.empty()) return;
  if (!overlayTexture_) {
    overlayTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        logicalWidth_, logicalHeight_);
    if (!overlayTexture_) return;
    SDL_SetTextureBlendMode(overlayTexture_, SDL_BLENDMODE_BLEND);
    overlayStale_ = true;
  }
  if (overlayStale_) {
    void* locked = nullptr;
    int pitchBytes = 0;
    if (SDL_LockTexture(overlayTexture_, nullptr, &locked, &pitchBytes) != 0) return;
    font_Target target{static_cast<uint32_t*>(locked), logicalWidth_, logicalHeight_,
                       pitchBytes / int(sizeof(uint32_t))};
    win_DrawOverlay(target, overlay_);
    SDL_UnlockTexture(overlayTexture_);
    overlayStale_ = false;
  }
  SDL_RenderCopy(renderer_, overlayTexture_, nullptr, nullptr);
}

void SdlWindow::Pace() {
  if (!paced_) return;
  auto now = std::chrono::steady_clock::now();
  if (nextFrame_ > now) {
    std::this_thread::sleep_until(nextFrame_);
    nextFrame_ += refresh_;
  } else {
    nextFrame_ = now + refresh_;  // late (or the first frame): the count starts again from here
  }
}

void SdlWindow::Redraw() {
  if (!renderer_ || !texture_) return;
  Draw();
  SDL_RenderPresent(renderer_);
  Pace();
}

void SdlWindow::Present(const Bitmap& frame, const scr_Palette& palette) {
  int32_t width = frame.width, height = frame.height;
  if (!renderer_ || width <= 0 || height <= 0) return;
  if (!texture_ || width != textureWidth_ || height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) plg_RequestError("scr_Present(): can't make the frame's texture");
    textureWidth_ = width, textureHeight_ = height;
  }
  void* locked = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(texture_, nullptr, &locked, &pitchBytes) != 0) return;
  scr_Expand(frame.pixels, width, height, palette, static_cast<uint32_t*>(locked), pitchBytes / int(sizeof(uint32_t)));
  SDL_UnlockTexture(texture_);
  recorder_.Present(frame, palette);
  Draw();
  auto start = std::chrono::steady_clock::now();
  SDL_RenderPresent(renderer_);
  Pace();
  waitedMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<uint8_t> SdlWindow::Capture(int32_t& width, int32_t& height) {
  width = height = 0;
  if (!texture_) return {};
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  Draw();
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  // Reading covers the viewport only: widen it to the whole output (bars included), then let the
  // logical size set it back.
  SDL_RenderSetViewport(renderer_, nullptr);
  int failed = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3);
  SDL_RenderSetLogicalSize(renderer_, logicalWidth_, logicalHeight_);
  if (failed) return {};
  width = w, height = h;
  return rgb;
}
