// Asynchronous buffer saves and loads: single requests, or named groups of
// them, carried out by the request list's asynchronous stage at the next game
// step, which raises the asynchronous "other" event 72 with "id", "status"
// (1, or 0 when any file failed) and "error" in async_load. Game thread only.
#pragma once

#include <cstdint>

struct RValue;

// Adds a save entry holding a copy of size bytes from the offset (an id that
// names no buffer or a range outside it makes an entry that fails). Outside
// a group the request is made at once under "default" and its id returned;
// inside a group -1. Mixing with pending loads is a fatal error.
int32_t Buffer_Async_Save(int32_t bufferId, const char* fileName, int32_t offset, int32_t size);
// Adds a load entry: the file's bytes from its start (size -1: all of them)
// into the buffer at the offset, a grow buffer growing to fit (a fixed one
// keeps its size, takes what fits and the file fails when not all of it
// fits). The buffer is held by its serial: deleted before the load
// runs, whatever took its id is left alone and the file fails. As above.
int32_t Buffer_Async_Load(int32_t bufferId, const char* fileName, int32_t offset, int32_t size);
// Opens a group (one at a time, else a fatal error).
void Buffer_Async_GroupBegin(const char* name);
// Closes the group; the id of the request made of its entries, or -1 after
// the fatal error of a group with no entries or no open group.
int32_t Buffer_Async_GroupEnd();
// buffer_async_group_option: 1 for the kept texts and the dialog switch, else 0.
int32_t Buffer_Async_GroupOption(const char* option, const RValue* value);
// Drops the open group and the pending entries (teardown and tests).
void Buffer_Async_Reset();
