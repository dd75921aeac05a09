// The event numbers: the kinds of an object's event table and the subtypes of
// the "other" event that the runner raises itself, the asynchronous ones
// among them. Each is defined here once, low enough for every area that
// raises or names one (the sound, input, buffer and purchase areas deliver
// asynchronous results; the world performs the events).
#pragma once

#include <cstdint>

// Event kinds: the index into an object's event table.
enum : int32_t {
  eEventCreate = 0,
  eEventDestroy = 1,
  eEventAlarm = 2,
  eEventStep = 3,
  eEventCollision = 4,
  eEventKeyboard = 5,
  eEventMouse = 6,
  eEventOther = 7,
  eEventDraw = 8,
  eEventKeyPress = 9,
  eEventKeyRelease = 10,
  eEventKindCount = 12,
};

// --- Subtypes of the other event -------------------------------------------------
constexpr int32_t kOtherOutsideRoom = 0;
constexpr int32_t kOtherBoundary = 1;
constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherAnimationEnd = 7;
constexpr int32_t kOtherEndOfPath = 8;
constexpr int32_t kOtherNoMoreHealth = 9;
// User event n is subtype 10 + n.
constexpr int32_t kOtherUserFirst = 10;
// Outside view v and boundary view v: these plus v.
constexpr int32_t kOtherOutsideView = 40;
constexpr int32_t kOtherBoundaryView = 50;
// Posing a skeleton raises its instance's animation event.
constexpr int32_t kOtherSkeletonEvent = 58;

// --- Asynchronous subtypes ---------------------------------------------------------
// A result's subtype below the first raises no event.
constexpr int32_t kAsyncEventFirst = 60;
constexpr int32_t kAsyncEventImageLoaded = 60;
constexpr int32_t kAsyncEventSoundLoaded = 61;
constexpr int32_t kAsyncEventHTTP = 62;
constexpr int32_t kAsyncEventDialog = 63;
constexpr int32_t kAsyncEventIAP = 66;
constexpr int32_t kAsyncEventCloud = 67;
constexpr int32_t kAsyncEventNetworking = 68;
constexpr int32_t kAsyncEventSteam = 69;
constexpr int32_t kAsyncEventSocial = 70;
constexpr int32_t kAsyncEventPush = 71;
// Buffer saves and loads, and audio group loads.
constexpr int32_t kAsyncEventSaveLoad = 72;
constexpr int32_t kAsyncEventAudioRecording = 73;
constexpr int32_t kAsyncEventAudioPlayback = 74;
constexpr int32_t kAsyncEventSystem = 75;
