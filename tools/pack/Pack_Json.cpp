/*
 * Fetches typed members of parsed JSON objects and turns numbers into range-checked integers. A
 * fault is thrown as a PackError carrying the JSON value, from which its place in the project text
 * can be found.
 */
#include "Pack_Json.h"

#include <cmath>

#include "Pack_Game.h"

json_object* PackJson_Member(json_object* obj, const char* key, json_type type, const std::string& where) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(obj, key, &value) || value == nullptr) return nullptr;
  if (!json_object_is_type(value, type)) throw PackError(where + ": \"" + key + "\" has the wrong type", value);
  return value;
}

int64_t PackJson_Int(json_object* value, const char* key, int64_t lo, int64_t hi, const std::string& where) {
  int64_t n = 0;
  if (json_object_is_type(value, json_type_int)) {
    n = json_object_get_int64(value);
  } else if (json_object_is_type(value, json_type_double)) {
    // JSON writes one kind of number: 1e2 and 100.0 are the integer 100.
    const double d = json_object_get_double(value);
    // Infinity equals its own truncation, so it needs the separate finite test; 2.5 fails the
    // comparison and 100.0 passes.
    if (!std::isfinite(d) || d != std::trunc(d))
      throw PackError(where + ": \"" + key + "\" must be an integer", value);
    // Converting a double beyond the int64_t range is undefined, so this bound, just inside that
    // range, must come before the cast.
    if (d < -9.0e18 || d > 9.0e18) throw PackError(where + ": \"" + key + "\" is out of range", value);
    n = static_cast<int64_t>(d);
  } else {
    throw PackError(where + ": \"" + key + "\" must be an integer", value);
  }
  if (n < lo || n > hi) throw PackError(where + ": \"" + key + "\" is out of range", value);
  return n;
}

int32_t PackJson_Int32(json_object* value, const char* key, const std::string& where) {
  return static_cast<int32_t>(PackJson_Int(value, key, INT32_MIN, INT32_MAX, where));
}
