// The data-structure builtins: ds_set_precision, ds_exists and the stack,
// queue, list, map, priority and grid families. Each routine reads its
// arguments, calls the structure's class and stores its result;
// Function_DataStructures_Register (Support_Data_Structures.h) registers them.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Support/DS/Support_Data_Structures.h"

// The declarations in this header share one parameter list, so one function pointer type can hold
// any of them; changing a single signature would break that. The return type is void, so an answer
// can leave only through Result. arg is a bare pointer and argc is the only record of its length:
// with argc at 3, arg[0] to arg[2] are valid. The precision itself names no structure, so it acts
// across them, as the tolerance within which two numbers count as equal.
void F_DsSetPrecision(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Takes a type as well as an index, because each family numbers its own structures: index 0 can be
// a live list and a live map at once, and the number alone would not tell which is meant.
void F_DsExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

// The script receives a handle rather than a pointer and passes it to the other calls of the same
// family. The structure lives until the matching destroy call, not until the script's variable
// goes out of scope.
void F_DsStackCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsStackDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Clearing drops the contents but keeps the handle usable, while destroying ends the handle too.
void F_DsStackClear(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// The destination comes first and the source second, as in the other copy routines. Both must
// already exist, and what the destination held before is replaced.
void F_DsStackCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsStackSize(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsStackEmpty(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsStackPush(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Removes the value it returns, while ds_stack_top only looks. After pushing 1, 2 and 3, a pop
// gives 3 and leaves two values; top then gives 2 and still leaves two.
void F_DsStackPop(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsStackTop(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Write and read are a pair: the first turns the contents into a string, the second fills an
// existing structure from such a string. A change to the format on one side must be matched on the
// other, in each family.
void F_DsStackWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsStackRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

void F_DsQueueCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueClear(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueSize(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueEmpty(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueEnqueue(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Takes from the opposite end to the one enqueue adds to: after enqueuing 1, 2 and 3 it gives 1,
// where a stack would give 3.
void F_DsQueueDequeue(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueHead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Looks at the value added last, the one that will leave last; head looks at the one dequeue would
// return next. Neither removes anything.
void F_DsQueueTail(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsQueueRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

void F_DsListCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListClear(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListSize(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListEmpty(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListAdd(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Later entries move up by one: inserting x at position 1 of a, b, c gives a, x, b, c. Replace, by
// contrast, keeps the size and the other positions.
void F_DsListInsert(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListReplace(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Later entries move down by one, so a loop that deletes while counting upwards skips the entry
// after each deleted one; counting down from the end avoids this.
void F_DsListDelete(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Goes from value to position and gives -1 when nothing matches, since 0 is a valid position. Its
// counterpart ds_list_find_value goes from position to value.
void F_DsListFindIndex(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListFindValue(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// A nested list is stored as its plain index, which looks like any other number. The mark records
// that the entry stands for a list, so that JSON encoding can descend into it; the next routine
// does the same for a map.
void F_DsListMarkAsList(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListMarkAsMap(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListSort(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListShuffle(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListSet(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListSetPost(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsListSetPre(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

void F_DsMapCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapClear(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapSize(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapEmpty(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Leaves the stored value alone when the key is already present; replace and set overwrite it.
void F_DsMapAdd(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapSet(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapSetPre(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapSetPost(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Stores the list's index under the key and marks it as a nested list, which ties the list to the
// map: destroying the map destroys the list as well.
void F_DsMapAddList(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapAddMap(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapReplace(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapReplaceList(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapReplaceMap(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapDelete(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Tells a missing key from a key whose stored value is undefined, which the result of
// ds_map_find_value cannot do.
void F_DsMapExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapFindValue(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapFindPrevious(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Steps from a given key, not from a position, so a walk starts with the first key and feeds each
// result back in until it gets undefined. Fetch the next key before deleting the current one, or
// the walk loses its place. The order is not the order of insertion.
void F_DsMapFindNext(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapFindFirst(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapFindLast(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

void F_DsPriorityCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityClear(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPrioritySize(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityEmpty(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityAdd(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityChangePriority(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityFindPriority(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityDeleteValue(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Removes the entry and returns its value, not its priority; find_min only looks. With a at 5, b
// at 2 and c at 9, delete_min gives b, delete_max gives c, and a remains.
void F_DsPriorityDeleteMin(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityFindMin(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityDeleteMax(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityFindMax(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsPriorityRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

void F_DsGridCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridResize(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridWidth(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridHeight(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Unlike the other clear routines this takes a value and writes it to every cell, leaving width
// and height as they were.
void F_DsGridClear(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridSet(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridSetPre(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridSetPost(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridAdd(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridMultiply(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// The region is given by two corner cells, and both are included: from 1,1 to 3,2 covers 3 columns
// by 2 rows, 6 cells.
void F_DsGridSetRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridAddRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridMultiplyRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Takes a centre and a radius in place of corners. A cell belongs when its distance from the
// centre is at most the radius, so radius 1 around a cell covers that cell and its four direct
// neighbours.
void F_DsGridSetDisk(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridAddDisk(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridMultiplyDisk(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// The corners refer to the source grid, and a further position says where the region's first
// corner lands in the destination. Copying 1,1 to 2,2 to position 4,5 puts source cell 2,1 at 5,5.
void F_DsGridSetGridRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridAddGridRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridMultiplyGridRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGet(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetSum(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetMax(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetMin(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetMean(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetDiskSum(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetDiskMin(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetDiskMax(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridGetDiskMean(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridValueExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Result carries one value, so a found cell's column and row take two calls, each with its own
// search. Changing the grid between them can pair coordinates of different cells. Ask
// ds_grid_value_exists first, since a coordinate alone is no clear sign that the value was found.
void F_DsGridValueX(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridValueY(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridValueDiskExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridValueDiskX(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridValueDiskY(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridShuffle(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsGridRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// Orders whole rows by the values in one chosen column, so cells that share a row stay together.
void F_DsGridSort(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

// The fast ds_grid_set and ds_grid_get of release mode: no messages; a bad
// index or position does nothing (get gives 0).
void F_DsGridSet_Release(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// The parameter list matches F_DsGridGet, so either can stand behind the same builtin. A 0 from
// here may be a stored 0 or a failed lookup, and the caller cannot tell which.
void F_DsGridGet_Release(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
