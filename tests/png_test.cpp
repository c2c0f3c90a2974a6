// The PNG decoder and the picture loader: PngSuite against libpng, result codes of files written
// here for what PngSuite lacks, samples of each depth, filter and interlacing, the ancillary fields,
// and intensities of pictures loaded from an archive.
#include "platform/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/picture.h"
#include "platform/png_encode.h"
#include "tests/png_writer.h"
#include "tests/support.h"

using namespace std::string_literals;

namespace {

// ---- Helpers --------------------------------------------------------------------------------

struct FileCloser {
  // std::unique_ptr calls its deleter only for a non-null pointer, so a failed fmemopen never
  // reaches std::fclose.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The bytes as a read-only stream.
File MemoryFile(const std::string& bytes) {
  // fmemopen wants a non-const buffer but does not write to it in "rb" mode; the string has to
  // outlive the returned File, because the stream reads straight from its bytes.
  return File(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
}

// Decodes through a temporary stream that is closed on return, so the caller sees only png_Read's
// result code and the filled PngImage.
int Decode(const std::string& bytes, PngImage& image) {
  File file = MemoryFile(bytes);
  return png_Read(file.get(), image);
}

// Reads the whole file in binary mode, so PngSuite files reach the decoder byte for byte, with no
// newline translation.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Turns decoded samples into a std::string, so they compare directly with the byte-string literals
// of the cases and print readably when they differ.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// a - b byte by byte (modulo 256), as a filter writes the difference to the line above.
std::string Minus(const std::string& a, const std::string& b) {
  // Both strings must be the same length. The subtraction happens in int and is cut back to char,
  // so it wraps modulo 256: 0x05 minus 0x10 gives 0xf5.
  std::string difference = a;
  for (size_t i = 0; i < a.size(); i++) difference[i] = char(a[i] - b[i]);
  return difference;
}

// A good 2 x 2 truecolour picture: red, green / blue, white.
const std::string kRgbRows = Scanlines({std::string("\xff\0\0\0\xff\0", 6), std::string("\0\0\xff\xff\xff\xff", 6)});
// Width 2, height 2, depth 8, colour type 2 (truecolour): each scanline is one filter byte
// followed by 2 x 3 samples.
const std::string kRgbHeader = PngHeader(2, 2, 8, 2);
const std::string kRgbPng = SimplePng(kRgbHeader, kRgbRows);
// The samples without the filter bytes: scanline 0 holds bytes 0..6 and scanline 1 holds bytes
// 7..13, so offsets 1..6 and 8..13 pick out the 12 samples.
const std::string kRgbSamples = kRgbRows.substr(1, 6) + kRgbRows.substr(8, 6);

// Deflate streams bit by bit (RFC 1951: fields from the least significant bit, Huffman codes from
// their most significant bit).
class BitWriter {
 public:
  // Writes value's low bits, lowest first. Put(2, 2) emits 0 and then 1, the order in which
  // deflate header fields and extra bits are packed.
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; i++) Bit(value >> i & 1);
  }
  // Writes the code from its top bit down. PutCode(1, 7) emits six 0 bits and then a 1, as deflate
  // packs Huffman codes.
  void PutCode(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; i--) Bit(code >> i & 1);
  }
  // A partly filled last byte keeps zeros in its unused high bits, because each new byte starts as
  // '\0'.
  std::string Bytes() const { return bytes_; }

 private:
  // bit must be 0 or 1. A new byte is appended whenever the bit count reaches a multiple of 8, and
  // the bit is ORed in at used_ % 8, which is why the first bit lands in bit 0.
  void Bit(uint32_t bit) {
    if (used_ % 8 == 0) bytes_ += '\0';
    bytes_.back() = char(bytes_.back() | bit << (used_ % 8));
    used_++;
  }
  std::string bytes_;
  // Bits written so far, across all bytes.
  size_t used_ = 0;
};

// A zlib stream around hand-made deflate data; the Adler-32 sum is of nothing (it is not checked).
std::string ZlibAround(const std::string& deflate) { return std::string("\x78\x01", 2) + deflate + BigEndian32(1); }

// A final dynamic block of 257 literal/length and 1 distance code: its code-length code gives the
// symbols in codeLengthSymbols one bit each (codes 0, 1, ... in symbol order, so three of them are
// over-subscribed), then the code lengths follow as {symbol, extra bits, extra value}.
struct LengthSymbol {
  // symbol is a code-length alphabet symbol (0..18), and extra is written in extraBits bits after
  // its code. For symbol 18 with 7 bits, 127 means 11 + 127 = 138 zero lengths.
  int symbol, extraBits, extra;
};
// All listed symbols get length 1, so canonical codes go to them in ascending order: the first
// gets 0, the second 1, and any third or later has no 1-bit code left.
std::string DynamicBlock(std::vector<int> codeLengthSymbols, const std::vector<LengthSymbol>& lengths) {
  // The order of code-length code lengths in a dynamic header. With HCLEN 14 only the first 18 are
  // sent, so symbol 15, which comes last, always has length 0.
  static const int kOrder[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  // Sorting makes a symbol's index in this list equal to its canonical code.
  std::sort(codeLengthSymbols.begin(), codeLengthSymbols.end());
  // The symbol's index in the sorted list, or the list's size when the symbol is absent; the loop
  // below uses this to tell which symbols get length 1.
  auto used = [&](int symbol) {
    return std::find(codeLengthSymbols.begin(), codeLengthSymbols.end(), symbol) - codeLengthSymbols.begin();
  };
  BitWriter bits;
  bits.Put(1, 1);   // final
  bits.Put(2, 2);   // dynamic codes
  bits.Put(0, 5);   // HLIT: 257 literal/length codes
  bits.Put(0, 5);   // HDIST: 1 distance code
  bits.Put(14, 4);  // HCLEN: 18 code-length code lengths, in kOrder
  for (int symbol : kOrder) bits.Put(used(symbol) < long(codeLengthSymbols.size()) ? 1 : 0, 3);
  for (const LengthSymbol& length : lengths) {
    // Only the low bit of the index is written. The over-subscribed third symbol, with index 2,
    // therefore goes out as 0, the same bits as the first.
    bits.PutCode(uint32_t(used(length.symbol)), 1);
    bits.Put(uint32_t(length.extra), length.extraBits);
  }
  return bits.Bytes();
}

// ---- libpng as the independent decoder ------------------------------------------------------

struct LibpngPicture {
  // Set only after png_read_end returns; any libpng error leaves it false.
  bool ok = false;
  uint32_t width = 0, height = 0;
  int colourType = 0;  // of the file
  // Counted after the transformations, so an EightBit decode of a palette file reports 3 channels.
  int channels = 0;    // of the rows below
  std::vector<uint8_t> pixels;
};

// Chooses the transformations LibpngDecode asks of libpng: Samples for comparing png_Read's raw
// samples, EightBit for comparing loaded intensities.
enum class LibpngOutput {
  Samples,  // as png_Read gives them: one byte per sample below depth 8, grey levels scaled
  EightBit  // 8-bit grey or red, green, blue (alpha stripped, 16 bits cut to their high byte)
};

// position is the offset of the next byte handed to libpng.
struct MemoryReader {
  const std::string* bytes;
  size_t position;
};

// Reading past the end calls png_error, which jumps back to LibpngDecode's setjmp, so a cut-off
// file ends with ok false and nothing is copied out of range.
void ReadFromMemory(png_structp png, png_bytep to, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (reader->position + count > reader->bytes->size()) png_error(png, "read past the end");
  std::memcpy(to, reader->bytes->data() + reader->position, count);
  reader->position += count;
}

// Installed as libpng's warning handler so that warnings print nothing. Errors still go to the
// default handler, which jumps back to the setjmp.
void IgnoreWarning(png_structp, png_const_charp) {}

// Decodes with libpng from memory, reading through png_read_end. ignoreCrc lets files whose only
// flaw is a CRC decode the way png_Read decodes them.
LibpngPicture LibpngDecode(const std::string& bytes, LibpngOutput output, bool ignoreCrc) {
  LibpngPicture picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&bytes, 0};
  std::vector<png_bytep> rows;
  // setjmp returns 0 on the way in. After a libpng error it returns again with nonzero, the block
  // is skipped, and the struct is still destroyed below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, ReadFromMemory);
    // PNG_CRC_QUIET_USE, for both critical and ancillary chunks, keeps a chunk's data without
    // complaint when its CRC does not match.
    if (ignoreCrc) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    int depth = png_get_bit_depth(png, info);
    picture.colourType = png_get_color_type(png, info);
    bool grey = (picture.colourType & PNG_COLOR_MASK_COLOR) == 0;
    // Without packing, samples below depth 8 would stay several to a byte; this gives one byte per
    // sample, as png_Read does.
    if (depth < 8) png_set_packing(png);
    // Grey is scaled up (a 2-bit 3 becomes 255), while palette indices stay unscaled, matching the
    // Samples comment.
    if (depth < 8 && grey) png_set_expand_gray_1_2_4_to_8(png);
    if (output == LibpngOutput::EightBit) {
      // Palette entries become their RGB colours, so ExpectedIntensities can weigh the actual
      // colours.
      if (picture.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
      png_set_strip_16(png);
      png_set_strip_alpha(png);
    }
    // Makes png_read_image undo Adam7, so interlaced files come out as full rows like
    // non-interlaced ones.
    png_set_interlace_handling(png);
    // After this call, rowbytes and channels describe the transformed rows; read before it, they
    // would size the buffer wrongly.
    png_read_update_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    picture.pixels.resize(rowBytes * picture.height);
    for (uint32_t y = 0; y < picture.height; y++) rows.push_back(picture.pixels.data() + y * rowBytes);
    png_read_image(png, rows.data());
    // Reading on to the end makes damage after the image data, such as a missing IEND, fail here
    // as well.
    png_read_end(png, nullptr);
    picture.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

// The intensities a picture must load as, from libpng's 8-bit decode.
std::vector<uint8_t> ExpectedIntensities(const LibpngPicture& picture) {
  std::vector<uint8_t> intensities;
  // Steps one pixel at a time. In EightBit output alpha is stripped and palettes expanded, so each
  // pixel has 1 or 3 channels.
  for (size_t i = 0; i < picture.pixels.size(); i += size_t(picture.channels)) {
    const uint8_t* p = &picture.pixels[i];
    if (picture.channels < 3)
      intensities.push_back(p[0]);
    else if (picture.colourType == PNG_COLOR_TYPE_PALETTE)
      intensities.push_back(uint8_t((117 * p[0] + 600 * p[1] + 307 * p[2]) >> 10));
    else
      intensities.push_back(uint8_t((307 * p[0] + 600 * p[1] + 117 * p[2]) >> 10));
  }
  return intensities;
}

// One intensity byte per pixel from the picture loader, or an empty vector when bmp_FromPng gives
// null. The bitmap is destroyed after copying.
std::vector<uint8_t> Intensities(const PngImage& image) {
  Bitmap* bitmap = bmp_FromPng(image);
  if (!bitmap) return {};
  std::vector<uint8_t> pixels(bitmap->pixels, bitmap->pixels + size_t(bitmap->width) * size_t(bitmap->height));
  bmp_Destroy(bitmap);
  return pixels;
}

// Samples written by libpng with one filter type for every scanline.
std::string LibpngEncode(uint32_t width, uint32_t height, int depth, int colourType, int interlace, int filter,
                         const std::string& samples) {
  // Encodes the rows with libpng into a string. If libpng fails, the function returns whatever was
  // written up to that point, and the test's Decode assertion catches it.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  std::string out;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
          static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The mask holds a single PNG_FILTER_* flag, so libpng can only choose that filter for every
    // scanline.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
    png_write_info(png, info);
    // For interlaced files libpng wants every full row once per pass and takes each pass's pixels
    // from them itself; the loop below therefore repeats all rows 7 times.
    png_set_interlace_handling(png);
    // Assumes the samples are height equal rows with no filter bytes.
    size_t rowBytes = samples.size() / height;
    for (int pass = 0; pass < (interlace ? 7 : 1); pass++)
      for (uint32_t y = 0; y < height; y++)
        png_write_row(png, reinterpret_cast<png_const_bytep>(samples.data() + y * rowBytes));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---- PngSuite -------------------------------------------------------------------------------

const std::filesystem::path kPngSuite = TARNU_PNGSUITE;

// Files whose only flaw is one this decoder accepts by design: a CRC that does not match.
const std::set<std::string> kOnlyBadCrc = {"xcsn0g01.png", "xhdn0g08.png"};
// Colour types the PNG standard does not define: libpng refuses them; this decoder takes the type's
// bits as the palette, colour and alpha flags (type 1 and type 9 both as indexed, one channel), and
// both files, having no palette, decode as 32 x 32 grey.
const std::set<std::string> kUndefinedColourType = {"xc1n0g08.png", "xc9n2c08.png"};

// The error_code overload keeps a missing suite folder from throwing. The list is sorted so test
// names come in a stable order.
std::vector<std::string> PngSuiteFiles() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kPngSuite, error))
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");  // one test that reports the missing suite
  return names;
}

class PngSuiteTest : public testing::TestWithParam<std::string> {};

// Order matters: the undefined colour types begin with x but decode, so they are checked before
// the rule that every other x file except kOnlyBadCrc must fail.
TEST_P(PngSuiteTest, DecodesLikeLibpngOrFails) {
  const std::string& name = GetParam();
  if (name.empty()) GTEST_SKIP() << "PngSuite not found at " << kPngSuite << "; its tests are skipped";
  std::string bytes = ReadFile(kPngSuite / name);
  PngImage image;
  int result = Decode(bytes, image);
  if (kUndefinedColourType.contains(name)) {
    ASSERT_EQ(result, png_Ok);
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 32u);
    EXPECT_EQ(image.channels, 1);
    EXPECT_EQ(image.paletteFlag, 0);
    return;
  }
  if (name[0] == 'x' && !kOnlyBadCrc.contains(name)) {
    EXPECT_NE(result, png_Ok);
    return;
  }
  ASSERT_EQ(result, png_Ok);
  bool ignoreCrc = kOnlyBadCrc.contains(name);
  // Compared twice: raw samples against libpng's Samples decode, then the loader's intensities
  // against those computed from libpng's 8-bit decode.
  LibpngPicture samples = LibpngDecode(bytes, LibpngOutput::Samples, ignoreCrc);
  ASSERT_TRUE(samples.ok);
  EXPECT_EQ(image.width, samples.width);
  EXPECT_EQ(image.height, samples.height);
  EXPECT_EQ(image.channels, samples.channels);
  EXPECT_TRUE(image.pixels == samples.pixels) << "samples differ from libpng's";
  LibpngPicture eightBit = LibpngDecode(bytes, LibpngOutput::EightBit, ignoreCrc);
  ASSERT_TRUE(eightBit.ok);
  EXPECT_TRUE(Intensities(image) == ExpectedIntensities(eightBit)) << "intensities differ";
}

INSTANTIATE_TEST_SUITE_P(Png, PngSuiteTest, testing::ValuesIn(PngSuiteFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Test names are the file names up to the first dot; the empty
                           // placeholder becomes "missing".
                           std::string name = info.param.substr(0, info.param.find('.'));
                           return name.empty() ? std::string("missing") : name;
                         });

// ---- Result codes of written files ----------------------------------------------------------

std::string WithByteChanged(std::string bytes, size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// Puts the signature, then the chunks as given, with no checks, so cases can build out-of-order or
// malformed sequences.
std::string Png(const std::vector<std::string>& chunks) {
  std::string bytes = kPngSignature;
  for (const std::string& chunk : chunks) bytes += chunk;
  return bytes;
}

const std::string kIend = PngChunk("IEND", "");
std::string Idat(const std::string& data) { return PngChunk("IDAT", data); }

// A zlib stream with one final stored block of the rows, its length complement given.
std::string StoredStream(const std::string& data, uint16_t complement) {
  std::string block = "\x01" + std::string{char(data.size() & 0xff), char(data.size() >> 8)} +
                      std::string{char(complement & 0xff), char(complement >> 8)} + data;
  return ZlibAround(block);
}

// A fixed-code block whose first code copies from distance 1 before any byte was written.
std::string DistanceTooFarBack() {
  BitWriter bits;
  bits.Put(1, 1);      // final
  bits.Put(1, 2);      // fixed codes
  bits.PutCode(1, 7);  // 257: length 3
  bits.PutCode(0, 5);  // distance 1
  bits.PutCode(0, 7);  // 256: end of block
  return ZlibAround(bits.Bytes());
}

// Takes CMF and FLG as given, without computing the check bits, so bad headers can be built.
std::string ZlibHeader(uint8_t cmf, uint8_t flg, const std::string& rest) {
  return std::string{char(cmf), char(flg)} + rest;
}

// FLG completing CMF to a multiple of 31, with the preset-dictionary bit as given.
uint8_t CheckedFlg(uint8_t cmf, bool dictionary) {
  uint8_t flg = dictionary ? 0x20 : 0;
  flg = uint8_t(flg + (31 - (cmf * 256 + flg) % 31) % 31);
  return flg;
}

struct ResultCase {
  const char* name;
  std::string bytes;
  int result;
};

// stream is zlib-wrapped, and deflate drops its 2-byte header and 4-byte Adler-32 so the cases can
// put other headers around the same data.
std::vector<ResultCase> ResultCases() {
  std::string stream = ZlibStream(kRgbRows);
  std::string deflate = stream.substr(2, stream.size() - 6);
  std::string rgbIdat = Idat(stream);
  std::string indexedHeader = PngHeader(2, 1, 8, 3);
  std::string greyHeader = PngHeader(2, 1, 8, 0);
  std::string oneRow = Scanlines({std::string("\x01\x02", 2)});
  std::string oneRowStream = ZlibStream(oneRow);
  std::string badCrc = kRgbPng;
  // Signature 8, IHDR length 4, type 4 and 13 data bytes put IHDR's CRC at offset 29. IEND is 12
  // bytes long, so size - 13 is the last byte of IDAT's CRC.
  badCrc[8 + 8 + 13] ^= 0x55;              // IHDR's CRC
  badCrc[badCrc.size() - 12 - 1] ^= 0x55;  // IDAT's CRC
  std::string badAdler = Png({kRgbHeader, Idat(stream.substr(0, stream.size() - 1) + char(~stream.back())), kIend});
  // Some worked cases: TooFewScanlines keeps only the first 7-byte scanline; 0x88 asks for a 2^16
  // window, above deflate's 32K; RepeatPastTheLengths repeats 2 x 138 = 276 zeros where only 258
  // lengths are declared; and the signature is accepted at offset 0 or 128 but not 127.
  return {
      // Accepted
      {"PlainFile", kRgbPng, png_Ok},
      {"After128ByteHeader", std::string(128, 'Q') + kRgbPng, png_Ok},
      {"WrongCrcs", badCrc, png_Ok},
      {"WrongAdler32", badAdler, png_Ok},
      {"UnknownCriticalChunk", Png({kRgbHeader, PngChunk("abCd", "xyz"), rgbIdat, kIend}), png_Ok},
      {"UnknownAncillaryChunk", Png({kRgbHeader, PngChunk("abcd", "xyz"), rgbIdat, kIend}), png_Ok},
      {"IdatAfterTheStreamEnded", Png({kRgbHeader, rgbIdat, Idat("garbage"), kIend}), png_Ok},
      {"DataAfterLastScanline", Png({kRgbHeader, Idat(ZlibStream(kRgbRows + "more")), kIend}), png_Ok},
      {"StreamOverManyIdats",
       Png({kRgbHeader, Idat(stream.substr(0, 1)), Idat(""), Idat(stream.substr(1, 3)), Idat(stream.substr(4)), kIend}),
       png_Ok},
      {"UnlistedZtxtWithOtherMethod",
       Png({kRgbHeader, PngChunk("zTXt", std::string("Comment\0\1xx", 11)), rgbIdat, kIend}), png_Ok},
      {"IndexedDepth16",
       Png({PngHeader(1, 1, 16, 3), PngChunk("PLTE", "abc"), Idat(ZlibStream(std::string(3, '\0'))), kIend}), png_Ok},
      // Not a PNG
      {"NoSignature", "GIF89a" + std::string(200, '\0'), png_Refused},
      {"TooShortForSignature", "\x89PNG", png_Refused},
      {"SignatureAfter127Bytes", std::string(127, 'Q') + kRgbPng, png_Refused},
      {"ChunkTypeWithDigit", Png({kRgbHeader, PngChunk("ab1d", ""), rgbIdat, kIend}), png_Refused},
      // IHDR
      {"TruecolourDepth4", Png({PngHeader(2, 2, 4, 2), rgbIdat, kIend}), png_Refused},
      {"GreyAlphaDepth2", Png({PngHeader(2, 2, 2, 4), rgbIdat, kIend}), png_Refused},
      {"RgbaDepth1", Png({PngHeader(2, 2, 1, 6), rgbIdat, kIend}), png_Refused},
      // An undefined type whose bits say truecolour (colour 2, no palette 1) is truecolour there too.
      {"TruecolourBitsDepth1", Png({PngHeader(8, 3, 1, 0x7a), rgbIdat, kIend}), png_Refused},
      {"Depth3", Png({PngHeader(2, 2, 3, 0), rgbIdat, kIend}), png_Refused},
      {"Depth32", Png({PngHeader(2, 2, 32, 2), rgbIdat, kIend}), png_Refused},
      {"CompressionMethod1", Png({WithByteChanged(kRgbHeader, 8 + 10, 1), rgbIdat, kIend}), png_Refused},
      {"FilterMethod1", Png({WithByteChanged(kRgbHeader, 8 + 11, 1), rgbIdat, kIend}), png_Refused},
      {"InterlaceMethod2", Png({WithByteChanged(kRgbHeader, 8 + 12, 2), rgbIdat, kIend}), png_Refused},
      {"IhdrOf12Bytes", Png({PngChunk("IHDR", kRgbHeader.substr(8, 12)), rgbIdat, kIend}), png_Refused},
      {"FileEndsInIhdr", Png({kRgbHeader.substr(0, 8 + 6)}), png_Truncated},
      // Other chunks
      {"EmptyPalette", Png({indexedHeader, PngChunk("PLTE", "ab"), Idat(oneRowStream), kIend}), png_Refused},
      {"FileEndsInPalette", Png({indexedHeader, PngChunk("PLTE", "abcdef").substr(0, 12)}), png_Truncated},
      {"ShortGama", Png({kRgbHeader, PngChunk("gAMA", "abc"), rgbIdat, kIend}), png_Refused},
      {"ShortChrm", Png({kRgbHeader, PngChunk("cHRM", std::string(31, 'a')), rgbIdat, kIend}), png_Refused},
      {"ShortPhys", Png({kRgbHeader, PngChunk("pHYs", std::string(8, 'a')), rgbIdat, kIend}), png_Refused},
      {"ShortOffs", Png({kRgbHeader, PngChunk("oFFs", std::string(8, 'a')), rgbIdat, kIend}), png_Refused},
      {"ShortTrnsTruecolour", Png({kRgbHeader, PngChunk("tRNS", std::string(5, 'a')), rgbIdat, kIend}), png_Refused},
      {"ShortTrnsGrey", Png({greyHeader, PngChunk("tRNS", "a"), Idat(oneRowStream), kIend}), png_Refused},
      {"ZtxtTitleWithMethod1", Png({kRgbHeader, PngChunk("zTXt", std::string("Title\0\1xx", 9)), rgbIdat, kIend}),
       png_Refused},
      {"ZtxtTitleBrokenStream",
       Png({kRgbHeader, PngChunk("zTXt", std::string("Title\0\0", 7) + ZlibStream("a title").substr(0, 5)), rgbIdat,
            kIend}),
       png_BadDeflate},
      // Chunk sequence
      {"IendAfterIhdr", Png({kRgbHeader, kIend}), png_NoImageData},
      {"NoIend", Png({kRgbHeader, rgbIdat}), png_Truncated},
      {"FileEndsInChunkHeader", Png({kRgbHeader, rgbIdat, kIend.substr(0, 6)}), png_Truncated},
      {"FileEndsInCrc", Png({kRgbHeader, rgbIdat, kIend.substr(0, 10)}), png_Truncated},
      {"IdatBeforeIhdr", Png({rgbIdat, kRgbHeader, kIend}), png_NoPicture},
      {"Width0", Png({PngHeader(0, 2, 8, 2), rgbIdat, kIend}), png_NoPicture},
      {"Height0", Png({PngHeader(2, 0, 8, 2), rgbIdat, kIend}), png_NoPicture},
      {"TooFewScanlines", Png({kRgbHeader, Idat(ZlibStream(kRgbRows.substr(0, 7))), kIend}), png_NoPicture},
      // Image data
      {"DataRunsIntoIend", Png({kRgbHeader, Idat(stream.substr(0, stream.size() / 2)), kIend}), png_BadDeflate},
      {"DataRunsIntoOtherChunk",
       Png({kRgbHeader, Idat(stream.substr(0, 8)), PngChunk("tEXt", "a\0b"), Idat(stream.substr(8)), kIend}),
       png_BadDeflate},
      {"NoAdler32", Png({kRgbHeader, Idat(stream.substr(0, stream.size() - 4)), kIend}), png_BadDeflate},
      {"FileEndsInIdat", Png({kRgbHeader, Idat(stream).substr(0, 20)}), png_Truncated},
      {"ZlibMethod7", Png({kRgbHeader, Idat(ZlibHeader(0x77, CheckedFlg(0x77, false), deflate)), kIend}),
       png_BadZlibHeader},
      {"ZlibWindow64K", Png({kRgbHeader, Idat(ZlibHeader(0x88, CheckedFlg(0x88, false), deflate)), kIend}),
       png_BadZlibHeader},
      {"ZlibPresetDictionary", Png({kRgbHeader, Idat(ZlibHeader(0x78, CheckedFlg(0x78, true), deflate)), kIend}),
       png_BadZlibHeader},
      {"ZlibCheckBits", Png({kRgbHeader, Idat(ZlibHeader(0x78, 0x02, deflate)), kIend}), png_BadZlibHeader},
      {"StoredLengthNotComplement",
       Png({kRgbHeader, Idat(StoredStream(kRgbRows, uint16_t(~kRgbRows.size() ^ 1))), kIend}), png_BadDeflate},
      {"StoredLengthComplement", Png({kRgbHeader, Idat(StoredStream(kRgbRows, uint16_t(~kRgbRows.size()))), kIend}),
       png_Ok},
      {"ReservedBlockType", Png({kRgbHeader, Idat(ZlibAround("\x07")), kIend}), png_BadDeflateCode},
      {"DistanceBeforeStart", Png({kRgbHeader, Idat(DistanceTooFarBack()), kIend}), png_BadDeflate},
      {"OversubscribedLiteralCode",
       Png({kRgbHeader, Idat(ZlibAround(DynamicBlock({1, 2}, std::vector<LengthSymbol>(258, {1, 0, 0})))), kIend}),
       png_BadDeflateCode},
      {"OversubscribedCodeLengthCode",
       Png({kRgbHeader, Idat(ZlibAround(DynamicBlock({1, 2, 18}, std::vector<LengthSymbol>(258, {1, 0, 0})))), kIend}),
       png_BadDeflateCode},
      {"RepeatPastTheLengths",
       Png({kRgbHeader, Idat(ZlibAround(DynamicBlock({1, 18}, {{18, 7, 127}, {18, 7, 127}}))), kIend}), png_BadDeflate},
  };
}

class PngResultTest : public testing::TestWithParam<ResultCase> {};

// Each case checks only the result code; the samples of accepted files are checked in the test
// that follows.
TEST_P(PngResultTest, GivesItsResultCode) {
  PngImage image;
  EXPECT_EQ(Decode(GetParam().bytes, image), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Png, PngResultTest, testing::ValuesIn(ResultCases()),
                         [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

// The test looks for length, type and data of IHDR without its CRC, so WrongCrcs counts among the
// cases that must still yield kRgbSamples.
TEST(PngReadTest, PrefixedAndDamagedFilesGiveThePlainSamples) {
  PngImage plain, prefixed;
  ASSERT_EQ(Decode(kRgbPng, plain), png_Ok);
  ASSERT_EQ(Decode(std::string(128, '\0') + kRgbPng, prefixed), png_Ok);
  EXPECT_EQ(Bytes(plain.pixels), kRgbSamples);
  EXPECT_EQ(Bytes(prefixed.pixels), kRgbSamples);
  for (const ResultCase& c : ResultCases()) {
    if (c.result != png_Ok || c.bytes.find(kRgbHeader.substr(0, 8 + 13)) == std::string::npos) continue;
    PngImage image;
    Decode(c.bytes, image);
    EXPECT_EQ(Bytes(image.pixels), kRgbSamples) << c.name;
  }
}

// The stream stops one byte after IEND's CRC, so of the five bytes of "after", four stay unread.
TEST(PngReadTest, ReadsOneBytePastIendAndNoMore) {
  std::string bytes = kRgbPng + "after";
  File file = MemoryFile(bytes);
  PngImage image;
  ASSERT_EQ(png_Read(file.get(), image), png_Ok);
  EXPECT_EQ(std::ftell(file.get()), long(kRgbPng.size() + 1));
}

// ---- Samples --------------------------------------------------------------------------------

struct SampleCase {
  const char* name;
  std::string bytes;
  std::string samples;
  int channels;
};

std::vector<SampleCase> SampleCases() {
  // Four palette entries, all 0x40. Only their presence matters here, because indexed samples
  // decode as indices.
  std::string palette = PngChunk("PLTE", std::string(12, '\x40'));
  // 3 x 3 truecolour, pixel (x, y) = (10y + x, 100 + x, 200 + y), plain and Adam7.
  std::string samples3x3;
  std::vector<std::string> rows3x3(3);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) rows3x3[y] += std::string{char(10 * y + x), char(100 + x), char(200 + y)};
  for (const std::string& row : rows3x3) samples3x3 += row;
  auto pixel = [&](int x, int y) { return rows3x3[y].substr(3 * x, 3); };
  // Adam7 passes of a 3 x 3 picture: 1 (0,0); 4 (2,0); 5 (0,2) (2,2); 6 (1,0) / (1,2); 7 rows 1.
  std::string adam7 = Scanlines({pixel(0, 0)}) + Scanlines({pixel(2, 0)}) + Scanlines({pixel(0, 2) + pixel(2, 2)}) +
                      Scanlines({pixel(1, 0), pixel(1, 2)}) + Scanlines({rows3x3[1]});
  // The same with the up filter: the first scanline of every pass sees an all-zero line above.
  std::string adam7Up = Scanlines({pixel(0, 0)}, 2) + Scanlines({pixel(2, 0)}, 2) +
                        Scanlines({pixel(0, 2) + pixel(2, 2)}, 2) +
                        Scanlines({pixel(1, 0), Minus(pixel(1, 2), pixel(1, 0))}, 2) + Scanlines({rows3x3[1]}, 2);
  // Larger than the first 1 MB of a memory stream.
  std::string big;
  // 700 x 600 x 3 = 1,260,000 sample bytes, more than 1,048,576.
  std::vector<std::string> bigRows(600);
  for (int y = 0; y < 600; y++)
    for (int x = 0; x < 700 * 3; x++) bigRows[y] += char((x * 7 + y * 13) ^ (x >> 3));
  for (const std::string& row : bigRows) big += row;
  // Worked samples: 0xa5 0x80 at depth 1 are the bits 1010010110 of a 10-pixel row, each 1 scaled
  // to 0xff; 0x1b at depth 2 gives 0..3, times 85; at depth 4, 1, 15 and 7 times 17 give 0x11,
  // 0xff and 0x77; the first-row average adds 5 and 10 to make 20 and 30.
  return {
      {"Grey1BitPartialByte", SimplePng(PngHeader(10, 1, 1, 0), Scanlines({"\xa5\x80"})),
       std::string("\xff\0\xff\0\0\xff\0\xff\xff\0", 10), 1},
      {"Grey2Bit", SimplePng(PngHeader(4, 1, 2, 0), Scanlines({"\x1b"})), std::string("\0\x55\xaa\xff", 4), 1},
      {"Grey4Bit", SimplePng(PngHeader(3, 1, 4, 0), Scanlines({"\x1f\x70"})), std::string("\x11\xff\x77", 3), 1},
      {"Indexed2Bit", SimplePng(PngHeader(4, 1, 2, 3), Scanlines({"\x1b"}), palette), std::string("\0\1\2\3", 4), 1},
      {"IndexedWithoutPaletteIsGrey", SimplePng(PngHeader(4, 1, 2, 3), Scanlines({"\x1b"})),
       std::string("\0\x55\xaa\xff", 4), 1},
      {"PaletteAfterDataIsIgnored", Png({PngHeader(4, 1, 2, 3), Idat(ZlibStream(Scanlines({"\x1b"}))), palette, kIend}),
       std::string("\0\x55\xaa\xff", 4), 1},
      {"Indexed16Bit", SimplePng(PngHeader(2, 1, 16, 3), Scanlines({"\x01\x02\x03\x04"}), palette), "\x01\x02\x03\x04",
       1},
      {"Grey16BitAlpha", SimplePng(PngHeader(1, 1, 16, 4), Scanlines({"\x12\x34\x56\x78"})), "\x12\x34\x56\x78", 2},
      {"Rgba8", SimplePng(PngHeader(1, 1, 8, 6), Scanlines({"\x01\x02\x03\x04"})), "\x01\x02\x03\x04", 4},
      {"Plain3x3", SimplePng(PngHeader(3, 3, 8, 2), Scanlines(rows3x3)), samples3x3, 3},
      {"Adam7of3x3", SimplePng(PngHeader(3, 3, 8, 2, 1), adam7), samples3x3, 3},
      {"Adam7UpFilterStartsEachPassFromZero", SimplePng(PngHeader(3, 3, 8, 2, 1), adam7Up), samples3x3, 3},
      // Grey 10, 20, 30 on a first scanline: up adds 0, average adds half the left byte, Paeth the left byte.
      {"FirstRowUp", SimplePng(PngHeader(3, 1, 8, 0), Scanlines({"\x0a\x14\x1e"}, 2)), "\x0a\x14\x1e", 1},
      {"FirstRowAverage", SimplePng(PngHeader(3, 1, 8, 0), Scanlines({"\x0a\x0f\x14"}, 3)), "\x0a\x14\x1e", 1},
      {"FirstRowPaeth", SimplePng(PngHeader(3, 1, 8, 0), Scanlines({"\x0a\x0a\x0a"}, 4)), "\x0a\x14\x1e", 1},
      {"FilterTypeAbove4IsNone",
       SimplePng(kRgbHeader, Scanlines({kRgbSamples.substr(0, 6)}, 5) + Scanlines({kRgbSamples.substr(6)}, 255)),
       kRgbSamples, 3},
      {"MoreThanOneMegabyte", SimplePng(PngHeader(700, 600, 8, 2), Scanlines(bigRows)), big, 3},
      // The colour types the PNG standard leaves unused decode by their bits (palette 1, colour 2,
      // alpha 4): type 1 is indexed, types 5 and 7 indexed with alpha, two channels. Without a
      // palette the picture is grey, and grey samples below depth 8 are scaled.
      {"ColourType1", SimplePng(PngHeader(2, 1, 8, 1), Scanlines({"\x05\x06"})), "\x05\x06", 1},
      {"ColourType5", SimplePng(PngHeader(2, 1, 8, 5), Scanlines({"\x05\xff\x06\x80"})), "\x05\xff\x06\x80", 2},
      {"ColourType7", SimplePng(PngHeader(1, 1, 8, 7), Scanlines({"\x05\xff"})), "\x05\xff", 2},
      {"ColourType5Depth4", SimplePng(PngHeader(2, 1, 4, 5), Scanlines({"\x12"})), "\x11\x22", 2},
  };
}

class PngSampleTest : public testing::TestWithParam<SampleCase> {};

// Checks the channel count as well as the bytes, so a decode with the right bytes in the wrong
// layout still fails.
TEST_P(PngSampleTest, DecodesToItsSamples) {
  PngImage image;
  ASSERT_EQ(Decode(GetParam().bytes, image), png_Ok);
  EXPECT_EQ(image.channels, GetParam().channels);
  EXPECT_TRUE(Bytes(image.pixels) == GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(Png, PngSampleTest, testing::ValuesIn(SampleCases()),
                         [](const testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

// Without a palette, both flags and the count are cleared, and the 2-bit indices load as scaled
// grey: 0, 85, 170, 255.
TEST(PngReadTest, IndexedWithoutPaletteBecomesGrey) {
  PngImage image;
  ASSERT_EQ(Decode(SimplePng(PngHeader(4, 1, 2, 3), Scanlines({"\x1b"})), image), png_Ok);
  EXPECT_EQ(image.paletteFlag, 0);
  EXPECT_EQ(image.colourFlag, 0);
  EXPECT_EQ(image.paletteCount, 0);
  EXPECT_EQ(Intensities(image), (std::vector<uint8_t>{0, 85, 170, 255}));
}

// Every filter type at every filter distance (grey 8 and 16, grey + alpha 8, truecolour 8 and 16,
// RGBA 16), written by libpng, with and without interlacing.
TEST(PngReadTest, UndoesEveryFilterAtEveryDistance) {
  // bytesPerPixel must equal depth / 8 times the channels of the colour type; the samples buffer
  // is sized from it.
  struct Format {
    int depth, colourType, bytesPerPixel;
  } formats[] = {{8, 0, 1}, {16, 0, 2}, {8, 4, 2}, {8, 2, 3}, {8, 6, 4}, {16, 2, 6}, {16, 6, 8}};
  int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
  // An odd width and height give the Adam7 passes uneven sizes, some with a single column or row.
  const uint32_t width = 11, height = 9;
  for (const Format& format : formats) {
    std::string samples;
    // An arbitrary pattern with no short period, so each filter has to reconstruct varied
    // differences.
    for (uint32_t i = 0; i < width * height * uint32_t(format.bytesPerPixel); i++)
      samples += char((i * 37 + (i / 5) * 11) ^ (i >> 4));
    for (int filter : filters)
      for (int interlace : {0, 1}) {
        PngImage image;
        std::string bytes = LibpngEncode(width, height, format.depth, format.colourType, interlace, filter, samples);
        ASSERT_EQ(Decode(bytes, image), png_Ok);
        EXPECT_TRUE(Bytes(image.pixels) == samples) << "depth " << format.depth << " colour type " << format.colourType
                                                    << " filter " << filter << " interlace " << interlace;
      }
  }
}

// ---- Ancillary chunks -----------------------------------------------------------------------

TEST(PngReadTest, KeepsAncillaryValues) {
  // Values to trace: gAMA 45455 reads as 0.45455; oFFs stores -5 as unsigned but keeps it signed;
  // only the keywords Title and Author, spelled exactly so, are kept, whether from tEXt or from a
  // decompressed zTXt.
  std::string chunks =
      PngChunk("gAMA", BigEndian32(45455)) +
      PngChunk("cHRM", BigEndian32(31270) + BigEndian32(32900) + BigEndian32(64000) + BigEndian32(33000) +
                           BigEndian32(30000) + BigEndian32(60000) + BigEndian32(15000) + BigEndian32(6000)) +
      PngChunk("pHYs", BigEndian32(2835) + BigEndian32(2836) + "\x01") +
      PngChunk("oFFs", BigEndian32(uint32_t(-5)) + BigEndian32(7) + "\x01") +
      PngChunk("sCAL", std::string("\x02"
                                   "1.5\0"
                                   "0.25",
                                   9)) +
      PngChunk("tRNS", BigEndian16(1) + BigEndian16(2) + BigEndian16(3)) +
      PngChunk("tEXt", std::string("Title\0A title", 13)) + PngChunk("tEXt", std::string("Comment\0ignored", 15)) +
      PngChunk("tEXt", std::string("author\0wrong case", 17)) +
      PngChunk("zTXt", std::string("Author\0\0", 8) + ZlibStream("Someone")) +
      PngChunk("tEXt", std::string("Software\0", 9));
  PngImage image;
  ASSERT_EQ(Decode(SimplePng(kRgbHeader, kRgbRows, chunks), image), png_Ok);
  EXPECT_DOUBLE_EQ(image.gamma, 45455 * 0.00001);
  EXPECT_EQ(image.chromaticities, (std::array<uint32_t, 8>{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}));
  EXPECT_EQ(image.physicalX, 2835u);
  EXPECT_EQ(image.physicalY, 2836u);
  EXPECT_EQ(image.physicalUnit, 1);
  EXPECT_EQ(image.offsetX, -5);
  EXPECT_EQ(image.offsetY, 7);
  EXPECT_EQ(image.offsetUnit, 1);
  EXPECT_EQ(image.scaleUnit, 2);
  EXPECT_DOUBLE_EQ(image.scaleWidth, 1.5);
  EXPECT_DOUBLE_EQ(image.scaleHeight, 0.25);
  EXPECT_EQ(image.transparencyFlag, 1);
  EXPECT_EQ(image.transparencyKey, (std::array<uint16_t, 3>{1, 2, 3}));
  EXPECT_EQ(image.text[png_Title], "A title");
  EXPECT_EQ(image.text[png_Author], "Someone");
  EXPECT_EQ(image.text[png_Copyright], "");
  EXPECT_EQ(image.text[png_Software], "");
  EXPECT_EQ(image.text[png_Source], "");
}

// 14 bytes hold 4 whole entries, and the last 2 bytes are dropped. Entries past the count read as
// zero. The tRNS alpha covers entries 0 and 1, the rest of the count gets 255, and anything beyond
// it 0.
TEST(PngReadTest, KeepsPaletteAndItsAlpha) {
  std::string palette = PngChunk("PLTE",
                                 "\x01\x02\x03\x04\x05\x06\x07\x08\x09"
                                 "extra");  // 14 bytes: 4 entries
  std::string alpha = PngChunk("tRNS", "\x10\x20");
  PngImage image;
  ASSERT_EQ(Decode(SimplePng(PngHeader(1, 1, 8, 3), Scanlines({std::string(1, '\0')}), palette + alpha), image),
            png_Ok);
  EXPECT_EQ(image.paletteCount, 4);
  EXPECT_EQ(image.palette[1], (std::array<uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(image.palette[3], (std::array<uint8_t, 3>{'e', 'x', 't'}));
  EXPECT_EQ(image.palette[4], (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(image.transparencyFlag, 1);
  EXPECT_EQ(image.paletteAlpha[0], 0x10);
  EXPECT_EQ(image.paletteAlpha[1], 0x20);
  EXPECT_EQ(image.paletteAlpha[2], 255);
  EXPECT_EQ(image.paletteAlpha[3], 255);
  EXPECT_EQ(image.paletteAlpha[4], 0);
}

// The decoder resets the record before filling it: title and gamma go back to empty and zero, and
// the pixels become the 2 x 2 x 3 = 12 new samples.
TEST(PngReadTest, ClearsTheRecordFirst) {
  PngImage image;
  image.text[png_Title] = "old";
  image.gamma = 2;
  image.pixels.assign(10, 1);
  ASSERT_EQ(Decode(kRgbPng, image), png_Ok);
  EXPECT_EQ(image.text[png_Title], "");
  EXPECT_EQ(image.gamma, 0);
  EXPECT_EQ(image.pixels.size(), 12u);
}

// ---- Writing ------------------------------------------------------------------------------

// What the encoder writes, read back by the decoder: every layout, a palette, the sRGB mark.
TEST(PngEncodeTest, WritesWhatTheDecoderReadsBack) {
  // Words pixels are 0xRRGGBB values, read from high byte to low: 0x010203 becomes 1, 2, 3, and
  // 0x000080 becomes 0, 0, 128.
  const std::array<std::array<uint8_t, 3>, 3> palette = {{{1, 2, 3}, {250, 128, 0}, {9, 8, 7}}};
  const std::vector<uint8_t> grey = {0, 9, 255, 128, 7, 1};  // 3 x 2
  const std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const std::vector<uint32_t> words = {0x010203, 0xfffefd, 0x000080, 0x123456, 0xabcdef, 0x00ff00};
  struct {
    const char* name;
    pngw_Layout layout;
    const uint8_t* pixels;
    int colourType;
    std::vector<uint8_t> samples;
  } cases[] = {
      {"grey", pngw_Layout::Grey, grey.data(), 0, grey},
      {"indexed", pngw_Layout::Indexed, indices.data(), 3, indices},
      {"rgb", pngw_Layout::Rgb, rgb.data(), 2, rgb},
      {"words", pngw_Layout::Words, reinterpret_cast<const uint8_t*>(words.data()), 2,
       {1, 2, 3, 255, 254, 253, 0, 0, 128, 0x12, 0x34, 0x56, 0xab, 0xcd, 0xef, 0, 255, 0}},
  };
  for (const auto& c : cases) {
    std::string bytes;
    ASSERT_TRUE(pngw_Encode({.width = 3, .height = 2, .layout = c.layout, .pixels = c.pixels,
                             .palette = palette, .srgb = c.layout == pngw_Layout::Words, .zlibLevel = 9},
                            bytes))
        << c.name;
    PngImage image;
    ASSERT_EQ(Decode(bytes, image), png_Ok) << c.name;
    // No layout writes alpha, so the palette and colour flags rebuild the colour type: 0, 2 or 3.
    EXPECT_EQ(image.paletteFlag + 2 * image.colourFlag, c.colourType) << c.name;
    EXPECT_EQ(image.pixels, c.samples) << c.name;
    EXPECT_EQ(bytes.find("sRGB") != std::string::npos, c.layout == pngw_Layout::Words) << c.name;
    if (c.layout == pngw_Layout::Indexed) {
      EXPECT_EQ(image.paletteCount, 3);
      EXPECT_EQ(image.palette[1], palette[1]);
    }
  }
}

// Each refused picture must leave the output string empty, even though it started as "old", and
// must create no file.
TEST(PngEncodeTest, RefusesWhatItCannotWriteAndLeavesNoFile) {
  const uint8_t pixel = 0;
  const std::array<std::array<uint8_t, 3>, 1> palette = {};
  struct {
    const char* name;
    pngw_Picture picture;
  } cases[] = {
      {"no width", {.width = 0, .height = 1, .pixels = &pixel}},
      {"negative height", {.width = 1, .height = -1, .pixels = &pixel}},
      {"no pixels", {.width = 1, .height = 1}},
      {"indexed without a palette", {.width = 1, .height = 1, .layout = pngw_Layout::Indexed, .pixels = &pixel}},
      {"larger than a PNG can be", {.width = 1, .height = int32_t(0x7fffffff), .pixels = &pixel, .palette = palette}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::string bytes = "old";
    EXPECT_FALSE(pngw_Encode(c.picture, bytes)) << c.name;
    EXPECT_EQ(bytes, "") << c.name;
    EXPECT_FALSE(pngw_WriteFile(c.picture, dir.File("refused.png"))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir.File("refused.png"))) << c.name;
  }
  const uint8_t one[1] = {5};
  EXPECT_FALSE(pngw_WriteFile({.width = 1, .height = 1, .pixels = one}, dir.File("no/such/folder.png")));
}

// ---- Loading pictures from the archive ------------------------------------------------------

class PictureTest : public testing::Test {
 protected:
  // Stdout is captured so that whatever dat_InitFileSystem prints stays out of the test output.
  void Open(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto path = dir_.Write("tarnu.dat", MakeArchive(entries));
    testing::internal::CaptureStdout();
    dat_InitFileSystem(path.c_str());
    testing::internal::GetCapturedStdout();
  }
  // The loaded intensities, or "none".
  static std::string Load(const char* name, int32_t* width = nullptr) {
    Bitmap* bitmap = bmp_Load(name);
    if (!bitmap) return "none";
    if (width) *width = bitmap->width;
    std::string pixels(bitmap->pixels, bitmap->pixels + size_t(bitmap->width) * size_t(bitmap->height));
    bmp_Destroy(bitmap);
    return pixels;
  }
  TempDir dir_;
};

// Channels are weighed differently by picture kind: palette red, green and blue give 29, 149 and
// 76, truecolour 76, 149 and 29. The 16-bit files are read by their high bytes, and
// grey-plus-alpha keeps the grey 0x42 and drops the alpha.
TEST_F(PictureTest, WeighsColoursByPictureKind) {
  std::string redGreenBlue("\xff\0\0\0\xff\0\0\0\xff", 9);
  Open({
      {"indexed.png",
       SimplePng(PngHeader(3, 1, 8, 3), Scanlines({std::string("\0\1\2", 3)}), PngChunk("PLTE", redGreenBlue))},
      {"truecolour.png", SimplePng(PngHeader(3, 1, 8, 2), Scanlines({redGreenBlue}))},
      {"rgba16.png", SimplePng(PngHeader(1, 1, 16, 6), Scanlines({"\xff\x01\x00\x02\x00\x03\x00\x04"s}))},
      {"grey16.png", SimplePng(PngHeader(2, 1, 16, 0), Scanlines({"\x12\xff\xab\x00"s}))},
      {"greyalpha.png", SimplePng(PngHeader(1, 1, 8, 4), Scanlines({"\x42\x00"s}))},
      {"white.png", SimplePng(PngHeader(1, 1, 8, 2), Scanlines({"\xff\xff\xff"}))},
  });
  struct {
    const char* name;
    std::string intensities;
  } cases[] = {
      {"indexed.png", "\x1d\x95\x4c"},     // 29, 149, 76
      {"truecolour.png", "\x4c\x95\x1d"},  // 76, 149, 29
      {"rgba16.png", "\x4c"},
      {"grey16.png", "\x12\xab"},
      {"greyalpha.png", "\x42"},
      {"white.png", "\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(Load(c.name), c.intensities) << c.name;
}

// Logo.PNG is found as logo.png and loads as red, green, blue, white, that is 76, 149, 29, 255.
// The other entries fail as a missing name, IEND straight after IHDR, text that is not a PNG, and
// a picture too wide.
TEST_F(PictureTest, FindsEntriesIgnoringCaseAndGivesNoneOnFailure) {
  // One pixel wider than a bitmap may be: none, not the request error a bitmap that size would be.
  std::string wide = SimplePng(PngHeader(bmp_MaxSide + 1, 1, 8, 0), Scanlines({std::string(bmp_MaxSide + 1, '\x7f')}));
  Open({{"Logo.PNG", kRgbPng}, {"broken.png", Png({kRgbHeader, kIend})}, {"notpng", "text"}, {"wide.png", wide}});
  int32_t width = 0;
  EXPECT_EQ(Load("logo.png", &width), "\x4c\x95\x1d\xff");
  EXPECT_EQ(width, 2);
  EXPECT_EQ(Load("missing.png"), "none");
  EXPECT_EQ(Load("broken.png"), "none");
  EXPECT_EQ(Load("NOTPNG"), "none");
  EXPECT_EQ(Load("wide.png"), "none");
}

}  // namespace
