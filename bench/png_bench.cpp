// Decode throughput of png_Read next to libpng's simplified API (png_image_begin_read_from_memory,
// png_image_finish_read) on the same bytes: a 640 x 480 truecolour and a 640 x 480 indexed picture
// written here by libpng, and every PngSuite file both decoders accept. Items are pixels decoded.
// png_Read runs as the picture loader runs it: from a stream. libpng writes
// the file's own format (palette pictures as indices and a colour map), its least work.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png.h"

namespace {

// Times png_Read against libpng's simplified reader on the very same bytes, reporting pixels
// decoded as items. Two 640 x 480 pictures, one truecolour and one indexed, are generated and
// written by libpng once each and kept in function statics. PngSuite files are read from a
// directory once and kept only when both decoders accept them. Pictures turns a set name into
// pointers into these caches, and Run decodes every picture of the set in each iteration. A
// Picture holds the encoded bytes and the width times height from its header; 0 means the header
// could not be read.
struct Picture {
  std::string bytes;
  uint64_t pixels = 0;
};

std::string WriteWithLibpng(png_image& image, const void* pixels, const void* colourMap) {
  png_alloc_size_t size = 0;
  // The first call passes a null buffer so libpng only reports the needed size; the second call
  // writes into a buffer of that size, and resize trims it to the size actually written.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colourMap);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colourMap)) std::abort();
  bytes.resize(size);
  return bytes;
}

// A smooth plasma with a little noise, as a rendered texture looks; the indexed picture quantises
// it to 256 palette entries.
uint8_t Plasma(int x, int y, int channel, uint32_t& noise) {
  // One linear congruential step; noise >> 29 is 0..7, so after the -4 the noise adds -4..3. The
  // three sines keep v within -3..3, so 128 + 40v stays within 8..248 before the clamp.
  noise = noise * 1664525u + 1013904223u;
  double v = std::sin(x / (17.0 + channel * 3)) + std::sin(y / (13.0 + channel)) + std::sin((x + y) / 29.0);
  return uint8_t(std::clamp(128 + 40 * v + int(noise >> 29) - 4, 0.0, 255.0));
}

Picture MakePicture(bool indexed) {
  const int width = 640, height = 480;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  uint32_t noise = 1;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> colourMap;
  if (indexed) {
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    // Entry i of the colour map is (i, 255 - i, i / 2), giving 256 distinct entries.
    for (int i = 0; i < 256; i++) colourMap.insert(colourMap.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    // The indices are the red plasma with its low two bits cleared, so only multiples of 4 appear
    // and 64 of the 256 entries are used.
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) pixels.push_back(Plasma(x, y, 0, noise) & 0xfc);
  } else {
    image.format = PNG_FORMAT_RGB;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        for (int c = 0; c < 3; c++) pixels.push_back(Plasma(x, y, c, noise));
  }
  // The truecolour picture passes a null colour map; both pictures count 640 * 480 = 307,200
  // pixels.
  return {WriteWithLibpng(image, pixels.data(), colourMap.empty() ? nullptr : colourMap.data()),
          uint64_t(width) * height};
}

const Picture& Truecolour() {
  static const Picture picture = MakePicture(false);
  return picture;
}

const Picture& Indexed() {
  static const Picture picture = MakePicture(true);
  return picture;
}

int TarnuDecode(const std::string& bytes) {
  // fmemopen takes a non-const buffer, hence the cast; the stream is opened for reading only.
  std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  PngImage image;
  int result = png_Read(file, image);
  std::fclose(file);
  benchmark::DoNotOptimize(image.pixels.data());
  return result;
}

bool LibpngDecode(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // The colour map buffer exists only when the file's own format has the colour map flag, so
  // indexed files decode to indices with no expansion to RGB.
  std::vector<uint8_t> colourMap((image.format & PNG_FORMAT_FLAG_COLORMAP) ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
  bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, colourMap.empty() ? nullptr : colourMap.data());
  benchmark::DoNotOptimize(pixels.data());
  png_image_free(&image);
  return ok;
}

// The PngSuite files (next to the checkout) that both decoders accept.
const std::vector<Picture>& PngSuite() {
  static const std::vector<Picture> pictures = [] {
    std::vector<Picture> found;
    std::error_code error;
    // The error_code overload makes a missing directory yield no entries rather than throw, and
    // Run then skips with an error.
    for (const auto& entry : std::filesystem::directory_iterator(TARNU_PNGSUITE, error)) {
      if (entry.path().extension() != ".png") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      Picture picture{bytes.str(), 0};
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      // The pixel count comes from the header alone; when the header cannot be read it stays 0.
      if (png_image_begin_read_from_memory(&image, picture.bytes.data(), picture.bytes.size()))
        picture.pixels = uint64_t(image.width) * image.height;
      png_image_free(&image);
      // A file is kept only with a readable header and a successful decode by both png_Read and
      // libpng, so both benchmarks time the same set.
      if (picture.pixels && TarnuDecode(picture.bytes) == png_Ok && LibpngDecode(picture.bytes))
        found.push_back(picture);
    }
    return found;
  }();
  return pictures;
}

template <class Decode>
void Run(benchmark::State& state, const std::vector<const Picture*>& pictures, Decode decode) {
  // An empty set, which only the PngSuite can be, skips the benchmark rather than timing nothing.
  if (pictures.empty()) {
    state.SkipWithError("no pictures (PngSuite not found?)");
    return;
  }
  uint64_t pixels = 0;
  for (const Picture* picture : pictures) pixels += picture->pixels;
  for (auto _ : state)
    for (const Picture* picture : pictures) decode(picture->bytes);
  // Items are the iterations times the set's total pixels, so the rate reads as pixels decoded per
  // second.
  state.SetItemsProcessed(int64_t(state.iterations() * pixels));
  state.counters["files"] = double(pictures.size());
}

std::vector<const Picture*> Pictures(const char* set) {
  std::string name = set;
  // Any name other than the two synthetic ones selects the PngSuite.
  if (name == "truecolour") return {&Truecolour()};
  if (name == "indexed") return {&Indexed()};
  std::vector<const Picture*> all;
  for (const Picture& picture : PngSuite()) all.push_back(&picture);
  return all;
}

void BM_TarnuPng(benchmark::State& state, const char* set) {
  Run(state, Pictures(set), [&](const std::string& bytes) {
    if (TarnuDecode(bytes) != png_Ok) state.SkipWithError("png_Read failed");
  });
}

void BM_Libpng(benchmark::State& state, const char* set) {
  Run(state, Pictures(set), [&](const std::string& bytes) {
    if (!LibpngDecode(bytes)) state.SkipWithError("libpng failed");
  });
}

BENCHMARK_CAPTURE(BM_TarnuPng, truecolour_640x480, "truecolour");
BENCHMARK_CAPTURE(BM_Libpng, truecolour_640x480, "truecolour");
BENCHMARK_CAPTURE(BM_TarnuPng, indexed_640x480, "indexed");
BENCHMARK_CAPTURE(BM_Libpng, indexed_640x480, "indexed");
BENCHMARK_CAPTURE(BM_TarnuPng, pngsuite, "pngsuite");
BENCHMARK_CAPTURE(BM_Libpng, pngsuite, "pngsuite");

}  // namespace
