/*
 * Holds one process-wide queue of key events; host threads push plain records and the render
 * thread drains them through a function pointer and its context.
 */
#include "Files/IO/Input/Input_Keys.h"

#include "Files/IO/Input/Input_Queue.h"

namespace {

struct KeyEvent {
  int32_t kind;
  int32_t source;
  int32_t key;
};

InputQueue<KeyEvent> g_KeyEvents;

}  // namespace

void IO_QueueKeyEvent(int32_t kind, int32_t source, int32_t key) {
  g_KeyEvents.Push([&](KeyEvent& e) { e = KeyEvent{kind, source, key}; });
}

void IO_TakeKeyEvents(KeyEventHandler handler, void* context) {
  // A null handler still empties the queue, dropping the events.
  g_KeyEvents.TakeAll([&](const KeyEvent& e) {
    if (handler != nullptr) handler(e.kind, e.source, e.key, context);
  });
}

int32_t IO_KeyEventCount() { return g_KeyEvents.Count(); }

void IO_FreeKeyEvents() { g_KeyEvents.Free(); }
