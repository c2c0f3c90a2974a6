// The last six scenes' pictures: the ski lift, the dancers, the mine shaft, the lift up the tower,
// the cinema and the credits.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/art/scenes.h"
#include "tools/pmath.h"

namespace {

constexpr int kW = 320, kH = 240;

// 0 at edge0, 1 at edge1, smooth in between (edges may run either way).
double Smoothstep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace

// ---- vlek: the ski lift ----------------------------------------------------------------------------

namespace {

// The lift's cable: from the bottom left up to the top right.
constexpr double kCableLeft = 232, kCableRight = 58;
double CableY(double x) { return kCableLeft + (kCableRight - kCableLeft) * x / kW; }

}  // namespace

void scenes_Vlek(Folder& out) {
  Canvas slope(kW, kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) slope.at(x, y) = float(196 + 30 * y / double(kH));
  // Far mountains, then the slope rising to the right, both snowy with blue shadows.
  canvas_Shade(slope, 0, 0, kW, kH, 170, Blend::Over, false, [](double x, double y) {
    double top = 70 + 40 * noise_Fractal(x / 70.0, 0.5, 71, 4, 0.55);
    return float(std::clamp(y - top + 0.5, 0.0, 1.0));
  });
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      double surface = 250 - 0.55 * x + 10 * noise_Fractal(x / 40.0, 0.5, 72, 3);
      if (y >= surface) {
        double shade = noise_Fractal(x / 22.0, y / 14.0, 73, 4, 0.55);
        slope.at(x, y) = float(215 + 35 * shade - 0.1 * (y - surface));
      } else if (slope.at(x, y) == 170) {
        double rock = noise_Fractal(x / 26.0, y / 14.0, 74, 4, 0.45);
        slope.at(x, y) = float(rock > 0.6 ? 120 + 40 * rock : 170 + 40 * rock);
      }
    }
  // Pines on the slope, darkest in front.
  for (int k = 0; k < 26; k++) {
    double x = 330 * pmath_Hash(uint32_t(k), 75) - 5, h = 14 + 22 * pmath_Hash(uint32_t(k), 76);
    double base = std::max(250 - 0.55 * x, 40.0) + 14 + 60 * pmath_Hash(uint32_t(k), 77);
    if (base > kH + 10) continue;
    for (int tier = 0; tier < 3; tier++) {
      double w = h * (0.42 - 0.1 * tier), top = base - h * (0.45 + 0.28 * tier);
      canvas_Polygon(slope, {{x - w, base - h * 0.28 * tier}, {x, top}, {x + w, base - h * 0.28 * tier}}, 14);
    }
    canvas_Rect(slope, x - 1, base, x + 1, base + 4, 10);
  }
  // The cable and its towers.
  canvas_Line(slope, -2, CableY(-2), kW + 2, CableY(kW + 2), 1.4, 10);
  for (double x : {60.0, 250.0}) {
    canvas_Rect(slope, x - 2, CableY(x) - 6, x + 2, CableY(x) + 90, 12);
    canvas_Rect(slope, x - 12, CableY(x) - 8, x + 12, CableY(x) - 4, 12);
  }
  out.Indexed("slope.png", slope, {0.8, 0.9, 1});

  // A chair: the grip on the cable at the top centre, the hanger, seat and back, two riders.
  Canvas chair(28, 46);
  canvas_Rect(chair, 11, 0, 17, 4, 14);
  canvas_Line(chair, 14, 3, 14, 30, 1.6, 14);
  canvas_Line(chair, 14, 30, 3, 30, 1.6, 14);
  for (double rider : {8.0, 19.0}) {
    canvas_Disc(chair, rider, 25, 3.2, 20);
    canvas_Rect(chair, rider - 3.5, 28, rider + 3.5, 37, 58);
    canvas_Rect(chair, rider - 1, 37, rider + 4, 43, 24);
  }
  canvas_Rect(chair, 2, 36, 26, 39, 44);
  canvas_Rect(chair, 2, 27, 4, 39, 44);
  out.Truecolour("chair.png", chair, {1, 0.5, 0.5});

  Canvas snow(256, 256);
  for (int k = 0; k < 70; k++) {
    double x = 256 * pmath_Hash(uint32_t(k), 78), y = 256 * pmath_Hash(uint32_t(k), 79);
    canvas_Glow(snow, x, y, 1.6 + 2.0 * pmath_Hash(uint32_t(k), 80), 90, Blend::Max, true);
  }
  out.Indexed("snow.png", snow);
  out.Colours("vlek.pal", {{0, 0, 0, 0}, {8, 2, 6, 10}, {24, 6, 14, 18}, {30, 44, 6, 8}, {60, 60, 14, 12},
                           {61, 22, 28, 36}, {120, 34, 40, 50}, {170, 42, 50, 60}, {200, 48, 56, 63},
                           {235, 58, 62, 63}, {255, 63, 63, 63}});
}

// ---- baletky: the dancers ----------------------------------------------------------------------------

namespace {

constexpr int kFrames = 8;
constexpr int kCellW = 80, kCellH = 120;

// One pirouette pose: `turn` is the dancer's angle about her axis (0 facing us).
void Dancer(Canvas& sheet, double left, double turn) {
  double face = pmath_Cos(turn), side = pmath_Sin(turn);
  double cx = left + 40, waist = 62;
  // The standing leg en pointe, the other drawn up to the knee (passe) on the side she turns to.
  canvas_Line(sheet, cx, waist, cx + 1, 116, 3.6, 235);
  canvas_Line(sheet, cx + 1, 112, cx + 1, 118, 2, 255);
  double knee = cx + 13 * side;
  canvas_Line(sheet, cx, waist + 4, knee, 86, 3.4, 230);
  canvas_Line(sheet, knee, 86, cx + 1, 96, 3.0, 230);
  // The tutu: an ellipse seen at an angle, frills at its rim.
  double rx = 22 + 3 * std::abs(face), ry = 4 + 2 * std::abs(side);
  canvas_Shade(sheet, int(cx - rx - 3), int(waist - ry - 3), int(cx + rx + 4), int(waist + ry + 4), 250, Blend::Over,
               false, [&](double x, double y) {
                 double d = ((x - cx) / rx) * ((x - cx) / rx) + ((y - waist) / ry) * ((y - waist) / ry);
                 double frill = 0.08 * pmath_Sin(12 * pmath_Atan2(y - waist, x - cx) + 6 * turn);
                 return float(std::clamp((1 + frill - d) * 6, 0.0, 1.0));
               });
  // Bodice and head.
  canvas_Polygon(sheet, {{cx - 6, waist - 2}, {cx + 6, waist - 2}, {cx + 7, waist - 24}, {cx - 7, waist - 24}}, 215);
  canvas_Line(sheet, cx, waist - 24, cx, waist - 29, 3, 225);
  canvas_Disc(sheet, cx + 1.5 * side, waist - 36, 6.5, 240);
  canvas_Disc(sheet, cx - 4 * side, waist - 41, 3.2, 120);  // the bun, behind as she turns
  // Arms rounded above the head (en haut), foreshortened as she turns.
  for (double s : {-1.0, 1.0}) {
    double shoulder = cx + s * 7 * std::max(0.35, std::abs(face));
    double elbow = cx + s * 15 * std::max(0.3, std::abs(face));
    canvas_Line(sheet, shoulder, waist - 22, elbow, waist - 40, 2.6, 228);
    canvas_Line(sheet, elbow, waist - 40, cx + s * 3, waist - 52, 2.4, 228);
  }
}

}  // namespace

void scenes_Baletky(Folder& out) {
  Canvas sheet(kCellW * kFrames, kCellH);
  for (int f = 0; f < kFrames; f++) Dancer(sheet, f * kCellW, 2 * pmath_Pi * f / kFrames);
  out.Truecolour("dancer.png", sheet, {1, 0.8, 0.9});

  // A rose window behind the stage: petals and rings about the tile's centre, dark at its rim.
  Canvas rose(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      double dx = x - 127.5, dy = y - 127.5, r = std::sqrt(dx * dx + dy * dy), a = pmath_Atan2(dy, dx);
      double petals = std::abs(pmath_Cos(6 * a + r / 18));
      double rings = 0.5 + 0.5 * pmath_Cos(r / 6);
      double lead = std::abs(pmath_Sin(12 * a)) < 0.08 || std::abs(pmath_Sin(r / 10)) < 0.1 ? 0.35 : 1.0;
      double fade = std::clamp((128 - r) / 40, 0.0, 1.0);
      rose.at(x, y) = float(10 + (18 + 55 * petals * petals + 15 * rings) * lead * fade);
    }
  out.Indexed("rose.png", rose, {1, 0.6, 0.8});

  // A spotlight's beam, falling from the top of the tile and widening; tiles repeat it every 256.
  Canvas beam(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      double half = 14 + 0.28 * y, off = std::abs(x - 127.5);
      beam.at(x, y) = float(150 * Smoothstep(half, half * 0.55, off) * (0.6 + 0.4 * y / 256.0));
    }
  out.Indexed("beam.png", beam);

  // The mirror ball's facets: a grid of little mirrors, each catching a different amount of light,
  // with dark seams between them; wrapped round the ball, 32 across and 32 down.
  Canvas tiles(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      bool seam = x % 8 == 0 || y % 8 == 0;
      double glint = pmath_Hash(uint32_t((y / 8) * 32 + x / 8), 95);
      tiles.at(x, y) = float(seam ? 12 : 30 + 110 * glint * glint);
    }
  out.Indexed("tiles.png", tiles);

  // The stage floor: the picture above it seen again in its polish, darker the nearer it comes.
  Canvas floor(kW, kH, 255);
  for (int y = 120; y < kH; y++)
    for (int x = 0; x < kW; x++) floor.at(x, y) = float(120 - 0.7 * (y - 120));
  out.Indexed("floor.png", floor);
  out.Colours("baletky.pal", {{0, 0, 0, 0}, {40, 12, 2, 18}, {100, 38, 8, 36}, {150, 56, 22, 44}, {205, 62, 44, 54},
                              {230, 63, 56, 60}, {255, 63, 63, 63}});
}

// ---- sachta: the mine shaft ------------------------------------------------------------------------------

// The shaft itself is a lightmapped 3D set that tools/forms describes; here only the light of the
// lamp that swings on the cage, and the palette.
void scenes_Sachta(Folder& out) {
  // The light of the lamp on the cage: brightest round the middle of a picture that, doubled, is
  // larger than the 640 x 480 frame, so that it can swing without showing its edges. It is drawn
  // at half size (the script asks for 800 x 600): its levels change by less than one a pixel, so
  // the doubling does not show, and there is a quarter as much to decode at start-up.
  Canvas lamp(400, 300);
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 400; x++) {
      double dx = (x - 199.5) / 180.0, dy = (y - 149.5) / 150.0, d = dx * dx + dy * dy;
      lamp.at(x, y) = float(110 + 145 * Smoothstep(1.0, 0.0, d));
    }
  out.Indexed("lamp.png", lamp);
  out.Colours("sachta.pal", {{0, 0, 0, 0}, {20, 6, 3, 2}, {60, 20, 11, 5}, {110, 40, 24, 10}, {160, 56, 38, 15},
                             {210, 63, 52, 28}, {255, 63, 63, 55}});
}

// ---- vytah: the glass lift up the tower -------------------------------------------------------------------

// The tower's face on the left (windows, lit or dark, every 40 pixels down) and the night's haze
// on the right, where the script draws the city far below: both repeat every 240 pixels down.
void scenes_Vytah(Folder& out) {
  Canvas facade(kW, kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      double haze = noise_Fractal(x / 30.0, y / 30.0, 101, 3, 0.5, 0, 8);
      facade.at(x, y) = float(x < 160 ? 36 + 8 * haze : 8 + 10 * haze);
    }
  for (int row = 0; row < 6; row++)
    for (int col = 0; col < 5; col++) {
      double x = 6 + col * 31, y = row * 40 + 8;
      uint32_t id = uint32_t(row * 5 + col);
      double lit = pmath_Hash(id, 102);
      float value = lit > 0.45 ? float(190 + 50 * pmath_Hash(id, 103)) : float(20 + 10 * pmath_Hash(id, 104));
      canvas_Rect(facade, x, y, x + 22, y + 28, value);
      if (lit > 0.45 && pmath_Hash(id, 105) > 0.5) canvas_Rect(facade, x, y, x + 22, y + 10, 150);  // blind
      canvas_Rect(facade, x + 10, y, x + 12, y + 28, 44);
    }
  for (int row = 0; row < 6; row++) canvas_Rect(facade, 0, row * 40 + 38, 160, row * 40 + 40, 60);
  canvas_Rect(facade, 156, 0, 160, kH, 70);
  out.Indexed("facade.png", facade, {0.7, 0.8, 1});

  // The cabin around us: posts, a handrail, the floor and the ceiling with its floor display;
  // the glass between them transparent (0), with two faint reflections.
  Canvas cabin(kW, kH);
  canvas_Rect(cabin, 0, 0, 18, kH, 40);
  canvas_Rect(cabin, 302, 0, kW, kH, 40);
  canvas_Rect(cabin, 156, 0, 164, kH, 34);
  canvas_Rect(cabin, 0, 0, kW, 18, 30);
  canvas_Rect(cabin, 120, 4, 200, 15, 12);
  canvas_Text(cabin, "+ 27", 136, 6, 1.2, 220);
  canvas_Rect(cabin, 0, 158, kW, 163, 90);
  canvas_Rect(cabin, 0, 163, kW, 165, 30);
  canvas_Rect(cabin, 0, 218, kW, kH, 24);
  for (int x = 0; x < kW; x += 20) canvas_Rect(cabin, x, 218, x + 1, kH, 14);
  out.Indexed("cabin.png", cabin);
  Canvas glare(kW, kH);
  for (double x0 : {60.0, 220.0})
    canvas_Polygon(glare, {{x0, 18}, {x0 + 26, 18}, {x0 - 30, 218}, {x0 - 56, 218}}, 18);
  out.Indexed("glare.png", glare);
  out.Colours("vytah.pal", {{0, 0, 0, 0}, {12, 2, 3, 8}, {40, 9, 11, 20}, {70, 18, 20, 30}, {100, 28, 30, 40},
                            {150, 46, 34, 20}, {200, 62, 48, 22}, {240, 63, 60, 42}, {255, 63, 63, 63}});
}

// ---- kino: the cinema --------------------------------------------------------------------------------------

void scenes_Kino(Folder& out) {
  // The film's leader, one picture of the film (240 x 180): a grey field, two rings and the cross
  // hairs; the script sweeps the hand round it and draws the numbers.
  Canvas leader(240, 180);
  for (int y = 0; y < 180; y++)
    for (int x = 0; x < 240; x++) {
      double dx = (x - 119.5) / 150.0, dy = (y - 89.5) / 120.0;
      leader.at(x, y) = float(118 - 40 * (dx * dx + dy * dy));
    }
  for (double r : {74.0, 64.0})
    canvas_Shade(leader, 0, 0, 240, 180, 205, Blend::Over, false, [r](double x, double y) {
      double d = std::sqrt((x - 120) * (x - 120) + (y - 90) * (y - 90));
      return float(std::clamp(1.2 - std::abs(d - r), 0.0, 1.0));
    });
  canvas_Line(leader, 120, 0, 120, 180, 1.2, 190);
  canvas_Line(leader, 0, 90, 240, 90, 1.2, 190);
  out.Indexed("leader.png", leader);

  // The film's edges: sprocket holes down both sides (six a turn, so it repeats every 240 pixels)
  // and the gap between two frames; the picture's place transparent (0).
  Canvas strip(kW, kH);
  canvas_Rect(strip, 0, 0, 36, kH, 14);
  canvas_Rect(strip, 284, 0, kW, kH, 14);
  for (int hole = 0; hole < 6; hole++)
    for (double x : {10.0, 294.0}) {
      double y = hole * 40 + 12;
      canvas_Rect(strip, x, y, x + 16, y + 18, 190);
    }
  canvas_Rect(strip, 36, 226, 284, kH, 10);
  out.Indexed("strip.png", strip);

  Canvas grain(256, 256);
  for (int k = 0; k < 500; k++) {
    double x = 256 * pmath_Hash(uint32_t(k), 111), y = 256 * pmath_Hash(uint32_t(k), 112);
    canvas_Disc(grain, x, y, 0.5 + 0.9 * pmath_Hash(uint32_t(k), 113), float(30 + 50 * pmath_Hash(uint32_t(k), 114)),
                Blend::Max, true);
  }
  out.Indexed("grain.png", grain);
  Canvas scratch(256, 256);
  for (double x : {40.0, 41.0, 170.0}) canvas_Line(scratch, x, 0, x + 2, 256, 0.8, 90, Blend::Max, true);
  for (int i = 0; i < 24; i++) {
    double a = i / 24.0, b = (i + 1) / 24.0;
    canvas_Line(scratch, 100 + 14 * pmath_Sin(a * 7), 60 + 40 * a, 100 + 14 * pmath_Sin(b * 7), 60 + 40 * b, 1, 110,
                Blend::Max);
  }
  out.Indexed("scratch.png", scratch);

  // The projector's light: brightest in the middle of the screen.
  Canvas lens(kW, kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      double dx = (x - 160) / 170.0, dy = (y - 120) / 135.0;
      lens.at(x, y) = float(255 * std::clamp(1.15 - 0.75 * (dx * dx + dy * dy), 0.25, 1.0));
    }
  out.Indexed("lens.png", lens);
  out.Colours("kino.pal", {{0, 0, 0, 0}, {40, 10, 6, 3}, {100, 28, 19, 10}, {160, 44, 34, 21}, {210, 57, 49, 34},
                           {255, 63, 61, 52}});
}

// ---- outtro: the credits -------------------------------------------------------------------------------------

void scenes_Outtro(Folder& out) {
  // The title itself is not in the roll: the script lets its shards fly in again over the first
  // lines, which are left empty for it.
  constexpr const char* kLines[] = {
      "",          "",           "",          "",           "A SHOW IN ELEVEN SCENES", "",
      "",          "THE MUSIC",  "A SYNTHESIZER WRITTEN",    "FOR THE SHOW: OSCILLATORS,",
      "ENVELOPES, DRUMS, BASS,",  "CHORDS AND A LEAD",        "",          "",
      "THE PICTURES",             "DRAWN BY A PROGRAM",       "FROM NOISE, LINES",       "AND A FIVE BY SEVEN FONT",
      "",          "",           "THE SCENES",               "TEXTURES, ROTOZOOMERS,",  "MIRRORS, WINDOWS, SHIFTS,",
      "MIXERS AND FEEDBACK LOOPS,", "PICTURE SCRIPTS, MORPHS,", "MESHES, A LIT MINE SHAFT,",
      "PATHS, FORKS AND ECHOES",  "",          "THE ENGINE", "OOP-KOLMAR32B",           "",
      "THANK YOU",                "FOR WATCHING",             "",          "",          "",
  };
  constexpr int kLine = 26;
  int lines = int(std::size(kLines));
  Canvas crawl(kW, lines * kLine + kH);
  for (int i = 0; i < lines; i++) {
    std::string_view text = kLines[i];
    bool heading = text.rfind("THE ", 0) == 0 || text == "THANK YOU";
    double scale = heading ? 3 : 2;
    canvas_Text(crawl, text, (kW - canvas_TextWidth(text, scale)) / 2, i * kLine + kH, scale, heading ? 250 : 200);
  }
  out.Indexed("credits.png", crawl, {1, 0.85, 0.5});
  out.Colours("outtro.pal", {{0, 0, 0, 0}, {40, 2, 3, 14}, {100, 10, 12, 34}, {150, 24, 20, 44}, {200, 56, 44, 30},
                             {255, 63, 62, 50}});
}
