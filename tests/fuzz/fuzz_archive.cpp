// Fuzzes the data archive reader: any file opens or fails cleanly, and every member that it
// lists sizes and loads (or fails) without reading out of bounds.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed archives there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "file_output.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"

namespace {

std::string gInputFolder;
std::string gInputPath;

void RemoveInput() {
  std::remove(gInputPath.c_str());
  rmdir(gInputFolder.c_str());
}

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  {
    ArchiveWriter writer;
    std::string error;
    writer.Add("SIN", std::vector<uint8_t>(64, 0x40), &error);
    writer.Add("PDB000", {1, 2, 3, 4, 5, 6, 7, 8}, &error);
    writer.Add("ABCDEFGHIJKL", {9, 9, 9}, &error);
    writer.Add("SND0001", {}, &error);
    seeds.push_back(writer.Build());
  }
  {
    ArchiveWriter writer;
    std::string error;
    writer.SetVersion(767);
    writer.Add("X", {'x'}, &error);
    seeds.push_back(writer.Build());
  }
  {
    std::vector<RawArchiveEntry> entries(3);
    std::memcpy(entries[0].name, "DUP", 3);
    entries[0].offset = kArchiveHeadBytes;
    entries[0].size = 4;
    std::memcpy(entries[1].name, "DUP", 3);
    entries[1].offset = kArchiveHeadBytes + 2;
    entries[1].size = 100;  // past the end
    std::memcpy(entries[2].name, "WRAP", 4);
    entries[2].offset = 0xfffffff0u;
    entries[2].size = 0x20;
    std::vector<uint8_t> file = EncodeArchiveHead(kArchiveVersion, 3, entries);
    file.insert(file.end(), {'a', 'b', 'c', 'd'});
    seeds.push_back(file);
  }
  seeds.push_back(std::vector<uint8_t>(kArchiveHeadBytes - 1, 0));
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  host::Init(host::Backend::Headless);
  // A short absolute path: the reader refuses paths of more than 47 characters.
  gInputFolder = MakeScratchFolder("fuzz");
  if (gInputFolder.empty()) std::abort();
  gInputPath = gInputFolder + "/a.dat";
  std::atexit(RemoveInput);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteBinaryFile(gInputPath, data, size)) std::abort();
  if (!OpenArchive(gInputPath.c_str())) {
    if (gArchiveDirectory != nullptr) std::abort();
    return 0;
  }
  if (OpenArchive(gInputPath.c_str())) std::abort();  // a second open must fail
  GetArchiveVersion();
  const uint32_t count = gArchiveDirectory->count;
  if (count > uint32_t(kArchiveMaxMembers)) std::abort();
  for (uint32_t i = 0; i < count; ++i) {
    char name[kArchiveNameLength + 1] = {};
    std::memcpy(name, gArchiveDirectory->entries[i].name, kArchiveNameLength);
    const uint32_t memberSize = GetArchiveMemberSize(name);
    auto* block = static_cast<uint8_t*>(LoadArchiveMember(name));
    if (block != nullptr) {
      // The whole block must be there: touch its last byte.
      volatile uint8_t last = block[memberSize - 1];
      (void)last;
      FreeBlock(block);
    }
  }
  for (const char* name : {"SIN", "TAN", "ATAN", "PDB000", "", "ABCDEFGHIJKLMNOP"}) {
    FreeBlock(LoadArchiveMember(name));
  }
  FreeBlock(LoadNumberedArchiveMember("PDB000", 12));
  if (!CloseArchive() || gArchiveDirectory != nullptr) std::abort();
  return 0;
}
