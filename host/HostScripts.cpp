#include "HostScripts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <initializer_list>
#include <strings.h>

#include "Files/Code/Code_Constant.h"
#include "HostServices.h"
#include "HostWindow.h"

namespace tessarine {

namespace {

// One script file: parse reads one line (after its leading blanks) and
// returns false when it does not fit the form.
template <typename Event, typename Parse>
bool ReadScript(const char* path, const char* form, std::vector<Event>* events, std::string* error, Parse parse) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    *error = std::string("cannot open ") + path;
    return false;
  }
  char line[256];
  int number = 0;
  bool ok = true;
  while (ok && std::fgets(line, sizeof line, file) != nullptr) {
    number++;
    // A line longer than the buffer is read from its start; the rest of it is
    // no line of its own.
    if (std::strchr(line, '\n') == nullptr) {
      int c = 0;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {
      }
    }
    const char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '#' || *p == '\n' || *p == '\r' || *p == '\0') continue;
    Event event{};
    if (!parse(p, &event) || event.frame < 1) {
      *error = std::string(path) + ":" + std::to_string(number) + ": expected " + form;
      ok = false;
    } else {
      events->push_back(event);
    }
  }
  std::fclose(file);
  return ok;
}

// The index of word in a list of names, or -1.
int WordIndex(const char* word, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* name : names) {
    if (std::strcmp(word, name) == 0) return i;
    i++;
  }
  return -1;
}

}  // namespace

bool ReadTouchScript(const char* path, std::vector<TouchEvent>* events, std::string* error) {
  return ReadScript(path, "FRAME press|move|release X Y [ID]", events, error, [](const char* p, TouchEvent* event) {
    char kind[16] = {};
    const int read = std::sscanf(p, "%ld %15s %f %f %d", &event->frame, kind, &event->x, &event->y, &event->id);
    event->kind = WordIndex(kind, {"press", "move", "release"});
    if (read < 5) event->id = 0;
    return read >= 4 && event->kind >= 0 && std::isfinite(event->x) && std::isfinite(event->y);
  });
}

void TouchPagePoint(const TouchEvent& event, uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, int32_t* x,
                    int32_t* y) {
  ShownPointToPagePoint((std::floor(event.x) + 0.5f) / float(kSurfaceHeight),
                        (std::floor(event.y) + 0.5f) / float(kSurfaceWidth), surfaceW, surfaceH, orientation, x, y);
}

// The game's key code of a key's name, in any letter case: a letter (a to z),
// a digit key (digit0 to digit9), ctrl, or the name of one of the game's key
// constants without its "vk_" (left, space, enter, escape, f1, numpad0,
// pageup...); -1 for none. The constants' table must be filled.
int32_t KeyCodeOfName(const char* name) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (letter(name[0]) && name[1] == '\0') return name[0] & ~0x20;
  if (strncasecmp(name, "digit", 5) == 0 && name[5] >= '0' && name[5] <= '9' && name[6] == '\0') return name[5];
  if (strcasecmp(name, "ctrl") == 0) name = "control";
  char constant[40];
  std::snprintf(constant, sizeof constant, "vk_%s", name);
  const RValue* value = Code_Constant_Find(constant);
  if (value == nullptr) return -1;
  // No key has a code below backspace's (vk_nokey and vk_anykey are none).
  const double code = RValue_AsReal(value);
  return code >= 8 && code <= 255 ? int32_t(code) : -1;
}

bool ReadKeyScript(const char* path, std::vector<KeyEvent>* events, std::string* error) {
  // Names are looked up among the game's key constants, which the runner
  // makes again when it starts.
  Code_Constant_Init();
  const bool ok = ReadScript(path, "FRAME press|release KEY or FRAME back|focus-lost|focus-gained", events, error,
                             [](const char* p, KeyEvent* event) {
    char kind[16] = {}, key[32] = {};
    const int read = std::sscanf(p, "%ld %15s %31s", &event->frame, kind, key);
    event->kind = WordIndex(kind, {"press", "release", "back", "focus-lost", "focus-gained"});
    if (event->kind >= 2) return read == 2;
    if (read != 3 || event->kind < 0) return false;
    char* end = nullptr;
    const long code = std::strtol(key, &end, 10);
    event->key = *end == '\0' ? (code >= 0 && code <= 255 ? int32_t(code) : -1) : KeyCodeOfName(key);
    return event->key >= 0;
  });
  Code_Constant_Free();
  return ok;
}

bool ReadPadScript(const char* path, std::vector<PadEvent>* events, std::string* error) {
  return ReadScript(path, "FRAME PAD connect|disconnect or FRAME PAD button|axis INDEX VALUE", events, error,
                    [](const char* p, PadEvent* event) {
                      char kind[16] = {};
                      const int read = std::sscanf(p, "%ld %d %15s %d %f", &event->frame, &event->pad, kind,
                                                   &event->index, &event->value);
                      event->kind = WordIndex(kind, {"connect", "disconnect", "button", "axis"});
                      if (event->pad < 0 || event->pad > 3 || event->kind < 0) return false;
                      if (event->kind <= 1) return read == 3;
                      // The game's gp_ constants name buttons 0 to 15 and axes 0 to 3.
                      const float low = event->kind == 2 ? 0.0f : -1.0f;
                      const int32_t indices = event->kind == 2 ? kPadButtons : kPadAxes;
                      return read == 5 && event->index >= 0 && event->index < indices && event->value >= low &&
                             event->value <= 1.0f;
                    });
}

}  // namespace tessarine
