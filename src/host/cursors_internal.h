// What the cursor code offers the rest of the host layer.
#pragma once

namespace host::cursors {

// Frees every cursor made (before the back end shuts down) and forgets the cursor state.
void Release();

}  // namespace host::cursors
