// Text faces of the shell and the editor: real fonts of the machine, found by family with
// fontconfig and rendered with FreeType. The game draws its text through these calls; what it
// gets back is the width of a run and a coverage mask of it, which the game's own drawing code
// blends into its surfaces.
//
// Rules of use:
// - Texts are bytes in the Windows-1252 character set (plain ASCII below 0x80); every byte is
//   one character cell.
// - A font is opened once per family, size and weight and kept; every call with a handle that
//   is not open does nothing (measures 0, renders nothing).
// - The same face files give the same pixels on every run: nothing here depends on the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The kinds of face the game asks for.
enum class FontFamily : uint8_t {
  Default,     // the system's general face (DejaVu Sans)
  FixedPitch,  // a typewriter face with the metrics of the classic one (Liberation Mono)
  SansSerif,   // the interface face (Liberation Sans, else DejaVu Sans)
  NarrowSans,  // a narrow cut of it, for names a field is too short for (Liberation Sans
               // Narrow, else the interface face itself)
};

// Opens a face of `family` with an em of `pixelHeight` pixels (1..256), bold or regular.
// Returns a handle above 0, or 0 when no face of the family can be found or read (the reason is
// written to stderr once per family and weight).
int OpenFont(FontFamily family, int pixelHeight, bool bold);
// Closes a handle from OpenFont; 0 and unknown handles are ignored.
void CloseFont(int font);
// How many fonts are open (tests check that fonts are reused).
int OpenFontCount();

struct FontMetrics {
  int32_t ascent;   // pixels above the baseline
  int32_t descent;  // pixels below it
  int32_t height;   // ascent + descent: the height of a character cell
};
bool GetFontMetrics(int font, FontMetrics* metrics);
// The face file a font was opened from (empty for a handle that is not open).
std::string FontFilePath(int font);

// The advance width in pixels of `length` bytes of `text`.
int32_t MeasureText(int font, const char* text, size_t length);
// The x position after each of the first `length` bytes: positions[i] is the width of
// text[0..i]. `positions` gets `length` entries.
void MeasureTextPositions(int font, const char* text, size_t length,
                          std::vector<int32_t>* positions);

// The Unicode code point of a byte of the game's character set (0 for the bytes it leaves
// undefined), and the byte of a code point (-1 when the set has none for it).
uint32_t CharsetCodePoint(unsigned char byte);
int CharsetByte(uint32_t codePoint);

// A rendered run: coverage 0..255 per pixel, `width` x `height`, rows from the top. Pixel (0, 0)
// lies at the top-left corner of the run's first character cell; the mask is as wide as the
// run's advance width and as high as the cell (ink beyond the cell is cut).
struct TextMask {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> coverage;
};
// Renders a run. `monochrome` gives coverage 0 or 255 only (for 8-bit surfaces, where blended
// edges would only find wrong palette colours); otherwise edges are smoothed.
bool RenderText(int font, const char* text, size_t length, bool monochrome, TextMask* mask);

}  // namespace host
