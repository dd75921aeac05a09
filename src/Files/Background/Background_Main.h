// The background table: every CBackground by index with a parallel list of
// names (memory-manager texts). An index stays valid for the life of the
// game; a deleted background leaves its slot empty. The BGND chunk fills the
// table when the game file is loaded (Background_Init, then Background_Load,
// both called by the loader); the
// background builtins add, replace, copy and delete backgrounds at run time.
#pragma once

#include <cstdint>

class CBackground;
class HTTP_REQ_CONTEXT;

struct BackgroundResources {
  CBackground** ppItems = nullptr;  // memory-manager block of count references
  char** ppNames = nullptr;         // memory-manager block (null for empty slots)
  int32_t count = 0;
};
extern BackgroundResources g_Backgrounds;

// The data of a download into a background slot.
struct BackgroundRequestData {
  int32_t index;
  int32_t flags;        // remove background 1, smooth 2, preload 4
  int64_t fillSerial;   // the slot's background when the download started
};

void Background_Init();
// The BGND loader: u32 count, count u32 record offsets (0: no background),
// records of five words. 1 on success; 0 when the table or a record does not
// fit (the game file is then marked damaged).
int Background_Load(uint8_t* body, uint32_t length, uint8_t* base);
void Background_InitTextures();
// 1 when the index names a background, else 0.
int Background_Exists(int32_t index);
// 1 and the size of an existing background, else 0.
int Background_GetSize(int32_t index, int32_t* width, int32_t* height);
CBackground* Background_Data(int32_t index);
// The name, or "<undefined>" when out of range or empty (never null; borrowed).
const char* Background_GetName(int32_t index);
int32_t Background_Find(const char* name);
// Append an empty background named "__newbackground" + index; the index.
int32_t Background_Create();
int32_t Background_AddEmpty();
// From a file (save area, then bundle) or an "http://" / "https://" address
// (downloaded; the index is returned at once). The new index, or -1 when the
// file is in neither place.
int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload);
// 1 when a file was loaded; 0 for a bad index, a missing file or an address.
int Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* name, bool preload);
int Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
int Background_Assign(int32_t destination, int32_t source);
int32_t Background_Duplicate(int32_t index);
int Background_Delete(int32_t index);
// Completes a download: the event map ("filename", "id", "http_status",
// "status") and the image decoded into the slot; returns 60.
int32_t Background_HttpLoadCallback(HTTP_REQ_CONTEXT* request, void* data, int32_t* mapIndex);
void Background_FreeRequestData(HTTP_REQ_CONTEXT* request);
void Background_Free();
