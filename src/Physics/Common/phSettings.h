#pragma once
// The engine's scalar types, fixed tuning constants and memory hooks. Every
// constant is a float32 computed once from its parts, so each build and
// machine sees the same bits.
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "core/assert.h"

typedef signed char int8;
typedef signed short int16;
typedef signed int int32;
typedef unsigned char uint8;
typedef unsigned short uint16;
typedef unsigned int uint32;
typedef float float32;

constexpr float32 ph_maxFloat = FLT_MAX;
constexpr float32 ph_epsilon = FLT_EPSILON;
constexpr float32 ph_pi = 3.14159265359f;

// Collision
constexpr int32 ph_maxManifoldPoints = 2;
constexpr int32 ph_maxPolygonVertices = 8;
constexpr float32 ph_aabbExtension = 0.1f;
constexpr float32 ph_aabbMultiplier = 2.0f;
constexpr float32 ph_linearSlop = 0.005f;
constexpr float32 ph_angularSlop = (2.0f / 180.0f) * ph_pi;
constexpr float32 ph_polygonRadius = 2.0f * ph_linearSlop;
constexpr int32 ph_maxSubSteps = 8;

// Dynamics
constexpr int32 ph_maxTOIContacts = 32;
constexpr float32 ph_velocityThreshold = 1.0f;
constexpr float32 ph_maxLinearCorrection = 0.2f;
constexpr float32 ph_maxAngularCorrection = (8.0f / 180.0f) * ph_pi;
constexpr float32 ph_maxTranslation = 2.0f;
constexpr float32 ph_maxTranslationSquared = ph_maxTranslation * ph_maxTranslation;
constexpr float32 ph_maxRotation = 0.5f * ph_pi;
constexpr float32 ph_maxRotationSquared = ph_maxRotation * ph_maxRotation;
constexpr float32 ph_baumgarte = 0.2f;
constexpr float32 ph_toiBaumgarte = 0.75f;

// Sleep
constexpr float32 ph_timeToSleep = 0.5f;
constexpr float32 ph_linearSleepTolerance = 0.01f;
constexpr float32 ph_angularSleepTolerance = (2.0f / 180.0f) * ph_pi;

// Memory hooks. The engine declares them; the simulation defines them so
// that everything the engine keeps lies in memory it can snapshot.
// phAlloc returns zero-filled memory aligned to 8 bytes and never null;
// phFree never receives null.
void* phAlloc(int32 size);
void phFree(void* mem);
// Marks how much of a block from phAlloc may have been written: its bytes
// from `used` on are zero and stay untouched until a later mark moves past
// them, so a snapshot may skip them. A new block counts as written whole.
void phMarkUsed(void* mem, int32 used);

// An assertion whose message is the given text: where a condition uses
// named constants, the message spells it the way the engine's reference
// messages do (with the constants' values).
#define phAssertAs(cond, text) ((cond) ? (void)0 : assert_failed(text, __FILE__, __LINE__))

// One formatted line on the info stream (debug dumps only).
void phLog(const char* string, ...);
