/*
 * Draws text at positions relative to the current port, using a small cache of host fonts, and
 * reads text files for the callers. The style setters only change globals; a drawing call turns
 * them into a font at the moment it runs, so the style has to be set first. The string drawing
 * functions add the port origin once and pass target coordinates to DrawTextRun, which clips and
 * writes the pixels. The two file readers load the file again on each call and leave the caller's
 * buffer untouched when it cannot be opened.
 */
#include "platform/text_fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/fonts.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/mac_paths.h"
#include "platform/text_wrap.h"

uint32_t gTextFontId = 2;
int32_t gTextPointSize = 9;
int32_t gTextHeight = -12;
uint8_t gTextBold = 0;
uint8_t gTextClip = 0;
// Held in target coordinates, with the port origin already added; it counts only while gTextClip
// is set.
DrawRect gTextClipRect{0, 0, 0, 0};

namespace {

constexpr int32_t kWrappedLines = 100;
constexpr size_t kWrappedLineChars = 99;
constexpr const char* kStringsFile = "TEXT/strings.txt";

struct FontCacheEntry {
  uint32_t fontId = 0;
  int32_t height = 0;
  uint8_t bold = 0;
  int font = 0;
  uint64_t lastUse = 0;
};

// The first `count` entries are in use. `clock` rises with each hit and each insertion, so the
// smallest lastUse marks the font unused for longest. `created` counts fonts opened and is not
// reset when the cache is emptied.
struct FontCache {
  FontCacheEntry entries[kFontCacheSize];
  int32_t count = 0;
  uint64_t clock = 0;
  uint32_t created = 0;
};
FontCache gFonts;

host::FontFamily FamilyOf(uint32_t id) {
  // This test comes first and overrides the id, the narrow one included. The first try of
  // FittingFont for font 2 then opens the same face at the same size, and only its second try is
  // smaller.
  if (IsJapaneseCodePage()) return host::FontFamily::Default;
  if (id == 1) return host::FontFamily::FixedPitch;
  if (id == 2) return host::FontFamily::SansSerif;
  if (id == kNarrowFontId) return host::FontFamily::NarrowSans;
  return host::FontFamily::Default;
}

// Mixes the three low bytes one by one; adding 127 rounds to the nearest value. With 10 under, 200
// over and alpha 64 the sum is 14,710, which gives 58 where plain division would give 57. A mixed
// colour has a zero top byte, while the two ends return their colour unchanged.
uint32_t Blend(uint32_t under, uint32_t over, uint32_t alpha) {
  if (alpha >= 255) return over;
  if (alpha == 0) return under;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
    out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
  }
  return out;
}

// `opened` tells a missing file from an empty one, since both return no bytes.
std::vector<uint8_t> ReadSmallFile(const std::string& path, bool* opened) {
  std::vector<uint8_t> bytes;
  *opened = false;
  std::FILE* file = OpenGameFile(path.c_str());
  if (file == nullptr) return bytes;
  *opened = true;
  uint8_t chunk[8192];
  size_t got;
  // Texts of the shell are small; a file of more than 4 MB is read no further.
  while (bytes.size() < (size_t(4) << 20) && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(file);
  return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Style

void SetTextFontId(uint32_t id) { gTextFontId = id; }

void SetTextPointSize(int32_t points) {
  gTextPointSize = points;
  // The classic multiply-divide rounds half away from zero.
  const int64_t product = int64_t(points) * kScreenDpi;
  // The sign is split off because integer division cuts towards zero. At 96 dots per inch, 9
  // points give (864 + 36) / 72 = 12, stored as -12.
  const int64_t pixels = product >= 0 ? (product + 36) / 72 : -((-product + 36) / 72);
  gTextHeight = -int32_t(pixels);
}

void SetTextBold() { gTextBold = 1; }
void ClearTextBold() { gTextBold = 0; }

int32_t GetTextLineHeight() {
  const int32_t h = gTextHeight < 0 ? -gTextHeight : gTextHeight;
  // A quarter of the height is added as spacing, rounded down: 12 gives 15.
  return h + h / 4;
}

void SetTextClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The origin is added now, not when text is drawn, so a later change of port or origin does not
  // move the rectangle.
  const PortPoint o = GetPortOrigin(gCurrentPort);
  gTextClipRect = DrawRect{left + o.x, top + o.y, right + o.x, bottom + o.y};
  gTextClip = 1;
}

void ClearTextClipRect() { gTextClip = 0; }

const char* FontFaceName(uint32_t id) {
  if (IsJapaneseCodePage()) return "MS Gothic";
  if (id == 1) return "Courier New";
  if (id == 2) return "MS Sans Serif";
  return "";
}

// ---------------------------------------------------------------------------------------------
// Font cache

int FindOrCreateFont(uint32_t id, int32_t height, bool bold) {
  // The key keeps the sign of the height: -12 and 12 are separate entries, although the host is
  // asked for 12 pixels in both cases.
  const uint8_t b = bold ? 1 : 0;
  for (int32_t i = 0; i < gFonts.count; ++i) {
    FontCacheEntry& e = gFonts.entries[i];
    if (e.fontId == id && e.height == height && e.bold == b) {
      e.lastUse = ++gFonts.clock;
      return e.font;
    }
  }
  const int32_t pixels = height < 0 ? -height : height;
  const int font = host::OpenFont(FamilyOf(id), pixels, bold);
  // A failed open is not cached and costs no other font its place; the next call tries again.
  if (font == 0) return 0;
  ++gFonts.created;
  int32_t slot = gFonts.count;
  // A full cache closes its least recently used font. A handle kept by a caller can therefore go
  // stale after later calls with other styles, so it is fetched again for each drawing.
  if (gFonts.count == kFontCacheSize) {
    slot = 0;
    for (int32_t i = 1; i < gFonts.count; ++i) {
      if (gFonts.entries[i].lastUse < gFonts.entries[slot].lastUse) slot = i;
    }
    host::CloseFont(gFonts.entries[slot].font);
  } else {
    ++gFonts.count;
  }
  gFonts.entries[slot] = FontCacheEntry{id, height, b, font, ++gFonts.clock};
  return font;
}

int CurrentStyleFont() { return FindOrCreateFont(gTextFontId, gTextHeight, gTextBold != 0); }

// Handles given out earlier are closed here; the next drawing call opens its font anew.
void DeleteCachedFonts() {
  for (int32_t i = 0; i < gFonts.count; ++i) host::CloseFont(gFonts.entries[i].font);
  gFonts.count = 0;
}

int32_t FontCacheCount() { return gFonts.count; }
uint32_t FontsCreated() { return gFonts.created; }

int32_t FontCellHeight(int font) {
  host::FontMetrics m{};
  return host::GetFontMetrics(font, &m) ? m.height : 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing

int32_t TextRunWidth(int font, const char* text, size_t length) {
  return host::MeasureText(font, text, length);
}

void DrawTextRun(DrawContext& dc, int font, const char* text, size_t length, int32_t x,
                 int32_t y, const DrawRect* clip, bool transparent, RgbColour textColour,
                 RgbColour backColour) {
  if (font == 0 || text == nullptr || length == 0 || !dc.Valid()) return;
  const DrawTarget& t = dc.Target();
  host::TextMask mask;
  if (!host::RenderText(font, text, length, t.pixels8 != nullptr, &mask)) return;
  // (x, y) is the top left corner of the mask, not a baseline, and an opaque background covers
  // just the mask's rectangle.
  DrawRect area{x, y, x + mask.width, y + mask.height};
  if (clip != nullptr) {
    area.left = std::max(area.left, clip->left);
    area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right);
    area.bottom = std::min(area.bottom, clip->bottom);
  }
  const uint32_t fg = SurfaceColour(textColour);
  const uint32_t bg = SurfaceColour(backColour);
  // The limits of the target apply even without a clip. A clip that misses the text leaves an
  // empty range, and nothing is drawn.
  for (int32_t py = std::max(area.top, 0); py < std::min(area.bottom, t.height); ++py) {
    for (int32_t px = std::max(area.left, 0); px < std::min(area.right, t.width); ++px) {
      // The mask is indexed from x and y, not from the clipped area: with x at 10 and a clip
      // starting at 14, the first pixel drawn reads column 4.
      const uint32_t a = mask.coverage[size_t(py - y) * size_t(mask.width) + size_t(px - x)];
      if (transparent && a == 0) continue;
      // An 8-bit target gets no mixed colours: coverage from 128 up takes the text colour,
      // anything less the background or nothing.
      if (t.pixels8 != nullptr) {
        if (a >= 128) {
          dc.Put(px, py, fg);
        } else if (!transparent) {
          dc.Put(px, py, bg);
        }
        continue;
      }
      // Only transparent text has to read the target; opaque text blends against its own
      // background colour.
      const uint32_t under = transparent ? dc.Get(px, py) : bg;
      dc.Put(px, py, Blend(under, fg, a));
    }
  }
}

void DrawTextString(const char* text, int32_t x, int32_t y, bool transparent, RgbColour textColour,
                    RgbColour backColour) {
  if (text == nullptr) return;
  // Only the text position needs the origin here, as SetTextClipRect has already moved the clip.
  const PortPoint o = GetPortOrigin(gCurrentPort);
  DrawContext dc;
  DrawTextRun(dc, CurrentStyleFont(), text, std::strlen(text), x + o.x, y + o.y,
              gTextClip ? &gTextClipRect : nullptr, transparent, textColour, backColour);
}

// Returns the first font in which the text fits, or the last one opened when none does, so the
// caller still has to clip. Fonts other than 1 and 2 come back as they are.
int FittingFont(const char* text, int32_t width) {
  int font = CurrentStyleFont();
  if (text == nullptr || (gTextFontId != 1 && gTextFontId != 2)) return font;
  // Blanks at the end show nothing (some labels are padded with them).
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  if (TextRunWidth(font, text, length) <= width) return font;
  const int32_t pixels = gTextHeight < 0 ? -gTextHeight : gTextHeight;
  // The interface face: its narrow cut at the style's size, then a point smaller (the rounding
  // of SetTextPointSize). The fixed-pitch face has no narrow cut: it takes one and two points
  // less.
  const bool narrowCut = gTextFontId == 2;
  // At 12 pixels, font 2 tries the narrow face at 12 and then 11, while font 1 tries its own face
  // at 11 and then 10.
  const int32_t tries[2] = {narrowCut ? pixels : pixels - 1, narrowCut ? pixels - 1 : pixels - 2};
  for (const int32_t h : tries) {
    if (h < 1) break;
    const int smaller = FindOrCreateFont(narrowCut ? kNarrowFontId : gTextFontId, -h, gTextBold != 0);
    // When a smaller font cannot be opened, the last one that could be is kept.
    if (smaller == 0) break;
    font = smaller;
    if (TextRunWidth(font, text, length) <= width) break;
  }
  return font;
}

void DrawTextFitted(const char* text, int32_t x, int32_t y, int32_t width, bool transparent,
                    RgbColour textColour, RgbColour backColour) {
  if (text == nullptr || width <= 0) return;
  const int font = FittingFont(text, width);
  const PortPoint o = GetPortOrigin(gCurrentPort);
  // Only the sides limit the text at first; top and bottom are left practically open until a set
  // clip rectangle narrows them.
  DrawRect clip{x + o.x, std::numeric_limits<int32_t>::min() / 2, x + o.x + width,
                std::numeric_limits<int32_t>::max() / 2};
  if (gTextClip) {
    clip.left = std::max(clip.left, gTextClipRect.left);
    clip.top = std::max(clip.top, gTextClipRect.top);
    clip.right = std::min(clip.right, gTextClipRect.right);
    clip.bottom = std::min(clip.bottom, gTextClipRect.bottom);
  }
  DrawContext dc;
  // The whole text is drawn, including trailing blanks that FittingFont left out of its measuring;
  // the clip ends them at the given width.
  DrawTextRun(dc, font, text, std::strlen(text), x + o.x, y + o.y, &clip, transparent, textColour,
              backColour);
}

void DrawWrappedText(const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                     bool transparent, RgbColour textColour, RgbColour backColour) {
  (void)height;  // the lines run on below the box, as many as the line store holds
  if (text == nullptr) return;
  const int font = CurrentStyleFont();
  if (font == 0) return;
  const size_t length = std::strlen(text);
  // The lines of an edit field of the box's size: wrapped at its width less the margins.
  const std::vector<WrappedLine> lines = WrapText(font, text, length, width - 2 * kEditTextMargin);
  const int32_t step = GetTextLineHeight();
  const PortPoint o = GetPortOrigin(gCurrentPort);
  DrawContext dc;
  // Lines past the hundredth are dropped, and a line shows at most its first 99 bytes.
  for (size_t i = 0; i < lines.size() && i < size_t(kWrappedLines); ++i) {
    // Only the line's own characters are drawn: an opaque background covers the text, not a
    // row padded out with spaces.
    const size_t shown = std::min(lines[i].length, kWrappedLineChars);
    // The margin narrows the wrapping only; each line still starts at x. With a style height of
    // -12 the step is 15, so the fourth line is drawn at y + 45.
    DrawTextRun(dc, font, text + lines[i].start, shown, x + o.x, y + o.y + int32_t(i) * step,
                gTextClip ? &gTextClipRect : nullptr, transparent, textColour, backColour);
  }
}

// ---------------------------------------------------------------------------------------------
// Text files

void GetStringLine(int32_t n, char* buffer, size_t size) {
  // A number below 1, like a line past the end of the file, leaves the buffer as it was, whereas
  // an empty line that exists sets it to an empty string. Callers that need defined text must fill
  // the buffer beforehand.
  if (buffer == nullptr || size == 0 || n < 1) return;
  bool opened = false;
  const std::vector<uint8_t> bytes = ReadSmallFile(kStringsFile, &opened);
  if (!opened) return;
  size_t at = 0;
  for (int32_t skipped = 0; skipped < n - 1; ++skipped) {
    while (at < bytes.size() && bytes[at] != '\n') ++at;
    if (at >= bytes.size()) return;
    ++at;
  }
  if (at >= bytes.size()) return;
  size_t out = 0;
  while (at < bytes.size() && bytes[at] != '\n' && out + 1 < size) {
    const uint8_t c = bytes[at];
    if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') break;  // CR LF ends it
    // This must come before the backslash test: the second byte of a Shift-JIS character can be
    // 0x5C, the code of a backslash, and would otherwise be taken for the start of an escape.
    if (IsShiftJisLeadByte(c) && at + 1 < bytes.size()) {
      // A double-byte character goes whole or not at all.
      if (out + 2 >= size) break;
      buffer[out++] = char(c);
      buffer[out++] = char(bytes[at + 1]);
      at += 2;
      continue;
    }
    // The two characters of an escape become one control byte; a backslash before anything else is
    // copied as it stands.
    if (c == '\\' && at + 1 < bytes.size() && (bytes[at + 1] == 'r' || bytes[at + 1] == 'n')) {
      buffer[out++] = bytes[at + 1] == 'r' ? '\r' : '\n';
      at += 2;
      continue;
    }
    buffer[out++] = char(c);
    ++at;
  }
  buffer[out] = '\0';
}

void ReadTextFile(const char* path, char* buffer, size_t size) {
  if (path == nullptr || buffer == nullptr || size == 0) return;
  char platformPath[1024];
  if (!TranslateMacPath(platformPath, sizeof platformPath, path)) return;
  bool opened = false;
  const std::vector<uint8_t> bytes = ReadSmallFile(platformPath, &opened);
  if (!opened) return;
  size_t out = 0;
  for (size_t i = 0; i < bytes.size() && out + 1 < size; ++i) {
    const uint8_t c = bytes[i];
    // A newline without a carriage return before it gains one, so the text can grow: A, LF, B
    // becomes four bytes, while CR LF passes unchanged.
    if (c == '\n' && i > 0 && bytes[i - 1] != '\r') {
      buffer[out++] = '\r';
      // The added byte may have used the last free place. With size 3 and the text A, LF, B,
      // copying stops after the carriage return, and the NUL takes the third byte.
      if (out + 1 >= size) break;
    }
    buffer[out++] = char(c);
  }
  buffer[out] = '\0';
}
