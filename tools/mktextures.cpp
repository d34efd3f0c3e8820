// mktextures <recipes> <font> <game folder> <theatre digit>...: paints every texture of the
// recipe file (texture_painter.h) and writes it into the game folder four times: "Textures HRO/"
// and "Textures LRO/" (TGA, OpenGL; the low-resolution set at half the size) and "Textures HRG/"
// and "Textures LRG/" (3DF, Glide). Names with '*' are painted once per theatre digit (the
// terrain tiles TTEX<digit><tile>). Fails when the recipes lack a texture that a flight needs:
// every named entry of the texture table, the eight squadron textures, and tile 1 of each
// theatre (the one missing tiles fall back to).
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "file_output.h"
#include "graphics/texture_table.h"
#include "obj_reader.h"
#include "texture_painter.h"

namespace {

constexpr int kSquadrons = 8;

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mktextures <recipes> <font> <game folder> <theatre digit>...\n");
    return 2;
  }
  std::vector<int> theatres;
  for (int i = 4; i < argc; ++i) {
    char* end = nullptr;
    const long d = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || d < 0 || d > 9) {
      std::fprintf(stderr, "mktextures: theatre %s is not a digit\n", argv[i]);
      return 2;
    }
    theatres.push_back(int(d));
  }
  std::string text, error;
  if (!ReadTextFile(argv[1], &text)) {
    std::fprintf(stderr, "mktextures: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<TextureRecipe> recipes;
  if (!ParseTextureRecipes(text, theatres, &recipes, &error)) {
    std::fprintf(stderr, "mktextures: %s:%s\n", argv[1], error.c_str());
    return 1;
  }
  std::set<std::string> made;
  for (const TextureRecipe& r : recipes) {
    if (!made.insert(r.name).second) {
      std::fprintf(stderr, "mktextures: %s:%d: %s painted twice\n", argv[1], r.firstLine,
                   r.name.c_str());
      return 1;
    }
  }
  std::set<std::string> needed;
  for (int32_t e = kFirstNamedTexture; e <= kLastNamedTexture; ++e) {
    if (gTextureTable[e].name != nullptr) needed.insert(gTextureTable[e].name);
  }
  for (int s = 0; s < kSquadrons; ++s) needed.insert("SQUAD" + std::to_string(s));
  for (int d : theatres) needed.insert("TTEX" + std::to_string(d) + "01");
  for (const std::string& name : needed) {
    if (made.count(name) == 0) {
      std::fprintf(stderr, "mktextures: no recipe for %s, which every flight loads\n",
                   name.c_str());
      return 1;
    }
  }

  const std::string game = argv[3];
  const std::string folders[4] = {"Textures HRO", "Textures LRO", "Textures HRG", "Textures LRG"};
  for (const std::string& f : folders) {
    if (!MakeFolder(game + "/" + f)) {
      std::fprintf(stderr, "mktextures: cannot make %s/%s\n", game.c_str(), f.c_str());
      return 1;
    }
  }
  for (const TextureRecipe& r : recipes) {
    PaintedPicture high;
    if (!PaintTexture(r, argv[2], &high, &error)) {
      std::fprintf(stderr, "mktextures: %s:%d: %s\n", argv[1], r.firstLine, error.c_str());
      return 1;
    }
    const PaintedPicture low = HalfSize(high);
    const std::string base = "/" + r.name;
    if (!WriteBinaryFile(game + "/" + folders[0] + base + ".TGA", EncodeTga(high), &error) ||
        !WriteBinaryFile(game + "/" + folders[1] + base + ".TGA", EncodeTga(low), &error) ||
        !WriteBinaryFile(game + "/" + folders[2] + base + ".3df", Encode3df(high), &error) ||
        !WriteBinaryFile(game + "/" + folders[3] + base + ".3df", Encode3df(low), &error)) {
      std::fprintf(stderr, "mktextures: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
