// What every query shares: the handle checks (with and without a model table) and no
// heap use while querying.

#include "tests/cm/CollisionTestSupport.h"

#include <cstring>

#include "zxlib/Heap.h"
#include "zxlib/math/Angles.h"

#if defined(__SANITIZE_ADDRESS__)
#define NORV_COUNT_HEAP_CALLS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang's check sits in an #if of its own because a preprocessor without __has_feature cannot
// parse the call, even behind a defined() in the same condition.
#define NORV_COUNT_HEAP_CALLS 1
#endif
#endif
#ifdef NORV_COUNT_HEAP_CALLS
// The sanitizer runtime's hooks on every allocation and release of the process.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
														 void (*freeHook)(const volatile void *));
#endif

namespace cmtest {
namespace {

#ifdef NORV_COUNT_HEAP_CALLS
// Every allocation of the process, counted while enabled.
volatile bool countHeapCalls = false;
volatile int heapCalls = 0;
void MallocHook(const volatile void *, size_t) {
	// The hooks stay installed once set, so this flag limits the count to the query loop and
	// leaves out what the test framework allocates around it.
	if (countHeapCalls) {
		heapCalls = heapCalls + 1;
	}
}
void FreeHook(const volatile void *) {
	if (countHeapCalls) {
		heapCalls = heapCalls + 1;
	}
}
#endif

class CollisionQueries : public CollisionTest {
protected:
	struct Results {
		trace_t translation, rotation, still;
		int contents, contacts;
	};

	// One of each query on the given handle.
	Results Query(cmHandle_t handle) {
		const zxTraceModel box = BoxTrm(8);
		Results r;
		// The non-zero fill makes an all-zero trace proof that the query wrote it, not luck with
		// the stack.
		memset(&r, 0x5a, sizeof(r));
		cm.Translation(&r.translation, zxVec3(0, 0, 0), zxVec3(10, 0, 0), &box, mat3_identity, -1, handle, vec3_origin,
					   mat3_identity);
		cm.Rotation(&r.rotation, zxVec3(0, 0, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), 30.0f), &box, mat3_identity,
					-1, handle, vec3_origin, mat3_identity);
		// On a bad handle a turn of 0 degrees reports as Rotation, while the 30 degree turn above
		// reports as Rotation180.
		cm.Rotation(&r.still, zxVec3(0, 0, 0), zxRotation(vec3_origin, zxVec3(0, 0, 1), 0.0f), &box, mat3_identity, -1,
					handle, vec3_origin, mat3_identity);
		r.contents = cm.Contents(zxVec3(0, 0, 0), &box, mat3_identity, -1, handle, vec3_origin, mat3_identity);
		contactInfo_t contacts[4];
		// Contacts reports a bad handle under Translation's name, hence the second Translation
		// line that ends the expected texts.
		r.contacts = cm.Contacts(contacts, 4, zxVec3(0, 0, 0), zxVec6(1, 0, 0, 0, 0, 0), 10.0f, &box, mat3_identity,
								 -1, handle, vec3_origin, mat3_identity);
		return r;
	}

	// Compares raw bytes, padding included, so a query has to clear the whole struct and not just
	// its fields.
	static bool AllZero(const trace_t &tr) {
		static const trace_t zero = {};
		return memcmp(&tr, &zero, sizeof(tr)) == 0;
	}
};

TEST_F(CollisionQueries, InvalidHandles) {
	// One line per call in Query, in the same order; reordering the calls there breaks both texts.
	const std::string handleMessages = "zxCollisionModelManagerLocal::Translation: invalid model handle\n"
									   "zxCollisionModelManagerLocal::Rotation180: invalid model handle\n"
									   "zxCollisionModelManagerLocal::Rotation: invalid model handle\n"
									   "zxCollisionModelManagerLocal::Contents: invalid model handle\n"
									   "zxCollisionModelManagerLocal::Translation: invalid model handle\n";
	const std::string modelMessages = "zxCollisionModelManagerLocal::Translation: invalid model\n"
									  "zxCollisionModelManagerLocal::Rotation180: invalid model\n"
									  "zxCollisionModelManagerLocal::Rotation: invalid model\n"
									  "zxCollisionModelManagerLocal::Contents: invalid model\n"
									  "zxCollisionModelManagerLocal::Translation: invalid model\n";
	struct Case {
		const char *name;
		bool loaded;
		cmHandle_t handle;
		const std::string &messages;
	};
	const Case cases[] = {
		// before a map there is no table: handle 0 passes the range test but names nothing
		{ "no table", false, 0, modelMessages },
		{ "negative", true, -1, handleMessages },
		{ "above the trace-model slot", true, MAX_SUBMODELS + 1, handleMessages },
		{ "empty slot", true, 5, modelMessages },
		{ "freed map", true, 0, modelMessages },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case starts without a map, so the first has no table and later ones do not inherit
		// a world.
		cm.FreeMap();
		if (c.loaded) {
			LoadWorld({ Box(zxVec3(-64, -64, -64), zxVec3(64, 64, 64)) });
			// Handle 0 was valid a moment ago; after the release it must fail just as it does
			// before any map is loaded.
			if (std::string(c.name) == "freed map") {
				cm.FreeMap();
			}
		}
		// Drops what loading and freeing printed, leaving only the query messages to compare.
		host.Reset();
		const Results r = Query(c.handle);
		EXPECT_EQ(Printed(), c.messages);
		EXPECT_TRUE(AllZero(r.translation));
		EXPECT_TRUE(AllZero(r.rotation));
		EXPECT_TRUE(AllZero(r.still));
		EXPECT_EQ(r.contents, 0);
		EXPECT_EQ(r.contacts, 0);
	}
}

TEST_F(CollisionQueries, TraceModelSlotIsQueried) {
	// The world's only brush starts at 1000 on each axis, so a hit near the origin can only come
	// from the trace-model slot.
	LoadWorld({ Box(zxVec3(1000, 1000, 1000), zxVec3(1064, 1064, 1064)) });
	const cmHandle_t handle = cm.SetupTrmModel(BoxTrm(32), nullptr);
	ASSERT_EQ(handle, TRACE_MODEL_HANDLE);
	host.Reset();
	const Results r = Query(handle);
	EXPECT_EQ(Printed(), "");
	// its polygons and brush hold every contents bit
	EXPECT_EQ(r.contents, -1);
	// The box of half-size 8 stands inside the one of half-size 32, so a turn of 0 degrees reports
	// a blocked position.
	EXPECT_EQ(r.still.fraction, 0.0f);
	// a point moving out of the convex model is not stopped; one moving in is
	trace_t tr;
	// From x = -100 the face at x = -32 is 68 units away and the stop comes 0.25 before it: a
	// fraction of about 0.6775.
	cm.Translation(&tr, zxVec3(-100, 0, 0), zxVec3(0, 0, 0), nullptr, mat3_identity, -1, handle, vec3_origin,
				   mat3_identity);
	EXPECT_NEAR(tr.fraction * 100.0f, 68.0f - 0.25f, 0.01f);
}

TEST_F(CollisionQueries, NoHeapUseInMixedQueries) {
	LoadScriptMap("script_mixed0");
	const int numModels = cm.GetNumModels();
	// The loop computes i % (numModels - 1), which would divide by zero if the map held the world
	// alone.
	ASSERT_GT(numModels, 1);
	const zxTraceModel box = BoxTrm(12);
	zxTraceModel octahedron;
	octahedron.SetupOctahedron(10.0f);
	const zxTraceModel cylinder(zxBounds(zxVec3(-8, -8, -20), zxVec3(8, 8, 20)), 8);
	const zxVec3 square[4] = { zxVec3(-8, -8, 0), zxVec3(8, -8, 0), zxVec3(8, 8, 0), zxVec3(-8, 8, 0) };
	zxTraceModel flat;
	flat.SetupPolygon(square, 4);
	const zxTraceModel *shapes[] = { nullptr, &box, &octahedron, &cylinder, &flat };
	unsigned int seed = 29;
	// The multiply and add wrap as unsigned arithmetic; the upper 24 bits, which a float holds
	// exactly, are divided by 2^24 and scaled to the range from lo to hi.
	auto random = [&seed](float lo, float hi) {
		seed = seed * 1664525u + 1013904223u;
		return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
	};
	auto point = [&random]() { return zxVec3(random(-480, 480), random(-480, 480), random(-480, 480)); };
	contactInfo_t contacts[8];
	int hits = 0;

	memoryStats_t allocsBefore, freesBefore, allocsAfter, freesAfter;
	Mem_GetFrameStats(allocsBefore, freesBefore);
#ifdef NORV_COUNT_HEAP_CALLS
	static bool installed = false;
	// Installing again when the test is repeated in one process would count every call twice.
	if (!installed) {
		__sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
		installed = true;
	}
	heapCalls = 0;
	// Switched on last, after the shapes and the map have done their own allocating.
	countHeapCalls = true;
#endif
	for (int i = 0; i < 10000; i++) {
		const zxTraceModel *trm = shapes[i % 5];
		// Every seventh query goes to a submodel, never to 0: with 4 models, i = 7 gives 1 + 7 % 3
		// = 2.
		const cmHandle_t model = (i % 7 == 0) ? 1 + i % (numModels - 1) : 0;
		const zxMat3 trmAxis = (i % 3 == 0) ? mat3_identity : zxAngles(random(-180, 180), random(-180, 180), 0).ToMat3();
		const zxVec3 start = point();
		trace_t tr;
		// Each kind of query runs for five values of i in a row, so it meets all five shapes: i =
		// 5 to 9 are rotations with shapes 0 to 4.
		switch ((i / 5) % 4) {
		case 0: {
			const zxVec3 end = start + zxVec3(random(-300, 300), random(-300, 300), random(-300, 300));
			cm.Translation(&tr, start, end, trm, trmAxis, -1, model, vec3_origin, mat3_identity);
			break;
		}
		case 1: {
			// A z of at least 0.1 keeps the vector away from zero length, which could not be
			// normalized.
			zxVec3 axis(random(-1, 1), random(-1, 1), random(0.1f, 1));
			axis.Normalize();
			const zxRotation rotation(start + zxVec3(random(-40, 40), random(-40, 40), 0), axis, random(-400, 400));
			cm.Rotation(&tr, start, rotation, trm, trmAxis, -1, model, vec3_origin, mat3_identity);
			break;
		}
		case 2:
			// Contents fills no trace, so its answer is turned into a fraction for the hit count
			// below.
			tr.fraction = cm.Contents(start, trm, trmAxis, -1, model, vec3_origin, mat3_identity) ? 0.0f : 1.0f;
			break;
		default:
			cm.Contacts(contacts, 8, start, zxVec6(0, 0, -1, 0, 0, 0), random(1, 16), trm, trmAxis, -1, model,
						zxVec3(5, -3, 2), zxAngles(0, 30, 0).ToMat3());
			// Contacts are not counted as hits, but tr is otherwise unset here and is read after
			// the switch.
			tr.fraction = 1.0f;
			break;
		}
		hits += tr.fraction < 1.0f;
	}
#ifdef NORV_COUNT_HEAP_CALLS
	// Must come before the first EXPECT, since assertions and the Printed() string may allocate.
	countHeapCalls = false;
	EXPECT_EQ(heapCalls, 0);
#endif
	Mem_GetFrameStats(allocsAfter, freesAfter);
	EXPECT_EQ(allocsAfter.num, allocsBefore.num);
	EXPECT_EQ(allocsAfter.totalSize, allocsBefore.totalSize);
	EXPECT_EQ(freesAfter.num, freesBefore.num);
	// A rejected handle would return early and prove nothing about the heap.
	EXPECT_EQ(Printed().find("invalid"), std::string::npos);
	// the queries did meet the map
	EXPECT_GT(hits, 100);
}

} // namespace
} // namespace cmtest
