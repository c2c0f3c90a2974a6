// The console as an SDL2 window titled "tarnu". Its logical size is the size the console is opened
// with (640 x 480); every presented frame is expanded through the palette into a streaming texture
// of 0x00RRGGBB words and stretched over that whole area, so a 320 x 240 surface fills the window.
// A resized or full-screen window keeps the aspect ratio: whole-number scaling, nearest sampling,
// black bars around. Key presses queue as they arrive and come out one per ReadKey; closing the
// window queues Escape. With authoring keys on, the function keys queue apart (TakeCommand) and
// never reach the show. With live input on, keys held down are down in the display layer's key-down
// table (a letter under both its small and capital code, keypad keys under their characters) and
// the pointer over the picture feeds scr_Mouse (in logical coordinates, so black bars and scaling
// are already taken off; it stands at the top left corner until it first moves); losing the focus
// lets every key up. Frames are shown no faster than the screen refreshes: with vsync where
// the driver gives it, otherwise paced to the display's refresh rate (60 Hz when unknown). Text
// the player puts over the picture (an overlay) is drawn on the window, never into the frame. No
// display to connect to is reported by Connect; a window that cannot be made is a fatal error.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/recorder.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

struct win_Options {
  bool fullscreen = false;  // desktop full screen instead of a window
  int32_t scale = 1;        // the window starts at scale times the console size
  bool vsync = true;        // one frame per screen refresh; off: as many as the machine makes
  bool authoringKeys = false;  // function keys go to TakeCommand instead of ReadKey
  bool liveInput = false;      // keys fill the key-down table and the pointer the mouse
  std::string title = "tarnu";  // the window's title
};

// Text over the picture: lines in the top left corner, and an error line along the bottom.
struct win_Overlay {
  std::vector<std::string> corner;
  std::string error;
  bool operator==(const win_Overlay&) const = default;
};

struct font_Target;

// Draws the overlay into ARGB words (alpha in the top byte): everything transparent but the text,
// which stands on dark boxes; the corner lines from the top left, the error wrapped over as many
// lines as it needs along the bottom.
void win_DrawOverlay(const font_Target& target, const win_Overlay& overlay);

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

  // The next function key pressed (an SDL key code, SDLK_F1 ...), or 0; authoring keys only.
  int TakeCommand();
  // The text over the picture from the next present on.
  void SetOverlay(const win_Overlay& overlay);
  // Shows the last frame again (with the overlay as it is now), paced like a present.
  void Redraw();
  // The last frame presented, as the display showed it.
  const rec_Frame& last() const { return recorder_.last(); }
  // Milliseconds the last Present spent waiting for the screen (its refresh, or the pacing).
  double waitedMs() const { return waitedMs_; }
  int64_t presented() const { return recorder_.presented(); }

 private:
  void TakeEvents();
  void TakeLiveInput(const SDL_Event& event);
  void Draw();
  void DrawOverlay();
  void Pace();

  win_Options options_;
  bool connected_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int32_t logicalWidth_ = 0, logicalHeight_ = 0;
  int32_t textureWidth_ = 0, textureHeight_ = 0;
  std::deque<int> keys_;
  std::deque<int> commands_;
  FrameRecorder recorder_;  // a copy of the last frame, for screenshots
  win_Overlay overlay_;
  SDL_Texture* overlayTexture_ = nullptr;  // the overlay at the window's logical size, drawn on top
  bool overlayStale_ = false;
  double waitedMs_ = 0;
  bool paced_ = false;  // vsync asked for but not given: Present waits for the refresh itself
  std::chrono::nanoseconds refresh_{16666667};
  std::chrono::steady_clock::time_point nextFrame_{};
};
