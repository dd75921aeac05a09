// The operating-system layer: the two file roots, opening files, the
// monotonic clock, sleeps, worker threads, mutexes and events with timed
// waits. The runner reaches the file system and the thread primitives only
// through here.
#pragma once

#include <cstdint>
#include <cstdio>

// --- File roots -------------------------------------------------------------
// The installed folder (the game's package root, read only) and the local
// folder (everything the game writes); the host sets both before the runner
// starts. A relative path is taken from the process's current directory. Each
// is kept absolute, with "/" separators, "." and ".." resolved and no trailing
// separator; null or "" unsets it.
void OS_SetInstalledFolder(const char* path);
void OS_SetLocalFolder(const char* path);
// The kept text, or null while unset.
const char* OS_GetInstalledFolder();
const char* OS_GetLocalFolder();

// A path inside one of the two roots is reached from that root's folder one
// part at a time, and no symbolic link is followed on the way: a link inside a
// root (to a file or a folder anywhere) counts as missing, with errno ELOOP so
// that the refusal can be told, and a ".." part too (errno ENOENT), so nothing
// opened, probed or created through these calls lies outside its root. Paths outside both roots (the host's own files) are
// taken as they are.
//
// Opens a file by a path in the runner's form ("\\" or "/" separators) with a
// C runtime mode. Null for an empty path, and when the path names anything but
// a regular file (a folder opens on this system, never on the phone's). A
// "w" mode with 'x' makes the file anew: one that exists fails with EEXIST.
FILE* OS_OpenFile(const char* path, const char* mode);
// Maps a whole regular file opened by OS_OpenFile into memory, private to
// this process (writes stay in memory), and sets its size; null for an empty
// or unmappable file (the caller then reads it). The file may be closed
// afterwards; the mapping stays until OS_UnmapFile.
uint8_t* OS_MapFile(FILE* file, size_t* size);
void OS_UnmapFile(uint8_t* image, size_t size);
// 1 when the path (runner's form) names an existing folder.
int OS_DirectoryExists(const char* path);
// Creates one folder (its parent must exist); 1 on success, 0 when it could
// not be made or already exists.
int OS_CreateDirectory(const char* path);
// Removes a regular file; 1 on success.
int OS_RemoveFile(const char* path);
// Renames a file (both paths in the runner's form); 1 on success. Nothing is
// moved between a root and the outside, and a link is neither moved nor
// replaced.
int OS_RenameFile(const char* from, const char* to);

// --- File search ------------------------------------------------------------
// Attribute bits of a found entry, as game code's file-attribute constants
// give them: read-only (the entry's mode bits give this process no write
// permission; for the super-user, the owner's bit decides), hidden
// (its name begins with "."), directory, and archive on every regular file.
constexpr uint32_t kOSFileReadOnly = 1;
constexpr uint32_t kOSFileHidden = 2;
constexpr uint32_t kOSFileDirectory = 16;
constexpr uint32_t kOSFileArchive = 32;
// Called once per entry found, in the order the folder lists them ("." and
// ".." included); a false answer ends the search.
using OS_FindVisitor = bool (*)(const char* name, uint32_t attributes, void* context);
// Lists the entries of the pattern's folder (the part before its last
// separator) whose names match the last part, where "*" stands for any run of
// characters and "?" for one; every other character stands for itself. A
// folder inside a root is reached as files are, and its entries that are
// links are left out. Returns the number of entries passed to the visitor.
int OS_FindFiles(const char* pattern, OS_FindVisitor visitor, void* context);

// --- Clock ------------------------------------------------------------------
// The counter is CLOCK_MONOTONIC in microseconds, so the frequency is 1000000.
// Both return 1 on success, 0 when the clock cannot be read.
int OS_QueryPerformanceFrequency(int64_t* frequency);
int OS_QueryPerformanceCounter(int64_t* count);

// Blocks the calling thread for ms milliseconds (nothing for ms <= 0).
void OS_SleepMilliseconds(int64_t ms);
// Blocks the calling thread for at least us microseconds (nothing for us <= 0).
void OS_SleepMicroseconds(int64_t us);
// Keeps freed heap in the process for reuse. The driver and the game
// allocate and free many blocks every frame; by default the C library hands
// the top of the heap back to the system once 128 KiB of it is free and
// serves blocks from 128 KiB up from mappings of their own, so each frame
// pays for page faults again. Called once at start.
void OS_KeepFreedHeap();
// Gives the processor to another thread.
void OS_Yield();

// --- Events -----------------------------------------------------------------
struct OS_Event;
constexpr uint32_t kOSInfinite = 0xFFFFFFFFu;
// An auto-reset event releases one waiter per Set and clears itself; a
// manual-reset one stays set until Reset.
OS_Event* OS_CreateEvent(bool manualReset, bool initiallySet);
// 1 when the event was set, 0 when ms milliseconds passed first
// (kOSInfinite waits for ever).
int OS_WaitForEvent(OS_Event* event, uint32_t ms);
void OS_SetEvent(OS_Event* event);
void OS_ResetEvent(OS_Event* event);
void OS_CloseEvent(OS_Event* event);

// --- Mutexes (not recursive) ------------------------------------------------
struct OS_Mutex;
OS_Mutex* OS_CreateMutex();
void OS_LockMutex(OS_Mutex* mutex);
void OS_UnlockMutex(OS_Mutex* mutex);
void OS_CloseMutex(OS_Mutex* mutex);

// --- Work items -------------------------------------------------------------
// Runs routine(argument) on a worker thread of its own, in place of the phone's
// thread pool. Priority 0 low, 2 high, anything else normal: all run at the
// process's normal priority here. 1 when the item was started, 0 when no
// thread could be made.
using OS_WorkRoutine = void (*)(void* argument);
int OS_RunWorkItem(OS_WorkRoutine routine, void* argument, int priority);

// --- Packaged libraries -------------------------------------------------------
// Loads a native library that lies in the installed folder (runner's form of
// the path), reached as files are (no link followed, no ".." part); a path
// anywhere else, in the local folder included, is refused. Null on any
// failure, with a code for it in *error (errno, or -1 when the loader itself
// refused the file).
void* OS_LoadPackagedLibrary(const char* path, int* error);
// The address of an exported name, or null.
void* OS_GetProcAddress(void* library, const char* name);
void OS_FreeLibrary(void* library);

// --- Saving files -------------------------------------------------------------
// Flushes a written stream and then its file's bytes to the disk; 1 on
// success and for a file that has nothing to sync (a device), else 0 with
// errno set.
int OS_SyncFile(FILE* file);
// 1 when an open file is a regular file.
int OS_IsRegularFile(FILE* file);
// 1 when the path (runner's form) inside a root names a symbolic link or
// passes through one: it counts as missing, and nothing is written there.
int OS_IsLink(const char* path);
// 1 when anything has that name (a file of any kind, a folder, a link, or a
// link on the way in a root); 0 when nothing does or it cannot be told.
int OS_NameTaken(const char* path);
