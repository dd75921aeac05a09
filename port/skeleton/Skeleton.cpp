// The skeleton runtime: attachments' geometry, bones' world transforms,
// skeletons, animations and their mixing on tracks, and bounding-box
// polygons.
#include <algorithm>
#include <cmath>

#include "port/skeleton/Skeleton.h"

namespace skel {

namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
// Tracks an animation state may have (a track number from game code beyond
// it is refused rather than growing the table to it).
constexpr int kMaxTracks = 256;

// Shared by every skeleton. UpdateWorldTransform reads it, so a change shows only in bones whose
// world transforms are computed afterwards.
bool g_YDown = false;

// Brings an angle into -180..180, so a turn between two angles goes the shorter way. fmod keeps
// the sign and leaves less than a full turn, so one correction is enough: 350 becomes -10 and -190
// becomes 170.
float WrapAngle(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a < -180.0f) a += 360.0f;
  return a;
}

}  // namespace

void SetYDown(bool on) { g_YDown = on; }
bool GetYDown() { return g_YDown; }

// --- Attachments --------------------------------------------------------------------------

void Attachment::SetUVs(float u, float v, float u2, float v2, bool rotate) {
  // Corners BL, UL, UR, BR.
  if (rotate) {
    // For a region stored turned in the atlas, each corner takes the pair its neighbour has in the
    // unrotated case: BL gets BR's, UL gets BL's, UR gets UL's and BR gets UR's.
    const float r[8] = {u2, v2, u, v2, u, v, u2, v};
    std::copy(r, r + 8, uvs);
  } else {
    const float r[8] = {u, v2, u, v, u2, v, u2, v2};
    std::copy(r, r + 8, uvs);
  }
}

// Works out the four corners in the bone's space, in the same BL, UL, UR, BR order as uvs.
// ComputeWorldVertices reads only the stored offsets, so this must run again after a change to
// size, scale, rotation, position or the region fields.
void Attachment::UpdateOffset() {
  // Scale from region pixels to attachment units. An original size of 0 falls back to the plain
  // scale instead of dividing by zero.
  const float rsx = regionOriginalWidth > 0 ? width / regionOriginalWidth * scaleX : scaleX;
  const float rsy = regionOriginalHeight > 0 ? height / regionOriginalHeight * scaleY : scaleY;
  // The rectangle is centred on the attachment's origin, then moved by the region's offset within
  // its original image. With width and original width 100, region width 80, offset 10 and scale 1,
  // lx is -40 and lx2 is 40.
  float lx = -width / 2 * scaleX + regionOffsetX * rsx;
  float ly = -height / 2 * scaleY + regionOffsetY * rsy;
  float lx2 = lx + regionWidth * rsx;
  float ly2 = ly + regionHeight * rsy;
  const float r = rotation * kDegRad, c = std::cos(r), s = std::sin(r);
  const float lxc = lx * c + x, lxs = lx * s, lyc = ly * c + y, lys = ly * s;
  const float lx2c = lx2 * c + x, lx2s = lx2 * s, ly2c = ly2 * c + y, ly2s = ly2 * s;
  offset[0] = lxc - lys;
  offset[1] = lyc + lxs;
  offset[2] = lxc - ly2s;
  offset[3] = ly2c + lxs;
  offset[4] = lx2c - ly2s;
  offset[5] = ly2c + lx2s;
  offset[6] = lx2c - lys;
  offset[7] = lyc + lx2s;
}

void Attachment::UpdateMeshUVs(float u, float v, float u2, float v2, bool rotate) {
  const float w = u2 - u, h = v2 - v;
  meshUVs.resize(regionUVs.size());
  for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
    if (rotate) {
      meshUVs[i] = u + regionUVs[i + 1] * w;
      meshUVs[i + 1] = v + h - regionUVs[i] * h;
    } else {
      meshUVs[i] = u + regionUVs[i] * w;
      meshUVs[i + 1] = v + regionUVs[i + 1] * h;
    }
  }
}

// A skinned mesh is counted by its UV pairs, because its positions lie in per-bone weights and not
// in vertices; it counts 0 until meshUVs is filled.
int Attachment::WorldVertexCount() const {
  switch (type) {
    case ATTACHMENT_REGION: return 4;
    case ATTACHMENT_SKINNED_MESH: return static_cast<int>(meshUVs.size() / 2);
    default: return static_cast<int>(vertices.size() / 2);
  }
}

// region.page must be a valid index into atlas.pages; it is not checked here. The caller owns the
// result.
std::unique_ptr<Attachment> Attachment_NewRegion(const std::string& name, const Atlas& atlas,
                                                 const AtlasRegion& region) {
  auto a = std::make_unique<Attachment>();
  a->type = ATTACHMENT_REGION;
  a->name = name;
  a->path = region.name;
  a->texture = atlas.pages[static_cast<size_t>(region.page)].texture;
  a->textureSerial = atlas.pages[static_cast<size_t>(region.page)].textureSerial;
  a->SetUVs(region.u, region.v, region.u2, region.v2, region.rotate);
  a->regionOffsetX = region.offsetX;
  a->regionOffsetY = region.offsetY;
  a->regionWidth = static_cast<float>(region.width);
  a->regionHeight = static_cast<float>(region.height);
  a->regionOriginalWidth = static_cast<float>(region.originalWidth);
  a->regionOriginalHeight = static_cast<float>(region.originalHeight);
  a->width = static_cast<float>(region.width);
  a->height = static_cast<float>(region.height);
  // Has to come after the size and region fields above, which it reads.
  a->UpdateOffset();
  return a;
}

// --- Data lookups ------------------------------------------------------------------------

Attachment* Skin::Find(int slot, const std::string& name) const {
  // The key is slot and name together, so one name may stand for different attachments in
  // different slots. The skin keeps ownership of what is returned.
  const auto it = attachments.find({slot, name});
  return it != attachments.end() ? it->second.get() : nullptr;
}

// Number of floats that follow the time in each key. Animation_Apply steps through frames with it
// and holds at most four values, so a larger count needs a larger buffer there. Attachment keys
// have none, as their names are kept in a separate list.
int Timeline::Values() const {
  switch (type) {
    case TIMELINE_ROTATE: return 1;
    case TIMELINE_COLOUR: return 4;
    case TIMELINE_ATTACHMENT: return 0;
    default: return 2;
  }
}

// The first bone of that name wins; -1 when there is none.
int SkeletonData::FindBone(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

int SkeletonData::FindSlot(const std::string& name) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return static_cast<int>(i);
  return -1;
}

Skin* SkeletonData::FindSkin(const std::string& name) const {
  for (const auto& s : skins)
    if (s->name == name) return s.get();
  return nullptr;
}

// Gives the address of the stored animation, not a copy. GetMix compares such addresses, so mixes
// are found by identity and not by name.
const Animation* SkeletonData::FindAnimation(const std::string& name) const {
  for (const Animation& a : animations)
    if (a.name == name) return &a;
  return nullptr;
}

// --- Skeleton -----------------------------------------------------------------------------

void Bone::SetToSetupPose() {
  // Resets the local pose only; the world values stay as they were until UpdateWorldTransform.
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

// Bones and slots keep pointers to the elements of the data, so the data must outlive the skeleton
// and its bone and slot lists must not be reallocated meanwhile.
Skeleton::Skeleton(const SkeletonData* d) : data(d) {
  for (const BoneData& b : d->bones) {
    Bone bone{&b, 0, 0, 0, 1, 1};
    bone.SetToSetupPose();
    bones.push_back(bone);
  }
  for (const SlotData& s : d->slots) slots.push_back(Slot{&s, s.colour, nullptr});
  for (size_t i = 0; i < slots.size(); ++i) drawOrder.push_back(static_cast<int>(i));
  // Runs last because it writes drawOrder by index, which needs the list at full length.
  SetSlotsToSetupPose();
}

// Computes all bones in one pass, so a parent must stand before its children in the list;
// otherwise a child would use its parent's values from the previous call. The skeleton's own x and
// y are left out here and added in ComputeWorldVertices.
void Skeleton::UpdateWorldTransform() {
  const bool yDown = g_YDown;
  for (Bone& b : bones) {
    const BoneData& d = *b.data;
    if (d.parent >= 0) {
      const Bone& p = bones[static_cast<size_t>(d.parent)];
      // The parent's matrix already contains the flips, so only root bones flip their position
      // themselves.
      b.worldX = b.x * p.m00 + b.y * p.m01 + p.worldX;
      b.worldY = b.x * p.m10 + b.y * p.m11 + p.worldY;
      b.worldScaleX = d.inheritScale ? p.worldScaleX * b.scaleX : b.scaleX;
      b.worldScaleY = d.inheritScale ? p.worldScaleY * b.scaleY : b.scaleY;
      b.worldRotation = d.inheritRotation ? p.worldRotation + b.rotation : b.rotation;
    } else {
      b.worldX = flipX ? -b.x : b.x;
      // A flip and the y-down setting cancel each other: y is negated when exactly one of them is
      // on.
      b.worldY = (flipY != yDown) ? -b.y : b.y;
      b.worldScaleX = b.scaleX;
      b.worldScaleY = b.scaleY;
      b.worldRotation = b.rotation;
    }
    // The matrix is rebuilt from the summed rotation and multiplied scales rather than from the
    // parent's matrix, which lets a bone decline either one and still follow its parent's
    // position. Rotation 90 with scale (2, 1) gives m00 0, m10 2, m01 -1, m11 0.
    const float r = b.worldRotation * kDegRad, c = std::cos(r), s = std::sin(r);
    b.m00 = c * b.worldScaleX;
    b.m10 = s * b.worldScaleX;
    b.m01 = -s * b.worldScaleY;
    b.m11 = c * b.worldScaleY;
    // Needed on every bone, not just roots, since worldRotation and the world scales carry no
    // flip.
    if (flipX) {
      b.m00 = -b.m00;
      b.m01 = -b.m01;
    }
    if (flipY != yDown) {
      b.m10 = -b.m10;
      b.m11 = -b.m11;
    }
  }
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones) b.SetToSetupPose();
}

// Restores colour, attachment and draw order. Attachments are looked up through the current skin,
// so the result depends on the skin set before the call.
void Skeleton::SetSlotsToSetupPose() {
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot& s = slots[i];
    s.colour = s.data->colour;
    s.attachment = s.data->attachment.empty() ? nullptr : GetAttachment(static_cast<int>(i), s.data->attachment);
    drawOrder[i] = static_cast<int>(i);
  }
}

// An unknown name leaves the current skin in place and returns false.
bool Skeleton::SetSkin(const std::string& name) {
  const Skin* s = data->FindSkin(name);
  if (s == nullptr) return false;
  SetSkin(s);
  return true;
}

// Null only unsets the skin; the slots go on showing what they had.
void Skeleton::SetSkin(const Skin* newSkin) {
  // Slots showing the old skin's attachments take the new skin's of the same
  // name; without an old skin, the setup attachments.
  if (newSkin != nullptr) {
    for (size_t i = 0; i < slots.size(); ++i) {
      const std::string& name =
          skin != nullptr ? (slots[i].attachment != nullptr ? slots[i].attachment->name : std::string())
                          : slots[i].data->attachment;
      if (name.empty()) continue;
      // A slot for which the new skin has no match keeps its present attachment.
      if (const Attachment* a = newSkin->Find(static_cast<int>(i), name)) slots[i].attachment = a;
    }
  }
  // Set after the loop, which still needs to know whether there was an old skin.
  skin = newSkin;
}

// The current skin comes first and the default skin fills its gaps; null when neither has the
// name.
const Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const {
  if (skin != nullptr)
    if (const Attachment* a = skin->Find(slot, name)) return a;
  if (data->defaultSkin != nullptr) return data->defaultSkin->Find(slot, name);
  return nullptr;
}

// Writes x, y pairs. Bone matrices are used as they stand, so UpdateWorldTransform must have run
// since the pose last changed.
void Skeleton::ComputeWorldVertices(const Slot& slot, const Attachment& a, std::vector<float>* out) const {
  const Bone& bone = bones[static_cast<size_t>(slot.data->bone)];
  const float bx = x + bone.worldX, by = y + bone.worldY;
  switch (a.type) {
    case ATTACHMENT_REGION:
      out->resize(8);
      for (int i = 0; i < 8; i += 2) {
        const float ox = a.offset[i], oy = a.offset[i + 1];
        (*out)[static_cast<size_t>(i)] = ox * bone.m00 + oy * bone.m01 + bx;
        (*out)[static_cast<size_t>(i) + 1] = ox * bone.m10 + oy * bone.m11 + by;
      }
      break;
    case ATTACHMENT_BOUNDING_BOX:
    case ATTACHMENT_MESH:
      out->resize(a.vertices.size());
      for (size_t i = 0; i + 1 < a.vertices.size(); i += 2) {
        const float vx = a.vertices[i], vy = a.vertices[i + 1];
        (*out)[i] = vx * bone.m00 + vy * bone.m01 + bx;
        (*out)[i + 1] = vx * bone.m10 + vy * bone.m11 + by;
      }
      break;
    case ATTACHMENT_SKINNED_MESH: {
      const size_t count = a.meshUVs.size() / 2;
      // Zero-filled first, so vertices left over when the bone list runs out stay at (0, 0).
      out->assign(count * 2, 0.0f);
      // b walks the bone list, which holds for each vertex a count and then that many bone
      // indices; w walks the weights, three floats (x, y, weight) per influence. Bones {2, 0, 3,
      // 1, 3} give a first vertex on bones 0 and 3 and a second on bone 3 alone.
      size_t b = 0, w = 0;
      for (size_t v = 0; v < count && b < a.bones.size(); ++v) {
        const int n = a.bones[b++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n && b < a.bones.size() && w + 2 < a.weights.size(); ++k, w += 3) {
          const Bone& wb = bones[static_cast<size_t>(a.bones[b++])];
          const float vx = a.weights[w], vy = a.weights[w + 1], weight = a.weights[w + 2];
          // Each position is in the space of its own influencing bone, so the slot's bone plays no
          // part. The weights are not normalised here; they should add up to 1 per vertex.
          wx += (vx * wb.m00 + vy * wb.m01 + wb.worldX) * weight;
          wy += (vx * wb.m10 + vy * wb.m11 + wb.worldY) * weight;
        }
        (*out)[2 * v] = wx + x;
        (*out)[2 * v + 1] = wy + y;
      }
      break;
    }
  }
}

// --- Animations -----------------------------------------------------------------------------

void Animation_Apply(const Animation& animation, Skeleton* skeleton, float time, bool loop, float alpha) {
  // Wraps a looping time into the animation. A duration of 0 is left alone, as fmod by zero gives
  // NaN.
  if (loop && animation.duration > 0.0f) time = std::fmod(time, animation.duration);
  for (const Timeline& t : animation.timelines) {
    // A key is its time followed by its values: 2 floats for rotation, 5 for colour.
    const int stride = 1 + t.Values();
    const size_t frameCount = t.frames.size() / static_cast<size_t>(stride);
    // Before its first key a timeline leaves its target untouched.
    if (frameCount == 0 || time < t.frames[0]) continue;
    // The frame at or before the time, and how far towards the next.
    size_t k = 0;
    while (k + 1 < frameCount && t.frames[(k + 1) * static_cast<size_t>(stride)] <= time) ++k;
    // Attachments cannot be blended, so alpha is ignored: during a mix the new animation's
    // attachment shows from the start.
    if (t.type == TIMELINE_ATTACHMENT) {
      Slot& slot = skeleton->slots[static_cast<size_t>(t.index)];
      slot.attachment = t.names[k].empty() ? nullptr : skeleton->GetAttachment(t.index, t.names[k]);
      continue;
    }
    float values[4];
    const float* a = &t.frames[k * static_cast<size_t>(stride) + 1];
    // A stepped key holds its value until the next one, and the last key holds for good.
    if (k + 1 < frameCount && !t.stepped[k]) {
      const float* b = &t.frames[(k + 1) * static_cast<size_t>(stride) + 1];
      const float t0 = t.frames[k * static_cast<size_t>(stride)], t1 = t.frames[(k + 1) * static_cast<size_t>(stride)];
      // With keys at 1 and 3 and time 1.5, p is 0.25.
      const float p = t1 > t0 ? (time - t0) / (t1 - t0) : 0.0f;
      for (int i = 0; i < stride - 1; ++i) {
        // Takes the short way round: from 10 to 350 the delta is -20, so halfway gives 0 and not
        // 180.
        const float delta = t.type == TIMELINE_ROTATE ? WrapAngle(b[i] - a[i]) : b[i] - a[i];
        values[i] = a[i] + delta * p;
      }
    } else {
      for (int i = 0; i < stride - 1; ++i) values[i] = a[i];
    }
    if (t.type == TIMELINE_COLOUR) {
      Colour& c = skeleton->slots[static_cast<size_t>(t.index)].colour;
      // Moves from the present colour towards the key: alpha 1 lands on it, while 1 towards 0 at
      // alpha 0.25 gives 0.75. Bones below blend the same way, so what was applied earlier
      // matters.
      c.r += (values[0] - c.r) * alpha;
      c.g += (values[1] - c.g) * alpha;
      c.b += (values[2] - c.b) * alpha;
      c.a += (values[3] - c.a) * alpha;
      continue;
    }
    Bone& bone = skeleton->bones[static_cast<size_t>(t.index)];
    const BoneData& d = *bone.data;
    switch (t.type) {
      case TIMELINE_ROTATE:
        // Rotation and translation keys are offsets from the setup pose.
        bone.rotation += WrapAngle(d.rotation + values[0] - bone.rotation) * alpha;
        break;
      case TIMELINE_TRANSLATE:
        bone.x += (d.x + values[0] - bone.x) * alpha;
        bone.y += (d.y + values[1] - bone.y) * alpha;
        break;
      case TIMELINE_SCALE:
        // Scale keys are factors of the setup scale: setup 2 with key 1.5 aims at 3.
        bone.scaleX += (d.scaleX * values[0] - bone.scaleX) * alpha;
        bone.scaleY += (d.scaleY * values[1] - bone.scaleY) * alpha;
        break;
      default:
        break;
    }
  }
}

// The pair is ordered, so a mix from A to B says nothing about B to A; unlisted pairs use the
// default.
float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
  const auto it = mixes.find({from, to});
  return it != mixes.end() ? it->second : defaultMix;
}

// Puts a new entry on the track at once. The returned pointer belongs to the track and dies with
// the entry: on a replacement without a mix, at the end of the mix that follows one, or on
// ClearTrack.
TrackEntry* AnimationState::SetAnimation(int track, const Animation* animation, bool loop) {
  if (track < 0 || track >= kMaxTracks || animation == nullptr) return nullptr;
  // Growing leaves null entries on the tracks between, which is why the loops below skip null.
  if (static_cast<size_t>(track) >= tracks.size()) tracks.resize(static_cast<size_t>(track) + 1);
  auto entry = std::make_unique<TrackEntry>();
  entry->animation = animation;
  entry->loop = loop;
  entry->endTime = animation->duration;
  std::unique_ptr<TrackEntry>& current = tracks[static_cast<size_t>(track)];
  if (current != nullptr) {
    const float mix = data->GetMix(current->animation, animation);
    if (mix > 0.0f) {
      // An unfinished older mix is dropped, so at most one previous entry is kept; Apply blends
      // just two.
      current->previous.reset();
      entry->mixDuration = mix;
      entry->previous = std::move(current);
    }
  }
  current = std::move(entry);
  return current.get();
}

// Frees the entry and any it is mixing from. The skeleton keeps the pose last applied.
void AnimationState::ClearTrack(int track) {
  if (track >= 0 && static_cast<size_t>(track) < tracks.size()) tracks[static_cast<size_t>(track)].reset();
}

TrackEntry* AnimationState::GetCurrent(int track) const {
  return (track >= 0 && static_cast<size_t>(track) < tracks.size()) ? tracks[static_cast<size_t>(track)].get() : nullptr;
}

// Only advances the clocks; Apply changes the pose. The outgoing animation goes on playing during
// the mix.
void AnimationState::Update(float delta) {
  for (auto& e : tracks) {
    if (e == nullptr) continue;
    e->time += delta;
    if (e->previous != nullptr) e->previous->time += delta;
    e->mixTime += delta;
  }
}

// Tracks are applied in rising order, so a later one overrides what it shares with earlier ones.
// Only local bone values change; call UpdateWorldTransform afterwards.
void AnimationState::Apply(Skeleton* skeleton) {
  for (auto& e : tracks) {
    if (e == nullptr) continue;
    float time = e->time;
    // A non-looping animation stays on its end pose once finished.
    if (!e->loop && time > e->endTime) time = e->endTime;
    if (e->previous == nullptr) {
      Animation_Apply(*e->animation, skeleton, time, e->loop, 1.0f);
    } else {
      const TrackEntry& p = *e->previous;
      float previousTime = p.time;
      if (!p.loop && previousTime > p.endTime) previousTime = p.endTime;
      // The old animation is laid down in full, then the new one over it by alpha. With
      // mixDuration 0.4 and mixTime 0.1, alpha is 0.25.
      Animation_Apply(*p.animation, skeleton, previousTime, p.loop, 1.0f);
      float alpha = e->mixDuration > 0.0f ? e->mixTime / e->mixDuration : 1.0f;
      if (alpha >= 1.0f) {
        alpha = 1.0f;
        // Frees the entry p refers to, so p must not be used below this point.
        e->previous.reset();
      }
      Animation_Apply(*e->animation, skeleton, time, e->loop, alpha);
    }
    e->lastTime = time;
  }
}

// --- Bounds ----------------------------------------------------------------------------------

void SkeletonBounds::Update(const Skeleton& skeleton) {
  // Rebuilds the polygons and the box round them from world vertices, so it must follow
  // UpdateWorldTransform whenever the skeleton has moved.
  polygons.clear();
  bool any = false;
  for (const Slot& slot : skeleton.slots) {
    if (slot.attachment == nullptr || slot.attachment->type != ATTACHMENT_BOUNDING_BOX) continue;
    std::vector<float> polygon;
    skeleton.ComputeWorldVertices(slot, *slot.attachment, &polygon);
    for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
      // The first point seeds both ends of the box; starting from old or zero values would stretch
      // it.
      if (!any) {
        minX = maxX = polygon[i];
        minY = maxY = polygon[i + 1];
        any = true;
      }
      minX = std::min(minX, polygon[i]);
      maxX = std::max(maxX, polygon[i]);
      minY = std::min(minY, polygon[i + 1]);
      maxY = std::max(maxY, polygon[i + 1]);
    }
    polygons.push_back(std::move(polygon));
  }
  if (!any) minX = minY = maxX = maxY = 0.0f;
}

// Counts the polygon's edges crossed to the left of the point; an odd number means inside. The
// last point joins to the first.
bool Polygon_ContainsPoint(const std::vector<float>& v, float x, float y) {
  // Drops an odd trailing float, so the points are read as whole pairs.
  const size_t n = v.size() & ~size_t(1);
  if (n < 6) return false;
  bool inside = false;
  size_t prev = n - 2;
  for (size_t i = 0; i < n; i += 2) {
    const float vy = v[i + 1], py = v[prev + 1];
    // One end must be below y and the other at or above it. A corner exactly at y is thus not
    // counted twice, and level edges are skipped, which keeps py - vy from being 0.
    if ((vy < y && py >= y) || (py < y && vy >= y)) {
      const float vx = v[i];
      // Finds the edge's x at height y. An edge from (4, 0) to (4, 10) crosses at 4, so it counts
      // for the point (6, 5).
      if (vx + (y - vy) / (py - vy) * (v[prev] - vx) < x) inside = !inside;
    }
    prev = i;
  }
  return inside;
}

// Meets the segment's line with each edge's line by determinants, then checks that the crossing
// lies on both. A segment wholly inside crosses no edge and gives false.
bool Polygon_IntersectsSegment(const std::vector<float>& v, float x1, float y1, float x2, float y2) {
  const size_t n = v.size() & ~size_t(1);
  if (n < 4) return false;
  const float w12 = x1 - x2, h12 = y1 - y2, det1 = x1 * y2 - y1 * x2;
  // Starting from the last point makes the closing edge the first one tested.
  float x3 = v[n - 2], y3 = v[n - 1];
  for (size_t i = 0; i < n; i += 2) {
    const float x4 = v[i], y4 = v[i + 1];
    const float det2 = x3 * y4 - y3 * x4, w34 = x3 - x4, h34 = y3 - y4;
    const float det3 = w12 * h34 - h12 * w34;
    // Zero means parallel lines, which have no single crossing; such an edge is passed over, even
    // where it overlaps the segment.
    if (det3 != 0.0f) {
      const float x = (det1 * w34 - w12 * det2) / det3;
      // Either end may be the smaller, so both orders are tried; touching an end counts.
      if (((x >= x3 && x <= x4) || (x >= x4 && x <= x3)) && ((x >= x1 && x <= x2) || (x >= x2 && x <= x1))) {
        const float y = (det1 * h34 - h12 * det2) / det3;
        if (((y >= y3 && y <= y4) || (y >= y4 && y <= y3)) && ((y >= y1 && y <= y2) || (y >= y2 && y <= y1)))
          return true;
      }
    }
    x3 = x4;
    y3 = y4;
  }
  return false;
}

// Tests the polygons stored by the last Update, not the skeleton's present pose.
bool SkeletonBounds::ContainsPoint(float x, float y) const {
  for (const auto& p : polygons)
    if (Polygon_ContainsPoint(p, x, y)) return true;
  return false;
}

bool SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
  for (const auto& p : polygons)
    if (Polygon_IntersectsSegment(p, x1, y1, x2, y2)) return true;
  return false;
}

}  // namespace skel
