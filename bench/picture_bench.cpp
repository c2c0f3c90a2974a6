// The picture language: an interpreter loop next to the same loop in Lua 5.4 (a peer for speed
// only, linked into this program and never into tarnu), and a frame of a typical picture script
// drawn at 320 x 240.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>

#include "plugins/image/metagram.h"
#include "picture/parser.h"
#include "platform/bitmap.h"

namespace {

// 100,000 passes of float arithmetic, comparisons and a vertex operation.
constexpr const char* kLoopScript = R"({
  float i, x;
  vertex v;
  while (i < 100000) {
    x = x + i * 0.5;
    if (x > 1000) x = x - 1000;
    v = v + [x, i] * 0.001;
    i = i + 1;
  }
})";

// The same loop; Lua has no vertex, so the vertex is two locals (Lua's fastest form).
constexpr const char* kLoopLua = R"(
  local i, x, vx, vy = 0, 0, 0, 0
  while i < 100000 do
    x = x + i * 0.5
    if x > 1000 then x = x - 1000 end
    vx = vx + x * 0.001
    vy = vy + i * 0.001
    i = i + 1
  end
  return vx
)";

void BM_PictureLoop(benchmark::State& state) {
  Program program;
  mg_CompileText(program, kLoopScript);
  for (auto _ : state) {
    mg_Reset(program.variables.get());
    program.root->execute();
  }
  benchmark::DoNotOptimize(dynamic_cast<TVertex&>(*program.variables).value);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PictureLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLoop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  if (luaL_loadstring(lua, kLoopLua) != LUA_OK) std::abort();
  for (auto _ : state) {
    lua_pushvalue(lua, -1);
    if (lua_pcall(lua, 0, 1, 0) != LUA_OK) std::abort();
    benchmark::DoNotOptimize(lua_tonumber(lua, -1));
    lua_pop(lua, 1);
  }
  lua_close(lua);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

// About fifty statements drawing 200 primitives a frame: a ring of 40 turned stars (three
// triangles each), 60 spokes, 40 dots and 20 orbits, all moved to the centre.
constexpr const char* kDrawScript = R"({
  float i, n, t, r, a, k, q[8];
  vertex c, p, d, s[4];
  picture star, stars, spokes, dots, orbits, frame, z[2];
  c = [w / 2, h / 2];
  t = 17;
  r = h / 3;
  k = 0.75;
  star = [[0, -9], [3, -3], [9, 0]];
  star = star + [[9, 0], [3, 3], [0, 9]];
  star = star + [[0, 9], [-3, 3], [-9, 0]];
  d = [r, 0];
  i = 0;
  while (i < 40) {
    a = i * 9 + t;
    p = d @ a;
    n = 1 + (i % 4) * 0.25;
    stars = stars + (star * [n, n] @ (a * 2) + p);
    i = i + 1;
  }
  i = 0;
  while (i < 60) {
    a = i * 6 - t;
    p = [r * 1.3, 0] @ a;
    if (i % 2 == 0) spokes = spokes + [[0, 0], p];
    else spokes = spokes + [p * k, p];
    i = i + 1;
  }
  i = 0;
  while (i < 40) {
    q = i;
    a = q * 7 + t * 3;
    p = [r * 0.5 + sin (a / 20) * 10, 0] @ a;
    dots = dots + ([[2 + i % 3, 2 + i % 2]] + p);
    i = i + 1;
  }
  i = 0;
  while (i < 20) {
    s = [i * 2 + 4, i + 3];
    orbits = orbits + ([s] @ (i * 18));
    i = i + 1;
  }
  z = stars + spokes;
  z = dots + orbits;
  frame = z + z;
  out = frame + c;
  if (|c| > 1000) out = out * [0.5, 0.5];
  t = t + 1;
})";

void BM_PictureFrame320x240(benchmark::State& state) {
  Program program;
  mg_CompileText(program, kDrawScript);
  Bitmap* bitmap = bmp_Create(320, 240);
  for (auto _ : state) {
    mg_Reset(program.variables.get());
    mg_Run(program, 24, *bitmap);
  }
  bmp_Destroy(bitmap);
}
BENCHMARK(BM_PictureFrame320x240)->Unit(benchmark::kMillisecond);

}  // namespace
