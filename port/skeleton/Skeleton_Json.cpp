// The JSON skeleton reader (json-c): bones, slots, skins keyed by name with
// their attachments, and animations. Any value of the wrong kind, name that
// is not defined or index out of range fails the read with a text saying
// what was wrong.
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/skeleton/Skeleton.h"

namespace skel {

namespace {

// Thrown by Fail from any depth of the reader and caught in SkeletonData_ReadJson, so the helpers
// in between return plain values and need no error paths. What they had built so far is freed by
// the unwinding.
struct JsonFailure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw JsonFailure{text}; }

// Null for a missing key, for an o that is not an object, and for a JSON null, which json-c hands
// out as a null pointer. Optional values written as null therefore take their defaults. The result
// is borrowed from the root and must not be released.
json_object* Member(json_object* o, const char* key) {
  json_object* v = nullptr;
  return (o != nullptr && json_object_is_type(o, json_type_object) && json_object_object_get_ex(o, key, &v)) ? v
                                                                                                            : nullptr;
}

// Strings and booleans are refused rather than converted, and so is a null inside an array, as a
// null pointer matches neither kind.
float Number(json_object* v, const char* what) {
  if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
    Fail(std::string("Bad number: ") + what);
  const double d = json_object_get_double(v);
  // NaN needs the isfinite test, since its comparison with 1e9 would be false and let it through.
  if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(std::string("Number out of range: ") + what);
  return static_cast<float>(d);
}

// The fallback stands in for an absent value only; one that is present but of the wrong kind still
// fails the read.
float NumberOr(json_object* o, const char* key, float fallback) {
  json_object* v = Member(o, key);
  return v != nullptr ? Number(v, key) : fallback;
}

bool BoolOr(json_object* o, const char* key, bool fallback) {
  json_object* v = Member(o, key);
  if (v == nullptr) return fallback;
  if (!json_object_is_type(v, json_type_boolean)) Fail(std::string("Bad boolean: ") + key);
  return json_object_get_boolean(v) != 0;
}

std::string Text(json_object* v, const char* what) {
  if (!json_object_is_type(v, json_type_string)) Fail(std::string("Bad string: ") + what);
  // Built with the length json-c reports, so a zero byte inside the string does not cut it short.
  return std::string(json_object_get_string(v), static_cast<size_t>(json_object_get_string_len(v)));
}

std::string TextOr(json_object* o, const char* key, const std::string& fallback) {
  json_object* v = Member(o, key);
  return v != nullptr ? Text(v, key) : fallback;
}

json_object* Array(json_object* v, const char* what) {
  if (v == nullptr || !json_object_is_type(v, json_type_array)) Fail(std::string("Bad array: ") + what);
  return v;
}

json_object* Object(json_object* v, const char* what) {
  if (v == nullptr || !json_object_is_type(v, json_type_object)) Fail(std::string("Bad object: ") + what);
  return v;
}

// Takes exactly eight hex digits in the order r, g, b, a, with no leading sign. "ff8000ff" gives
// 1, 128/255 (about 0.502), 0 and 1.
Colour ParseColour(const std::string& hex) {
  if (hex.size() != 8) Fail("Bad colour: " + hex);
  float c[4];
  for (int i = 0; i < 4; ++i) {
    unsigned v = 0;
    for (int k = 0; k < 2; ++k) {
      const char ch = hex[static_cast<size_t>(2 * i + k)];
      int d;
      if (ch >= '0' && ch <= '9') d = ch - '0';
      else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
      else Fail("Bad colour: " + hex);
      v = v * 16 + static_cast<unsigned>(d);
    }
    c[i] = static_cast<float>(v) / 255.0f;
  }
  return Colour{c[0], c[1], c[2], c[3]};
}

// The array is required: a missing member arrives as null and fails in Array, whereas an empty
// array gives an empty vector.
std::vector<float> Numbers(json_object* a, const char* what) {
  Array(a, what);
  std::vector<float> out;
  const size_t n = json_object_array_length(a);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(Number(json_object_array_get_idx(a, i), what));
  return out;
}

// JSON indices come through Number as floats, so 2.0 passes and 2.5 fails. The limit is exclusive,
// and a limit of 0 refuses every index.
int Index(float v, size_t limit, const char* what) {
  if (v != std::floor(v) || v < 0.0f || v >= static_cast<float>(limit)) Fail(std::string("Index out of range: ") + what);
  return static_cast<int>(v);
}

// The name falls back to the key and the path to the name, so an empty object under "head" is a
// region attachment called "head" that uses the atlas region "head". The bones must already be in
// data, because skinned meshes check their bone indices against it.
std::unique_ptr<Attachment> ReadAttachment(json_object* map, const std::string& key, const SkeletonData& data,
                                           const Atlas& atlas) {
  const std::string name = TextOr(map, "name", key);
  const std::string path = TextOr(map, "path", name);
  const std::string type = TextOr(map, "type", "region");
  auto a = std::make_unique<Attachment>();
  a->name = name;
  a->path = path;
  if (json_object* c = Member(map, "color")) a->colour = ParseColour(Text(c, "color"));
  // Called only for the types that draw, so a bounding box needs no atlas region. Besides finding
  // the region it copies the page's texture and serial into the attachment, which is why the
  // atlas's loader must have run before the skeleton is read.
  auto region = [&]() -> const AtlasRegion& {
    const AtlasRegion* r = atlas.FindRegion(path);
    if (r == nullptr) Fail("Region not found in atlas: " + path + " (" + type + " attachment: " + name + ")");
    a->texture = atlas.pages[static_cast<size_t>(r->page)].texture;
    a->textureSerial = atlas.pages[static_cast<size_t>(r->page)].textureSerial;
    return *r;
  };
  if (type == "region") {
    a->type = ATTACHMENT_REGION;
    const AtlasRegion& r = region();
    a->x = NumberOr(map, "x", 0);
    a->y = NumberOr(map, "y", 0);
    a->scaleX = NumberOr(map, "scaleX", 1);
    a->scaleY = NumberOr(map, "scaleY", 1);
    a->rotation = NumberOr(map, "rotation", 0);
    a->width = NumberOr(map, "width", 32);
    a->height = NumberOr(map, "height", 32);
    a->SetUVs(r.u, r.v, r.u2, r.v2, r.rotate);
    a->regionOffsetX = r.offsetX;
    a->regionOffsetY = r.offsetY;
    a->regionWidth = static_cast<float>(r.width);
    a->regionHeight = static_cast<float>(r.height);
    a->regionOriginalWidth = static_cast<float>(r.originalWidth);
    a->regionOriginalHeight = static_cast<float>(r.originalHeight);
    // Has to follow the assignments above: the corner offsets are computed from the size, scale,
    // rotation and position just read.
    a->UpdateOffset();
  } else if (type == "boundingbox") {
    a->type = ATTACHMENT_BOUNDING_BOX;
    a->vertices = Numbers(Member(map, "vertices"), "vertices");
    if (a->vertices.size() % 2 != 0) Fail("Bad vertex count of " + name);
  } else if (type == "mesh" || type == "skinnedmesh") {
    const AtlasRegion& r = region();
    a->regionUVs = Numbers(Member(map, "uvs"), "uvs");
    if (a->regionUVs.size() % 2 != 0) Fail("Bad uv count of " + name);
    // The uv pairs set the vertex count; the triangle indices and both vertex layouts are checked
    // against it.
    const size_t vertexCount = a->regionUVs.size() / 2;
    const std::vector<float> vertices = Numbers(Member(map, "vertices"), "vertices");
    for (const float t : Numbers(Member(map, "triangles"), "triangles"))
      a->triangles.push_back(Index(t, vertexCount, "triangles"));
    if (a->triangles.size() % 3 != 0) Fail("Bad triangle count of " + name);
    if (type == "mesh") {
      a->type = ATTACHMENT_MESH;
      if (vertices.size() != a->regionUVs.size()) Fail("Bad vertex count of " + name);
      a->vertices = vertices;
    } else {
      a->type = ATTACHMENT_SKINNED_MESH;
      size_t at = 0;
      // Each vertex is a bone count followed by bone index, x, y and weight for each of its bones.
      // The run 2, 0, 10, 5, 0.75, 1, -3, 4, 0.25 is one vertex on bones 0 and 1: bones receives
      // 2, 0, 1 and weights receives 10, 5, 0.75, -3, 4, 0.25.
      for (size_t v = 0; v < vertexCount; ++v) {
        if (at >= vertices.size()) Fail("Bad vertex count of " + name);
        const int bones = Index(vertices[at++], 1 << 16, "bone count");
        // The check above keeps at within the size, so this subtraction cannot wrap, and the reads
        // in the loop below stay inside the array.
        if (vertices.size() - at < static_cast<size_t>(bones) * 4) Fail("Bad vertex count of " + name);
        a->bones.push_back(bones);
        for (int b = 0; b < bones; ++b) {
          a->bones.push_back(Index(vertices[at], data.bones.size(), "bone index"));
          a->weights.push_back(vertices[at + 1]);
          a->weights.push_back(vertices[at + 2]);
          a->weights.push_back(vertices[at + 3]);
          at += 4;
        }
      }
      // Numbers left over mean that the counts and the uvs disagree, so they fail the read just as
      // missing ones do.
      if (at != vertices.size()) Fail("Bad vertex count of " + name);
    }
    // Works from regionUVs, so it must come after they are read; it maps them into the region's
    // place on the page.
    a->UpdateMeshUVs(r.u, r.v, r.u2, r.v2, r.rotate);
  } else {
    Fail("Unknown attachment type: " + type + " (" + name + ")");
  }
  return a;
}

// Lays the frames out flat, with the time first. Rotation frames at 0 with angle 0 and at 0.5 with
// angle 90 become 0, 0, 0.5, 90, and a colour frame takes five entries. The caller must set
// t->type beforehand, as it decides how many values follow each time.
void ReadTimeline(json_object* frames, Timeline* t, Animation* animation, const char* what) {
  Array(frames, what);
  const size_t n = json_object_array_length(frames);
  for (size_t i = 0; i < n; ++i) {
    json_object* f = Object(json_object_array_get_idx(frames, i), what);
    const float time = NumberOr(f, "time", 0);
    t->frames.push_back(time);
    switch (t->type) {
      case TIMELINE_ROTATE:
        t->frames.push_back(NumberOr(f, "angle", 0));
        break;
      case TIMELINE_TRANSLATE:
        t->frames.push_back(NumberOr(f, "x", 0));
        t->frames.push_back(NumberOr(f, "y", 0));
        break;
      case TIMELINE_SCALE:
        // A missing scale means unchanged, hence 1 where translation uses 0.
        t->frames.push_back(NumberOr(f, "x", 1));
        t->frames.push_back(NumberOr(f, "y", 1));
        break;
      case TIMELINE_COLOUR: {
        const Colour c = ParseColour(TextOr(f, "color", "ffffffff"));
        for (float v : {c.r, c.g, c.b, c.a}) t->frames.push_back(v);
        break;
      }
      case TIMELINE_ATTACHMENT: {
        json_object* name = Member(f, "name");
        // Attachment frames put only their time in frames; names runs parallel to it with one
        // entry per frame. A missing or null name becomes "", which clears the slot.
        t->names.push_back(name == nullptr || json_object_is_type(name, json_type_null) ? "" : Text(name, "name"));
        break;
      }
    }
    json_object* curve = Member(f, "curve");
    // Only the string "stepped" sets the flag. Any other curve, such as an array of control
    // points, is stored as 0 and so counts as linear.
    t->stepped.push_back(curve != nullptr && json_object_is_type(curve, json_type_string) &&
                         std::strcmp(json_object_get_string(curve), "stepped") == 0);
    // The duration is the latest frame time over all of the animation's timelines, not just this
    // one.
    if (time > animation->duration) animation->duration = time;
  }
  // Timelines without frames are dropped, so each stored one has at least one frame.
  if (n > 0) animation->timelines.push_back(*t);
}

// Turns bone and slot names into indices, so the timelines carry no names to look up later. Bone
// timelines come before slot timelines in the result, whichever the text lists first.
Animation ReadAnimation(json_object* map, const std::string& name, const SkeletonData& data) {
  Animation animation;
  animation.name = name;
  if (json_object* bones = Member(map, "bones")) {
    json_object_object_foreach(Object(bones, "bones"), boneName, boneMap) {
      const int bone = data.FindBone(boneName);
      if (bone < 0) Fail(std::string("Bone not found: ") + boneName);
      json_object_object_foreach(Object(boneMap, boneName), kind, frames) {
        // A fresh timeline for each kind, because ReadTimeline appends to the vectors it is given.
        Timeline t;
        t.index = bone;
        if (std::strcmp(kind, "rotate") == 0) t.type = TIMELINE_ROTATE;
        else if (std::strcmp(kind, "translate") == 0) t.type = TIMELINE_TRANSLATE;
        else if (std::strcmp(kind, "scale") == 0) t.type = TIMELINE_SCALE;
        else Fail(std::string("Invalid timeline type for a bone: ") + kind + " (" + boneName + ")");
        ReadTimeline(frames, &t, &animation, kind);
      }
    }
  }
  if (json_object* slots = Member(map, "slots")) {
    json_object_object_foreach(Object(slots, "slots"), slotName, slotMap) {
      const int slot = data.FindSlot(slotName);
      if (slot < 0) Fail(std::string("Slot not found: ") + slotName);
      json_object_object_foreach(Object(slotMap, slotName), kind, frames) {
        Timeline t;
        t.index = slot;
        if (std::strcmp(kind, "color") == 0) t.type = TIMELINE_COLOUR;
        else if (std::strcmp(kind, "attachment") == 0) t.type = TIMELINE_ATTACHMENT;
        else Fail(std::string("Invalid timeline type for a slot: ") + kind + " (" + slotName + ")");
        ReadTimeline(frames, &t, &animation, kind);
      }
    }
  }
  return animation;
}

// Reads the sections in a fixed order whatever their order in the text: slots look up bones, skins
// look up slots and check bone indices, and animations look up both. A missing section is left
// empty.
void Read(json_object* root, SkeletonData* data, const Atlas& atlas) {
  Object(root, "skeleton");
  if (json_object* bones = Member(root, "bones")) {
    Array(bones, "bones");
    for (size_t i = 0; i < json_object_array_length(bones); ++i) {
      json_object* b = Object(json_object_array_get_idx(bones, i), "bone");
      BoneData bone;
      bone.name = TextOr(b, "name", "");
      if (json_object* parent = Member(b, "parent")) {
        // Looks only among the bones read so far, and this one is not added yet. A parent must
        // therefore be listed before its children, its index is lower than theirs, and no bone can
        // be its own ancestor.
        bone.parent = data->FindBone(Text(parent, "parent"));
        if (bone.parent < 0) Fail("Parent bone not found: " + Text(parent, "parent"));
      }
      bone.length = NumberOr(b, "length", 0);
      bone.x = NumberOr(b, "x", 0);
      bone.y = NumberOr(b, "y", 0);
      bone.rotation = NumberOr(b, "rotation", 0);
      bone.scaleX = NumberOr(b, "scaleX", 1);
      bone.scaleY = NumberOr(b, "scaleY", 1);
      bone.inheritScale = BoolOr(b, "inheritScale", true);
      bone.inheritRotation = BoolOr(b, "inheritRotation", true);
      data->bones.push_back(bone);
    }
  }
  if (json_object* slots = Member(root, "slots")) {
    Array(slots, "slots");
    for (size_t i = 0; i < json_object_array_length(slots); ++i) {
      json_object* s = Object(json_object_array_get_idx(slots, i), "slot");
      SlotData slot;
      slot.name = TextOr(s, "name", "");
      const std::string bone = TextOr(s, "bone", "");
      slot.bone = data->FindBone(bone);
      if (slot.bone < 0) Fail("Slot bone not found: " + bone);
      if (json_object* c = Member(s, "color")) slot.colour = ParseColour(Text(c, "color"));
      json_object* attachment = Member(s, "attachment");
      if (attachment != nullptr && !json_object_is_type(attachment, json_type_null))
        slot.attachment = Text(attachment, "attachment");
      data->slots.push_back(slot);
    }
  }
  if (json_object* skins = Member(root, "skins")) {
    json_object_object_foreach(Object(skins, "skins"), skinName, skinMap) {
      auto skin = std::make_unique<Skin>();
      skin->name = skinName;
      json_object_object_foreach(Object(skinMap, skinName), slotName, slotMap) {
        const int slot = data->FindSlot(slotName);
        if (slot < 0) Fail(std::string("Slot not found: ") + slotName);
        json_object_object_foreach(Object(slotMap, slotName), attachmentName, attachmentMap) {
          // Filed under the key from the skin's map, not under the attachment's own "name", which
          // may differ. Lookups by slot and name have to use that key.
          skin->attachments[{slot, attachmentName}] =
              ReadAttachment(Object(attachmentMap, attachmentName), attachmentName, *data, atlas);
        }
      }
      // Moving the unique_ptr into the vector leaves the Skin where it is, so this pointer stays
      // good for as long as data->skins holds it. Without a skin called "default" it remains null.
      if (skin->name == "default") data->defaultSkin = skin.get();
      data->skins.push_back(std::move(skin));
    }
  }
  if (json_object* animations = Member(root, "animations")) {
    json_object_object_foreach(Object(animations, "animations"), animationName, animationMap) {
      data->animations.push_back(ReadAnimation(Object(animationMap, animationName), animationName, *data));
    }
  }
}

}  // namespace

// Parses the whole text into a json-c tree, copies it into a SkeletonData through Read, then
// releases the tree. The result keeps nothing of the tree or the text, and *error is written only
// on failure.
std::unique_ptr<SkeletonData> SkeletonData_ReadJson(const char* text, size_t length, const Atlas& atlas,
                                                    std::string* error) {
  json_tokener* tokener = json_tokener_new();
  // json_tokener_parse_ex takes the length as an int, so a longer text is refused before the cast
  // below could turn it negative.
  if (tokener == nullptr || length > 0x7FFFFFFF) {
    if (tokener != nullptr) json_tokener_free(tokener);
    *error = "Invalid JSON";
    return nullptr;
  }
  json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(length));
  // The status belongs to the tokener and has to be fetched before the tokener is freed.
  const json_tokener_error status = json_tokener_get_error(tokener);
  json_tokener_free(tokener);
  // Text that stops in the middle of a value gives no root and a status of "continue" rather than
  // a syntax error, so anything but success is refused.
  if (root == nullptr || status != json_tokener_success) {
    if (root != nullptr) json_object_put(root);
    *error = std::string("Invalid JSON: ") + json_tokener_error_desc(status);
    return nullptr;
  }
  auto data = std::make_unique<SkeletonData>();
  try {
    Read(root, data.get(), atlas);
  } catch (const JsonFailure& failure) {
    // The tree is released on this path and on the successful one below; a new way out of this
    // function must do the same. The partly filled data is freed by its unique_ptr.
    json_object_put(root);
    *error = failure.text;
    return nullptr;
  }
  json_object_put(root);
  return data;
}

}  // namespace skel
