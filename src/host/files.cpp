// Files and folders of the host layer (see host.h): plain POSIX, the same for every back end.
//
// The game's data names its folders in whatever case its texts were written in ("TEXT", "Text",
// "MISSIONS", "Missions"), so every path is resolved one component at a time against the entries
// that exist on disk: an entry spelt exactly as asked wins; otherwise the first entry (in byte
// order of the names) that equals it without regard to ASCII letter case is taken. A component
// that matches nothing is kept as written, and so is everything after it, so a new file or
// folder is created with the caller's spelling inside the existing folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/file_test_hooks.h"
#include "host/host.h"

namespace host {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsFolded(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// Orders names without regard to case, then by their bytes, so that a listing is the same on
// every machine.
bool NameLess(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(FoldCase(a[i]));
    unsigned char cb = static_cast<unsigned char>(FoldCase(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder `dir` that names `component`: the exact spelling when it exists, else a
// case-folded match, else the component as written (`found` false).
std::string MatchComponent(const std::string& dir, const std::string& component, bool* found) {
  *found = true;
  if (component == "." || component == ".." || Exists(Join(dir, component))) return component;
  *found = false;
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return component;
  std::string best;
  while (const struct dirent* entry = ::readdir(folder)) {
    if (!EqualsFolded(entry->d_name, component)) continue;
    if (!*found || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
    *found = true;
  }
  ::closedir(folder);
  return *found ? best : component;
}

// What an entry that is no regular file is, in words; empty for a regular file.
std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

bool StatPath(const std::string& path, struct stat* st) {
  std::string resolved = ResolvePath(path);
  return !resolved.empty() && ::stat(resolved.c_str(), st) == 0;
}

}  // namespace

std::string ResolvePath(const std::string& path) {
  std::string result;
  size_t pos = 0;
  if (!path.empty() && IsSeparator(path[0])) result.push_back('/');
  bool lookUp = true;  // false once a component is missing: nothing exists below it
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string component = path.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    if (lookUp) {
      bool found = false;
      component = MatchComponent(result.empty() ? std::string(".") : result, component, &found);
      lookUp = found;
    }
    result = Join(result, component);
  }
  return result;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (mode == nullptr) return nullptr;
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return nullptr;
  // The mode as fopen reads it: r, w or a, then '+' and 'b' in any order.
  int flags = 0;
  switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  if (std::strchr(mode + 1, '+') != nullptr) flags = (flags & ~O_WRONLY) | O_RDWR;
  // Opened without waiting (a FIFO with no writer, or no reader, would hold the open for ever)
  // and kept only when it is a plain file: a pipe, a device or a folder of that name is no file
  // of ours. Truncation waits until it is known to be one.
  const int fd = ::open(resolved.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
      ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) ::close(fd);
  return file;
}

std::string DescribeNonFile(const std::string& path) {
  const std::string resolved = ResolvePath(path);
  struct stat st;
  if (resolved.empty() || ::lstat(resolved.c_str(), &st) != 0) return std::string();
  if (S_ISLNK(st.st_mode)) {
    // A link is as good as what it leads to.
    if (::stat(resolved.c_str(), &st) != 0) return "a link to nothing";
  }
  return KindOf(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return StatPath(path, &st);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path) {
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return false;
  if (::mkdir(resolved.c_str(), 0755) != 0 && errno != EEXIST) return false;
  struct stat st;
  return ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  std::string resolved = ResolvePath(path);
  struct stat st;
  if (resolved.empty() || ::lstat(resolved.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return false;
  }
  return ::unlink(resolved.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  std::string source = ResolvePath(from);
  std::string target = ResolvePath(to);
  if (source.empty() || target.empty()) return false;
  return std::rename(source.c_str(), target.c_str()) == 0;
}

bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  if (entries == nullptr) return false;
  entries->clear();
  std::string resolved = path.empty() ? std::string(".") : ResolvePath(path);
  DIR* folder = ::opendir(resolved.c_str());
  if (folder == nullptr) return false;
  while (const struct dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    std::string full = resolved + "/" + entry->d_name;
    bool isFolder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries->push_back(FolderEntry{entry->d_name, isFolder});
  }
  ::closedir(folder);
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameLess(a.name, b.name); });
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, size_t limit) {
  if (bytes == nullptr) return false;
  bytes->clear();
  const std::string resolved = ResolvePath(path);
  if (resolved.empty()) return false;
  // Opened without waiting (a FIFO with no writer would block the open for ever) and read only
  // when it is a plain file: a pipe, a device or a folder of that name is no file of ours.
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  uint8_t chunk[16384];
  bool ok = true;
  while (bytes->size() < limit) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes->size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  ::close(fd);
  if (!ok) bytes->clear();
  return ok;
}

bool KeepFileAside(const std::string& path, const std::string& suffix, std::string* keptAs) {
  const std::string source = ResolvePath(path);
  if (source.empty() || suffix.empty()) return false;
  // The first free name of source + suffix, source + suffix + ".2", ...: a copy kept earlier is
  // never replaced.
  for (int n = 1; n <= 999; ++n) {
    std::string target = source + suffix;
    if (n > 1) target += "." + std::to_string(n);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      if (keptAs != nullptr) *keptAs = target;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

namespace {

int sLockFile = -1;

}  // namespace

GameFolderLock LockGameFolder(const std::string& lockName) {
  if (sLockFile >= 0) return GameFolderLock::Locked;
  const std::string resolved = ResolvePath(lockName);
  if (resolved.empty()) return GameFolderLock::Failed;
  const int fd = ::open(resolved.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return GameFolderLock::Failed;
  // The lock lasts as long as this open file: the system lets it go when the program ends,
  // however it ends, so a crashed copy never leaves the folder locked.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? GameFolderLock::HeldElsewhere : GameFolderLock::Failed;
  }
  sLockFile = fd;
  return GameFolderLock::Locked;
}

void UnlockGameFolder() {
  if (sLockFile < 0) return;
  ::close(sLockFile);
  sLockFile = -1;
}

namespace {

ReplaceStep sFaultStep = ReplaceStep::None;
std::string sReplaceFailure;
bool sFaultStopsDead = false;

// What the test fault makes of a step: 0 go on, 1 fail it, 2 stop dead before it.
int Fault(ReplaceStep step) {
  if (sFaultStep != step) return 0;
  return sFaultStopsDead ? 2 : 1;
}

bool WriteAllTo(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The folder holding a resolved path ("." for a bare name).
std::string FolderOf(const std::string& resolved) {
  const size_t slash = resolved.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : resolved.substr(0, slash);
}

// Creates the temporary as a new file of its own, never through a link or into a FIFO or a
// device that stands at its name. A plain file there is a save's leftover and is replaced; for
// anything else `inTheWay` says what it is, in the system's manner ("Is a directory").
int CreateTemporary(const std::string& temporary, std::string* inTheWay) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat st;
    if (::lstat(temporary.c_str(), &st) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) {
      *inTheWay = std::strerror(EISDIR);
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      *inTheWay = "Is " + KindOf(st.st_mode) + ", not a file";
      return -1;
    }
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void SetReplaceFileFaultForTest(ReplaceStep step, bool stopDead) {
  sFaultStep = step;
  sFaultStopsDead = stopDead;
}

const std::string& LastReplaceFileFailure() { return sReplaceFailure; }

bool ReplaceFile(const std::string& path, const std::string& temporarySuffix,
                 const std::vector<uint8_t>& bytes) {
  const std::string target = ResolvePath(path);
  // Beside the file as it is spelt on disk.
  const std::string temporary = target + temporarySuffix;
  sReplaceFailure.clear();
  if (target.empty() || temporary.empty() || temporarySuffix.empty()) {
    sReplaceFailure = path + ": no such name can be written";
    return false;
  }
  // What failed, said before the tidying up can change errno; a fault of the tests reads as an
  // input/output error.
  auto fail = [&](int fd, const std::string& name = std::string()) {
    const int error = errno != 0 ? errno : EIO;
    sReplaceFailure = (name.empty() ? temporary : name) + ": " + std::strerror(error);
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  };
  errno = 0;
  if (Fault(ReplaceStep::Open) == 2) return false;
  std::string inTheWay;
  const int fd = Fault(ReplaceStep::Open) == 1 ? -1 : CreateTemporary(temporary, &inTheWay);
  if (!inTheWay.empty()) {
    // What stands there is not ours: it is said and left alone.
    sReplaceFailure = temporary + ": " + inTheWay;
    return false;
  }
  if (fd < 0) return fail(-1);
  // A program killed in the middle: the system closes its files, nothing else is tidied.
  auto stop = [fd] {
    ::close(fd);
    return false;
  };
  if (Fault(ReplaceStep::Write) == 2) return stop();
  if (Fault(ReplaceStep::Write) == 1 || !WriteAllTo(fd, bytes)) return fail(fd);
  if (Fault(ReplaceStep::Sync) == 2) return stop();
  if (Fault(ReplaceStep::Sync) == 1 || ::fsync(fd) != 0) return fail(fd);
  if (Fault(ReplaceStep::Close) == 2) return stop();
  if (Fault(ReplaceStep::Close) == 1) return fail(fd);
  if (::close(fd) != 0) return fail(-1);
  if (Fault(ReplaceStep::Rename) == 2) return false;
  if (Fault(ReplaceStep::Rename) == 1 || std::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail(-1, target);
  }
  // The new name is the folder's: flushing the folder makes the rename itself last. The file is
  // in place already, so a folder that cannot be flushed is reported but nothing is undone.
  if (Fault(ReplaceStep::SyncFolder) == 2) return false;
  const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool synced = folder >= 0 && Fault(ReplaceStep::SyncFolder) == 0 && ::fsync(folder) == 0;
  if (!synced) {
    sReplaceFailure = FolderOf(target) + ": " + std::strerror(errno != 0 ? errno : EIO);
  }
  if (folder >= 0) ::close(folder);
  return synced;
}

}  // namespace host
