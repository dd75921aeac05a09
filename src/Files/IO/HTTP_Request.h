// Asynchronous requests: HTTP_REQ_CONTEXT is one pending request (HTTP
// requests that the host performs, host dialogs, buffer saves and loads,
// results other areas post). All pending requests form one global list, newest
// first, that the asynchronous stage of every game step services
// (HTTP_ServiceRequests), turning each finished request into an asynchronous
// event for game code.
//
// Threads: records may be made on any thread (the list is locked), and the
// host completes a request from any thread through HTTP_QueueResult, which
// only queues the result under the same lock. Everything else, the ds_maps
// included, happens on the game thread: the stage applies the queued results
// when it starts, so a result is delivered in the first stage that starts
// after it arrived, and exactly once. Records are unlinked and deleted only by
// the stage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Base/EventKinds.h"
#include "Files/Support/DS/DS_Map.h"

class HTTP_REQ_CONTEXT;

// Builds the result's ds_map, stores its index through mapIndex and returns
// the subtype of the asynchronous "other" event to raise (below 60: none).
using HTTP_CompletionRoutine = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapIndex);
// Releases the user data once the result was delivered.
using HTTP_CleanupRoutine = void (*)(HTTP_REQ_CONTEXT* record);
// Called at every stage while the record is active (game thread).
using HTTP_PollRoutine = void (*)(HTTP_REQ_CONTEXT* record);

// Request states.
constexpr int32_t kHTTPPending = 1;
constexpr int32_t kHTTPProgress = 3;  // progress to report
constexpr int32_t kHTTPComplete = 7;

class HTTP_REQ_CONTEXT {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  // Fills the record (active, status 200, no header map, content length -1,
  // the next id), allocates a receive block of receiveLength bytes of 0xFF
  // when the length is positive, copies the URL, and puts the record at the
  // head of the list. A record made on another thread is visible to the stage
  // at once: give it everything the stage reads here (a finished result is
  // made with state kHTTPComplete).
  HTTP_REQ_CONTEXT(const char* url, int32_t receiveLength, HTTP_CompletionRoutine completion,
                   HTTP_CleanupRoutine cleanup, void* userData, int32_t state = kHTTPPending);
  // Frees the data block and the URL and destroys the response-header map
  // (only the map it made: one game code destroyed is left to its index's new
  // holder).
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  HTTP_REQ_CONTEXT* m_pNext = nullptr;
  uint8_t m_Active = 1;  // only active records are serviced
  int32_t m_State = kHTTPPending;
  HTTP_CompletionRoutine m_pCompletion = nullptr;
  HTTP_CleanupRoutine m_pCleanup = nullptr;
  HTTP_PollRoutine m_pPoll = nullptr;  // null for host-performed requests
  void* m_pUserData = nullptr;
  char* m_pURL = nullptr;  // memory-manager copy, or null
  int32_t m_ID = 0;
  int32_t m_Status = 200;
  DS_MapHold m_ResponseHeaders;  // index -1 when none
  int32_t m_Reserved = 0;
  // The received body: freed with MemoryManager::Free, so C-heap blocks are
  // accepted too.
  uint8_t* m_pData = nullptr;
  int32_t m_DataSize = 0;
  int32_t m_Received = 0;
  int32_t m_ContentLength = -1;  // -1 while the server announced none

  // Set under the list lock when a host result for this record was queued:
  // later results for the same id are refused.
  bool m_ResultQueued = false;
};

// --- Requests handed to the host ----------------------------------------------
// Each makes a pending record and asks the host to perform it with the
// record's id; the record.
HTTP_REQ_CONTEXT* HTTP_Get(const char* url, HTTP_CompletionRoutine completion, HTTP_CleanupRoutine cleanup,
                           void* userData);
HTTP_REQ_CONTEXT* HTTP_Post(const char* url, const char* body, HTTP_CompletionRoutine completion,
                            HTTP_CleanupRoutine cleanup, void* userData);
// headers: the request's header lines as text; bodyLength: the bytes of body,
// or -1 for a text up to its NUL.
HTTP_REQ_CONTEXT* HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                               int32_t bodyLength, HTTP_CompletionRoutine completion, HTTP_CleanupRoutine cleanup,
                               void* userData);

// The event map of a finished image download into a resource slot:
// "filename" the address, "id" the slot, "http_status", and "status" 0 when
// data arrived for a slot that still holds the resource the download was
// started for (held), else -1. Its index goes to *mapIndex (when not null);
// true when data arrived and the resource is held.
bool HTTP_ImageLoadedMap(HTTP_REQ_CONTEXT* record, int32_t index, bool held, int32_t* mapIndex);

// --- Results --------------------------------------------------------------------
// Any thread: queues the host's result for the pending request with the id.
// Takes ownership of data (a C-heap or memory-manager block of dataSize
// bytes); headers, when not null, are copied and later become the request's
// response-header map. 1 when queued; 0 when no listed request holds the id
// or its result was queued already (data is then freed).
int HTTP_QueueResult(int32_t id, int32_t status, char* data, int32_t dataSize, int32_t received,
                     const char* headers);
// Game thread: a new ds_map of the header lines of text (split in place at
// carriage returns and line feeds) whose lines hold ": "; its index goes into
// the record. Nothing for null text.
void HTTP_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, char* text);
// Game thread: posts a finished result whose ds_map already exists: delivered
// at the next stage with the event kind, then the map is destroyed. The map is
// held by its serial: when game code destroyed it before or during the event,
// whatever took its index is left alone (and the event has no map).
void HTTP_QueueMapEvent(int32_t mapIndex, int32_t kind);
// The same; the binary buffer with the id and serial (the runner's own, made
// for the event) is deleted too, unless game code deleted it already.
void HTTP_QueueMapBufferEvent(int32_t mapIndex, int32_t bufferId, int64_t bufferSerial, int32_t kind);
// The same for a buffer the event holds from the runner (its hold counted by
// the caller): after delivery that hold ends instead.
void HTTP_QueueMapHeldBufferEvent(int32_t mapIndex, int32_t bufferId, int64_t bufferSerial, int32_t kind);

// Deletes a binary buffer by id while it is the one with the serial
// (Buffer_DeleteHeld), or with heldUse ends the event's hold of it,
// wired by the buffer area. Empty: buffers named by posted events are left
// alone.
using HTTP_BufferDelete = void (*)(int32_t id, int64_t serial, bool heldUse);
extern HTTP_BufferDelete g_pHTTP_BufferDelete;

// --- The asynchronous stage (game thread) -----------------------------------------
// Performs the asynchronous event of a subtype on the instances that have it,
// with async_load set to the event's map (-1: none) while it runs.
using HTTP_DispatchRoutine = void (*)(int32_t subtype, int32_t asyncLoad);
// Applies the queued host results, then walks the list from its head: an
// inactive record is passed over; the poll routine runs; a record in progress
// with a completion routine reports progress (a map with "id", "status" 1,
// "url", "contentLength" and "sizeDownloaded", subtype 62) and stays listed; a
// complete record is unlinked, its completion fills the event's map and the
// returned subtype is dispatched with it when 60 or more, the map is
// destroyed, the cleanup runs, the record is deleted and the walk starts again
// at the head. Only the maps made for an event are destroyed after it: game
// code that destroyed one in its event and made its own at the same index
// keeps its own.
void HTTP_ServiceRequests(HTTP_DispatchRoutine dispatch);

// Unlinks a record that will not be serviced any more (teardown of a request
// whose result was not delivered; the caller deletes it) and drops a result
// queued for it. Game thread.
void HTTP_Remove(HTTP_REQ_CONTEXT* record);

// The game's end: every record still listed (requests the host has not
// answered, results not yet delivered) is unlinked, its cleanup run and the
// record deleted, and the queued results are dropped. A host result that comes
// later finds no record and is dropped. Game thread.
void HTTP_FreeAll();

// The newest listed record (game thread; follow m_pNext).
HTTP_REQ_CONTEXT* HTTP_ListHead();
// The id the next record will take.
int32_t HTTP_NextID();
