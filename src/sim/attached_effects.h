// Attached effects and debris. Some effects belong to a model that already exists: lights on a
// tower, a ship or a light object, the tracers of a gun, a rotating radar or beacon, a carrier's
// landing aid, the approach lights of a runway, a bird's wings. They take an EffectInstance from
// pool 9 (tracers) or pool 11 (everything else) and hang it on the owner's own draw-callback
// field, so the renderer calls it whenever it draws the owner; an owner has at most one (every
// attach detaches first), and when pool 11 is used up an attach does nothing. Rubble, wrecks
// and craters are pooled models without a callback that stay until their entry comes round
// again; flares fly on their own.
//
// What the owner models must carry (the content's rules):
// - light points: the vertices of polygon group 100 (consecutive), else all the model's
//   vertices; their colour is the colour of the model's root polygon;
// - runway lights: a root polygon whose vertices 0 and 1 are the two corners of the near end and
//   vertex 3 the far end of the first edge;
// - landing aid: polygon group 110, whose first polygon's first vertex is the aid's base and its
//   second the far end of the aid's axis (the ball and the datum lights stand along it);
// - approach lights: groups 100, 101 and 102, six consecutive vertices each from the group's
//   first; they are seen from within 45 degrees of the direction from group 101's first vertex
//   to group 100's, so group 100 lies farther out on the approach; the model must be drawn (not
//   hidden) for its lights to be;
// - rotating part: group 100 (at most 18 of its vertices turn about the model's vertical);
// - bird wings: vertices 1, 3, 5, 7, 9 and 11 flap, and an orientation record.
// The rotating part and the wings are moved by the simulation step, from the step number alone.
#pragma once

#include <cstdint>

#include "sim/effects.h"

struct Model;

// The record of pool 9 or 11 taken for the owner (free records scanned from the last), or null.
EffectInstance* AttachEffectState(int32_t pool, Model* owner, EffectKind kind);
// Frees the owner's record and clears its draw-callback field.
void DetachEffectState(int32_t pool, Model* owner);

// The gun's tracers. The weapon rack keeps its 32 rounds in the gun model's vertices (positions
// in world units, then their velocities); a position of height 0 is no round.
void SetTracerEffect(Model* gun, int32_t on);
// A flare of its own pool model, falling and slowing from `velocity` for 60 steps.
void StartFlare(const Vector3& point, const Vector3& velocity);
// kind 1: steady lights at night only, 2: steady lights, 3: one light running along the points,
// 4: a strobe every 32 steps; any other kind only detaches.
void AttachLightPoints(Model* model, int32_t kind);
// Edge lights along a runway at night; bar mode 0 a green threshold bar at the near end, 2 a red
// one at the far end, any other none.
void SetRunwayLights(Model* runway, int32_t barMode, int32_t on);
// The ship's landing aid: datum lights and the ball the pilot flies.
void SetLandingAid(Model* ship, int32_t on);
// Approach lights that show red below the glide angle and white above it.
void SetApproachLights(Model* lights, int32_t on);
// Group 100 turns 8 degrees a step; with `blink` a red light flashes above the model.
void SetRotatingPart(Model* model, int32_t blink, int32_t on);
void SetBirdWings(Model* bird, int32_t on);

// The destroyed model is hidden and leaves the collision grid; rubble (a wreck) fitted to its
// size takes its place.
void ReplaceWithRubble(Model* model);
void ReplaceWithWreck(Model* model);
// A crater of the size (nothing below 120), flat on the ground and filed in the collision grid.
void PlaceCrater(const Vector3& point, int32_t size);

// True when the minute of the day counts as night for lights (05:45 and 18:15 included).
bool IsNightForLights(uint32_t minuteOfDay);
