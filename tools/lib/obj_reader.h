// Reads Wavefront OBJ model sources and their MTL material libraries: vertices (v), faces (f,
// with v, v/vt, v//vn or v/vt/vn references, negative ones counted from the end), groups (g or o:
// the first name is the face's group), materials (usemtl; mtllib loads Kd and d of each newmtl).
// Texture coordinates, normals and every other statement are accepted and ignored.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ObjColour {
  double r = 0.8, g = 0.8, b = 0.8;  // 0..1
  double alpha = 1.0;
};

struct ObjFace {
  std::vector<int> vertices;  // 0-based indices into ObjMesh::vertices
  std::string group;          // "default" before the first g/o
  std::string material;       // empty before the first usemtl
  int line = 0;               // source line, for messages
};

struct ObjMesh {
  struct Vertex { double x, y, z; };
  std::vector<Vertex> vertices;
  std::vector<ObjFace> faces;
  std::map<std::string, ObjColour> materials;
};

// Parses OBJ text. `loadLibrary` is called for each mtllib name and returns the library's text (or
// false when it cannot be read, which is an error). False with `error` ("line N: ...") for a face
// with fewer than 3 vertices, a reference to a vertex not defined, or a malformed number.
using ObjLibraryLoader = bool (*)(const std::string& name, const void* context, std::string* text);
bool ParseObj(const std::string& text, ObjMesh* mesh, std::string* error,
              ObjLibraryLoader loadLibrary = nullptr, const void* context = nullptr);
// Parses MTL text into `materials`.
bool ParseMtl(const std::string& text, std::map<std::string, ObjColour>* materials, std::string* error);

// Reads an OBJ file; mtllib names are resolved beside it.
bool ReadObjFile(const std::string& path, ObjMesh* mesh, std::string* error);
// The whole text of a file; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string* text);
