// dump3d [--check] [--units] [--archive ARCHIVE] <database>...: prints each ".3D" database (its
// models, their levels of detail and polygon groups). A database is a file, or with --archive a
// member of that data archive. --check also checks each against the content rules (--units: map-
// object unit names allowed, as in theatre databases) and fails when any rule is broken.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_opening.h"
#include "db3d_dump.h"
#include "model_compiler.h"
#include "obj_reader.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"

namespace {

bool ReadMember(const std::string& name, std::vector<uint8_t>* bytes) {
  const uint32_t size = GetArchiveMemberSize(name.c_str());
  void* block = size ? LoadArchiveMember(name.c_str()) : nullptr;
  if (block == nullptr) return false;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  bytes->assign(p, p + size);
  FreeBlock(block);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  CheckOptions options;
  std::string archive;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) check = true;
    else if (std::strcmp(argv[i], "--units") == 0) options.allowUnitNames = true;
    else if (std::strcmp(argv[i], "--archive") == 0 && i + 1 < argc) archive = argv[++i];
    else names.push_back(argv[i]);
  }
  if (names.empty()) {
    std::fprintf(stderr, "usage: dump3d [--check] [--units] [--archive ARCHIVE] <database>...\n");
    return 2;
  }
  // The archive may lie at any path: its 47-character limit is for names inside it.
  std::string why;
  if (!archive.empty() && !OpenArchiveInItsFolder(archive, &why)) {
    std::fprintf(stderr, "dump3d: cannot open the archive %s: %s\n", archive.c_str(), why.c_str());
    return 1;
  }
  int status = 0;
  for (const std::string& name : names) {
    std::vector<uint8_t> bytes;
    std::string text;
    const bool read = archive.empty() ? ReadTextFile(name, &text) : ReadMember(name, &bytes);
    if (archive.empty()) bytes.assign(text.begin(), text.end());
    if (!read) {
      std::fprintf(stderr, "dump3d: cannot read %s\n", name.c_str());
      status = 1;
      continue;
    }
    DbDatabase database;
    std::string error;
    if (!DecodeObjectDatabase(bytes, &database, &error)) {
      std::fprintf(stderr, "dump3d: %s: %s\n", name.c_str(), error.c_str());
      status = 1;
      continue;
    }
    std::fputs(DumpObjectDatabase(database).c_str(), stdout);
    if (check) {
      std::vector<std::string> faults;
      if (!CheckDatabase(database, options, &faults)) {
        for (const std::string& f : faults) std::fprintf(stderr, "dump3d: %s: %s\n", name.c_str(), f.c_str());
        status = 1;
      }
    }
  }
  if (!archive.empty()) CloseArchive();
  return status;
}
