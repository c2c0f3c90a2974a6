/*
 * Reads the archive for the checker. chk_OpenArchive lists the entries once and keeps them with
 * the path, and chk_Archive finds names in that listing without regard to ASCII letter case. The
 * content checks instead open each entry by name through dat_Open. chk_PictureProblem decodes an
 * entry as the picture loader would and turns the decoder's result into a phrase; chk_IsPng tests
 * only the first bytes; chk_HighestLevel scans a palette.
 */
#include "app/check_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "platform/archive.h"
#include "platform/bitmap.h"
#include "platform/fatal.h"
#include "platform/picture.h"
#include "platform/png.h"

namespace {

// Only ASCII A to Z are folded and other bytes are left as they are, so "Logo.PNG" and "logo.png"
// compare equal.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

// Whether the PNG signature stands `at` bytes into the entry.
bool HasSignature(dat_File file, long at) {
  static constexpr std::array<unsigned char, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
  std::array<unsigned char, 8> bytes{};
  // The seek is from the current position, so at counts from where the newly opened entry stands;
  // a null file, a failed seek or a short read gives false.
  return file && std::fseek(file.get(), at, SEEK_CUR) == 0 && std::fread(bytes.data(), 1, 8, file.get()) == 8 &&
         bytes == kSignature;
}

constexpr long kSkippedHeader = 128;  // a header the decoder passes over before the PNG stream

}  // namespace

// A linear scan that lowers both names; with duplicate names only the first entry is ever
// returned.
const pack_Entry* chk_Archive::Find(std::string_view name) const {
  std::string wanted = Lower(name);
  for (const pack_Entry& entry : entries)
    if (Lower(entry.name) == wanted) return &entry;
  return nullptr;
}

std::vector<std::string> chk_Archive::Names() const {
  std::vector<std::string> names;
  for (const pack_Entry& entry : entries) names.push_back(entry.name);
  return names;
}

std::string chk_Archive::File() const { return std::filesystem::path(path).filename().string(); }

// problem is left untouched when the listing succeeds, and open stays false when it throws.
chk_Archive chk_OpenArchive(const std::string& path, std::string& problem) {
  chk_Archive archive;
  archive.path = path;
  try {
    archive.entries = pack_Listing(path);
    archive.open = true;
  } catch (const FatalError& error) {
    problem = error.message();
  }
  return archive;
}

// A picture that decodes must also fit within bmp_MaxSide on both sides and convert to a bitmap,
// which is destroyed at once; only then is "" returned.
std::string chk_PictureProblem(std::string_view name) {
  PngImage image;
  dat_File file = dat_Open(name);
  if (!file) return "is not in the archive";
  int result = png_Read(file.get(), image);
  file.reset();
  if (result == png_Ok) {
    if (image.width > uint32_t(bmp_MaxSide) || image.height > uint32_t(bmp_MaxSide))
      return "is larger than 16384 pixels on a side";
    Bitmap* bitmap = bmp_FromPng(image);
    if (!bitmap) return "has pixels the loader can't read as intensities";
    bmp_Destroy(bitmap);
    return "";
  }
  // A refusal is called "not a PNG" only when the signature is found neither at the start nor
  // after the skipped header; each probe opens the entry afresh. Otherwise the refusal falls to
  // the message below.
  if (result == png_Refused && !HasSignature(dat_Open(name), 0) && !HasSignature(dat_Open(name), kSkippedHeader))
    return "is not a PNG";
  switch (result) {
    case png_Truncated: return "is truncated: it ends inside a chunk";
    case png_Refused: return "has a header the decoder refuses (a colour type and bit depth it does not take, or a broken chunk)";
    case png_NoPicture: return "holds no picture: its width or height is 0, or pixels are missing";
    case png_NoImageData: return "has no image data";
    case png_BadZlibHeader: return "has a broken zlib header";
    case png_BadDeflate:
    case png_BadDeflateCode: return "has broken compressed data";
    // Any decoder result not named above gets this message.
    default: return "is too large to decode";
  }
}

bool chk_IsPng(std::string_view name) {
  constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::array<unsigned char, 8> start{};
  dat_File file = dat_Open(name);
  return file && std::fread(start.data(), 1, start.size(), file.get()) == start.size() && start == kSignature;
}

// Reads up to 768 bytes and scans only as many as were read. The palette entry is the byte offset
// divided by 3: a highest byte at offset 100 is in entry 33. max_element returns the first of
// equal maxima, and a missing or empty entry gives level 0 in entry 0.
chk_Level chk_HighestLevel(std::string_view name) {
  std::array<unsigned char, chk_PaletteBytes> levels{};
  dat_File file = dat_Open(name);
  if (!file) return {};
  size_t read = std::fread(levels.data(), 1, levels.size(), file.get());
  auto highest = std::max_element(levels.begin(), levels.begin() + read);
  if (highest == levels.begin() + read) return {};
  return {*highest, size_t(highest - levels.begin()) / 3};
}
