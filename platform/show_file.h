// The show file "tarnu.show": the running order of a show, its title and its music, as plain text
// (docs/show-format.md). One statement a line, '#' starts a comment:
//   title TEXT | music FILE | music none | tempo BPM [first-beat TIME] | meter BEATS | lead-in TIME
//   scene SECTION [key K] [at TIME] [for LENGTH] | speed FACTOR at TIME | fade at TIME [over LENGTH]
//   end at TIME
// Times are times of the music: seconds ("31.5"), minutes and seconds ("1:02.5"), or with a tempo
// bars and beats ("bar 17", "bar 17 beat 3", "beat 66"); lengths likewise ("20", "0:20", "8 bars",
// "6 beats"). The reader checks every line and resolves each scene's start; it knows nothing of
// the script or the music, so what needs them (sections that exist, the music's length) is the
// caller's to check. A problem is reported with its line; nothing is thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* shw_ShowFile = "tarnu.show";
inline constexpr size_t shw_MaxScenes = 4096;
inline constexpr size_t shw_MaxEvents = 4096;    // speed changes and fades together
inline constexpr size_t shw_MaxBytes = 1 << 20;   // a longer file is refused
inline constexpr double shw_LatestTime = 10800;   // seconds: no time or length beyond three hours

struct shw_Scene {
  std::string section;  // the script's section, as the show file names it
  char key = 0;         // for --scene and the trace; 0: none
  double start = 0;     // seconds of music where it starts (negative: in the lead-in)
  std::optional<double> length;  // seconds, when the file gives it
  int line = 0;
};

struct shw_Speed {
  double at = 0;   // seconds of music
  float factor = 1;
  int line = 0;
};

// Slows the scene that plays at `at` to a stop over `over` seconds.
struct shw_Fade {
  double at = 0;
  double over = 4;
  int line = 0;
};

struct shw_Tempo {
  double bpm = 0;        // beats a minute
  double firstBeat = 0;  // seconds of music where bar 1 beat 1 falls
  int meter = 4;         // beats a bar
};

struct shw_Show {
  std::string title = "tarnu";
  std::string music = "tarnu.mp3";  // a file in the show's folder; empty: none, the show runs silent
  double leadIn = 0;                // seconds the first scene plays before the music starts
  std::optional<shw_Tempo> tempo;
  std::vector<shw_Scene> scenes;    // in running order, starts rising
  std::vector<shw_Speed> speeds;    // in time order
  std::vector<shw_Fade> fades;      // in time order
  std::optional<double> end;        // seconds of music; none: the last scene's end, or the music's
  int endLine = 0;
  int musicLine = 0;                // 0: the file names no music (the default's)
};

struct shw_Problem {
  int line = 0;  // 0: the file as a whole
  bool error = true;
  std::string message;
};

// Reads a show file's text into show; false when a problem is an error (the problems say which).
bool shw_Parse(std::string_view text, shw_Show& show, std::vector<shw_Problem>& problems);

// Reads the file at path: a file that cannot be read or is larger than shw_MaxBytes is one
// problem of line 0.
bool shw_Load(const std::string& path, shw_Show& show, std::vector<shw_Problem>& problems);

// "tarnu.show:LINE: error: message" (or "warning:"), without a line feed; line 0 leaves it out.
std::string shw_Format(std::string_view file, const shw_Problem& problem);

// A time of the music as a position in bytes of decoded sound: whole stereo frames of 4 bytes at
// the engine's 44,100 Hz, 4 * round(seconds * 44100), at most what a 32-bit position holds.
int32_t shw_Position(double seconds);

// The scene's name for the trace, the overlay and --scene: its key, or its section without ".plg".
std::string shw_SceneName(const shw_Scene& scene);
