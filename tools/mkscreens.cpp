// mkscreens <font file> <folder>: writes the pause pictures "6408P", "8008P", "10248P" and the
// joystick-programming pictures "6408J", "8008J", "10248J" as run-length pictures of the three
// display sizes. Both are drawn over the frozen flight: everything but a framed banner stays
// transparent, so the paused scene shows round it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

#include "file_output.h"
#include "rle_picture.h"

namespace {

// Draws each picture on an 8-bit Canvas that starts out wholly transparent, then encodes and
// writes it. The two picture functions lay out a banner in fractions of the display size, so one
// layout serves all three sizes, and put text on it with FreeType. Text is rendered in one bit per
// pixel, without smoothing, because a pixel is a palette index and cannot be blended. One face is
// shared by all the drawing, and its pixel size is set anew for each line of text.
constexpr uint8_t kBannerColour = 246;  // the cockpit's panel background
constexpr uint8_t kTextColour = 245;
constexpr uint8_t kFrameColour = 243;

struct Canvas {
  int32_t width, height;
  std::vector<uint8_t> pixels;
  Canvas(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), kRleTransparent) {}
  // Covers x0 to x1 - 1 and y0 to y1 - 1, clipped to the canvas, so a rectangle that is empty or
  // wholly outside draws nothing.
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
    for (int32_t y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y)
      for (int32_t x = x0 < 0 ? 0 : x0; x < x1 && x < width; ++x) pixels[size_t(y) * width + x] = colour;
  }
  // The four bars lie inside the rectangle, so a frame given the same corners as a fill covers its
  // border and does not enlarge it.
  void Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t thickness, uint8_t colour) {
    Fill(x0, y0, x1, y0 + thickness, colour);
    Fill(x0, y1 - thickness, x1, y1, colour);
    Fill(x0, y0, x0 + thickness, y1, colour);
    Fill(x1 - thickness, y0, x1, y1, colour);
  }
};

// Width of `text` in pixels at the face's current size.
int32_t TextWidth(FT_Face face, const std::string& text) {
  int32_t w = 0;
  for (unsigned char c : text) {
    // FreeType gives advances in 1/64 pixel, so 640 >> 6 is 10 pixels.
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) w += int32_t(face->glyph->advance.x >> 6);
  }
  return w;
}

// Draws `text` centred on the line whose baseline is `baseline`.
bool DrawCentred(Canvas& canvas, FT_Face face, int pixels, const std::string& text, int32_t baseline,
                 uint8_t colour) {
  // The size must be set before TextWidth measures, or the text would be centred by the previous
  // size. A width of 0 means the same as the height.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) return false;
  int32_t pen = (canvas.width - TextWidth(face, text)) / 2;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) return false;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      // The pitch is the signed byte distance between rows and may exceed the width; the cast
      // keeps the product signed.
      const uint8_t* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        // One-bit rows hold the leftmost pixel in the top bit: column 10 is in byte 1, shifted
        // down by 5.
        const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col >> 3] >> (7 - (col & 7))) & 1
                                                            : src[col] >= 128;
        if (!on) continue;
        const int32_t x = pen + g->bitmap_left + int32_t(col);
        // bitmap_top counts upwards from the baseline while canvas rows count downwards, hence the
        // subtraction.
        const int32_t y = baseline - g->bitmap_top + int32_t(row);
        if (x >= 0 && x < canvas.width && y >= 0 && y < canvas.height)
          canvas.pixels[size_t(y) * canvas.width + x] = colour;
      }
    }
    pen += int32_t(g->advance.x >> 6);
  }
  return true;
}

bool Write(const Canvas& canvas, const std::string& path) {
  return WriteBinaryFile(path, EncodeRlePicture(canvas.pixels, canvas.width, canvas.height));
}

bool PausePicture(FT_Face face, int32_t width, int32_t height, const std::string& path) {
  Canvas c(width, height);
  // At 640 x 480 the box is 240 x 80 with its corner at (200, 120), the frame is 2 thick, and the
  // two baselines fall at 173 and 188.
  const int32_t boxW = width * 3 / 8, boxH = height / 6;
  const int32_t x0 = (width - boxW) / 2, y0 = height / 3 - boxH / 2;
  c.Fill(x0, y0, x0 + boxW, y0 + boxH, kBannerColour);
  c.Frame(x0, y0, x0 + boxW, y0 + boxH, width / 320, kFrameColour);
  const int big = height / 12, small = height / 40;
  return DrawCentred(c, face, big, "PAUSED", y0 + boxH / 2 + big / 3, kTextColour) &&
         DrawCentred(c, face, small, "Press P to continue", y0 + boxH - small, kTextColour) &&
         Write(c, path);
}

bool ProgrammingPicture(FT_Face face, int32_t width, int32_t height, const std::string& path) {
  Canvas c(width, height);
  const int32_t bandH = height / 10;
  // At 640 x 480 the band covers rows 24 to 71; its two edge lines stay 2 pixels high at each
  // size.
  c.Fill(0, height / 20, width, height / 20 + bandH, kBannerColour);
  c.Fill(0, height / 20, width, height / 20 + 2, kFrameColour);
  c.Fill(0, height / 20 + bandH - 2, width, height / 20 + bandH, kFrameColour);
  const int size = height / 20;
  return DrawCentred(c, face, size, "JOYSTICK BUTTONS", height / 20 + bandH / 2 + size / 3,
                     kTextColour) &&
         Write(c, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkscreens <font file> <folder>\n");
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
    std::fprintf(stderr, "mkscreens: cannot open the face %s\n", argv[1]);
    return 1;
  }
  const std::string folder = argv[2];
  const int32_t sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  bool ok = true;
  for (const auto& s : sizes) {
    const std::string stem = folder + "/" + std::to_string(s[0]) + "8";
    // After a failure the remaining pictures are skipped, but those already written stay.
    ok = ok && PausePicture(face, s[0], s[1], stem + "P") &&
         ProgrammingPicture(face, s[0], s[1], stem + "J");
  }
  // The face goes first, because closing the library would free the face with it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!ok) {
    std::fprintf(stderr, "mkscreens: cannot write the pictures into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
