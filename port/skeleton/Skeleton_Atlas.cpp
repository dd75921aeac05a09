// Atlas text: pages separated by blank lines; each page is its image's name
// and "key: value" lines (size, format, filter, repeat), then its regions,
// each a name and indented "key: value" lines (rotate, xy, size, orig,
// offset, index).
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "port/skeleton/Skeleton.h"

namespace skel {

namespace {

// The most a coordinate or size in an atlas may be.
constexpr long kMaxAtlasValue = 1 << 20;

// Strips the carriage return of CRLF text as well as the indentation, so a region's keys are told
// from region names by their colon alone: "  xy: 2, 4\r" becomes "xy: 2, 4".
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Up to `count` comma-separated integers of a value; false when one is not a
// number in range.
bool ReadInts(const std::string& value, int* out, int count) {
  const char* p = value.c_str();
  for (int i = 0; i < count; ++i) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // strtol leaves errno alone on success, so a value left by an earlier call would look like a
    // failure of this number.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || v < -kMaxAtlasValue || v > kMaxAtlasValue) return false;
    out[i] = static_cast<int>(v);
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    // Exactly count numbers have to be there: with count 2, "8" fails here for want of a comma and
    // "8,9,10" fails at the last check on its second comma.
    if (i + 1 < count) {
      if (*p != ',') return false;
      ++p;
    }
  }
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

}  // namespace

// With duplicate names the first region in the text wins. The pointer goes into the regions
// vector, so it holds only while the atlas lives and its regions are not added to.
const AtlasRegion* Atlas::FindRegion(const std::string& name) const {
  for (const AtlasRegion& r : regions)
    if (r.name == name) return &r;
  return nullptr;
}

std::unique_ptr<Atlas> Atlas_Read(const char* text, size_t length, const std::string& folder, PageLoader loader,
                                  void* context, std::string* error) {
  auto atlas = std::make_unique<Atlas>();
  std::vector<std::string> lines;
  {
    size_t start = 0;
    // Runs one step past the last character so that a final line without a newline is still taken;
    // text[i] is not read at that step, so the text needs no terminator.
    for (size_t i = 0; i <= length; ++i) {
      if (i == length || text[i] == '\n') {
        lines.emplace_back(text + start, i - start);
        start = i + 1;
      }
    }
  }
  auto fail = [&](const std::string& why) {
    *error = why;
    return std::unique_ptr<Atlas>();
  };
  bool inPage = false;
  AtlasRegion* region = nullptr;
  for (const std::string& raw : lines) {
    // ReadInts works on c_str() and would stop at a zero byte, accepting the digits before it and
    // missing the rest.
    if (std::memchr(raw.data(), '\0', raw.size()) != nullptr) return fail("Atlas text holds a zero byte");
    const std::string line = Trim(raw);
    if (line.empty()) {
      inPage = false;
      region = nullptr;
      continue;
    }
    const size_t colon = line.find(':');
    // The first line after a blank one is a page name even if it holds a colon, so this test comes
    // before the colon is looked at.
    if (!inPage) {
      AtlasPage page;
      page.name = line;
      atlas->pages.push_back(page);
      inPage = true;
      region = nullptr;
      continue;
    }
    if (colon == std::string::npos) {
      AtlasRegion r;
      r.name = line;
      r.page = static_cast<int>(atlas->pages.size()) - 1;
      atlas->regions.push_back(r);
      // The next push_back may move the regions, but this pointer is replaced at that same moment
      // and so does not dangle.
      region = &atlas->regions.back();
      continue;
    }
    const std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
    int v[2] = {0, 0};
    // Keys ahead of a page's first region belong to the page. pages.back() exists here because
    // inPage is set only after a page was added.
    if (region == nullptr) {
      AtlasPage& page = atlas->pages.back();
      if (key == "size") {
        if (!ReadInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail("Bad page size: " + value);
        page.width = v[0];
        page.height = v[1];
      }
      continue;  // format, filter and repeat are the renderer's own choice
    }
    if (key == "rotate") {
      if (value == "true" || value == "90") {
        region->rotate = true;
      } else if (value != "false" && value != "0") {
        return fail("Bad rotate value: " + value);
      }
    } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
      if (!ReadInts(value, v, 2)) return fail("Bad region value: " + line);
      // Sizes may not be negative, while xy and offset may.
      if (key != "xy" && key != "offset" && (v[0] < 0 || v[1] < 0)) return fail("Bad region size: " + line);
      if (key == "xy") {
        region->x = v[0];
        region->y = v[1];
      } else if (key == "size") {
        region->width = v[0];
        region->height = v[1];
      } else if (key == "orig") {
        region->originalWidth = v[0];
        region->originalHeight = v[1];
      } else {
        region->offsetX = static_cast<float>(v[0]);
        region->offsetY = static_cast<float>(v[1]);
      }
    } else if (key == "index") {
      if (!ReadInts(value, v, 1)) return fail("Bad region index: " + value);
      region->index = v[0];
    }
  }
  if (atlas->pages.empty()) return fail("Atlas has no pages");
  // Runs after the whole text was accepted, so refused text makes no textures, and before the
  // coordinates below, because the loader may change the page's width and height they are divided
  // by.
  for (AtlasPage& page : atlas->pages)
    if (loader != nullptr) loader(&page, folder + page.name, context);
  for (AtlasRegion& r : atlas->regions) {
    // Without an orig line the region counts as untrimmed: its original size is its packed size.
    if (r.originalWidth == 0 && r.originalHeight == 0) {
      r.originalWidth = r.width;
      r.originalHeight = r.height;
    }
    const AtlasPage& page = atlas->pages[static_cast<size_t>(r.page)];
    // A page of unknown size gives coordinates of 0 instead of a division by zero.
    const float pw = page.width > 0 ? 1.0f / static_cast<float>(page.width) : 0.0f;
    const float ph = page.height > 0 ? 1.0f / static_cast<float>(page.height) : 0.0f;
    r.u = static_cast<float>(r.x) * pw;
    r.v = static_cast<float>(r.y) * ph;
    // A rotated region takes up height by width on the page. On a 256x128 page, xy 64,32 and size
    // 32x16 with rotate give u 0.25, u2 (64+16)/256 = 0.3125, v 0.25 and v2 (32+32)/128 = 0.5.
    r.u2 = static_cast<float>(r.x + (r.rotate ? r.height : r.width)) * pw;
    r.v2 = static_cast<float>(r.y + (r.rotate ? r.width : r.height)) * ph;
  }
  return atlas;
}

}  // namespace skel
