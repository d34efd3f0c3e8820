// Fuzzes the trigonometric tables as the flight start loads them from the archive: an input is
// one of the three members (its first byte says which), the other two being the game's own. A
// member that is not its table's shape is refused; tables that load are used the way the
// simulation and the renderer use them (every angle, arctangents of extreme components, the
// rotations of large vectors) without any overflow.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed inputs there and exits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "file_output.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"
#include "platform/vector_math.h"
#include "trig_tables.h"

namespace {

const char* const kMembers[3] = {"SIN", "TAN", "ATAN"};
std::vector<uint8_t> gGood[3];
std::string gFolder, gPath;

void Remove() {
  std::remove(gPath.c_str());
  rmdir(gFolder.c_str());
}

int WriteSeeds(const std::string& folder) {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t which = 0; which < 3; ++which) {
    std::vector<uint8_t> seed = {which};
    seed.insert(seed.end(), gGood[which].begin(), gGood[which].end());
    seeds.push_back(seed);
  }
  std::vector<uint8_t> steep = {0};
  steep.insert(steep.end(), gGood[0].begin(), gGood[0].end());
  steep[1 + 2 * 4095] = 0x7f;  // past one
  seeds.push_back(steep);
  seeds.push_back({1, 0, 0, 0, 1});  // a member far too short
  return WriteSeedFiles(folder, seeds) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gGood[0] = SineMemberBytes();
  gGood[1] = TanMemberBytes();
  gGood[2] = AtanMemberBytes();
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  gFolder = MakeScratchFolder("fuzz-trig");
  if (gFolder.empty()) std::abort();
  gPath = gFolder + "/t.dat";
  std::atexit(Remove);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int which = data[0] % 3;
  ArchiveWriter writer;
  std::string error;
  for (int m = 0; m < 3; ++m) {
    const std::vector<uint8_t> member =
        m == which ? std::vector<uint8_t>(data + 1, data + size) : gGood[m];
    if (!member.empty() && !writer.Add(kMembers[m], member, &error)) std::abort();
  }
  if (!writer.WriteFile(gPath, &error) || !OpenArchive(gPath.c_str())) std::abort();
  if (LoadTrigTables(uint32_t(size))) {
    if (gSineTable[4096] != 16384 || TrigTablesProblem()[0] != '\0') std::abort();
    int64_t sum = 0;
    for (int32_t angle = -70000; angle < 70000; angle += 7) {
      sum += FixedSin(angle) + FixedCos(angle) + FixedTan(angle & 16383);
    }
    const int32_t extremes[] = {0, 1, -1, 32767, -32768, 2147483647, -2147483647 - 1, 65536};
    for (int32_t y : extremes) {
      for (int32_t x : extremes) sum += FixedAtan2(y, x);
    }
    const Angles3 turns[] = {{0, 0, 0}, {16384, 8192, 49152}, {65535, 32768, 12345}};
    for (const Angles3& turn : turns) {
      Vector3 out;
      RotateVectorScaled(&out, Vector3{2000000000, -2000000000, 2000000000}, turn);
      InverseRotateVectorScaled(&out, out, turn);
      sum += out.x;
    }
    if (sum == 42) std::printf(" ");  // keeps the work from being optimised away
  } else if (TrigTablesProblem()[0] == '\0') {
    std::abort();  // a refusal always says why
  }
  FreeTrigTables();
  CloseArchive();
  return 0;
}
