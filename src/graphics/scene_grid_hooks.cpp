// The scene grid is not built yet: no model is ever filed in it or attached, so there is nothing
// to detach or remove, and refiling has no grid to file into.
#include "graphics/scene_grid_hooks.h"

void DetachModel(Model*) {}
void RemoveModelFromScene(Model*) {}
void RefileModelInScene(Model*) {}
