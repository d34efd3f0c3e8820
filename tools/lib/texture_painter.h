// The texture painter: pictures for the 3D render modes painted from short recipes of drawing
// operations (data/textures/textures.txt), written as the TGA files of the OpenGL mode and the
// 3DF files of the Glide mode.
//
// Recipe file: a texture starts with "texture NAME SIZE [HEIGHT]" (a power of two; NAME may hold
// one '*', replaced by each theatre digit the tool is given: the terrain tiles); the lines after
// it, up to the next texture, paint it in order, each over what is there ('#' starts a comment).
// Coordinates and sizes are fractions of the area painted (0..1, y from the top); colours are
// R G B A from 0 to 255. Operations:
//   fill R G B A                        the whole area
//   noise PERIOD OCTAVES AMOUNT SEED    brightness times 1 + AMOUNT x (noise -1..1); the noise
//                                       repeats across the area (tiles join without a seam)
//   patches PERIOD SEED LEVEL R G B A   the colour where the noise is above LEVEL (-1..1):
//                                       camouflage, fields, woods
//   blobs COUNT SEED RMIN RMAX SOFT R G B A   round spots at random places (wrapping round)
//   disc X Y RADIUS SOFT R G B A        a round spot; SOFT the fraction of its radius that fades
//   ring X Y RADIUS WIDTH R G B A       a circle line
//   rect X0 Y0 X1 Y1 R G B A            a rectangle
//   gradient Y0 Y1 R G B A R G B A      from the first colour at Y0 to the second at Y1
//   glow X Y RADIUS R G B A R G B A     from the first colour at the centre to the second at RADIUS
//   lines h|v SPACING WIDTH R G B A     lines across the area every SPACING
//   dashes X Y0 Y1 LENGTH GAP WIDTH R G B A   a dashed vertical line
//   windows COLUMNS ROWS MARGIN R G B A a grid of windows
//   speckle DENSITY SEED R G B A        single pixels at random
//   gamma EXPONENT                      every colour c becomes 255 x (c / 255) ^ EXPONENT
//   text X Y HEIGHT R G B A TEXT...     centred on X, Y
//   cell NAME K | cell all              what follows paints the K-th cell (from 0) of the
//                                       entries of NAME in the texture table, or the whole
//                                       picture again
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PaintedPicture {
  int32_t width = 0, height = 0;
  std::vector<float> rgba;  // 4 per pixel, rows from the top, 0..255
  bool HasAlpha() const;
};

struct TextureRecipe {
  std::string name;
  int32_t width = 0, height = 0;
  std::vector<std::string> lines;  // the operations, comments and blank lines left out
  int32_t firstLine = 0;           // for messages
};

// Splits a recipe file into textures; names with '*' are made once per theatre digit. False
// with `error` ("LINE: ...") for a texture line that is not "texture NAME SIZE [HEIGHT]" with
// powers of two from 1 to 2048.
bool ParseTextureRecipes(const std::string& text, const std::vector<int>& theatres,
                         std::vector<TextureRecipe>* recipes, std::string* error);

// Paints one texture. `fontPath` is the face of the text operation (read only when used). False
// with `error` for an unknown operation or wrong arguments.
bool PaintTexture(const TextureRecipe& recipe, const std::string& fontPath,
                  PaintedPicture* picture, std::string* error);

// The picture at half its size (each pixel the mean of four), at least 1 x 1.
PaintedPicture HalfSize(const PaintedPicture& picture);

// The files of the two 3D modes: an uncompressed TGA (24-bit, or 32-bit when the picture has
// alpha; rows from the bottom), and a 3DF file (RGB565, or ARGB4444 with alpha) with every
// level of detail down to 1 x 1.
std::vector<uint8_t> EncodeTga(const PaintedPicture& picture);
std::vector<uint8_t> Encode3df(const PaintedPicture& picture);
