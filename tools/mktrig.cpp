// mktrig <folder>: writes the trigonometric table members SIN, TAN and ATAN into <folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "trig_tables.h"

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mktrig <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } members[] = {
      {"SIN", SineMemberBytes()},
      {"TAN", TanMemberBytes()},
      {"ATAN", AtanMemberBytes()},
  };
  for (const auto& m : members) {
    const std::string path = folder + "/" + m.name;
    if (!WriteBytes(path, m.bytes)) {
      std::fprintf(stderr, "mktrig: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
