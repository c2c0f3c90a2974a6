// Sections: the show's pictures and palette; its texts; writing the folder.
#include "app/new.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/command.h"
#include "app/mesh_model.h"
#include "app/mesh_shapes.h"
#include "app/pack.h"
#include "platform/files.h"
#include "platform/music.h"
#include "platform/png_encode.h"
#include "platform/show_file.h"

namespace fs = std::filesystem;

namespace {

// Length of a show without music: ShowFile spreads the three scenes over it and writes it as the
// explicit end.
constexpr double kSilentSeconds = 30;
constexpr int kTileSize = 256;
constexpr double kPi = 3.14159265358979323846;

// ---- Pictures and palette ------------------------------------------------------------------------

// 256 entries of 6-bit red, green and blue: black, through night blue and violet, to orange and a
// warm white at 255.
std::string Palette() {
  // A palette index and its colour; entries between two stops are blended in a straight line.
  struct Stop {
    int index, red, green, blue;
  };
  constexpr Stop kStops[] = {{0, 0, 0, 0}, {64, 4, 6, 28}, {128, 30, 10, 40}, {192, 60, 32, 8}, {255, 63, 60, 50}};
  std::string palette;
  for (int i = 0; i < 256; i++) {
    // s ends at the stop pair around i: the last index is 255, so the loop never runs past the
    // table, and an index on a stop (64) takes s = 0 with f = 1, giving that stop's colour
    // exactly.
    size_t s = 0;
    while (kStops[s + 1].index < i) s++;
    const Stop &a = kStops[s], &b = kStops[s + 1];
    // For example, i = 96 lies between 64 and 128, so f = 0.5 and red is 4 + 0.5 * 26 = 17.
    double f = double(i - a.index) / (b.index - a.index);
    // Three rounded bytes per entry, red, green, blue, so the palette is 768 bytes.
    for (auto [from, to] : {std::pair{a.red, b.red}, std::pair{a.green, b.green}, std::pair{a.blue, b.blue}})
      palette += char(std::lround(from + f * (to - from)));
  }
  return palette;
}

// A grey 256 x 256 picture of crossing waves that repeats without a seam, as a PNG.
std::string Tiles() {
  std::vector<uint8_t> pixels(size_t(kTileSize) * kTileSize);
  for (int y = 0; y < kTileSize; y++)
    for (int x = 0; x < kTileSize; x++) {
      // The periods 64, 32 and 128 pixels all divide 256, which is why the picture tiles without a
      // seam.
      double wave = std::cos(x * kPi / 32) + std::cos(y * kPi / 16) + std::cos((x + y) * kPi / 64);
      // The wave sum lies in -3..3, so 127.5 + 42.5 * wave stays within 0..255 and fits a byte.
      pixels[size_t(y) * kTileSize + size_t(x)] = uint8_t(std::lround(127.5 + 42.5 * wave));
    }
  std::string png;
  pngw_Picture picture{.width = kTileSize, .height = kTileSize, .pixels = pixels.data(), .zlibLevel = 9};
  if (!pngw_Encode(picture, png)) throw cmd_Failure("can't make the show's picture");
  return png;
}

std::string Torus() {
  MeshModel model;
  // shape_Make fails only on an unknown name, so this guards against the table losing "torus".
  if (!shape_Make("torus", model)) throw cmd_Failure("can't make the show's mesh");
  return msh_Encode(model);
}

// ---- Texts -------------------------------------------------------------------------------------

constexpr const char* kScript = R"(# The scenes of the show: each section is one, and 'output' is what it shows (docs/script.md).
# tarnu.show says when each plays; 'tarnu play --watch' shows a saved change at once.
spin.plg -- a rotozoomer: the waves from the archive, turning and breathing
t = oscilator(fce=4,freq=1);
tiles = texture(in=tiles.png);
turn = zoomer(tex=tiles,x=128,y=128,rot=[t*16],scale=[256+96*sin(t*0.7)]);
output = screen(in=turn,pal=show.pal,shade=[(t<1)*(t*63-63)]);
}
rays.plg -- a picture script: twelve rays turning around the middle
t = oscilator(fce=4,freq=1);
sky = mixer(op=7);
sun = metagram(mg=sunrays,in=sky,col=[120+60*sin(t*3)],turn=[t*20]);
output = screen(in=sun,pal=show.pal,shade=[(t<1)*(t*63-63)]);
}
ring.plg -- a mesh: a torus turning, its faces smooth-shaded
t = oscilator(fce=4,freq=1);
clear = mixer(op=7);
ring = object(obj=torus.msh,in=clear,type=5,skew=320,a=[t*0.9],b=[t*1.3],bb=60);
output = screen(in=ring,pal=show.pal,shade=[(t<1)*(t*63-63)]);
}
sunrays
{
  float turn, i;
  picture ray;
  ray = [[0, 0], [150, 8], [150, -8]];
  while (i < 12) {
    out = out + ray @ (i * 30 + turn);
    i = i + 1;
  }
  out = out + [w / 2, h / 2];
};
)";

// "m:ss.ss", rounded to the hundredth.
std::string Clock(double seconds) {
  // Example: 75.456 s rounds to 7546 hundredths, printed as 1:15.46; minutes are not wrapped into
  // hours.
  long hundredths = std::lround(seconds * 100);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  return text;
}

std::string ShowFile(const std::string& title, const std::string& music, double seconds) {
  std::string text = "# The running order (docs/show-format.md): which section of tarnu.plg plays when, on the\n"
                     "# music's clock. With a tempo ('tempo 120 first-beat 0.5') times can be bars and beats too.\n";
  text += "title   " + title + "\n";
  text += "music   " + (music.empty() ? std::string("none") : music) + "\n\n";
  const char* kSections[] = {"spin.plg", "rays.plg", "ring.plg"};
  // Scene i starts at a third of the show times i; the first has no "at", so with 30 s the others
  // start at 0:10.00 and 0:20.00.
  for (int i = 0; i < 3; i++) {
    text += std::string("scene ") + kSections[i] + "  key " + char('1' + i);
    if (i > 0) text += "  at " + Clock(seconds * i / 3);
    text += "\n";
  }
  // Without music nothing else ends the show, so it needs an explicit end.
  if (music.empty()) text += "end at " + Clock(seconds) + "\n";
  else text += "# the show ends where the music ends; 'end at TIME' ends it sooner\n";
  return text;
}

// ---- Writing the folder ------------------------------------------------------------------------

using Files = std::vector<std::pair<std::string, std::string>>;

bool HasFiles(const fs::path& dir) {
  // The error_code overloads make a missing or unreadable path count as having no files instead of
  // throwing.
  std::error_code error;
  return fs::exists(dir, error) && !fs::is_empty(dir, error);
}

// The files made in a hidden folder beside dir, which then takes dir's place (an empty dir is
// replaced by it).
void WriteFolder(const fs::path& dir, const Files& files) {
  // For /x/show this is /x/.show.part, on the same file system so the final rename can move it.
  fs::path part = dir.parent_path() / ("." + dir.filename().string() + ".part");
  std::error_code error;
  // Clears anything left behind by an earlier failed run, so create_directories makes a fresh
  // folder.
  fs::remove_all(part, error);
  if (!fs::create_directories(part, error) || error) throw cmd_Failure("can't make the folder '" + dir.string() + "'");
  for (const auto& [name, bytes] : files)
    if (!fil_WriteWhole((part / name).string(), bytes)) {
      fs::remove_all(part, error);
      throw cmd_Failure("can't write '" + (dir / name).string() + "'");
    }
  // POSIX rename replaces dir only when it is missing or an empty folder, which HasFiles being
  // false in cmd_New ensures.
  if (std::rename(part.c_str(), dir.c_str()) != 0) {
    fs::remove_all(part, error);
    throw cmd_Failure("can't make the folder '" + dir.string() + "'");
  }
}

// Overwrites files of the same name and leaves the rest; on a failure the files already written
// stay.
void WriteInto(const fs::path& dir, const Files& files) {
  for (const auto& [name, bytes] : files)
    if (!fil_WriteWhole((dir / name).string(), bytes)) throw cmd_Failure("can't write '" + (dir / name).string() + "'");
}

}  // namespace

void cmd_New(const cmd_NewOptions& options) {
  fs::path dir = fs::absolute(options.dir).lexically_normal();
  // "shows/" becomes "/cwd/shows/", whose file name is empty, so the parent is taken and the title
  // and hidden folder come from "shows".
  if (dir.filename().empty()) dir = dir.parent_path();
  if (HasFiles(dir) && !options.force)
    throw cmd_Failure("'" + options.dir + "' has files in it: give a new or empty folder, or --force to write the "
                      "show's files into it");
  Files files;
  std::string music;
  double seconds = kSilentSeconds;
  if (!options.music.empty()) {
    std::string bytes;
    if (!cmd_ReadFile(options.music, bytes)) throw cmd_Failure("can't read the music '" + options.music + "'");
    std::optional<int32_t> length = mzx_Length(options.music.c_str());
    if (!length) throw cmd_Failure("can't play the music '" + options.music + "' (neither MP3 nor WAV?)");
    // Only the file name is kept: the copy sits beside the show file, which names it relative to
    // the folder.
    music = fs::path(options.music).filename().string();
    // mzx_Length's value divided by mzx_BytesPerSecond gives the show's length in seconds.
    seconds = double(*length) / mzx_BytesPerSecond;
    files.emplace_back(music, std::move(bytes));
  }
  std::string title = options.title.empty() ? dir.filename().string() : options.title;
  files.emplace_back(shw_ShowFile, ShowFile(title, music, seconds));
  files.emplace_back("tarnu.plg", kScript);
  // These entry names are the ones kScript refers to (tiles.png, torus.msh, show.pal).
  files.emplace_back("tarnu.dat", pack_Build({{"show.pal", Palette()}, {"tiles.png", Tiles()}, {"torus.msh", Torus()}}));
  // A folder with files reaches here only with --force, since it was refused above otherwise.
  if (HasFiles(dir)) WriteInto(dir, files);
  else WriteFolder(dir, files);
  // Prints the folder as the user gave it, not the absolute path.
  std::printf("tarnu: a new show in %s: %s, three scenes over %s; play it with 'tarnu play --dir %s --watch'\n",
              options.dir.c_str(), music.empty() ? "silent" : music.c_str(), Clock(seconds).c_str(),
              options.dir.c_str());
}
