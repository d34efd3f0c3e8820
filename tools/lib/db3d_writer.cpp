/*
 * Turns a tree of model and polygon records into one big-endian image and back, and encodes the
 * terrain tables. Encoding grows a single byte vector: a record is reserved first, then its
 * children are written and their offsets stored in its link words. Decoding follows those offsets
 * from the head and claims model, vertex and polygon ranges before reading them. Both directions
 * record the first error in a flag that is tested after nested calls, and hand over a result only
 * on success.
 */
#include "db3d_writer.h"

#include <cstdio>
#include <map>
#include <iterator>

#include "graphics/object_database.h"
#include "platform/bytes.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

// Records are addressed by offset, not by pointer, because Reserve may move the vector's storage
// while the image grows.
class ImageBuilder {
 public:
  explicit ImageBuilder(std::string* error) : error_(error) {}

  std::vector<uint8_t>& bytes() { return bytes_; }

  // Reserves `n` zeroed bytes on a 4-byte boundary and returns their offset.
  uint32_t Reserve(size_t n) {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    const size_t at = bytes_.size();
    // The limit keeps real offsets below kNone. The 0 returned on failure is where the head lies,
    // so callers test ok_ before they store through the result.
    if (at + n > 0xFFFFFFF0u) {
      Fail("the image would pass 4 GiB");
      return 0;
    }
    bytes_.resize(at + n, 0);
    return uint32_t(at);
  }
  void Put16(uint32_t at, uint16_t v) { StoreBE16(&bytes_[at], v); }
  void Put32(uint32_t at, uint32_t v) { StoreBE32(&bytes_[at], v); }

  bool Fail(const std::string& why) {
    if (ok_ && error_) *error_ = why;
    ok_ = false;
    return false;
  }
  bool ok() const { return ok_; }

  // Writes a chain of models and returns the offset of its first (kNone for an empty chain).
  uint32_t WriteChain(const std::vector<DbModel>& chain) {
    uint32_t first = kNone;
    uint32_t previous = kNone;
    for (const DbModel& m : chain) {
      // A model is placed together with its vertices, polygons and sub-models, so the next model's
      // offset is known only afterwards and is patched into its predecessor. Models at 32 and 500
      // put 500 into the word at 72.
      const uint32_t at = WriteModel(m);
      if (!ok_) return kNone;
      if (previous == kNone) first = at; else Put32(previous + 40, at);
      previous = at;
    }
    return first;
  }

 private:
  uint32_t WriteModel(const DbModel& m) {
    // Seven characters leave at least one zero in the 8-byte field at +4, the terminator that
    // ReadChain insists on.
    if (m.name.empty() || m.name.size() > 7) {
      Fail("model name \"" + m.name + "\" must have 1 to 7 characters");
      return 0;
    }
    const uint32_t at = Reserve(kModelRecordBytes);
    if (!ok_) return 0;
    Put16(at + 0, m.flags);
    bytes_[at + 2] = m.spare;
    bytes_[at + 3] = uint8_t(m.modelClass);
    for (size_t i = 0; i < m.name.size(); ++i) bytes_[at + 4 + i] = uint8_t(m.name[i]);
    Put32(at + 12, uint32_t(m.x));
    Put32(at + 16, uint32_t(m.y));
    Put32(at + 20, uint32_t(m.z));
    Put32(at + 24, uint32_t(m.radius));
    // Links start as none, since a zero left by Reserve would read as an offset to the head. The
    // parts written below replace those that exist.
    Put32(at + 28, kNone);
    Put32(at + 36, kNone);
    Put32(at + 40, kNone);
    Put32(at + 48, uint32_t(m.lodDistance));
    Put32(at + 52, kNone);

    // A polygon tree forces a vertex set even when it is empty, because ReadChain rejects a root
    // without one.
    const bool needsVertices = m.hasVertexSet || !m.vertices.empty() || m.root >= 0;
    if (needsVertices) {
      // References are 16-bit byte offsets: the last vertex allowed, 4,095, lies at 4,095 * 12 =
      // 49,140, which still fits.
      if (m.vertices.size() > size_t(kMaxModelVertices)) {
        Fail("model " + m.name + ": more than 4,096 vertices");
        return 0;
      }
      if (!m.normals.empty() && m.normals.size() != m.vertices.size()) {
        Fail("model " + m.name + ": normals do not match the vertices");
        return 0;
      }
      const uint32_t vs = Reserve(kVertexSetHeadBytes + kVertexBytes * m.vertices.size());
      if (!ok_) return 0;
      Put16(vs + 0, uint16_t(m.vertices.size()));
      Put16(vs + 2, uint16_t(m.vertices.size()));
      Put32(vs + 4, kNone);
      for (size_t i = 0; i < m.vertices.size(); ++i) {
        const uint32_t v = uint32_t(vs + kVertexSetHeadBytes + kVertexBytes * i);
        Put32(v + 0, uint32_t(m.vertices[i].x));
        Put32(v + 4, uint32_t(m.vertices[i].y));
        Put32(v + 8, uint32_t(m.vertices[i].z));
      }
      if (!m.normals.empty()) {
        const uint32_t ns = Reserve(kNormalBytes * m.normals.size());
        if (!ok_) return 0;
        Put32(vs + 4, ns);
        for (size_t i = 0; i < m.normals.size(); ++i) {
          Put16(uint32_t(ns + 6 * i + 0), uint16_t(m.normals[i].x));
          Put16(uint32_t(ns + 6 * i + 2), uint16_t(m.normals[i].y));
          Put16(uint32_t(ns + 6 * i + 4), uint16_t(m.normals[i].z));
        }
      }
      Put32(at + 36, vs);
    }

    if (m.root >= 0) {
      // One slot per polygon, kNone until it is placed. Polygons that the root does not lead to
      // get no record.
      std::vector<uint32_t> offsets(m.polygons.size(), kNone);
      const uint32_t root = WritePolygon(m, m.root, &offsets);
      if (!ok_) return 0;
      Put32(at + 28, root);
    }

    if (!m.subModels.empty()) {
      const uint32_t sub = WriteChain(m.subModels);
      if (!ok_) return 0;
      Put32(at + 52, sub);
    }
    return at;
  }

  // Writes polygon `index` and, recursively, what it links to.
  uint32_t WritePolygon(const DbModel& m, int32_t index, std::vector<uint32_t>* offsets) {
    if (index < 0 || size_t(index) >= m.polygons.size()) {
      Fail("model " + m.name + ": a polygon link out of range");
      return 0;
    }
    // The slot is filled before the links are followed, so this catches a link back to an
    // ancestor, which would otherwise recurse without end, as well as a node shared by two
    // parents.
    if ((*offsets)[index] != kNone) {
      Fail("model " + m.name + ": polygon " + std::to_string(index) + " is reached twice");
      return 0;
    }
    const DbPolygon& p = m.polygons[index];
    const uint32_t at = Reserve(kPolygonHeadBytes + 2 * p.vertices.size());
    if (!ok_) return 0;
    (*offsets)[index] = at;
    if (p.vertices.size() > 0xFFFF) {
      Fail("model " + m.name + ": a polygon with too many vertices");
      return 0;
    }
    bytes_[at + 0] = p.flags;
    bytes_[at + 1] = p.group;
    Put16(at + 2, uint16_t(p.vertices.size()));
    Put32(at + 4, kNone);
    Put32(at + 8, kNone);
    Put32(at + 12, kNone);
    Put32(at + 16, uint32_t(p.size));
    Put16(at + 20, uint16_t(p.normal[0]));
    Put16(at + 22, uint16_t(p.normal[1]));
    Put16(at + 24, uint16_t(p.normal[2]));
    for (int i = 0; i < 4; ++i) bytes_[at + 26 + i] = p.colour1[i];
    for (int i = 0; i < 4; ++i) bytes_[at + 30 + i] = p.colour2[i];
    bytes_[at + 34] = p.palette;
    bytes_[at + 35] = p.texture;
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      if (p.vertices[i] >= m.vertices.size()) {
        Fail("model " + m.name + ": a vertex reference past the vertex set");
        return 0;
      }
      // Stored as the byte offset within the vertex data: index 5 becomes 60.
      Put16(uint32_t(at + kPolygonHeadBytes + 2 * i), uint16_t(p.vertices[i] * kVertexBytes));
    }
    const int32_t links[3] = {p.front, p.back, p.coplanar};
    // Link k has its word at 4 + 4k, so coplanar goes to +12. A negative index leaves the kNone
    // written above.
    for (int k = 0; k < 3; ++k) {
      if (links[k] < 0) continue;
      const uint32_t child = WritePolygon(m, links[k], offsets);
      if (!ok_) return 0;
      Put32(at + 4 + 4 * k, child);
    }
    return at;
  }

  std::vector<uint8_t> bytes_;
  std::string* error_;
  bool ok_ = true;
};

// ---- reading back ----

class ImageReader {
 public:
  ImageReader(const std::vector<uint8_t>& image, std::string* error) : image_(image), error_(error) {}

  bool Fail(const std::string& why) {
    if (ok_ && error_) *error_ = why;
    ok_ = false;
    return false;
  }
  bool ok() const { return ok_; }

  uint16_t Get16(uint32_t at) const { return LoadBE16(&image_[at]); }
  uint32_t Get32(uint32_t at) const { return LoadBE32(&image_[at]); }

  // Claims [at, at + n) for one record; fails for a range outside the image or one that overlaps
  // a record already claimed.
  bool Claim(uint32_t at, size_t n, const char* what) {
    // Added in 64 bits because a 32-bit sum could wrap: 0xFFFFFFF0 + 68 would come to 52 and seem
    // to fit.
    if (uint64_t(at) + n > image_.size()) return Fail(std::string(what) + " outside the image");
    // An empty record (the vertices of an empty vertex set) takes no bytes: the next record may
    // start right there.
    if (n == 0) return true;
    // Claimed ranges do not overlap, so only the two neighbours need a look. With just [32, 100)
    // claimed, a request at 60 finds no later range, but the earlier one ends at 100, past 60, and
    // the claim fails.
    auto next = claimed_.lower_bound(at);
    if (next != claimed_.end() && next->first < at + n) return Fail(std::string(what) + " reached twice or overlapping");
    if (next != claimed_.begin()) {
      auto prev = std::prev(next);
      if (prev->second > at) return Fail(std::string(what) + " reached twice or overlapping");
    }
    claimed_[at] = uint32_t(at + n);
    return true;
  }

  bool ReadChain(uint32_t at, std::vector<DbModel>* chain, int depth) {
    if (depth > 64) return Fail("sub-models nested too deeply");
    while (at != kNone) {
      // A next link that leads back to a claimed record fails here, so a circular chain ends
      // instead of looping.
      if (!Claim(at, kModelRecordBytes, "a model record")) return false;
      DbModel m;
      m.flags = Get16(at);
      m.spare = image_[at + 2];
      m.modelClass = int8_t(image_[at + 3]);
      const uint8_t* name = &image_[at + 4];
      size_t len = 0;
      while (len < 8 && name[len] != 0) ++len;
      if (len == 8) return Fail("a model name without its terminator");
      m.name.assign(reinterpret_cast<const char*>(name), len);
      m.x = int32_t(Get32(at + 12));
      m.y = int32_t(Get32(at + 16));
      m.z = int32_t(Get32(at + 20));
      m.radius = int32_t(Get32(at + 24));
      m.lodDistance = int32_t(Get32(at + 48));
      const uint32_t vs = Get32(at + 36);
      if (vs != kNone) {
        if (!Claim(vs, kVertexSetHeadBytes, "a vertex set")) return false;
        // Read as signed, so a stored 0x8000 or more turns negative and is refused along with
        // counts above the maximum.
        const int16_t count = int16_t(Get16(vs + 2));
        if (count < 0 || count > kMaxModelVertices) return Fail("model " + m.name + ": bad vertex count");
        if (!Claim(uint32_t(vs + kVertexSetHeadBytes), kVertexBytes * size_t(count), "vertices")) return false;
        m.hasVertexSet = true;
        for (int i = 0; i < count; ++i) {
          const uint32_t v = uint32_t(vs + kVertexSetHeadBytes + kVertexBytes * i);
          m.vertices.push_back({int32_t(Get32(v)), int32_t(Get32(v + 4)), int32_t(Get32(v + 8))});
        }
        const uint32_t ns = Get32(vs + 4);
        if (ns != kNone) {
          if (!Claim(ns, kNormalBytes * size_t(count), "normals")) return false;
          for (int i = 0; i < count; ++i) {
            const uint32_t n = uint32_t(ns + 6 * i);
            m.normals.push_back({int16_t(Get16(n)), int16_t(Get16(n + 2)), int16_t(Get16(n + 4))});
          }
        }
      }
      const uint32_t root = Get32(at + 28);
      if (root != kNone) {
        if (vs == kNone) return Fail("model " + m.name + ": polygons without vertices");
        m.root = ReadPolygon(root, &m, 0);
        if (!ok_) return false;
      }
      const uint32_t sub = Get32(at + 52);
      if (sub != kNone && !ReadChain(sub, &m.subModels, depth + 1)) return false;
      chain->push_back(std::move(m));
      // Sub-models recurse but next links loop, so a long chain does not deepen the stack.
      at = Get32(at + 40);
    }
    return true;
  }

 private:
  // Appends the node, then its subtree, to m->polygons and returns the node's index. The root
  // therefore becomes 0 and its front child 1, whatever their indices were before encoding.
  int32_t ReadPolygon(uint32_t at, DbModel* m, int depth) {
    if (depth > 4096) { Fail("a polygon tree too deep"); return -1; }
    // The fixed part is claimed on its own first, because the count at +2 says how many more bytes
    // to claim.
    if (!Claim(at, kPolygonHeadBytes, "a polygon")) return -1;
    const uint16_t n = Get16(at + 2);
    if (!Claim(uint32_t(at + kPolygonHeadBytes), 2 * size_t(n), "vertex references")) return -1;
    claimed_.erase(uint32_t(at + kPolygonHeadBytes));
    claimed_[at] = uint32_t(at + kPolygonHeadBytes + 2 * n);
    DbPolygon p;
    p.flags = image_[at];
    p.group = image_[at + 1];
    p.size = int32_t(Get32(at + 16));
    for (int i = 0; i < 3; ++i) p.normal[i] = int16_t(Get16(uint32_t(at + 20 + 2 * i)));
    for (int i = 0; i < 4; ++i) p.colour1[i] = image_[at + 26 + i];
    for (int i = 0; i < 4; ++i) p.colour2[i] = image_[at + 30 + i];
    p.palette = image_[at + 34];
    p.texture = image_[at + 35];
    for (uint16_t i = 0; i < n; ++i) {
      const uint16_t ref = Get16(uint32_t(at + kPolygonHeadBytes + 2 * i));
      // A reference must hit the start of a vertex: with 3 vertices, 24 is index 2, 30 is no
      // multiple of 12 and 36 is past the set.
      if (ref % kVertexBytes != 0 || ref / kVertexBytes >= m->vertices.size()) {
        Fail("model " + m->name + ": a vertex reference that is not a vertex of its set");
        return -1;
      }
      p.vertices.push_back(uint16_t(ref / kVertexBytes));
    }
    // The index is kept rather than a reference, because the recursive calls append to the vector
    // and may move its elements.
    const int32_t index = int32_t(m->polygons.size());
    m->polygons.push_back(p);
    const uint32_t links[3] = {Get32(at + 4), Get32(at + 8), Get32(at + 12)};
    int32_t children[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k) {
      if (links[k] == kNone) continue;
      children[k] = ReadPolygon(links[k], m, depth + 1);
      if (!ok_) return -1;
    }
    m->polygons[index].front = children[0];
    m->polygons[index].back = children[1];
    m->polygons[index].coplanar = children[2];
    return index;
  }

  const std::vector<uint8_t>& image_;
  std::string* error_;
  bool ok_ = true;
  std::map<uint32_t, uint32_t> claimed_;  // start -> end of every record read
};

}  // namespace

bool EncodeObjectDatabase(const DbDatabase& database, std::vector<uint8_t>* out, std::string* error) {
  ImageBuilder b(error);
  b.Reserve(kDatabaseHeaderBytes);
  b.Put32(0, kObjectDatabaseMagic);
  // A name longer than the field is cut without an error; one that fills it has no terminator, so
  // the decoder also stops at the field's end.
  for (size_t i = 0; i < database.name.size() && i < size_t(kDatabaseNameLength); ++i) {
    b.bytes()[4 + i] = uint8_t(database.name[i]);
  }
  b.Put32(24, 0);
  b.Put32(28, kNone);
  const uint32_t first = b.WriteChain(database.models);
  // `out` is assigned only past this point, so a failed encode leaves the caller's vector as it
  // was.
  if (!b.ok()) return false;
  b.Put32(28, first);
  *out = std::move(b.bytes());
  return true;
}

bool DecodeObjectDatabase(const std::vector<uint8_t>& image, DbDatabase* database, std::string* error) {
  ImageReader r(image, error);
  if (image.size() < kDatabaseHeaderBytes) return r.Fail("shorter than the 32-byte head");
  if (r.Get32(0) != kObjectDatabaseMagic) return r.Fail("not an NVX1 database");
  // With the head claimed, a link to an offset from 0 to 31 fails as an overlap.
  if (!r.Claim(0, kDatabaseHeaderBytes, "the head")) return false;
  DbDatabase d;
  size_t len = 0;
  while (len < size_t(kDatabaseNameLength) && image[4 + len] != 0) ++len;
  d.name.assign(reinterpret_cast<const char*>(&image[4]), len);
  if (!r.ReadChain(r.Get32(28), &d.models, 0)) return false;
  *database = std::move(d);
  return true;
}

// Cells beyond the map are ignored and cells not supplied stay zero. A cell takes 30 bytes: 16-bit
// plane values fill bytes 0 to 23, with planes[2][1] at 12 + 2 = 14, and six single bytes follow.
std::vector<uint8_t> EncodeTerrainCells(const std::vector<TerrainCell>& cells) {
  std::vector<uint8_t> out(kTerrainMapBytes, 0);
  for (size_t c = 0; c < cells.size() && c < size_t(kTerrainCellCount); ++c) {
    uint8_t* p = &out[c * kTerrainCellBytes];
    const TerrainCell& cell = cells[c];
    for (int t = 0; t < 4; ++t) {
      for (int k = 0; k < 3; ++k) StoreBE16(p + 6 * t + 2 * k, uint16_t(cell.planes[t][k]));
    }
    p[24] = cell.cornerRoot;
    p[25] = cell.centreRoot;
    p[26] = cell.colour;
    p[27] = cell.texture;
    p[28] = cell.surface;
    p[29] = cell.spare;
  }
  return out;
}

// Little-endian, unlike the database image: the low byte goes first, so 0xFF0000C8 is stored as C8
// 00 00 FF, red 200 with alpha 255.
std::vector<uint8_t> EncodeTerrainColourTable(const std::vector<uint32_t>& colours) {
  std::vector<uint8_t> out(colours.size() * 4);
  for (size_t i = 0; i < colours.size(); ++i) StoreLE32(&out[4 * i], colours[i]);
  return out;
}
