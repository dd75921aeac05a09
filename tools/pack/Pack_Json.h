// Readers of project.json values shared by the sections of the project: each
// fails with a PackError that names where the value is and its key.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>

// The member of the type given, or null when it is missing or null. Another
// type fails: "WHERE: \"KEY\" has the wrong type".
json_object* PackJson_Member(json_object* obj, const char* key, json_type type, const std::string& where);

// An integer from lo to hi: "WHERE: \"KEY\" must be an integer" for another
// type, "WHERE: \"KEY\" is out of range" outside.
int64_t PackJson_Int(json_object* value, const char* key, int64_t lo, int64_t hi, const std::string& where);

// The same over the whole int32_t range.
int32_t PackJson_Int32(json_object* value, const char* key, const std::string& where);
