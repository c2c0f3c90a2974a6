// Turns the score into sound: 44.1 kHz stereo floats, every note played into the mix buses, the
// stopped part slowed through its tape stop, the echo and the reverb added, and the master
// cleaned of rumble, limited below full scale and normalised to a fixed peak.
#pragma once

#include "tools/music/score.h"
#include "tools/music/voices.h"

inline constexpr double render_Peak = 0.89;  // -1 dB of full scale

Track render_Score(const Score& score);

// The two halves of render_Score: the mix with its effects, at the voices' own levels, and the
// levelling and limiting of that mix.
Track render_Mix(const Score& score);
void render_Master(Track& mix);

// Root mean square level of a track, both channels.
double render_Rms(const Track& track);
