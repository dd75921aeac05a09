// PATH: the path table. Entry i is path i: its name, kind (0 straight, 1
// smooth; other values are written as given), closed flag, precision and
// points {x, y, speed}.
//
// In project.json, "paths" is an array whose entries are objects or null (an
// empty slot):
//   {"name": "pth_line", "kind": 0, "closed": false, "precision": 4,
//    "points": [[0, 0, 100], [100, 0]]}
// Every key is optional (no name, kind 0, closed true, precision 4, no
// points); a point is [x, y] or [x, y, speed] with speed 100 when left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Declared only, so that Pack_Game.h can hold the paths of a game.
class PackImage;
struct json_object;

struct PackPathPoint {
  float x = 0.0f;
  float y = 0.0f;
  float speed = 100.0f;
};

struct PackPath {
  bool present = true;  // false: an empty slot (offset 0)
  std::string name;     // empty: no name (offset 0)
  int32_t kind = 0;
  bool closed = true;
  int32_t precision = 4;
  std::vector<PackPathPoint> points;
};

// Reads the value of "paths" (a JSON array). Throws PackError naming the fault.
std::vector<PackPath> PackPath_Read(json_object* paths);

// Writes the chunk: u32 count, count u32 record offsets (0 for an empty
// slot), then the records {name offset, kind, closed, precision, point count,
// points as three floats each}. Writes nothing for no paths.
void PackChunk_PATHPaths(PackImage& image, const std::vector<PackPath>& paths);
