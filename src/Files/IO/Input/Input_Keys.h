// The key-event queue: key presses and releases that host threads report (the
// hardware Back key, and the keys of a host keyboard) wait in an input queue
// (Input_Queue.h) until the game step's input update takes them on the render
// thread.
#pragma once

#include <cstdint>

constexpr int32_t kKeyEventPress = 0;
constexpr int32_t kKeyEventRelease = 1;
// The source of the hardware Back key; the input layer reads it as key 8.
constexpr int32_t kKeySourceBack = 4;
// A key of the host's keyboard, already translated to the game's key code.
constexpr int32_t kKeySourceKeyboard = 1;

// Appends an event at the tail (any thread). key is the game's key code for
// events of the keyboard source, and 0 for the others.
void IO_QueueKeyEvent(int32_t kind, int32_t source, int32_t key = 0);
// Hands every queued event, in queue order, to the handler and empties the
// queue (render thread). The handler runs under the input mutex: it must only
// record the event.
using KeyEventHandler = void (*)(int32_t kind, int32_t source, int32_t key, void* context);
void IO_TakeKeyEvents(KeyEventHandler handler, void* context);
// The number of events waiting.
int32_t IO_KeyEventCount();
// Frees the queue and the pool (teardown).
void IO_FreeKeyEvents();
