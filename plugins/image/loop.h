// Loop: closes a feedback path. Its `in` graph may request the loop itself and then receives the
// picture the loop kept from the frame before. An outer request makes the loop busy and requests
// `in`; the request from inside finds it busy, makes it idle and answers with the kept picture
// (created black, rescaled when the size changes). When `in` answers at the kept picture's size the
// graph has drawn into it and it is returned; otherwise `in`'s answer is centred (type 0) or scaled
// (type 1) into the kept picture for the next frame, and returned itself. A graph that does not
// ask for the loop leaves it idle: each request then answers with `in`'s picture.
//   loop(in=STREAM, type=0)
#pragma once

#include "core/params.h"
#include "core/plugin.h"

class Loop : public Stream {
 public:
  explicit Loop(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kIn{"in", lst_Stream}, kType{"type", lst_Value};
  static constexpr lst_Param kParams[] = {kIn, kType};

  ~Loop() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  Bitmap* InnerRequest(int32_t width, int32_t height);

  PlugIn* in_;
  PlugIn* type_;
  bool busy_ = false;
  Bitmap* kept_ = nullptr;  // owned
};
