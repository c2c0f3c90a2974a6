// tarnu new DIR [--music FILE] [--title TEXT] [--force]: writes a small complete show to start
// from, that plays, renders and checks clean as it is. The show file "tarnu.show" spreads three
// scenes over the music (copied in beside it) from its start to its end, or over 30 seconds of
// silence; the script "tarnu.plg" draws them with three families of plug-ins (a rotozoomer, a
// picture script, a mesh); the archive "tarnu.dat" holds a palette, a picture and a mesh that
// tarnu makes itself. The folder appears whole or not at all: it is made beside DIR and then moved
// into place. A DIR with files in it is refused unless --force, which writes the show's files
// into it (each one whole) and leaves the others. Refusals raise cmd_Failure.
#pragma once

#include <string>

struct cmd_NewOptions {
  std::string dir;
  std::string music;  // a music file to copy in (MP3 or WAV); empty: a silent show of 30 s
  std::string title;  // the show's title; empty: DIR's name
  bool force = false;
};

void cmd_New(const cmd_NewOptions& options);
