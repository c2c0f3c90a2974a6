// libFuzzer target for bracketed parameter expressions: the input is the text inside "[...]" of a
// constant's parameter in a small section whose labels are values of several kinds. The
// expression is parsed (a syntax error is a build error, a normal outcome) and evaluated at a few
// scene times.
#include <cstdint>
#include <memory>
#include <string>

#include "core/expression.h"
#include "core/factory.h"
#include "core/script.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "plugins/registry.h"

namespace {

// Labels the expressions may name: a constant, an oscillator of scene time, a label bound ':'
// (a fresh plug-in for every use) and one that names itself through an expression.
constexpr const char* kSection[] = {
    "k = constant(k=2.5)", "osc = oscilator(freq=0.5,amp=100)", "fresh: oscilator(freq=2,amp=1,func=2)",
    "loopy = oscilator(amp=[loopy+1])"};

std::unique_ptr<Definition> Section() {
  std::unique_ptr<Definition> list;
  for (const char* statement : kSection) list = plg_ParseStatement(statement, std::move(list));
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (plg_SetTypes(reg_Types()), tim_UseVirtualClock(), true);
  (void)installed;
  std::unique_ptr<Definition> list = Section();
  list = plg_ParseStatement("fuzzed = constant(k=0)", std::move(list));
  plg_SetSection(list.get());
  std::string text = "[" + std::string(reinterpret_cast<const char*>(data), size);
  try {
    Calculator calculator(*list, text);
    for (double ms : {0.0, 1234.5, 1e7}) {
      tim_SetVirtual(ms);
      calculator.RequestValue();
    }
  } catch (const FatalError&) {
  }
  return 0;
}
