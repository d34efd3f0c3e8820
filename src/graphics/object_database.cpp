/*
 * Turns big-endian database images into native model trees and keeps the list of loaded ones.
 * DatabaseParser works in two passes: discovery follows links from a stack of pending records,
 * checking and claiming each record's bytes, and the build then gives each found record a place in
 * one block and turns offsets into pointers. LoadObjectDatabase parses an archive member, links
 * the result at the head of gObjectDatabases, then files and settles its top-level models.
 * Unloading runs the other way: unlink, release the models, and free the block last, since the
 * models live inside it.
 */
#include "graphics/object_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

// LoadObjectDatabase adds to this list and UnloadObjectDatabase takes out of it; a database that
// comes straight from ParseObjectDatabase is not on it and is freed by FreeParsedDatabase.
ObjectDatabase* gObjectDatabases = nullptr;

bool ModelNameEquals(const Model* model, const char* name) {
  if (model == nullptr || name == nullptr) return false;
  // A name of 8 characters has no terminator, so the length is bounded here and compared before
  // the bytes. A `name` longer than 8 characters can therefore never match, even if its first 8
  // agree.
  const size_t length = strnlen(model->name, kModelNameLength);
  return std::strlen(name) == length && std::memcmp(model->name, name, length) == 0;
}

namespace {

// Four values, so a kind fits in the two low bits of an index_ key.
enum class RecordKind : uint8_t { Model, Polygon, VertexSet, Normals };

// One record found in the image: where it lies and what it is.
struct FoundRecord {
  RecordKind kind;
  uint32_t offset;
  uint32_t bytes;        // stored size
  int32_t count;         // vertex count (vertex sets, normals) or reference count (polygons)
  int32_t ownerVertices; // polygons: vertex count of the model whose tree they belong to; -1 none
  size_t nativeOffset;   // where the native record goes inside the block
};

// A link read from the image but not yet followed. Only models and polygons are queued;
// DiscoverModel adds vertex sets and normals at once, because they have no further records to
// follow.
struct PendingRecord {
  RecordKind kind;
  uint32_t offset;
  int32_t depth;
  int32_t ownerVertices;
};

// Rounds up to a multiple of 8 so that the next record in the block starts aligned for its
// pointers: 13 gives 20 & ~7 = 16, and 16 stays 16.
size_t AlignUp(size_t n) { return (n + 7) & ~size_t(7); }

// Room for the native record plus the array that follows it directly: references after a polygon,
// vertices after a vertex set. It must agree with where BuildPolygon and BuildVertexSet put those
// arrays.
size_t NativeBytes(const FoundRecord& r) {
  switch (r.kind) {
    case RecordKind::Model: return AlignUp(sizeof(Model));
    case RecordKind::Polygon: return AlignUp(sizeof(ModelPolygon) + 2 * size_t(r.count));
    case RecordKind::VertexSet: return AlignUp(sizeof(VertexSet) + kVertexBytes * size_t(r.count));
    case RecordKind::Normals: return AlignUp(sizeof(ShortVector3) * size_t(r.count));
  }
  return 0;
}

// Reads and checks the image, then builds the native records.
class DatabaseParser {
 public:
  DatabaseParser(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Nothing is allocated until every reachable record has passed its checks, so a refusal during
  // discovery leaves nothing to free and *out stays null.
  DatabaseError Parse(const char* name, ObjectDatabase** out) {
    *out = nullptr;
    if (data_ == nullptr || size_ < kDatabaseHeaderBytes) return DatabaseError::TooShort;
    if (LoadBE32(data_) != kObjectDatabaseMagic) return DatabaseError::BadMagic;
    // An image without a first model is accepted and gives a database with an empty model chain.
    const uint32_t first = LoadBE32(data_ + 28);
    if (first != kNoOffset) {
      pending_.push_back({RecordKind::Model, first, 0, -1});
    }
    // An explicit stack replaces recursion, so a long chain in the image costs heap and not call
    // stack. The last link pushed is followed first, and that order also becomes the order of
    // records in the block.
    while (!pending_.empty()) {
      const PendingRecord p = pending_.back();
      pending_.pop_back();
      const DatabaseError e = Discover(p);
      if (e != DatabaseError::None) return e;
    }
    return Build(name, first, out);
  }

 private:
  // Claims the stored bytes [offset, offset + bytes) for one record; refuses overlaps, so no
  // record can be reached twice (no cycles, no shared nodes).
  DatabaseError Claim(uint32_t offset, uint32_t bytes) {
    // Subtracting from size_ after the first test avoids the overflow that offset + bytes could
    // have with a large stored offset.
    if (offset >= size_ || bytes > size_ - offset) return DatabaseError::OffsetOutOfRange;
    if (bytes == 0) bytes = 1;  // an empty array still names its place once
    // Claimed ranges never overlap, so only the two neighbours need a look. With 32..99 claimed, a
    // record at 90 is refused because 32 + 68 = 100 > 90, while one at 100 is accepted.
    auto next = claimed_.upper_bound(offset);
    if (next != claimed_.end() && next->first < offset + bytes) return DatabaseError::SharedRecord;
    if (next != claimed_.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second > offset) return DatabaseError::SharedRecord;
    }
    claimed_.emplace(offset, bytes);
    return DatabaseError::None;
  }

  DatabaseError Add(RecordKind kind, uint32_t offset, uint32_t bytes, int32_t count,
                    int32_t owner) {
    const DatabaseError e = Claim(offset, bytes);
    if (e != DatabaseError::None) return e;
    // The kind is part of the key, so a link finds only a record of the kind it expects: a polygon
    // at offset 32 gets the key 32 << 2 | 1 = 129. The value is a position in found_, which stays
    // valid as that vector grows.
    index_[uint64_t(offset) << 2 | uint64_t(kind)] = found_.size();
    found_.push_back({kind, offset, bytes, count, owner, 0});
    return DatabaseError::None;
  }

  DatabaseError Discover(const PendingRecord& p) {
    if (p.depth > kMaxLinkDepth) return DatabaseError::TooDeep;
    switch (p.kind) {
      case RecordKind::Model: return DiscoverModel(p);
      case RecordKind::Polygon: return DiscoverPolygon(p);
      default: return DatabaseError::None;
    }
  }

  // Claims the model before reading its fields, as its stored size is fixed. The vertex set comes
  // before the root is queued, because the polygons need the vertex count to check their
  // references.
  DatabaseError DiscoverModel(const PendingRecord& p) {
    DatabaseError e = Add(RecordKind::Model, p.offset, kModelRecordBytes, 0, -1);
    if (e != DatabaseError::None) return e;
    const uint8_t* m = data_ + p.offset;
    const uint32_t root = LoadBE32(m + 28);
    const uint32_t vertexSet = LoadBE32(m + 36);
    const uint32_t next = LoadBE32(m + 40);
    const uint32_t sub = LoadBE32(m + 52);
    int32_t vertices = -1;
    if (vertexSet != kNoOffset) {
      // The set's size depends on a count inside it, so the head must be known to lie in the image
      // before that count is read and the whole can be claimed.
      if (vertexSet >= size_ || size_ - vertexSet < kVertexSetHeadBytes) {
        return DatabaseError::OffsetOutOfRange;
      }
      const int16_t count = int16_t(LoadBE16(data_ + vertexSet + 2));
      if (count < 0 || count > kMaxModelVertices) return DatabaseError::BadVertexCount;
      e = Add(RecordKind::VertexSet, vertexSet,
              uint32_t(kVertexSetHeadBytes + kVertexBytes * size_t(count)), count, -1);
      if (e != DatabaseError::None) return e;
      const uint32_t normals = LoadBE32(data_ + vertexSet + 4);
      if (normals != kNoOffset) {
        // The normals have no count of their own; they take that of the vertex set, one normal per
        // vertex.
        e = Add(RecordKind::Normals, normals, uint32_t(kNormalBytes * size_t(count)), count, -1);
        if (e != DatabaseError::None) return e;
      }
      vertices = count;
    }
    if (root != kNoOffset) pending_.push_back({RecordKind::Polygon, root, 1, vertices});
    // A sibling keeps the depth, since walks loop along `next` and recurse only into sub-models.
    // The number of models in a chain is thus not limited by kMaxLinkDepth.
    if (next != kNoOffset) pending_.push_back({RecordKind::Model, next, p.depth, -1});
    if (sub != kNoOffset) pending_.push_back({RecordKind::Model, sub, p.depth + 1, -1});
    return DatabaseError::None;
  }

  DatabaseError DiscoverPolygon(const PendingRecord& p) {
    if (p.offset >= size_ || size_ - p.offset < kPolygonHeadBytes) {
      return DatabaseError::OffsetOutOfRange;
    }
    const uint8_t* q = data_ + p.offset;
    const uint16_t n = LoadBE16(q + 2);
    DatabaseError e = Add(RecordKind::Polygon, p.offset, uint32_t(kPolygonHeadBytes + 2 * size_t(n)),
                          n, p.ownerVertices);
    if (e != DatabaseError::None) return e;
    for (uint16_t i = 0; i < n; ++i) {
      const uint16_t ref = LoadBE16(q + kPolygonHeadBytes + 2 * i);
      // With 3 vertices the references 0, 12 and 24 pass; 36 is past the set (36 / 12 = 3) and 25
      // is no multiple of 12. A polygon without references passes even when its model has no
      // vertex set.
      if (p.ownerVertices < 0 || ref % kVertexBytes != 0 ||
          ref / kVertexBytes >= uint32_t(p.ownerVertices)) {
        return DatabaseError::BadReference;
      }
    }
    for (const size_t link : {size_t(4), size_t(8), size_t(12)}) {
      const uint32_t child = LoadBE32(q + link);
      if (child != kNoOffset) {
        // The whole tree inherits the vertex count of its model, as a polygon stores no link to
        // its vertices.
        pending_.push_back({RecordKind::Polygon, child, p.depth + 1, p.ownerVertices});
      }
    }
    return DatabaseError::None;
  }

  // Turns a stored offset into a pointer into the block. It needs block_ and all nativeOffset
  // values in place, so Build calls it only after its first loop.
  template <typename T>
  T* Native(RecordKind kind, uint32_t offset) {
    if (offset == kNoOffset) return nullptr;
    auto it = index_.find(uint64_t(offset) << 2 | uint64_t(kind));
    return it == index_.end() ? nullptr
                              : reinterpret_cast<T*>(block_ + found_[it->second].nativeOffset);
  }

  // Places are given to all records before any is filled in, so a link may point to a record that
  // is built later.
  DatabaseError Build(const char* name, uint32_t first, ObjectDatabase** out) {
    size_t total = AlignUp(sizeof(ObjectDatabase));
    for (FoundRecord& r : found_) {
      r.nativeOffset = total;
      total += NativeBytes(r);
    }
    // AllocZeroed takes a 32-bit signed size; a larger total would be cut by the cast.
    if (total > size_t(INT32_MAX)) return DatabaseError::OutOfMemory;
    block_ = static_cast<uint8_t*>(AllocZeroed(int32_t(total)));
    if (block_ == nullptr) return DatabaseError::OutOfMemory;

    ObjectDatabase* db = new (block_) ObjectDatabase{};
    db->magic = kObjectDatabaseMagic;
    if (name != nullptr) std::memcpy(db->name, name, strnlen(name, kDatabaseNameLength));
    db->firstModel = Native<Model>(RecordKind::Model, first);
    db->blockBytes = total;

    for (const FoundRecord& r : found_) {
      uint8_t* native = block_ + r.nativeOffset;
      // The reader covers just this record's claimed bytes. The Build methods read fields strictly
      // in stored order, so each unused word has to be skipped to keep the later ones in step.
      ByteReader in(data_ + r.offset, r.bytes, ByteOrder::Big);
      switch (r.kind) {
        case RecordKind::Model: BuildModel(in, new (native) Model{}); break;
        case RecordKind::Polygon: BuildPolygon(in, new (native) ModelPolygon{}); break;
        case RecordKind::VertexSet: BuildVertexSet(in, r, new (native) VertexSet{}); break;
        case RecordKind::Normals: {
          auto* normals = reinterpret_cast<ShortVector3*>(native);
          for (int32_t i = 0; i < r.count; ++i) {
            normals[i].x = in.i16();
            normals[i].y = in.i16();
            normals[i].z = in.i16();
          }
          break;
        }
      }
    }
    *out = db;
    return DatabaseError::None;
  }

  void BuildModel(ByteReader& in, Model* m) {
    m->flags = in.u16() & uint16_t(~kModelRunTimeFlags);
    m->spare = in.u8();
    m->modelClass = in.i8();
    in.bytes(m->name, kModelNameLength);
    m->position.x = in.i32();
    m->position.y = in.i32();
    m->position.z = in.i32();
    m->radius = in.i32();
    m->root = Native<ModelPolygon>(RecordKind::Polygon, in.u32());
    in.skip(4);  // saved root: run time only
    m->vertexSet = Native<VertexSet>(RecordKind::VertexSet, in.u32());
    m->next = Native<Model>(RecordKind::Model, in.u32());
    in.skip(4);  // collision link: run time only
    m->lodDistance = in.i32();
    m->firstSubModel = Native<Model>(RecordKind::Model, in.u32());
    // Orientation, draw callback and owner unit are run-time pointers: never taken from a file.
  }

  void BuildPolygon(ByteReader& in, ModelPolygon* p) {
    p->flags = in.u8() & uint8_t(~kPolygonSeenFromBehind);
    // The flag is dropped for good in this copy: a later change of render mode does not bring it
    // back without loading again.
    if (gRenderMode == 0) p->flags &= uint8_t(~kPolygonTextured);
    p->group = in.u8();
    p->vertexCount = in.u16();
    p->front = Native<ModelPolygon>(RecordKind::Polygon, in.u32());
    p->back = Native<ModelPolygon>(RecordKind::Polygon, in.u32());
    p->coplanar = Native<ModelPolygon>(RecordKind::Polygon, in.u32());
    p->size = in.i32();
    for (int16_t& c : p->normal) c = in.i16();
    uint8_t colour[4];
    in.bytes(colour, 4);
    // Read little-endian although the image is big-endian, to keep the first stored byte lowest:
    // bytes 10 20 30 FF (hex) become 0xFF302010, with red 0x10.
    p->colour1 = LoadLE32(colour);
    in.bytes(colour, 4);
    p->colour2 = LoadLE32(colour);
    p->paletteColour = in.u8();
    p->texture = in.u8();
    // The references lie right behind the record in the same block and are not to be freed on
    // their own.
    p->references = reinterpret_cast<uint16_t*>(p + 1);
    for (uint16_t i = 0; i < p->vertexCount; ++i) p->references[i] = in.u16();
  }

  void BuildVertexSet(ByteReader& in, const FoundRecord& r, VertexSet* v) {
    in.skip(2);  // the working count is the file count at load
    v->fileCount = in.i16();
    v->count = uint16_t(v->fileCount);
    v->fileNormals = Native<ShortVector3>(RecordKind::Normals, in.u32());
    // Working and loaded arrays start out as the same memory, so writing through `normals` or
    // `vertices` changes the loaded data until a private copy takes their place.
    v->normals = v->fileNormals;
    in.skip(4);  // the stored vertex pointer means nothing here
    v->fileVertices = reinterpret_cast<ModelVertex*>(v + 1);
    v->vertices = v->fileVertices;
    v->room = r.count;
    for (int32_t i = 0; i < r.count; ++i) {
      v->fileVertices[i].x = in.i32();
      v->fileVertices[i].y = in.i32();
      v->fileVertices[i].z = in.i32();
    }
  }

  const uint8_t* data_;
  size_t size_;
  std::vector<PendingRecord> pending_;
  std::vector<FoundRecord> found_;
  // Start offset to length of each claimed range, sorted so that Claim can find the neighbours of
  // a new one.
  std::map<uint32_t, uint32_t> claimed_;
  std::unordered_map<uint64_t, size_t> index_;
  uint8_t* block_ = nullptr;
};

// Handles the top-level chain only. `listed` tells whether the models may have been filed in the
// collision grid and scene; a database that was only parsed skips those removals.
void ReleaseTopLevelModels(ObjectDatabase* database, bool listed) {
  Model* m = database->firstModel;
  while (m != nullptr) {
    // Taken first, because the calls below work on the model and its link is not relied on after
    // them.
    Model* next = m->next;
    if (listed) {
      DetachModel(m);
      RemoveModelFromCollisionGrid(m);
      RemoveModelFromScene(m);
    }
    FreeAllModelOrientations(m);
    ReleaseModel(m);
    m = next;
  }
  database->firstModel = nullptr;
}

// Loops along siblings and recurses into sub-models. The links are read after the visitor returns,
// so a visitor must not free the model it is given or its database.
int32_t VisitChain(ObjectDatabase* database, Model* m, ModelVisitor visitor) {
  for (; m != nullptr; m = m->next) {
    if (const int32_t r = visitor(database, m)) return r;
    if (const int32_t r = VisitChain(database, m->firstSubModel, visitor)) return r;
  }
  return 0;
}

}  // namespace

ObjectDatabase* ParseObjectDatabase(const uint8_t* data, size_t size, const char* name,
                                    DatabaseError* error) {
  ObjectDatabase* db = nullptr;
  DatabaseParser parser(data, size);
  const DatabaseError e = parser.Parse(name, &db);
  if (error != nullptr) *error = e;
  return db;
}

void FreeParsedDatabase(ObjectDatabase* database) {
  if (database == nullptr) return;
  ReleaseTopLevelModels(database, false);
  NoteModelTreesChanged();
  FreeBlock(database);
}

int32_t LoadObjectDatabase(const char* name) {
  if (name == nullptr) return 0;
  // The parser checks every offset against this size, so it has to be the size of the loaded
  // member.
  const uint32_t size = GetArchiveMemberSize(name);
  void* member = LoadArchiveMember(name);
  if (member == nullptr) return NoteMemberRefused(name, false), 0;
  DatabaseError error = DatabaseError::None;
  ObjectDatabase* db =
      ParseObjectDatabase(static_cast<const uint8_t*>(member), size, name, &error);
  // The native records hold copies of all they need, so the image can go whether or not parsing
  // succeeded.
  FreeBlock(member);
  if (db == nullptr) {
    NoteMemberProblem(name, std::string("is damaged: ") + DatabaseErrorText(error));
    return 0;
  }

  db->next = gObjectDatabases;
  gObjectDatabases = db;
  // Only top-level models are filed and settled; sub-models are left as parsed.
  for (Model* m = db->firstModel; m != nullptr; m = m->next) {
    // In modes 1 and 2 the inactive flag is decided here alone and the stored one is overwritten;
    // in mode 0 the stored flag stands.
    if (gRenderMode == 1 || gRenderMode == 2) {
      if (m->flags & kModelSoftwareOnly) {
        m->flags |= kModelInactive;
      } else {
        m->flags &= uint16_t(~kModelInactive);
      }
    }
    if (m->flags & kModelInactive) continue;
    // A leading '~' keeps a model out of the collision grid, yet it is still settled on the ground
    // if its class is not negative.
    if (m->name[0] != '~') AddModelToCollisionGrid(0, m);
    if (!(m->flags & kModelInactive) && m->modelClass >= 0) SettleModelOnGround(m);
  }
  return 1;
}

// Each text completes a message of the form "is damaged: ...", as LoadObjectDatabase puts it
// together.
const char* DatabaseErrorText(DatabaseError error) {
  switch (error) {
    case DatabaseError::None: return "it is refused";
    case DatabaseError::TooShort: return "it is shorter than its header";
    case DatabaseError::BadMagic: return "it does not begin as an object database";
    case DatabaseError::OffsetOutOfRange: return "a record lies outside it";
    case DatabaseError::SharedRecord: return "a record is reached twice or overlaps another";
    case DatabaseError::BadVertexCount: return "a vertex count is negative or above 4,096";
    case DatabaseError::BadReference: return "a vertex reference lies outside its vertex set";
    case DatabaseError::TooDeep: return "its models nest too deep";
    case DatabaseError::OutOfMemory: return "memory is short to build it";
  }
  return "it is refused";
}

int32_t LoadNumberedDatabase(const char* name, int32_t number) {
  if (name == nullptr || number < 0) return 0;
  char buffer[64];
  const size_t length = strnlen(name, sizeof buffer);
  // At 64 or more characters there is no room for the terminator, so the name is refused and not
  // cut.
  if (length >= sizeof buffer) return 0;
  std::memcpy(buffer, name, length + 1);
  size_t digits = 0;
  for (size_t i = 0; i < length; ++i) {
    if (buffer[i] >= '0' && buffer[i] <= '9') ++digits;
  }
  char text[12];
  const int written = std::snprintf(text, sizeof text, "%d", number);
  // The digit count is at most the length, so this test also keeps the copy below from starting
  // before the buffer.
  if (written <= 0 || size_t(written) > digits) return 0;
  // Only as many characters as the number has are replaced: "TDB000" with 12 gives "TDB012", and
  // "TDB100" with 5 gives "TDB105", the earlier digits staying as they were.
  std::memcpy(buffer + length - size_t(written), text, size_t(written));
  return LoadObjectDatabase(buffer);
}

int32_t UnloadObjectDatabase(ObjectDatabase* database) {
  // Done before any test, so the height query is reset even when the database is null or not
  // listed.
  ResetHeightQuery();
  if (database == nullptr) return 0;
  // Pointing at the link and not at the node lets the head and a later entry be unlinked in the
  // same way.
  ObjectDatabase** link = &gObjectDatabases;
  while (*link != nullptr && *link != database) link = &(*link)->next;
  if (*link == nullptr) return 0;
  *link = database->next;
  ReleaseTopLevelModels(database, true);
  NoteModelTreesChanged();
  FreeBlock(database);
  return 1;
}

// Each pass unloads the current head, which is always listed, so the list shrinks until it is
// empty. Terrain and collision state go afterwards, once no model is left filed.
int32_t UnloadAllObjectData() {
  while (gObjectDatabases != nullptr) UnloadObjectDatabase(gObjectDatabases);
  FreeTerrainMap();
  ClearCollisionState();
  return 1;
}

// Covers listed databases only. A visitor must not unload the database being walked, as its `next`
// is read after the visit.
int32_t ForEachModel(ModelVisitor visitor) {
  if (visitor == nullptr) return 0;
  for (ObjectDatabase* db = gObjectDatabases; db != nullptr; db = db->next) {
    if (const int32_t r = VisitChain(db, db->firstModel, visitor)) return r;
  }
  return 0;
}
