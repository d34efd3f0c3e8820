/*
 * Turns OBJ and MTL text into an ObjMesh, line by line. ReadObjFile loads the text and passes
 * ParseObj a loader that finds material libraries in the same folder; ParseObj calls ParseMtl for
 * each library it gets. Group and material are running state, copied into each face as it is read.
 * Parsing stops at the first error, and each level puts its own context in front of the message.
 * What was read before the error stays in the mesh.
 */
#include "obj_reader.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Splits at any white space, so the carriage return of a CRLF line disappears too.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The whole word must be a number: "1.5" passes, "1.5x" does not. `*v` is written even when the
// result is false.
bool ParseDouble(const std::string& s, double* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  return end != nullptr && *end == '\0';
}

bool ParseInt(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtol(s.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

std::string LineError(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

// Adds to `materials`, so several libraries can fill one map. Kd and d lines before the first
// newmtl are ignored.
bool ParseMtl(const std::string& text, std::map<std::string, ObjColour>* materials, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  ObjColour* current = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> w = Split(line);
    if (w.empty()) continue;
    if (w[0] == "newmtl" && w.size() >= 2) {
      // A repeated name reopens the existing entry, and values not given again stay. The pointer
      // remains valid as more are added because map entries do not move.
      current = &(*materials)[w[1]];
    } else if (w[0] == "Kd" && current) {
      if (w.size() < 4 || !ParseDouble(w[1], &current->r) || !ParseDouble(w[2], &current->g) ||
          !ParseDouble(w[3], &current->b)) {
        if (error) *error = LineError(number, "Kd needs three numbers");
        return false;
      }
    } else if (w[0] == "d" && current) {
      if (w.size() < 2 || !ParseDouble(w[1], &current->alpha)) {
        if (error) *error = LineError(number, "d needs a number");
        return false;
      }
    }
  }
  return true;
}

// Reads in one pass, so a face can only refer to vertices defined above it.
bool ParseObj(const std::string& text, ObjMesh* mesh, std::string* error, ObjLibraryLoader loadLibrary,
              const void* context) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::string group = "default";
  std::string material;
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> w = Split(line);
    if (w.empty()) continue;
    if (w[0] == "v") {
      ObjMesh::Vertex v{};
      if (w.size() < 4 || !ParseDouble(w[1], &v.x) || !ParseDouble(w[2], &v.y) || !ParseDouble(w[3], &v.z)) {
        if (error) *error = LineError(number, "a vertex needs three numbers");
        return false;
      }
      mesh->vertices.push_back(v);
    } else if (w[0] == "f") {
      ObjFace face;
      face.group = group;
      face.material = material;
      face.line = number;
      for (size_t i = 1; i < w.size(); ++i) {
        // Keeps the vertex part of a reference: "7/2/3", "7//3" and "7" all give "7".
        const std::string first = w[i].substr(0, w[i].find('/'));
        long index = 0;
        // OBJ counts from 1, so 0 names no vertex.
        if (!ParseInt(first, &index) || index == 0) {
          if (error) *error = LineError(number, "bad vertex reference \"" + w[i] + "\"");
          return false;
        }
        const long count = long(mesh->vertices.size());
        // With 8 vertices so far, 8 and -1 both become 7. The range test then refuses 9 (which
        // gives 8) and -9 (which gives -1).
        const long resolved = index > 0 ? index - 1 : count + index;
        if (resolved < 0 || resolved >= count) {
          if (error) *error = LineError(number, "vertex " + std::to_string(index) + " is not defined");
          return false;
        }
        face.vertices.push_back(int(resolved));
      }
      if (face.vertices.size() < 3) {
        if (error) *error = LineError(number, "a face needs at least three vertices");
        return false;
      }
      mesh->faces.push_back(std::move(face));
    } else if (w[0] == "g" || w[0] == "o") {
      // Applies to the faces that follow; those already stored keep their own copy of the name.
      group = w.size() >= 2 ? w[1] : "default";
    } else if (w[0] == "usemtl") {
      material = w.size() >= 2 ? w[1] : "";
    } else if (w[0] == "mtllib" && loadLibrary) {
      // One mtllib line may name several libraries. They are read in order, so a later one
      // overrides the values it repeats.
      for (size_t i = 1; i < w.size(); ++i) {
        std::string library;
        if (!loadLibrary(w[i], context, &library)) {
          if (error) *error = LineError(number, "cannot read material library " + w[i]);
          return false;
        }
        std::string mtlError;
        if (!ParseMtl(library, &mesh->materials, &mtlError)) {
          // Names the library, because the line number in `mtlError` counts the library's lines
          // and not this file's.
          if (error) *error = w[i] + ": " + mtlError;
          return false;
        }
      }
    }
  }
  return true;
}

// Reads bytes as they are, with no newline translation. An empty file is a success with empty
// text.
bool ReadTextFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return !in.bad();
}

namespace {

// `context` must point to the folder string that ReadObjFile passes along with this function.
bool LoadBeside(const std::string& name, const void* context, std::string* text) {
  const std::string& folder = *static_cast<const std::string*>(context);
  return ReadTextFile(folder + name, text);
}

}  // namespace

bool ReadObjFile(const std::string& path, ObjMesh* mesh, std::string* error) {
  std::string text;
  if (!ReadTextFile(path, &text)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  const size_t slash = path.find_last_of('/');
  // Keeps the slash, so a library name can simply be appended: "models/ship.obj" gives "models/".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string why;
  if (!ParseObj(text, mesh, &why, LoadBeside, &folder)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}
