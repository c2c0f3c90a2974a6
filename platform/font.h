// The built-in 5 x 7 bitmap font: one glyph for every printable ASCII character (32..126), for
// text the program draws over pictures and charts. Lower case stands 5 rows high on the capitals'
// baseline; g j p q y have a 3-row body and their tails below it. A glyph is 7 rows top first, each
// a 5-bit mask whose bit 4 is the leftmost column. Text is drawn into 32-bit 0x00RRGGBB pixel rows,
// clipped to the buffer; a character outside 32..126 is drawn as a hollow 5 x 7 box.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int font_kWidth = 5;    // font pixels of a glyph, across
inline constexpr int font_kHeight = 7;   // and down
inline constexpr int font_kAdvance = 6;  // font pixels from one character to the next

using font_Rows = std::array<uint8_t, font_kHeight>;

// The glyph of a character; nullptr for a space and for a character outside 32..126.
const font_Rows* font_Glyph(char c);

// The width in pixels of text drawn at scale: from the left of its first glyph to the right of its
// last, (characters * 6 - 1) * scale; 0 for no text.
int64_t font_TextWidth(std::string_view text, int scale);

// What is drawn under the text so that it stays legible over any picture.
enum class font_Backdrop : uint8_t {
  None,
  Shadow,  // the glyphs once more in the backdrop colour, one font pixel right and one down
  Box,     // a filled box over the text's cells and one font pixel of margin on every side
};

struct font_Style {
  uint32_t colour = 0xffffff;  // 0x00RRGGBB
  int scale = 1;               // screen pixels per font pixel; below 1 nothing is drawn
  font_Backdrop backdrop = font_Backdrop::None;
  uint32_t backdropColour = 0x000000;
};

// A target: height rows of width 0x00RRGGBB words, pitch words from one row to the next.
struct font_Target {
  uint32_t* pixels;
  int width, height, pitch;
};

// Draws text with the top left of its first glyph at (x, y), one line (no line breaks), clipped to
// the target; (x, y) may lie anywhere, also outside it.
void font_Draw(const font_Target& target, int x, int y, std::string_view text, const font_Style& style);
