// A small skeletal-animation runtime: text atlases, JSON skeletons (bones,
// slots, skins keyed by name; region, bounding-box, mesh and skinned-mesh
// attachments; animations of bone rotation, translation and scale and of
// slot colour and attachment), skeletons posed from them, animation states
// with tracks and mixing, world transforms and the bounding-box polygons of
// a posed skeleton.
//
// Skeleton coordinates are y-up; with y-down mode on (SetYDown) the root
// bone's y and every bone's matrix are mirrored so that positive y goes down
// the screen and positive angles turn counter-clockwise on it.
//
// The readers refuse bad input with an error text: an unknown name, an index
// out of range or a value of the wrong kind fails the whole read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skel {

void SetYDown(bool on);
bool GetYDown();

// --- Atlas ----------------------------------------------------------------------------

struct AtlasPage {
  std::string name;
  int width = 0, height = 0;
  int32_t texture = -1;  // the renderer's texture id, -1 when none
  // The renderer's serial of a texture the page borrows (it may be freed and
  // its id given to another), 0 for one the atlas owns.
  uint32_t textureSerial = 0;
};

struct AtlasRegion {
  std::string name;
  int page = 0;  // index into the atlas's pages
  int x = 0, y = 0, width = 0, height = 0;
  float u = 0, v = 0, u2 = 0, v2 = 0;
  float offsetX = 0, offsetY = 0;
  int originalWidth = 0, originalHeight = 0;
  bool rotate = false;
  int index = -1;
};

// Makes a page's texture: fills width, height (when the image gives them) and
// texture. path is the atlas's folder followed by the page's name.
using PageLoader = void (*)(AtlasPage* page, const std::string& path, void* context);

struct Atlas {
  std::vector<AtlasPage> pages;
  std::vector<AtlasRegion> regions;
  const AtlasRegion* FindRegion(const std::string& name) const;
};

// Reads atlas text; null with the reason in *error when it is not one.
std::unique_ptr<Atlas> Atlas_Read(const char* text, size_t length, const std::string& folder, PageLoader loader,
                                  void* context, std::string* error);

// --- Skeleton data --------------------------------------------------------------------

enum AttachmentType : int { ATTACHMENT_REGION = 0, ATTACHMENT_BOUNDING_BOX = 1, ATTACHMENT_MESH = 2, ATTACHMENT_SKINNED_MESH = 3 };

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Attachment {
  AttachmentType type = ATTACHMENT_REGION;
  std::string name;
  std::string path;
  Colour colour;
  // Region.
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  float offset[8] = {};  // corners BL, UL, UR, BR in bone space
  float uvs[8] = {};
  float regionOffsetX = 0, regionOffsetY = 0, regionWidth = 0, regionHeight = 0, regionOriginalWidth = 0,
        regionOriginalHeight = 0;
  int32_t texture = -1;
  uint32_t textureSerial = 0;  // its page's (AtlasPage::textureSerial)
  // Bounding box and mesh: bone-space vertices (x, y pairs); mesh uvs.
  std::vector<float> vertices;
  std::vector<float> regionUVs;
  std::vector<float> meshUVs;
  std::vector<int> triangles;
  // Skinned mesh: per vertex a bone count, then that many bone indices; the
  // weights are (x, y, weight) per bone of each vertex.
  std::vector<int> bones;
  std::vector<float> weights;

  // Sets the region's texture coordinates (u, v top-left; u2, v2 bottom-right).
  void SetUVs(float u, float v, float u2, float v2, bool rotate);
  // Recomputes the corner offsets of a region from its size, scale, rotation
  // and position.
  void UpdateOffset();
  // The mesh's texture coordinates from its region coordinates.
  void UpdateMeshUVs(float u, float v, float u2, float v2, bool rotate);
  // Number of world vertices (pairs) this attachment gives.
  int WorldVertexCount() const;
};

struct BoneData {
  std::string name;
  int parent = -1;
  float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  bool inheritScale = true, inheritRotation = true;
};

struct SlotData {
  std::string name;
  int bone = 0;
  Colour colour;
  std::string attachment;  // setup attachment, "" for none
};

struct Skin {
  std::string name;
  // (slot index, attachment name) -> attachment.
  std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> attachments;
  Attachment* Find(int slot, const std::string& name) const;
};

enum TimelineType : int { TIMELINE_ROTATE, TIMELINE_TRANSLATE, TIMELINE_SCALE, TIMELINE_COLOUR, TIMELINE_ATTACHMENT };

struct Timeline {
  TimelineType type;
  int index;  // bone or slot
  // Per frame: time, then the values (1 for rotate, 2 translate and scale, 4
  // colour); curve per frame: 0 linear, 1 stepped.
  std::vector<float> frames;
  std::vector<uint8_t> stepped;
  std::vector<std::string> names;  // attachment timeline: "" clears
  int Values() const;
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
};

struct SkeletonData {
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  Skin* defaultSkin = nullptr;
  std::vector<Animation> animations;

  int FindBone(const std::string& name) const;
  int FindSlot(const std::string& name) const;
  Skin* FindSkin(const std::string& name) const;
  const Animation* FindAnimation(const std::string& name) const;
};

// Reads a JSON skeleton whose regions come from the atlas; null with the
// reason in *error when it is not valid.
std::unique_ptr<SkeletonData> SkeletonData_ReadJson(const char* text, size_t length, const Atlas& atlas,
                                                    std::string* error);
// A region attachment drawn from an atlas region.
std::unique_ptr<Attachment> Attachment_NewRegion(const std::string& name, const Atlas& atlas,
                                                 const AtlasRegion& region);

// --- Skeletons --------------------------------------------------------------------------

struct Bone {
  const BoneData* data;
  float x, y, rotation, scaleX, scaleY;
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  float worldX = 0, worldY = 0, worldRotation = 0, worldScaleX = 1, worldScaleY = 1;
  void SetToSetupPose();
};

struct Slot {
  const SlotData* data;
  Colour colour;
  const Attachment* attachment = nullptr;
};

struct Skeleton {
  explicit Skeleton(const SkeletonData* data);
  const SkeletonData* data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<int> drawOrder;
  const Skin* skin = nullptr;
  Colour colour;
  float x = 0, y = 0;
  bool flipX = false, flipY = false;

  void UpdateWorldTransform();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  // The skin by name; false when the data has no such skin.
  bool SetSkin(const std::string& name);
  void SetSkin(const Skin* skin);
  // The attachment of a slot by name: the skin's, else the default skin's.
  const Attachment* GetAttachment(int slot, const std::string& name) const;
  // World (x, y) pairs of an attachment on a slot into out (resized).
  void ComputeWorldVertices(const Slot& slot, const Attachment& attachment, std::vector<float>* out) const;
};

// --- Animation state ---------------------------------------------------------------------

struct AnimationStateData {
  const SkeletonData* data;
  float defaultMix = 0;
  std::map<std::pair<const Animation*, const Animation*>, float> mixes;
  float GetMix(const Animation* from, const Animation* to) const;
};

struct TrackEntry {
  const Animation* animation = nullptr;
  bool loop = false;
  float time = 0, lastTime = -1, endTime = 0;
  std::unique_ptr<TrackEntry> previous;
  float mixTime = 0, mixDuration = 0;
};

struct AnimationState {
  explicit AnimationState(const AnimationStateData* data) : data(data) {}
  const AnimationStateData* data;
  std::vector<std::unique_ptr<TrackEntry>> tracks;
  void* userData = nullptr;

  TrackEntry* SetAnimation(int track, const Animation* animation, bool loop);
  void ClearTrack(int track);
  TrackEntry* GetCurrent(int track) const;
  void Update(float delta);
  void Apply(Skeleton* skeleton);
};

// Applies an animation at a time (wrapped when looping), mixed in by alpha.
void Animation_Apply(const Animation& animation, Skeleton* skeleton, float time, bool loop, float alpha);

// --- Bounds -----------------------------------------------------------------------------

struct SkeletonBounds {
  std::vector<std::vector<float>> polygons;  // world (x, y) pairs
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  void Update(const Skeleton& skeleton);
  bool ContainsPoint(float x, float y) const;
  bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
};

bool Polygon_ContainsPoint(const std::vector<float>& polygon, float x, float y);
bool Polygon_IntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);

}  // namespace skel
