// The dump tool's printed form of a database: its models, levels of detail and polygon groups.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "db3d_dump.h"
#include "db3d_writer.h"
#include "graphics/object_database.h"
#include "model_compiler.h"

namespace {

DbModel Quad(const std::string& name, uint8_t group, uint8_t flags) {
  DbModel m;
  m.name = name;
  m.modelClass = 8;
  m.hasVertexSet = true;
  m.vertices = {{100, 0, -100}, {-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}};
  DbPolygon p;
  p.flags = flags;
  p.group = group;
  p.vertices = {0, 1, 2, 3};
  m.polygons.push_back(p);
  m.root = 0;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this function
  // returns the model.
  EXPECT_TRUE(FinishModelGeometry(&m, false, &error)) << error;
  return m;
}

TEST(Dump3d, PrintsModelsLevelsAndGroups) {
  DbDatabase db;
  db.name = "SMALL";
  DbModel far = Quad("JET", 12, kPolygonLit);
  far.lodDistance = 240000;
  DbModel second = Quad("JET", 12, kPolygonLit);
  // The front indices chain the polygons 0 -> 1 -> 2, starting from the root, polygon 0.
  second.polygons[0].front = 1;
  DbPolygon gear = second.polygons[0];
  gear.group = 100;
  // The copy took front = 1, which is the index this polygon is about to get, so it would point at
  // itself unless reset.
  gear.front = -1;
  second.polygons.push_back(gear);
  // Copied while gear's front is still -1, so deck ends the chain.
  DbPolygon deck = gear;
  deck.group = 9;
  // The surface flag is what the listing shows as "s1" in "9:1s1": one polygon in group 9, one of
  // them a surface.
  deck.flags |= kPolygonSurface;
  second.polygons[1].front = 2;
  second.polygons.push_back(deck);
  second.name = "JETh";
  // push_back copies, so the level must be complete here, and far in turn before it joins
  // db.models.
  far.subModels.push_back(second);
  db.models.push_back(far);
  // A model without geometry: its counts print as 0 and it gets no groups line.
  DbModel marker;
  marker.name = "CBAS";
  marker.modelClass = -1;
  marker.flags = kModelHidden;
  marker.x = -5;
  marker.z = 7;
  db.models.push_back(marker);

  // Through the stored image and back, as the tool reads a file.
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(EncodeObjectDatabase(db, &image, &error)) << error;
  DbDatabase read;
  ASSERT_TRUE(DecodeObjectDatabase(image, &read, &error)) << error;
  // The count of 2 covers top-level models only; JETh is indented under JET. Groups come out in
  // ascending order, 9 12 100, although the polygons are stored as 12, 100, 9.
  EXPECT_EQ(DumpObjectDatabase(read),
            "database SMALL models 2\n"
            "model JET     class 8 flags 0x0000 at 0 0 0 radius 142 lod 240000 vertices 4 polygons 1\n"
            "  groups 12:1\n"
            "  model JETh    class 8 flags 0x0000 at 0 0 0 radius 142 lod 0 vertices 4 polygons 3\n"
            "    groups 9:1s1 12:1 100:1\n"
            "model CBAS    class -1 flags 0x2000 at -5 0 7 radius 0 lod 0 vertices 0 polygons 0\n");
}

// The tool itself on a database file: the listing on standard output, a refusal for a file that
// is not a database.
TEST(Dump3d, ToolListsAFileAndRefusesGarbage) {
  DbDatabase db;
  db.name = "ONE";
  db.models.push_back(Quad("BOX", 3, kPolygonLit));
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(EncodeObjectDatabase(db, &image, &error));
  const std::string folder = ::testing::TempDir();
  const std::string good = folder + "/dump3d_one.3d", bad = folder + "/dump3d_bad.3d";
  ASSERT_TRUE(WriteBinaryFile(good, image, &error)) << error;
  ASSERT_TRUE(WriteBinaryFile(bad, {'N', 'V', 'X', '2', 0, 0}, &error)) << error;
  // The tools are built beside the game folder.
  const std::string tool = std::string(VESKA_GAME_FOLDER) + "/../tools/dump3d";
  // Appends standard output and error together to out, so callers clear it between runs. The
  // result is the wait status from pclose, 0 only for a clean exit.
  auto run = [&](const std::string& args, std::string* out) {
    std::FILE* p = popen((tool + " " + args + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out->append(buffer, n);
    return pclose(p);
  };
  std::string out;
  EXPECT_EQ(run("--check " + good, &out), 0);
  EXPECT_EQ(out, "database ONE models 1\n"
                 "model BOX     class 8 flags 0x0000 at 0 0 0 radius 142 lod 0 vertices 4 polygons 1\n"
                 "  groups 3:1\n");
  out.clear();
  EXPECT_NE(run(bad, &out), 0);
  // A tool that could not start would also give a nonzero status; the message shows that the
  // six-byte file itself was refused.
  EXPECT_NE(out.find("shorter than the 32-byte head"), std::string::npos) << out;

  // An archive at a path far longer than the 47 characters names inside an archive may have.
  std::string deep = folder + "/dump3d_an_archive_folder_whose_path_is_long";
  // The two folder parts and "/Long.Dat" come to 44 + 34 + 9 = 87 characters, past 47 whatever the
  // temporary folder is.
  deep += "/and_longer_still_by_another_level";
  std::filesystem::create_directories(deep);
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Add("ONE.3D", image, &error)) << error;
  ASSERT_TRUE(writer.WriteFile(deep + "/Long.Dat", &error)) << error;
  ASSERT_GT((deep + "/Long.Dat").size(), 47u);
  out.clear();
  EXPECT_EQ(run("--archive " + deep + "/Long.Dat ONE.3D", &out), 0) << out;
  EXPECT_NE(out.find("database ONE models 1"), std::string::npos) << out;
  std::filesystem::remove_all(folder + "/dump3d_an_archive_folder_whose_path_is_long");
}

}  // namespace
