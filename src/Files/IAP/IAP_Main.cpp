/*
 * Runs the purchase traffic between game code and the host's store. Requests from the game thread
 * pass a small store state machine that sends, refuses or defers them. Answers arrive through the
 * IAP_Post functions and wait in a mutex-guarded queue. IAP_ProcessEvents takes that queue on the
 * game thread, updates the product and purchase tables and the store state, and hands the game a
 * map describing each answer. Only the event queue is locked, so the tables, the state and the
 * deferred requests must stay on the game thread.
 */
#include "Files/IAP/IAP_Main.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "Files/Base/EventKinds.h"
#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Base/Thread.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Base/HostOptions.h"
#include "Files/Support/DS/DS_Json.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/HostInterface.h"

namespace {

// Event types, as the store's answers and as game code sees them.
constexpr int32_t kEventStatus = 0;
constexpr int32_t kEventProductDetails = 1;
constexpr int32_t kEventPurchase = 2;
constexpr int32_t kEventConsume = 3;
constexpr int32_t kEventRestore = 4;

// Request types.
constexpr int32_t kRequestActivate = 0;
// Request numbers are not event numbers: a purchase is request 1 but event 2, and product details
// are request 3 but event 1. Only restore has the same number in both.
constexpr int32_t kRequestPurchase = 1;
constexpr int32_t kRequestConsume = 2;
constexpr int32_t kRequestProductDetails = 3;
constexpr int32_t kRequestRestore = 4;

// A store answer waiting for the game thread. The queue is a list of our own
// rather than a ds_queue of the game's pool: the host's threads add to it, and
// the pools belong to the game thread.
struct IAPEvent {
  int32_t type;
  int32_t value;       // the status (type 0) or the result (type 4)
  json_object* pJson;  // the parsed answer (types 1 to 3), owned
  IAPEvent* pNext;
};

// A request waiting for the store (game thread only).
struct IAPRequest {
  int32_t type;
  // The purchase table slot the answer should fill; -1 for requests other than a purchase.
  int32_t purchaseIndex;
  char* pProduct;  // memory-manager texts, or null
  char* pPayload;
  IAPRequest* pNext;
};

// A function-local static is built on first use and by one thread only, so a host thread may post
// before anything else here has run. IAP_Init calls this just to build it early.
Mutex& IAP_EventMutex() {
  static Mutex s_mutex("comsiapevents");
  return s_mutex;
}

// Under the event mutex.
IAPEvent* g_pEventHead = nullptr;
IAPEvent* g_pEventTail = nullptr;
int32_t g_EventCount = 0;

// Game thread.
IAPRequest* g_pDeferredHead = nullptr;
IAPRequest* g_pDeferredTail = nullptr;
// Moved to a waiting state by DispatchRequest and out of it by ApplyEvent; SubmitRequest decides
// from it what happens to a new request.
int32_t g_StoreState = kIAPNeverActivated;
// Index of the map made for the latest event; that map lives only while the event is dispatched.
int32_t g_IAPData = -1;

// Holds no null entries, and products are only appended, so a product's index stays the same until
// IAP_Free.
CIAPProduct** g_ppProducts = nullptr;
int32_t g_ProductCount = 0;
// Slots may be null: a consumed purchase leaves a hole, so the indexes game code holds for other
// purchases do not shift.
CIAPPurchase** g_ppPurchases = nullptr;
int32_t g_PurchaseCount = 0;

// --- Texts ------------------------------------------------------------------

void SetText(char** field, const char* text) {
  // The old text is freed before the new one is copied, so text must not point into *field. Fields
  // of a fresh record are null here, so this relies on Free accepting null.
  MemoryManager::Free(*field);
  *field = text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr;
}

// Two nulls count as equal, a null and a text do not. ApplyConsumeEvent needs this to match
// purchases that carry no token.
bool SameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// --- JSON answers ---------------------------------------------------------

// The answer's JSON, or null when the text is not JSON (or has text after it).
json_object* ParseAnswer(const char* text) {
  json_tokener* tokener = json_tokener_new();
  if (tokener == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  // The parser takes its length as an int, hence the cap. It stops after the first complete value,
  // so what follows that value has to be checked separately.
  json_object* root = json_tokener_parse_ex(tokener, text, int(length < 0x7FFFFFFF ? length : 0x7FFFFFFF));
  const bool whole = json_tokener_get_error(tokener) == json_tokener_success &&
                     std::strspn(text + json_tokener_get_parse_end(tokener), " \t\r\n") ==
                         length - json_tokener_get_parse_end(tokener);
  // The root has its own reference and outlives the tokener, but the error and the end position do
  // not, so both are read before this.
  json_tokener_free(tokener);
  // For "{} x" the parser succeeds with the object, but the x is neither parsed nor white space,
  // so the object is released and the answer refused.
  if (root != nullptr && !whole) {
    json_object_put(root);
    root = nullptr;
  }
  return root;
}

// The first member of that name, letters in any case, whose value is not null.
json_object* Member(json_object* object, const char* name) {
  if (object == nullptr || !json_object_is_type(object, json_type_object)) return nullptr;
  json_object_object_foreach(object, key, value) {
    // json-c holds a JSON null as a null pointer. Such a member is passed over, so callers treat
    // it like an absent one, and a later member of the same name can still match.
    if (value != nullptr && strcasecmp(key, name) == 0) return value;
  }
  return nullptr;
}

// A string member's text (product details take strings only).
const char* StringMember(json_object* object, const char* name) {
  json_object* value = Member(object, name);
  return value != nullptr && json_object_is_type(value, json_type_string) ? json_object_get_string(value) : nullptr;
}

// A member's text form: a string as it is, any other value as its JSON text.
const char* TextMember(json_object* object, const char* name) {
  json_object* value = Member(object, name);
  if (value == nullptr) return nullptr;
  if (json_object_is_type(value, json_type_string)) return json_object_get_string(value);
  // The text belongs to the JSON value, as json_object_get_string's does: it must be copied before
  // the event is freed. A productId of 12 comes out as "12".
  return json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
}

// The absent value also stands in for a JSON null. A value of another type is converted by json-c,
// so the text "6" reads as 6.
int32_t IntMember(json_object* object, const char* name, int32_t absent) {
  json_object* value = Member(object, name);
  return value != nullptr ? int32_t(json_object_get_int(value)) : absent;
}

// --- Queues ---------------------------------------------------------------------

void QueueEvent(int32_t type, int32_t value, json_object* json) {
  // The caller must hold the event mutex. The event takes over the json reference, and the zero
  // fill leaves pNext null, which ends the list.
  auto* event = static_cast<IAPEvent*>(MemoryManager::Alloc(sizeof(IAPEvent), __FILE__, __LINE__, MemoryFill::Zero));
  event->type = type;
  event->value = value;
  event->pJson = json;
  if (g_pEventTail != nullptr) {
    g_pEventTail->pNext = event;
  } else {
    g_pEventHead = event;
  }
  g_pEventTail = event;
  g_EventCount++;
}

// A host text that is not JSON is named by its length only: answers carry
// receipts and purchase tokens.
void PostJSONEvent(int32_t type, const char* text, const char* what) {
  IAP_EventMutex().Lock();
  // A null text is parsed as "", which holds no value, so it takes the malformed path instead of
  // crashing in strlen.
  json_object* json = ParseAnswer(text != nullptr ? text : "");
  if (json == nullptr) {
    char length[48];
    std::snprintf(length, sizeof length, "<%zu characters>", text != nullptr ? std::strlen(text) : size_t(0));
    ErrorConsole->Output("BILLING: FATAL ERROR %s data malformed %s\n", what, length);
  } else {
    QueueEvent(type, 0, json);
  }
  IAP_EventMutex().Unlock();
}

// Every queued event, oldest first; the queue is left empty.
IAPEvent* TakeEvents() {
  IAP_EventMutex().Lock();
  IAPEvent* events = g_pEventHead;
  // Detaching the whole list lets the caller work through it without the lock. Answers posted
  // meanwhile start a new list for the next call.
  g_pEventHead = g_pEventTail = nullptr;
  g_EventCount = 0;
  IAP_EventMutex().Unlock();
  return events;
}

void FreeEvent(IAPEvent* event) {
  if (event->pJson != nullptr) json_object_put(event->pJson);
  MemoryManager::Free(event);
}

// The product text is copied, so the caller keeps its own. The request passes to SubmitRequest,
// which frees it, dispatches it or queues it.
IAPRequest* NewRequest(int32_t type, const char* product) {
  auto* request = static_cast<IAPRequest*>(MemoryManager::Alloc(sizeof(IAPRequest), __FILE__, __LINE__, MemoryFill::Zero));
  request->type = type;
  request->purchaseIndex = -1;
  SetText(&request->pProduct, product);
  return request;
}

void FreeRequest(IAPRequest* request) {
  MemoryManager::Free(request->pProduct);
  MemoryManager::Free(request->pPayload);
  MemoryManager::Free(request);
}

// --- Tables ---------------------------------------------------------------------

CIAPProduct* AppendProduct() {
  // Only the table of pointers may move when it grows; the records stay where they are, so a
  // CIAPProduct pointer remains good, but a pointer into the table does not.
  MemoryManager::Resize(&g_ppProducts, uint32_t(sizeof(CIAPProduct*) * (g_ProductCount + 1)), __FILE__, __LINE__);
  auto* product = static_cast<CIAPProduct*>(MemoryManager::Alloc(sizeof(CIAPProduct), __FILE__, __LINE__, MemoryFill::Zero));
  g_ppProducts[g_ProductCount++] = product;
  return product;
}

void FreeProduct(CIAPProduct* product) {
  for (char* text : {product->pId, product->pTitle, product->pDescription, product->pPrice, product->pType}) {
    MemoryManager::Free(text);
  }
  MemoryManager::Free(product);
}

// Null is accepted because IAP_Free walks the whole table, holes included. The caller clears the
// slot.
void FreePurchase(CIAPPurchase* purchase) {
  if (purchase == nullptr) return;
  for (char* text :
       {purchase->pOrderId, purchase->pProductId, purchase->pReceipt, purchase->pToken, purchase->pPayload}) {
    MemoryManager::Free(text);
  }
  MemoryManager::Free(purchase);
}

// With duplicate ids the lowest index wins, since the list and JSON loaders append without looking
// for an existing product.
int32_t FindProductById(const char* id) {
  for (int32_t i = 0; i < g_ProductCount; i++) {
    if (SameText(g_ppProducts[i]->pId, id)) return i;
  }
  return -1;
}

// The value of a game map's key, or null.
const RValue* MapValue(CDS_Map* map, const char* key) {
  RValue name = {};
  RValue_SetString(&name, key);
  const DS_MapEntry* entry = map->Find(&name);
  RValue_Free(&name);
  // Points into the map's own entry, so it holds only until the map is changed or destroyed.
  return entry != nullptr ? &entry->value : nullptr;
}

const char* MapText(CDS_Map* map, const char* key) {
  const RValue* value = MapValue(map, key);
  return value != nullptr && RValue_Kind(value) == VALUE_STRING ? value->pString : nullptr;
}

// The game's map emptied for a record to be written into it, or null.
CDS_Map* ClearedMap(int32_t mapIndex) {
  CDS_Map* map = DS_Map_Get(mapIndex);
  if (map != nullptr) map->DestroyNested();
  return map;
}

// A null text leaves its key out of the map, so game code can tell a missing field from an empty
// one.
void AddText(CDS_Map* map, const char* key, const char* text) {
  if (text != nullptr) CDS_Map::AddKeyValue(map, key, text, 0.0);
}

// --- Store requests -------------------------------------------------------------

void SendProductList() {
  // The begin and end calls are made even with no products, so the host still sees a complete,
  // empty list.
  Host_BeginProductList(g_HostOptions.iapSandbox);
  for (int32_t i = 0; i < g_ProductCount; i++) {
    const int32_t map = DS_Map_CreateFromPairs(0);
    if (map < 0) continue;
    // Each product goes through a temporary map so that its JSON has the same keys game code sees.
    // The map is destroyed as soon as its text exists, and the text after the host call.
    g_ppProducts[i]->ToMap(map);
    char* json = nullptr;
    DS_Map_ToJSON(map, &json);
    DS_Map_Destroy(map);
    if (json != nullptr) Host_AddProduct(json);
    MemoryManager::Free(json);
  }
  Host_EndProductList();
}

// Hands the request to the store by its type and frees it.
void DispatchRequest(IAPRequest* request) {
  switch (request->type) {
    case kRequestActivate:
      g_StoreState = kIAPActivating;
      SendProductList();
      break;
    case kRequestPurchase:
      g_StoreState = kIAPBusy;
      // The slot number goes out as the request number; an answer carrying it as purchaseIndex
      // leads ApplyPurchaseEvent back to the same record.
      Host_AcquireProduct(request->pProduct != nullptr ? request->pProduct : "", request->purchaseIndex);
      break;
    case kRequestConsume:
      g_StoreState = kIAPBusy;
      Host_ConsumeProduct(request->pProduct != nullptr ? request->pProduct : "");
      break;
    case kRequestProductDetails:
      // This store gives no details on request: the answer has no product.
      g_StoreState = kIAPBusy;
      // The answer is queued, not applied here, so the game gets it from a later
      // IAP_ProcessEvents. Having no productId, it gives product 0 and index -1, and the state
      // goes from busy back to ready.
      IAP_PostProductDetailsEvent("{ \"response\":6 }");
      break;
    case kRequestRestore:
      g_StoreState = kIAPRestoring;
      IAP_EventMutex().Lock();
      // The restore answer is made here with result 0, without a host call. QueueEvent does not
      // lock by itself, hence the mutex around it.
      QueueEvent(kEventRestore, 0, nullptr);
      IAP_EventMutex().Unlock();
      break;
    default:
      g_StoreState = kIAPReady;
      break;
  }
  FreeRequest(request);
}

// Takes ownership of the request on every path. An ordinary request is anything but an activation:
// before activation or after a failed one only an activation passes, and once the store is ready
// only ordinary requests do.
void SubmitRequest(IAPRequest* request, bool ordinary) {
  switch (g_StoreState) {
    case kIAPNeverActivated:
    case kIAPUnavailable:
      if (ordinary) {
        ErrorConsole->Output("BILLING: Request ignored; Store is not available\n");
        FreeRequest(request);
        return;
      }
      DispatchRequest(request);
      return;
    case kIAPReady:
      if (!ordinary) {
        ErrorConsole->Output("BILLING: Activate request ignored; Store has already loaded\n");
        FreeRequest(request);
        return;
      }
      DispatchRequest(request);
      return;
    // While activating, busy or restoring, one request is already under way, so this one joins the
    // end of the deferred list and keeps its turn.
    default:
      ErrorConsole->Output("BILLING: Request deferred, store isn't available right now\n");
      if (g_pDeferredTail != nullptr) {
        g_pDeferredTail->pNext = request;
      } else {
        g_pDeferredHead = request;
      }
      g_pDeferredTail = request;
      return;
  }
}

// The store became ready: the oldest deferred request goes out.
void RunDeferredRequest() {
  IAPRequest* request = g_pDeferredHead;
  if (request == nullptr) return;
  g_pDeferredHead = request->pNext;
  // An emptied list must lose its tail too, or the next deferred request would be linked behind
  // one that DispatchRequest has freed.
  if (g_pDeferredHead == nullptr) g_pDeferredTail = nullptr;
  request->pNext = nullptr;
  ErrorConsole->Output("BILLING: Executing deferred request=%d\n", request->type);
  // Only one request goes out, because dispatching moves the state away from ready. The next one
  // waits until another answer makes the store ready again.
  DispatchRequest(request);
}

// --- Applying answers -------------------------------------------------------------

void ApplyProductEvent(json_object* json, int32_t map) {
  const char* id = StringMember(json, "productId");
  int32_t index = -1;
  if (id != nullptr) {
    index = FindProductById(id);
    CIAPProduct* product = index >= 0 ? g_ppProducts[index] : AppendProduct();
    // AppendProduct has already raised the count, so the new product is the last: with three
    // products before, the count is now 4 and the index 3.
    if (index < 0) index = g_ProductCount - 1;
    SetText(&product->pId, id);
    struct Field {
      const char* name;
      char** text;
    } fields[] = {{"title", &product->pTitle},
                  {"description", &product->pDescription},
                  {"price", &product->pPrice},
                  {"type", &product->pType}};
    for (const Field& field : fields) {
      // Fields the answer leaves out keep their old text, so a partial answer does not wipe what
      // the game supplied.
      if (const char* text = StringMember(json, field.name)) SetText(field.text, text);
    }
    product->verified = true;
  }
  if (id != nullptr) {
    DS_Map_AddString(map, "product", id);
  } else {
    DS_Map_AddReal(map, "product", 0.0);
  }
  DS_Map_AddReal(map, "index", index);
}

void ApplyPurchaseEvent(json_object* json, int32_t map) {
  // These texts belong to the JSON object, which lives until FreeEvent; SetText copies what the
  // record keeps.
  const char* productId = TextMember(json, "productId");
  const char* orderId = TextMember(json, "orderId");
  const int32_t purchaseIndex = IntMember(json, "purchaseIndex", -1);
  const int32_t response = IntMember(json, "response", 0);
  // Without a productId no record is touched, and the game gets back the index and response as the
  // answer gave them, with -1 for a missing index.
  int32_t index = purchaseIndex;
  if (productId != nullptr) {
    // The record is sought in four steps. For purchaseIndex 2 and productId "gems", slot 2 is
    // taken if it names that product in any letter case; otherwise a record with the same order
    // id, then a completed purchase of the product, and last a new slot. Repeated answers for one
    // order thus update one record.
    int32_t target = -1;
    CIAPPurchase* requested = IAP_GetPurchase(purchaseIndex);
    if (requested != nullptr && requested->pProductId != nullptr && strcasecmp(requested->pProductId, productId) == 0) {
      target = purchaseIndex;
    }
    for (int32_t i = 0; target < 0 && orderId != nullptr && i < g_PurchaseCount; i++) {
      if (g_ppPurchases[i] != nullptr && SameText(g_ppPurchases[i]->pOrderId, orderId)) target = i;
    }
    if (target < 0) target = IAP_FindCompletedPurchase(productId);
    if (target < 0) target = IAP_NewPurchase();
    // Looked up only now, since IAP_NewPurchase may have moved the table.
    CIAPPurchase* purchase = g_ppPurchases[target];
    // Unlike product details, each text is replaced even when the answer lacks it, so nothing from
    // an earlier purchase in a reused record survives.
    SetText(&purchase->pOrderId, orderId);
    SetText(&purchase->pProductId, productId);
    SetText(&purchase->pToken, TextMember(json, "purchaseToken"));
    SetText(&purchase->pPayload, TextMember(json, "developerPayload"));
    SetText(&purchase->pReceipt, TextMember(json, "receipt"));
    purchase->state = IntMember(json, "purchaseState", 0);
    purchase->response = response;
    json_object* time = Member(json, "purchaseTime");
    purchase->time = time != nullptr ? Real_QuantityToInt32(json_object_get_double(time)) : 0;
    index = target;
  }
  DS_Map_AddReal(map, "index", index);
  DS_Map_AddReal(map, "response", response);
}

void ApplyConsumeEvent(json_object* json, int32_t map) {
  const char* productId = TextMember(json, "productId");
  const char* token = TextMember(json, "token");
  const char* consumedText = TextMember(json, "consumed");
  const bool consumed = consumedText != nullptr && strcasecmp(consumedText, "true") == 0;
  if (productId != nullptr && consumed) {
    ErrorConsole->Output("BILLING(R): Product %s has been consumed\n", productId);
    for (int32_t i = 0; i < g_PurchaseCount; i++) {
      CIAPPurchase* purchase = g_ppPurchases[i];
      // Product and token must both match, so another purchase of the same product with a
      // different token stays.
      if (purchase == nullptr || !SameText(purchase->pProductId, productId) || !SameText(purchase->pToken, token)) {
        continue;
      }
      ErrorConsole->Output("BILLING(R): Invalidating purchase %d\n", i);
      FreePurchase(purchase);
      // The slot is emptied, not closed up, to keep the later indexes; IAP_NewPurchase fills it
      // again.
      g_ppPurchases[i] = nullptr;
    }
  }
  if (productId != nullptr) {
    DS_Map_AddString(map, "product", productId);
  } else {
    DS_Map_AddReal(map, "product", 0.0);
  }
  DS_Map_AddReal(map, "consumed", consumed ? 1.0 : 0.0);
}

// The answer's effect on the tables and the store state; its keys go into map.
void ApplyEvent(const IAPEvent* event, int32_t map) {
  int32_t state = g_StoreState;
  switch (event->type) {
    case kEventStatus:
      DS_Map_AddReal(map, "status", event->value);
      // Status 0 ends the activation successfully. Any other value makes the store unavailable,
      // from where a new activation may be submitted.
      state = event->value == 0 ? kIAPReady : kIAPUnavailable;
      break;
    case kEventProductDetails:
      ApplyProductEvent(event->pJson, map);
      // Details that arrive during activation do not end it; the status event does. Otherwise
      // deferred requests would go out too early.
      state = g_StoreState == kIAPActivating ? kIAPActivating : kIAPReady;
      break;
    case kEventPurchase:
      ApplyPurchaseEvent(event->pJson, map);
      // Purchases may also be reported while activating or restoring, and those phases end only
      // with their own answer.
      state = (g_StoreState == kIAPActivating || g_StoreState == kIAPRestoring) ? g_StoreState : kIAPReady;
      break;
    case kEventConsume:
      ApplyConsumeEvent(event->pJson, map);
      state = kIAPReady;
      break;
    case kEventRestore:
      DS_Map_AddReal(map, "result", event->value);
      state = kIAPReady;
      break;
    default:
      return;
  }
  g_StoreState = state;
  // This runs before the game's handler sees the event, so the state may already be busy again
  // with a deferred request by then.
  if (state == kIAPReady) RunDeferredRequest();
}

}  // namespace

// --- Records ------------------------------------------------------------------------

void CIAPProduct::ToMap(int32_t mapIndex) const {
  CDS_Map* map = ClearedMap(mapIndex);
  if (map == nullptr) return;
  // The id key is written even without an id, as "", unlike the optional texts below.
  CDS_Map::AddKeyValue(map, "id", pId != nullptr ? pId : "", 0.0);
  AddText(map, "title", pTitle);
  AddText(map, "description", pDescription);
  AddText(map, "price", pPrice);
  AddText(map, "type", pType);
  CDS_Map::AddKeyValue(map, "verified", nullptr, verified ? 1.0 : 0.0);
}

// Copies only the keys the map has with a usable type; other fields keep their values. A missing
// map changes nothing.
void CIAPProduct::FromMap(int32_t mapIndex) {
  CDS_Map* map = DS_Map_Get(mapIndex);
  if (map == nullptr) return;
  if (const char* text = MapText(map, "id")) SetText(&pId, text);
  if (const char* text = MapText(map, "title")) SetText(&pTitle, text);
  if (const char* text = MapText(map, "description")) SetText(&pDescription, text);
  if (const RValue* price = MapValue(map, "price")) {
    if (RValue_Kind(price) == VALUE_STRING && price->pString != nullptr) {
      SetText(&pPrice, price->pString);
    } else if (RValue_Kind(price) != VALUE_STRING) {
      char text[64];
      // A numeric price becomes text with two decimals, so 1.5 is stored as "1.50"; a text price
      // is kept as written.
      std::snprintf(text, sizeof text, "%.2f", RValue_AsReal(price));
      SetText(&pPrice, text);
    }
  }
  const char* type = MapText(map, "type");
  // "itemType" counts only when "type" is absent altogether. A "type" that is present but not a
  // text leaves the field unchanged.
  if (MapValue(map, "type") == nullptr) type = MapText(map, "itemType");
  if (type != nullptr) SetText(&pType, type);
}

void CIAPPurchase::ToMap(int32_t mapIndex) const {
  CDS_Map* map = ClearedMap(mapIndex);
  if (map == nullptr) return;
  AddText(map, "product", pProductId);
  AddText(map, "order", pOrderId);
  AddText(map, "receipt", pReceipt);
  AddText(map, "payload", pPayload);
  AddText(map, "token", pToken);
  // The purchase's own state goes out under the key "status", which the map of a status event uses
  // for the store's result instead.
  CDS_Map::AddKeyValue(map, "status", nullptr, state);
  CDS_Map::AddKeyValue(map, "time", nullptr, time);
  CDS_Map::AddKeyValue(map, "response", nullptr, response);
}

// --- Host callbacks -----------------------------------------------------------------

void IAP_PostStatusEvent(int32_t status) {
  IAP_EventMutex().Lock();
  QueueEvent(kEventStatus, status, nullptr);
  IAP_EventMutex().Unlock();
}
void IAP_PostProductDetailsEvent(const char* text) { PostJSONEvent(kEventProductDetails, text, "Product details"); }
void IAP_PostPurchaseEvent(const char* text) { PostJSONEvent(kEventPurchase, text, "Purchase"); }
void IAP_PostConsumeEvent(const char* text) { PostJSONEvent(kEventConsume, text, "Consume"); }

// Counts only answers still queued; those already taken by IAP_ProcessEvents are no longer
// included.
int32_t IAP_PendingEventCount() {
  IAP_EventMutex().Lock();
  const int32_t count = g_EventCount;
  IAP_EventMutex().Unlock();
  return count;
}

// --- Game thread ---------------------------------------------------------------------

void IAP_Init() { IAP_EventMutex(); }

// Applies the queued answers oldest first. Each gets a map with its type, which ApplyEvent extends
// and the game reads through IAP_DataIndex during dispatch. Answers posted while this runs wait
// for the next call.
void IAP_ProcessEvents(void (*dispatch)(int32_t subtype)) {
  IAPEvent* event = TakeEvents();
  while (event != nullptr) {
    // Read before the event is freed at the end of the round.
    IAPEvent* next = event->pNext;
    const int32_t map = DS_Map_CreateFromPairs(1, "type", double(event->type), static_cast<const char*>(nullptr));
    if (map >= 0) {
      ApplyEvent(event, map);
      g_IAPData = map;
      const DS_MapHold made = DS_Map_Hold(map);
      if (dispatch != nullptr) dispatch(kAsyncEventIAP);
      // Game code may have destroyed it already, and made its own at the index.
      DS_Map_DestroyHeld(made);
    }
    FreeEvent(event);
    event = next;
  }
}

int32_t IAP_DataIndex() { return g_IAPData; }
int32_t IAP_StoreState() { return g_StoreState; }

void IAP_SubmitActivate() { SubmitRequest(NewRequest(kRequestActivate, nullptr), false); }

// The slot should come from IAP_NewPurchase, so that the answer finds its record waiting there.
// Both texts are copied into the request.
void IAP_SubmitPurchase(int32_t slot, const char* payload, const char* productId) {
  IAPRequest* request = NewRequest(kRequestPurchase, productId);
  request->purchaseIndex = slot;
  SetText(&request->pPayload, payload);
  SubmitRequest(request, true);
}

void IAP_SubmitConsume(const char* productId) { SubmitRequest(NewRequest(kRequestConsume, productId), true); }
void IAP_SubmitProductDetails(const char* productId) {
  SubmitRequest(NewRequest(kRequestProductDetails, productId), true);
}
void IAP_SubmitRestore() { SubmitRequest(NewRequest(kRequestRestore, nullptr), true); }

int32_t IAP_ProductCount() { return g_ProductCount; }
CIAPProduct* IAP_GetProduct(int32_t index) {
  return index >= 0 && index < g_ProductCount ? g_ppProducts[index] : nullptr;
}
int32_t IAP_PurchaseCount() { return g_PurchaseCount; }
// Gives null both for an index out of range and for an emptied slot, so callers need one check.
CIAPPurchase* IAP_GetPurchase(int32_t index) {
  return index >= 0 && index < g_PurchaseCount ? g_ppPurchases[index] : nullptr;
}

// A text is looked up as a product id, a number is rounded and taken as a table index. Anything
// else, or an index outside the table, gives -1.
int32_t IAP_FindProduct(const RValue* value) {
  if (RValue_Kind(value) == VALUE_STRING) return value->pString != nullptr ? FindProductById(value->pString) : -1;
  if (!Builtin_IsNumber(value)) return -1;
  const int32_t index = Real_QuantityRoundToInt32(RValue_AsReal(value));
  return index >= 0 && index < g_ProductCount ? index : -1;
}

// A text is looked up as an order id, not a product id. A number is only rounded, so the result
// may name an empty or nonexistent slot; IAP_GetPurchase gives null for both.
int32_t IAP_FindPurchase(const RValue* value) {
  if (RValue_Kind(value) == VALUE_STRING) {
    for (int32_t i = 0; value->pString != nullptr && i < g_PurchaseCount; i++) {
      if (g_ppPurchases[i] != nullptr && SameText(g_ppPurchases[i]->pOrderId, value->pString)) return i;
    }
    return -1;
  }
  if (!Builtin_IsNumber(value)) return -1;
  return Real_QuantityRoundToInt32(RValue_AsReal(value));
}

// State 0 marks a completed purchase. New records start at -2, so a purchase still waiting for its
// answer is not found here.
int32_t IAP_FindCompletedPurchase(const char* productId) {
  for (int32_t i = 0; productId != nullptr && i < g_PurchaseCount; i++) {
    const CIAPPurchase* purchase = g_ppPurchases[i];
    if (purchase != nullptr && purchase->state == 0 && SameText(purchase->pProductId, productId)) return i;
  }
  return -1;
}

int32_t IAP_NewPurchase() {
  int32_t slot = 0;
  while (slot < g_PurchaseCount && g_ppPurchases[slot] != nullptr) slot++;
  // Grows only when no hole was found: with slots 0 to 2 and slot 1 consumed, the new record takes
  // slot 1 and the count stays 3.
  if (slot == g_PurchaseCount) {
    MemoryManager::Resize(&g_ppPurchases, uint32_t(sizeof(CIAPPurchase*) * (g_PurchaseCount + 1)), __FILE__,
                               __LINE__);
    g_ppPurchases[g_PurchaseCount++] = nullptr;
  }
  auto* purchase = static_cast<CIAPPurchase*>(MemoryManager::Alloc(sizeof(CIAPPurchase), __FILE__, __LINE__, MemoryFill::Zero));
  purchase->state = -2;
  g_ppPurchases[slot] = purchase;
  return slot;
}

void IAP_AddProductsFromList(int32_t listIndex) {
  const CDS_List* list = g_DS.lists.Get(listIndex);
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->Size(); i++) {
    const RValue* value = list->GetItem(i);
    // List items are map indexes, so texts, other kinds and negative numbers are skipped.
    if (value == nullptr || RValue_Kind(value) != VALUE_REAL || value->val < 0) continue;
    AppendProduct()->FromMap(Real_QuantityToInt32(value->val));
  }
}

// Each key a product id; a value that is a nested map gives its fields.
void IAP_AddProductsFromJSON(const char* text) {
  const int32_t decoded = DS_Json_Decode(text != nullptr ? text : "");
  CDS_Map* map = DS_Map_Get(decoded);
  if (map == nullptr) return;
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    if (RValue_Kind(key) != VALUE_STRING || key->pString == nullptr) continue;
    CIAPProduct* product = AppendProduct();
    // The key is set first, so a nested map's own "id" replaces it. For {"gems": {"price": 1.5}}
    // the product gets id "gems" and price "1.50".
    SetText(&product->pId, key->pString);
    const DS_MapEntry* entry = map->Find(key);
    // A nested map is stored as a number, its map index, and only the mark in kind tells it from a
    // plain number.
    if (entry != nullptr && (entry->value.kind & DS_MARK_MAP) != 0) product->FromMap(Real_QuantityToInt32(entry->value.val));
  }
  // The fields have been copied by now, so the nested maps can go, and then the decoded map
  // itself.
  map->DestroyNested();
  DS_Map_Destroy(decoded);
}

// Drops queued answers and deferred requests without applying or sending them, then both tables.
// The state returns to never activated, so a later activation is accepted again.
void IAP_Free() {
  IAPEvent* event = TakeEvents();
  while (event != nullptr) {
    IAPEvent* next = event->pNext;
    FreeEvent(event);
    event = next;
  }
  while (g_pDeferredHead != nullptr) {
    IAPRequest* next = g_pDeferredHead->pNext;
    FreeRequest(g_pDeferredHead);
    g_pDeferredHead = next;
  }
  g_pDeferredTail = nullptr;
  for (int32_t i = 0; i < g_ProductCount; i++) FreeProduct(g_ppProducts[i]);
  for (int32_t i = 0; i < g_PurchaseCount; i++) FreePurchase(g_ppPurchases[i]);
  MemoryManager::Free(g_ppProducts);
  MemoryManager::Free(g_ppPurchases);
  g_ppProducts = nullptr;
  g_ppPurchases = nullptr;
  g_ProductCount = g_PurchaseCount = 0;
  g_StoreState = kIAPNeverActivated;
  g_IAPData = -1;
}
