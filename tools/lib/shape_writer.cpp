/*
 * Turns lists of shapes into the big-endian bytes of a shape file, and reads such lists from
 * editable text. The two sides meet in ShapeSource: ParseShapeText appends one for each line that
 * holds a shape, and WriteShapeFile lays them out in order with no padding between records. Range
 * checks are the parser's part; the writer narrows counts to 16 bits as they come.
 */
#include "shape_writer.h"

#include <sstream>

#include "platform/bytes.h"

std::vector<uint8_t> WriteShapeFile(const std::vector<ShapeSource>& shapes) {
  std::vector<uint8_t> out(2);
  StoreBE16(out.data(), uint16_t(shapes.size()));
  for (const ShapeSource& s : shapes) {
    const size_t at = out.size();
    // Growing the vector may move its storage, so p is taken after the resize. A shape of 3 points
    // adds 10 + 12 = 22 bytes.
    out.resize(at + 10 + 4 * s.points.size());
    uint8_t* p = out.data() + at;
    // Red is the lowest byte of rgba, so this field goes out low byte first, unlike the big-endian
    // ones.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(s.rgba >> (8 * i));
    p[4] = s.flags;
    p[5] = s.colour;
    StoreBE16(p + 6, s.id);
    StoreBE16(p + 8, uint16_t(s.points.size()));
    for (size_t i = 0; i < s.points.size(); ++i) {
      StoreBE16(p + 10 + 4 * i, uint16_t(s.points[i].first));
      StoreBE16(p + 12 + 4 * i, uint16_t(s.points[i].second));
    }
  }
  return out;
}

bool ParseShapeText(const std::string& text, std::vector<ShapeSource>* shapes, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    auto fail = [&](const char* what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (word != "shape") return fail("expected 'shape'");
    // Read as long, so that an id of 70000 meets the range check instead of wrapping into 16 bits.
    long id = -1, colour = -1;
    std::string kind;
    if (!(words >> id >> colour >> kind) || id < 0 || id > 65535 || colour < 0 || colour > 255)
      return fail("expected an id (0-65535), a colour (0-255) and a kind");
    ShapeSource s;
    s.id = uint16_t(id);
    s.colour = uint8_t(colour);
    if (kind == "fill") s.flags = 0;
    else if (kind == "line") s.flags = 2;
    else if (kind == "loop") s.flags = 4;
    else if (kind == "hidden") s.flags = 1;
    else return fail("kind must be fill, line, loop or hidden");
    while (words >> word) {
      long x = 0, y = 0;
      char comma = 0;
      std::istringstream pt(word);
      if (!(pt >> x >> comma >> y) || comma != ',' || x < -32768 || x > 32767 || y < -32768 ||
          y > 32767)
        return fail("points are x,y pairs of 16-bit integers");
      s.points.emplace_back(int16_t(x), int16_t(y));
    }
    if (s.points.empty()) return fail("a shape needs points");
    shapes->push_back(std::move(s));
  }
  return true;
}
