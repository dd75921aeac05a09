// The HTTP builtins: each starts a request that the host performs and returns
// its id at once; the completion routines below turn the result into the
// async_load map of the HTTP event (62) at a later step. Only URLs that begin
// "http://" or "https://" start a request; any other gives -1 and no event.
#include "Files/Function/Function_HTTP.h"

#include <cstring>

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"

namespace {

bool HTTP_Accepted(const char* url) {
  return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

const char* const kNone = nullptr;

int32_t HTTP_CompleteText(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex) {
  const int32_t count = record->m_pData != nullptr && record->m_Received > 0 ? record->m_Received : 0;
  char* text = MemoryManager_StrNDup(reinterpret_cast<const char*>(record->m_pData), size_t(count), __FILE__, __LINE__);
  const char* url = record->m_pURL != nullptr ? record->m_pURL : "";
  *mapIndex = DS_Map_CreateFromPairs(6, "id", double(record->m_ID), kNone, "url", 0.0, url, "result", 0.0, text,
                                     "http_status", double(record->m_Status), kNone, "response_headers",
                                     double(record->m_ResponseHeaders.index), kNone, "status", count < 1 ? -1.0 : 0.0, kNone);
  MemoryManager::Free(text);
  return kAsyncEventHTTP;
}

int32_t HTTP_CompleteFile(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapIndex) {
  const char* path = static_cast<const char*>(userData);
  const int32_t count = record->m_pData != nullptr && record->m_Received > 0 ? record->m_Received : 0;
  const int saved = _WriteFile(path, record->m_pData, count);
  const char* url = record->m_pURL != nullptr ? record->m_pURL : "";
  *mapIndex = DS_Map_CreateFromPairs(6, "id", double(record->m_ID), kNone, "url", 0.0, url, "result", 0.0, path,
                                     "http_status", double(record->m_Status), kNone, "response_headers",
                                     double(record->m_ResponseHeaders.index), kNone, "status", saved ? 0.0 : -1.0, kNone);
  return kAsyncEventHTTP;
}

void HTTP_FreeUserData(HTTP_REQ_CONTEXT* record) {
  MemoryManager::Free(record->m_pUserData);
  record->m_pUserData = nullptr;
}

// The user data of a buffer request: the buffer by its id and serial (one
// deleted in the meantime is found missing, and one that took its id is left
// alone).
struct HTTP_BufferTarget {
  BufferHold buffer;
};

int32_t HTTP_CompleteBuffer(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapIndex) {
  const int32_t count = record->m_pData != nullptr && record->m_Received > 0 ? record->m_Received : 0;
  IBuffer* const buffer = Buffer_Held(static_cast<HTTP_BufferTarget*>(userData)->buffer);
  double position = -1.0;
  if (buffer != nullptr) {
    if (count > 0) {
      // Only a grow buffer grows: a fixed one takes what fits.
      const int32_t end = buffer->WriteResult(record->m_pData, count, count, buffer->m_Cursor);
      if (end >= 0) buffer->m_Cursor = end;
    }
    position = buffer->m_Cursor;
  }
  const char* url = record->m_pURL != nullptr ? record->m_pURL : "";
  *mapIndex = DS_Map_CreateFromPairs(8, "id", double(record->m_ID), kNone, "url", 0.0, url, "result", position, kNone,
                                     "http_status", double(record->m_Status), kNone, "response_headers",
                                     double(record->m_ResponseHeaders.index), kNone, "contentLength", double(count), kNone,
                                     "sizeDownloaded", double(count), kNone, "status",
                                     count < 1 || buffer == nullptr ? -1.0 : 0.0, kNone);
  return kAsyncEventHTTP;
}

// The header lines of a map ("key: value\r\n" each, in the map's order);
// entries that are not two texts are passed over. False when a key or value
// holds a line break, which would start a header of its own.
bool HTTP_HeadersFromMap(int32_t mapIndex, char** out) {
  *out = MemoryManager_StrDup("", __FILE__, __LINE__);
  CDS_Map* const map = DS_Map_Get(mapIndex);
  if (map == nullptr) return true;
  size_t length = 0;
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const DS_MapEntry* entry = map->Find(key);
    if (entry == nullptr || RValue_Kind(&entry->key) != VALUE_STRING || RValue_Kind(&entry->value) != VALUE_STRING ||
        entry->key.pString == nullptr || entry->value.pString == nullptr)
      continue;
    const char* k = entry->key.pString;
    const char* v = entry->value.pString;
    if (std::strpbrk(k, "\r\n") != nullptr || std::strpbrk(v, "\r\n") != nullptr) return false;
    const size_t add = std::strlen(k) + std::strlen(v) + 4;
    MemoryManager::Resize(out, uint32_t(length + add + 1), __FILE__, __LINE__);
    length += size_t(std::snprintf(*out + length, add + 1, "%s%s%s%s", k, ": ", v, "\r\n"));
  }
  return true;
}

}  // namespace

void F_HTTP_Get(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 1) return;
  const char* url = Code_GetArgString(arg, 0);
  if (!HTTP_Accepted(url)) return;
  Code_ReturnReal(Result, HTTP_Get(url, HTTP_CompleteText, nullptr, nullptr)->m_ID);
}

void F_HTTP_Post_String(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 2) return;
  const char* url = Code_GetArgString(arg, 0);
  const char* body = Code_GetArgString(arg, 1);
  if (!HTTP_Accepted(url)) return;
  Code_ReturnReal(Result, HTTP_Post(url, body != nullptr ? body : "", HTTP_CompleteText, nullptr, nullptr)->m_ID);
}

void F_HTTP_Get_File(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 2) return;
  const char* url = Code_GetArgString(arg, 0);
  if (!HTTP_Accepted(url)) return;
  char path[kLoadSavePathSize];
  LoadSave_SavePath(Code_GetArgString(arg, 1), path);
  if (path[0] == '\0') return;  // a name outside the local folder
  File_CreatePathDirectory(path);
  char* copy = MemoryManager_StrDup(path, __FILE__, __LINE__);
  Code_ReturnReal(Result, HTTP_Get(url, HTTP_CompleteFile, HTTP_FreeUserData, copy)->m_ID);
}

void F_HTTP_Request(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (argc != 4) return;
  const char* url = Code_GetArgString(arg, 0);
  const char* method = Code_GetArgString(arg, 1);
  char* headers = nullptr;
  const bool clean = HTTP_HeadersFromMap(Code_GetArgQuantity(arg, 2), &headers);
  if (!clean) Code_RuntimeError("http_request: header texts may not hold line breaks", false);
  if (!clean || !HTTP_Accepted(url)) {
    MemoryManager::Free(headers);
    return;
  }
  const char* verb = method != nullptr ? method : "GET";
  const RValue* body = &arg[3];
  if (RValue_Kind(body) == VALUE_STRING) {
    Code_ReturnReal(Result, HTTP_Request(url, verb, headers, body->pString != nullptr ? body->pString : "", -1,
                                 HTTP_CompleteText, nullptr, nullptr)->m_ID);
  } else if (RValue_Kind(body) == VALUE_REAL) {
    const int32_t id = Code_GetArgQuantity(arg, 3);
    IBuffer* const buffer = Buffer_Get(id);
    if (buffer != nullptr && buffer->m_Cursor != 0) {
      // The buffer's bytes up to its position, NULs and all.
      const int32_t length = buffer->m_Cursor < buffer->m_Size ? buffer->m_Cursor : buffer->m_Size;
      Code_ReturnReal(Result, HTTP_Request(url, verb, headers, reinterpret_cast<const char*>(buffer->m_pData), length,
                                   HTTP_CompleteText, nullptr, nullptr)->m_ID);
    } else if (buffer != nullptr) {
      auto* target = static_cast<HTTP_BufferTarget*>(
          MemoryManager::Alloc(sizeof(HTTP_BufferTarget), __FILE__, __LINE__, MemoryFill::Zero));
      target->buffer = Buffer_Hold(id);
      Code_ReturnReal(Result, HTTP_Request(url, verb, headers, nullptr, 0, HTTP_CompleteBuffer, HTTP_FreeUserData, target)->m_ID);
    }
  } else {
    // A body of another kind starts nothing: the result is the id the next
    // request will take.
    Code_ReturnReal(Result, HTTP_NextID());
  }
  MemoryManager::Free(headers);
}

namespace {

const BuiltinRecord kHTTPBuiltins[] = {
    {"http_get", F_HTTP_Get, 1},
    {"http_get_file", F_HTTP_Get_File, 2},
    {"http_post_string", F_HTTP_Post_String, 2},
    {"http_request", F_HTTP_Request, 4},
};

}  // namespace

void Function_HTTP_Register() { Code_Function_AddTable(kHTTPBuiltins); }
