// The puppet theatre's circus tent as a Wavefront OBJ file: a round wall and a conical roof,
// 24 panels round, with texture coordinates that wrap its striped cloth round once (the roof in
// the top half of the picture, the wall in the bottom half). Faces wind so that (p1 - p0) x
// (p2 - p0) points out of the tent, the side the engine draws. Units as the engine projects
// them: y up, about 150 across.
#include <sstream>

#include "tools/forms/forms.h"
#include "tools/forms/text.h"
#include "tools/pmath.h"

namespace {

constexpr int kPanels = 24;
constexpr double kRadius = 120, kWallBottom = -70, kEaves = 0, kApex = 85;

std::string N(double v) { return form_Number(v, 4); }

}  // namespace

std::string forms_Tent() {
  std::ostringstream out;
  out << "# The circus tent: " << kPanels << " panels of wall and roof.\no tent\n";
  // Vertices: for each panel edge i = 0 .. kPanels (the last one again, for the picture's seam),
  // the wall's foot and the eaves; then one apex a panel.
  for (int i = 0; i <= kPanels; i++) {
    double a = 2 * pmath_Pi * i / kPanels;
    double x = kRadius * pmath_Sin(a), z = -kRadius * pmath_Cos(a);
    out << "v " << N(x) << " " << N(kWallBottom) << " " << N(z) << "\n";
    out << "v " << N(x) << " " << N(kEaves) << " " << N(z) << "\n";
  }
  for (int i = 0; i < kPanels; i++) out << "v 0 " << N(kApex) << " 0\n";
  // Texture coordinates, written with v counting up the picture (the tool turns them over).
  for (int i = 0; i <= kPanels; i++) {
    double u = double(i) / kPanels;
    out << "vt " << N(u) << " 0.02\n";  // the foot: the picture's bottom row
    out << "vt " << N(u) << " 0.5\n";   // the eaves: its middle
  }
  for (int i = 0; i < kPanels; i++) out << "vt " << N((i + 0.5) / kPanels) << " 0.98\n";
  // Faces, 1-based: foot of edge i is 2i + 1, eaves 2i + 2; apex of panel i is 2(kPanels + 1) + i + 1.
  auto corner = [](int n) { return std::to_string(n) + "/" + std::to_string(n); };
  for (int i = 0; i < kPanels; i++) {
    int foot = 2 * i + 1, eaves = foot + 1, nextFoot = foot + 2, nextEaves = foot + 3;
    int apex = 2 * (kPanels + 1) + i + 1;
    out << "f " << corner(foot) << " " << corner(eaves) << " " << corner(nextEaves) << " " << corner(nextFoot) << "\n";
    out << "f " << corner(eaves) << " " << corner(apex) << " " << corner(nextEaves) << "\n";
  }
  return out.str();
}
