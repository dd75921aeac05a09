// JSON text of ds_maps and ds_lists, through json-c: json_encode and
// json_decode, the secure save and load of maps and the store's product data
// convert with these. A map becomes an object, a list an array, reals are
// written with "%lf"; the text keeps json-c's spaced form ("{ \"a\": 1.000000 }",
// "[ 1.000000, 2.000000 ]").
#pragma once

#include <cstdint>

// Replaces the memory-manager text at *out with the JSON text of the map at
// index (the old text freed); leaves it unchanged when index names no map. A
// nested list or map that is already being written (a structure that holds
// itself, or a cycle of them) is written as null. Structures nest in the
// text as deep as memory allows, and the readers below read any such text.
void DS_Map_ToJSON(int32_t index, char** out);

// Parses the text: -1 when it is not a JSON object. With a negative index,
// the index of a new map made from it; otherwise its members are added to
// the map at index (an existing key keeps its value) and the result is -1.
int32_t DS_Map_FromJSON(const char* text, int32_t index);

// json_decode of a text: an object is read as it is, an array becomes the
// member "default" of a new map, anything else the string member "default";
// a text that does not parse so is tried once more as that string. The index
// of the new map, or -1.
int32_t DS_Json_Decode(const char* text);
