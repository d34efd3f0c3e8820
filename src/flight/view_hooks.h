// Calls of the views into the weapon rack of the player's aircraft, which is being rebuilt: the
// store models carried on the wingtips and the weapons aimed at the player. Each stands in with
// the neutral answer (nothing hidden, nothing placed, no weapon) until the rack lands.
#pragma once

#include "platform/vector_math.h"

struct Model;

// Leaving a view: the store models of the player's rack are hidden again.
void HidePlayerCarriedStores();
// The cockpit view: stations 1, 2, 9 and 10 are drawn at the wingtips of `viewObject`.
void PlaceVisibleStores(Model* viewObject);
// A weapon in flight aimed at the player near `point`, or null.
Model* FindNearestTrackedWeaponForView(const Vector3& point);
