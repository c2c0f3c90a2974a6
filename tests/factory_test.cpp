// The plug-in factory and the plug-in classes: label look-up, binding semantics, the instance and
// parameter chains, and the fatal lines of a graph that is wrong.
#include <gtest/gtest.h>

#include "core/factory.h"
#include "core/params.h"
#include "core/plugin.h"
#include "core/script.h"
#include "platform/archive.h"
#include "platform/fatal.h"
#include "tests/harness.h"
#include "tests/support.h"

namespace {

class FactoryTest : public testing::Test {
 protected:
  Definition* Compile(const std::string& body) {
    auto path = dir_.Write("tarnu.plg", "s\n" + body + "}\n");
    list_ = plg_Compile("s", nullptr, path.c_str());
    plg_SetSection(list_.get());
    return list_.get();
  }
  static Definition* Find(Definition* list, const std::string& label) {
    for (; list; list = list->next.get())
      if (list->label == label) return list;
    return nullptr;
  }
  TempDir dir_;
  std::unique_ptr<Definition> list_;
};

TEST_F(FactoryTest, TypeTableHoldsEveryWordInOrder) {
  std::string words;
  for (const plg_Type& type : plg_Types()) words += std::string(type.word) + " ";
  EXPECT_EQ(words,
            "loop object texture screen mirror zoomer oscilator constant window mixer path key fork mouse "
            "selector blender shift metagram cache scene ");
}

TEST_F(FactoryTest, EqualsBindingSharesOnePlugIn) {
  Definition* list = Compile("a = constant(k=1);\n");
  PlugIn* first = plg_Get(list, "a");
  EXPECT_EQ(plg_Get(list, "a"), first);
  EXPECT_EQ(first->definition, list);
  EXPECT_EQ(first->next, nullptr);
}

TEST_F(FactoryTest, ColonBindingBuildsFreshPlugInsChainedNewestFirst) {
  for (const char* body : {"a: constant(k=1);\n", "a constant();\n"}) {
    Definition* list = Compile(body);
    PlugIn* first = plg_Get(list, "a");
    PlugIn* second = plg_Get(list, "a");
    EXPECT_NE(first, second) << body;
    EXPECT_EQ(list->instance.get(), second) << body;
    EXPECT_EQ(second->next.get(), first) << body;
  }
}

TEST_F(FactoryTest, LaterDefinitionOfALabelWins) {
  Definition* list = Compile("a = constant(k=1);\na = constant(k=2);\n");
  EXPECT_EQ(plg_Get(list, "a")->RequestValue(), 2.f);
  EXPECT_EQ(list->next->instance, nullptr);  // the earlier one is never built
}

TEST_F(FactoryTest, ParameterPlugInsGoOnTheChainNewestFirst) {
  Definition* list = Compile("c = constant(k=3);\nd: x(a=1,b=[c+1],s=c);\n");
  Definition& d = *Find(list, "d");
  PlugIn* a = lst_GetValue(d, " a=", 0);
  PlugIn* b = lst_GetValue(d, " b=", 0);
  PlugIn* missing = lst_GetValue(d, " m=", 7);
  PlugIn* shared = lst_GetValue(d, " s=", 0);
  EXPECT_EQ(d.owned.get(), missing);
  EXPECT_EQ(missing->next.get(), b);
  EXPECT_EQ(b->next.get(), a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(shared, Find(list, "c")->instance.get());  // a label is not owned by the reader
  EXPECT_EQ(b->definition, &d);                      // an expression knows whose parameter it is
  EXPECT_EQ(a->definition, nullptr);
  EXPECT_EQ(a->RequestValue(), 1.f);
  EXPECT_EQ(b->RequestValue(), 4.f);
  EXPECT_EQ(missing->RequestValue(), 7.f);
}

TEST_F(FactoryTest, FreshPlugInsShareTheirSharedInput) {
  auto archive = dir_.Write("tarnu.dat", MakeArchive({{"p.pal", MakePalette()}}));
  dat_InitFileSystem(archive.c_str(), true);
  Definition* list = Compile("a = constant(k=1);\nb: screen(pal=p.pal,shade=a);\n");
  PlugIn* first = plg_Get(list, "b");
  PlugIn* second = plg_Get(list, "b");
  EXPECT_NE(first, second);
  Definition& a = *Find(list, "a");
  ASSERT_NE(a.instance, nullptr);
  EXPECT_EQ(a.instance->next, nullptr);  // built once
}

// A ':'-bound label met again while it is built, through a '='-bound one built for the first time
// in between, is built a second time; that one's reference back gets the shared plug-in, so the
// building ends.
TEST_F(FactoryTest, FreshCycleThroughASharedLabelBuildsTwice) {
  Definition* list = Compile("a: oscilator(phase=b);\nb = oscilator(phase=a);\n");
  PlugIn* outer = plg_Get(list, "a");
  Definition& a = *Find(list, "a");
  Definition& b = *Find(list, "b");
  ASSERT_NE(b.instance, nullptr);
  EXPECT_EQ(b.instance->next, nullptr);  // built once
  // Built twice: the inner plug-in was finished first, so the outer one is the newest.
  ASSERT_EQ(a.instance.get(), outer);
  ASSERT_NE(outer->next, nullptr);
  EXPECT_EQ(outer->next->next, nullptr);
}

// Fatal lines of graphs built and requested in a child process.
struct GraphErrorCase {
  const char* name;
  const char* body;   // the section
  bool request;       // also show one frame
  const char* output;
};

class GraphErrorTest : public testing::TestWithParam<GraphErrorCase> {};

TEST_P(GraphErrorTest, EndsWithItsLine) {
  const GraphErrorCase& c = GetParam();
  TempDir dir;
  auto script = dir.Write("tarnu.plg", std::string("s\n") + c.body + "}\n");
  auto archive = dir.Write("tarnu.dat", MakeArchive({{"p.pal", MakePalette()}}));
  RunResult result = RunInChild([&] {
    dat_InitFileSystem(archive.c_str(), true);
    auto list = plg_Compile("s", nullptr, script.c_str());
    plg_SetSection(list.get());
    PlugIn* root = plg_Get(list.get(), "output");
    root->RequestStream(0, 0);
    if (c.request) root->RequestStream(256, 256);
    std::exit(0);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, c.output);
}

const GraphErrorCase kGraphErrors[] = {
    {"UnknownLabel", "output = screen(pal=p.pal,in=nothing);\n", false,
     "-> Error: plg_Get(): label 'nothing' doesn't exists !\n"},
    {"EmptyLabelValue", "output = screen(pal=p.pal,in=);\n", false, "-> Error: plg_Get(): label '' doesn't exists !\n"},
    {"PointStartsALabel", "output = screen(pal=p.pal,shade=.5);\n", false,
     "-> Error: plg_Get(): label '.5' doesn't exists !\n"},
    {"UnknownType", "output = screen(pal=p.pal,in=a);\na: loops();\n", false,
     "-> Error: plg_Get(): plugin 'loops' doesn't exists !\n"},
    {"FreshLabelNeedsItself", "output: screen(pal=p.pal,in=output);\n", false,
     "-> Error: plg_Get(): label 'output' refers to itself !\n"},
    {"FreshCycleThroughAnother", "output = screen(pal=p.pal,in=a);\na: screen(pal=p.pal,in=b);\nb: screen(pal=p.pal,in=a);\n",
     false, "-> Error: plg_Get(): label 'a' refers to itself !\n"},
    // The shared label's build has ended before the cycle closes: it does not end the cycle.
    {"FreshCycleAfterASharedBuild", "output = screen(pal=p.pal,in=a);\na: oscilator(fce=e,amp=b);\ne = constant(k=1);\n"
     "b: oscilator(amp=a);\n", false, "-> Error: plg_Get(): label 'a' refers to itself !\n"},
    {"SharedCycleRequestsItself", "output = screen(pal=p.pal,in=output);\n", false,
     "\n\n-> Error: requests nest too deeply: the graph requests itself without a loop !\n"},
    {"StreamGivenForValue", "output = screen(pal=p.pal,shade=s);\ns: screen(pal=p.pal);\n", true,
     "\n\n-> Error: value request on stream plugin !\n"},
    {"ValueGivenForStream", "output = screen(pal=p.pal,in=c);\nc: constant(k=1);\n", false,
     "\n\n-> Error: stream request on value plugin !\n"},
    {"StreamInExpression", "output = screen(pal=p.pal,shade=[s+1]);\ns: screen(pal=p.pal);\n", true,
     "\n\n-> Error: value request on stream plugin !\n"},
};

// A request error unwinds the requests under way: whoever carries on after one (a live reload, a
// fuzz target) asks its graphs as before.
TEST(Factory, RequestErrorLeavesLaterRequestsWorking) {
  Harness h("loopy = mixer(in=loopy);\nm = mixer(op=2);\n");
  EXPECT_THROW(h.Request("loopy", 4, 4), FatalError);
  Bitmap* picture = nullptr;
  EXPECT_NO_THROW(picture = h.Request("m", 4, 4));
  EXPECT_NE(picture, nullptr);
}

// A request error says, on standard error, which definition raised it: the innermost plug-in that
// failed, not the root that was asked.
TEST(Factory, RequestErrorNamesTheDefinitionThatRaisedIt) {
  Harness h("s: mixer(op=2);\nz = zoomer(tex=s,rot=s);\nm = mixer(op=2,tex=z);\n");
  try {
    h.Request("m", 8, 8);
    FAIL() << "no request error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.what(), std::string("\n\n-> Error: value request on stream plugin !\n"));
    std::string detail = error.detail();
    ASSERT_NE(detail.find(':'), std::string::npos);
    EXPECT_EQ(detail.substr(detail.find(':')),
              ":2: label 's' (a mixer, which gives pictures): value request on stream plugin");
    EXPECT_EQ(plg_Answering(), h.Get("s")->definition);
  }
}

INSTANTIATE_TEST_SUITE_P(Factory, GraphErrorTest, testing::ValuesIn(kGraphErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
