#include "port/os/OS.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::string g_InstalledFolder;
std::string g_LocalFolder;

// The host's form of a path in the runner's form: "/" separators.
std::string OS_HostPath(const char* path) {
  std::string host(path);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

// Absolute, "/"-separated, "." and ".." resolved, no trailing separator.
std::string OS_NormaliseFolder(const char* path) {
  std::string raw = OS_HostPath(path);
  if (raw[0] != '/') {
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()) == nullptr) return std::string();
    raw = std::string(cwd.data()) + "/" + raw;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= raw.size()) {
    size_t end = raw.find('/', start);
    if (end == std::string::npos) end = raw.size();
    const std::string part = raw.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return "/";
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out;
}

void OS_SetFolder(std::string& folder, const char* path) {
  folder = (path == nullptr || path[0] == '\0') ? std::string() : OS_NormaliseFolder(path);
}

// The deeper of the two roots that holds the host path, or null when neither
// does; *rest receives the part below it (no leading separator).
const std::string* OS_RootOf(const std::string& host, std::string* rest) {
  const std::string* best = nullptr;
  for (const std::string* root : {&g_InstalledFolder, &g_LocalFolder}) {
    if (root->empty()) continue;
    const size_t n = root->size() == 1 ? 0 : root->size();  // "/" holds everything
    if (host.compare(0, n, *root, 0, n) != 0 || (host.size() > n && host[n] != '/' && n != 0)) continue;
    if (best == nullptr || root->size() > best->size()) best = root;
  }
  if (best != nullptr) {
    const size_t n = best->size() == 1 ? 0 : best->size();
    *rest = host.substr(std::min(host.size(), n));
  }
  return best;
}

// A path inside a root, reached below the root's folder one part at a time
// with no symbolic link followed, so that a link inside a root never leads out
// of it. The folder that holds the last part stays open in dir.
struct OS_RootedPath {
  int dir = -1;
  std::string last;  // "" when the path is the root itself
  ~OS_RootedPath() {
    if (dir >= 0) close(dir);
  }
};

// Walks path's parts below its root into out. Paths outside both roots are
// not walked (false with *inRoot false). A link fails the walk with errno
// ELOOP; a ".." part or a part that is not a folder with ENOENT.
bool OS_WalkRooted(const std::string& host, OS_RootedPath& out, bool* inRoot) {
  std::string rest;
  const std::string* root = OS_RootOf(host, &rest);
  *inRoot = root != nullptr;
  if (root == nullptr) return false;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    if (part == "..") {
      errno = ENOENT;
      return false;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  out.dir = open(root->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (out.dir < 0) return false;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = openat(out.dir, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      struct stat st;
      if (errno == ELOOP || errno == ENOTDIR) {
        const bool link = fstatat(out.dir, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        errno = link ? ELOOP : ENOENT;
      }
      return false;
    }
    close(out.dir);
    out.dir = next;
  }
  if (!parts.empty()) out.last = parts.back();
  return true;
}

// The open flags of a C runtime mode.
int OS_ModeFlags(const char* mode) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'w':
      // 'x': the file is made anew; one that exists already fails (EEXIST).
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | (std::strchr(mode, 'x') != nullptr ? O_EXCL : 0);
    case 'a':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return plus ? O_RDWR : O_RDONLY;
  }
}

bool OS_OpensAsFile(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode); }

// Read-only as the entry's mode bits say for this process: the owner's write
// bit when the process owns it, else the group's when it is in the entry's
// group, else the others'. The super-user may write anything, so access()
// would call nothing read-only; for it the owner's bit decides, as a file's
// own read-only attribute does on the phone.
bool OS_ModeReadOnly(const struct stat& st) {
  const uid_t user = geteuid();
  if (user == 0 || st.st_uid == user) return (st.st_mode & S_IWUSR) == 0;
  bool inGroup = st.st_gid == getegid();
  if (!inGroup) {
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(std::max(count, 0)));
    const int got = count > 0 ? getgroups(count, groups.data()) : 0;
    for (int i = 0; i < got && !inGroup; ++i) inGroup = groups[size_t(i)] == st.st_gid;
  }
  return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) == 0;
}

}  // namespace


void OS_SetInstalledFolder(const char* path) { OS_SetFolder(g_InstalledFolder, path); }
void OS_SetLocalFolder(const char* path) { OS_SetFolder(g_LocalFolder, path); }
const char* OS_GetInstalledFolder() {
  return g_InstalledFolder.empty() ? nullptr : g_InstalledFolder.c_str();
}
const char* OS_GetLocalFolder() {
  return g_LocalFolder.empty() ? nullptr : g_LocalFolder.c_str();
}

uint8_t* OS_MapFile(FILE* file, size_t* size) {
  *size = 0;
  struct stat st;
  if (file == nullptr || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return nullptr;
  void* image = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fileno(file), 0);
  if (image == MAP_FAILED) return nullptr;
  *size = static_cast<size_t>(st.st_size);
  return static_cast<uint8_t*>(image);
}

void OS_UnmapFile(uint8_t* image, size_t size) {
  if (image != nullptr) munmap(image, size);
}

FILE* OS_OpenFile(const char* path, const char* mode) {
  if (path == nullptr || path[0] == '\0' || mode == nullptr) return nullptr;
  const std::string host = OS_HostPath(path);
  OS_RootedPath rooted;
  bool inRoot = false;
  if (!OS_WalkRooted(host, rooted, &inRoot)) {
    if (inRoot) return nullptr;
    // Outside both roots (the host's own files): opened as named.
    // Only files and devices open: a folder, a pipe or a socket never does.
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && !OS_OpensAsFile(st)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return nullptr;
    }
    return std::fopen(host.c_str(), mode);
  }
  if (rooted.last.empty()) {
    errno = EISDIR;
    return nullptr;
  }
  struct stat st;
  if (fstatat(rooted.dir, rooted.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return nullptr;
    }
    if (!OS_OpensAsFile(st)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return nullptr;
    }
  }
  const int fd = openat(rooted.dir, rooted.last.c_str(), OS_ModeFlags(mode) | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // The name may have changed between the look and the open.
  if (fstat(fd, &st) != 0 || !OS_OpensAsFile(st)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE* const file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

int OS_DirectoryExists(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  const std::string host = OS_HostPath(path);
  OS_RootedPath rooted;
  bool inRoot = false;
  struct stat st;
  if (!OS_WalkRooted(host, rooted, &inRoot)) {
    return (!inRoot && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
  }
  if (rooted.last.empty()) return 1;
  return (fstatat(rooted.dir, rooted.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
}

int OS_CreateDirectory(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  const std::string host = OS_HostPath(path);
  OS_RootedPath rooted;
  bool inRoot = false;
  if (!OS_WalkRooted(host, rooted, &inRoot)) {
    return (!inRoot && mkdir(host.c_str(), 0777) == 0) ? 1 : 0;
  }
  return (!rooted.last.empty() && mkdirat(rooted.dir, rooted.last.c_str(), 0777) == 0) ? 1 : 0;
}

int OS_RemoveFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  const std::string host = OS_HostPath(path);
  OS_RootedPath rooted;
  bool inRoot = false;
  struct stat st;
  if (!OS_WalkRooted(host, rooted, &inRoot)) {
    if (inRoot || lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return unlink(host.c_str()) == 0 ? 1 : 0;
  }
  if (rooted.last.empty() || fstatat(rooted.dir, rooted.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
    return 0;
  }
  return unlinkat(rooted.dir, rooted.last.c_str(), 0) == 0 ? 1 : 0;
}

int OS_RenameFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || from[0] == '\0' || to[0] == '\0') return 0;
  const std::string hostFrom = OS_HostPath(from);
  const std::string hostTo = OS_HostPath(to);
  OS_RootedPath rootedFrom;
  OS_RootedPath rootedTo;
  bool fromInRoot = false;
  bool toInRoot = false;
  const bool walkedFrom = OS_WalkRooted(hostFrom, rootedFrom, &fromInRoot);
  const bool walkedTo = OS_WalkRooted(hostTo, rootedTo, &toInRoot);
  // The host's own files, outside both roots, are renamed as named; nothing
  // moves between a root and the outside.
  if (!fromInRoot && !toInRoot) return std::rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? 1 : 0;
  if (!walkedFrom || !walkedTo || rootedFrom.last.empty() || rootedTo.last.empty()) return 0;
  struct stat st;
  if (fstatat(rootedFrom.dir, rootedFrom.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) {
    return 0;
  }
  // A link as the new name is refused as a write through it is: the game's
  // file never takes the place of a link.
  if (fstatat(rootedTo.dir, rootedTo.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return 0;
  return renameat(rootedFrom.dir, rootedFrom.last.c_str(), rootedTo.dir, rootedTo.last.c_str()) == 0 ? 1 : 0;
}

int OS_FindFiles(const char* pattern, OS_FindVisitor visitor, void* context) {
  if (pattern == nullptr || pattern[0] == '\0' || visitor == nullptr) return 0;
  const std::string host = OS_HostPath(pattern);
  const size_t cut = host.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string(".") : (cut == 0 ? std::string("/") : host.substr(0, cut));
  const std::string wanted = cut == std::string::npos ? host : host.substr(cut + 1);
  if (wanted.empty()) return 0;
  // Only "*" and "?" are wildcards: brackets and backslashes match themselves.
  std::string glob;
  for (char c : wanted) {
    if (c == '[' || c == ']' || c == '\\') glob += '\\';
    glob += c;
  }
  // A folder inside a root is reached as files are (no link on the way), and
  // an entry that is a link counts as missing; elsewhere the folder is read
  // as named.
  OS_RootedPath rooted;
  bool inRoot = false;
  int fd = -1;
  if (OS_WalkRooted(folder, rooted, &inRoot)) {
    fd = openat(rooted.dir, rooted.last.empty() ? "." : rooted.last.c_str(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } else if (!inRoot) {
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return 0;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return 0;
  }
  // Names are handed out sorted, as the phone's file system lists them, so a
  // search gives the same order on every file system.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (fnmatch(glob.c_str(), entry->d_name, 0) == 0) names.push_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  int found = 0;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(dirfd(dir), name.c_str(), &st, inRoot ? AT_SYMLINK_NOFOLLOW : 0) != 0 || S_ISLNK(st.st_mode)) continue;
    uint32_t attributes = 0;
    if (OS_ModeReadOnly(st)) attributes |= kOSFileReadOnly;
    if (name[0] == '.') attributes |= kOSFileHidden;
    if (S_ISDIR(st.st_mode)) attributes |= kOSFileDirectory;
    if (S_ISREG(st.st_mode)) attributes |= kOSFileArchive;
    found++;
    if (!visitor(name.c_str(), attributes, context)) break;
  }
  closedir(dir);
  return found;
}

int OS_QueryPerformanceFrequency(int64_t* frequency) {
  timespec ts;
  if (clock_getres(CLOCK_MONOTONIC, &ts) != 0) return 0;
  *frequency = 1000000;
  return 1;
}

int OS_QueryPerformanceCounter(int64_t* count) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  *count = int64_t(ts.tv_sec) * 1000000 + int64_t(ts.tv_nsec) / 1000;
  return 1;
}

void OS_KeepFreedHeap() {
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc accepts
}

void OS_SleepMilliseconds(int64_t ms) {
  if (ms > 0) OS_SleepMicroseconds(ms * 1000);
}

void OS_SleepMicroseconds(int64_t us) {
  if (us <= 0) return;
  timespec want;
  want.tv_sec = time_t(us / 1000000);
  want.tv_nsec = long(us % 1000000) * 1000L;
  timespec left;
  while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

void OS_Yield() { sched_yield(); }

struct OS_Event {
  std::mutex lock;
  std::condition_variable changed;
  bool set = false;
  bool manualReset = false;
};

OS_Event* OS_CreateEvent(bool manualReset, bool initiallySet) {
  OS_Event* event = new OS_Event;
  event->manualReset = manualReset;
  event->set = initiallySet;
  return event;
}

int OS_WaitForEvent(OS_Event* event, uint32_t ms) {
  std::unique_lock<std::mutex> hold(event->lock);
  const auto isSet = [event] { return event->set; };
  if (ms == kOSInfinite) {
    event->changed.wait(hold, isSet);
  } else if (!event->changed.wait_for(hold, std::chrono::milliseconds(ms), isSet)) {
    return 0;
  }
  if (!event->manualReset) event->set = false;
  return 1;
}

void OS_SetEvent(OS_Event* event) {
  {
    std::lock_guard<std::mutex> hold(event->lock);
    event->set = true;
  }
  if (event->manualReset) {
    event->changed.notify_all();
  } else {
    event->changed.notify_one();
  }
}

void OS_ResetEvent(OS_Event* event) {
  std::lock_guard<std::mutex> hold(event->lock);
  event->set = false;
}

void OS_CloseEvent(OS_Event* event) { delete event; }

struct OS_Mutex {
  std::mutex lock;
};

OS_Mutex* OS_CreateMutex() { return new OS_Mutex; }
void OS_LockMutex(OS_Mutex* mutex) { mutex->lock.lock(); }
void OS_UnlockMutex(OS_Mutex* mutex) { mutex->lock.unlock(); }
void OS_CloseMutex(OS_Mutex* mutex) { delete mutex; }

int OS_RunWorkItem(OS_WorkRoutine routine, void* argument, int priority) {
  (void)priority;  // every worker runs at the process's priority
  try {
    std::thread(routine, argument).detach();
  } catch (const std::system_error&) {
    return 0;
  }
  return 1;
}

// --- Packaged libraries -------------------------------------------------------

void* OS_LoadPackagedLibrary(const char* path, int* error) {
  *error = EINVAL;
  if (path == nullptr || path[0] == '\0') return nullptr;
  const std::string host = OS_HostPath(path);
  std::string rest;
  if (OS_RootOf(host, &rest) != &g_InstalledFolder) return nullptr;
  OS_RootedPath rooted;
  bool inRoot = false;
  errno = 0;
  if (!OS_WalkRooted(host, rooted, &inRoot) || rooted.last.empty()) {
    *error = errno != 0 ? errno : ENOENT;
    return nullptr;
  }
  struct stat st;
  if (fstatat(rooted.dir, rooted.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *error = errno;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = ENOENT;
    return nullptr;
  }
  // The path itself names no link and leaves no root, so dlopen, which never
  // searches for a name holding "/", takes exactly this file.
  void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  *error = library != nullptr ? 0 : -1;
  return library;
}

void* OS_GetProcAddress(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void OS_FreeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

int OS_SyncFile(FILE* file) {
  if (file == nullptr || std::fflush(file) != 0) return 0;
  if (fsync(fileno(file)) == 0) return 1;
  // A device or pipe takes no sync.
  return (errno == EINVAL || errno == EROFS) ? 1 : 0;
}

int OS_IsRegularFile(FILE* file) {
  struct stat st;
  return (file != nullptr && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) ? 1 : 0;
}

int OS_NameTaken(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  const std::string host = OS_HostPath(path);
  OS_RootedPath rooted;
  bool inRoot = false;
  struct stat st;
  if (!OS_WalkRooted(host, rooted, &inRoot)) {
    if (inRoot) return errno == ELOOP ? 1 : 0;
    return lstat(host.c_str(), &st) == 0 ? 1 : 0;
  }
  return (rooted.last.empty() || fstatat(rooted.dir, rooted.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) ? 1 : 0;
}

int OS_IsLink(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  OS_RootedPath rooted;
  bool inRoot = false;
  struct stat st;
  if (!OS_WalkRooted(OS_HostPath(path), rooted, &inRoot)) return inRoot && errno == ELOOP ? 1 : 0;
  return (!rooted.last.empty() && fstatat(rooted.dir, rooted.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode))
             ? 1
             : 0;
}
