// Readers of project.json values shared by the sections of the project: each
// fails with a PackError that names where the value is and its key.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <vector>

// The member of the type given, or null when it is missing or null. Another
// type fails: "WHERE: \"KEY\" has the wrong type".
json_object* PackJson_Member(json_object* obj, const char* key, json_type type, const std::string& where);

// An integer from lo to hi, written as JSON writes any number (1e2 and 100.0
// are 100): "WHERE: \"KEY\" must be an integer" for another type or a
// fraction, "WHERE: \"KEY\" is out of range" outside.
int64_t PackJson_Int(json_object* value, const char* key, int64_t lo, int64_t hi, const std::string& where);

// The same over the whole int32_t range.
int32_t PackJson_Int32(json_object* value, const char* key, const std::string& where);

struct PackError;

// "; did you mean NAME?" for the candidate a misspelt name most likely
// stands for (as the code warnings choose it), else "".
std::string PackJson_DidYouMean(const std::string& name, const std::vector<std::string>& candidates);

// "project.json:LINE:COLUMN: what" for the first thing of the JSON text,
// which the parser took, that plain JSON refuses: a byte that is not UTF-8
// ("byte 0xFF is not UTF-8 ..."), a key in single quotes ("a key is written
// in double quotes"), a bare value such as NaN ("NaN is no JSON value"), a
// raw control character inside a string ("control character U+0009 inside a
// string; write it as \t"), a \u0000 or half a surrogate pair written as an
// escape (the parser would cut the text, or put U+FFFD in its place), or a
// key that its object names a second time (at that second place: "duplicate
// key \"KEY\""); "" when there is none.
std::string PackJson_NotPlain(const std::string& text);

// The kind of resource a section of project.json holds ("objects" ->
// "object", "rooms" -> "room", ...), or null for another key.
const char* PackJson_KindOf(const std::string& section);

// LINE:COLUMN (both from 1) of a byte offset of text.
std::string PackJson_LineColumn(const std::string& text, size_t offset);

// The message of a fault of project.json (text, parsed as root) with the
// place it names: "project.json:LINE:COLUMN: KIND NAME: what" for a fault
// inside a resource (KIND one of object, room, sprite, sound, ...), without
// the resource otherwise. A fault that names no place keeps its message.
std::string PackJson_Locate(const std::string& text, json_object* root, const PackError& error);
