// tarnu check on a show-sized script: eleven sections of thirty definitions each (textures,
// zoomers, mirrors, windows, mixers, oscillators and their expressions), read, checked against the
// archive and built, as `tarnu check` does for the show.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <string>

#include "app/check.h"
#include "app/runner.h"
#include "tests/support.h"

namespace {

void PutBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 255);
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string out;
  PutBig32(out, uint32_t(data.size()));
  out += type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), uInt(type.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
  PutBig32(out, uint32_t(crc));
  return out;
}

// A 256 x 256 8-bit grey PNG of a diagonal ramp.
std::string GreyPicture() {
  std::string rows;
  for (int y = 0; y < 256; y++) {
    rows += '\0';
    for (int x = 0; x < 256; x++) rows += char((x + y) & 255);
  }
  uLongf size = compressBound(uLong(rows.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
  packed.resize(size);
  std::string header;
  PutBig32(header, 256), PutBig32(header, 256);
  header += std::string("\x08\x00\x00\x00\x00", 5);
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", packed) + Chunk("IEND", "");
}

// Thirty definitions in chains of five: a texture turned by a zoomer, mirrored, windowed and mixed
// over the chain before it, each driven by oscillators through expressions.
std::string SectionBody() {
  std::string body = "# scene time and a beat\nt = oscilator(fce=4,freq=1);\nbeat = oscilator(fce=0,freq=2);\n";
  std::string last = "base";
  body += "base = mixer(op=7);\n";
  for (int i = 0; i < 5; i++) {
    std::string n = std::to_string(i);
    body += "pic" + n + " = texture(in=pic.png);\n";
    body += "zoom" + n + " = zoomer(tex=pic" + n + ",x=[128+t*" + n + "],y=[t*2],scale=[256+32*sin(t+" + n +
            ")],rot=[t*4-beat*2]);\n";
    body += "mir" + n + " = mirror(level=" + std::to_string(i % 5) + ",tex=zoom" + n + ");\n";
    body += "win" + n + " = window(in=" + last + ",win=mir" + n + ",w=64,h=48,x=[32*" + n + "+8*sin(t)],y=[100+20*cos(t)]);\n";
    body += "mix" + n + " = mixer(op=3,in=win" + n + ",tex=mir" + n + ",int=[128+64*sin(t*3)]);\n";
    last = "mix" + n;
  }
  body += "output = screen(in=" + last + ",pal=p.pal,shade=[(t<1)*(t*63-63)]);\n";
  return body;
}

void BM_CheckShowSizedScript(benchmark::State& state) {
  TempDir dir;
  WriteShow(dir, MakeShowScript(SectionBody()), {{"pic.png", GreyPicture()}});
  std::vector<std::string> sections;
  for (const run_Section& section : run_Sections) sections.emplace_back(section.name);
  std::string script = dir.File("tarnu.plg"), archive = dir.File("tarnu.dat");
  size_t found = chk_Check(script, archive, sections).size();
  if (found != 0) state.SkipWithError("the script does not check clean");
  for (auto _ : state) benchmark::DoNotOptimize(chk_Check(script, archive, sections));
}
BENCHMARK(BM_CheckShowSizedScript)->Unit(benchmark::kMillisecond);

}  // namespace
