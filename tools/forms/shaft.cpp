// The mine shaft as a lightmapped set: a shaft 4 m by 3 m and 26 m deep, its rock walls with a
// timber set every 3 m (four wall plates and a divider across the middle), corner posts, braces,
// a ladder with its rungs on the far wall, the hoist's cable, a lamp at every set and rocks jutting
// out. The camera rides down the ladderway, looking across at the ladder, turning a little from
// side to side. Metres, y up; the shaft's collar is at y = 5. The set holds what the camera sees on
// its way down to the sixth set and no more: every face costs a lightmap to load at start-up.
#include <sstream>

#include "tools/forms/forms.h"
#include "tools/forms/text.h"
#include "tools/pmath.h"

namespace {

constexpr double kHalfX = 2, kHalfZ = 1.5;  // the shaft's inside
constexpr double kLift = 3;                 // metres between timber sets
constexpr int kSets = 8;                    // sets at y = 3, 0, -3, ... -18
constexpr double kTop = 5, kDeep = -21;     // the collar and the sump
constexpr double kRungStep = 0.45;
constexpr int kCameraKeys = 7;              // one a set, 100 key frames apart, down to the last set

std::string N(double v) { return form_Number(v, 3); }

std::string Box(double x0, double y0, double z0, double x1, double y1, double z1, const char* texture) {
  return "  box " + N(x0) + " " + N(y0) + " " + N(z0) + "  " + N(x1) + " " + N(y1) + " " + N(z1) + "  " + texture + "\n";
}

std::string Slab(double x, double y, double z, double ux, double uy, double uz, double vx, double vy, double vz,
                 const char* texture) {
  return "  slab " + N(x) + " " + N(y) + " " + N(z) + "  " + N(ux) + " " + N(uy) + " " + N(uz) + "  " + N(vx) + " " +
         N(vy) + " " + N(vz) + "  " + texture + "\n";
}

// The sides of a box between two corners, each seen from outside; only those that can ever be seen
// are written, so that no lightmap is baked for a side that stands against a wall.
enum Side : unsigned { kLeft = 1, kRight = 2, kDown = 4, kUp = 8, kBack = 16, kFront = 32, kAll = 63 };

std::string Sides(double x0, double y0, double z0, double x1, double y1, double z1, unsigned sides, const char* texture) {
  double dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  std::string text;
  if (sides & kRight) text += Slab(x1, y0, z0, 0, dy, 0, 0, 0, dz, texture);
  if (sides & kLeft) text += Slab(x0, y0, z0, 0, 0, dz, 0, dy, 0, texture);
  if (sides & kUp) text += Slab(x0, y1, z0, 0, 0, dz, dx, 0, 0, texture);
  if (sides & kDown) text += Slab(x0, y0, z0, dx, 0, 0, 0, 0, dz, texture);
  if (sides & kFront) text += Slab(x0, y0, z1, dx, 0, 0, 0, dy, 0, texture);
  if (sides & kBack) text += Slab(x0, y0, z0, 0, dy, 0, dx, 0, 0, texture);
  return text;
}

// The shaft's inside from the sump to the collar, each face seen from inside.
void Walls(std::ostringstream& out) {
  double w = 2 * kHalfX, d = 2 * kHalfZ, h = kTop - kDeep;
  out << Slab(-kHalfX, kDeep, -kHalfZ, w, 0, 0, 0, h, 0, "ROCK");   // far wall, facing +z
  out << Slab(-kHalfX, kDeep, kHalfZ, 0, h, 0, w, 0, 0, "ROCK");    // near wall, facing -z
  out << Slab(-kHalfX, kDeep, -kHalfZ, 0, h, 0, 0, 0, d, "ROCK");   // left wall, facing +x
  out << Slab(kHalfX, kDeep, -kHalfZ, 0, 0, d, 0, h, 0, "ROCK");    // right wall, facing -x
  out << Slab(-kHalfX, kDeep, -kHalfZ, 0, 0, d, w, 0, 0, "ROCK");   // the sump, facing up
  out << Slab(-kHalfX, kTop, -kHalfZ, w, 0, 0, 0, 0, d, "ROCK");    // the collar's cover, facing down
}

// A timber set at height y: wall plates round the shaft and a divider across it.
void Set(std::ostringstream& out, double y) {
  constexpr double t = 0.25, h = 0.3;
  out << Sides(-kHalfX, y, -kHalfZ, kHalfX, y + h, -kHalfZ + t, kFront | kUp | kDown, "TIMBER");
  out << Sides(-kHalfX, y, kHalfZ - t, kHalfX, y + h, kHalfZ, kBack | kUp | kDown, "TIMBER");
  out << Sides(-kHalfX, y, -kHalfZ + t, -kHalfX + t, y + h, kHalfZ - t, kRight | kUp | kDown, "TIMBER");
  out << Sides(kHalfX - t, y, -kHalfZ + t, kHalfX, y + h, kHalfZ - t, kLeft | kUp | kDown, "TIMBER");
  out << Sides(-kHalfX + t, y + 0.02, -0.12, kHalfX - t, y + h - 0.02, 0.12, kFront | kBack | kUp | kDown, "TIMBER");
}

double SetY(int s) { return 3 - s * kLift; }

}  // namespace

std::string forms_Shaft() {
  std::ostringstream out;
  out << "# The mine shaft: rock walls, timber sets, ladder, cable and lamps; the camera rides down.\n";
  out << "scene shaft.bsp 0\ntexel 0.1\nambient 18\n\n";

  out << "object shaft\n";
  Walls(out);
  for (double x : {-kHalfX, kHalfX - 0.22})
    for (double z : {-kHalfZ, kHalfZ - 0.22})
      out << Sides(x, kDeep, z, x + 0.22, kTop, z + 0.22, (x < 0 ? kRight : kLeft) | (z < 0 ? kFront : kBack), "POST");

  out << "object sets parent shaft\n";
  for (int s = 0; s < kSets; s++) Set(out, SetY(s));

  // Braces on the right wall between the sets, leaning one way and the other.
  for (int s = 0; s + 1 < kSets; s++) {
    out << "object brace" << s << " parent shaft at " << N(kHalfX - 0.12) << " " << N(SetY(s) - 1.35) << " 0"
        << " turn " << (s % 2 ? -38 : 38) << " 1 0 0\n";
    out << Sides(-0.06, -1.65, -0.07, 0.06, 1.65, 0.07, kLeft | kUp | kDown | kFront | kBack, "BRACE");
  }

  // The ladder on the far wall, left of the divider's middle; each rung a bar whose top and front
  // are one strip, seen from above and in front.
  out << "object ladder parent shaft at 0.3 0 -1.5\n";
  for (double x : {-0.3, 0.24}) out << Sides(x, kDeep, 0, x + 0.06, kTop, 0.1, kLeft | kRight | kFront, "LADDER");
  for (double y = kDeep + 0.2; y < kTop; y += kRungStep) out << Slab(-0.24, y, 0.1, 0.48, 0, 0, 0, 0.05, -0.08, "RUNG");

  out << "object cable parent shaft at -1.2 0 0.5\n";
  out << Sides(-0.03, kDeep, -0.03, 0.03, kTop, 0.03, kLeft | kRight | kFront | kBack, "CABLE");

  // Rocks jutting from the walls between the sets, turned this way and that.
  for (int k = 0; k < 8; k++) {
    double y = 1.4 - k * 3.1 + 0.8 * pmath_Hash(uint32_t(k), 201);
    double side = k % 2 ? 1 : -1;
    double z = -0.9 + 1.8 * pmath_Hash(uint32_t(k), 202);
    double turn = 10 + 50 * pmath_Hash(uint32_t(k), 203);
    out << "object rock" << k << " parent shaft at " << N(side * (kHalfX - 0.1)) << " " << N(y) << " " << N(z)
        << " turn " << N(turn) << " 0.3 1 0.2\n";
    double s = 0.25 + 0.2 * pmath_Hash(uint32_t(k), 204);
    out << Box(-s, -s * 0.7, -s, s, s * 0.7, s, "ROCK");
  }

  // A lamp over every set, on the left and right walls in turn, and its light.
  std::ostringstream lights;
  for (int s = 0; s < kSets; s++) {
    double x = s % 2 ? kHalfX - 0.35 : -kHalfX + 0.35, y = SetY(s) + 0.55, z = s % 2 ? 0.6 : -0.7;
    out << "object lamp" << s << " parent shaft at " << N(x) << " " << N(y) << " " << N(z) << "\n";
    out << Box(-0.08, -0.1, -0.08, 0.08, 0.1, 0.08, "LIGHT");
    lights << "light " << N(x) << " " << N(y) << " " << N(z) << "  200 2.3\n";
  }
  out << "\n" << lights.str() << "\n";

  // The camera: down the near half of the shaft, one key a set, looking across and a little down
  // at the ladder, its aim wandering from side to side.
  for (int k = 0; k <= kCameraKeys; k++) {
    double y = 1.9 - k * kLift;
    double sway = (k % 2 ? 0.35 : -0.35);
    out << "eye " << k * 100 << "  " << N(0.4 * sway) << " " << N(y) << " 1.05\n";
    out << "target " << k * 100 << "  " << N(sway) << " " << N(y - 0.9) << " -1.5\n";
  }
  return out.str();
}
