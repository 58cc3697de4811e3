// Particle declarations on fixture files: stage keywords, faults, write-back against a
// hand-written file, and generation against the independent Python reference.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/DeclParticle.h"
#include "framework/DeclTable.h"
#include "framework/StandIns.h"
#include "renderer/Material.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "zxlib/math/Angles.h"

namespace {

// Runs particle declarations from small texts through parsing, writing back and particle
// generation. Start brings up the declaration system on files given as strings, and Particle then
// finds a declaration by name and has it parsed. Write-back tests rebuild the text from the
// stages, invalidate the declaration and parse it again to compare both states. Generation tests
// send each stage and its inputs as a line of numbers to a Python script and compare its vertices
// with those of CreateParticle. This first text sets nearly all keywords in one stage and leaves
// the second mostly to defaults.
const char *const SmokeText = "particle smoke {\n"
							  "\tdepthHack 0.25\n"
							  "\t{\n"
							  "\t\tcount 12\n\t\tmaterial textures/smoke\n\t\tanimationFrames 4\n\t\ttime 2\n"
							  "\t\tcycles 3\n\t\tdeadTime 0.5\n\t\tbunching 0.5\n"
							  "\t\tdistribution cylinder 4 5 6 0.5\n\t\tdirection outward 2\n"
							  "\t\torientation aimed 2 0.25\n\t\tcustomPath helix 1 2 3 4 5\n"
							  "\t\tentityColor 1\n\t\tspeed -20 to 30\n\t\tsize 2\n\t\taspect 1 to 2 with 7\n"
							  "\t\trotation 0 to 90\n\t\tangle 45\n\t\trandomDistribution 0\n"
							  "\t\tboundsExpansion 3\n\t\tfadeIn 0.2\n\t\tfadeOut 0.3\n\t\tfadeIndex 0.1\n"
							  "\t\tcolor 1 0.5 0.25 1\n\t\tfadeColor 0 0 0 0.5\n\t\toffset 1 -2 3\n"
							  "\t\tgravity world -4\n\t\tlowSkippable 1\n"
							  "\t}\n"
							  "\t{\n\t\tdistribution rect -1 2 3\n\t\tcustomPath drip 10\n\t}\n"
							  "}\n";

class ParticleTest : public zxFrameworkTest {
protected:
	// The declaration system has to run before the folder can be registered, and the folder has to
	// be registered before Particle can find anything in the .prt files. Call it before any
	// lookup.
	void Start(const zxDeclFiles &files) {
		decls.reset(new zxRunningDecls(files));
		declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
	}
	// The declarations go first, while the base fixture is still up.
	void TearDown() override {
		decls.reset();
		zxFrameworkTest::TearDown();
	}
	// An unknown name gives a defaulted declaration rather than null, so callers can use the
	// result directly and check its state. The const is cast away because write-back needs to call
	// RebuildTextSource, Invalidate and Save.
	static zxDeclParticle *Particle(const char *name) {
		return const_cast<zxDeclParticle *>(
			static_cast<const zxDeclParticle *>(declManager->FindType(DECL_PARTICLE, name)));
	}
	static std::string Text(const zxDecl *d) { return zxDeclText(d); }
	static std::string ReadFile(const std::string &path) { return zxReadWholeFile(path); }
	// Printed keeps the output of the whole test, so a warning can still be found after later
	// declarations have been parsed.
	bool Warned(const std::string &text) const { return Printed().find(text) != std::string::npos; }

	// Owns the running declaration system and, through fs, the directory its files lie in. It is
	// empty until Start.
	std::unique_ptr<zxRunningDecls> decls;
};

// Every field the text can carry, for comparing a stage with its read-back.
std::string Fields(const zxParticleStage &s) {
	// Numbers are printed with the stream's default six significant digits, so two stages with
	// equal strings agree to that precision, not bit for bit. The order is free as long as both
	// sides come from this function.
	std::ostringstream o;
	o << (s.material ? s.material->GetName() : "-") << ' ' << s.totalParticles << ' ' << s.cycles << ' '
	  << s.cycleMsec << ' ' << s.spawnBunching << ' ' << s.particleLife << ' ' << s.timeOffset << ' ' << s.deadTime
	  << ' ' << s.distributionType << ' ' << s.directionType << ' ' << s.orientation << ' ' << s.customPathType;
	const float *arrays[] = { s.distributionParms, s.directionParms, s.orientationParms };
	for (const float *a : arrays) {
		for (int i = 0; i < 4; i++) {
			o << ' ' << a[i];
		}
	}
	for (float p : s.customPathParms) {
		o << ' ' << p;
	}
	const zxParticleParm *parms[] = { &s.speed, &s.rotationSpeed, &s.size, &s.aspect };
	for (const zxParticleParm *p : parms) {
		// A parameter can take its values from a table instead of a range, so the table's name is
		// part of the comparison, with a dash for none.
		o << ' ' << p->from << ' ' << p->to << ' ' << (p->table ? p->table->GetName() : "-");
	}
	o << ' ' << s.gravity << ' ' << s.worldGravity << ' ' << s.randomDistribution << ' ' << s.entityColor << ' '
	  << s.animationFrames << ' ' << s.animationRate << ' ' << s.initialAngle << ' ' << s.fadeInFraction << ' '
	  << s.fadeOutFraction << ' ' << s.fadeIndexFraction << ' ' << s.boundsExpansion;
	for (int i = 0; i < 4; i++) {
		o << ' ' << s.color[i] << ' ' << s.fadeColor[i];
	}
	for (int i = 0; i < 3; i++) {
		// The bounds are not in the text but computed from the stage, so they show whether the
		// read-back stage also behaves the same.
		o << ' ' << s.offset[i] << ' ' << s.bounds[0][i] << ' ' << s.bounds[1][i];
	}
	return o.str();
}

// [SECTION] Parsing

TEST_F(ParticleTest, KeywordsFillTheStageAndDefaultsFillTheRest) {
	Start({ { "particles/t.prt", SmokeText } });
	const zxDeclParticle *p = Particle("smoke");
	ASSERT_EQ(p->GetState(), DS_PARSED);
	ASSERT_EQ(p->stages.Num(), 2);
	EXPECT_FLOAT_EQ(p->depthHack, 0.25f);
	const zxParticleStage &s = *p->stages[0];
	EXPECT_STREQ(s.material->GetName(), "textures/smoke");
	EXPECT_EQ(s.totalParticles, 12);
	EXPECT_EQ(s.animationFrames, 4);
	// The cycle is life plus dead time in milliseconds: (2 + 0.5) * 1000 = 2500.
	EXPECT_EQ(s.cycleMsec, 2500);
	EXPECT_EQ(s.distributionType, PDIST_CYLINDER);
	EXPECT_FLOAT_EQ(s.distributionParms[3], 0.5f);
	EXPECT_EQ(s.directionType, PDIR_OUTWARD);
	EXPECT_EQ(s.orientation, POR_AIMED);
	EXPECT_FLOAT_EQ(s.orientationParms[1], 0.25f);
	EXPECT_EQ(s.customPathType, PPATH_HELIX);
	EXPECT_FLOAT_EQ(s.customPathParms[4], 5.0f);
	EXPECT_TRUE(s.entityColor);
	EXPECT_FALSE(s.randomDistribution);
	EXPECT_TRUE(s.worldGravity);
	EXPECT_FLOAT_EQ(s.gravity, -4.0f);
	EXPECT_FLOAT_EQ(s.speed.from, -20.0f);
	EXPECT_FLOAT_EQ(s.speed.to, 30.0f);
	// "with" reads one value and drops it.
	EXPECT_FLOAT_EQ(s.aspect.from, 1.0f);
	EXPECT_FLOAT_EQ(s.aspect.to, 2.0f);
	EXPECT_FLOAT_EQ(s.rotationSpeed.to, 90.0f);
	EXPECT_FLOAT_EQ(s.offset.y, -2.0f);
	EXPECT_FLOAT_EQ(s.fadeColor.w, 0.5f);
	EXPECT_STREQ(s.GetCustomPathName(), "helix");
	EXPECT_EQ(s.NumCustomPathParms(), 5);

	// The second stage: a negative unquoted parameter, the drip path by its written name and
	// a life of 1.5 seconds without "time".
	const zxParticleStage &d = *p->stages[1];
	EXPECT_FLOAT_EQ(d.distributionParms[0], -1.0f);
	EXPECT_FLOAT_EQ(d.distributionParms[1], 2.0f);
	EXPECT_EQ(d.customPathType, PPATH_DRIP);
	EXPECT_EQ(d.cycleMsec, 1500);
	// From here on the values are defaults, as the second stage names none of these keywords.
	EXPECT_EQ(d.totalParticles, 100);
	EXPECT_FLOAT_EQ(d.speed.from, 150.0f);
	EXPECT_FLOAT_EQ(d.fadeOutFraction, 0.25f);
	EXPECT_STREQ(d.material->GetName(), "_default");
}

TEST_F(ParticleTest, TheDefaultDefinitionAndSmallBoundsGiveTheSixteenUnitBox) {
	// Parameters of a distribution are read up to the end of the line, which is why the text
	// breaks the line before the closing brace. The table stands after the particle that uses it
	// and is still found.
	Start({ { "particles/t.prt", "particle still { { count 3 time 1 size 0 speed 0 distribution rect 0 0 0\n } }\n"
								 "particle none { depthHack 1 }\n"
								 "particle tabled { { speed sizes size sizes } }\n"
								 "table sizes { { 1, 3 } }\n" } });
	const zxDeclParticle *missing = Particle("nothere");
	// Looking up a name that no file declares yields the built-in default definition: one stage of
	// 20 particles with a life of one second.
	EXPECT_EQ(missing->GetState(), DS_DEFAULTED);
	ASSERT_EQ(missing->stages.Num(), 1);
	EXPECT_EQ(missing->stages[0]->totalParticles, 20);
	EXPECT_EQ(missing->stages[0]->cycleMsec, 1000);
	EXPECT_FLOAT_EQ(missing->stages[0]->spawnBunching, 1.0f);
	EXPECT_STREQ(missing->stages[0]->material->GetName(), "_default");

	// A point emitter without size still expands by 8, so only the cleared case falls back.
	const zxDeclParticle *still = Particle("still");
	EXPECT_FLOAT_EQ(still->bounds[1].x, 8.0f);
	// Without stages nothing is added to the bounds, so they fall back to 8 units each way from
	// the origin, a box 16 units wide.
	const zxDeclParticle *none = Particle("none");
	EXPECT_EQ(none->bounds[0], zxVec3(-8.0f, -8.0f, -8.0f));
	EXPECT_EQ(none->bounds[1], zxVec3(8.0f, 8.0f, 8.0f));
	const zxDeclParticle *tabled = Particle("tabled");
	// The pointers are equal, so the stage refers to the shared table and holds no copy.
	EXPECT_EQ(tabled->stages[0]->speed.table, declManager->FindType(DECL_TABLE, "sizes", false));
	zxRandom r;
	EXPECT_EQ(tabled->stages[0]->size.Eval(0.25f, r), tabled->stages[0]->size.table->TableLookup(0.25f));
	// Rules out that the two sides above agree merely because both are 0.
	EXPECT_NE(tabled->stages[0]->size.Eval(0.25f, r), 0.0f);
	// A table cannot be integrated: the call warns and gives 0, so a particle with a speed table
	// gets no travel from it.
	EXPECT_FLOAT_EQ(tabled->stages[0]->speed.Integrate(0.5f, r), 0.0f);
	EXPECT_TRUE(Warned("zxParticleParm::Integrate: can't integrate tables\n"));
}

// Two outcomes are told apart. A bad type name or unknown keyword leaves the declaration parsed
// with what it had so far, while too many parameters or a bad token outside a stage turns it into
// the default definition.
TEST_F(ParticleTest, FaultsWarnAndKeepWhatWasRead) {
	struct Case {
		const char *body;
		const char *warning;
		int stages;
		declState_t state;
	} cases[] = {
		{ "{ { count 5 distribution rect 1 2 3 4 5 time 9 } }", "too many parms on line", 0, DS_DEFAULTED },
		{ "{ { count 5 distribution blob 1\n } }", "bad distribution type: blob", 1, DS_PARSED },
		{ "{ { count 5 direction up 1\n } }", "bad direction type: up", 1, DS_PARSED },
		{ "{ { orientation sideways\n } }", "bad orientation type: sideways", 1, DS_PARSED },
		{ "{ { customPath loop 1\n } }", "bad path type: loop", 1, DS_PARSED },
		{ "{ { count 7 wobble } }", "unknown token wobble", 1, DS_PARSED },
		{ "{ { size } }", "", 1, DS_PARSED },
		{ "{ sparkle }", "bad token sparkle", 1, DS_DEFAULTED },
		{ "{ { count -4 animationFrames -2 } }", "negative count -4 read as 0", 1, DS_PARSED },
		{ "{ { orientation aimed -3\n } { customPath spherical 5 2\n } }", "", 2, DS_PARSED },
	};
	// All cases share one file, so each fault must also leave the declarations after it readable.
	// The names p0, p1 and so on follow the order of the table, and the checks after the loop rely
	// on that order.
	std::string file;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		file += "particle p" + std::to_string(i) + " " + cases[i].body + "\n";
	}
	Start({ { "particles/t.prt", file } });
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		SCOPED_TRACE(cases[i].body);
		const zxDeclParticle *p = Particle(("p" + std::to_string(i)).c_str());
		EXPECT_EQ(p->GetState(), cases[i].state);
		EXPECT_TRUE(Warned(cases[i].warning)) << Printed();
		// A defaulted declaration holds the default definition's stages instead of its own, so the
		// count is compared for parsed ones alone.
		if (cases[i].state == DS_PARSED) {
			EXPECT_EQ(p->stages.Num(), cases[i].stages);
		}
	}
	// Errors end the stage at once but keep what was read before them.
	const zxDeclParticle *unknown = Particle("p5");
	EXPECT_EQ(unknown->stages[0]->totalParticles, 7);
	const zxDeclParticle *negative = Particle("p8");
	EXPECT_EQ(negative->stages[0]->totalParticles, 0);
	EXPECT_EQ(negative->stages[0]->animationFrames, 0);
	EXPECT_TRUE(Warned("negative animationFrames -2 read as 0"));
	const zxDeclParticle *odd = Particle("p9");
	// A trail count of -3 adds no quads, which leaves the particle's own. A count of 2 would give
	// three.
	EXPECT_EQ(odd->stages[0]->NumQuadsPerParticle(), 1);
	// The path name "spherical" is accepted as another word for orbit.
	EXPECT_EQ(odd->stages[1]->customPathType, PPATH_ORBIT);
}

// [SECTION] Write-back

TEST_F(ParticleTest, WriteBackIsTheExpectedTextAndReadsBackTheSame) {
	Start({ { "particles/t.prt", SmokeText } });
	zxDeclParticle *p = Particle("smoke");
	// The stages are kept as strings because Invalidate and the new parse replace the stage
	// objects, and pointers to the old ones could not be relied on.
	std::vector<std::string> before;
	for (int i = 0; i < p->stages.Num(); i++) {
		before.push_back(Fields(*p->stages[i]));
	}
	EXPECT_TRUE(p->RebuildTextSource());
	const std::string expected = ReadFile(std::string(NORV_SOURCE_ROOT) + "tests/framework/fixtures/particle_smoke.prt");
	// An empty read would make the search in the saved file below succeed whatever it holds.
	ASSERT_FALSE(expected.empty());
	EXPECT_EQ(Text(p), expected);

	// Parsing the written text gives the same stages (bounds included).
	p->Invalidate();
	// The lookup parses the declaration again, now from the rebuilt text.
	p = Particle("smoke");
	ASSERT_EQ(p->stages.Num(), 2);
	for (int i = 0; i < p->stages.Num(); i++) {
		EXPECT_EQ(Fields(*p->stages[i]), before[i]);
	}

	// RebuildTextSource changed the text in memory. Save is what puts it into the file on disk.
	EXPECT_TRUE(p->Save());
	EXPECT_NE(ReadFile(decls->fs.Root() + "/base/particles/t.prt").find(expected), std::string::npos);

	// A file changed behind the engine's back is not written, and Save says so.
	decls->fs.Add("particles/t.prt", "particle other { }\n");
	EXPECT_FALSE(p->Save());
	EXPECT_EQ(ReadFile(decls->fs.Root() + "/base/particles/t.prt"), "particle other { }\n");
}

// A name with dots, an extension, backslashes or capitals must survive a write and a new parse.
// Materials are compared by pointer, since one name leads to one shared object, and a name cut
// short or altered would lead to another.
TEST_F(ParticleTest, AStageMaterialNamedWithDotsReadsBackAsTheSameMaterial) {
	const char *const names[] = { "textu....000", "textures/smoke.v2.tga", "textures/a.b/c", "Textures\\Smoke" };
	for (const char *name : names) {
		Start({ { "particles/t.prt", std::string("particle smoke {\n\t{\n\t\tmaterial\t") + name + "\n\t}\n}\n" } });
		zxDeclParticle *p = Particle("smoke");
		ASSERT_EQ(p->stages.Num(), 1) << name;
		const zxMaterial *material = p->stages[0]->material;
		ASSERT_NE(material, nullptr) << name;
		EXPECT_EQ(material, declManager->FindMaterial(name)) << name;
		ASSERT_TRUE(p->RebuildTextSource()) << name;
		const std::string written = Text(p);
		p->Invalidate();
		p = Particle("smoke");
		ASSERT_EQ(p->stages.Num(), 1) << name;
		EXPECT_EQ(p->stages[0]->material, material) << name << " became " << p->stages[0]->material->GetName();
		ASSERT_TRUE(p->RebuildTextSource()) << name;
		// Writing a second time must give the same text, so repeated saves do not let the name
		// drift.
		EXPECT_EQ(Text(p), written) << name;
		// Start builds the new system before it lets go of the old one, so the old one is ended
		// here to keep two from existing at once.
		decls.reset();
	}
}

// Assignment carries hidden across but not lowSkippable, so code that needs the latter has to set
// it after a copy. Path names are matched without regard to case, and an unknown name selects the
// standard path.
TEST_F(ParticleTest, StageCopyAndCustomPathNames) {
	Start({});
	zxParticleStage a;
	a.Default();
	a.SetCustomPathType("ORBIT");
	a.lowSkippable = true;
	a.hidden = true;
	zxParticleStage b;
	b = a;
	EXPECT_EQ(b.customPathType, PPATH_ORBIT);
	EXPECT_TRUE(b.hidden);
	EXPECT_FALSE(b.lowSkippable);
	EXPECT_STREQ(b.GetCustomPathDesc(), "radius speed");
	b.SetCustomPathType("nothing");
	EXPECT_EQ(b.customPathType, PPATH_STANDARD);
	// A number without a path of its own is treated as standard, with no parameters, instead of
	// being used as an index as it stands.
	b.customPathType = static_cast<prtCustomPth_t>(5);
	EXPECT_STREQ(b.GetCustomPathName(), "standard");
	EXPECT_EQ(b.NumCustomPathParms(), 0);
}

// [SECTION] Generation

struct Scene {
	renderEntity_t ent;
	renderView_t view;
	Scene() {
		// Everything not set below is zero, so generation never depends on leftover memory. The
		// cast to void tells the compiler that clearing a class type this way is intended.
		memset(static_cast<void *>(&ent), 0, sizeof(ent));
		memset(static_cast<void *>(&view), 0, sizeof(view));
		// Tilted axes for entity and view, and a different value in each shader parameter, make
		// swapped axes or colour channels visible in the result.
		ent.axis = zxAngles(10.0f, 30.0f, 5.0f).ToMat3();
		view.viewaxis = zxAngles(-20.0f, 75.0f, 0.0f).ToMat3();
		const float parms[4] = { 0.9f, 0.4f, 0.7f, 1.0f };
		for (int i = 0; i < 4; i++) {
			ent.shaderParms[i] = parms[i];
		}
	}
	// Describes one particle at a fraction of its life, with the age in seconds worked out from
	// it: 0.5 of a 1.5 second life is 0.75. The result points into this Scene, so the Scene must
	// outlive it.
	particleGen_t Gen(int index, float frac, float life, int seed) const {
		particleGen_t g;
		g.renderEnt = &ent;
		g.renderView = &view;
		g.index = index;
		g.frac = frac;
		g.random.SetSeed(seed);
		// Both generators start from the same seed, as trail steps go back to the birth seed while
		// the other generator moves on.
		g.originalRandom.SetSeed(seed);
		g.origin.Set(3.0f, -2.0f, 5.0f);
		g.axis = zxAngles(0.0f, 40.0f, 15.0f).ToMat3();
		g.age = frac * life;
		g.animationFrameFrac = 0.0f;
		return g;
	}
};

void Put(std::string &line, float f) {
	char buf[32];
	// Nine significant digits are enough to recover any float exactly, so the script starts from
	// the same values as the engine.
	snprintf(buf, sizeof(buf), " %.9g", f);
	line += buf;
}

void PutVec(std::string &line, const zxVec3 &v) {
	Put(line, v.x);
	Put(line, v.y);
	Put(line, v.z);
}

// Writes one particle as one line: the stage, a bar, then the particle's inputs. The script reads
// by position, so a field added, dropped or moved here needs the same change there.
std::string ReferenceLine(const zxParticleStage &s, const particleGen_t &g) {
	std::string line;
	const int ints[] = { s.distributionType, s.directionType, s.customPathType };
	Put(line, ints[0]);
	for (float p : s.distributionParms) Put(line, p);
	Put(line, ints[1]);
	for (float p : s.directionParms) Put(line, p);
	Put(line, ints[2]);
	for (float p : s.customPathParms) Put(line, p);
	PutVec(line, s.offset);
	// Ranges go out as two numbers and tables are not sent, so the stages used for this comparison
	// must not name any.
	Put(line, s.speed.from);
	Put(line, s.speed.to);
	Put(line, s.gravity);
	Put(line, s.worldGravity);
	Put(line, s.randomDistribution);
	Put(line, s.entityColor);
	Put(line, static_cast<float>(s.animationFrames));
	Put(line, s.animationRate);
	Put(line, s.initialAngle);
	Put(line, s.rotationSpeed.from);
	Put(line, s.rotationSpeed.to);
	Put(line, static_cast<float>(s.orientation));
	for (float p : s.orientationParms) Put(line, p);
	Put(line, s.size.from);
	Put(line, s.size.to);
	Put(line, s.aspect.from);
	Put(line, s.aspect.to);
	for (int i = 0; i < 4; i++) Put(line, s.color[i]);
	for (int i = 0; i < 4; i++) Put(line, s.fadeColor[i]);
	Put(line, s.fadeInFraction);
	Put(line, s.fadeOutFraction);
	Put(line, s.fadeIndexFraction);
	Put(line, static_cast<float>(s.totalParticles));
	Put(line, s.particleLife);
	line += " |";
	line += " " + std::to_string(g.index);
	Put(line, g.frac);
	Put(line, g.age);
	// The seed is written as an integer because a float could not hold it: 2000000011 would turn
	// into 2000000000.
	line += " " + std::to_string(g.random.GetSeed());
	PutVec(line, g.origin);
	for (int i = 0; i < 3; i++) PutVec(line, g.axis[i]);
	for (int i = 0; i < 3; i++) PutVec(line, g.renderEnt->axis[i]);
	for (int i = 0; i < 4; i++) Put(line, g.renderEnt->shaderParms[i]);
	for (int i = 0; i < 3; i++) PutVec(line, g.renderView->viewaxis[i]);
	return line + "\n";
}

// Each stage over the distributions, directions, paths, orientations, frames, fades,
// colours and gravities; every one is generated at several ages and seeds.
const char *const GenStages[] = {
	"{ distribution rect 8 4 2\n }",
	"{ distribution rect 8 8 8\n randomDistribution 0 offset 1 2 3 }",
	"{ distribution cylinder 6 6 10 0.5\n direction outward 0.5\n speed 10 to 40 }",
	"{ distribution cylinder 6 3 1\n randomDistribution 0 }",
	"{ distribution sphere 5 5 5 0.8\n direction cone 30\n orientation x\n }",
	"{ distribution sphere 4 2 1\n randomDistribution 0 direction outward -0.2\n orientation y\n }",
	"{ customPath helix 3 4 5 2 6\n orientation z\n rotation 10 to 90 }",
	"{ customPath flies 2 3 7\n angle 30 }",
	"{ customPath orbit 9 2\n gravity world 3 }",
	"{ customPath drip 10\n gravity -2 size 2 to 8 aspect 1 to 3 }",
	"{ orientation aimed 2 0.1\n speed 100 }",
	"{ orientation aimed 0 0\n distribution sphere 3 3 3\n animationFrames 3 }",
	"{ animationFrames 4 animationRate 0 fadeIn 0 fadeOut 0 }",
	"{ animationFrames 5 animationRate 7 entityColor 1 fadeIndex 0.6 count 10 }",
	"{ fadeIn 0.5 fadeOut 0.5 color 1 0.5 0.2 0.8 fadeColor 0.1 0.2 0.3 0.4 rotation -20 }",
};

// Fifteen stages at five ages with five seeds give 375 particles. All inputs are written first,
// then the script runs once and its answers are read in the same order as the runs.
TEST_F(ParticleTest, GenerationMatchesTheReference) {
	std::string file;
	for (size_t i = 0; i < sizeof(GenStages) / sizeof(GenStages[0]); i++) {
		file += "particle g" + std::to_string(i) + " { " + GenStages[i] + " }\n";
	}
	Start({ { "particles/g.prt", file } });
	const Scene scene;
	const float fracs[] = { 0.0f, 0.05f, 0.3f, 0.6f, 0.97f };
	const int seeds[] = { 0, 1, 12345, -7, 2000000011 };

	struct Run {
		const zxParticleStage *stage;
		particleGen_t g;
	};
	std::vector<Run> runs;
	std::string input;
	for (size_t i = 0; i < sizeof(GenStages) / sizeof(GenStages[0]); i++) {
		const zxDeclParticle *p = Particle(("g" + std::to_string(i)).c_str());
		ASSERT_EQ(p->GetState(), DS_PARSED) << GenStages[i];
		const zxParticleStage *s = p->stages[0];
		for (float frac : fracs) {
			for (int k = 0; k < 5; k++) {
				// The index moves with both seed and stage, so even and odd particles occur at
				// each age and for each stage.
				const Run r = { s, scene.Gen(k + static_cast<int>(i), frac, s->particleLife, seeds[k]) };
				runs.push_back(r);
				input += ReferenceLine(*s, r.g);
			}
		}
	}
	const std::string in = decls->fs.Root() + "/gen_input.txt";
	{
		// The stream closes at the end of this block, which flushes the file before the script
		// opens it.
		std::ofstream out(in);
		out << input;
	}
	// A pipe from popen goes one way only, so the input reaches the script through a file and the
	// pipe brings back the answers.
	const std::string cmd = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/particle_oracle.py < " + in;
	FILE *pipe = popen(cmd.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	int visible = 0;
	for (size_t r = 0; r < runs.size(); r++) {
		SCOPED_TRACE(ReferenceLine(*runs[r].stage, runs[r].g));
		// Room for the most vertices the stage can give, four to a quad, plus one quad to spare.
		std::vector<zxDrawVert> verts(runs[r].stage->NumQuadsPerParticle() * 4 + 4);
		// Works on a copy because generation advances the random state, and the original is needed
		// for the seed comparison below.
		particleGen_t g = runs[r].g;
		const int n = runs[r].stage->CreateParticle(&g, verts.data());
		int expected = -1;
		ASSERT_EQ(fscanf(pipe, "%d", &expected), 1);
		// A different count must end the test at once: the script's next numbers would be taken
		// for the wrong vertex, and each later comparison would be off.
		ASSERT_EQ(n, expected);
		ASSERT_LE(n, runs[r].stage->NumQuadsPerParticle() * 4);
		visible += n > 0;
		for (int v = 0; v < n; v++) {
			double x[5];
			int c[4];
			ASSERT_EQ(fscanf(pipe, "%lf %lf %lf %lf %lf %d %d %d %d", &x[0], &x[1], &x[2], &x[3], &x[4], &c[0],
							 &c[1], &c[2], &c[3]),
					  9);
			const float mine[5] = { verts[v].xyz.x, verts[v].xyz.y, verts[v].xyz.z, verts[v].st.x, verts[v].st.y };
			for (int k = 0; k < 5; k++) {
				// The script's double is narrowed to float and must then match exactly, with no
				// tolerance.
				EXPECT_EQ(mine[k], static_cast<float>(x[k])) << "vertex " << v << " value " << k;
			}
			for (int k = 0; k < 4; k++) {
				EXPECT_EQ(verts[v].color[k], c[k]) << "vertex " << v << " colour " << k;
			}
		}
		// The random state after the call: trails restore it, invisible particles leave it.
		if (n == 0) {
			EXPECT_EQ(g.random.GetSeed(), runs[r].g.random.GetSeed());
		}
	}
	pclose(pipe);
	// Guards against a run that passes because hardly anything was drawn: more than 187 of the 375
	// particles must give vertices.
	EXPECT_GT(visible, static_cast<int>(runs.size()) / 2);
}

TEST_F(ParticleTest, GenerationEdgeCases) {
	Start({ { "particles/e.prt", "particle drip { { customPath drip 10\n gravity 0 } }\n"
								 "particle frames { { animationFrames 4 fadeIn 0 fadeOut 0 } }\n"
								 "particle trail { { orientation aimed 2\n } }\n"
								 "particle spin { { angle 10 rotation 90 time 1 } }\n"
								 "particle edge { { distribution rect 8 8 8\n randomDistribution 0 speed 0 "
								 "gravity 0 direction outward 0\n time 1 } }\n" } });
	Scene scene;
	// With no rotation on the entity, the expected positions below can be worked out by hand.
	scene.ent.axis.Identity();
	zxDrawVert verts[24];

	// Fading in from black at birth: nothing drawn, nothing drawn from the generator.
	particleGen_t g = scene.Gen(0, 0.0f, 1.5f, 99);
	EXPECT_EQ(Particle("trail")->stages[0]->CreateParticle(&g, verts), 0);
	EXPECT_EQ(g.random.GetSeed(), 99);

	g = scene.Gen(0, 0.5f, 1.5f, 5);
	// Drip falls at its parameter in units per second: 10 * 2 seconds gives z = -20. Gravity is 0
	// in the text, and the default speed of 150 plays no part on this path.
	g.age = 2.0f;
	g.origin.Zero();
	g.axis.Identity();
	zxVec3 o;
	Particle("drip")->stages[0]->ParticleOrigin(&g, o);
	EXPECT_EQ(o, zxVec3(0.0f, 0.0f, -20.0f));

	g = scene.Gen(0, 0.5f, 1.0f, 5);
	g.origin.Zero();
	g.axis.Identity();
	// With random distribution off, a rect places the particle on its corner at the full 8 units,
	// and zero speed and gravity leave it there.
	Particle("edge")->stages[0]->ParticleOrigin(&g, o);
	EXPECT_EQ(o, zxVec3(8.0f, 8.0f, 8.0f));

	// At 0.6 of its life a particle with four frames stands at 0.6 * 4 = 2.4. The first quad shows
	// frame 2, starting at 2 / 4 = 0.5 in the texture, and the second shows frame 3 at 0.75,
	// blended at weights 0.6 and 0.4.
	g = scene.Gen(0, 0.6f, 1.5f, 5);
	const zxParticleStage *frames = Particle("frames")->stages[0];
	EXPECT_EQ(frames->NumQuadsPerParticle(), 2);
	EXPECT_EQ(frames->CreateParticle(&g, verts), 8);
	EXPECT_FLOAT_EQ(verts[0].st.x, 0.5f);
	EXPECT_FLOAT_EQ(verts[1].st.x, 0.75f);
	EXPECT_FLOAT_EQ(verts[4].st.x, 0.75f);
	EXPECT_NEAR(g.animationFrameFrac, 0.4f, 1e-5f);
	// The colour is computed from the fraction the call left behind, not from 0.4, since
	// truncation to a byte could otherwise differ by one.
	EXPECT_EQ(verts[0].color[0], static_cast<byte>(255 * (1.0f - g.animationFrameFrac)));
	EXPECT_EQ(verts[4].color[0], static_cast<byte>(255 * g.animationFrameFrac));

	const zxParticleStage *trail = Particle("trail")->stages[0];
	EXPECT_EQ(trail->NumQuadsPerParticle(), 3);
	g = scene.Gen(0, 0.5f, 1.5f, 5);
	// Two trail steps and the particle itself make three quads, so 12 vertices.
	EXPECT_EQ(trail->CreateParticle(&g, verts), 12);
	// The trail steps restart from the birth seed and leave the generator after the base
	// origin's five draws (rect, then cone).
	zxRandom drawn(5);
	for (int i = 0; i < 5; i++) {
		drawn.RandomInt();
	}
	EXPECT_EQ(g.random.GetSeed(), drawn.GetSeed());

	// Even and odd indexes turn opposite ways from the same start angle.
	const zxParticleStage *spin = Particle("spin")->stages[0];
	zxDrawVert even[4], odd[4], still[4];
	particleGen_t ge = scene.Gen(2, 0.5f, 1.0f, 5), go = scene.Gen(3, 0.5f, 1.0f, 5), gs = scene.Gen(3, 0.0f, 1.0f, 5);
	// Age 0 keeps this particle at its starting place, while a fraction of 0.5 keeps it visible.
	// At fraction 0 it would still be faded out and give no vertices.
	gs.frac = 0.5f;
	zxParticleStage fixed;
	fixed = *spin;
	fixed.rotationSpeed.from = fixed.rotationSpeed.to = 0.0f;
	ASSERT_EQ(spin->CreateParticle(&ge, even), 4);
	ASSERT_EQ(spin->CreateParticle(&go, odd), 4);
	ASSERT_EQ(fixed.CreateParticle(&gs, still), 4);
	// Vertices 0 and 3 are opposite corners of the quad, so their midpoint is its centre.
	const zxVec3 centre = (still[0].xyz + still[3].xyz) * 0.5f;
	const zxVec3 rest = still[0].xyz - centre, turnedEven = even[0].xyz - centre, turnedOdd = odd[0].xyz - centre;
	// The turned quads share seed and age, so any travel adds the same amount to both products.
	// Equal turns to either side then make the same angle with the resting corner, and the length
	// check below shows that they really went apart.
	EXPECT_NEAR(rest * turnedEven, rest * turnedOdd, 1e-3f);
	EXPECT_GT((turnedEven - turnedOdd).Length(), 1.0f);

	// A one-second life: 0, 16, ... 976 and 999.
	zxParticleStage life;
	life = *spin;
	// The return value is the number of samples taken: 62 from 0 to 976 in steps of 16
	// milliseconds, plus the last at 999.
	EXPECT_EQ(zxDeclParticle::GetStageBounds(&life), 63);
	life.particleLife = 0.0f;
	// Without any life there is no moment to sample.
	EXPECT_EQ(zxDeclParticle::GetStageBounds(&life), 0);
	// A life of days from a file is sampled in wider steps, not millions of them.
	life.particleLife = 2.0e6f;
	// Two million seconds in 16 millisecond steps would take 125 million samples. The step grows
	// instead, so the count stays within 16384 plus the closing one.
	EXPECT_LE(zxDeclParticle::GetStageBounds(&life), 16385);
}

} // namespace
