// LightWave envelopes: reading keys and curves, and evaluation against the script's
// transcription of the curve definitions for every shape and behaviour.

#include <cmath>
#include <sstream>

#include "tests/renderer/LWOTestSupport.h"

namespace {

using namespace lwotest;

// Checks evalEnvelope on key lists built by hand and lwGetEnvelope on bytes built by hand or taken
// from a fixture. MakeEnvelope and ScriptValues take the same key_t list, one producing a linked
// envelope and the other asking the script for the expected numbers, so both sides work from
// identical input. Simple line curves are compared with values worked out in place. The last test
// feeds awkward keys and asks only that evaluation finishes, in most cases without a NaN.
class LWOEnvelope : public zxLWOTest {};

// The shape is a four-character id, padded with a blank where needed ("TCB "). The four numbers in
// p go to a key twice: the first three as tension, continuity and bias, and all four as param, so
// one list can describe a key of any shape.
struct key_t {
	float time, value;
	const char *shape;
	float p[4];
};

// An envelope of keys in time order (built by hand, freed with lwFreeEnvelope).
lwEnvelope *MakeEnvelope(const std::vector<key_t> &keys, int before, int after) {
	// The memory comes zeroed, so nkeys starts at 0 and the first key's prev and the last key's
	// next are null without being set.
	lwEnvelope *env = static_cast<lwEnvelope *>(Mem_ClearedAlloc(sizeof(lwEnvelope)));
	env->behavior[0] = before;
	env->behavior[1] = after;
	lwKey *prev = nullptr;
	// Keys are linked in the order given and are not sorted, which lets a test build a list whose
	// times run backwards.
	for (const key_t &k : keys) {
		lwKey *key = static_cast<lwKey *>(Mem_ClearedAlloc(sizeof(lwKey)));
		key->time = k.time;
		key->value = k.value;
		key->shape = Id(k.shape);
		key->tension = k.p[0];
		key->continuity = k.p[1];
		key->bias = k.p[2];
		for (int i = 0; i < 4; i++) {
			key->param[i] = k.p[i];
		}
		key->prev = prev;
		if (prev) {
			prev->next = key;
		} else {
			env->key = key;
		}
		prev = key;
		env->nkeys++;
	}
	return env;
}

// The script's values for the same keys at the times.
std::vector<float> ScriptValues(const std::vector<key_t> &keys, int before, int after, const std::vector<float> &times) {
	std::string spec;
	for (const key_t &k : keys) {
		std::string shape = k.shape;
		for (char &c : shape) {
			// The blank in "TCB " is sent as an underscore. The first key of the shape test
			// becomes "0,1,TCB_,0.300000012,-0.200000003,0.5,0".
			c = c == ' ' ? '_' : c;
		}
		std::ostringstream part;
		part.precision(9);
		part << k.time << "," << k.value << "," << shape << "," << k.p[0] << "," << k.p[1] << "," << k.p[2] << "," << k.p[3];
		spec += (spec.empty() ? "" : ";") + part.str();
	}
	std::ostringstream cmd;
	cmd.precision(9);
	// The quotes keep the semicolons between keys from ending the command in a shell.
	cmd << Script() << "--eval '" << spec << "' " << before << " " << after;
	for (float t : times) {
		cmd << " " << t;
	}
	std::istringstream out(RunCommand(cmd.str()));
	std::vector<float> values;
	float v;
	// Reading stops at the first thing that is not a number, so a script that fails yields too few
	// values; callers have to compare the count before indexing.
	while (out >> v) {
		values.push_back(v);
	}
	return values;
}

TEST_F(LWOEnvelope, TheLineValuesOfTheDefinitionHold) {
	// A line of slope 1 from (0, 0) to (10, 10) makes the answers easy to follow. At 15, offset
	// repeats the 5 and adds the rise of 10, repeat gives 5, and reset gives 0. At 12, oscillate
	// runs back 2 from the end to 8.
	const std::vector<key_t> line = { { 0, 0, "LINE", {} }, { 10, 10, "LINE", {} } };
	const struct {
		int after;
		float time, value;
	} cases[] = { { BEH_CONSTANT, 5, 5 }, { BEH_CONSTANT, 20, 10 }, { BEH_OFFSET, 15, 15 }, { BEH_REPEAT, 15, 5 },
				  { BEH_RESET, 15, 0 }, { BEH_OSCILLATE, 12, 8 }, { BEH_LINEAR, 20, 20 } };
	for (const auto &c : cases) {
		lwEnvelope *env = MakeEnvelope(line, BEH_CONSTANT, c.after);
		EXPECT_NEAR(evalEnvelope(env, c.time), c.value, 1e-5) << "behaviour " << c.after << " at " << c.time;
		lwFreeEnvelope(env);
	}
	// Odd ranges of an oscillation take the range's length less the mapped time, so keys
	// that start after 0 are read before their first key; even ranges repeat.
	lwEnvelope *late = MakeEnvelope({ { 10, 0, "LINE", {} }, { 20, 10, "LINE", {} } }, BEH_OSCILLATE, BEH_OSCILLATE);
	// Both keys lie on value = time - 10, so time -2 reads -12. In the same way 32 maps to 12 and
	// reads 2, and 7 ends at time -7 and reads -17.
	EXPECT_NEAR(evalEnvelope(late, 22), -12, 1e-4) << "mapped 12, one range: time -2";
	EXPECT_NEAR(evalEnvelope(late, 32), 2, 1e-4) << "mapped 12, two ranges";
	EXPECT_NEAR(evalEnvelope(late, 7), -17, 1e-4) << "mapped 17, one range back: time -7";
	lwFreeEnvelope(late);
	EXPECT_EQ(evalEnvelope(nullptr, 1), 0.0f);
	// Reset would give 0 outside the keys; the 7 shows that a single key is dealt with before the
	// behaviours are looked at.
	lwEnvelope *one = MakeEnvelope({ { 3, 7, "TCB ", {} } }, BEH_RESET, BEH_RESET);
	EXPECT_EQ(evalEnvelope(one, -100), 7.0f) << "one key is its value everywhere";
	lwFreeEnvelope(one);
}

TEST_F(LWOEnvelope, EveryShapeAndBehaviourMatchesTheTranscription) {
	// The times fall before the first key, on keys (0, 1, 2.2, 4), between them, and after the
	// last by less and by more than one range.
	const std::vector<float> times = { -13.7f, -4.5f, -1, 0, 0.3f, 1, 1.5f, 2.2f, 3, 3.9f, 4, 5.5f, 9.25f, 31 };
	const char *shapes[] = { "TCB ", "HERM", "BEZI", "BEZ2", "LINE", "STEP", "ZZZZ" };
	for (const char *shape : shapes) {
		// Every key of the shape under test, after a first key of each other kind.
		const std::vector<key_t> keys = {
			{ 0, 1, "TCB ", { 0.3f, -0.2f, 0.5f, 0 } },
			{ 1, 3, shape, { 0.4f, 0.6f, -0.3f, 0.8f } },
			{ 2.2f, -1, "BEZ2", { -0.3f, 0.5f, 0.4f, -0.7f } },
			{ 4, 2, shape, { -0.2f, 0.1f, 0.25f, 1.5f } },
		};
		for (int before = 0; before <= 6; before++) {
			// Seven pairs put each number from 0 to 6 once on either side, for example 5 before
			// with 0 after.
			const int after = (before + 2) % 7;
			lwEnvelope *env = MakeEnvelope(keys, before, after);
			const std::vector<float> want = ScriptValues(keys, before, after, times);
			// Also guards the loop below, which reads want at every index of times.
			ASSERT_EQ(want.size(), times.size()) << "the script gave no values";
			for (size_t i = 0; i < times.size(); i++) {
				const float got = evalEnvelope(env, times[i]);
				// The tolerance grows with the value: for an expected 10 it is 0.002 * 11 = 0.022.
				EXPECT_NEAR(got, want[i], 2e-3f * (1 + std::fabs(want[i])))
					<< "shape '" << shape << "' behaviours " << before << "/" << after << " at " << times[i];
			}
			lwFreeEnvelope(env);
		}
	}
}

TEST_F(LWOEnvelope, TheObjectsEnvelopeReadsAndEvaluatesAsTheScriptSays) {
	lwObject *obj = Load(Fixture("panel.lwo"));
	ASSERT_NE(obj, nullptr);
	lwEnvelope *env = obj->env;
	ASSERT_NE(env, nullptr);
	EXPECT_EQ(env->index, 1);
	EXPECT_EQ(env->type, 0x0301);
	EXPECT_STREQ(env->name, "Position.X");
	EXPECT_EQ(env->behavior[0], BEH_OSCILLATE);
	EXPECT_EQ(env->behavior[1], BEH_OFFSET);
	ASSERT_EQ(env->nkeys, 4);
	EXPECT_FLOAT_EQ(env->key->tension, 0.2f);
	EXPECT_FLOAT_EQ(env->key->bias, -0.3f);
	EXPECT_EQ(env->key->next->shape, Id("BEZ2"));
	EXPECT_FLOAT_EQ(env->key->next->param[3], 1.0f);
	EXPECT_EQ(lwFindEnvelope(obj->env, 1), env);
	EXPECT_EQ(lwFindEnvelope(obj->env, 2), nullptr);
	int checked = 0;
	for (const auto &w : Oracle("panel.lwo")) {
		if (!w.empty() && w[0] == "env") {
			const float t = std::stof(w[2]), want = std::stof(w[3]);
			EXPECT_NEAR(evalEnvelope(env, t), want, 2e-3f * (1 + std::fabs(want))) << "at " << t;
			checked++;
		}
	}
	// Without this, an oracle that printed no envelope lines would let the test pass unchecked.
	EXPECT_GT(checked, 10);
	lwFreeObject(obj);
}

TEST_F(LWOEnvelope, KeysAtEqualTimesGoAfterAndCurvesNeedAKey) {
	// The keys arrive with times 1, 0, 1 and values 5, 2, 7. Insertion by time must leave 2, 5, 7.
	const std::string key = Sub("KEY ", F4s({ 1, 5 })) + Sub("KEY ", F4s({ 0, 2 })) + Sub("KEY ", F4s({ 1, 7 })) +
							Sub("SPAN", "STEP");
	memFile_t m(VX(4) + key + Sub("CHAN", S0("filter") + U2(1) + "zz"));
	// The readers share one byte counter, and after a failed read it holds an error mark under
	// which nothing more is read. It is cleared before each envelope.
	set_flen(0);
	lwEnvelope *env = lwGetEnvelope(&m.file, static_cast<int>(m.bytes.size()));
	ASSERT_NE(env, nullptr);
	ASSERT_EQ(env->nkeys, 3);
	EXPECT_FLOAT_EQ(env->key->value, 2);
	EXPECT_FLOAT_EQ(env->key->next->value, 5);
	EXPECT_FLOAT_EQ(env->key->next->next->value, 7) << "inserted after the key of the same time";
	EXPECT_EQ(env->key->next->next->shape, Id("STEP")) << "the curve is the last key read's";
	ASSERT_EQ(env->ncfilters, 1);
	EXPECT_STREQ(env->cfilter->name, "filter");
	lwFreeEnvelope(env);

	// The curve comes before any key, so there is nothing to attach it to and the whole envelope
	// is refused, valid keys after it included.
	memFile_t span(VX(1) + Sub("SPAN", "TCB " + F4s({ 0, 0, 0 })) + key);
	set_flen(0);
	EXPECT_EQ(lwGetEnvelope(&span.file, static_cast<int>(span.bytes.size())), nullptr);
}

TEST_F(LWOEnvelope, EvaluationEndsOnAnyKeys) {
	// Times that go backwards across a BEZ2 segment, a zero-length range, and huge times.
	const std::vector<key_t> backwards = { { 5, 0, "BEZ2", { 0, 0, -40, 1 } }, { 1, 4, "BEZ2", { 30, 2, 0, 0 } } };
	// 77 is none of the behaviours, so times after the last key take whatever path an unknown
	// number gets.
	lwEnvelope *env = MakeEnvelope(backwards, BEH_REPEAT, 77);
	for (float t : { -1e30f, 0.0f, 2.0f, 3.0f, 4.9f, 1e30f }) {
		EXPECT_FALSE(std::isnan(evalEnvelope(env, t))) << t;
	}
	lwFreeEnvelope(env);
	const std::vector<key_t> same = { { 2, 1, "LINE", {} }, { 2, 3, "LINE", {} } };
	for (int b = 0; b <= 5; b++) {
		env = MakeEnvelope(same, b, b);
		// The results are ignored on purpose: with both keys at time 2 the range is zero, and
		// returning at all is what is tested.
		evalEnvelope(env, 1);
		evalEnvelope(env, 3);
		lwFreeEnvelope(env);
	}
	const std::vector<key_t> wide = { { 0, 0, "LINE", {} }, { 1e-3f, 1, "LINE", {} } };
	env = MakeEnvelope(wide, BEH_OFFSET, BEH_OSCILLATE);
	// The range is 0.001, so 3e12 lies about 3e15 ranges away, far more than a 32-bit integer can
	// count.
	EXPECT_FALSE(std::isnan(evalEnvelope(env, 3e12f)));
	EXPECT_FALSE(std::isnan(evalEnvelope(env, -3e12f)));
	lwFreeEnvelope(env);
}

} // namespace
