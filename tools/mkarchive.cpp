// mkarchive <manifest> <archive>: packs the files that the manifest lists into a data archive.
// Each line of the manifest is "NAME PATH": the member name, one space, and the file's path
// (which may itself hold spaces). Empty lines are skipped.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive_writer.h"

namespace {

bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkarchive <manifest> <archive>\n");
    return 2;
  }
  std::ifstream manifest(argv[1]);
  if (!manifest) {
    std::fprintf(stderr, "mkarchive: cannot read %s\n", argv[1]);
    return 1;
  }
  ArchiveWriter writer;
  std::string line;
  int lineNumber = 0;
  while (std::getline(manifest, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos || space + 1 >= line.size()) {
      std::fprintf(stderr, "mkarchive: %s:%d: expected \"NAME PATH\"\n", argv[1], lineNumber);
      return 1;
    }
    const std::string name = line.substr(0, space);
    const std::string path = line.substr(space + 1);
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, &bytes)) {
      std::fprintf(stderr, "mkarchive: %s:%d: cannot read %s\n", argv[1], lineNumber, path.c_str());
      return 1;
    }
    std::string error;
    if (!writer.Add(name, std::move(bytes), &error)) {
      std::fprintf(stderr, "mkarchive: %s:%d: %s\n", argv[1], lineNumber, error.c_str());
      return 1;
    }
  }
  std::string error;
  if (!writer.WriteFile(argv[2], &error)) {
    std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
