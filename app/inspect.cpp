#include "app/inspect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/command.h"
#include "app/show.h"
#include "core/factory.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/recorder.h"

int cmd_Shot(const cmd_ShotOptions& options) {
  std::string output = cmd_FromHere(options.output), raw = cmd_FromHere(options.raw);
  cmd_EnterDirectory(options.dir);
  FrameRecorder console;
  cmd_Console installed(&console);
  cmd_StartVirtualClock();
  dat_InitFileSystem(dat_ArchiveFile, true);
  ent_Scene scene = ent_BuildSection(options.section);

  auto lastFrame = static_cast<int64_t>(std::llround(options.seconds * options.fps));
  for (int64_t k = 0; k <= lastFrame; k++) {
    tim_SetVirtual(double(k) * 1000.0 / options.fps);
    scene.root->RequestStream(ent_ShowRequest, ent_ShowRequest);
  }
  if (console.presented() == 0) throw cmd_Failure("section '" + options.section + "' showed no frame");
  if (!rec_WritePng(console.last(), output)) throw cmd_Failure("can't write '" + output + "'");
  if (!raw.empty() && !rec_WritePgm(console.last(), raw)) throw cmd_Failure("can't write '" + raw + "'");
  return 0;
}

int cmd_Probe(const cmd_ProbeOptions& options) {
  cmd_EnterDirectory(options.dir);
  cmd_StartVirtualClock();
  dat_InitFileSystem(dat_ArchiveFile, true);
  std::unique_ptr<Definition> list = plg_Compile(options.section, nullptr);
  plg_SetSection(list.get());
  PlugIn* probed = plg_Get(list.get(), options.label);
  for (const std::string& time : options.times) {
    tim_Base = 0;
    tim_Speed = 1;
    tim_SetVirtual(std::strtod(time.c_str(), nullptr) * 1000);
    std::printf("%s %.9g\n", time.c_str(), double(probed->RequestValue()));
  }
  return 0;
}
