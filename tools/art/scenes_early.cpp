// The first five scenes' pictures: the title, the intro's kaleidoscope sparks, the train at
// sunset, the mountains under the aurora and the dancing puppets.
#include <algorithm>
#include <cmath>

#include "tools/art/scenes.h"
#include "tools/pmath.h"

namespace {

constexpr int kW = 320, kH = 240;

double Smoothstep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace

// ---- kolmar: the title ----------------------------------------------------------------------------

// A smooth plasma tile, the title's sky: a fractal noise folded through a sine into soft bands.
void scenes_Kolmar(Folder& out) {
  Canvas plasma(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      double n = noise_Fractal(x / 64.0, y / 64.0, 11, 3, 0.5, 4);
      double bands = 0.5 + 0.5 * pmath_Sin(n * 2.5 * 2 * pmath_Pi);
      plasma.at(x, y) = float(10 + 80 * bands * (0.3 + 0.7 * n));
    }
  out.Indexed("plasma.png", plasma, {0.5, 0.4, 1});

  // The logo: letters for the relief (blurred, a height map) and for the colour (flat, a little
  // brighter at the top, fine grain inside).
  Canvas mask(kW, kH);
  constexpr double kBig = 10, kSmall = 2.5;
  canvas_Text(mask, "TARNU", (kW - canvas_TextWidth("TARNU", kBig)) / 2, 92, kBig, 255);
  canvas_Blur(mask, 2, 3, false);
  canvas_Threshold(mask, 90, 150);
  canvas_Text(mask, "KOLMAR PRESENTS", (kW - canvas_TextWidth("KOLMAR PRESENTS", kSmall)) / 2, 60, kSmall, 255);
  Canvas height = mask;
  canvas_Blur(height, 3, 3, false);
  canvas_Normalise(height, 0, 255);
  out.Indexed("logoh.png", height);

  Canvas colour(kW, kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      float a = mask.at(x, y) / 255;
      if (a <= 0) continue;
      double grain = noise_Fractal(x / 3.0, y / 3.0, 5, 2);
      colour.at(x, y) = float(std::max(1.0, a * (235 - (y - 92) * 0.5 + 20 * (grain - 0.5))));
    }
  out.Truecolour("logo.png", colour, {1, 0.8, 0.3});
  out.Indexed("light.png", scenes_LightSpot(256, 70));
  out.Colours("kolmar.pal", {{0, 0, 0, 3}, {40, 3, 5, 18}, {90, 16, 8, 32}, {140, 42, 16, 22}, {190, 60, 38, 10},
                             {230, 63, 56, 30}, {255, 63, 63, 56}});
}

// ---- intro: the kaleidoscope ------------------------------------------------------------------

// A lace of crossing waves that repeats every 256 texels (integer frequencies only), for the
// kaleidoscope to turn; and a four-pointed spark for the trails.
void scenes_Intro(Folder& out) {
  Canvas lace(256, 256);
  constexpr double kStep = 2 * pmath_Pi / 256;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      double a = pmath_Cos(kStep * 3 * x + 1.3 * pmath_Sin(kStep * 2 * y));
      double b = pmath_Cos(kStep * 3 * y + 1.3 * pmath_Sin(kStep * 2 * x));
      double c = pmath_Cos(kStep * 2 * (x + y)) * pmath_Cos(kStep * 2 * (x - y));
      double n = noise_Fractal(x / 32.0, y / 32.0, 21, 3, 0.5, 8);
      double v = (a * b + 0.6 * c + 1.6) / 3.2;  // 0..1
      double lines = pmath_Pow(std::abs(pmath_Sin(v * 3 * pmath_Pi)), 6.0);
      lace.at(x, y) = float(std::clamp(20 + 120 * v * v + 110 * lines * v + 30 * (n - 0.5), 0.0, 255.0));
    }
  out.Indexed("lace.png", lace, {0.4, 0.7, 1});

  Canvas spark(32, 32);
  canvas_Glow(spark, 16, 16, 11, 110);
  for (int k = 0; k < 2; k++) {
    double dx = k ? 0 : 14, dy = k ? 14 : 0;
    canvas_Line(spark, 16 - dx, 16 - dy, 16 + dx, 16 + dy, 1.2, 200, Blend::Max);
  }
  canvas_Glow(spark, 16, 16, 4, 255);
  out.Truecolour("spark.png", spark, {0.6, 0.8, 1});
  out.Colours("intro.pal", {{0, 0, 0, 2}, {50, 2, 4, 18}, {100, 14, 6, 34}, {150, 8, 30, 50}, {200, 30, 54, 63},
                            {235, 52, 63, 63}, {255, 63, 63, 63}});
}

// ---- vlak: the train at sunset -----------------------------------------------------------------

namespace {

constexpr double kHorizon = 120;  // the boundary between the slow sky and the fast ground
constexpr double kRail = 200;     // the rails' top

// Height above the horizon of a ridge that repeats every `period` pixels across.
double Ridge(double x, uint32_t seed, double period, double scale, double top, double depth) {
  double n = noise_Fractal(x / scale, 0.5, seed, 4, 0.55, int(period / scale));
  return top + depth * n;
}

}  // namespace

// Sky, sun and far hills in the top half; near hills, trees, poles, wires and the track in the
// bottom half. Both halves repeat every 320 pixels across, so that rotating their rows scrolls
// them without a seam.
Canvas scenes_Landscape() {
  Canvas land(kW, kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      double sky = std::min(1.0, y / kHorizon);
      land.at(x, y) = float(95 + 145 * pmath_Pow(sky, 1.6));
    }
  canvas_Glow(land, 214, 88, 60, 250, Blend::Max);
  canvas_Disc(land, 214, 88, 24, 252);
  // Far hills, in the top half only: their feet stand on the horizon.
  canvas_Shade(land, 0, 40, kW, int(kHorizon), 62, Blend::Over, false, [](double x, double y) {
    double top = kHorizon - Ridge(x, 3, kW, 40, 6, 34);
    return float(std::clamp(y - top + 0.5, 0.0, 1.0));
  });
  // Near hills: the sky behind them is the horizon's glow, the same all along a row.
  canvas_Shade(land, 0, int(kHorizon), kW, kH, 42, Blend::Over, false, [](double x, double y) {
    double top = kHorizon + 4 + 26 * noise_Fractal(x / 80.0, 0.5, 7, 3, 0.5, 4);
    return float(std::clamp(y - top + 0.5, 0.0, 1.0));
  });
  // Trees on the near hills.
  for (int k = 0; k < 14; k++) {
    double x = 10 + k * 23 + 12 * pmath_Hash(uint32_t(k), 41);
    double base = kHorizon + 30 + 10 * pmath_Hash(uint32_t(k), 42), h = 16 + 18 * pmath_Hash(uint32_t(k), 43);
    canvas_Polygon(land, {{x - h * 0.3, base}, {x, base - h}, {x + h * 0.3, base}}, 16, Blend::Over, true);
  }
  // The embankment and the track.
  canvas_Rect(land, 0, kRail - 6, kW, kH, 14);
  canvas_Rect(land, 0, kRail, kW, kRail + 2, 150);
  for (int x = 0; x < kW; x += 10) canvas_Rect(land, x, kRail + 3, x + 6, kRail + 6, 40);
  // Telegraph poles every 160 pixels with sagging wires between them.
  for (int x : {40, 200}) {
    canvas_Rect(land, x, 138, x + 3, kRail - 6, 10);
    canvas_Rect(land, x - 8, 142, x + 11, 145, 10);
  }
  for (int from : {40, 200}) {
    for (double wire : {142.0, 148.0}) {
      double x0 = from + 1.5, x1 = from + 161.5;
      for (int i = 0; i < 32; i++) {
        double a = double(i) / 32, b = double(i + 1) / 32;
        auto sag = [&](double t) { return wire + 14 * 4 * t * (1 - t); };
        canvas_Line(land, x0 + a * (x1 - x0), sag(a), x0 + b * (x1 - x0), sag(b), 0.9, 12, Blend::Over, true);
      }
    }
  }
  return land;
}

// The locomotive at the right, facing right, two carriages behind it; windows lit.
Canvas scenes_Train() {
  Canvas train(kW, 80);
  constexpr float kBody = 12, kWindow = 228, kWheel = 26;
  constexpr double kBottom = 70;  // bottom of the bodies; the wheels hang below to the rails
  // Carriages.
  for (double left : {8.0, 106.0}) {
    canvas_Rect(train, left, 30, left + 92, kBottom, kBody);
    canvas_Polygon(train, {{left - 2, 30}, {left + 46, 22}, {left + 94, 30}}, kBody);
    for (int w = 0; w < 5; w++) canvas_Rect(train, left + 8 + w * 17, 38, left + 18 + w * 17, 50, kWindow);
    for (double wx : {left + 16, left + 76}) canvas_Disc(train, wx, kBottom + 3, 6, kWheel);
    canvas_Rect(train, left + 92, 58, left + 98, 62, kBody);  // coupling
  }
  // Locomotive: cab, boiler, chimney, dome, buffer and wheels (the script draws their spokes and the
  // coupling rod turning).
  double l = 204;
  canvas_Rect(train, l, 20, l + 34, kBottom, kBody);               // cab
  canvas_Rect(train, l - 2, 16, l + 38, 22, kBody);                // cab roof
  canvas_Rect(train, l + 8, 28, l + 26, 42, kWindow - 40);         // cab window, warm glow
  canvas_Rect(train, l + 34, 36, l + 98, kBottom - 4, kBody);      // boiler
  canvas_Disc(train, l + 98, 51, 15, kBody);                       // smokebox front
  canvas_Rect(train, l + 80, 14, l + 90, 38, kBody);               // chimney
  canvas_Rect(train, l + 77, 12, l + 93, 17, kBody);
  canvas_Disc(train, l + 58, 34, 6, kBody);                        // dome
  canvas_Polygon(train, {{l + 100, kBottom - 2}, {l + 114, kBottom + 6}, {l + 100, kBottom + 6}}, kBody);
  canvas_Disc(train, l + 108, 46, 3, 250);                         // headlamp
  for (double wx : {l + 14, l + 46, l + 72}) {
    canvas_Disc(train, wx, kBottom + 1, wx > l + 20 ? 10 : 6, kWheel);
    canvas_Disc(train, wx, kBottom + 1, 2.5, kBody);
  }
  return train;
}

// The smoke: a cloudy tile that scrolls, and a mask that makes it a plume from the chimney,
// thick at the right end and thinning out to nothing at the left.
void scenes_Vlak(Folder& out) {
  out.Indexed("land.png", scenes_Landscape(), {1, 0.6, 0.5});
  out.Truecolour("train.png", scenes_Train(), {0.6, 0.5, 0.4});
  Canvas smoke(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) smoke.at(x, y) = float(255 * noise_Fractal(x / 32.0, y / 32.0, 17, 4, 0.55, 8));
  canvas_Threshold(smoke, 60, 170);
  out.Indexed("smoke.png", smoke);
  Canvas plume(160, 60);
  canvas_Shade(plume, 0, 0, 160, 60, 255, Blend::Over, false, [](double x, double y) {
    double along = x / 160;                  // 0 far end .. 1 chimney
    double centre = 50 - 34 * (1 - along) - 6 * (1 - along) * (1 - along);
    double half = 5 + 19 * (1 - along);
    double across = std::max(0.0, 1 - std::abs(y - centre) / half);
    return float(std::sqrt(across) * pmath_Pow(along, 0.8));
  });
  out.Indexed("plume.png", plume);
  out.Colours("vlak.pal", {{0, 0, 0, 0}, {12, 2, 1, 6}, {30, 8, 4, 14}, {62, 20, 9, 28}, {100, 40, 14, 34},
                           {140, 56, 22, 28}, {180, 62, 36, 18}, {220, 63, 52, 26}, {255, 63, 63, 52}});
}

// ---- horal: mountains under the aurora -----------------------------------------------------------

void scenes_Horal(Folder& out) {
  // Curtains of light: bright folds across, streaks down, waving as they go down.
  Canvas aurora(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      double wave = 18 * pmath_Sin(2 * pmath_Pi * (y / 256.0 * 2 + x / 256.0));
      double u = x + wave;
      double folds = noise_Fractal(u / 32.0, 0.3, 31, 3, 0.5, 8);
      double streaks = noise_Fractal(u / 4.0, y / 128.0, 33, 2, 0.5, 64, 2);
      double v = pmath_Pow(folds, 2.2) * (0.55 + 0.45 * streaks);
      aurora.at(x, y) = float(std::clamp(v * 420, 0.0, 255.0));
    }
  out.Indexed("aurora.png", aurora, {0.3, 1, 0.6});

  // Where the aurora hangs in the sky: the top half, fading towards the top and the peaks.
  Canvas veil(kW, 120);
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < kW; x++) veil.at(x, y) = float(255 * pmath_Sin(pmath_Pi * std::clamp(y / 100.0, 0.0, 1.0)));
  out.Indexed("veil.png", veil);

  Canvas stars(256, 256);
  for (int k = 0; k < 90; k++) {
    double x = 256 * pmath_Hash(uint32_t(k), 51), y = 256 * pmath_Hash(uint32_t(k), 52);
    double b = pmath_Hash(uint32_t(k), 53);
    canvas_Disc(stars, x, y, 0.4 + 0.7 * b, float(110 + 140 * b), Blend::Max, true);
  }
  out.Indexed("stars.png", stars);

  // The peaks: rock with a little of the aurora's light on it, snow above a ragged line, over a
  // transparent sky (0).
  Canvas peaks(kW, 120);
  // Three summits and the ridges between them, roughened by noise.
  auto ridge = [](double x) {
    constexpr double kSummits[][3] = {{70, 38, 0.75}, {170, 14, 0.62}, {268, 30, 0.7}};  // x, top, slope
    double top = 95;
    for (const auto& s : kSummits) top = std::min(top, s[1] + std::abs(x - s[0]) * s[2]);
    return top + 9 * noise_Fractal(x / 22.0, 2.5, 62, 4) - 4;
  };
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < kW; x++) {
      double top = ridge(x + 0.5);
      double cover = std::clamp(y + 0.5 - top, 0.0, 1.0);
      if (cover <= 0) continue;
      double grain = noise_Fractal(x / 6.0, y / 4.0, 64, 3);
      double gully = noise_Fractal(x / 12.0, y / 16.0, 65, 4);
      double snowLine = 62 + 18 * noise_Fractal(x / 16.0, 0.5, 63, 3) - 22 * (gully - 0.5);
      double rock = 26 + 34 * grain * (1 - y / 140.0);
      double snow = 205 - 1.1 * (y - top) - 45 * grain;
      double white = Smoothstep(0.3, 0.42, gully) * Smoothstep(snowLine, snowLine - 6, y);
      peaks.at(x, y) = float(cover * (rock + (snow - rock) * white));
    }
  canvas_Rect(peaks, 0, 117, kW, 120, 60);  // the shore, catching the light
  out.Indexed("peaks.png", peaks);

  // The lake: the reflection darker the nearer it comes.
  Canvas lake(kW, kH, 255);
  for (int y = 120; y < kH; y++)
    for (int x = 0; x < kW; x++) lake.at(x, y) = float(150 - 0.6 * (y - 120));
  out.Indexed("lake.png", lake);
  out.Colours("horal.pal", {{0, 0, 0, 4}, {20, 1, 3, 10}, {60, 3, 12, 20}, {110, 8, 30, 30}, {150, 14, 46, 34},
                            {195, 32, 58, 52}, {235, 50, 63, 62}, {255, 63, 63, 63}});
}

// ---- panaca: the puppets ---------------------------------------------------------------------------

namespace {

constexpr int kFrames = 8;  // frames of a dance cycle in a sheet, side by side
constexpr int kCellW = 80, kCellH = 120;

struct Limb {
  double x, y;
};

// A point `length` away from `from` at `angle` radians (0 straight down, positive towards +x).
Limb Reach(Limb from, double angle, double length) {
  return {from.x + length * pmath_Sin(angle), from.y + length * pmath_Cos(angle)};
}

void Segment(Canvas& c, Limb a, Limb b, double width, float value) { canvas_Line(c, a.x, a.y, b.x, b.y, width, value); }

// One marionette pose in the cell at `left`: strings to the top, round head, body, jointed limbs.
void Puppet(Canvas& sheet, double left, double phase) {
  double s = pmath_Sin(phase), c = pmath_Cos(phase);
  double bob = 3 * std::abs(s);
  Limb neck{left + 40 + 3 * s, 40 + bob}, hip{left + 40 + s, 74 + bob};
  Limb shoulderL{neck.x - 9, neck.y + 4}, shoulderR{neck.x + 9, neck.y + 4};
  Limb elbowL = Reach(shoulderL, -1.1 - 0.9 * s, 14), elbowR = Reach(shoulderR, 1.1 - 0.9 * s, 14);
  Limb handL = Reach(elbowL, -2.0 - 0.8 * c, 13), handR = Reach(elbowR, 2.0 - 0.8 * c, 13);
  Limb hipL{hip.x - 5, hip.y}, hipR{hip.x + 5, hip.y};
  Limb kneeL = Reach(hipL, -0.25 - 0.5 * std::max(0.0, s), 17), kneeR = Reach(hipR, 0.25 + 0.5 * std::max(0.0, -s), 17);
  Limb footL = Reach(kneeL, 0.1 + 0.6 * std::max(0.0, s), 17), footR = Reach(kneeR, -0.1 - 0.6 * std::max(0.0, -s), 17);
  // Strings first, so the puppet covers them.
  for (Limb to : {handL, handR, Limb{neck.x, neck.y - 20}}) canvas_Line(sheet, to.x, 0, to.x, to.y, 0.7, 120);
  for (auto [a, b] : {std::pair{shoulderL, elbowL}, {elbowL, handL}, {shoulderR, elbowR}, {elbowR, handR},
                      {hipL, kneeL}, {kneeL, footL}, {hipR, kneeR}, {kneeR, footR}})
    Segment(sheet, a, b, 4.5, 232);
  canvas_Polygon(sheet, {{shoulderL.x - 1, shoulderL.y - 2}, {shoulderR.x + 1, shoulderR.y - 2}, {hipR.x + 2, hip.y + 2},
                         {hipL.x - 2, hip.y + 2}},
                 200);
  for (int button = 0; button < 3; button++) canvas_Disc(sheet, neck.x + 0.5 * s, neck.y + 10 + 8 * button, 1.6, 40);
  for (Limb foot : {footL, footR}) canvas_Disc(sheet, foot.x, foot.y + 1, 3.5, 60);
  for (Limb hand : {handL, handR}) canvas_Disc(sheet, hand.x, hand.y, 3, 240);
  Limb head{neck.x, neck.y - 11};
  canvas_Disc(sheet, head.x, head.y, 10, 240);
  canvas_Polygon(sheet, {{head.x - 9, head.y - 6}, {head.x + 9, head.y - 6}, {head.x + 2, head.y - 22}}, 150);  // hat
  canvas_Disc(sheet, head.x + 2, head.y - 22, 2.5, 250);
  for (double eye : {-3.5, 3.5}) canvas_Disc(sheet, head.x + eye + s, head.y - 1, 1.3, 30);
  canvas_Line(sheet, head.x - 3, head.y + 4, head.x + 3, head.y + 4, 1.2, 60);
}

}  // namespace

void scenes_Panaca(Folder& out) {
  Canvas sheet(kCellW * kFrames, kCellH);
  for (int f = 0; f < kFrames; f++) Puppet(sheet, f * kCellW, 2 * pmath_Pi * f / kFrames);
  out.Truecolour("puppet.png", sheet, {1, 0.9, 0.7});

  // Stripes fanning out from the tile's centre, with rings: the circus tent behind the stage.
  Canvas burst(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      double dx = x - 127.5, dy = y - 127.5, r = std::sqrt(dx * dx + dy * dy);
      double stripe = pmath_Sin(16 * pmath_Atan2(dy, dx)) > 0 ? 1 : 0;
      double ring = 0.5 + 0.5 * pmath_Cos(r / 9);
      burst.at(x, y) = float(96 + 42 * stripe + 16 * ring - 0.2 * r);
    }
  out.Indexed("burst.png", burst, {1, 0.5, 0.3});

  // The tent's cloth, wrapped once round the 3D tent: eight red and cream stripes; the roof in the
  // top half (apex at the top row), the wall in the bottom half, a scalloped valance under the
  // eaves. Levels stay low: the renderer adds the light of each corner on top.
  Canvas cloth(256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      bool red = (x / 16) % 2 == 0;
      double scallop = 128 + 16 + 9 * std::abs(pmath_Sin(pmath_Pi * (x % 32) / 32.0));
      double shade = y < 128 ? 0.75 + 0.25 * y / 128.0 : 0.9;
      double level = red ? 70 : 125;
      if (y >= 128 && y < scallop) level = red ? 125 : 70;  // the valance turns the stripes over
      if (y >= 128 && std::abs(y - scallop) < 1.2) level = 30;
      cloth.at(x, y) = float(level * shade);
    }
  out.Indexed("cloth.png", cloth, {1, 0.5, 0.3});

  // The stage: curtains at the sides and the top, floor boards; the middle transparent (0).
  Canvas stage(kW, kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      double side = std::min(x, kW - 1 - x);
      double drape = 44 + 18 * (1 - y / double(kH)) + 6 * pmath_Sin(y / 40.0);
      double valance = 26 + 6 * pmath_Cos(x / 320.0 * 2 * pmath_Pi * 5);
      if (side < drape || y < valance) {
        double fold = 0.5 + 0.5 * pmath_Cos((x + 0.15 * y) / 5.5);
        stage.at(x, y) = float(50 + 50 * fold);
      } else if (y >= 196) {
        double board = (x + (y / 11) * 37) % 64 < 2 || (y - 196) % 11 == 0 ? 0.6 : 1.0;
        stage.at(x, y) = float((58 + (y - 196) * 0.4) * board);
      }
    }
  canvas_Rect(stage, 0, 193, kW, 196, 150);  // the stage's lit edge
  out.Indexed("stage.png", stage);
  out.Colours("panaca.pal", {{0, 0, 0, 0}, {40, 22, 4, 4}, {90, 50, 6, 8}, {120, 58, 20, 8}, {150, 62, 36, 10},
                             {190, 63, 54, 24}, {230, 63, 62, 48}, {255, 63, 63, 63}});
}
