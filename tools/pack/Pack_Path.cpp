// PATH: the path table, read from project.json's "paths" and written in the
// runner's record layout.
#include "Pack_Path.h"

#include <json-c/json.h>

#include <cmath>
#include <cstring>

#include "Pack_Game.h"
#include "Pack_Json.h"

namespace {

std::string Where(size_t index) { return "paths[" + std::to_string(index) + "]"; }

bool IsNumber(json_object* v) { return json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double); }

// The limit is tested on the double, before narrowing: 3.4e38 lies just under the largest float,
// so 1e39 is refused here instead of reaching a cast that could not represent it. A JSON null is
// neither int nor double, so it is refused as well.
float ReadCoordinate(json_object* v, const std::string& where) {
  if (!IsNumber(v)) throw PackError(where + ": every coordinate is a number");
  const double value = json_object_get_double(v);
  if (!std::isfinite(value) || std::fabs(value) > 3.4e38) throw PackError(where + ": a coordinate is out of range");
  return static_cast<float>(value);
}

// Begins with PackPath's defaults and overwrites what the entry's keys give, so a left-out key
// keeps its default. A key outside the five known ones ends the read with an error.
PackPath ReadPath(json_object* entry, size_t index) {
  const std::string where = Where(index);
  PackPath path;
  if (entry == nullptr) {
    // The empty slot is still returned and stored, so the paths after it keep their index.
    path.present = false;
    return path;
  }
  if (!json_object_is_type(entry, json_type_object)) throw PackError(where + ": an entry is an object or null");
  json_object_object_foreach(entry, key, value) {
    if (std::strcmp(key, "name") == 0) {
      if (!json_object_is_type(value, json_type_string)) throw PackError(where + ": \"name\" must be a string");
      path.name = json_object_get_string(value);
    } else if (std::strcmp(key, "kind") == 0) {
      path.kind = PackJson_Int32(value, key, where);
    } else if (std::strcmp(key, "closed") == 0) {
      if (!json_object_is_type(value, json_type_boolean)) throw PackError(where + ": \"closed\" must be a boolean");
      path.closed = json_object_get_boolean(value);
    } else if (std::strcmp(key, "precision") == 0) {
      path.precision = PackJson_Int32(value, key, where);
    } else if (std::strcmp(key, "points") == 0) {
      if (!json_object_is_type(value, json_type_array)) throw PackError(where + ": \"points\" must be an array");
      for (size_t i = 0; i < json_object_array_length(value); i++) {
        json_object* point = json_object_array_get_idx(value, i);
        // A point that is null or no array counts as length 0 and fails the test below, so the
        // array calls that follow are made on real arrays of two or three items.
        const size_t n = json_object_is_type(point, json_type_array) ? json_object_array_length(point) : 0;
        if (n != 2 && n != 3) throw PackError(where + ": a point is [x, y] or [x, y, speed]");
        PackPathPoint p;
        p.x = ReadCoordinate(json_object_array_get_idx(point, 0), where);
        p.y = ReadCoordinate(json_object_array_get_idx(point, 1), where);
        // Without a third number the speed stays at PackPathPoint's default: [100, 0] is stored as
        // {100, 0, 100}.
        if (n == 3) p.speed = ReadCoordinate(json_object_array_get_idx(point, 2), where);
        path.points.push_back(p);
      }
    } else {
      throw PackError(where + ": unknown key \"" + key + "\"");
    }
  }
  return path;
}

}  // namespace

std::vector<PackPath> PackPath_Read(json_object* paths) {
  if (paths == nullptr || !json_object_is_type(paths, json_type_array)) throw PackError("paths: must be an array");
  std::vector<PackPath> result;
  for (size_t i = 0; i < json_object_array_length(paths); i++)
    result.push_back(ReadPath(json_object_array_get_idx(paths, i), i));
  return result;
}

void PackChunk_PATHPaths(PackImage& image, const std::vector<PackPath>& paths) {
  if (paths.empty()) return;
  const uint32_t chunk = image.BeginChunk("PATH");
  const uint32_t table = image.OffsetTable(paths.size());
  for (size_t i = 0; i < paths.size(); i++) {
    const PackPath& path = paths[i];
    // Skipping before PatchOffset leaves the slot's table entry as OffsetTable made it, and no
    // record follows.
    if (!path.present) continue;
    // Has to come before the name is written: the entry refers to the place where the record
    // begins.
    image.PatchOffset(table, i);
    image.StringRefOrNone(path.name);
    image.I32(path.kind);
    image.I32(path.closed ? 1 : 0);
    image.I32(path.precision);
    // The count goes out just before the points, at three floats each, so a path of two points
    // takes 24 bytes after it.
    image.U32(static_cast<uint32_t>(path.points.size()));
    for (const PackPathPoint& p : path.points) {
      image.F32(p.x);
      image.F32(p.y);
      image.F32(p.speed);
    }
  }
  image.EndChunk(chunk);
}
