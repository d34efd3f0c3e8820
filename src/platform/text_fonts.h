// Text of the shell and the editor: a current text style (font id, size, weight, an optional
// clip rectangle), a cache of the fonts made for it, text drawn at a point or word-wrapped into
// a box, the numbered lines of "TEXT/strings.txt" and whole text files.
//
// Font ids: 1 the fixed-pitch face ("Courier New"), 2 the proportional sans-serif face ("MS Sans
// Serif"), any other the system's default face; the host layer finds the machine's faces that
// stand for them. Sizes are points at 96 dots per inch: 8, 9, 10 and 12 points are 11, 12, 13
// and 16 pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/draw_port.h"

constexpr int32_t kScreenDpi = 96;
constexpr int32_t kFontCacheSize = 10;
// The narrow cut of the interface face (id 2), for a name its field is too short for.
constexpr uint32_t kNarrowFontId = 102;

// The current text style.
extern uint32_t gTextFontId;
extern int32_t gTextPointSize;
extern int32_t gTextHeight;  // negative: the character height in pixels
extern uint8_t gTextBold;
extern uint8_t gTextClip;
extern DrawRect gTextClipRect;  // screen coordinates

void SetTextFontId(uint32_t id);
// height = -(points x 96 / 72), rounded to the nearest pixel.
void SetTextPointSize(int32_t points);
void SetTextBold();
void ClearTextBold();
// |height| + |height| / 4.
int32_t GetTextLineHeight();
// In port coordinates (the port origin is added when the rectangle is set).
void SetTextClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ClearTextClipRect();

// Draws a NUL-terminated string with its top-left at (x, y) of the current port in the current
// style; an opaque background covers the character cells.
void DrawTextString(const char* text, int32_t x, int32_t y, bool transparent, RgbColour textColour,
                    RgbColour backColour);
// The font a one-line text is drawn in to fit `width` pixels (blanks at its end left out): the
// current style's when it fits; else, for the interface face, its narrow cut at the same size,
// then one point smaller; for the fixed-pitch face, which has no narrow cut, the face one and
// then two points smaller. When none fits, the last one tried (the text is then clipped).
int FittingFont(const char* text, int32_t width);
// DrawTextString in FittingFont(text, width), clipped at x + width (and to the clip rectangle
// when one is set).
void DrawTextFitted(const char* text, int32_t x, int32_t y, int32_t width, bool transparent,
                    RgbColour textColour, RgbColour backColour);
// The same text word-wrapped into the box, line i at y + i x GetTextLineHeight(), at most 100
// lines of at most 99 characters.
void DrawWrappedText(const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                     bool transparent, RgbColour textColour, RgbColour backColour);

// Copies line n (from 1) of "TEXT/strings.txt" into the buffer (at most size - 1 characters and
// a NUL), "\r" and "\n" written as a backslash and a letter becoming CR and LF. The buffer is left
// as it was when the file or the line is missing.
void GetStringLine(int32_t n, char* buffer, size_t size);
// Reads a whole text file at a Mac-style path, a CR put before every LF that is neither the first
// character nor already after one, at most size - 1 characters and a NUL. The buffer is left as
// it was when the file can't be opened.
void ReadTextFile(const char* path, char* buffer, size_t size);
// The face name of a font id ("Courier New", "MS Sans Serif"; "" for the default face).
const char* FontFaceName(uint32_t id);

// The font cache, shared with the edit fields: the host font for (id, height, bold), made on
// first use. With 10 fonts held, the one used longest ago makes room. 0 when no face exists.
int FindOrCreateFont(uint32_t id, int32_t height, bool bold);
// The font of the current style.
int CurrentStyleFont();
void DeleteCachedFonts();
int32_t FontCacheCount();
// How many fonts the cache has made since start (tests check reuse).
uint32_t FontsCreated();
// Cell height of a host font (ascent + descent), 0 without one.
int32_t FontCellHeight(int font);

// A run of text on a context at a screen point in a host font; clipped to `clip` (screen
// coordinates) when given. 8-bit targets get sharp-edged letters in the nearest colour.
void DrawTextRun(DrawContext& dc, int font, const char* text, size_t length, int32_t x,
                 int32_t y, const DrawRect* clip, bool transparent, RgbColour textColour,
                 RgbColour backColour);
int32_t TextRunWidth(int font, const char* text, size_t length);
