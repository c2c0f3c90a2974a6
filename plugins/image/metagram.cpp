/*
 * Runs a compiled picture script as an image stream: the constructor compiles the script and binds
 * its variables, and each frame resets them, fetches the in picture and hands it to mg_Run. mg_Run
 * points the renderer at that bitmap, sets w and h, executes the script and draws its out picture
 * through the fill routines in the truncated col colour. The in bitmap itself, drawn on in place,
 * is the answer.
 */
#include "plugins/image/metagram.h"

#include <string>

#include "core/numbers.h"
#include "core/params.h"
#include "platform/bitmap.h"
#include "platform/fatal.h"
#include "render3d/fill.h"

namespace {

// Screen vertices become fill corners at depth 0.
FillCorner Corner(Vertex2 v) { return {v.x, v.y, 0}; }

// Pictures are painted with the fillers, additively, into their current target.
void Face(Vertex2 a, Vertex2 b, Vertex2 c, int32_t colour) { fill_FlatAdd(Corner(a), Corner(b), Corner(c), colour); }
void Line(Vertex2 a, Vertex2 b, int32_t colour) { fill_Line(Corner(a), Corner(b), colour); }
void Ellipse(Vertex2 centre, int32_t rx, int32_t ry, int32_t colour) { fill_Ellipse(Corner(centre), rx, ry, colour); }

// The fillers as a painter in the frame's colour.
mg_Painter Fillers(int32_t colour) { return {Face, Line, Ellipse, colour}; }

}  // namespace

MetaGram::MetaGram(Definition& built) : Stream(built), program_(std::make_unique<Program>()) {
  std::optional<std::string> given = lst_FindString(built, kMg);
  // Copied at once: the next string read would overwrite the shared buffer.
  std::string name = given ? *given : std::string(lst_GetString(built, kMg));
  if (given) mg_Compile(*program_, name, built.script.c_str());
  mg_Bind(program_->variables.get(), built);
  if (!program_->root) plg_BuildError("script %s not found or error", name.c_str());
  in_ = lst_GetStream(built, kIn);
  col_ = lst_GetValue(built, kCol, 64);
}

MetaGram::~MetaGram() { mg_Free(*program_); }

Bitmap* MetaGram::AnswerStream(int32_t width, int32_t height) {
  // The reset comes before the script runs, so that values from the previous frame do not carry
  // over.
  mg_Reset(program_->variables.get());
  Bitmap* image = plg_RequestPicture(*in_, width, height);
  int32_t colour = num_Trunc(col_->RequestValue());
  return &mg_Run(*program_, colour, *image);
}

Bitmap& mg_Run(Program& program, int32_t colour, Bitmap& bitmap) {
  // Without a compiled root, the bitmap comes back unchanged.
  if (!program.root) return bitmap;
  // The target must be set before executing, because the script's own fillers draw into it.
  rnd_SetTarget(bitmap.width, bitmap.height, 0, bitmap.pixels, nullptr, nullptr, nullptr);
  program.w->setFloat(float(bitmap.width));
  program.h->setFloat(float(bitmap.height));
  mg_Execute(*program.root);
  PicturePtr picture = program.out->getPicture();
  Runtime& runtime = *program.runtime;
  // With nothing in out, the bitmap keeps only what the script's fillers drew.
  if (picture) mg_Draw(picture.get(), Matrix3(), runtime.drawList, runtime.budget, Fillers(colour));
  return bitmap;
}
