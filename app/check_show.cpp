// tarnu check and the show file: the reader's problems as findings, the scenes' sections against
// the script, the running order against the music's length, and the sections never played.
#include "app/check_show.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/check_report.h"
#include "app/check_suggest.h"
#include "core/script.h"
#include "platform/mp3.h"
#include "platform/music.h"
#include "platform/show_file.h"

namespace {

constexpr chk_Severity kError = chk_Diagnostic::Error;
constexpr chk_Severity kWarning = chk_Diagnostic::Warning;

// ---- Messages ------------------------------------------------------------------------------------

std::string Seconds(double seconds) {
  char text[32];
  // Seconds(2.5) gives "2.500 s"; snprintf cuts anything longer than the buffer.
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string NotInScript(const std::string& section, const std::string& script, const std::string& nearest) {
  std::string message = "section '" + section + "' is not in " + script;
  // With no near name found, the message has no suggestion.
  return nearest.empty() ? message : message + " (did you mean '" + nearest + "'?)";
}

std::string MusicUnreadable(const std::string& music) {
  return "can't read the music '" + music +
         "' (missing, unreadable, or neither MP3 nor WAV); 'tarnu play --mute' plays the show without sound";
}

std::string PastTheEnd(const std::string& what, double at, const std::string& music, double length) {
  return what + " at " + Seconds(at) + ", past the music's end: '" + music + "' is " + Seconds(length) + " long";
}

std::string NeverPlayed(const std::string& showPath) {
  return "the show never plays this section (no scene of " + showPath + " names it)";
}

// ---- The checks ----------------------------------------------------------------------------------

std::string InDir(const std::string& dir, const std::string& file) {
  // A dir of "." leaves the file name bare, so findings show it as written.
  return dir == "." ? file : (std::filesystem::path(dir) / file).string();
}

// Each scene's section once, in running order: kept when the script has it, an error otherwise.
void FindSections(const shw_Show& show, const std::string& showPath, const std::string& scriptPath,
                  chk_Show& result) {
  // When the script can't be read, every section is kept rather than flagged, so each scene
  // doesn't raise its own not-in-script error.
  bool readable = std::ifstream(scriptPath).good();  // else chk_Check says so, once
  std::vector<std::string> names;
  // These names are used only for suggestions; the check itself asks plg_FindSection.
  for (const chk_ScriptSection& section : chk_ScriptSections(scriptPath)) names.push_back(section.name);
  std::set<std::string> seen;
  for (const shw_Scene& scene : show.scenes) {
    // A section named by several scenes is counted and checked once, at its first scene's line.
    if (!seen.insert(scene.section).second) continue;
    result.named++;
    if (!readable || plg_FindSection(scriptPath.c_str(), scene.section) >= 0) {
      result.sections.push_back(scene.section);
      continue;
    }
    // value_or("") turns no suggestion into an empty name, which NotInScript and the suggested
    // list both skip.
    std::string nearest = chk_Closest(scene.section, names).value_or("");
    if (!nearest.empty()) result.suggested.push_back(nearest);
    // Severity is left at chk_Diagnostic's default here.
    result.found.push_back(
        {.file = showPath, .line = scene.line, .message = NotInScript(scene.section, scriptPath, nearest)});
  }
}

// Every time of the running order that lies past the music's end, as a warning at its line.
void CheckMusicEnd(const shw_Show& show, const std::string& showPath, const std::string& dir,
                   std::vector<chk_Diagnostic>& found) {
  if (show.music.empty()) return;
  // mp3_Length gives a byte count or nothing. The length in seconds is that count over
  // mzx_BytesPerSecond.
  std::optional<size_t> bytes = mp3_Length(InDir(dir, show.music).c_str());
  if (!bytes) {
    found.push_back({.file = showPath, .line = show.musicLine, .message = MusicUnreadable(show.music)});
    return;
  }
  double length = double(*bytes) / mzx_BytesPerSecond;
  auto past = [&](int line, const std::string& what, double at) {
    // The comparison is strict, so a time exactly at the music's end passes.
    if (at > length)
      found.push_back({.severity = kWarning, .file = showPath, .line = line,
                       .message = PastTheEnd(what, at, show.music, length)});
  };
  for (const shw_Scene& scene : show.scenes) past(scene.line, "the scene '" + scene.section + "' starts", scene.start);
  for (const shw_Speed& speed : show.speeds) past(speed.line, "the speed changes", speed.at);
  for (const shw_Fade& fade : show.fades) past(fade.line, "the fade starts", fade.at);
  // With no end line, the last scene's line is used, which needs at least one scene.
  if (show.end) past(show.endLine ? show.endLine : show.scenes.back().line, "the show ends", *show.end);
}

}  // namespace

std::vector<chk_ScriptSection> chk_ScriptSections(const std::string& scriptPath) {
  std::vector<chk_ScriptSection> sections;
  std::ifstream script(scriptPath);
  std::string line;
  // Lines are numbered from 1 to match the compiler's header lines.
  for (int32_t number = 1; std::getline(script, line); number++) {
    // The word runs up to the first space, tab or CR, so "intro.plg # comment" yields "intro.plg".
    size_t end = line.find_first_of(" \t\r");
    std::string word = line.substr(0, end);
    // A word needs at least five characters ending in ".plg", so a bare ".plg" is skipped, as are
    // words starting with '#' or '<'.
    if (word.size() <= 4 || !word.ends_with(".plg") || word[0] == '#' || word[0] == '<') continue;
    // A line counts only if the compiler finds that section at this very line, so a later line
    // repeating the name is not listed again.
    if (plg_FindSection(scriptPath.c_str(), word) == number) sections.push_back({word, number});
  }
  return sections;
}

chk_Show chk_ReadShow(const std::string& showPath, const std::string& scriptPath, const std::string& dir) {
  chk_Show result;
  shw_Show show;
  std::vector<shw_Problem> problems;
  bool read = shw_Load(showPath, show, problems);
  // The loader's problems are reported even when it fails to load, with error or warning kept as
  // the loader set it.
  for (const shw_Problem& problem : problems)
    result.found.push_back({.severity = problem.error ? kError : kWarning, .file = showPath, .line = problem.line,
                            .message = problem.message});
  FindSections(show, showPath, scriptPath, result);
  // The music is only measured when the show file loaded; sections are checked either way.
  if (read) CheckMusicEnd(show, showPath, dir, result.found);
  return result;
}

void chk_CheckUnplayed(chk_Report& report, const std::set<int32_t>& played, const std::vector<std::string>& spared,
                       const std::string& showPath) {
  for (const chk_ScriptSection& section : chk_ScriptSections(report.Script())) {
    // Played is matched by header line and spared by name.
    if (played.contains(section.header) || std::find(spared.begin(), spared.end(), section.name) != spared.end())
      continue;
    report.Add({.severity = kWarning, .file = report.Script(), .line = section.header, .section = section.name,
                .message = NeverPlayed(showPath)});
  }
}
