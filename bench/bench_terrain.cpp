// Terrain questions the simulation asks every step: the ground height with objects, line of
// sight and the segment-against-terrain hit, in time per query; and the load time of the theatre
// map and of the standard objects. The generated theatre of the game folder is used when it is
// there (VESKA_GAME_DIR, else ./game); otherwise a synthetic rolling terrain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "fixtures/db3d_fixture.h"
#include "fixtures/temp_folder.h"
#include "graphics/object_database.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "platform/archive.h"

namespace {

uint8_t RollingCorner(int32_t ix, int32_t iz) {
  return uint8_t(20 + ((ix * 7 + iz * 13) % 40) + ((ix / 16 + iz / 16) % 3) * 20);
}
uint8_t RollingCentre(int32_t ix, int32_t iz) { return RollingCorner(ix, iz); }

std::string GameArchive() {
  const char* folder = std::getenv("VESKA_GAME_DIR");
  const std::string dir = folder != nullptr ? folder : "game";
  const std::string path = dir + "/VeskaDemo.Dat";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "";
  std::fclose(f);
  return path;
}

struct Points {
  std::vector<Vector3> a, b;
  Points() {
    uint32_t state = 2024;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return state >> 8;
    };
    for (int i = 0; i < 1024; ++i) {
      // Within the middle of the map, 10 to 30 thousand feet up; ends a few cells apart.
      const int32_t x = int32_t(0x8000000 + (next() % 0x10000000));
      const int32_t z = int32_t(0x8000000 + (next() % 0x10000000));
      const int32_t y = int32_t(1200000 + next() % 2400000);
      a.push_back({x, y, z});
      b.push_back({x + int32_t(next() % 0x1000000) - 0x800000, int32_t(next() % 400000),
                   z + int32_t(next() % 0x1000000) - 0x800000});
    }
  }
};

const Points& ThePoints() {
  static Points points;
  return points;
}

// The terrain for the query benchmarks, loaded once.
struct World {
  bool theatre = false;
  std::unique_ptr<fixtures::LoadedTerrain> synthetic;
  World() {
    const std::string archive = GameArchive();
    if (!archive.empty() && OpenArchive(archive.c_str())) {
      theatre = LoadTerrainMap(0) == 1;
      LoadObjectDatabase("STDOBJ");
      LoadNumberedDatabase("TDB000", 0);
      CloseArchive();
    }
    if (!theatre) {
      UnloadAllObjectData();
      synthetic = std::make_unique<fixtures::LoadedTerrain>(
          fixtures::BuildTerrain(RollingCorner, RollingCentre));
      AddSyntheticObjects();
    }
  }
  // Boxes standing at half of the query points, so those queries walk a cell list and a tree.
  void AddSyntheticObjects();
};

void World::AddSyntheticObjects() {
  const Points& p = ThePoints();
  std::vector<fixtures::ModelSpec> boxes;
  for (size_t i = 0; i < p.b.size(); i += 2) {
    boxes.push_back(fixtures::BoxModel("BOX", 3000));
    boxes.back().position = {p.b[i].x, p.b[i].y / 2, p.b[i].z};
  }
  const std::vector<uint8_t> image = fixtures::BuildDatabaseImage(boxes);
  ObjectDatabase* db = ParseObjectDatabase(image.data(), image.size(), "BENCH", nullptr);
  if (db == nullptr) return;
  for (Model* m = db->firstModel; m != nullptr; m = m->next) AddModelToCollisionGrid(0, m);
}

World& TheWorld() {
  static World world;
  return world;
}


// Loading from an archive: the theatre map with its work buffers, and STDOBJ. Without the game's
// archive (or without those members in it) a stand-in archive is written: the synthetic map and
// a database of 64 boxes.
struct LoadArchive {
  std::unique_ptr<fixtures::TempFolder> folder;
  std::string path;
  bool game = false;
  LoadArchive() {
    path = GameArchive();
    if (!path.empty() && OpenArchive(path.c_str())) {
      game = GetArchiveMemberSize("TTM000") == kTerrainMapBytes &&
             GetArchiveMemberSize("STDOBJ") > 0;
      CloseArchive();
    }
    if (game) return;
    folder = std::make_unique<fixtures::TempFolder>();
    path = folder->path() + "/bench.dat";
    std::vector<fixtures::ModelSpec> boxes;
    for (int i = 0; i < 64; ++i) {
      boxes.push_back(fixtures::BoxModel("BOX" + std::to_string(i), 100 + i));
      boxes.back().position = {i * 0x100000, 0, i * 0x80000};
    }
    ArchiveWriter writer;
    std::string error;
    writer.Add("TTM000", fixtures::TerrainImage(fixtures::BuildTerrain(RollingCorner, RollingCentre)), &error);
    writer.Add("TTC000", fixtures::ColourImage(4), &error);
    writer.Add("STDOBJ", fixtures::BuildDatabaseImage(boxes), &error);
    writer.WriteFile(path, &error);
  }
};

void BM_LoadTheatreMap(benchmark::State& state) {
  LoadArchive archive;
  if (!OpenArchive(archive.path.c_str())) {
    state.SkipWithError("no archive");
    return;
  }
  for (auto _ : state) {
    FreeTerrainMap();
    if (!LoadTerrainMap(0)) {
      state.SkipWithError("the map does not load");
      break;
    }
  }
  CloseArchive();
  UnloadAllObjectData();
  state.SetLabel(archive.game ? "theatre" : "synthetic");
}
BENCHMARK(BM_LoadTheatreMap)->Unit(benchmark::kMillisecond);

void BM_LoadStandardObjects(benchmark::State& state) {
  LoadArchive archive;
  if (!OpenArchive(archive.path.c_str())) {
    state.SkipWithError("no archive");
    return;
  }
  for (auto _ : state) {
    if (!LoadObjectDatabase("STDOBJ")) {
      state.SkipWithError("STDOBJ does not load");
      break;
    }
    UnloadObjectDatabase(gObjectDatabases);
  }
  CloseArchive();
  UnloadAllObjectData();
  state.SetLabel(archive.game ? "STDOBJ" : "64 boxes");
}
BENCHMARK(BM_LoadStandardObjects)->Unit(benchmark::kMicrosecond);

void BM_GetGroundHeightWithObjects(benchmark::State& state) {
  World& world = TheWorld();
  const Points& p = ThePoints();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetGroundHeightWithObjects(p.b[i++ & 1023], nullptr));
  }
  state.SetLabel(world.theatre ? "theatre" : "synthetic");
}
BENCHMARK(BM_GetGroundHeightWithObjects);

void BM_IsSegmentBlockedByTerrain(benchmark::State& state) {
  World& world = TheWorld();
  const Points& p = ThePoints();
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & 1023;
    benchmark::DoNotOptimize(IsSegmentBlockedByTerrain(p.a[k], p.b[k]));
  }
  state.SetLabel(world.theatre ? "theatre" : "synthetic");
}
BENCHMARK(BM_IsSegmentBlockedByTerrain);

void BM_DoesSegmentHitTerrain(benchmark::State& state) {
  World& world = TheWorld();
  const Points& p = ThePoints();
  size_t i = 0;
  Vector3 hit;
  for (auto _ : state) {
    const size_t k = i++ & 1023;
    benchmark::DoNotOptimize(DoesSegmentHitTerrain(&hit, p.a[k], p.b[k]));
  }
  state.SetLabel(world.theatre ? "theatre" : "synthetic");
}
BENCHMARK(BM_DoesSegmentHitTerrain);

}  // namespace

BENCHMARK_MAIN();
