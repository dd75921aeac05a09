// An instance's skeleton: binding to the sprite's data, posing for a frame,
// animations, skins, attachments (also made at run time from sprite frames),
// bones through ds_maps, and the geometry tests against its bounding-box
// polygons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/Support_Data_Structures.h"

namespace {

// Keeps one instance's skeleton in step with the frame, place, scale and angle it is asked for,
// and answers collision questions from the result. Bind builds the skeleton, mix table and
// animation state over data owned elsewhere, and most other methods work on those three. Pose is
// the centre: it turns a change of frame into animation time, applies it, places the root bone,
// then refreshes the world transforms and m_bounds. The collision tests go through Pose before
// they read m_bounds, so a test can move the animation on. Names are resolved against the bound
// data, with the attachments made at run time as a second source.
uint32_t g_SkeletonSerial = 0;

// The instances' raiser of the skeleton animation event (Skeleton_SetEventHook).
void (*s_raiseEvent)(CInstance* instance) = nullptr;

// A real from a map value: reals as they are, texts read as numbers.
bool MapReal(CDS_Map* map, const char* key, float* out) {
  // The key is a temporary string value that lives just for the lookup; the entry found belongs to
  // the map, so freeing the key does not touch it.
  RValue k;
  k.flags = 0;
  RValue_SetString(&k, key);
  const DS_MapEntry* e = map->Find(&k);
  RValue_Free(&k);
  // A missing key leaves *out as it was, which lets the bone setters accept a map that holds just
  // the values to change.
  if (e == nullptr) return false;
  // Text goes through strtof, so "1.5" gives 1.5 and text that does not start with a number gives
  // 0.
  if (RValue_Kind(&e->value) == VALUE_STRING) {
    *out = e->value.pString != nullptr ? std::strtof(e->value.pString, nullptr) : 0.0f;
  } else {
    *out = static_cast<float>(RValue_AsReal(&e->value));
  }
  return true;
}

}  // namespace

// Until this is called the hook is null, and Pose then goes on without raising an event.
void Skeleton_SetEventHook(void (*raise)(CInstance* instance)) { s_raiseEvent = raise; }

// The counter is raised before it is read, so the first animation gets 1 and an instance built
// without a sprite can use 0.
CSkeletonAnimation::CSkeletonAnimation() : m_serial(++g_SkeletonSerial) {}

// Without valid sprite data nothing is bound: the skeleton, state and data pointers stay null, and
// Pose returns at once.
CSkeletonInstance::CSkeletonInstance(CSkeletonAnimation* sprite)
    : m_pSprite(sprite), m_spriteSerial(sprite != nullptr ? sprite->m_serial : 0) {
  if (sprite != nullptr && sprite->IsValid()) Bind(sprite->m_pData.get());
}

// The data is borrowed, not copied: it must not be null and must outlive the binding, because the
// skeleton, the mix table and the current animation all point into it.
void CSkeletonInstance::Bind(const skel::SkeletonData* data) {
  // Everything built on the former data goes first, since its pointers mean nothing for the new
  // data.
  Free();
  m_pData = data;
  m_pSkeleton = std::make_unique<skel::Skeleton>(data);
  // The root's own scale is kept apart because Pose overwrites the bone's scale. Pose multiplies
  // the instance's scale by these values, and CopyFrom divides by them to get the instance's scale
  // back.
  if (!m_pSkeleton->bones.empty()) {
    m_rootScaleX = m_pSkeleton->bones[0].scaleX;
    m_rootScaleY = m_pSkeleton->bones[0].scaleY;
  }
  // The mix table is made before the animation state, which receives a plain pointer to it.
  m_pMixData = std::make_unique<skel::AnimationStateData>();
  m_pMixData->data = data;
  m_pState = std::make_unique<skel::AnimationState>(m_pMixData.get());
  m_pState->userData = this;
  // The first animation loops on track 0 from the start; data without animations leaves the
  // current animation null, which gives a frame count of 0.
  if (!data->animations.empty()) {
    m_pState->SetAnimation(0, &data->animations[0], true);
    m_frame = 0;
    m_pCurrentAnimation = &data->animations[0];
  }
  if (data->defaultSkin != nullptr) m_pSkeleton->SetSkin(data->defaultSkin);
  // The slots are reset after the skin is chosen, so that the setup pose is taken with that skin
  // in place.
  m_pSkeleton->SetSlotsToSetupPose();
  m_bounds = skel::SkeletonBounds();
}

// The order follows the pointers: the state goes before the mix table it was given, and the
// skeleton before the run-time attachments its slots may point at. The attachments in turn go
// before the atlases they were made from.
void CSkeletonInstance::Free() {
  m_pState.reset();
  m_pMixData.reset();
  m_bounds = skel::SkeletonBounds();
  m_pSkeleton.reset();
  m_runtimeAttachments.clear();
  m_runtimeAtlases.clear();
  m_pCurrentAnimation = nullptr;
}

// The duration in seconds times the frame rate, rounded to the nearest whole frame: 1.25 seconds
// at 30 frames a second is 37.5, which gives 38. Without a current animation it is 0, and callers
// must not divide by it.
int32_t CSkeletonInstance::GetFrameCount() const {
  if (m_pCurrentAnimation == nullptr) return 0;
  const double n = std::floor(static_cast<double>(m_pCurrentAnimation->duration) * Skeleton_FrameRate() + 0.5);
  return std::max(Real_QuantityToInt32(n), 0);
}

void CSkeletonInstance::Pose(int32_t frame, CInstance* instance, float x, float y, float xScale, float yScale,
                             float angle) {
  // The root bone is taken by index just below, so a skeleton without bones cannot be posed.
  if (m_pSkeleton == nullptr || m_pSkeleton->bones.empty()) return;
  // Skeletons are always posed y-down, for collisions before any drawing too.
  skel::SetYDown(true);
  skel::Skeleton& sk = *m_pSkeleton;
  skel::Bone& root = sk.bones[0];
  // The root bone takes the size of the scale and the flip flags its sign: a root scale of 0.5
  // with an xScale of -2 gives a bone scale of 1 and sets flipX.
  const float sx = std::fabs(m_rootScaleX * xScale), sy = std::fabs(m_rootScaleY * yScale);
  const bool unchanged = frame == m_frame && sk.x == x && sk.y == y && root.scaleX == sx && root.scaleY == sy &&
                         root.rotation == angle;
  // Repeated tests with the same pose cost nothing more. With an instance the work goes on even
  // so, because its event must run and may change bones, which calls for new world transforms and
  // bounds.
  if (unchanged && instance == nullptr) return;
  if (!unchanged) {
    const int32_t n = GetFrameCount();
    // A count of 0 would make the remainders below divide by zero; the skeleton is then still
    // placed, but its animation does not advance.
    if (m_pCurrentAnimation != nullptr && n > 0) {
      const int32_t now = frame % n, before = m_frame % n;
      int32_t steps = now - before;
      // Time only runs forward, so a lower frame is reached through the loop's end. With 30
      // frames, going from 28 to 2 is -26 + 30 = 4 steps, and going from 10 to 8 is 28 steps.
      if (now < before) steps += n;
      // Steps become a share of the duration: 4 steps of 30 in a 1.5 second animation advance it
      // by 0.2 seconds.
      m_pState->Update(static_cast<float>(steps) / static_cast<float>(n) * m_pCurrentAnimation->duration);
      m_pState->Apply(&sk);
    }
    m_frame = frame;
    sk.x = x;
    sk.y = y;
    sk.flipX = m_rootScaleX * xScale < 0.0f;
    sk.flipY = m_rootScaleY * yScale < 0.0f;
    // Written after Apply, so the instance's scale and angle replace whatever the animation left
    // in the root bone.
    root.scaleX = sx;
    root.scaleY = sy;
    root.rotation = angle;
  }
  // The event runs after the animation has set the bones and before the world transforms, so a
  // bone changed in it through SetBoneState shows in this very pose.
  if (instance != nullptr && s_raiseEvent != nullptr) s_raiseEvent(instance);
  sk.UpdateWorldTransform();
  // The bounds are built from the posed skeleton, so they must follow the world transforms.
  m_bounds.Update(sk);
}

// The other must be a different instance: Bind discards this one's state before anything is read
// from the other. Of the animations, just the one on track 0 is taken over.
void CSkeletonInstance::CopyFrom(const CSkeletonInstance& other) {
  if (other.m_pData == nullptr) return;
  Bind(other.m_pData);
  if (const skel::TrackEntry* e = other.m_pState->GetCurrent(0)) {
    m_pState->SetAnimation(0, e->animation, true);
    m_frame = 0;
    m_pCurrentAnimation = e->animation;
  }
  // A skin without a name cannot be looked up, so the default skin takes its place.
  if (other.m_pSkeleton->skin != nullptr) {
    const skel::Skin* skin = other.m_pSkeleton->skin;
    m_pSkeleton->SetSkin(skin->name.empty() ? m_pData->defaultSkin : m_pData->FindSkin(skin->name));
  }
  m_pSkeleton->SetSlotsToSetupPose();
  // Each instance owns its run-time attachments, so they are made anew here instead of shared. The
  // two lists run in parallel: attachment i was made from atlas i.
  for (size_t i = 0; i < other.m_runtimeAttachments.size(); ++i) {
    const skel::Attachment& a = *other.m_runtimeAttachments[i];
    const skel::Atlas& atlas = *other.m_runtimeAtlases[i];
    const skel::AtlasRegion& r = atlas.regions.front();
    AddAttachment(a.name.c_str(), atlas.pages.front().name.c_str(), a.texture, a.textureSerial, r.u, r.v, r.u2, r.v2,
                  a.x, a.y, a.scaleX, a.scaleY, a.rotation, a.width, a.height);
  }
  // Slots are filled by name, after the attachments above exist, so that a run-time attachment
  // resolves to this instance's own and not to one the other may free.
  for (size_t s = 0; s < other.m_pSkeleton->slots.size(); ++s) {
    const skel::Attachment* a = other.m_pSkeleton->slots[s].attachment;
    if (a != nullptr) SetAttachment(m_pData->slots[s].name.c_str(), a->name.c_str());
  }
  // The mixes are keyed by animation pointers, which stay right here because both instances are
  // bound to the same data.
  m_pMixData->mixes = other.m_pMixData->mixes;
  m_pMixData->defaultMix = other.m_pMixData->defaultMix;
  m_drawBounds = other.m_drawBounds;
  if (other.m_pSkeleton->bones.empty()) return;
  const skel::Bone& root = other.m_pSkeleton->bones[0];
  // A nonzero x now differs from the one passed to Pose below, so Pose treats the call as a change
  // and does its full work.
  m_pSkeleton->x = -other.m_pSkeleton->x;
  // Posed as the other was: its frame, place, root scale and rotation.
  const float xs = m_rootScaleX != 0.0f ? root.scaleX / m_rootScaleX : root.scaleX;
  // Undoes what Pose did to the scale. With a root scale of -0.5 and an instance scale of 2, the
  // bone holds 1 and the flip is set: 1 / -0.5 is -2, and the flip turns it back to 2. A zero root
  // scale cannot be divided out, so the bone's scale is passed as it is.
  const float ys = m_rootScaleY != 0.0f ? root.scaleY / m_rootScaleY : root.scaleY;
  Pose(other.m_frame, nullptr, other.m_pSkeleton->x, other.m_pSkeleton->y, other.m_pSkeleton->flipX ? -xs : xs,
       other.m_pSkeleton->flipY ? -ys : ys, root.rotation);
}

// --- Animations and skins -------------------------------------------------------------------

int CSkeletonInstance::SetAnimation(const char* name) { return SetAnimationExt(name, 0); }

// A null name means the first animation, but on track 0 alone; on other tracks it fails. An
// unknown name returns 0 and leaves the playing animation untouched.
int CSkeletonInstance::SetAnimationExt(const char* name, int32_t track) {
  if (m_pData == nullptr) return 0;
  const skel::Animation* a = nullptr;
  if (name != nullptr) {
    a = m_pData->FindAnimation(name);
  } else if (track == 0 && !m_pData->animations.empty()) {
    a = &m_pData->animations[0];
  }
  if (a == nullptr) return 0;
  if (m_pState->SetAnimation(track, a, true) == nullptr) return 0;
  // Track 0 alone sets the frame count and the frame to advance from. Frame 0 is the start of the
  // new animation, so the next Pose counts its steps from there.
  if (track == 0) {
    m_frame = 0;
    m_pCurrentAnimation = a;
  }
  return 1;
}

void CSkeletonInstance::SetAnimationMix(const char* from, const char* to, float duration) {
  if (m_pData == nullptr || from == nullptr || to == nullptr) return;
  const skel::Animation* a = m_pData->FindAnimation(from);
  const skel::Animation* b = m_pData->FindAnimation(to);
  // The pair has a direction: a mix from one animation to another does not cover the way back. The
  // state reads this table through its pointer, so it needs no rebuilding.
  if (a != nullptr && b != nullptr) m_pMixData->mixes[{a, b}] = duration;
}

void CSkeletonInstance::ClearTrack(int32_t track) {
  if (m_pState == nullptr || track < 0 || static_cast<size_t>(track) >= m_pState->tracks.size()) return;
  m_pState->ClearTrack(track);
  // With no current animation the frame count is 0, so Pose stops advancing and applying the
  // state, the other tracks included, until track 0 is set again.
  if (track == 0) m_pCurrentAnimation = nullptr;
}

// The text belongs to the bound data and is not the caller's to free; an empty track gives an
// empty string.
const char* CSkeletonInstance::GetAnimation(int32_t track) const {
  const skel::TrackEntry* e = m_pState != nullptr ? m_pState->GetCurrent(track) : nullptr;
  return e != nullptr ? e->animation->name.c_str() : "";
}

// In seconds; an unknown or null name gives a warning and 0.
float CSkeletonInstance::GetAnimationDuration(const char* name) const {
  const skel::Animation* a = (m_pData != nullptr && name != nullptr) ? m_pData->FindAnimation(name) : nullptr;
  if (a == nullptr) {
    DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
    return 0.0f;
  }
  return a->duration;
}

void CSkeletonInstance::SetSkin(const char* name) {
  if (m_pSkeleton == nullptr) return;
  if (name == nullptr) {
    if (m_pData->defaultSkin != nullptr) m_pSkeleton->SetSkin(m_pData->defaultSkin);
  } else {
    m_pSkeleton->SetSkin(std::string(name));
  }
  // Resetting the slots also drops the attachments chosen earlier with SetAttachment, so those
  // must be set after the skin.
  m_pSkeleton->SetSlotsToSetupPose();
}

const char* CSkeletonInstance::GetSkin() const {
  return (m_pSkeleton != nullptr && m_pSkeleton->skin != nullptr) ? m_pSkeleton->skin->name.c_str() : "";
}

// --- Attachments ------------------------------------------------------------------------------

int CSkeletonInstance::SetAttachment(const char* slotName, const char* name) {
  if (m_pData == nullptr || slotName == nullptr) return 0;
  const int slot = m_pData->FindSlot(slotName);
  if (slot < 0) return 0;
  skel::Slot& s = m_pSkeleton->slots[static_cast<size_t>(slot)];
  // A null name empties the slot.
  if (name == nullptr) {
    s.attachment = nullptr;
    return 1;
  }
  // All skins are searched, not just the current one, and the first match wins. A skin's
  // attachment therefore hides a run-time one of the same name.
  for (const auto& skin : m_pData->skins)
    if (const skel::Attachment* a = skin->Find(slot, name)) {
      s.attachment = a;
      return 1;
    }
  // Run-time attachments are not tied to a slot. Adding one does not replace an older one of the
  // same name, and the older is found first.
  for (const auto& a : m_runtimeAttachments)
    if (a->name == name) {
      s.attachment = a.get();
      return 1;
    }
  return 1;
}

const char* CSkeletonInstance::GetAttachment(const char* slotName) const {
  if (m_pData == nullptr || slotName == nullptr) return "";
  const int slot = m_pData->FindSlot(slotName);
  if (slot < 0) return "";
  const skel::Attachment* a = m_pSkeleton->slots[static_cast<size_t>(slot)].attachment;
  return a != nullptr ? a->name.c_str() : "";
}

void CSkeletonInstance::CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float xOffset,
                                         float yOffset, float xScale, float yScale, float rotation) {
  if (sprite == nullptr || name == nullptr) return;
  // The wrapped frame below indexes the entries, so there must be an entry table and at least one
  // frame.
  if (sprite->m_ppEntries == nullptr || sprite->m_numFrames < 1) {
    ErrorConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->m_pName != nullptr ? sprite->m_pName : "");
    return;
  }
  const int32_t f = sprite->WrapFrame(frame);
  const TPageEntry* e = sprite->m_ppEntries[f];
  const TextureEntry* t = e != nullptr ? GR_Texture_Entry(e->texture) : nullptr;
  if (t == nullptr) {
    ErrorConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->m_pName != nullptr ? sprite->m_pName : "");
    return;
  }
  // Turns page pixels into texture coordinates: with a uScale of 1/256, a source x of 64 becomes
  // 0.25.
  const float ru = t->uScale, rv = t->vScale;
  // The serial goes along with the texture id, so the attachment can tell its texture from a later
  // one with the same id. The size passed is the whole sprite's, not that of the entry's source
  // rectangle.
  AddAttachment(name, sprite->m_pName != nullptr ? sprite->m_pName : "", e->texture, t->serial, e->sourceX * ru,
                e->sourceY * rv, (e->sourceX + e->sourceWidth) * ru, (e->sourceY + e->sourceHeight) * rv, xOffset,
                yOffset, xScale, yScale, rotation, static_cast<float>(sprite->m_width),
                static_cast<float>(sprite->m_height));
}

// Both names must be non-null, since they are stored as strings. The new attachment is not shown
// until SetAttachment puts it in a slot.
void CSkeletonInstance::AddAttachment(const char* name, const char* pageName, int32_t texture, uint32_t serial,
                                      float u, float v, float u2, float v2, float x, float y, float xScale,
                                      float yScale, float rotation, float width, float height) {
  if (m_pData == nullptr) return;
  auto atlas = std::make_unique<skel::Atlas>();
  skel::AtlasPage page;
  page.name = pageName;
  page.texture = texture;
  page.textureSerial = serial;
  // If the texture is no longer held, the page size is 0 and the factors below fall back to 1,
  // which leaves the coordinates as given.
  const TextureEntry* t = GR_Texture_Held({texture, serial});
  page.width = t != nullptr ? t->imageWidth : 0;
  page.height = t != nullptr ? t->imageHeight : 0;
  atlas->pages.push_back(page);
  // Drawing scales image coordinates to the texture: these are texture
  // coordinates already.
  const float fu = (t != nullptr && t->imageWidth > 0) ? static_cast<float>(t->imageWidth) * t->uScale : 1.0f;
  const float fv = (t != nullptr && t->imageHeight > 0) ? static_cast<float>(t->imageHeight) * t->vScale : 1.0f;
  skel::AtlasRegion region;
  region.name = name;
  region.width = region.originalWidth = Real_QuantityToInt32(width);
  region.height = region.originalHeight = Real_QuantityToInt32(height);
  // Divides out the factor that drawing multiplies in: an image 200 wide with a uScale of 1/256
  // gives 0.78125, so a u of 0.25 is stored as 0.32.
  region.u = u / fu;
  region.v = v / fv;
  region.u2 = u2 / fu;
  region.v2 = v2 / fv;
  atlas->regions.push_back(region);
  // Made from the region inside the atlas, not the local copy, which ends with this call.
  std::unique_ptr<skel::Attachment> a = skel::Attachment_NewRegion(name, *atlas, atlas->regions.front());
  a->x = x;
  a->y = y;
  a->scaleX = xScale;
  a->scaleY = yScale;
  a->rotation = rotation;
  a->width = width;
  a->height = height;
  a->regionWidth = width;
  a->regionHeight = height;
  a->regionOriginalWidth = width;
  a->regionOriginalHeight = height;
  // Comes after the place, scale, rotation and sizes are set, because the offsets are worked out
  // from them.
  a->UpdateOffset();
  m_runtimeAttachments.push_back(std::move(a));
  // Both lists grow together, which CopyFrom relies on. Moving the pointer does not move the atlas
  // itself, so references to its region stay good when the list grows.
  m_runtimeAtlases.push_back(std::move(atlas));
}

// --- Bones --------------------------------------------------------------------------------------

int CSkeletonInstance::GetBoneData(const char* boneName, int32_t map) const {
  CDS_Map* m = DS_Map_Get(map);
  const int bone = (m_pData != nullptr && boneName != nullptr) ? m_pData->FindBone(boneName) : -1;
  if (m == nullptr || bone < 0) return 0;
  const skel::BoneData& b = m_pData->bones[static_cast<size_t>(bone)];
  CDS_Map::AddKeyValue(m, "length", nullptr, b.length);
  CDS_Map::AddKeyValue(m, "x", nullptr, b.x);
  CDS_Map::AddKeyValue(m, "y", nullptr, b.y);
  CDS_Map::AddKeyValue(m, "angle", nullptr, b.rotation);
  CDS_Map::AddKeyValue(m, "xscale", nullptr, b.scaleX);
  CDS_Map::AddKeyValue(m, "yscale", nullptr, b.scaleY);
  CDS_Map::AddKeyValue(m, "parent", b.parent >= 0 ? m_pData->bones[static_cast<size_t>(b.parent)].name.c_str() : "",
                       0);
  return 1;
}

int CSkeletonInstance::SetBoneData(const char* boneName, int32_t map) {
  CDS_Map* m = DS_Map_Get(map);
  const int bone = (m_pData != nullptr && boneName != nullptr) ? m_pData->FindBone(boneName) : -1;
  if (m == nullptr || bone < 0) return 0;
  // The setup values are the sprite's data, shared by its instances.
  skel::BoneData& b = const_cast<skel::BoneData&>(m_pData->bones[static_cast<size_t>(bone)]);
  // Keys missing from the map keep their values. This changes the setup alone: the live bones of
  // instances are not written here, nor is the root scale noted by Bind.
  MapReal(m, "length", &b.length);
  MapReal(m, "x", &b.x);
  MapReal(m, "y", &b.y);
  MapReal(m, "angle", &b.rotation);
  MapReal(m, "xscale", &b.scaleX);
  MapReal(m, "yscale", &b.scaleY);
  return 1;
}

int CSkeletonInstance::GetBoneState(const char* boneName, int32_t map) const {
  CDS_Map* m = DS_Map_Get(map);
  const int bone = (m_pData != nullptr && boneName != nullptr) ? m_pData->FindBone(boneName) : -1;
  if (m == nullptr || bone < 0) return 0;
  // The skeleton's bones stand in the order of the data's, so one index serves both.
  const skel::Bone& b = m_pSkeleton->bones[static_cast<size_t>(bone)];
  CDS_Map::AddKeyValue(m, "x", nullptr, b.x);
  CDS_Map::AddKeyValue(m, "y", nullptr, b.y);
  CDS_Map::AddKeyValue(m, "angle", nullptr, b.rotation);
  CDS_Map::AddKeyValue(m, "xscale", nullptr, b.scaleX);
  CDS_Map::AddKeyValue(m, "yscale", nullptr, b.scaleY);
  // The world values date from the last time the transforms were computed; read inside the
  // animation event, they still belong to the pose before.
  CDS_Map::AddKeyValue(m, "worldX", nullptr, b.worldX);
  CDS_Map::AddKeyValue(m, "worldY", nullptr, b.worldY);
  CDS_Map::AddKeyValue(m, "worldAngle", nullptr, b.worldRotation);
  CDS_Map::AddKeyValue(m, "worldScaleX", nullptr, b.worldScaleX);
  CDS_Map::AddKeyValue(m, "worldScaleY", nullptr, b.worldScaleY);
  const int parent = b.data->parent;
  CDS_Map::AddKeyValue(m, "parent", parent >= 0 ? m_pData->bones[static_cast<size_t>(parent)].name.c_str() : "", 0);
  return 1;
}

// Sets local values alone; the world values follow when Pose next computes the transforms. When a
// pose changes, Apply may overwrite what was set, and the root's scale and angle are replaced, so
// the animation event is the place to adjust bones.
int CSkeletonInstance::SetBoneState(const char* boneName, int32_t map) {
  CDS_Map* m = DS_Map_Get(map);
  const int bone = (m_pData != nullptr && boneName != nullptr) ? m_pData->FindBone(boneName) : -1;
  if (m == nullptr || bone < 0) return 0;
  skel::Bone& b = m_pSkeleton->bones[static_cast<size_t>(bone)];
  MapReal(m, "x", &b.x);
  MapReal(m, "y", &b.y);
  MapReal(m, "angle", &b.rotation);
  MapReal(m, "xscale", &b.scaleX);
  MapReal(m, "yscale", &b.scaleY);
  return 1;
}

// --- Geometry ---------------------------------------------------------------------------------

bool CSkeletonInstance::CollidePoint(const PoseArgs& pose, float px, float py) {
  // Posing without an instance raises no event, so a collision test does not run the instance's
  // code.
  PoseFor(pose);
  return m_bounds.ContainsPoint(px, py);
}

bool CSkeletonInstance::CollideLine(const PoseArgs& pose, float x1, float y1, float x2, float y2) {
  PoseFor(pose);
  return m_bounds.IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollideRectangle(const PoseArgs& pose, float x1, float y1, float x2, float y2) {
  PoseFor(pose);
  // The diagonal and the four edges; a rectangle wholly inside a polygon
  // crosses none of them.
  return m_bounds.IntersectsSegment(x1, y1, x2, y2) || m_bounds.IntersectsSegment(x1, y1, x2, y1) ||
         m_bounds.IntersectsSegment(x2, y1, x2, y2) || m_bounds.IntersectsSegment(x2, y2, x1, y2) ||
         m_bounds.IntersectsSegment(x1, y2, x1, y1);
}

bool CSkeletonInstance::CollideEllipse(const PoseArgs& pose, int32_t l, int32_t t, int32_t r, int32_t b) {
  PoseFor(pose);
  if (m_bounds.polygons.empty()) return false;
  // The sums are made in 64 bits so that large coordinates do not overflow. A box from 10 to 20
  // has its centre at 15 and a radius of 5, so pixel 20 on the axis gives exactly 1 and still
  // counts.
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(l) + r) / 2),
                cy = static_cast<int32_t>((static_cast<int64_t>(t) + b) / 2);
  const int32_t rx = static_cast<int32_t>((static_cast<int64_t>(r) - l) / 2),
                ry = static_cast<int32_t>((static_cast<int64_t>(b) - t) / 2);
  const float minX = m_bounds.minX, minY = m_bounds.minY, maxX = m_bounds.maxX, maxY = m_bounds.maxY;
  const float w = maxX - minX, h = maxY - minY;
  const bool plain = pose.xScale == 1.0f && pose.yScale == 1.0f && std::fabs(pose.angle) < 0.0001f;
  const float ra = -pose.angle * 3.14159265f / 180.0f, c = std::cos(ra), s = std::sin(ra);
  // One axis of the ellipse test; a zero radius admits only its centre line.
  auto term = [](int32_t d, int32_t radius) -> float {
    // The 2 is above the limit of 1, so the pixel is rejected whatever the other axis gives.
    if (radius == 0) return d == 0 ? 0.0f : 2.0f;
    const float q = static_cast<float>(d) / static_cast<float>(radius);
    return q * q;
  };
  // Just the pixels common to the bounds and the ellipse's box are visited. The 64-bit counters
  // let a loop end at the largest 32-bit value without overflowing.
  const int64_t i0 = std::max<int64_t>(static_cast<int64_t>(minX), l), i1 = std::min<int64_t>(static_cast<int64_t>(maxX), r);
  const int64_t j0 = std::max<int64_t>(static_cast<int64_t>(minY), t), j1 = std::min<int64_t>(static_cast<int64_t>(maxY), b);
  for (int64_t i = i0; i <= i1; ++i)
    for (int64_t j = j0; j <= j1; ++j) {
      if (term(static_cast<int32_t>(i - cx), rx) + term(static_cast<int32_t>(j - cy), ry) > 1.0f) continue;
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      if (plain) {
        const float u = fi - std::trunc(minX - 0.5f), v = fj - std::trunc(minY - 0.5f);
        if (!(u >= 0.0f && u < w && v >= 0.0f && v < h)) continue;
      } else {
        // The scales are divisors below; a sprite scaled to nothing touches nothing.
        if (pose.xScale == 0.0f || pose.yScale == 0.0f) return false;
        const float di = fi - pose.x, dj = fj - pose.y;
        const float u = std::floor((pose.x - minX) + (di * c + dj * s) / pose.xScale);
        const float v = std::floor((pose.y - minY) + (dj * c - di * s) / pose.yScale);
        if (!(u >= 0.0f && u < w && v >= 0.0f && v < h)) continue;
      }
      if (m_bounds.ContainsPoint(fi, fj)) return true;
    }
  return false;
}

bool CSkeletonInstance::CollideSpriteMask(const PoseArgs& pose, const CSprite* sprite, int32_t boxLeft,
                                          int32_t boxTop, int32_t boxRight, int32_t boxBottom, float ox, float oy,
                                          float oxScale, float oyScale, float oangle, int32_t imageIndex) {
  if (sprite == nullptr || sprite->m_numFrames < 1) return false;
  PoseFor(pose);
  // Without polygons there is nothing to hit, and the other sprite's scales are divisors below.
  if (m_bounds.polygons.empty() || oxScale == 0.0f || oyScale == 0.0f) return false;
  int32_t mask = imageIndex;
  // Wraps the image index into the mask count, negative ones too: -1 with 4 masks gives -1 and
  // then 3.
  if (sprite->m_maskCount > 0) {
    mask %= sprite->m_maskCount;
    if (mask < 0) mask += sprite->m_maskCount;
  }
  const float r = -oangle * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
  const int64_t i0 = std::max<int64_t>(static_cast<int64_t>(m_bounds.minX), boxLeft),
                i1 = std::min<int64_t>(static_cast<int64_t>(m_bounds.maxX), boxRight);
  const int64_t j0 = std::max<int64_t>(static_cast<int64_t>(m_bounds.minY), boxTop),
                j1 = std::min<int64_t>(static_cast<int64_t>(m_bounds.maxY), boxBottom);
  for (int64_t i = i0; i <= i1; ++i)
    for (int64_t j = j0; j <= j1; ++j) {
      const float di = static_cast<float>(i) - ox, dj = static_cast<float>(j) - oy;
      // Takes a room pixel back into the sprite by undoing the place, rotation and scale, then
      // adding the origin. With ox 100, scale 2, no rotation and an x origin of 8, pixel 110 falls
      // in column 10 / 2 + 8 = 13.
      const float colf = (dj * s + di * c) / oxScale + static_cast<float>(sprite->m_xOrigin);
      const float rowf = (dj * c - di * s) / oyScale + static_cast<float>(sprite->m_yOrigin);
      // Checked before the conversion, so that the values fit an integer. The conversion cuts
      // toward zero, so anything above -1 lands in column or row 0.
      if (!(colf > -1.0f && colf < static_cast<float>(sprite->m_width)) ||
          !(rowf > -1.0f && rowf < static_cast<float>(sprite->m_height)))
        continue;
      const int32_t col = static_cast<int32_t>(colf), row = static_cast<int32_t>(rowf);
      if (col < 0 || col >= sprite->m_width || row < 0 || row >= sprite->m_height) continue;
      // A sprite without masks counts as solid over its whole width and height.
      if (sprite->m_maskCount > 0 && !sprite->MaskPixel(mask, col, row)) continue;
      if (m_bounds.ContainsPoint(static_cast<float>(i), static_cast<float>(j))) return true;
    }
  return false;
}

bool CSkeletonInstance::CollideSkeleton(const PoseArgs& pose, CSkeletonInstance* other, const PoseArgs& otherPose) {
  if (other == nullptr) return false;
  PoseFor(pose);
  // Both skeletons are posed before either's bounds are read.
  other->PoseFor(otherPose);
  for (const auto& p : other->m_bounds.polygons) {
    // A polygon is a flat list of x and y in turn, so it has half as many corners as numbers.
    const size_t n = p.size() / 2;
    for (size_t k = 0; k < n; ++k) {
      // The remainder closes the outline: with 4 corners, the last edge runs from corner 3 back to
      // corner 0.
      const size_t m = (k + 1) % n;
      if (m_bounds.IntersectsSegment(p[2 * k], p[2 * k + 1], p[2 * m], p[2 * m + 1])) return true;
    }
  }
  return false;
}

bool CSkeletonInstance::GetBoundingBox(const PoseArgs& pose, int32_t* box) {
  if (m_bounds.polygons.empty()) return false;
  PoseFor(pose);
  // Adds a half and cuts off the fraction, so 10.6 becomes 11 and 10.4 becomes 10.
  auto round = [](float v) {
    const double d = std::trunc(static_cast<double>(v) + 0.5);
    return Real_QuantityToInt32(d);
  };
  box[0] = round(m_bounds.minX);
  box[1] = round(m_bounds.minY);
  box[2] = round(m_bounds.maxX);
  box[3] = round(m_bounds.maxY);
  return true;
}
