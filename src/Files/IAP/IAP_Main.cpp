// Until the purchase service is built: events are queued under the
// purchase-events mutex with their kind and a copy of their text, and the
// asynchronous stage drops them.
#include "Files/IAP/IAP_Main.h"

#include "Files/Base/Thread.h"
#include "Platform/MemoryManager.h"

namespace {

struct IAPEvent {
  int32_t type;  // 0 status, 1 product details, 2 purchase, 3 consume
  int32_t status;
  char* pText;   // memory-manager copy, or null
  IAPEvent* pNext;
};

Mutex& IAP_Mutex() {
  static Mutex s_mutex(nullptr);
  return s_mutex;
}

// Under the mutex.
IAPEvent* g_pHead = nullptr;
IAPEvent* g_pTail = nullptr;
int32_t g_Count = 0;

void IAP_Queue(int32_t type, int32_t status, const char* text) {
  IAPEvent* event = static_cast<IAPEvent*>(MemoryManager::Alloc(sizeof(IAPEvent), __FILE__, __LINE__, true));
  event->type = type;
  event->status = status;
  event->pText = MemoryManager_StrDup(text, __FILE__, __LINE__);
  IAP_Mutex().Lock();
  if (g_pTail != nullptr) {
    g_pTail->pNext = event;
  } else {
    g_pHead = event;
  }
  g_pTail = event;
  g_Count++;
  IAP_Mutex().Unlock();
}

}  // namespace

void IAP_PostStatusEvent(int32_t status) { IAP_Queue(0, status, nullptr); }
void IAP_PostProductDetailsEvent(const char* text) { IAP_Queue(1, 0, text); }
void IAP_PostPurchaseEvent(const char* text) { IAP_Queue(2, 0, text); }
void IAP_PostConsumeEvent(const char* text) { IAP_Queue(3, 0, text); }

void IAP_ProcessEvents() {
  IAP_Mutex().Lock();
  IAPEvent* event = g_pHead;
  g_pHead = g_pTail = nullptr;
  g_Count = 0;
  IAP_Mutex().Unlock();
  while (event != nullptr) {
    IAPEvent* next = event->pNext;
    MemoryManager::Free(event->pText);
    MemoryManager::Free(event);
    event = next;
  }
}

int32_t IAP_PendingEventCount() {
  IAP_Mutex().Lock();
  const int32_t count = g_Count;
  IAP_Mutex().Unlock();
  return count;
}
