/*
 * Turns a catalogue text into a list of products with json-c, and a single product back into JSON.
 * Parsing runs in two stages: the whole text must first be one JSON object with at most white
 * space after it, then each member is checked and copied out. The json-c tree lives only within a
 * call, since the results are copied into std::string.
 */
#include "HostStore.h"

#include <json-c/json.h>

#include <cstring>

namespace tessarine {

namespace {

// A JSON string without NULs, so that it passes whole as a C text.
bool TextOf(json_object* value, std::string* out) {
  if (!json_object_is_type(value, json_type_string)) return false;
  const char* text = json_object_get_string(value);
  const int length = json_object_get_string_len(value);
  if (text == nullptr || length < 0 || std::memchr(text, '\0', size_t(length)) != nullptr) return false;
  out->assign(text, size_t(length));
  return true;
}

}  // namespace

bool HostStore_Parse(const char* text, size_t length, std::vector<StoreProduct>* products, std::string* error) {
  products->clear();
  // json_tokener_parse_ex takes its length as an int, so a larger size must not reach the cast
  // below.
  if (length > 0x7FFFFFFF) {
    *error = "the catalogue is too large";
    return false;
  }
  json_tokener* tokener = json_tokener_new();
  if (tokener == nullptr) {
    *error = "out of memory";
    return false;
  }
  json_object* root = json_tokener_parse_ex(tokener, text, int(length));
  const json_tokener_error status = json_tokener_get_error(tokener);
  const size_t used = json_tokener_get_parse_end(tokener);
  // The status and the end offset are read before this, as they live in the tokener; the parsed
  // tree outlives it.
  json_tokener_free(tokener);
  bool ok = root != nullptr && status == json_tokener_success;
  if (!ok) {
    *error = std::string("not JSON: ") + json_tokener_error_desc(status);
  } else if (used != length && std::strspn(text + used, " \t\r\n") != length - used) {
    *error = "text after the catalogue";
    ok = false;
  } else if (!json_object_is_type(root, json_type_object)) {
    *error = "the catalogue must be an object of products";
    ok = false;
  }
  if (ok) {
    json_object_object_foreach(root, key, value) {
      StoreProduct product;
      product.id = key;
      if (product.id.empty()) {
        *error = "a product has an empty id";
        ok = false;
        break;
      }
      if (!json_object_is_type(value, json_type_object)) {
        *error = "product " + product.id + " must be an object";
        ok = false;
        break;
      }
      struct Field {
        const char* name;
        std::string* text;
      } fields[] = {{"title", &product.title},
                    {"description", &product.description},
                    {"price", &product.price},
                    {"type", &product.type}};
      // A field left out stays empty, while one given as null is refused. The loop runs on after a
      // bad field, so with a numeric title and a numeric price the error names price.
      for (const Field& field : fields) {
        json_object* member = nullptr;
        if (json_object_object_get_ex(value, field.name, &member) && !TextOf(member, field.text)) {
          *error = "product " + product.id + ": " + field.name + " must be a text";
          ok = false;
        }
      }
      if (!ok) break;
      products->push_back(std::move(product));
    }
  }
  json_object_put(root);
  // All or nothing: products stored before the bad one are dropped too.
  if (!ok) products->clear();
  return ok;
}

std::string HostStore_DetailsJSON(const StoreProduct& product) {
  json_object* details = json_object_new_object();
  // The object takes over each string added, so the one put at the end frees them all.
  json_object_object_add(details, "productId", json_object_new_string(product.id.c_str()));
  json_object_object_add(details, "title", json_object_new_string(product.title.c_str()));
  json_object_object_add(details, "description", json_object_new_string(product.description.c_str()));
  json_object_object_add(details, "price", json_object_new_string(product.price.c_str()));
  json_object_object_add(details, "type", json_object_new_string(product.type.c_str()));
  // The serialised text belongs to details and must be copied before the put.
  std::string text = json_object_to_json_string_ext(details, JSON_C_TO_STRING_PLAIN);
  json_object_put(details);
  return text;
}

}  // namespace tessarine
