// The display's pixels on their way out: palette expansion, and the SDL window (on SDL's dummy
// video driver) that stretches frames over its logical area, scales whole-number steps when
// resized, and queues keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {

TEST(Display, ExpandWritesPaletteWordsIntoPaddedRows) {
  scr_Palette palette{};
  for (size_t i = 0; i < palette.size(); i++) palette[i] = uint32_t(i) * 0x010203u;
  palette[255] = 0x00ABCDEF;
  const uint8_t pixels[] = {0, 1, 255, 7, 8, 9};  // 3 x 2
  constexpr uint32_t kUntouched = 0xDEADBEEF;
  std::vector<uint32_t> out(2 * 4, kUntouched);  // rows 4 words apart
  scr_Expand(pixels, 3, 2, palette, out.data(), 4);
  EXPECT_EQ(out, (std::vector<uint32_t>{0x000000, 0x010203, 0xABCDEF, kUntouched,  //
                                        0x070E15, 0x081018, 0x09121B, kUntouched}));
}

uint32_t Rgb(const std::vector<uint8_t>& rgb, int32_t width, int32_t x, int32_t y) {
  size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
  return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

// The display module's console for one scope: declared after the window, so it is gone first.
struct InstalledConsole {
  explicit InstalledConsole(DisplayBackend& backend) { scr_SetBackend(&backend); }
  ~InstalledConsole() {
    scr_Close();
    scr_SetBackend(nullptr);
  }
};

// A window of some size showing a 2 x 2 frame of red, green, blue and white quarters: where the
// frame lands and what surrounds it.
struct PlacementCase {
  const char* name;
  int32_t scale;
  int32_t resizeWidth, resizeHeight;  // 0: keep the size the window opened with
  int32_t windowWidth, windowHeight;
  int32_t left, top, width, height;  // the frame inside the window
};

class PlacementTest : public WindowTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, FrameFillsTheLargestWholeScaleArea) {
  const PlacementCase& c = GetParam();
  SdlWindow window({.scale = c.scale});
  std::string reason;
  ASSERT_TRUE(window.Connect(reason)) << reason;
  InstalledConsole installed(window);
  scr_Open(640, 480);
  scr_Open(320, 240);  // the console stays as first opened
  if (c.resizeWidth) SDL_SetWindowSize(window.window(), c.resizeWidth, c.resizeHeight);

  Bitmap* frame = bmp_Create(2, 2);
  const uint8_t indices[] = {10, 11, 12, 13};
  std::copy(std::begin(indices), std::end(indices), frame->pixels);
  scr_Palette palette{};
  palette[10] = 0xFF0000, palette[11] = 0x00FF00, palette[12] = 0x0000FF, palette[13] = 0xFFFFFF;
  scr_SetPalette(palette.data());
  scr_Present(*frame);
  EXPECT_EQ(window.ReadKey(), 0);

  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb = window.Capture(width, height);
  ASSERT_EQ(width, c.windowWidth);
  ASSERT_EQ(height, c.windowHeight);
  int32_t midX = c.left + c.width / 2, midY = c.top + c.height / 2;
  int32_t right = c.left + c.width - 1, bottom = c.top + c.height - 1;
  struct Probe {
    int32_t x, y;
    uint32_t colour;
  };
  // SDL's software stretch steps in 16.16 fixed point and may move the inner edges by a logical
  // pixel, so the quarters are probed at their centres; the frame's own edges are exact.
  int32_t quarterX = c.width / 4, quarterY = c.height / 4, step = c.width / 640;
  const Probe probes[] = {
      {c.left, c.top, 0xFF0000},
      {c.left + quarterX, c.top + quarterY, 0xFF0000},
      {right - quarterX, c.top + quarterY, 0x00FF00},
      {right, c.top, 0x00FF00},
      {c.left + quarterX, bottom - quarterY, 0x0000FF},
      {c.left, bottom, 0x0000FF},
      {right - quarterX, bottom - quarterY, 0xFFFFFF},
      {right, bottom, 0xFFFFFF},
  };
  for (const Probe& p : probes) EXPECT_EQ(Rgb(rgb, width, p.x, p.y), p.colour) << p.x << "," << p.y;
  // Nearest sampling: the pixels about the inner edge are pure red or green, never a blend.
  for (int32_t x = midX - 3 * step; x <= midX + 3 * step; x++) {
    uint32_t colour = Rgb(rgb, width, x, c.top);
    EXPECT_TRUE(colour == 0xFF0000 || colour == 0x00FF00) << x << ": " << std::hex << colour;
  }
  // Black bars on every side the frame leaves free.
  const Probe bars[] = {{c.left - 1, midY, 0}, {midX, c.top - 1, 0}, {right + 1, midY, 0}, {midX, bottom + 1, 0}};
  for (const Probe& p : bars) {
    bool inside = p.x >= 0 && p.y >= 0 && p.x < width && p.y < height;
    if (inside) {
      EXPECT_EQ(Rgb(rgb, width, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
  }
  bmp_Destroy(frame);
}

const PlacementCase kPlacementCases[] = {
    {"OpenSize", 1, 0, 0, 640, 480, 0, 0, 640, 480},
    {"ScaledTwice", 2, 0, 0, 1280, 960, 0, 0, 1280, 960},
    {"WiderThanOneStep", 1, 1000, 700, 1000, 700, 180, 110, 640, 480},
    {"TallerThanTwoSteps", 1, 1300, 1100, 1300, 1100, 10, 70, 1280, 960},
    {"JustOverThreeSteps", 1, 1926, 1446, 1926, 1446, 3, 3, 1920, 1440},
    {"NotQuiteThreeSteps", 3, 1916, 1436, 1916, 1436, 318, 238, 1280, 960},
};

INSTANTIATE_TEST_SUITE_P(Window, PlacementTest, testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

SDL_Event KeyDown(SDL_Keycode key, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat;
  event.key.keysym.sym = key;
  return event;
}

TEST_F(WindowTest, KeysComeOutOnePerReadInTheOrderPressed) {
  SdlWindow window;
  std::string reason;
  ASSERT_TRUE(window.Connect(reason)) << reason;
  window.Open(640, 480);
  EXPECT_EQ(window.ReadKey(), 0);
  SDL_Event released = KeyDown(SDLK_b);
  released.type = SDL_KEYUP;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  for (SDL_Event event : {KeyDown(SDLK_a), KeyDown(SDLK_a, true), released, KeyDown(SDLK_ESCAPE), KeyDown(SDLK_1), quit})
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  // A held key's repeats and released keys are not presses; closing the window reads as Escape.
  for (int expected : {int('a'), 27, int('1'), 27, 0}) EXPECT_EQ(window.ReadKey(), expected);
  window.Close();
}

// ---- Live input ----------------------------------------------------------------------------

int KeysDown() {
  int down = 0;
  for (int32_t code = 0; code < 256; code++) down += scr_KeyDown(code);
  return down;
}

SDL_Event KeyUp(SDL_Keycode key) {
  SDL_Event event = KeyDown(key);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}

void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// A key is down in the table from its press to its release; letters under both cases, keypad keys
// under their characters; keys without a character leave it alone; losing the focus lets all up.
TEST_F(WindowTest, LiveInputHoldsKeysDownUntilReleased) {
  SdlWindow window({.liveInput = true});
  std::string reason;
  ASSERT_TRUE(window.Connect(reason)) << reason;
  window.Open(640, 480);
  Push(KeyDown(SDLK_a));
  EXPECT_EQ(window.ReadKey(), 'a');  // still queued for the player as well
  EXPECT_TRUE(scr_KeyDown('a'));
  EXPECT_TRUE(scr_KeyDown('A'));
  Push(KeyDown(SDLK_a, true));
  Push(KeyDown(SDLK_KP_PLUS));
  Push(KeyDown(SDLK_SPACE));
  Push(KeyDown(SDLK_LEFT));
  Push(KeyDown(SDLK_UNKNOWN));
  window.ReadKey();
  EXPECT_TRUE(scr_KeyDown('a'));
  EXPECT_TRUE(scr_KeyDown('+'));
  EXPECT_TRUE(scr_KeyDown(' '));
  EXPECT_FALSE(scr_KeyDown(0));
  EXPECT_EQ(KeysDown(), 4);
  Push(KeyUp(SDLK_a));
  Push(KeyUp(SDLK_SPACE));
  window.ReadKey();
  EXPECT_FALSE(scr_KeyDown('a'));
  EXPECT_FALSE(scr_KeyDown('A'));
  EXPECT_EQ(KeysDown(), 1);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(focus);
  window.ReadKey();
  EXPECT_EQ(KeysDown(), 0);
  // Escape ends the show as ever (after the presses queued before it).
  Push(KeyDown(SDLK_ESCAPE));
  int key = 0;
  for (int reads = 0; reads < 8 && key != scr_Escape; reads++) key = window.ReadKey();
  EXPECT_EQ(key, scr_Escape);
  window.Close();
  EXPECT_EQ(KeysDown(), 0);
}

TEST_F(WindowTest, WithoutLiveInputTheTableAndPointerStayAsTheShowHasThem) {
  SdlWindow window;
  std::string reason;
  ASSERT_TRUE(window.Connect(reason)) << reason;
  window.Open(640, 480);
  Push(KeyDown(SDLK_a));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = SDL_GetWindowID(window.window());
  motion.motion.x = 100;
  Push(motion);
  EXPECT_EQ(window.ReadKey(), 'a');
  EXPECT_EQ(KeysDown(), 0);
  EXPECT_EQ(scr_Mouse(0, 5, 9), 0);
  window.Close();
}

// The pointer over the picture, through SDL's mapping of window coordinates onto the logical
// 640 x 480 area: the scaling and the black bars come off; in a bar it stands at the edge.
struct PointerCase {
  const char* name;
  int32_t scale;
  int32_t resizeWidth, resizeHeight;  // 0: as opened
  int32_t windowX, windowY;
  float mouseX, mouseY;  // mouse(min=0,max=639) and mouse(min=0,max=479,axis=1)
};

class PointerTest : public WindowTest, public testing::WithParamInterface<PointerCase> {};

TEST_P(PointerTest, MapsOntoThePicture) {
  const PointerCase& c = GetParam();
  SdlWindow window({.scale = c.scale, .liveInput = true});
  std::string reason;
  ASSERT_TRUE(window.Connect(reason)) << reason;
  window.Open(640, 480);
  EXPECT_EQ(scr_Mouse(0, 5, 9), 5);  // at the top left corner until it moves
  if (c.resizeWidth) SDL_SetWindowSize(window.window(), c.resizeWidth, c.resizeHeight);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = SDL_GetWindowID(window.window());
  motion.motion.x = c.windowX;
  motion.motion.y = c.windowY;
  Push(motion);
  window.ReadKey();
  EXPECT_NEAR(scr_Mouse(0, 0, 639), c.mouseX, 1e-3);
  EXPECT_NEAR(scr_Mouse(1, 0, 479), c.mouseY, 1e-3);
  window.Close();
  EXPECT_EQ(scr_Mouse(0, 5, 9), 0);
}

const PointerCase kPointerCases[] = {
    {"OpenSize", 1, 0, 0, 320, 100, 320, 100},
    {"ScaledTwice", 2, 0, 0, 641, 958, 320, 479},
    {"BetweenBars", 1, 1000, 700, 280, 160, 100, 50},
    {"InTheLeftBar", 1, 1000, 700, 20, 300, 0, 190},
    {"PastTheBottomRight", 1, 1000, 700, 999, 699, 639, 479},
};

INSTANTIATE_TEST_SUITE_P(Window, PointerTest, testing::ValuesIn(kPointerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
