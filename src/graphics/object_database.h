// 3D object databases: every 3D object of a flight is a Model inside an ObjectDatabase loaded from
// a ".3D" member of the data archive (magic "NVX1").
//
// The stored form is a big-endian image whose links are 32-bit byte offsets from the start of the
// member (0xFFFFFFFF: none). It is never used in place: the loader checks it completely (every
// offset inside the member, no record reached twice, so no cycles and no shared nodes; vertex
// references inside the model's vertex set) and builds native records with native pointers in one
// block owned by the database. Run-time words of the file (saved root, collision link,
// orientation, draw callback, owner unit) are ignored, and so are the model and polygon flags that
// only the running program may set.
//
// Vertex references stay byte offsets into the vertex array (12 x index), as the model utilities
// and the simulation compute with them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct ModelOrientation;
struct UnitRecord;
struct View3D;

// The render mode of the graphics layer core (0 software, 1 Glide, 2 OpenGL; graphics_core.h).
// The loader reads it: textured polygons lose their texture flag in mode 0, software-only models
// go inactive in 1 and 2.
extern uint32_t gRenderMode;

constexpr uint32_t kObjectDatabaseMagic = 0x4E565831;  // "NVX1"
constexpr uint32_t kNoOffset = 0xFFFFFFFF;
constexpr int32_t kDatabaseNameLength = 20;
constexpr int32_t kModelNameLength = 8;
constexpr int32_t kMaxModelVertices = 4096;
// Longest path of links in one polygon tree (front, back and coplanar links alike), and deepest
// nesting of sub-models: walks recurse along them, so a file may not ask for more.
constexpr int32_t kMaxLinkDepth = 4096;

// Stored sizes.
constexpr size_t kDatabaseHeaderBytes = 32;
constexpr size_t kModelRecordBytes = 68;
constexpr size_t kPolygonHeadBytes = 36;   // then 2 bytes per vertex reference
constexpr size_t kVertexSetHeadBytes = 12; // then 12 bytes per vertex
constexpr size_t kVertexBytes = 12;
constexpr size_t kNormalBytes = 6;

// Model flags.
constexpr uint16_t kModelInCollisionList = 0x0001;
constexpr uint16_t kModelSeenFromFar = 0x0002;
constexpr uint16_t kModelInactive = 0x0004;
constexpr uint16_t kModelOwnedCopy = 0x0008;
constexpr uint16_t kModelPrivateNormals = 0x0010;
constexpr uint16_t kModelRootPlaneOrdered = 0x0020;
constexpr uint16_t kModelInSceneGrid = 0x0040;
constexpr uint16_t kModelBoxCollider = 0x0080;
constexpr uint16_t kModelDrawnThisFrame = 0x0200;
constexpr uint16_t kModelSelfLit = 0x0400;
constexpr uint16_t kModelPrivateTree = 0x0800;
constexpr uint16_t kModelUnshaded = 0x1000;
constexpr uint16_t kModelHidden = 0x2000;
constexpr uint16_t kModelOwnsBlock = 0x4000;
constexpr uint16_t kModelSoftwareOnly = 0x8000;
// Flags only the running program sets; a file that carries them has them cleared at load.
constexpr uint16_t kModelRunTimeFlags = kModelInCollisionList | kModelOwnedCopy |
                                        kModelPrivateNormals | kModelInSceneGrid |
                                        kModelDrawnThisFrame | kModelPrivateTree | kModelOwnsBlock;

// Polygon flags.
constexpr uint8_t kPolygonSurface = 0x01;
constexpr uint8_t kPolygonDoubleSided = 0x02;
constexpr uint8_t kPolygonLineStrip = 0x04;
constexpr uint8_t kPolygonLineLoop = 0x08;
constexpr uint8_t kPolygonTextured = 0x10;
constexpr uint8_t kPolygonLit = 0x20;
constexpr uint8_t kPolygonSeenFromBehind = 0x80;

// The first model class drawn plane-sorted, filed by its nearest point and collected as large.
constexpr int8_t kLargeModelClass = 7;

struct ModelVertex {
  int32_t x, y, z;  // relative to the model position
};
static_assert(sizeof(ModelVertex) == 12, "vertex references are byte offsets of 12 per vertex");

struct VertexSet {
  uint16_t count;             // working count (vertices in use); set to the file count at load
  int16_t fileCount;          // vertices in the file
  ShortVector3* normals;      // count entries, or null
  ModelVertex* vertices;      // the current array: fileVertices, or a private copy
  ModelVertex* fileVertices;  // the loaded vertices (the file's array); never changed
  ShortVector3* fileNormals;  // the loaded normals, or null
  int32_t room;               // vertices (and normals) the current arrays hold
  // The current array belongs to a private polygon tree of one of the models sharing this set
  // (a model and its clones share it): only releasing that tree gives it back.
  bool heldByTree;
};

// A node of a BSP tree that is also a polygon. vertexCount 0: a pure splitting node, never drawn.
struct ModelPolygon {
  uint8_t flags;
  uint8_t group;              // names a polygon group; the surface type of height queries
  uint16_t vertexCount;
  ModelPolygon* front;
  ModelPolygon* back;
  ModelPolygon* coplanar;     // next polygon coplanar with this node
  int32_t size;               // compared with the view's size threshold; negative = hidden
  int16_t normal[3];          // plane normal x, y, z (16384 = 1.0)
  uint32_t colour1;           // base colour: red in the lowest byte, then green, blue, alpha
  uint32_t colour2;           // shaded colour, recomputed each frame
  uint8_t paletteColour;      // palette slot hint / slot in use
  uint8_t texture;            // texture table index (0: none)
  uint16_t* references;       // vertexCount byte offsets into the vertex array (12 x index)
};

// A draw callback record begins with the function the renderer calls as function(model, view)
// before the model's own geometry.
struct ModelDrawCallback {
  void (*function)(Model* model, View3D* view);
};

struct Model {
  uint16_t flags;
  uint8_t spare;
  int8_t modelClass;          // < 0 not settled at load; >= 7 large object
  char name[kModelNameLength];  // NUL-terminated within 8 bytes, or all 8 used
  Vector3 position;           // world units; y the height
  int32_t radius;
  ModelPolygon* root;         // polygon tree
  // The loaded tree root while a private tree is in use (kModelPrivateTree), or a tree copy the
  // model owns (kModelOwnsBlock).
  ModelPolygon* savedRoot;
  VertexSet* vertexSet;
  Model* next;                // next model of the same chain
  Model* collisionNext;       // link of the collision list the model is filed in
  int32_t lodDistance;        // while the draw distance is below it the first sub-model is drawn
  int32_t globalSlot;         // the collision grid's entry of a model of the global list (0 none)
  Model* firstSubModel;
  ModelOrientation* orientation;
  ModelDrawCallback* drawCallback;
  UnitRecord* unit;           // the unit that owns the model
};

struct ObjectDatabase {
  uint32_t magic;
  char name[kDatabaseNameLength];  // the name it was loaded by (no terminator at 20 characters)
  ObjectDatabase* next;            // the list of gObjectDatabases
  Model* firstModel;
  size_t blockBytes;               // size of the block holding this head and every loaded record
};

// Loaded databases, the most recently loaded first.
extern ObjectDatabase* gObjectDatabases;

// True when the model's name equals `name` (names compare within their 8 bytes).
bool ModelNameEquals(const Model* model, const char* name);

// Loads the archive member `name` as a database and puts it at the head of the list; files its
// active top-level models in the collision grid and settles them on the ground. Every call adds a
// new copy. 1, or 0 with nothing changed when the member is missing or refused.
int32_t LoadObjectDatabase(const char* name);
// Writes `number`'s decimal digits right-aligned over the last d characters of `name`, d being the
// count of decimal digits anywhere in it ("TDB000" and 5 give "TDB005"), then LoadObjectDatabase.
// 0 when the number has more digits than the name (or is negative).
int32_t LoadNumberedDatabase(const char* name, int32_t number);
// Unlinks the database, releases every top-level model and frees the block; 0 when not listed.
int32_t UnloadObjectDatabase(ObjectDatabase* database);
// Unloads every database, frees the terrain map, colour table and work buffers and clears the
// collision state. Always 1.
int32_t UnloadAllObjectData();

using ModelVisitor = int32_t (*)(ObjectDatabase* database, Model* model);
// Calls visitor(database, model) for every model of every database in list order, depth first
// (a model, its sub-models recursively, the next model); stops at and returns the first non-zero.
int32_t ForEachModel(ModelVisitor visitor);

// Why a member was refused.
enum class DatabaseError {
  None,
  TooShort,          // shorter than the header
  BadMagic,
  OffsetOutOfRange,  // a record that does not lie wholly inside the member
  SharedRecord,      // a record reached twice or overlapping another (cycles, shared nodes)
  BadVertexCount,    // negative or above 4,096
  BadReference,      // not a multiple of 12 or past the vertex set; references without vertices
  TooDeep,           // a tree or level chain deeper than kMaxLinkDepth
  OutOfMemory,
};

// The parsing step of LoadObjectDatabase on its own: checks the image and builds the native
// database (not listed, nothing filed or settled; flags as the render mode asks). Null on refusal,
// with the reason in *error when given. Free the result with FreeParsedDatabase.
ObjectDatabase* ParseObjectDatabase(const uint8_t* data, size_t size, const char* name,
                                    DatabaseError* error);
// Frees a database that ParseObjectDatabase made and that is not in the list.
void FreeParsedDatabase(ObjectDatabase* database);
