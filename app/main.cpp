// The tarnu command line: parses the commands and their options and runs them. The one place where
// the program ends: a show error (FatalError) prints its line as the engine gives it, a command
// failure (cmd_Failure) one "tarnu: ..." line on standard error and status 1, a usage mistake (an
// unknown option, a bad number, options that do not go together) one line on standard error and
// status 2.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/bench.h"
#include "app/check.h"
#include "app/command.h"
#include "app/inspect.h"
#include "app/mesh_command.h"
#include "app/new.h"
#include "app/pack.h"
#include "app/play.h"
#include "app/render.h"
#include "app/scene_command.h"
#include "app/vecanim.h"
#include "core/factory.h"
#include "platform/fatal.h"
#include "plugins/registry.h"

namespace {

// Help text shared by the --dir of play (and of the program itself) and of render; shot, probe,
// bench and check give their own.
constexpr const char* kDirHelp = "The show's folder: tarnu.show, tarnu.plg, tarnu.dat and the music";

// Numbers on the command line: the whole text must be one ("1s" is not), or the usage error says so.
const CLI::Validator kNumber(
    [](std::string& text) {
      char* end = nullptr;
      std::strtod(text.c_str(), &end);
      // An empty result is CLI11's success. The text passes only when strtod used at least one
      // character and stopped at the very end: "2.5" and "1e3" pass, "1s" stops at 's', and ""
      // uses nothing. strtod also takes leading spaces, hex such as "0x10", "inf" and "nan".
      return !text.empty() && end != text.c_str() && *end == '\0' ? std::string() : "'" + text + "' is not a number";
    },
    "", "number");
const CLI::Validator kWholeNumber(
    [](std::string& text) {
      char* end = nullptr;
      std::strtol(text.c_str(), &end, 10);
      // The same test with strtol in base 10, so a fraction is refused: "16" passes and "2.5"
      // stops at '.'. A sign and leading spaces are allowed, as strtol takes them.
      return !text.empty() && end != text.c_str() && *end == '\0' ? std::string()
                                                                     : "'" + text + "' is not a whole number";
    },
    "", "whole number");

// Play's options, on "play" and on the program itself (playing is the default).
std::vector<CLI::Option*> AddPlayOptions(CLI::App& command, cmd_PlayOptions& play) {
  // Player settings go to play.player and window and sound settings to play itself. Both calls of
  // this function write the same structure.
  ply_Options& player = play.player;
  // --from is kept in a variable so that --scene can exclude it and the option is in the returned
  // list. Its value runs from 0 to 1e6 seconds.
  CLI::Option* from = command.add_option("--from", player.from, "Start SECONDS into the show (music and running order there)")
                          ->check(kNumber)
                          ->check(CLI::Range(0.0, 1e6));
  // Giving --scene together with --from is a usage error.
  CLI::Option* at = command.add_option("--scene", player.scene, "Start where the scene K begins (its key or its section's name)")
                        ->type_name("SCENE")
                        ->excludes(from);
  CLI::Option* looped = command.add_option("--loop", player.loop, "Play the scene K again and again")->type_name("SCENE");
  // --repeat cannot be given with --loop.
  CLI::Option* repeat =
      command.add_flag("--repeat", player.repeat, "Start the show again from the top when it ends (for an exhibition)")
          ->excludes(looped);
  // Every play option is returned so that main can tell whether one was given at the top level
  // before another command. --sync-log sits in the empty group, which CLI11 leaves out of the
  // help.
  return {
      command.add_option("--dir", play.dir, kDirHelp)->capture_default_str(),
      command.add_flag("--fullscreen", play.fullscreen, "Fill the screen instead of opening a window"),
      command.add_option("--scale", play.scale, "Open the window at N times 640 x 480")
          ->capture_default_str()
          ->check(kWholeNumber)
          ->check(CLI::Range(1, 16)),
      command.add_flag("--vsync,!--no-vsync", play.vsync,
                       "One frame per screen refresh (the default); --no-vsync renders as fast as it can"),
      command.add_flag("--mute", play.mute, "Open no audio device: the show runs on the clock, as if the music played"),
      command.add_flag("--live-input", play.liveInput,
                       "Let the script see the keyboard and the mouse: keys held down are down for key, fork\n"
                       "and selector, and mouse follows the pointer over the picture (Escape still ends the show)"),
      command.add_flag("--watch", player.watch,
                       "Reload when tarnu.plg or tarnu.dat changes, keep playing through errors, and take the\n"
                       "function keys: " + std::string(ply_KeysHelp)),
      from,
      at,
      looped,
      repeat,
      command.add_flag("--overlay", player.overlay, "Show frame time, frames per second, scene and music position"),
      command.add_option("--sync-log", player.syncLog, "Write '<clock ms> <music position>' after every frame")
          ->group(""),
  };
}

// Play's options given before another command would be dropped without a word (and `tarnu --dir D
// bench` would time the show in the current directory instead): they are refused.
void RefusePlayOptionsBefore(const CLI::App& app, const CLI::App* play, const std::vector<CLI::Option*>& options) {
  // main allows zero or one command, so the front entry is the command given, if any.
  std::vector<CLI::App*> chosen = app.get_subcommands();
  // With no command, or with play, the top-level options are the ones played with, so nothing is
  // refused.
  if (chosen.empty() || chosen.front() == play) return;
  // count() is above 0 only for an option given at the program's level, before the command. The
  // same flags given after 'play' belong to the play command's own options. Example: `tarnu --mute
  // bench` ends with a usage error naming bench.
  for (const CLI::Option* option : options)
    if (option->count() > 0)
      throw CLI::ValidationError(option->get_name(), "is an option of 'tarnu play'; give the options of '" +
                                                         chosen.front()->get_name() + "' after it");
}

// Returns the --seconds option. Its default is captured, so only its count tells main whether it
// was typed, which cmd_RenderUsage needs.
CLI::Option* AddRender(CLI::App& app, cmd_RenderOptions& render) {
  CLI::App* command = app.add_subcommand(
      "render", "Run the whole show offline on a virtual clock that advances 1000/FPS ms after every frame,\n"
                "or with --section one section alone from scene time 0.");
  // OUT is optional: without it the render is summed up in one line instead of encoded.
  command->add_option("OUT", render.output,
                      "Video file to write (H.264 and AAC in MP4, through the ffmpeg program); without it\n"
                      "nothing is encoded and one line sums the render up");
  command->add_option("--dir", render.dir, kDirHelp)->capture_default_str();
  // The fps sets the virtual clock's step of 1000/FPS ms: 50 gives 20 ms a frame.
  command->add_option("--fps", render.fps, "Frames per second of the virtual clock")
      ->capture_default_str()
      ->check(kNumber)
      ->check(CLI::Range(1.0, 1000.0));
  command->add_option("--scale", render.scale, "The video is 640 x 480 times this")
      ->capture_default_str()
      ->check(kWholeNumber)
      ->check(CLI::Range(1, 8));
  command->add_option("--section", render.section,
                      "Render this section alone (e.g. intro.plg), from scene time 0: no other section is\n"
                      "needed, and the video is silent unless --music says where the sound starts");
  CLI::Option* seconds = command->add_option("--seconds", render.seconds, "With --section: seconds of scene time to render")
                             ->capture_default_str()
                             ->check(kNumber)
                             ->check(CLI::Range(0.0, 86400.0));
  command->add_option("--music", render.music,
                      "With --section: give the video the music of tarnu.mp3 from FROM seconds into it on")
      ->check(kNumber)
      ->check(CLI::Range(0.0, 86400.0));
  command->add_flag("--trace", render.trace,
                    "Print one line per timeline event: <frame> <music position> <event>, the event\n"
                    "being play, scene K, speed S, fade or end");
  command->add_flag("--hash", render.hash,
                    "Print one line per frame shown: <frame> <64-bit FNV-1a fingerprint of its pixels and\n"
                    "palette>, to compare two builds frame by frame");
  return seconds;
}

// The checks below hold per option. How the options must fit together is judged after parsing by
// cmd_ShotUsage.
void AddShot(CLI::App& app, cmd_ShotOptions& shot) {
  CLI::App* command = app.add_subcommand(
      "shot", "Build one section as the show does and save the frame it shows at a given time,\n"
              "or with --frames a numbered sequence of frames.");
  command->add_option("SECTION", shot.section, "Section of tarnu.plg, e.g. intro.plg")->required();
  command->add_option("OUT", shot.output,
                      "PNG file: the frame in the colours the display shows; with --frames, a name with %d\n"
                      "(or %03d) where the picture's number goes, e.g. shot_%03d.png")
      ->required();
  command->add_option("--dir", shot.dir, "Directory holding tarnu.plg and tarnu.dat")->capture_default_str();
  // --time fills shot.seconds, the scene time of the first picture; later pictures follow at
  // --every.
  command->add_option("--time", shot.seconds, "Scene time of the (first) saved frame, in seconds")
      ->capture_default_str()
      ->check(kNumber)
      ->check(CLI::Range(0.0, 86400.0));
  command->add_option("--fps", shot.fps, "Frames shown per second of scene time on the way there")
      ->capture_default_str()
      ->check(kNumber)
      ->check(CLI::Range(1.0, 1000.0));
  command->add_option("--raw", shot.raw, "Also save the frame's intensities as a binary PGM");
  command->add_option("--frames", shot.frames, "Save N frames, numbered from 1, --every seconds apart")
      ->capture_default_str()
      ->check(kWholeNumber)
      ->check(CLI::Range(1, 100000));
  // This range lets 0 through. Pictures closer than one frame are refused after parsing.
  command->add_option("--every", shot.every, "Seconds of scene time between the saved frames")
      ->capture_default_str()
      ->check(kNumber)
      ->check(CLI::Range(0.0, 86400.0));
}

// --from, --to and --step are only checked as numbers. They default to NaN, which the check after
// parsing reads as not given.
void AddProbe(CLI::App& app, cmd_ProbeOptions& probe) {
  CLI::App* command = app.add_subcommand(
      "probe", "Print the value of one label of a section at given scene times: '<time> <value>' lines;\n"
               "with --plot, draw it over a span of scene time as a chart instead.");
  command->add_option("SECTION", probe.section, "Section of tarnu.plg, e.g. intro.plg")->required();
  command->add_option("LABEL", probe.label, "Label of a value plug-in in that section")->required();
  command->add_option("--dir", probe.dir, "Directory holding tarnu.plg and tarnu.dat")->capture_default_str();
  // The text is split at commas before each piece is checked, so "0,1.5,3" gives three times and
  // "0,x" is refused at x. The times are kept as typed text.
  command->add_option("--times", probe.times, "Scene times in seconds, comma-separated (default 0)")
      ->delimiter(',')
      ->check(kNumber);
  command->add_option("--plot", probe.plot,
                      "Draw the value from --from to --to seconds of scene time, every --step seconds, as\n"
                      "a chart in this PNG file (axes with ticks, the curve, LABEL and SECTION as its title)");
  command->add_option("--from", probe.from, "Plot: first scene time, seconds (required with --plot)")->check(kNumber);
  command->add_option("--to", probe.to, "Plot: last scene time, seconds, above --from (required with --plot)")
      ->check(kNumber);
  command->add_option("--step", probe.step, "Plot: seconds between samples (default (TO - FROM) / 1000)")
      ->check(kNumber);
  // The WxH text is not checked here; cmd_ProbeUsage judges it.
  command->add_option("--size", probe.size, "Plot: the chart's size in pixels, WxH (default 800x400)");
}

void AddBench(CLI::App& app, cmd_BenchOptions& bench) {
  CLI::App* command = app.add_subcommand(
      "bench", "Build every section and time N frames of each on a virtual clock, without a window.");
  command->add_option("--dir", bench.dir, "Directory holding tarnu.plg and tarnu.dat")->capture_default_str();
  // Between 1 and 1000000 frames per section, as a whole number.
  command->add_option("--frames", bench.frames, "Frames rendered per section")
      ->capture_default_str()
      ->check(kWholeNumber)
      ->check(CLI::Range(1, 1000000));
  command->add_flag("--json", bench.json, "Print the results as JSON");
}

void AddCheck(CLI::App& app, chk_Options& check) {
  CLI::App* command = app.add_subcommand(
      "check", "Read the show file (when there is one), the script as the compiler does, and the archive,\n"
               "and report mistakes at their lines: tarnu.plg:LINE: error|warning: section 'S', label 'L':\n"
               "message, or tarnu.show:LINE: error|warning: message. Errors stop the show (status 1);\n"
               "warnings are what the engine reads otherwise than written (status 0).");
  // Takes any number of section names into check.sections. None means the show's own sections.
  command->add_option("SECTION", check.sections,
                      "Sections to check (default: the show's, and the show file with them)");
  command->add_option("--dir", check.dir, "Directory holding tarnu.show, tarnu.plg and tarnu.dat")->capture_default_str();
  command->add_flag("--strict", check.strict, "Warnings give status 1 too");
}

// One line for a usage mistake. CLI11 says "Could not convert: --time = 1s" where a number was not
// one; the line says what the validators say.
int UsageError(const CLI::ParseError& error) {
  std::string message = error.what();
  constexpr std::string_view kNotConverted = "Could not convert: ";
  // CLI11's conversion message has the shape "Could not convert: NAME = TEXT" and is rebuilt from
  // its two parts. Example: "Could not convert: --time = 1s" has "--time" after the 19-character
  // prefix, up to " = ", and "1s" after it, giving "--time: '1s' is not a number". Any other
  // message is kept as CLI11 wrote it.
  if (message.starts_with(kNotConverted)) {
    size_t equals = message.find(" = ");
    if (equals != std::string::npos)
      message = message.substr(kNotConverted.size(), equals - kNotConverted.size()) + ": '" +
                message.substr(equals + 3) + "' is not a number";
  }
  // Always one line, ending with a pointer to the help, then the usage status.
  std::fprintf(stderr, "tarnu: %s; see tarnu --help\n", message.c_str());
  return cmd_UsageStatus;
}

// One structure serves pack, ls and unpack. archive is shared by all three, since a run takes at
// most one command.
struct ArchiveOptions {
  std::string source, archive, target;
};

void AddArchiveTools(CLI::App& app, ArchiveOptions& options) {
  CLI::App* pack = app.add_subcommand("pack", "Pack every file below a folder into a data archive.");
  pack->add_option("SRC_DIR", options.source, "Folder to pack (names are the paths below it)")->required();
  pack->add_option("OUT", options.archive, "Archive to write, e.g. tarnu.dat")->required();
  CLI::App* list = app.add_subcommand("ls", "List an archive: name, offset and size of every entry.");
  list->add_option("ARCHIVE", options.archive, "Archive to list")->required();
  CLI::App* unpack = app.add_subcommand("unpack", "Unpack every entry of an archive into a folder.");
  unpack->add_option("ARCHIVE", options.archive, "Archive to unpack")->required();
  unpack->add_option("DIR", options.target, "Folder to write into")->required();
}

void AddMesh(CLI::App& app, cmd_MeshOptions& mesh) {
  CLI::App* command = app.add_subcommand(
      "mesh", "Convert Wavefront OBJ files into a mesh file for 'object', or write a procedural mesh.");
  // FILE takes one or two paths, and cmd_Mesh checks how many are right for --make. type_name("")
  // leaves the type out of the help line.
  command->add_option("FILE", mesh.paths, "IN.obj OUT.msh: key frame 0 and the mesh file to write; with --make, OUT.msh alone")
      ->required()
      ->type_name("");
  // Comma-separated key frames after IN.obj, in order: the first listed is key frame 1.
  command->add_option("--frames", mesh.frames, "Key frames 1, 2, ...: OBJ files with IN.obj's faces, comma-separated")
      ->delimiter(',')
      ->type_name("A.obj,B.obj,...");
  command->add_option("--make", mesh.make, "Write a procedural mesh instead: cube, sphere, torus, knot or morph")
      ->type_name("NAME");
  command->footer(
      "Polygons are fanned into triangles; a vertex is a pair of position and texture coordinate (vt u, v\n"
      "becomes u, 1 - v: rows count down the picture). Normals are not stored: the show derives them from\n"
      "the winding of the faces, and the side it draws is the one whose corners run clockwise on the screen.");
}

struct SceneToolOptions {
  std::string description, outDir;
};

void AddSceneTool(CLI::App& app, SceneToolOptions& options) {
  CLI::App* scene = app.add_subcommand("scene", cmd_SceneHelp);
  scene->add_option("DESC", options.description, "Text description of the set")->required();
  scene->add_option("OUT_DIR", options.outDir,
                    "Folder for the scene file and map.SLOT/ (its pictures and lmap.log), to pack with 'tarnu pack'")
      ->required();
}

struct VecanimOptions {
  std::string description, output;
};

void AddVecanim(CLI::App& app, VecanimOptions& options) {
  CLI::App* command = app.add_subcommand(
      "vecanim", "Write a vector animation for a blender from a text description of its keyframes\n"
                 "(points, polygons and lines; docs/script.md gives the format).");
  command->add_option("DESC", options.description, "The description, e.g. logo.txt")->required();
  command->add_option("OUT", options.output, "The animation file to write, e.g. logo.ani")->required();
}

void AddNew(CLI::App& app, cmd_NewOptions& options) {
  CLI::App* command = app.add_subcommand(
      "new", "Write a small complete show to start from into a new folder: a show file with three scenes over\n"
             "your music (or 30 s of silence), a script that draws them with a rotozoomer, a picture script\n"
             "and a mesh, and an archive with a palette, a picture and a mesh (docs/your-own-show.md).");
  // Whether DIR is new or empty is judged by cmd_New, and --force lets it write into a folder that
  // has files.
  command->add_option("DIR", options.dir, "The folder to make (it must be new or empty)")->required();
  command->add_option("--music", options.music, "A music file (MP3 or WAV) to copy in: the scenes spread over it");
  command->add_option("--title", options.title, "The show's title, its window's title (default: the folder's name)");
  command->add_flag("--force", options.force, "Write the show's files into a folder that has files in it");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"tarnu: a real-time audiovisual demo engine.\n"
               "Plays a show: music and, in step with it, the scenes that the script \"tarnu.plg\" describes,\n"
               "with pictures and data from the archive \"tarnu.dat\", in the running order of the show file\n"
               "\"tarnu.show\" (without one, tarnu's own eleven scenes on \"tarnu.mp3\"). 'tarnu new' starts one.\n"
               "Without a command it plays the show from the current directory in a window, with sound;\n"
               "Escape or closing the window ends it. Without a display use 'tarnu render'.",
               "tarnu"};
  // Zero or one command. With none the program plays, so `tarnu --dir D` works like `tarnu play
  // --dir D`.
  app.require_subcommand(0, 1);
  // TARNU_VERSION is pasted into the string, so it must be a string literal defined at build time.
  app.set_version_flag("--version", "tarnu " TARNU_VERSION, "Print the program's version and end");

  cmd_PlayOptions play;
  // Play's options are added twice, to the program and to 'play', both bound to the same
  // structure. Only the top-level copies are kept, for the check after parsing.
  std::vector<CLI::Option*> topLevelPlayOptions = AddPlayOptions(app, play);
  CLI::App* playCommand = app.add_subcommand(
      "play", "Play the show in a window with sound (the default command). Escape or closing the window ends it.");
  // The list this returns is dropped: options given after 'play' are never refused.
  AddPlayOptions(*playCommand, play);
  cmd_RenderOptions render;
  // Kept so that render's check after parsing can ask whether --seconds was typed.
  CLI::Option* renderSeconds = AddRender(app, render);
  // Each options structure is bound by reference to its command's options, so it lives here in
  // main until its command runs.
  cmd_ShotOptions shot;
  AddShot(app, shot);
  cmd_ProbeOptions probe;
  AddProbe(app, probe);

  cmd_BenchOptions bench;
  AddBench(app, bench);
  chk_Options check;
  AddCheck(app, check);

  ArchiveOptions archive;
  AddArchiveTools(app, archive);
  cmd_MeshOptions mesh;
  AddMesh(app, mesh);
  SceneToolOptions sceneTool;
  AddSceneTool(app, sceneTool);
  VecanimOptions vecanim;
  AddVecanim(app, vecanim);
  cmd_NewOptions fresh;
  AddNew(app, fresh);

  try {
    // Parsing fills the option structures and runs the validators; any usage mistake comes out as
    // a CLI::ParseError.
    app.parse(argc, argv);
    // Runs after parsing, when the chosen command is known. Its ValidationError is a ParseError
    // and so reaches UsageError.
    RefusePlayOptionsBefore(app, playCommand, topLevelPlayOptions);
  } catch (const CLI::CallForHelp& help) {
    // CLI11 raises help and version requests as exceptions derived from ParseError, so these
    // handlers must stay above the last one. app.exit prints the help or the version and returns
    // their status, 0.
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    // Anything else is a usage mistake: one line and the usage status.
    return UsageError(error);
  }
  std::string problem;
  // Checks that join several options run only for the chosen command. With at most one command, at
  // most one of them sets problem.
  if (app.got_subcommand("probe")) problem = cmd_ProbeUsage(probe);
  if (app.got_subcommand("shot")) problem = cmd_ShotUsage(shot);
  // Render's check needs to know whether --seconds was typed, not just its value, hence the count.
  if (app.got_subcommand("render")) problem = cmd_RenderUsage(render, renderSeconds->count() > 0);
  if (!problem.empty()) {
    // The line names the command, e.g. "tarnu shot: ...". problem is set only when a command was
    // chosen, so front() has one.
    std::fprintf(stderr, "tarnu %s: %s\n", app.get_subcommands().front()->get_name().c_str(), problem.c_str());
    return cmd_UsageStatus;
  }
  // Runs only once the command line is accepted: usage mistakes end before it, and every command
  // below, the file tools too, runs after it.
  plg_SetTypes(reg_Types());
  try {
    // The archive and content commands end with status 0 unless they raise cmd_Failure.
    const std::pair<const char*, std::function<void()>> fileCommands[] = {
        {"pack", [&] { pack_Create(archive.source, archive.archive); }},
        {"ls", [&] { pack_List(archive.archive); }},
        {"unpack", [&] { pack_Extract(archive.archive, archive.target); }},
        {"mesh", [&] { cmd_Mesh(mesh); }},
        {"scene", [&] { cmd_Scene(sceneTool.description, sceneTool.outDir); }},
        {"vecanim", [&] { cmd_Vecanim(vecanim.description, vecanim.output); }},
        {"new", [&] { cmd_New(fresh); }},
    };
    // The table is searched in order; with one command at most, at most one entry runs.
    for (const auto& [name, run] : fileCommands)
      if (app.got_subcommand(name)) {
        run();
        return 0;
      }
    // The show commands return their own status.
    if (app.got_subcommand("bench")) return cmd_Bench(bench);
    if (app.got_subcommand("render")) return cmd_Render(render);
    if (app.got_subcommand("shot")) return cmd_Shot(shot);
    if (app.got_subcommand("probe")) return cmd_Probe(probe);
    if (app.got_subcommand("check")) return cmd_Check(check);
    // No command, or 'play': plays with the options given at the top level or after 'play'.
    return cmd_Play(play);
  } catch (const FatalError& error) {
    // ftl_Report prints the engine's line and gives the status main returns.
    return ftl_Report(error);
  } catch (const cmd_Failure& failure) {
    // Any command's failure gives one "tarnu: ..." line and status 1.
    std::fprintf(stderr, "tarnu: %s\n", failure.what());
    return 1;
  }
}
