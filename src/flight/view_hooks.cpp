// The player's rack is being rebuilt: no store models are carried and no weapon is tracked yet.
#include "flight/view_hooks.h"

void HidePlayerCarriedStores() {}
void PlaceVisibleStores(Model*) {}
Model* FindNearestTrackedWeaponForView(const Vector3&) { return nullptr; }
