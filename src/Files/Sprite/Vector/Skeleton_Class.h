// Skeleton sprites: CSkeletonAnimation is a sprite's skeleton data (the JSON
// skeleton and its atlas, read through the skeleton runtime of port/skeleton)
// and CSkeletonInstance the skeleton state of one instance: its skeleton,
// animation state, bounds and the attachments made at run time. The frame
// number of an instance becomes animation time at the room's speed; posing
// advances the animation by the frames since the last pose.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "port/skeleton/Skeleton.h"

class CDS_List;
class CInstance;
class CSprite;

class CSkeletonAnimation {
 public:
  CSkeletonAnimation();
  ~CSkeletonAnimation() { Free(); }
  CSkeletonAnimation(const CSkeletonAnimation&) = delete;
  CSkeletonAnimation& operator=(const CSkeletonAnimation&) = delete;

  // A ".json" path (of either case): the folder and name are split off and
  // Load reads them, the skeleton under the path's own extension.
  int LoadFromFile(const char* path);
  // From a skeleton sprite's block of the game file: the scrambled JSON
  // text, the scrambled atlas text and the page's PNG image, one after the
  // other; every atlas page takes that image at the given size. 1 on
  // success, 0 when the data is not valid (the reason goes to the console).
  int LoadFromMemory(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength, uint32_t imageLength,
                     int32_t pageWidth, int32_t pageHeight);
  // Reads "<folder><name>.atlas" and "<folder><name><extension>" from the
  // local folder, else the installed folder; 1 on success, 0 on failure.
  int Load(const char* name, const char* folder, const char* extension = ".json");
  void Free();
  bool IsValid() const { return m_pAtlas != nullptr && m_pData != nullptr; }

  void DrawInstance(int32_t frame, uint32_t colour, float x, float y, float xScale, float yScale, float angle,
                    float alpha);
  // Null names: the first animation, the default skin.
  void DrawFrame(const char* animation, const char* skin, int32_t frame, float x, float y, float xScale, float yScale,
                 float angle, uint32_t colour, float alpha);
  void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xScale, float yScale,
                float angle, uint32_t colour, float alpha);
  void DrawCollision(const char* animation, int32_t frame, float x, float y, float xScale, float yScale, float angle);
  void DrawSkeleton(const skel::Skeleton& skeleton, uint32_t colour, float alpha);
  void DrawBounds(const skel::SkeletonBounds& bounds);

  void GetAnimationList(CDS_List* list) const;
  void GetSkinList(CDS_List* list) const;
  void GetSlotList(CDS_List* list) const;

  std::unique_ptr<skel::Atlas> m_pAtlas;
  std::unique_ptr<skel::SkeletonData> m_pData;
  // Unique for the run: instances' skeletons know their data by it.
  uint32_t m_serial;

 private:
  // Draws a temporary pose: f < 0 takes the frame from time.
  void DrawTemporary(const char* animation, const char* skin, bool useTime, float time, int32_t frame, float x,
                     float y, float xScale, float yScale, float angle, uint32_t colour, float alpha, bool collision);
};

class CSkeletonInstance {
 public:
  explicit CSkeletonInstance(CSkeletonAnimation* sprite);
  ~CSkeletonInstance() { Free(); }
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  void Bind(const skel::SkeletonData* data);
  // Poses the skeleton for a frame at a place; with an instance, its other
  // event 58 runs before the world transforms are computed.
  void Pose(int32_t frame, CInstance* instance, float x, float y, float xScale, float yScale, float angle);
  int32_t GetFrameCount() const;
  void CopyFrom(const CSkeletonInstance& other);
  void Free();

  // Animations and skins.
  int SetAnimation(const char* name);
  int SetAnimationExt(const char* name, int32_t track);
  void SetAnimationMix(const char* from, const char* to, float duration);
  void ClearTrack(int32_t track);
  const char* GetAnimation(int32_t track) const;
  float GetAnimationDuration(const char* name) const;
  void SetSkin(const char* name);
  const char* GetSkin() const;

  // Attachments.
  int SetAttachment(const char* slot, const char* attachment);
  const char* GetAttachment(const char* slot) const;
  void CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float xOffset, float yOffset,
                        float xScale, float yScale, float rotation);
  // texture and serial: the hold of a texture the attachment borrows (a
  // sprite's, GR_Texture_Hold); once that texture is freed, the attachment
  // draws nothing, even when a new texture takes its id.
  void AddAttachment(const char* name, const char* pageName, int32_t texture, uint32_t serial, float u, float v,
                     float u2, float v2, float x, float y, float xScale, float yScale, float rotation, float width,
                     float height);

  // Bones through ds_maps: 1 on success, 0 when the bone or the map is missing.
  int GetBoneData(const char* bone, int32_t map) const;
  int SetBoneData(const char* bone, int32_t map);
  int GetBoneState(const char* bone, int32_t map) const;
  int SetBoneState(const char* bone, int32_t map);

  // Geometry, each posed first for (frame, x, y, xScale, yScale, angle).
  struct PoseArgs {
    int32_t frame;
    float x, y, xScale, yScale, angle;
  };
  bool CollidePoint(const PoseArgs& pose, float px, float py);
  bool CollideLine(const PoseArgs& pose, float x1, float y1, float x2, float y2);
  bool CollideRectangle(const PoseArgs& pose, float x1, float y1, float x2, float y2);
  bool CollideEllipse(const PoseArgs& pose, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The other instance's sprite frame (its mask or, without masks, its box).
  bool CollideSpriteMask(const PoseArgs& pose, const CSprite* sprite, int32_t boxLeft, int32_t boxTop,
                         int32_t boxRight, int32_t boxBottom, float ox, float oy, float oxScale, float oyScale,
                         float oangle, int32_t imageIndex);
  bool CollideSkeleton(const PoseArgs& pose, CSkeletonInstance* other, const PoseArgs& otherPose);
  // left, top, right, bottom; false when the last pose had no polygon.
  bool GetBoundingBox(const PoseArgs& pose, int32_t* box);

  CSkeletonAnimation* m_pSprite;
  uint32_t m_spriteSerial;
  int32_t m_frame = 0;
  bool m_drawBounds = false;
  float m_rootScaleX = 1, m_rootScaleY = 1;
  std::vector<std::unique_ptr<skel::Attachment>> m_runtimeAttachments;
  std::vector<std::unique_ptr<skel::Atlas>> m_runtimeAtlases;
  std::unique_ptr<skel::Skeleton> m_pSkeleton;
  skel::SkeletonBounds m_bounds;
  const skel::Animation* m_pCurrentAnimation = nullptr;
  std::unique_ptr<skel::AnimationStateData> m_pMixData;
  std::unique_ptr<skel::AnimationState> m_pState;
  const skel::SkeletonData* m_pData = nullptr;

 private:
  void PoseFor(const PoseArgs& pose) { Pose(pose.frame, nullptr, pose.x, pose.y, pose.xScale, pose.yScale, pose.angle); }
};

// The frame rate of skeleton animation: the room's speed, 30 without a room.
float Skeleton_FrameRate();

// The texts of a skeleton sprite of the game file (its JSON and its atlas)
// are stored scrambled: byte i of a text, counted from the text's start, is
// XORed with (0x5A + i) & 0xFF. The same call scrambles and unscrambles.
void Skeleton_Scramble(uint8_t* text, uint32_t length);

// The instance being drawn with its own sprite and its skeleton state (see
// Instance_SetDrawing): a skeleton sprite drawn then poses that state.
struct SkeletonDrawing {
  CInstance* instance;
  CSkeletonInstance* state;
};
extern SkeletonDrawing g_SkeletonDrawing;
// Sets what raises an instance's skeleton animation event: given by the
// instances, above this area, as the library loads, since posing a skeleton
// fires the instance's event. A program without instances poses none.
void Skeleton_SetEventHook(void (*raise)(CInstance* instance));
