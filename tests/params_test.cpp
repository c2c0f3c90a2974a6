// Parameter readers: look-up by name, number reading, the shared string buffer, the rest-of-text
// reader and its compulsory error, and what the input readers make of each kind of value.
#include <gtest/gtest.h>

#include <cstring>

#include "core/expression.h"
#include "core/factory.h"
#include "core/params.h"
#include "core/script.h"
#include "core/layer.h"
#include "tests/support.h"

namespace {

// Returns a heap Definition carrying only the given parameter text; built inline, as in the
// look-up loop, it lives until the end of the full expression that reads it.
std::unique_ptr<Definition> WithParams(const std::string& params) {
  auto definition = std::make_unique<Definition>();
  definition->params = params;
  definition->section = definition.get();
  return definition;
}

// One look-up: the parameter text, the name with its leading space and '=', and the float expected
// when 9 is passed as the default.
struct FloatCase {
  const char* params;
  const char* name;
  float value;
};

TEST(Params, GetFloat) {
  // The rows trace the look-up. " x=" finds 5 and not the 320 of "xres", since the leading space
  // must match too. "320abc" stops at the letters. "abc" and an empty value give 0, not the
  // default, because the name is present. Of two " k=" the first wins. " W=" finds " w=100" but
  // not " W=100". " ak=3" is not " k=". "1 2 3" gives only 1.
  const FloatCase cases[] = {
      {" xres=320 x=5", " x=", 5},     {" xres=320 x=5", " xres=", 320}, {" xres=320abc", " xres=", 320},
      {" k=2.5", " k=", 2.5f},         {" k=-1e2", " k=", -100},         {" k=+.5", " k=", 0.5f},
      {" k=abc", " k=", 0},            {" k=", " k=", 0},                {" k=1 k=2", " k=", 1},
      {" w=100", " W=", 100},          {" W=100", " W=", 9},             {" w=100", " w=", 100},
      {" other=1", " k=", 9},          {" pts=1 2 3", " pts=", 1},       {" ak=3", " k=", 9},
  };
  // A result of 9 shows the name was not found; the streamed text names the failing row.
  for (const FloatCase& c : cases) EXPECT_EQ(lst_GetFloat(*WithParams(c.params), c.name, 9), c.value) << c.params << c.name;
}

TEST(Params, GetStringSharesOneBuffer) {
  auto owner = WithParams(" pal=blue.pal in=tex long=" + std::string(300, 'z'));
  const Definition& definition = *owner;
  const char* first = lst_GetString(definition, " pal=");
  EXPECT_STREQ(first, "blue.pal");
  const char* second = lst_GetString(definition, " in=");
  // Same address: the second read overwrote the first, so a caller must copy a string before
  // reading another.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "tex");
  EXPECT_STREQ(lst_GetString(definition, " absent="), "tex");  // an absent string leaves the buffer
  // A 300-character value comes back cut to 255 characters.
  EXPECT_EQ(std::strlen(lst_GetString(definition, " long=")), 255u);
  // lst_FindString marks absence with std::nullopt, where lst_GetString hands back whatever the
  // buffer last held.
  EXPECT_EQ(lst_FindString(definition, " absent="), std::nullopt);
  EXPECT_EQ(lst_FindString(definition, " in="), "tex");
}

TEST(Params, ParseReturnsTheRestOfTheText) {
  auto owner = WithParams(" pts=1 2 3 n=4");
  const Definition& definition = *owner;
  // Everything after the name up to the end of the text comes back, later parameters included.
  EXPECT_STREQ(lst_Parse(definition, " pts="), "1 2 3 n=4");
  // An upper-case " N=" still finds " n=4".
  EXPECT_STREQ(lst_Parse(definition, " N="), "4");
  // A missing name ends the process with status 1 and this message, so the call runs in a child
  // process.
  RunResult result = RunInChild([&] { lst_Parse(definition, " in="); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "-> Error: lst_Parse(): parameter in= is compulsory !\n");
}

// Plug-ins read by the parameters they declare: a row is looked up as its name with the leading
// space and the '=' (so "x" never matches inside "xres="), a numbered row with its number.
TEST(Params, RowsReadAsTheirNames) {
  struct NameCase {
    lst_Param param;
    int32_t number;
    const char* name;
  };
  // lst_Name fills %d with the number and adds the leading space and '=', so "s%d" with 3 gives "
  // s3=".
  const NameCase names[] = {
      {{"in", lst_Stream}, 0, " in="}, {{"s%d", lst_Stream}, 3, " s3="}, {{"t%d", lst_Number}, 12, " t12="}};
  for (const NameCase& c : names) EXPECT_EQ(lst_Name(c.param, c.number), c.name);

  auto owner = WithParams(" xres=320 x=5 v12=7 y=1 2 3");
  const Definition& definition = *owner;
  EXPECT_EQ(lst_GetFloat(definition, lst_Param{"x", lst_Value}, 9), 5);
  EXPECT_EQ(lst_GetFloat(definition, lst_Name({"v%d", lst_Value}, 12), 9), 7);
  EXPECT_STREQ(lst_Parse(definition, lst_Param{"y", lst_Text, true}), "1 2 3");
  // The message names the parameter without its leading space.
  RunResult result = RunInChild([&] { lst_Parse(definition, lst_Param{"pts", lst_Text, true}); });
  EXPECT_EQ(result.output, "-> Error: lst_Parse(): parameter pts= is compulsory !\n");
}

TEST(Params, InputReadersMakeWhatTheValueSays) {
  TempDir dir;
  auto list = plg_Compile("s", nullptr,
                          dir.Write("tarnu.plg", "s\nosc = constant(k=4);\nd: constant(a=0.5,b=osc,c=[osc*2],e=-3);\n}\n").c_str());
  plg_SetSection(list.get());
  Definition& d = *list;
  // An absent input yields nullptr and leaves nothing in owned.
  EXPECT_EQ(lst_GetInput(d, " absent="), nullptr);
  EXPECT_EQ(d.owned, nullptr);

  // Numeric text becomes a new Constant holding that number.
  PlugIn* half = lst_GetValue(d, " a=", 1);
  EXPECT_NE(dynamic_cast<Constant*>(half), nullptr);
  EXPECT_EQ(half->RequestValue(), 0.5f);
  PlugIn* label = lst_GetValue(d, " b=", 1);
  // A label resolves to the instance already built for the osc line, not to a new plug-in.
  EXPECT_EQ(label, list->next->instance.get());
  PlugIn* expression = lst_GetValue(d, " c=", 1);
  EXPECT_NE(dynamic_cast<Calculator*>(expression), nullptr);
  // The bracketed expression is calculated: osc gives 4, and 4 times 2 is 8.
  EXPECT_EQ(expression->RequestValue(), 8);
  EXPECT_EQ(lst_GetValue(d, " e=", 1)->RequestValue(), -3);
  // An absent name yields a value made from the default, 1.
  PlugIn* fallback = lst_GetValue(d, " amp=", 1);
  EXPECT_EQ(fallback->RequestValue(), 1);
  EXPECT_NE(dynamic_cast<Layer*>(lst_GetStream(d, " in=")), nullptr);
  EXPECT_EQ(lst_GetStream(d, " b="), label);
}

TEST(Params, ConstantDefinition) {
  TempDir dir;
  auto list = plg_Compile("s", nullptr, dir.Write("tarnu.plg", "s\na = constant(k=2.5);\nb = constant();\n}\n").c_str());
  plg_SetSection(list.get());
  PlugIn* a = plg_Get(list.get(), "a");
  // The value holds across repeated requests; b, given no k, gives 0.
  for (int i = 0; i < 3; i++) EXPECT_EQ(a->RequestValue(), 2.5f);
  EXPECT_EQ(plg_Get(list.get(), "b")->RequestValue(), 0);
}

}  // namespace
