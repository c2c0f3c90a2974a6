// Evaluating a parameter expression of about ten nodes, as a Calculator does on every value request.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/expression.h"
#include "core/script.h"

namespace {

void BM_ExpressionTenNodes(benchmark::State& state) {
  std::filesystem::path script = std::filesystem::temp_directory_path() / "tarnu-bench-expression.plg";
  std::ofstream(script) << "s\nx = constant(k=1.5);\ny = constant(k=0.25);\n}\n";
  auto list = plg_Compile("s", nullptr, script.c_str());
  plg_SetSection(list.get());
  // 11 nodes: two identifiers, constants, arithmetic, a function and a comparison.
  Calculator calculator(*list, "[(x*2+y)/3-sin(y)*4>0.5]");
  for (auto _ : state) benchmark::DoNotOptimize(calculator.root().Evaluate());
  std::filesystem::remove(script);
}
BENCHMARK(BM_ExpressionTenNodes);

}  // namespace
