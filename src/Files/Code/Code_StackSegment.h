#pragma once
// Deep recursion of the tree interpreter (a script calling itself thousands
// of times) needs more native stack than a thread is given. When little of
// the running stack is left, the next script call continues on a fresh
// segment of its own, on the same thread, and comes back when it returns.

// True when less than the margin that one more script call may need is left
// on the stack in use.
bool Code_StackIsLow();

// Runs routine (argument) on a fresh stack segment and returns when it does.
void Code_RunOnFreshStack(void (*routine)(void*), void* argument);
