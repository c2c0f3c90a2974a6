// MP3 encoding of the rendered music with LAME: constant bit rate, joint stereo, fixed quality and
// no ID3 tag, so the same samples always give the same file. The first frame carries LAME's
// "Info" tag with the encoder delay and padding, which lets decoders give back exactly the
// samples that went in (gapless), so music positions count from the first rendered sample.
#pragma once

#include <string>
#include <vector>

#include "tools/music/voices.h"

// The MP3 bytes of a 44.1 kHz stereo track with samples in -1..1; empty with `error` set on failure.
std::vector<unsigned char> mp3_Encode(const Track& track, int kilobitsPerSecond, std::string& error);
