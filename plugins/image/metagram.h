// MetaGram: the stream plug-in that runs a picture script every frame. Built, it compiles the
// script named by mg= from the script file (running it once), binds every float variable of the
// script to the value parameter of its own definition named like it, and reads in= and col=. Each
// frame resets the variables, takes in's picture, runs the script with w and h set to its size
// and draws what the script left in out onto that picture, in place, additively, in the colour of
// col (truncated). A script that cannot be found is the build error "script NAME not found or
// error"; the script's own errors end the program with their bare messages.
//   metagram(mg=NAME, in=STREAM, col=64, <float variable>=VALUE ...)
#pragma once

#include <memory>

#include "core/params.h"
#include "core/plugin.h"
#include "picture/parser.h"

struct Bitmap;

class MetaGram : public Stream {
 public:
  explicit MetaGram(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kMg{"mg", lst_Text, true}, kIn{"in", lst_Stream}, kCol{"col", lst_Value};
  static constexpr lst_Param kParams[] = {kMg, kIn, kCol};

  ~MetaGram() override;

  const Program& program() const { return *program_; }

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  std::unique_ptr<Program> program_;
  PlugIn* in_ = nullptr;
  PlugIn* col_ = nullptr;
};

// Runs the program once on bitmap: the fillers draw into it, w and h are its size, and the
// picture in out is drawn with the colour. Returns bitmap.
Bitmap& mg_Run(Program& program, int32_t colour, Bitmap& bitmap);
