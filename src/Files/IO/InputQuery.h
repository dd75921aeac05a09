// Asynchronous dialogs: a message, a yes/no question, a line of input or a
// login, asked without stopping the game. Each request is an asynchronous
// request of the request list (its id comes from the shared id counter); the
// pending dialogs form a queue, and the host shows one at a time, the oldest.
// The host answers through the request-result entry points; in the
// asynchronous stage the answer becomes the map of the dialog event (kind 63)
// and the next dialog is handed to the host.
//
// Game thread only; the host's answers reach the request through the request
// list's lock.
#pragma once

#include <cstdint>

// Each returns the new request's id. Texts are copied; null stays null.
int32_t InputQuery_ShowMessageAsync(const char* caption, const char* message);
int32_t InputQuery_QuestionAsync(const char* caption, const char* question);
int32_t InputQuery_InputAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_LoginAsync(const char* userName, const char* password);

// The number of dialogs in the queue (the one on screen included).
int32_t InputQuery_Pending();
// Teardown: removes the dialogs still waiting for an answer.
void InputQuery_Free();
