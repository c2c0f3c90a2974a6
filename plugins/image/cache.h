// Cache: records frames of its input into a ring of `size` slots and plays them back with a delay.
// A frame is recorded on a request whose truncated frame value (or reset value) differs from the
// one at the last recording. The output is the slot size - f - 1 recordings before the newest,
// f = trunc(shift) mod size: shift 0 plays the oldest slot, size - 1 the newest. A change of the
// reset value re-bases the ring so that the shift of that moment shows the newest recording.
// Slots are W x H bitmaps owned by the cache; a slot of another size is returned as a scaled copy.
// Slots are made as they are first used, so a large size costs memory only as it is recorded.
//   cache(size=10, in=STREAM, frame=0, reset=0, shift=size/2)    size below 2: build error
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/params.h"
#include "core/plugin.h"

class Cache : public Stream {
 public:
  explicit Cache(Definition& built);

  // What it reads, in the order tarnu check lists them (the registry points at kParams).
  static constexpr lst_Param kSize{"size", lst_Number}, kIn{"in", lst_Stream}, kFrame{"frame", lst_Value},
                             kReset{"reset", lst_Value}, kShift{"shift", lst_Value};
  static constexpr lst_Param kParams[] = {kSize, kIn, kFrame, kReset, kShift};

  ~Cache() override;

 protected:
  Bitmap* AnswerStream(int32_t width, int32_t height) override;

 private:
  void Record(int32_t width, int32_t height);
  Bitmap* Slot(int32_t width, int32_t height, int32_t index);

  int32_t size_;
  PlugIn* in_;
  PlugIn* frame_;
  PlugIn* reset_;
  PlugIn* shift_;
  std::unordered_map<int32_t, Bitmap*> slots_;  // by slot number; owned
  Bitmap* extra_ = nullptr;                     // a slot scaled to the request; owned
  int32_t writePosition_ = 0;
  int32_t lastFrame_ = 0;
  int32_t lastReset_ = 0;
  int32_t offset_ = 0;
};
