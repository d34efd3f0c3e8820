// Opening a data archive that lies anywhere: the archive keeps the path it was opened with (at
// most 47 characters, the length it stores) and opens the file again by it for every member, so a
// tool moves into the archive's folder and opens it there by its name.
#pragma once

#include <string>

// Changes the current folder to the archive's own and opens it. False when the folder cannot be
// entered or the archive not opened (its name alone longer than 47 characters, missing, damaged,
// or no file at all but a FIFO, a folder or a device); `why` then says which, in words ("it is a
// FIFO, not a file").
bool OpenArchiveInItsFolder(const std::string& path, std::string* why = nullptr);
