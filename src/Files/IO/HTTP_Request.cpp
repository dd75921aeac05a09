/*
 * Keeps pending requests in a linked list and the host's answers in a separate queue, both under
 * one lock. A request lists itself and takes its id in its constructor; an answer is matched to
 * that id, queued, and moved into the record when the next stage starts. The stage then walks the
 * list, lets finished records build their event map, dispatches it, and cleans up and deletes the
 * record. Events posted with a ready map take the same path as records born complete. Completion,
 * dispatch and cleanup run with the lock released, so they may make new records.
 */
#include "Files/IO/HTTP_Request.h"

#include <cstring>

#include "Files/Base/Thread.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/HostInterface.h"

HTTP_BufferDelete g_pHTTP_BufferDelete = nullptr;

namespace {

// A host result waiting for the next stage.
struct HTTP_QueuedResult {
  HTTP_QueuedResult* pNext;
  int32_t id;
  int32_t status;
  char* pData;  // owned; C heap or memory manager
  int32_t dataSize;
  int32_t received;
  char* pHeaders;  // memory-manager copy, or null
};

// The lock of the list head, the id counter and the result queue. Made once
// and kept for the whole process, so threads that outlive the game never
// meet a destroyed lock.
Mutex& HTTP_Lock() {
  static Mutex* const s_pLock = new Mutex("HTTP request list");
  return *s_pLock;
}

// Holds the lock for one scope, so a return or break out of it still unlocks. Copying is deleted
// because a second destructor would unlock again.
class HTTP_Locked {
 public:
  HTTP_Locked() { HTTP_Lock().Lock(); }
  ~HTTP_Locked() { HTTP_Lock().Unlock(); }
  HTTP_Locked(const HTTP_Locked&) = delete;
  HTTP_Locked& operator=(const HTTP_Locked&) = delete;
};

HTTP_REQ_CONTEXT* s_pHead = nullptr;  // under the lock
int32_t s_NextID = 0;                 // under the lock
// Also under the lock. Both ends are null together when the queue is empty.
HTTP_QueuedResult* s_pQueueFirst = nullptr;
HTTP_QueuedResult* s_pQueueLast = nullptr;

// Takes the whole result queue out (the caller owns it).
HTTP_QueuedResult* HTTP_TakeQueue() {
  // Detaching the whole chain lets the caller free blocks and build maps without the lock. Results
  // arriving afterwards start a new queue and wait for the next stage.
  HTTP_Locked lock;
  HTTP_QueuedResult* const first = s_pQueueFirst;
  s_pQueueFirst = s_pQueueLast = nullptr;
  return first;
}

// Frees one queued result with its data and headers.
void HTTP_FreeResult(HTTP_QueuedResult* result) {
  MemoryManager::Free(result->pData);
  MemoryManager::Free(result->pHeaders);
  MemoryManager::Free(result);
}

void HTTP_Unlink(HTTP_REQ_CONTEXT* record) {
  HTTP_Locked lock;
  // link addresses the pointer that leads to the current record, so the head and a middle record
  // are removed by the same assignment. A record that is not listed changes nothing.
  for (HTTP_REQ_CONTEXT** link = &s_pHead; *link != nullptr; link = &(*link)->m_pNext) {
    if (*link == record) {
      *link = record->m_pNext;
      record->m_pNext = nullptr;
      return;
    }
  }
}

// Takes no lock itself: the caller must hold it, since other threads may be adding at the head.
HTTP_REQ_CONTEXT* HTTP_FindListed(int32_t id) {
  for (HTTP_REQ_CONTEXT* record = s_pHead; record != nullptr; record = record->m_pNext) {
    if (record->m_ID == id) return record;
  }
  return nullptr;
}

// Moves the queued host results into their records (game thread). A result
// whose record was delivered meanwhile is dropped.
void HTTP_ApplyQueuedResults() {
  HTTP_QueuedResult* result = HTTP_TakeQueue();
  while (result != nullptr) {
    HTTP_QueuedResult* const next = result->pNext;
    HTTP_REQ_CONTEXT* record;
    {
      // The lock is needed for the search only. The record stays valid afterwards because this
      // thread alone deletes records.
      HTTP_Locked lock;
      record = HTTP_FindListed(result->id);
    }
    if (record != nullptr) {
      // The block allocated for a positive receive length is replaced here, so it has to go first.
      MemoryManager::Free(record->m_pData);
      record->m_Status = result->status;
      record->m_pData = reinterpret_cast<uint8_t*>(result->pData);
      record->m_DataSize = result->dataSize;
      record->m_Received = result->received;
      if (result->pHeaders != nullptr) HTTP_ParseResponseHeaders(record, result->pHeaders);
      record->m_State = kHTTPComplete;
      result->pData = nullptr;  // the record owns it now
    }
    HTTP_FreeResult(result);
    result = next;
  }
}

// The user record of a posted map event: the map and the buffer by their
// serials, made when the event was posted.
struct HTTP_MapEvent {
  DS_MapHold map;
  // -1 when the event carries no buffer; the cleanup tests for this.
  int32_t bufferId;
  int64_t bufferSerial;
  int32_t kind;
  bool heldUse;  // the event holds the buffer from the runner rather than owning it
};

// Completion routine of posted events. The index is handed out only while the hold still finds its
// map, so a map destroyed before delivery gives -1.
int32_t HTTP_MapEventComplete(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapIndex) {
  const HTTP_MapEvent* event = static_cast<const HTTP_MapEvent*>(userData);
  *mapIndex = DS_Map_Held(event->map) != nullptr ? event->map.index : -1;
  return event->kind;
}

// Runs after delivery, and from HTTP_FreeAll for events never delivered. In the second case this
// is what destroys the map; after a delivery the stage has already done so, and the hold keeps
// this call off a newer map at that index.
void HTTP_MapEventCleanup(HTTP_REQ_CONTEXT* record) {
  HTTP_MapEvent* event = static_cast<HTTP_MapEvent*>(record->m_pUserData);
  if (event == nullptr) return;
  DS_Map_DestroyHeld(event->map);
  if (event->bufferId >= 0 && g_pHTTP_BufferDelete != nullptr) g_pHTTP_BufferDelete(event->bufferId, event->bufferSerial, event->heldUse);
  MemoryManager::Free(event);
  record->m_pUserData = nullptr;
}

void HTTP_PostMapEvent(int32_t mapIndex, int32_t bufferId, int64_t bufferSerial, int32_t kind, bool heldUse) {
  HTTP_MapEvent* event =
      static_cast<HTTP_MapEvent*>(MemoryManager::Alloc(sizeof(HTTP_MapEvent), __FILE__, __LINE__, MemoryFill::Zero));
  event->map = DS_Map_Hold(mapIndex);
  event->bufferId = bufferId;
  event->bufferSerial = bufferSerial;
  event->kind = kind;
  event->heldUse = heldUse;
  // The constructor puts the record in the list, so the pointer need not be kept. The event must
  // be filled before this, because the record is complete from the start.
  new HTTP_REQ_CONTEXT(nullptr, 0, HTTP_MapEventComplete, HTTP_MapEventCleanup, event, kHTTPComplete);
}

}  // namespace

// --- The record -----------------------------------------------------------------

void* HTTP_REQ_CONTEXT::operator new(std::size_t size) {
  return MemoryManager::Alloc(static_cast<uint32_t>(size), __FILE__, __LINE__, MemoryFill::Zero);
}

void HTTP_REQ_CONTEXT::operator delete(void* p) { MemoryManager::Free(p); }

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t receiveLength, HTTP_CompletionRoutine completion,
                                   HTTP_CleanupRoutine cleanup, void* userData, int32_t state)
    : m_State(state), m_pCompletion(completion), m_pCleanup(cleanup), m_pUserData(userData) {
  if (receiveLength > 0) {
    m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(receiveLength), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memset(m_pData, 0xFF, size_t(receiveLength));
    m_DataSize = receiveLength;
  }
  m_pURL = MemoryManager_StrDup(url, __FILE__, __LINE__);
  // Linking comes last, so no other thread finds a half-built record. Id and link are taken under
  // one hold, which keeps the list in id order: records 0, 1 and 2 read 2, 1, 0 from the head.
  HTTP_Locked lock;
  m_ID = s_NextID++;
  m_pNext = s_pHead;
  s_pHead = this;
}

// Neither unlinks the record nor runs its cleanup routine; both must be done before the delete, or
// the list would keep a dangling pointer.
HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  MemoryManager::Free(m_pData);
  MemoryManager::Free(m_pURL);
  DS_Map_DestroyHeld(m_ResponseHeaders);
}

// --- Requests handed to the host ----------------------------------------------------

HTTP_REQ_CONTEXT* HTTP_Get(const char* url, HTTP_CompletionRoutine completion, HTTP_CleanupRoutine cleanup,
                           void* userData) {
  // The record is listed before the host is asked, so an answer that arrives before the call
  // returns already finds its id. HTTP_Post and HTTP_Request keep the same order.
  HTTP_REQ_CONTEXT* record = new HTTP_REQ_CONTEXT(url, 0, completion, cleanup, userData);
  Host_HttpGet(url, record->m_ID);
  return record;
}

bool HTTP_ImageLoadedMap(HTTP_REQ_CONTEXT* record, int32_t index, bool held, int32_t* mapIndex) {
  const char* url = record->m_pURL != nullptr ? record->m_pURL : "";
  // An empty body, or a slot that no longer holds the resource, gives "status" -1 even when
  // "http_status" is 200.
  const bool arrived = held && record->m_pData != nullptr && record->m_DataSize > 0;
  // Each entry is a key, a number and a text; a null text marks a numeric entry.
  const int32_t map = DS_Map_CreateFromPairs(4, "filename", 0.0, url, "id", static_cast<double>(index), nullptr,
                                             "http_status", static_cast<double>(record->m_Status), nullptr, "status",
                                             arrived ? 0.0 : -1.0, nullptr);
  if (mapIndex != nullptr) *mapIndex = map;
  return arrived;
}

HTTP_REQ_CONTEXT* HTTP_Post(const char* url, const char* body, HTTP_CompletionRoutine completion,
                            HTTP_CleanupRoutine cleanup, void* userData) {
  HTTP_REQ_CONTEXT* record = new HTTP_REQ_CONTEXT(url, 0, completion, cleanup, userData);
  Host_HttpPost(url, body, record->m_ID);
  return record;
}

HTTP_REQ_CONTEXT* HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                               int32_t bodyLength, HTTP_CompletionRoutine completion, HTTP_CleanupRoutine cleanup,
                               void* userData) {
  HTTP_REQ_CONTEXT* record = new HTTP_REQ_CONTEXT(url, 0, completion, cleanup, userData);
  Host_HttpRequest(url, method, headers, body, bodyLength, record->m_ID);
  return record;
}

// --- Results ------------------------------------------------------------------------

int HTTP_QueueResult(int32_t id, int32_t status, char* data, int32_t dataSize, int32_t received,
                     const char* headers) {
  // The node and the header copy are made before the lock is taken to keep the hold short. A
  // refused result is freed at the end together with data, so the caller must not touch data after
  // either return value.
  HTTP_QueuedResult* result =
      static_cast<HTTP_QueuedResult*>(MemoryManager::Alloc(sizeof(HTTP_QueuedResult), __FILE__, __LINE__, MemoryFill::Zero));
  result->id = id;
  result->status = status;
  result->pData = data;
  result->dataSize = dataSize;
  result->received = received;
  result->pHeaders = MemoryManager_StrDup(headers, __FILE__, __LINE__);
  {
    HTTP_Locked lock;
    HTTP_REQ_CONTEXT* record = HTTP_FindListed(id);
    if (record != nullptr && !record->m_ResultQueued) {
      // Set in the same hold as the search, so of two threads answering one id the first gets 1
      // and the second 0.
      record->m_ResultQueued = true;
      if (s_pQueueLast != nullptr)
        s_pQueueLast->pNext = result;
      else
        s_pQueueFirst = result;
      s_pQueueLast = result;
      return 1;
    }
  }
  HTTP_FreeResult(result);
  return 0;
}

void HTTP_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, char* text) {
  if (record == nullptr || text == nullptr) return;
  DS_Map_DestroyHeld(record->m_ResponseHeaders);
  const int32_t map = DS_Map_CreateFromPairs(0);
  record->m_ResponseHeaders = DS_Map_Hold(map);
  char* line = text;
  while (*line != '\0') {
    // With "A: 1\r\nB: 2" the first line ends at the carriage return, the next starts at the line
    // feed and is empty, and the third is "B: 2". Empty lines hold no ": " and add nothing.
    char* end = line + std::strcspn(line, "\r\n");
    // Must be read before the terminator is overwritten, or the walk would stop after the first
    // line.
    const bool more = *end != '\0';
    *end = '\0';
    // The first ": " splits the line, so a value may contain further ones. "A:1" without the space
    // is skipped.
    char* colon = std::strstr(line, ": ");
    if (colon != nullptr) {
      *colon = '\0';
      DS_Map_AddString(map, line, colon + 2);
    }
    line = more ? end + 1 : end;
  }
}

void HTTP_QueueMapEvent(int32_t mapIndex, int32_t kind) { HTTP_PostMapEvent(mapIndex, -1, 0, kind, false); }

void HTTP_QueueMapBufferEvent(int32_t mapIndex, int32_t bufferId, int64_t bufferSerial, int32_t kind) {
  HTTP_PostMapEvent(mapIndex, bufferId, bufferSerial, kind, false);
}

void HTTP_QueueMapHeldBufferEvent(int32_t mapIndex, int32_t bufferId, int64_t bufferSerial, int32_t kind) {
  HTTP_PostMapEvent(mapIndex, bufferId, bufferSerial, kind, true);
}

// --- The asynchronous stage -------------------------------------------------------------

void HTTP_Remove(HTTP_REQ_CONTEXT* record) {
  // Unlinking comes first: from then on HTTP_QueueResult no longer finds the id, so no result can
  // slip in before the queue is searched.
  HTTP_Unlink(record);
  // A result the host queued for it is dropped with it.
  HTTP_QueuedResult* dropped = nullptr;
  {
    HTTP_Locked lock;
    HTTP_QueuedResult* previous = nullptr;
    for (HTTP_QueuedResult* result = s_pQueueFirst; result != nullptr; previous = result, result = result->pNext) {
      if (result->id != record->m_ID) continue;
      (previous != nullptr ? previous->pNext : s_pQueueFirst) = result->pNext;
      if (s_pQueueLast == result) s_pQueueLast = previous;
      dropped = result;
      // A record has at most one queued result, so the search can stop.
      break;
    }
  }
  if (dropped != nullptr) HTTP_FreeResult(dropped);
}

void HTTP_FreeAll() {
  // The head is read afresh each round, so records added by a cleanup routine are taken too.
  for (;;) {
    HTTP_REQ_CONTEXT* record;
    {
      HTTP_Locked lock;
      record = s_pHead;
      if (record == nullptr) break;
      s_pHead = record->m_pNext;
      record->m_pNext = nullptr;
    }
    if (record->m_pCleanup != nullptr) record->m_pCleanup(record);
    delete record;
  }
  // Emptied after the list, because a result is accepted only for a listed record.
  for (HTTP_QueuedResult* result = HTTP_TakeQueue(); result != nullptr;) {
    HTTP_QueuedResult* const next = result->pNext;
    HTTP_FreeResult(result);
    result = next;
  }
}

HTTP_REQ_CONTEXT* HTTP_ListHead() {
  HTTP_Locked lock;
  return s_pHead;
}

int32_t HTTP_NextID() {
  HTTP_Locked lock;
  return s_NextID;
}

void HTTP_ServiceRequests(HTTP_DispatchRoutine dispatch) {
  HTTP_ApplyQueuedResults();
  // Only this thread unlinks records, and other threads only add at the head,
  // so the links behind the head are read without the lock.
  HTTP_REQ_CONTEXT* record = HTTP_ListHead();
  while (record != nullptr) {
    HTTP_REQ_CONTEXT* next = record->m_pNext;
    if (!record->m_Active) {
      record = next;
      continue;
    }
    // The poll may change the state, which is tested right after, so a request finished here is
    // delivered in this same stage.
    if (record->m_pPoll != nullptr) record->m_pPoll(record);
    // The state is left as it is, so progress is reported at every stage until something changes
    // it.
    if (record->m_State == kHTTPProgress) {
      if (record->m_pCompletion != nullptr) {
        const char* const none = nullptr;
        const char* const url = record->m_pURL != nullptr ? record->m_pURL : "";
        const int32_t map = DS_Map_CreateFromPairs(5, "id", double(record->m_ID), none, "status", 1.0, none, "url",
                                                   0.0, url, "contentLength", double(record->m_ContentLength), none,
                                                   "sizeDownloaded", double(record->m_Received), none);
        const DS_MapHold made = DS_Map_Hold(map);
        if (dispatch != nullptr) dispatch(kAsyncEventHTTP, map);
        DS_Map_DestroyHeld(made);
      }
    } else if (record->m_State == kHTTPComplete) {
      // Unlinked before its routines run, so the restarted walk cannot meet it again.
      HTTP_Unlink(record);
      if (record->m_pCompletion != nullptr) {
        int32_t map = -1;
        const int32_t kind = record->m_pCompletion(record, record->m_pUserData, &map);
        // Held before the event: game code may destroy it and take its index.
        const DS_MapHold made = DS_Map_Hold(map);
        if (kind >= kAsyncEventFirst && dispatch != nullptr) dispatch(kind, map);
        DS_Map_DestroyHeld(made);
      }
      // The cleanup comes after the dispatch because the completion routine still needs the user
      // data.
      if (record->m_pCleanup != nullptr) record->m_pCleanup(record);
      delete record;
      // The event may have added records, so the walk restarts. With ids 5, 4, 3 and 4 complete,
      // the visits are 5, 4, 5, 3; a finished record posted during the event is delivered in this
      // stage.
      next = HTTP_ListHead();
    }
    record = next;
  }
}
