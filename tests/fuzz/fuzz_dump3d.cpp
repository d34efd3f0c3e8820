// Fuzzes what the model tools read from files: the database reader of the dump tool (then the
// content check and the printed listing of whatever it accepts) and the OBJ and sidecar parsers
// of the model compiler (then the compile of a small accepted mesh). The first byte chooses.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seeds there and exits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db3d_dump.h"
#include "db3d_writer.h"
#include "model_compiler.h"
#include "obj_reader.h"

namespace {

std::string gObjText;

bool LoadFuzzMesh(const std::string&, ObjMesh* mesh, std::string* error) { return ParseObj(gObjText, mesh, error); }
bool NoFile(const std::string&, std::string*) { return false; }

bool Write(const std::string& path, char kind, const std::string& body) {
  const std::string bytes = std::string(1, kind) + body;
  return WriteBinaryFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int WriteSeeds(const std::string& folder) {
  DbDatabase db;
  db.name = "SEED";
  DbModel m;
  m.name = "QUAD";
  m.modelClass = 8;
  m.hasVertexSet = true;
  m.vertices = {{100, 0, -100}, {-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}};
  DbPolygon p;
  p.flags = 0x21;
  p.vertices = {0, 1, 2, 3};
  m.polygons = {p, p};
  m.polygons[0].front = 1;
  m.root = 0;
  std::string error;
  FinishModelGeometry(&m, false, &error);
  DbModel lod = m;
  lod.name = "QUADh";
  m.lodDistance = 5000;
  m.subModels.push_back(lod);
  db.models = {m, m};
  std::vector<uint8_t> image;
  if (!EncodeObjectDatabase(db, &image, &error)) return 1;
  const std::string cube =
      "v -1 -1 -1\nv -1 -1 1\nv -1 1 -1\nv -1 1 1\nv 1 -1 -1\nv 1 -1 1\nv 1 1 -1\nv 1 1 1\ng box\n"
      "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\ng top\nf -1 -2 -3\n";
  const std::string sidecar = "name BOX\nclass 8\ngroup box 100\nsurface top 9\nwhole box\ncolour * 1 2 3 4\n";
  const bool ok = Write(folder + "/db", 0, std::string(image.begin(), image.end())) &&
                  Write(folder + "/obj", 1, sidecar + std::string(1, '\0') + cube) &&
                  Write(folder + "/bad", 0, "NVX1\xff\xff\xff\xff");
  return ok ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  if (data[0] % 2 == 0) {
    const std::vector<uint8_t> image(body.begin(), body.end());
    DbDatabase db;
    if (!DecodeObjectDatabase(image, &db, &error)) return 0;
    std::vector<std::string> faults;
    CheckDatabase(db, CheckOptions{}, &faults);
    DumpObjectDatabase(db);
    // What was read is written back to the same image size or refused, never crashed on.
    std::vector<uint8_t> again;
    EncodeObjectDatabase(db, &again, &error);
    return 0;
  }
  // A sidecar, a NUL, then the OBJ text of its mesh.
  const size_t split = body.find('\0');
  if (split == std::string::npos || body.size() > 4096) return 0;
  ModelSpec spec;
  if (!ParseModelSidecar(body.substr(0, split), "fuzz.model", NoFile, &spec, &error)) return 0;
  gObjText = body.substr(split + 1);
  ObjMesh mesh;
  if (!ParseObj(gObjText, &mesh, &error) || mesh.faces.size() > 48) return 0;
  spec.objPath = "fuzz.obj";
  DbModel model;
  if (!CompileModel(spec, LoadFuzzMesh, &model, &error)) return 0;
  DbDatabase db;
  db.name = "FUZZ";
  db.models.push_back(model);
  std::vector<std::string> faults;
  if (CheckDatabase(db, CheckOptions{}, &faults)) {
    std::vector<uint8_t> image;
    DbDatabase back;
    if (!EncodeObjectDatabase(db, &image, &error) || !DecodeObjectDatabase(image, &back, &error)) std::abort();
  }
  return 0;
}
