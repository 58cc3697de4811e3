// The sound's portal walk. Input: a small area graph, then positions and a distance:
//   1 byte       areas, 1 + b % 12
//   6 bytes      per area: its box, each value a signed byte × 32 units (each axis sorted)
//   1 byte       portals, b % (areas + 4): the graph has few cycles, as maps do
//   per portal   its two areas (b % (areas + 1): one past the last is outside the world),
//                its point count (b % 7), each point 3 signed bytes × 32, its blocking bits
//   12 bytes     the listener and the emitter, 3 little-endian int16 units each
//   4 bytes      the sound's maximum distance (metres), a raw float
//   then         further emitter positions, 6 bytes each, walked from in turn
// Each position is spatialized as the mixer's update would; for a listener inside an area the
// distance found never exceeds the sound's bound unless it is the straight one.

#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz/support/FuzzSound.h"
#include "tests/support/PortalRenderWorld.h"

namespace {
// A coarse coordinate: a signed byte × 32 units.
float Coarse(zxCallReader &in) {
	return static_cast<float>(static_cast<int8_t>(in.Byte())) * 32.0f;
}
zxVec3 Position(zxCallReader &in) {
	zxVec3 v;
	for (int i = 0; i < 3; i++) {
		const uint16_t lo = in.Byte(), hi = in.Byte();
		v[i] = static_cast<float>(static_cast<int16_t>(lo | (hi << 8)));
	}
	return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	FuzzStartSound();
	zxCallReader in(data, size);
	zxPortalRenderWorld rooms;
	const int areas = 1 + in.Byte() % 12;
	for (int a = 0; a < areas; a++) {
		zxVec3 lo, hi;
		for (int i = 0; i < 3; i++) {
			lo[i] = Coarse(in);
		}
		for (int i = 0; i < 3; i++) {
			hi[i] = Coarse(in);
			if (hi[i] < lo[i]) {
				std::swap(lo[i], hi[i]);
			}
		}
		rooms.AddArea(zxBounds(lo, hi));
	}
	const int portals = in.Byte() % (areas + 4);
	for (int p = 0; p < portals; p++) {
		const int a = in.Byte() % (areas + 1), b = in.Byte() % (areas + 1);
		std::vector<zxVec3> points(in.Byte() % 7);
		for (zxVec3 &point : points) {
			point.x = Coarse(in);
			point.y = Coarse(in);
			point.z = Coarse(in);
		}
		rooms.AddPortal(a, b, points, in.Byte() & PS_BLOCK_ALL);
	}

	zxSoundWorldLocal world;
	world.Init(&rooms);
	const zxVec3 listener = Position(in);
	world.listenerQU = listener;
	world.listenerPos = listener * 0.0254f;
	world.listenerArea = rooms.PointInArea(listener);
	zxSoundEmitterLocal *e = world.AllocLocalSoundEmitter();
	e->origin = Position(in);
	const float maxDistance = in.Float();
	zxSoundChannel &chan = e->channels[0];
	chan.triggerState = true;
	chan.parms.maxDistance = maxDistance;
	for (int walk = 0; walk < 8; walk++) {
		e->Spatialize(world.listenerPos, world.listenerArea, &rooms);
		// A listener outside every area hears nothing, its sounds left at the walk's bound.
		if (world.listenerArea != -1 && std::isfinite(maxDistance) && std::isfinite(e->distance) &&
			e->distance > std::max(e->realDistance, maxDistance) * 1.001f + 0.001f) {
			__builtin_trap();
		}
		if (!in.More(6)) {
			break;
		}
		e->origin = Position(in);
	}
	chan.triggerState = false;
	world.ClearAllSoundEmitters();
	return 0;
}
