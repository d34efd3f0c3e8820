// Test-only entry into the host layer's files: makes one step of the next ReplaceFile calls fail,
// or stop dead there as a killed program would (nothing after it happens, nothing is tidied up),
// so the tests of every save can check what is left on disk at each moment.
#pragma once

namespace host {

enum class ReplaceStep { None, Open, Write, Sync, Close, Rename, SyncFolder };

// `step` fails (its call reports an error) or, with `stopDead`, ends the save right before it
// without cleaning up. ReplaceStep::None clears the fault. It holds until cleared.
void SetReplaceFileFaultForTest(ReplaceStep step, bool stopDead);

}  // namespace host
