// The store's results on their way to the game: the host reports them on its
// own threads, they are queued under the purchase-events mutex, and the
// asynchronous stage of the game step takes them.
#pragma once

#include <cstdint>

void IAP_PostStatusEvent(int32_t status);
// The caller keeps ownership of the text.
void IAP_PostProductDetailsEvent(const char* text);
void IAP_PostPurchaseEvent(const char* text);
void IAP_PostConsumeEvent(const char* text);
// Takes the queued events (game thread).
void IAP_ProcessEvents();
// The number of events waiting.
int32_t IAP_PendingEventCount();
