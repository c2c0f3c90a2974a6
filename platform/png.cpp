// PNG decoder. Sections, in file order:
//   1. constants and byte helpers        4. chunk loop and chunk handlers
//   2. scanline filters                  5. image data: zlib header, inflate, scanline stage
//   3. the decoder's working state       6. assembly of the pixel buffer
// Every decode has a Decoder of its own, which lives for that png_Read call: nothing is kept
// between decodes but the constant tables.
#include "platform/png.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

// ---- 1. Constants and byte helpers ------------------------------------------------------------

constexpr size_t kReadBufferBytes = 8192;              // every read of the file goes through this buffer
constexpr size_t kInflateBytes = 65536;                // at most, inflated bytes handed on at once
constexpr size_t kInflateLeastBytes = 1024;            // at least (a picture or a text smaller still)
constexpr size_t kStreamFirstBytes = size_t(1) << 20;  // a memory stream starts with 1 MB and grows
constexpr size_t kPrefixBytes = 128;                   // some tools write a header of this size first
constexpr size_t kSignatureBytes = 8;
constexpr uint8_t kSignature[kSignatureBytes] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr int kPasses = 7;  // Adam7; a picture without interlacing uses the first slot only

constexpr uint32_t Tag(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint32_t(uint8_t(name[3]));
}

uint32_t Big32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint16_t Big16(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }

bool IsLetter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// a * b, or UINT64_MAX when that does not fit: sizes from the header may describe no real picture.
uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// RFC 1950: CMF holds the method (8, deflate) and CINFO (log2 of the window, minus 8); FLG holds
// the check bits (CMF x 256 + FLG is a multiple of 31) and the preset-dictionary bit 5.
bool ZlibWindowBits(uint8_t cmf, uint8_t flg, int& windowBits) {
  if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != 8 || (flg & 0x20) != 0 || (cmf >> 4) > 7) return false;
  windowBits = (cmf >> 4) + 8;  // 256 to 32768 bytes
  return true;
}

// zlib reports bad deflate data by message; these name the reserved block type and the code sets
// it cannot build (over-subscribed; zlib refuses incomplete ones under the same message).
struct InflateFailure {
  const char* message;
  int result;
};
constexpr InflateFailure kInflateFailures[] = {
    {"invalid block type", png_BadDeflateCode},
    {"invalid code lengths set", png_BadDeflateCode},
    {"invalid literal/lengths set", png_BadDeflateCode},
    {"invalid distances set", png_BadDeflateCode},
};

int InflateResult(const z_stream& z, int status) {
  if (status == Z_MEM_ERROR) return png_InflateNoMemory;
  if (status == Z_DATA_ERROR && z.msg)
    for (const InflateFailure& failure : kInflateFailures)
      if (std::strcmp(z.msg, failure.message) == 0) return failure.result;
  return png_BadDeflate;
}

// The keywords whose text is kept, in PngText order.
constexpr std::string_view kTextKeywords[png_TextCount] = {"Author", "Copyright", "Software", "Source", "Title"};

// ---- 2. Scanline filters (PNG standard, filter section) ---------------------------------------
// A filter restores one scanline in place. B is the filter distance, the bytes of one complete pixel;
// bytes left of the first pixel count as 0. "up" is the previous scanline of the same pass. On the
// first scanline of a pass "up" is all zero, which the first-row variants use without reading it.

using Unfilter = void (*)(uint8_t* line, const uint8_t* up, size_t bytes);

void NoFilter(uint8_t*, const uint8_t*, size_t) {}

template <size_t B>
void SubFilter(uint8_t* line, const uint8_t*, size_t bytes) {
  for (size_t i = B; i < bytes; i++) line[i] = uint8_t(line[i] + line[i - B]);
}

void UpFilter(uint8_t* line, const uint8_t* up, size_t bytes) {
  for (size_t i = 0; i < bytes; i++) line[i] = uint8_t(line[i] + up[i]);
}

template <size_t B>
void AverageFilter(uint8_t* line, const uint8_t* up, size_t bytes) {
  size_t i = 0;
  for (; i < B && i < bytes; i++) line[i] = uint8_t(line[i] + (up[i] >> 1));
  for (; i < bytes; i++) line[i] = uint8_t(line[i] + ((line[i - B] + up[i]) >> 1));
}

template <size_t B>
void AverageFirstRow(uint8_t* line, const uint8_t*, size_t bytes) {
  for (size_t i = B; i < bytes; i++) line[i] = uint8_t(line[i] + (line[i - B] >> 1));
}

// Paeth predictor of left a, up b, upper-left c; ties go to a, then b.
inline uint8_t Paeth(int a, int b, int c) {
  int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

template <size_t B>
void PaethFilter(uint8_t* line, const uint8_t* up, size_t bytes) {
  size_t i = 0;
  for (; i < B && i < bytes; i++) line[i] = uint8_t(line[i] + up[i]);  // a = c = 0 predicts b
  for (; i < bytes; i++) line[i] = uint8_t(line[i] + Paeth(line[i - B], up[i], up[i - B]));
}

// Indexed by filter type 0-4; the first scanline of a pass maps up (2) to none, average (3) to its
// first-row form and Paeth (4) to sub, which is what they give with an all-zero previous line.
struct FilterSet {
  Unfilter any[5];
  Unfilter firstRow[5];
};

template <size_t B>
constexpr FilterSet kFilters = {{NoFilter, SubFilter<B>, UpFilter, AverageFilter<B>, PaethFilter<B>},
                                {NoFilter, SubFilter<B>, NoFilter, AverageFirstRow<B>, SubFilter<B>}};

// By filter distance: 1, 2, 3, 4, 6 or 8 bytes occur (5 and 7 are unused but harmless).
constexpr const FilterSet* kFiltersByDistance[9] = {nullptr,      &kFilters<1>, &kFilters<2>,
                                                    &kFilters<3>, &kFilters<4>, &kFilters<5>,
                                                    &kFilters<6>, &kFilters<7>, &kFilters<8>};

// ---- 3. The decoder's working state -----------------------------------------------------------

// Where a pass's pixels lie: first column and row, column and row steps.
struct PassShape {
  uint32_t x0, y0, dx, dy;
};
constexpr PassShape kAdam7[kPasses] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr PassShape kWholeImage = {0, 0, 1, 1};

struct Pass {
  PassShape shape{};
  uint64_t columns = 0;
  uint64_t rows = 0;
  uint64_t lineBytes = 0;    // one scanline without its filter byte
  uint64_t streamBytes = 0;  // rows x lineBytes (saturated)
};

// One PNG decode: png_Read makes one for the file and the record at hand and drops it when it
// returns. The memory streams hold each pass's scanlines, unfiltered and packed as in the file;
// they go with the decoder (a complete picture of depth 8 or 16 without interlacing hands its
// stream over as the pixel buffer). Its own size is the 8192-byte read buffer and a few words;
// the inflate output buffer is allocated per zlib stream, as large as that stream's output is
// expected to be (64 KB at most).
class Decoder {
 public:
  Decoder(std::FILE* file, PngImage& image) : file_(file), image_(&image) {}
  int Read();

 private:
  using Handler = int (Decoder::*)();

  // File and chunk reading
  int ReadExact(uint8_t* to, size_t bytes);
  int ReadSignature();
  int ReadChunkHeader();
  int ReadChunkData(size_t bytes);
  int ReadFixedBody(uint32_t bytes);
  int FinishChunk();
  int HandleChunk();
  int AtEnd();

  // Chunk handlers
  int OnHeader();
  int OnPalette();
  int OnImageData();
  int OnEnd() { return png_Ok; }
  int OnTransparency();
  int OnGamma();
  int OnChromaticities();
  int OnPhysicalSize();
  int OnOffset();
  int OnScale();
  int OnText();
  int OnCompressedText();
  int KeepText(bool compressed);
  int InflateText(const uint8_t* stream, size_t bytes, std::string& text);

  // Image data
  int DecodeImageData();
  int InflateImageData(z_stream& z);
  int NextImageBytes();
  int ImageByte(uint8_t& byte);
  template <class Refill, class Sink>
  int Inflate(z_stream& z, size_t outBytes, Refill refill, Sink sink);
  uint64_t ImageDataBytes() const;
  void PlanPasses();
  void Feed(const uint8_t* data, size_t bytes);
  void FinishScanline();
  void NextPass(int from);
  void Append(int pass, const uint8_t* data, size_t bytes);
  int Assemble();
  void UnpackLine(const uint8_t* line, const Pass& pass, uint8_t* to, size_t step) const;

  std::FILE* const file_;
  PngImage* const image_;
  uint8_t buffer_[kReadBufferBytes];

  uint32_t chunkType_ = 0;
  uint32_t chunkLength_ = 0;
  uint32_t chunkLeft_ = 0;  // bytes of the current chunk's data not read yet
  bool sawImageData_ = false;

  // Image byte reader: bytes of the current IDAT in buffer_ not handed out yet.
  const uint8_t* in_ = nullptr;
  size_t inLeft_ = 0;

  // Scanline stage
  Pass passes_[kPasses];
  int pass_ = kPasses;     // pass being filled; kPasses when every scanline has arrived
  uint64_t row_ = 0;       // scanline within the pass
  uint64_t lineFill_ = 0;  // bytes of the scanline received, filter byte not counted
  bool haveFilter_ = false;
  uint8_t filter_ = 0;
  size_t distance_ = 1;  // filter distance in bytes
  std::vector<uint8_t> streams_[kPasses];
};

// ---- 4. Chunk loop and chunk handlers ---------------------------------------------------------

int Decoder::Read() {
  *image_ = PngImage{};
  int result = ReadSignature();
  while (result == png_Ok) {
    result = ReadChunkHeader();
    if (result == png_Ok) result = HandleChunk();
    if (result == png_Ok) result = FinishChunk();
    if (result == png_Ok && chunkType_ == Tag("IEND")) {
      result = AtEnd();
      break;
    }
  }
  return result;
}

int Decoder::ReadExact(uint8_t* to, size_t bytes) {
  return std::fread(to, 1, bytes, file_) == bytes ? png_Ok : png_Truncated;
}

// The signature, or 128 bytes of something else followed by the signature.
int Decoder::ReadSignature() {
  uint8_t start[kSignatureBytes];
  if (ReadExact(start, kSignatureBytes) != png_Ok) return png_Refused;
  if (std::memcmp(start, kSignature, kSignatureBytes) == 0) return png_Ok;
  uint8_t prefix[kPrefixBytes];
  if (ReadExact(prefix, kPrefixBytes) != png_Ok) return png_Refused;
  bool found = std::memcmp(prefix + kPrefixBytes - kSignatureBytes, kSignature, kSignatureBytes) == 0;
  return found ? png_Ok : png_Refused;
}

// chunk header -> length (u32 big-endian) type (4 letters A-Z, a-z)
int Decoder::ReadChunkHeader() {
  uint8_t header[8];
  if (ReadExact(header, 8) != png_Ok) return png_Truncated;
  chunkLength_ = chunkLeft_ = Big32(header);
  chunkType_ = Big32(header + 4);
  for (int i = 4; i < 8; i++)
    if (!IsLetter(header[i])) return png_Refused;
  return png_Ok;
}

// Reads bytes of the current chunk's data into buffer_.
int Decoder::ReadChunkData(size_t bytes) {
  assert(bytes <= chunkLeft_ && bytes <= kReadBufferBytes);
  size_t got = std::fread(buffer_, 1, bytes, file_);
  chunkLeft_ -= uint32_t(got);
  return got == bytes ? png_Ok : png_Truncated;
}

// A chunk with a body of known size: shorter is refused, longer has the rest skipped.
int Decoder::ReadFixedBody(uint32_t bytes) {
  if (chunkLength_ < bytes) return png_Refused;
  return ReadChunkData(bytes);
}

// Skips what is left of the chunk's data and reads its CRC, which is not checked.
int Decoder::FinishChunk() {
  while (chunkLeft_ > 0)
    if (int result = ReadChunkData(std::min<size_t>(chunkLeft_, kReadBufferBytes)); result != png_Ok) return result;
  uint8_t crc[4];
  return ReadExact(crc, 4);
}

int Decoder::HandleChunk() {
  struct Entry {
    uint32_t type;
    Handler handle;
  };
  // Every other chunk, critical or not, is skipped.
  static constexpr Entry kHandlers[] = {
      {Tag("IHDR"), &Decoder::OnHeader},         {Tag("PLTE"), &Decoder::OnPalette},
      {Tag("IDAT"), &Decoder::OnImageData},      {Tag("IEND"), &Decoder::OnEnd},
      {Tag("tRNS"), &Decoder::OnTransparency},   {Tag("gAMA"), &Decoder::OnGamma},
      {Tag("cHRM"), &Decoder::OnChromaticities}, {Tag("pHYs"), &Decoder::OnPhysicalSize},
      {Tag("oFFs"), &Decoder::OnOffset},         {Tag("sCAL"), &Decoder::OnScale},
      {Tag("tEXt"), &Decoder::OnText},           {Tag("zTXt"), &Decoder::OnCompressedText},
  };
  for (const Entry& entry : kHandlers)
    if (entry.type == chunkType_) return (this->*entry.handle)();
  return png_Ok;
}

// At IEND: the picture must have image data, a size and all of its pixels.
int Decoder::AtEnd() {
  const PngImage& image = *image_;
  if (!sawImageData_) return png_NoImageData;
  uint64_t bytes = SaturatingProduct(SaturatingProduct(image.width, image.height), png_BytesPerPixel(image));
  if (image.width == 0 || image.height == 0 || image.pixels.empty() || image.pixels.size() != bytes)
    return png_NoPicture;
  std::fgetc(file_);  // the decoder reads one byte past IEND
  return png_Ok;
}

// IHDR -> width height (u32) depth colour-type compression filter interlace (bytes)
// The colour type's bits 0, 1 and 2 are the palette, colour and alpha flags, from which the
// channels follow; they also decode the types the PNG standard leaves unused (1, 5, 7), whose
// pictures then have one or two channels. Depths below 8 are refused for grey with alpha (type 4)
// and for every type whose bits make it truecolour (colour without palette: 2, 6, and the undefined
// types with those bits), whose three samples a pixel of one small sample could not hold; indexed
// also takes depth 16.
int Decoder::OnHeader() {
  if (chunkLength_ <= 12) return png_Refused;
  if (int result = ReadChunkData(13); result != png_Ok) return result;
  PngImage& image = *image_;
  image.width = Big32(buffer_);
  image.height = Big32(buffer_ + 4);
  uint8_t depth = buffer_[8], colourType = buffer_[9];
  if (buffer_[10] != 0 || buffer_[11] != 0 || buffer_[12] > 1) return png_Refused;
  bool depthKnown = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
  bool truecolour = (colourType & 2) != 0 && (colourType & 1) == 0;
  bool deepOnly = truecolour || colourType == 4;
  if (!depthKnown || (depth < 8 && deepOnly)) return png_Refused;
  image.bitDepth = depth;
  image.paletteFlag = colourType & 1;
  image.colourFlag = colourType >> 1 & 1;
  image.alphaFlag = colourType >> 2 & 1;
  image.channels = 1 + (image.colourFlag && !image.paletteFlag ? 2 : 0) + image.alphaFlag;
  image.interlace = buffer_[12];
  return png_Ok;
}

// PLTE -> count x (red green blue); only the first palette of an indexed picture is read.
int Decoder::OnPalette() {
  PngImage& image = *image_;
  if (!image.paletteFlag || image.paletteCount > 0) return png_Ok;
  uint32_t count = std::min<uint32_t>(chunkLength_ / 3, 256);
  if (count == 0) return png_Refused;
  if (int result = ReadChunkData(3 * count); result != png_Ok) return result;
  std::memcpy(image.palette.data(), buffer_, 3 * count);
  image.paletteCount = int32_t(count);
  return png_Ok;
}

int Decoder::OnImageData() {
  if (sawImageData_) return png_Ok;  // the first IDAT decodes the whole image
  sawImageData_ = true;
  return DecodeImageData();
}

// tRNS -> indexed: alpha per palette entry; truecolour: red green blue keys (u16); grey: key (u16)
int Decoder::OnTransparency() {
  PngImage& image = *image_;
  image.transparencyFlag = 1;
  if (image.paletteFlag) {
    size_t bytes = std::min<size_t>(chunkLength_, kReadBufferBytes);
    if (int result = ReadChunkData(bytes); result != png_Ok) return result;
    size_t kept = std::min<size_t>(bytes, image.paletteAlpha.size());
    std::memcpy(image.paletteAlpha.data(), buffer_, kept);
    for (size_t i = kept; i < size_t(image.paletteCount); i++) image.paletteAlpha[i] = 255;
    return png_Ok;
  }
  int keys = image.colourFlag ? 3 : 1;
  if (int result = ReadFixedBody(uint32_t(2 * keys)); result != png_Ok) return result;
  for (int i = 0; i < keys; i++) image.transparencyKey[i] = Big16(buffer_ + 2 * i);
  return png_Ok;
}

// gAMA -> gamma x 100000 (u32)
int Decoder::OnGamma() {
  if (int result = ReadFixedBody(4); result != png_Ok) return result;
  image_->gamma = Big32(buffer_) * 0.00001;
  return png_Ok;
}

// cHRM -> white x, y, red x, y, green x, y, blue x, y (u32 each, x 100000)
int Decoder::OnChromaticities() {
  if (int result = ReadFixedBody(32); result != png_Ok) return result;
  for (int i = 0; i < 8; i++) image_->chromaticities[i] = Big32(buffer_ + 4 * i);
  return png_Ok;
}

// pHYs -> pixels per unit x, y (u32) unit (byte)
int Decoder::OnPhysicalSize() {
  if (int result = ReadFixedBody(9); result != png_Ok) return result;
  image_->physicalX = Big32(buffer_);
  image_->physicalY = Big32(buffer_ + 4);
  image_->physicalUnit = buffer_[8];
  return png_Ok;
}

// oFFs -> position x, y (s32) unit (byte)
int Decoder::OnOffset() {
  if (int result = ReadFixedBody(9); result != png_Ok) return result;
  image_->offsetX = int32_t(Big32(buffer_));
  image_->offsetY = int32_t(Big32(buffer_ + 4));
  image_->offsetUnit = buffer_[8];
  return png_Ok;
}

// sCAL -> unit (byte) width (decimal text) NUL height (decimal text)
int Decoder::OnScale() {
  size_t bytes = std::min<size_t>(chunkLength_, kReadBufferBytes);
  if (int result = ReadChunkData(bytes); result != png_Ok) return result;
  if (bytes == 0) return png_Ok;
  char text[kReadBufferBytes + 1];  // the data, always ended by a NUL
  std::memcpy(text, buffer_, bytes);
  text[bytes] = 0;
  if (bytes == kReadBufferBytes) text[bytes - 1] = 0;
  image_->scaleUnit = uint8_t(text[0]);
  image_->scaleWidth = std::strtod(text + 1, nullptr);
  size_t end = 1 + std::strlen(text + 1);
  if (end < bytes) image_->scaleHeight = std::strtod(text + end + 1, nullptr);
  return png_Ok;
}

int Decoder::OnText() { return KeepText(false); }
int Decoder::OnCompressedText() { return KeepText(true); }

// tEXt -> keyword NUL text;  zTXt -> keyword NUL method (0: zlib) zlib stream
// Only the listed keywords are kept; the text ends at the data's end or at a NUL.
int Decoder::KeepText(bool compressed) {
  size_t bytes = std::min<size_t>(chunkLength_, kReadBufferBytes);
  if (int result = ReadChunkData(bytes); result != png_Ok) return result;
  const char* data = reinterpret_cast<const char*>(buffer_);
  const char* nul = static_cast<const char*>(std::memchr(data, 0, bytes));
  if (!nul) return png_Ok;
  std::string_view keyword(data, size_t(nul - data));
  const std::string_view* found = std::find(std::begin(kTextKeywords), std::end(kTextKeywords), keyword);
  if (found == std::end(kTextKeywords)) return png_Ok;
  std::string& text = image_->text[size_t(found - std::begin(kTextKeywords))];
  size_t start = size_t(nul - data) + 1;
  if (!compressed) {
    text.assign(data + start, bytes - start);
  } else {
    if (start == bytes || buffer_[start] != 0) return png_Refused;  // compression method 0: zlib
    if (int result = InflateText(buffer_ + start + 1, bytes - start - 1, text); result != png_Ok) return result;
  }
  text.resize(std::strlen(text.c_str()));  // the text is a NUL-ended string
  return png_Ok;
}

// A zTXt's zlib stream, which must end within the bytes read of the chunk.
int Decoder::InflateText(const uint8_t* stream, size_t bytes, std::string& text) {
  int windowBits = 0;
  if (bytes < 2) return png_BadDeflate;
  if (!ZlibWindowBits(stream[0], stream[1], windowBits)) return png_BadZlibHeader;
  z_stream z{};
  if (inflateInit2(&z, -windowBits) != Z_OK) return png_NoMemory;
  z.next_in = const_cast<uint8_t*>(stream + 2);
  z.avail_in = uInt(bytes - 2);
  text.clear();
  int result = png_Ok;
  try {
    // A text is a few times its compressed size at most, as a rule; a longer one takes more rounds.
    size_t outBytes = std::clamp(4 * bytes, kInflateLeastBytes, kInflateBytes);
    result = Inflate(
        z, outBytes, [](z_stream&) { return png_BadDeflate; },
        [&](const uint8_t* out, size_t n) { text.append(reinterpret_cast<const char*>(out), n); });
  } catch (const std::bad_alloc&) {
    result = png_NoMemory;
  }
  inflateEnd(&z);
  return result;
}

// ---- 5. Image data ----------------------------------------------------------------------------

// The first IDAT: plan the passes, check the zlib header, inflate through the scanline stage, read
// the Adler-32 sum (not checked), assemble. The stream may go on over any number of IDAT chunks.
int Decoder::DecodeImageData() {
  PngImage& image = *image_;
  if (image.paletteFlag && image.paletteCount == 0) image.paletteFlag = image.colourFlag = 0;  // grey
  PlanPasses();
  uint8_t cmf = 0, flg = 0;
  if (int result = ImageByte(cmf); result != png_Ok) return result;
  if (int result = ImageByte(flg); result != png_Ok) return result;
  int windowBits = 0;
  if (!ZlibWindowBits(cmf, flg, windowBits)) return png_BadZlibHeader;
  z_stream z{};
  if (inflateInit2(&z, -windowBits) != Z_OK) return png_NoMemory;
  int result = png_Ok;
  try {
    result = InflateImageData(z);
  } catch (const std::bad_alloc&) {
    result = png_NoMemory;
  }
  inflateEnd(&z);
  return result;
}

// Deflate data up to the final block, then the four bytes of the Adler-32 sum, then assembly.
int Decoder::InflateImageData(z_stream& z) {
  z.next_in = const_cast<uint8_t*>(in_);
  z.avail_in = uInt(inLeft_);
  auto refill = [this](z_stream& stream) {
    int result = NextImageBytes();
    stream.next_in = const_cast<uint8_t*>(in_);
    stream.avail_in = uInt(inLeft_);
    return result;
  };
  size_t outBytes = std::max(size_t(ImageDataBytes()), kInflateLeastBytes);
  int result = Inflate(z, outBytes, refill, [this](const uint8_t* out, size_t bytes) { Feed(out, bytes); });
  in_ = z.next_in;
  inLeft_ = z.avail_in;
  for (int i = 0; i < 4 && result == png_Ok; i++) {
    uint8_t adler;
    result = ImageByte(adler);
  }
  return result == png_Ok ? Assemble() : result;
}

// Refills in_ with the next bytes of image data: the rest of this IDAT, then the IDATs that follow.
// Image data that runs into another chunk type is incomplete deflate data.
int Decoder::NextImageBytes() {
  while (chunkLeft_ == 0) {
    uint8_t crc[4];
    if (ReadExact(crc, 4) != png_Ok) return png_Truncated;
    if (int result = ReadChunkHeader(); result != png_Ok) return result;
    if (chunkType_ != Tag("IDAT")) return png_BadDeflate;
  }
  size_t bytes = std::min<size_t>(chunkLeft_, kReadBufferBytes);
  in_ = buffer_;
  inLeft_ = 0;
  if (int result = ReadChunkData(bytes); result != png_Ok) return result;
  inLeft_ = bytes;
  return png_Ok;
}

int Decoder::ImageByte(uint8_t& byte) {
  if (inLeft_ == 0)
    if (int result = NextImageBytes(); result != png_Ok) return result;
  byte = *in_++;
  inLeft_--;
  return png_Ok;
}

// The filtered image data the passes take, every scanline with its filter byte, or kInflateBytes
// when that is more.
uint64_t Decoder::ImageDataBytes() const {
  uint64_t bytes = 0;
  for (const Pass& pass : passes_) {
    uint64_t passBytes = std::min<uint64_t>(SaturatingProduct(pass.rows, pass.lineBytes + 1), kInflateBytes);
    bytes = std::min<uint64_t>(bytes + passBytes, kInflateBytes);
  }
  return bytes;
}

// Raw inflate (RFC 1951) until the final block, through an output buffer of outBytes. refill(z)
// supplies more input or a failure code; sink(bytes, count) takes every piece of output in order.
template <class Refill, class Sink>
int Decoder::Inflate(z_stream& z, size_t outBytes, Refill refill, Sink sink) {
  // Not cleared: inflate writes every byte the sink is given.
  std::unique_ptr<uint8_t[]> out = std::make_unique_for_overwrite<uint8_t[]>(outBytes);
  for (;;) {
    z.next_out = out.get();
    z.avail_out = uInt(outBytes);
    int status = inflate(&z, Z_NO_FLUSH);
    sink(out.get(), outBytes - z.avail_out);
    if (status == Z_STREAM_END) return png_Ok;
    if (status == Z_BUF_ERROR && z.avail_in == 0) {  // no progress without more input
      if (int result = refill(z); result != png_Ok) return result;
    } else if (status != Z_OK) {
      return InflateResult(z, status);
    }
  }
}

// Scanline length of a pass with n pixels: n x channels x depth / 8 bytes for depths 8 and 16;
// packed samples, (n - 1) x depth / 8 + 1 bytes, below 8.
void Decoder::PlanPasses() {
  const PngImage& image = *image_;
  const PassShape* shapes = image.interlace ? kAdam7 : &kWholeImage;
  int count = image.interlace ? kPasses : 1;
  uint32_t depth = uint32_t(image.bitDepth);
  for (int i = 0; i < kPasses; i++) {
    Pass& pass = passes_[i];
    pass = Pass{};
    if (i >= count) continue;
    pass.shape = shapes[i];
    if (image.width > pass.shape.x0) pass.columns = (image.width - pass.shape.x0 - 1) / pass.shape.dx + 1;
    if (image.height > pass.shape.y0) pass.rows = (image.height - pass.shape.y0 - 1) / pass.shape.dy + 1;
    if (pass.columns == 0 || pass.rows == 0) {
      pass.columns = pass.rows = 0;  // a pass with no pixels has no scanlines
      continue;
    }
    pass.lineBytes =
        depth >= 8 ? pass.columns * uint64_t(image.channels) * (depth / 8) : (pass.columns - 1) * depth / 8 + 1;
    pass.streamBytes = SaturatingProduct(pass.rows, pass.lineBytes);
  }
  distance_ = std::max<size_t>(1, depth / 8) * size_t(std::max(image.channels, 1));
  row_ = lineFill_ = 0;
  haveFilter_ = false;
  NextPass(0);
}

// The first pass from `from` on that has scanlines; kPasses when none is left.
void Decoder::NextPass(int from) {
  pass_ = from;
  while (pass_ < kPasses && passes_[pass_].rows == 0) pass_++;
}

// Scanline stage: each scanline is a filter byte (above 4 counts as 0) and lineBytes bytes, which
// are collected in the pass's memory stream and unfiltered there once complete. Bytes after the
// last scanline are ignored.
void Decoder::Feed(const uint8_t* data, size_t bytes) {
  while (bytes > 0 && pass_ < kPasses) {
    const Pass& pass = passes_[pass_];
    if (!haveFilter_) {
      filter_ = *data <= 4 ? *data : 0;
      haveFilter_ = true;
      data++, bytes--;
      continue;
    }
    size_t take = size_t(std::min<uint64_t>(bytes, pass.lineBytes - lineFill_));
    Append(pass_, data, take);
    data += take, bytes -= take, lineFill_ += take;
    if (lineFill_ == pass.lineBytes) FinishScanline();
  }
}

// Streams grow as data arrives, up to the pass's size: a header alone never allocates much.
void Decoder::Append(int pass, const uint8_t* data, size_t bytes) {
  std::vector<uint8_t>& stream = streams_[pass];
  size_t needed = stream.size() + bytes;
  if (needed > stream.capacity()) {
    size_t grown = std::max({needed, 2 * stream.capacity(), kStreamFirstBytes});
    stream.reserve(size_t(std::min<uint64_t>(grown, passes_[pass].streamBytes)));
  }
  stream.insert(stream.end(), data, data + bytes);
}

void Decoder::FinishScanline() {
  const Pass& pass = passes_[pass_];
  size_t bytes = size_t(pass.lineBytes);
  uint8_t* line = streams_[pass_].data() + streams_[pass_].size() - bytes;
  const FilterSet& filters = *kFiltersByDistance[distance_];
  if (row_ == 0)
    filters.firstRow[filter_](line, nullptr, bytes);
  else
    filters.any[filter_](line, line - bytes, bytes);
  haveFilter_ = false;
  lineFill_ = 0;
  if (++row_ == pass.rows) {
    row_ = 0;
    NextPass(pass_ + 1);
  }
}

// ---- 6. Assembly ------------------------------------------------------------------------------

// One scanline of a pass into the pixel buffer, a pixel every `step` bytes. Samples of depths below
// 8 are unpacked most significant bits first; grey levels are scaled to 0-255, indices are not.
void Decoder::UnpackLine(const uint8_t* line, const Pass& pass, uint8_t* to, size_t step) const {
  const PngImage& image = *image_;
  uint32_t depth = uint32_t(image.bitDepth);
  if (depth >= 8) {
    size_t bytes = png_BytesPerPixel(image);
    for (uint64_t i = 0; i < pass.columns; i++, to += step, line += bytes) std::memcpy(to, line, bytes);
    return;
  }
  uint32_t mask = (1u << depth) - 1;
  uint32_t scale = image.paletteFlag ? 1 : 255 / mask;
  for (uint64_t i = 0; i < pass.columns; i++, to += step) {
    uint64_t bit = i * depth;
    uint32_t sample = line[bit / 8] >> (8 - depth - bit % 8) & mask;
    *to = uint8_t(sample * scale);
  }
}

// Puts the passes' pixels in place once every scanline has arrived; with data missing there is no
// pixel buffer, which IEND reports.
int Decoder::Assemble() {
  PngImage& image = *image_;
  if (pass_ < kPasses || image.width == 0 || image.height == 0) return png_Ok;
  size_t bytesPerPixel = png_BytesPerPixel(image);
  if (!image.interlace && image.bitDepth >= 8) {
    image.pixels = std::move(streams_[0]);
    return png_Ok;
  }
  // Every scanline is here, so the picture is no larger than a few times the data received.
  image.pixels.resize(size_t(image.width) * image.height * bytesPerPixel);
  for (int p = 0; p < kPasses; p++) {
    const Pass& pass = passes_[p];
    const uint8_t* line = streams_[p].data();
    for (uint64_t row = 0; row < pass.rows; row++, line += pass.lineBytes) {
      uint64_t y = pass.shape.y0 + row * pass.shape.dy;
      uint8_t* to = image.pixels.data() + (y * image.width + pass.shape.x0) * bytesPerPixel;
      UnpackLine(line, pass, to, pass.shape.dx * bytesPerPixel);
    }
    std::vector<uint8_t>().swap(streams_[p]);
  }
  return png_Ok;
}

}  // namespace

int png_Read(std::FILE* file, PngImage& image) { return Decoder(file, image).Read(); }

uint32_t png_BytesPerPixel(const PngImage& image) {
  if (image.bitDepth < 8) return 1;
  return uint32_t(image.channels) * (image.bitDepth == 16 ? 2 : 1);
}
