// The console as an SDL2 window titled "tarnu". Its logical size is the size the console is opened
// with (640 x 480); every presented frame is expanded through the palette into a streaming texture
// of 0x00RRGGBB words and stretched over that whole area, so a 320 x 240 surface fills the window.
// A resized or full-screen window keeps the aspect ratio: whole-number scaling, nearest sampling,
// black bars around. Key presses queue as they arrive and come out one per ReadKey; closing the
// window queues Escape. No display to connect to is reported by Connect; a window that cannot be
// made is a fatal error.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct win_Options {
  bool fullscreen = false;  // desktop full screen instead of a window
  int32_t scale = 1;        // the window starts at scale times the console size
  bool vsync = false;       // wait for the screen's refresh on every present
};

class SdlWindow : public DisplayBackend {
 public:
  explicit SdlWindow(const win_Options& options = {});
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Reaches the display (SDL's video subsystem) without opening a window: false, with SDL's
  // reason, when there is none.
  bool Connect(std::string& reason);

  void Open(int32_t width, int32_t height) override;
  void Close() override;
  int ReadKey() override;
  void Present(const Bitmap& frame, const scr_Palette& palette) override;

  // Draws the last presented frame again and reads it back as 8-bit RGB rows of the window's
  // output size; empty before the first present.
  std::vector<uint8_t> Capture(int32_t& width, int32_t& height);
  SDL_Window* window() const { return window_; }

 private:
  void TakeEvents();
  void Draw();

  win_Options options_;
  bool connected_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int32_t logicalWidth_ = 0, logicalHeight_ = 0;
  int32_t textureWidth_ = 0, textureHeight_ = 0;
  std::deque<int> keys_;
};
