// Writes a mission document as a mission file (".msn"), field by field in the file's big-endian
// layout. The game itself only reads mission files; this is for the tool that makes the sample
// missions of the Missions folder and for the tests of the reader.
#pragma once

#include <cstdint>
#include <vector>

struct MissionDocument;

std::vector<uint8_t> EncodeMissionFile(const MissionDocument& doc);
