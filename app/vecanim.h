// `tarnu vecanim DESC OUT`: turns a small text description of keyframes into the vector
// animation file a `blender` draws (plugins/image/animation.h reads it). The description, one
// statement a line ('#' starts a comment that runs to the end of the line):
//   keyframes K                 first; K keyframes, 1-32766 (the file gets K + 1 frame slots)
//   point NAME POS              a named point; POS is X,Y (the same in every keyframe) or K
//                               positions X,Y/X,Y/... in keyframe order; integers -32768-32767
//   polygon CORNER CORNER ...   3-100 corners (fill_MaxCorners), filled and outlined, in drawing order
//   line CORNER CORNER ...      an open chain: each link a polygon of two corners, outlined only
// A CORNER is the NAME of a point or a POS written in place (a point of its own). Points are
// numbered in the order they first appear; polygons and lines in the order written. Errors name the
// description's line.
#pragma once

#include <string>
#include <string_view>

// The file's bytes, or an error and the line it is on (0: the description as a whole).
struct va_Result {
  std::string bytes;
  std::string error;
  int line = 0;
};
va_Result va_Build(std::string_view description);

// Reads the description at descPath and writes the animation to outPath. A fault raises
// cmd_Failure (app/command.h) with "DESC:LINE: message", "DESC: message", or the file that cannot
// be read or written.
void cmd_Vecanim(const std::string& descPath, const std::string& outPath);
