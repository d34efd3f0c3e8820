// Mac-style paths and the few file operations around them.
//
// The game names its own files with a volume prefix and colons between folders:
// "TALVOR:TEXT:strings.txt" is a file of the current folder (the game folder),
// "CDROM:MOVIES:LOGO" a file of the media folder (the folder CDROM inside the current folder).
// A path with neither prefix is a platform path already. Prefixes are case-sensitive.
//
// Every file access of the shell, the editor and the replay files goes through TranslateMacPath;
// the operations here go through the host layer, so folder names are found without regard to
// letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Writes the platform path for `path` into `out` (outSize bytes, NUL included): the rest after
// "TALVOR:", or "CDROM" and the rest after "CDROM:", with every colon turned into a backslash,
// except that a doubled colon keeps its first colon (a drive letter's root). A path without a
// prefix is copied unchanged. False, with `out` empty, when the result does not fit or an
// argument is missing; a result is never cut.
bool TranslateMacPath(char* out, size_t outSize, const char* path);

// Opens a file of the game for reading ("rb") at a platform path: only a regular file, and never
// waiting (host::OpenFile). An entry there that is no file (a FIFO, a folder, a device) is said
// once in a run on stderr, naming it; a missing file is left to the caller.
std::FILE* OpenGameFile(const char* platformPath);

// True when a file or a folder exists at the translated path.
bool FileExists(const char* path);
// Deletes the file at the translated path. False when it is not there or can't be deleted.
bool DeleteMacFile(const char* path);
// Creates the folder "TALVOR:" + name; an existing folder stays as it is. True when the folder
// exists afterwards.
bool CreateDataFolder(const char* name);
// True when a folder `name` exists in the current folder.
bool FolderExists(const char* name);

// Lists the files "*." + extension of the folder Replays in the current folder, sorted by name,
// the extension compared without regard to case. The first call starts the listing and gives the
// first file's name (the name only), each later call the next one; false when there is none (any
// more). Folders are never listed, and a name that does not fit nameSize bytes is skipped. A
// start that finds nothing leaves no listing open; a listing that reached its end stays at its
// end until EndReplayFileListing. Only one listing can be in progress.
bool GetNextReplayFileName(const char* extension, char* name, size_t nameSize);
// Ends the listing; the next call of GetNextReplayFileName starts a new one.
void EndReplayFileListing();

// Splits a platform path at its last '\\' or '/': `folder` gets everything up to and including
// it, `name` the rest. Both are empty when there is no separator, when an argument is missing, or
// when a part does not fit its buffer (then the result is false).
bool SplitFolderAndName(const char* path, char* name, size_t nameSize, char* folder,
                        size_t folderSize);

// The "Load Mission..." file chooser (file_chooser.cpp), opened on the folder of `path`, which it
// empties; the chosen platform path (at most pathSize bytes, '/' between folders, relative to
// the current folder when the file lies inside it) is left in `path`. True when the user chose
// a file that exists.
bool AskMissionFileToLoad(char* path, size_t pathSize);

// Read 4, 2 or 1 bytes from an open stream; the multi-byte values are stored big-endian.
// False when the stream or the output is missing or the bytes can't be read.
bool ReadBigEndianLong(std::FILE* stream, uint32_t* out);
bool ReadBigEndianShort(std::FILE* stream, uint16_t* out);
bool ReadFileByte(std::FILE* stream, uint8_t* out);
