// In-app purchases: the game's product table and purchase table, the store
// state that decides whether a request goes to the host's store at once, waits
// or is dropped, and the store's answers on their way to game code. The host
// answers on its own threads: its results are queued under the purchase-events
// mutex ("comsiapevents") and the asynchronous stage of the game step turns
// each into the "other" event 66, with the event's map in iap_data. Messages
// of this layer begin with "BILLING" and go to the error console.
#pragma once

#include <cstdint>

struct RValue;

// Store states.
constexpr int32_t kIAPNeverActivated = -2;
constexpr int32_t kIAPUnavailable = -1;
constexpr int32_t kIAPActivating = 0;
constexpr int32_t kIAPReady = 1;
constexpr int32_t kIAPBusy = 2;
constexpr int32_t kIAPRestoring = 3;

// A product of the game's table. Texts are memory-manager blocks owned by
// the record, or null until set.
struct CIAPProduct {
  char* pId;
  char* pTitle;
  char* pDescription;
  char* pPrice;
  char* pType;
  bool verified;  // the store sent details of it

  // Writes the product into the game's map (which it first clears): "id",
  // "title", "description", "price", "type" (each when set), "verified".
  void ToMap(int32_t mapIndex) const;
  // Reads "id", "title", "description", "price" (a text, or a number as
  // "%.2f") and "type" (else "itemType") from the game's map.
  void FromMap(int32_t mapIndex);
};

// A purchase (a slot of the purchase table, which is also its request number).
struct CIAPPurchase {
  char* pOrderId;
  char* pProductId;
  char* pReceipt;
  char* pToken;
  char* pPayload;
  int32_t response;
  int32_t time;
  int32_t state;  // -2 until the store answers; 0 purchased

  // "product", "order", "receipt", "payload", "token", "status", "time",
  // "response" into the game's map (which it first clears).
  void ToMap(int32_t mapIndex) const;
};

// --- Host callbacks (any thread) ------------------------------------------
void IAP_PostStatusEvent(int32_t status);
// The caller keeps ownership of the text. A text that is not JSON is reported
// by its length only (it may carry receipts and tokens) and dropped.
void IAP_PostProductDetailsEvent(const char* text);
void IAP_PostPurchaseEvent(const char* text);
void IAP_PostConsumeEvent(const char* text);
// The number of events waiting.
int32_t IAP_PendingEventCount();

// --- Game thread ------------------------------------------------------------
// Makes the event mutex (the builtins' registration).
void IAP_Init();
// Delivers the queued events in order: each gets a map of the game's pool,
// is applied to the tables and the store state, sets iap_data, is handed to
// dispatch (which runs event 66) and is destroyed.
void IAP_ProcessEvents(void (*dispatch)(int32_t subtype));
// The map of the event being delivered (iap_data), -1 before the first.
int32_t IAP_DataIndex();
int32_t IAP_StoreState();

// Requests, by the store state: activation, purchase, consumption, product
// details and restore.
void IAP_SubmitActivate();
void IAP_SubmitPurchase(int32_t slot, const char* payload, const char* productId);
void IAP_SubmitConsume(const char* productId);
void IAP_SubmitProductDetails(const char* productId);
void IAP_SubmitRestore();

int32_t IAP_ProductCount();
CIAPProduct* IAP_GetProduct(int32_t index);
int32_t IAP_PurchaseCount();
// The purchase in the slot, or null for an empty or absent slot.
CIAPPurchase* IAP_GetPurchase(int32_t index);
// A text names the first product with that id; a number, rounded (halves to
// even), names that index when it lies in the table. -1 otherwise.
int32_t IAP_FindProduct(const RValue* value);
// A number, rounded, is the slot (the caller checks it); a text names the
// first purchase whose order id equals it. -1 otherwise.
int32_t IAP_FindPurchase(const RValue* value);
// The first purchase of the product id whose state is 0 (purchased), or -1.
int32_t IAP_FindCompletedPurchase(const char* productId);
// The first empty purchase slot, else a new one at the end; its record is new.
int32_t IAP_NewPurchase();
// Products appended from the maps of a ds_list / from a JSON object text
// (each key a product id, each map value its fields).
void IAP_AddProductsFromList(int32_t listIndex);
void IAP_AddProductsFromJSON(const char* text);

// Teardown: the tables, the queued events and the deferred requests.
void IAP_Free();
