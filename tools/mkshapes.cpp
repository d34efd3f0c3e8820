// mkshapes <shape text> <output>: compiles a text description of vector shapes (see
// shape_writer.h) into a shape-file member.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "file_output.h"
#include "shape_writer.h"

// Reads the whole description into memory, parses it into a list of shapes and writes the encoded
// list in one go. The output is touched only after parsing has succeeded, so a faulty description
// leaves an earlier output file as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkshapes <shape text> <output>\n");
    return 2;
  }
  // Binary mode hands the parser the bytes as they are, line ends included.
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkshapes: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ShapeSource> shapes;
  std::string error;
  if (!ParseShapeText(text.str(), &shapes, &error)) {
    std::fprintf(stderr, "mkshapes: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = WriteShapeFile(shapes);
  if (!WriteBinaryFile(argv[2], bytes)) {
    std::fprintf(stderr, "mkshapes: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
