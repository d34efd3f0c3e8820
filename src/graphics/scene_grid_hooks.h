// Calls into the scene grid (which files models for drawing and keeps the attached-model table)
// made by the database and model code.
#pragma once

struct Model;

// Clears the model's row of the attached-model table.
void DetachModel(Model* model);
// Returns the model's scene node to the pool (a model with kModelInSceneGrid).
void RemoveModelFromScene(Model* model);
// After a model moved or was made visible: clears its inactive flag and files it.
void RefileModelInScene(Model* model);
