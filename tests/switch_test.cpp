// Fork and Cache: which stream a fork passes on under its keys, value and slots (the key-down
// table set by hand, as a live player sets it), what it refuses; the cache's ring of recordings,
// its shift and reset, its scaled copies; both end to end through `tarnu shot`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "plugins/keys.h"
#include "tests/harness.h"
#include "tests/png_writer.h"
#include "tests/section_run.h"

namespace {

// The key table and slot selectors are module-wide: every test leaves them as the show has them.
class KeyDriven : public testing::Test {
 protected:
  void TearDown() override {
    scr_ReleaseKeys();
    scr_SetSlots(-1, -1);
  }
};

void Hold(const std::string& keys) {
  scr_ReleaseKeys();
  for (char key : keys) scr_SetKey(static_cast<unsigned char>(key), true);
}

// ---- Fork ------------------------------------------------------------------------------------

// One request: the keys held during it, and the stream it should pass on (the only one asked).
struct Step {
  std::string keys;
  const char* shown;
};

struct ForkCase {
  const char* name;
  const char* parameters;
  std::vector<Step> steps;
};

class ForkKeys : public KeyDriven, public testing::WithParamInterface<ForkCase> {};

TEST_P(ForkKeys, PassesOnTheChosenStreamOnly) {
  const ForkCase& c = GetParam();
  Harness h(std::string("f = fork(num=3,s1=a,s2=b,s3=c,in=i,") + c.parameters +
            ");\na = fork();\nb = fork();\nc = fork();\ni = fork();\n");
  for (const char* label : {"a", "b", "c", "i"}) h.InjectStream(label, 2, 2, {});
  for (size_t n = 0; n < c.steps.size(); n++) {
    Hold(c.steps[n].keys);
    h.log.clear();
    h.Request("f", 2, 2);
    EXPECT_EQ(h.log, RequestLog{std::string(c.steps[n].shown) + " 2x2"}) << "request " << n + 1 << " keys '"
                                                                         << c.steps[n].keys << "'";
  }
}

const ForkCase kForkCases[] = {
    {"IncAndDecWrapOneStep", "type=0,inc='+,dec='-",
     {{"", "a"}, {"+", "b"}, {"+", "c"}, {"+", "a"}, {"-", "c"}, {"-", "b"}, {"+-", "b"}, {" ", "a"}}},
    {"LastKeyDownWins", "type=1,k1='1,k2='2,k3='3",
     {{"", "a"}, {"2", "b"}, {"", "b"}, {"31", "c"}, {"1", "a"}, {"+", "a"}}},
    {"CyclingKey", "type=2,key='n,inc='+", {{"", "a"}, {"n", "b"}, {"+", "b"}, {"n", "c"}, {"n", "a"}}},
    // The on key toggles on every request it is held; space turns on at the first stream.
    {"OnKeyAndSpace", "type=2,key='n,on='o",
     {{"n", "b"}, {"o", "i"}, {"", "i"}, {"n", "i"}, {"o", "c"}, {"oo", "i"}, {" ", "a"}}},
    // Keys given as numbers (the code of 'A and of '+).
    {"NumericCodes", "type=0,inc=65,dec=[42+1]", {{"A", "b"}, {"+", "a"}, {"a", "a"}}},
    // The stream keys are read for type 1 only, the cycling key for type 2 only.
    {"OtherTypesKeysIgnored", "type=1,key='n,inc='+,k2='x", {{"n", "a"}, {"+", "a"}, {"x", "b"}}},
};

INSTANTIATE_TEST_SUITE_P(Fork, ForkKeys, testing::ValuesIn(kForkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyDriven, ForkSlotsStoreAndRecallTheChoiceAndItsSwitch) {
  Harness h("f = fork(num=3,type=2,key='n,on='o,s1=a,s2=b,s3=c,in=i);\na = fork();\nb = fork();\nc = fork();\ni = fork();\n");
  FakeStream* a = h.InjectStream("a", 1, 1, {});
  FakeStream* b = h.InjectStream("b", 1, 1, {});
  FakeStream* c = h.InjectStream("c", 1, 1, {});
  FakeStream* i = h.InjectStream("i", 1, 1, {});
  auto request = [&](const std::string& keys, int32_t store, int32_t recall) {
    Hold(keys);
    scr_SetSlots(store, recall);
    return h.Request("f", 1, 1);
  };
  EXPECT_EQ(request("n", -1, -1), b->picture());
  EXPECT_EQ(request("", 4, -1), b->picture());   // slot 4: stream 2, on
  EXPECT_EQ(request("n", -1, -1), c->picture());
  EXPECT_EQ(request("o", 5, -1), i->picture());  // slot 5: stream 3, off
  EXPECT_EQ(request("o", -1, 4), b->picture());  // on again, then slot 4 recalled
  EXPECT_EQ(request("", -1, 5), i->picture());
  EXPECT_EQ(request("n", 9, 9), i->picture());   // stored and recalled at once: as it was
  EXPECT_EQ(request("o", -1, -1), a->picture());  // stream 3 + 1 wraps to stream 1
}

TEST(ForkShot, TypeThreeTakesTheValuesStreamWrappingOneStep) {
  std::vector<std::pair<std::string, std::string>> pictures;
  for (int level : {10, 20, 30}) {
    std::vector<std::string> rows(4, std::string(4, char(level)));
    pictures.push_back({"g" + std::to_string(level) + ".png", SimplePng(PngHeader(4, 4, 8, 0), Scanlines(rows))});
  }
  struct {
    const char* val;
    int shown;
  } cases[] = {{"1.7", 20}, {"-1", 30}, {"5", 10}, {"0.99", 10}, {"[-0.5]", 10}, {"2", 30}, {"3", 10}};
  for (const auto& c : cases) {
    TempDir show;
    WriteSection(show,
                 std::string("s1 = texture(in=g10.png);\ns2 = texture(in=g20.png);\ns3 = texture(in=g30.png);\n"
                             "f = fork(num=3,type=3,s1=s1,s2=s2,s3=s3,val=") +
                     c.val + ");\noutput = screen(pal=p.pal,xres=4,yres=4,in=f);\n",
                 pictures);
    Shot shot = ShootSection(show);
    ASSERT_EQ(shot.failure, "") << c.val;
    EXPECT_EQ(shot.pixels, std::vector<uint8_t>(16, uint8_t(c.shown))) << "val=" << c.val;
  }
}

struct RefusalCase {
  const char* name;
  const char* definition;
  const char* line;
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StopsTheShowWithItsLine) {
  const RefusalCase& c = GetParam();
  RunResult result = RunInChild([&] {
    Harness h(std::string("x = ") + c.definition + ";\n");
    h.Get("x");
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, c.line);
}

const RefusalCase kRefusals[] = {
    {"ForkOfOne", "fork(num=1)", "\n\n-> Error: number of forked streams must be grater then 1 !\n"},
    {"ForkWithoutNum", "fork(type=3)", "\n\n-> Error: number of forked streams must be grater then 1 !\n"},
    {"ForkOfTooMany", "fork(num=65537)", "\n\n-> Error: number of forked streams must be at most 65536 !\n"},
    {"ForkTypeFour", "fork(num=2,type=4)", "\n\n-> Error: unknown type !\n"},
    // num is checked before the type, and after the on key.
    {"OnKeyBeforeNum", "fork(num=1,type=9,on=300)", "\n\n-> Error: scan code out of range !\n"},
    {"NumBeforeType", "fork(num=1,type=9)", "\n\n-> Error: number of forked streams must be grater then 1 !\n"},
    {"NegativeKey", "fork(num=2,type=0,dec=-1)", "\n\n-> Error: scan code out of range !\n"},
    {"StreamKey", "fork(num=2,type=1,k2=256)", "\n\n-> Error: scan code out of range !\n"},
    {"CacheOfOne", "cache(size=1)", "-> Error: too small cache size !\n"},
    {"CacheOfNone", "cache(size=-4)", "-> Error: too small cache size !\n"},
};

INSTANTIATE_TEST_SUITE_P(Switching, Refusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Cache -----------------------------------------------------------------------------------

// A cache over a stream whose every picture is filled with the number of the request that made it,
// with frame, reset and shift values the test sets.
struct CacheRig {
  explicit CacheRig(const std::string& parameters)
      : h("c = cache(in=i,frame=f,reset=r," + parameters + ");\ni = fork();\nf = fork();\nr = fork();\ns = fork();\n") {
    h.InjectStream("i", 1, 1, {})->hook = [this](int32_t w, int32_t h) { return Make(w, h, uint8_t(++made)); };
    frame = h.InjectValue("f", 0);
    reset = h.InjectValue("r", 0);
    shift = h.InjectValue("s", 0);
  }
  ~CacheRig() {
    for (Bitmap* picture : pictures) bmp_Destroy(picture);
  }
  Bitmap* Make(int32_t w, int32_t h, uint8_t value) {
    Bitmap* picture = bmp_Create(w, h);
    std::fill_n(picture->pixels, size_t(w) * size_t(h), value);
    pictures.push_back(picture);
    return picture;
  }
  // The number the output was filled with (0: blank).
  int Show(int32_t w = 4, int32_t h2 = 2) {
    Bitmap* out = h.Request("c", w, h2);
    last = out;
    return out->pixels[0];
  }
  Harness h;
  FakeValue* frame;
  FakeValue* reset;
  FakeValue* shift;
  int made = 0;
  std::vector<Bitmap*> pictures;
  Bitmap* last = nullptr;
};

// Size 10 and the default shift (5): every request records, and the k-th shows the frame of the
// (k - 4)-th; the first four show blank slots.
TEST(Cache, DefaultShiftShowsTheFrameFourRequestsBack) {
  CacheRig rig("size=10");
  for (int k = 1; k <= 25; k++) {
    rig.frame->value = float(k);
    EXPECT_EQ(rig.Show(), k <= 4 ? 0 : k - 4) << "request " << k;
  }
  EXPECT_EQ(rig.h.log.front(), "r");  // reset, shift (a constant here), frame, then the input
  EXPECT_EQ(rig.h.log[1], "f");
  EXPECT_EQ(rig.h.log[2], "i 4x2");
}

TEST(Cache, ShiftCountsBackFromTheNewest) {
  struct {
    float shift;
    int shown;  // after recordings 1 .. 12 into 10 slots
  } cases[] = {{9, 12}, {0, 3}, {5, 8}, {-3, 10}, {19, 12}, {-10, 3}, {8.9f, 11}};
  for (const auto& c : cases) {
    CacheRig rig("size=10,shift=s");
    rig.shift->value = c.shift;
    for (int k = 1; k <= 12; k++) rig.frame->value = float(k), rig.Show();
    rig.frame->value = 12;  // unchanged: nothing recorded, the same slot shown
    EXPECT_EQ(rig.Show(), c.shown) << "shift " << c.shift;
  }
}

TEST(Cache, ResetRebasesSoThatTheShiftOfThatMomentShowsTheNewest) {
  CacheRig rig("size=10,shift=s");
  for (int k = 1; k <= 5; k++) rig.frame->value = float(k), rig.Show();
  rig.reset->value = 1;  // a recording request because the reset changed, the frame the same
  EXPECT_EQ(rig.Show(), 6);
  rig.frame->value = 6;
  EXPECT_EQ(rig.Show(), 7);
  rig.shift->value = 9;  // one more: the slot before the newest
  rig.frame->value = 7;
  EXPECT_EQ(rig.Show(), 7);
  // Re-based at shift 9: now shift 9 shows the newest.
  rig.reset->value = 2;
  EXPECT_EQ(rig.Show(), 9);
}

TEST(Cache, ConstantFrameAndResetRecordNothing) {
  CacheRig rig("size=4");
  rig.frame->value = 0.9f;  // truncates to the 0 of the start
  for (int k = 0; k < 3; k++) EXPECT_EQ(rig.Show(), 0);
  EXPECT_EQ(rig.made, 0);
  EXPECT_EQ(std::count(rig.h.log.begin(), rig.h.log.end(), "i 4x2"), 0);
}

// Asked at another size than a slot was recorded at, the cache returns a scaled copy of the slot.
TEST(Cache, AnotherSizeGetsAScaledCopyNotTheSlot) {
  CacheRig rig("size=2,shift=1");
  rig.frame->value = 1;
  EXPECT_EQ(rig.Show(320, 240), 1);
  Bitmap* slot = rig.last;
  EXPECT_EQ(slot->width, 320);
  EXPECT_EQ(rig.Show(160, 120), 1);
  EXPECT_NE(rig.last, slot);
  EXPECT_EQ(rig.last->width, 160);
  EXPECT_EQ(rig.last->height, 120);
  EXPECT_EQ(std::count(rig.last->pixels, rig.last->pixels + 160 * 120, 1), 160 * 120);
  EXPECT_EQ(rig.Show(320, 240), 1);
  EXPECT_EQ(rig.last, slot);
}

// A slot recorded again at another size is made anew; an input answering at another size than
// asked is scaled into the slot rather than copied past its end.
TEST(Cache, SlotsFollowTheRequestedSize) {
  CacheRig rig("size=2,shift=1");
  FakeStream* small = rig.h.InjectStream("i", 2, 2, std::vector<uint8_t>(4, 7));
  rig.frame->value = 1;
  Bitmap* out = rig.h.Request("c", 6, 4);
  EXPECT_EQ(out->width, 6);
  EXPECT_EQ(std::count(out->pixels, out->pixels + 24, 7), 24);
  Bitmap* tiny = rig.Make(1, 1, 9);
  small->hook = [tiny](int32_t, int32_t) { return tiny; };
  rig.frame->value = 2;
  out = rig.h.Request("c", 3, 3);
  EXPECT_EQ(out->width, 3);
  EXPECT_EQ(std::count(out->pixels, out->pixels + 9, 9), 9);
}

// A huge ring costs nothing until it is recorded into.
TEST(Cache, HugeSizeKeepsOnlyWhatItRecords) {
  CacheRig rig("size=2000000000,shift=-1");
  for (int k = 1; k <= 3; k++) {
    rig.frame->value = float(k);
    EXPECT_EQ(rig.Show(), k);
  }
}

TEST(CacheShot, RecordsWhenItsFrameValueMoves) {
  std::vector<std::string> rows(4, std::string(4, char(77)));
  std::string grey = SimplePng(PngHeader(4, 4, 8, 0), Scanlines(rows));
  struct {
    const char* frame;
    int shown;
  } cases[] = {{"ramp", 77}, {"3", 77}, {"0", 0}};
  for (const auto& c : cases) {
    TempDir show;
    WriteSection(show,
                 std::string("t = texture(in=g.png);\nramp = oscilator(fce=4,freq=50);\n"
                             "c = cache(in=t,shift=9,frame=") +
                     c.frame + ");\noutput = screen(pal=p.pal,xres=4,yres=4,in=c);\n",
                 {{"g.png", grey}});
    Shot shot = ShootSection(show, 0.1);
    ASSERT_EQ(shot.failure, "") << c.frame;
    EXPECT_EQ(shot.pixels, std::vector<uint8_t>(16, uint8_t(c.shown))) << "frame=" << c.frame;
  }
}

}  // namespace
