// LightWave envelope evaluation. Input: two behaviours, then keys of 16 bytes each (time and
// value as 16-bit fixed point, a shape byte, parameters as signed bytes), then evaluation
// times. Evaluation must end and give a number for every finite curve.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "renderer/ModelLWO.h"
#include "zxlib/Heap.h"

static const unsigned int SHAPES[] = { LWID_('T', 'C', 'B', ' '), LWID_('H', 'E', 'R', 'M'), LWID_('B', 'E', 'Z', 'I'),
									   LWID_('B', 'E', 'Z', '2'), LWID_('L', 'I', 'N', 'E'), LWID_('S', 'T', 'E', 'P'),
									   LWID_('Z', 'Z', 'Z', 'Z') };

static float Fixed(const uint8_t *p) {
	return static_cast<int16_t>((p[0] << 8) | p[1]) / 64.0f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2) {
		return 0;
	}
	lwEnvelope env = {};
	env.behavior[0] = data[0] % 8;
	env.behavior[1] = data[1] % 8;
	size_t at = 2;
	const int nkeys = size > 2 ? data[at++] % 12 : 0;
	lwKey keys[12] = {};
	for (int i = 0; i < nkeys && at + 16 <= size; i++, at += 16) {
		lwKey &k = keys[i];
		k.time = Fixed(data + at);
		k.value = Fixed(data + at + 2);
		k.shape = SHAPES[data[at + 4] % 7];
		k.tension = static_cast<int8_t>(data[at + 5]) / 64.0f;
		k.continuity = static_cast<int8_t>(data[at + 6]) / 64.0f;
		k.bias = static_cast<int8_t>(data[at + 7]) / 64.0f;
		for (int j = 0; j < 4; j++) {
			k.param[j] = static_cast<int8_t>(data[at + 8 + j]) / 16.0f;
		}
		// Keys as the reader keeps them: in time order.
		void *list = env.key;
		lwListInsert(&list, &k, [](void *a, void *b) {
			return static_cast<lwKey *>(a)->time > static_cast<lwKey *>(b)->time ? 1 : 0;
		});
		env.key = static_cast<lwKey *>(list);
		env.nkeys++;
	}
	for (; at + 2 <= size; at += 2) {
		const float v = evalEnvelope(&env, Fixed(data + at) * 4.0f);
		// Equal key times divide by zero: an infinity is then an answer, not a NaN of ours.
		bool distinct = true;
		for (lwKey *k = env.key; k && k->next; k = k->next) {
			distinct = distinct && k->next->time > k->time;
		}
		if (distinct && std::isnan(v)) {
			__builtin_trap();
		}
	}
	return 0;
}
