// What the simulation tells network play. Outside a network flight these do nothing.
#pragma once

// A static object destroyed here, by its model's name (at most 8 characters), for the peers.
void RecordNetworkKill(const char* modelName);
