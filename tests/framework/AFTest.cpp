// Articulated figures on fixture files: every block's keywords, the failing cases, joint
// resolution through a test callback, editing, and write-back against a hand-written file.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/DeclAF.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "zxlib/geometry/TraceModel.h"

namespace {

// Feeds figure text to the declaration manager and checks what comes out: parsed fields, warnings,
// resolved vectors, edited lists and rewritten text. A test first calls Start with a map from file
// path to text, then fetches a figure by name through AF. This one figure serves four tests, which
// reach its constraints by index in the order written here: knee 0, neck 1, hip 2, rail 3, cord 4,
// glue 5. Reordering or inserting a constraint shifts those indices and the expected fixture text
// too.
const char *const FigText = "articulatedFigure fig {\n"
							"\tsettings {\n\t\tmodel \"monster\"\n\t\tskin \"skins/red\"\n\t\tmesh \"ignored\"\n"
							"\t\tcontents body\n\t\tclipMask solid\n\t\tselfCollision 0\n\t}\n"
							"\tbody \"chest\" {\n\t\tjoint \"origin\"\n\t\tmod both\n"
							"\t\tmodel cylinder( ( -1, -2, -3 ), -( 4, 5, 6 ), 8 )\n"
							"\t\torigin bonecenter( \"hip\", \"neck\" )\n\t\tangles ( 10, 20, 30 )\n"
							"\t\tdensity 1.5\n\t\tinertiaScale ( 2 0 0 0 1 0 0 0 1 )\n\t\tfriction 0.5, 0.25, 1\n"
							"\t\tcontents corpse, playerclip\n\t\tclipMask monsterclip\n\t\tselfCollision 1\n"
							"\t\tcontainedJoints \"*hip -*neck\"\n\t\tfrictionDirection ( 0, 0, 1 )\n"
							"\t\tcontactMotorDirection ( 0, 1, 0 )\n\t}\n"
							"\thinge \"knee\" {\n\t\tbody1 \"chest\"\n\t\tbody2 \"world\"\n\t\tanchor joint( \"knee\" )\n"
							"\t\taxis -( 0, 1, 0 )\n\t\tlimit 10, 20, 30\n\t\tfriction 0.125\n\t}\n"
							"\tballAndSocketJoint \"neck\" {\n\t\tbody1 \"chest\"\n\t\tbody2 \"chest\"\n"
							"\t\tanchor ( 1, 2, 3 )\n\t\tconelimit ( 0, 0, 1 ), 45, bonedir( \"a\", \"b\" )\n\t}\n"
							"\tuniversalJoint \"hip\" { body1 \"chest\" body2 \"world\" anchor ( 0, 0, 0 ) "
							"shafts ( 0, 0, 1 ), ( 0, 1, 0 ) pyramidlimit ( 1, 0, 0 ), 5, 6, 7 }\n"
							"\tslider \"rail\" { body1 \"chest\" body2 \"world\" axis ( 1, 0, 0 ) }\n"
							"\tspring \"cord\" { body1 \"chest\" body2 \"world\" anchor1 ( 0, 0, 1 ) anchor2 ( 0, 0, 2 ) "
							"stretch 3 compress 4 damping 0.5 restLength 10 minLength 1 maxLength 20 }\n"
							"\tfixed \"glue\" { body1 \"chest\" body2 \"world\" }\n"
							"}\n";

class AFTest : public zxFrameworkTest {
protected:
	// Must come before AF in a test, since SetUp does not do it and TearDown discards the result.
	void Start(const zxDeclFiles &files) {
		decls.reset(new zxRunningDecls(files));
		// Keys of the file map need the "af/" prefix and the ".af" ending to fall under this
		// folder.
		declManager->RegisterDeclFolder("af", ".af", DECL_AF);
	}
	void TearDown() override {
		// Released before the base fixture goes down, the reverse of the order in which the two
		// came up.
		decls.reset();
		zxFrameworkTest::TearDown();
	}
	static zxDeclAF *AF(const char *name) {
		// FindType hands out a const declaration; the cast lets the editing and saving tests
		// change it. A name without text still yields a figure, a defaulted one, so callers check
		// the state and not for null.
		return const_cast<zxDeclAF *>(static_cast<const zxDeclAF *>(declManager->FindType(DECL_AF, name)));
	}
	static std::string Text(const zxDecl *d) { return zxDeclText(d); }
	static std::string ReadFile(const std::string &path) { return zxReadWholeFile(path); }
	// A plain substring search over the printed output, so a hit does not tell which figure caused
	// the warning.
	bool Warned(const std::string &text) const { return Printed().find(text) != std::string::npos; }

	std::unique_ptr<zxRunningDecls> decls;
};

// The pose the tests resolve vectors in; "knee" is not a joint of it.
std::map<std::string, zxVec3> &Joints() {
	// The values give easy results: the middle of hip and neck is ( 1, 2, 3 ), and the direction
	// from a to b is ( 0, 2, 0 ), which shows that it is not normalized.
	static std::map<std::string, zxVec3> joints = { { "hip", zxVec3(0.0f, 0.0f, 0.0f) },
													{ "neck", zxVec3(2.0f, 4.0f, 6.0f) },
													{ "a", zxVec3(1.0f, 1.0f, 1.0f) },
													{ "b", zxVec3(1.0f, 3.0f, 1.0f) } };
	return joints;
}

// The callback handed to Finish. It ignores the first two arguments, so the test can pass null for
// them, and on an unknown joint it returns false with origin and axis untouched.
bool TestJoint(void *, const zxJointMat *, const char *name, zxVec3 &origin, zxMat3 &axis) {
	auto it = Joints().find(name);
	if (it == Joints().end()) {
		return false;
	}
	origin = it->second;
	axis.Identity();
	return true;
}

TEST_F(AFTest, TheDefaultDefinitionIsOneBoxOnTheOrigin) {
	Start({});
	const zxDeclAF *af = AF("missing");
	EXPECT_EQ(af->GetState(), DS_DEFAULTED);
	ASSERT_EQ(af->bodies.Num(), 1);
	const zxDeclAF_Body &b = *af->bodies[0];
	EXPECT_STREQ(b.name.c_str(), "body");
	EXPECT_STREQ(b.jointName.c_str(), "origin");
	EXPECT_EQ(b.modelType, TRM_BOX);
	// The body's mask carries bit 32 on top of the figure's 1025. The same bit turns up in the
	// parsed figure, where "monsterclip" alone gives 16 | 32.
	EXPECT_EQ(b.clipMask, 1025 | 32);
	EXPECT_EQ(b.contents, 1024);
	EXPECT_FLOAT_EQ(b.v1.ToVec3().x, -10.0f);
	EXPECT_FLOAT_EQ(af->defaultContactFriction, 0.8f);
	EXPECT_FLOAT_EQ(af->suspendAcceleration.y, 60.0f);
	EXPECT_EQ(af->clipMask, 1025);
	EXPECT_TRUE(af->selfCollision);
}

TEST_F(AFTest, KeywordsLandInTheirFields) {
	Start({ { "af/fig.af", FigText } });
	const zxDeclAF *af = AF("fig");
	ASSERT_EQ(af->GetState(), DS_PARSED);
	EXPECT_STREQ(af->model.c_str(), "monster");
	EXPECT_EQ(af->contents, 256);
	EXPECT_FALSE(af->selfCollision);
	ASSERT_EQ(af->bodies.Num(), 1);
	const zxDeclAF_Body &b = *af->bodies[0];
	EXPECT_EQ(b.jointMod, DECLAF_JOINTMOD_BOTH);
	EXPECT_EQ(b.modelType, TRM_CYLINDER);
	EXPECT_EQ(b.numSides, 8);
	EXPECT_TRUE(b.v2.negate);
	EXPECT_EQ(b.origin.type, zxAFVector::VEC_BONECENTER);
	EXPECT_FLOAT_EQ(b.angles.roll, 30.0f);
	EXPECT_FLOAT_EQ(b.inertiaScale[0][0], 2.0f);
	// The friction line lists 0.5, 0.25, 1, and the second number is the angular one.
	EXPECT_FLOAT_EQ(b.angularFriction, 0.25f);
	EXPECT_EQ(b.contents, 1024 | 8);
	EXPECT_EQ(b.clipMask, 16 | 32);
	EXPECT_STREQ(b.containedJoints.c_str(), "*hip -*neck");
	ASSERT_EQ(af->constraints.Num(), 6);
	const zxDeclAF_Constraint &knee = *af->constraints[0];
	EXPECT_EQ(knee.type, DECLAF_CONSTRAINT_HINGE);
	// A hinge has no limit kind of its own: its three angles are stored as a cone limit, in the
	// order written.
	EXPECT_EQ(knee.limit, zxDeclAF_Constraint::LIMIT_CONE);
	EXPECT_FLOAT_EQ(knee.limitAngles[2], 30.0f);
	EXPECT_FLOAT_EQ(knee.friction, 0.125f);
	const zxDeclAF_Constraint &neck = *af->constraints[1];
	// The third argument of conelimit, here a bonedir, lands in the first shaft.
	EXPECT_EQ(neck.shaft[0].type, zxAFVector::VEC_BONEDIR);
	EXPECT_FLOAT_EQ(neck.limitAngles[0], 45.0f);
	// The neck's text has no friction keyword, so this value does not come from the block.
	EXPECT_FLOAT_EQ(neck.friction, 0.5f);
	const zxDeclAF_Constraint &hip = *af->constraints[2];
	EXPECT_EQ(hip.limit, zxDeclAF_Constraint::LIMIT_PYRAMID);
	EXPECT_FLOAT_EQ(hip.shaft[1].ToVec3().y, 1.0f);
	EXPECT_FLOAT_EQ(af->constraints[4]->maxLength, 20.0f);
	EXPECT_FLOAT_EQ(af->constraints[4]->damping, 0.5f);
	// A fixed joint keeps the settings' constraint friction.
	EXPECT_EQ(af->constraints[5]->type, DECLAF_CONSTRAINT_FIXED);
	EXPECT_FLOAT_EQ(af->constraints[5]->friction, af->defaultConstraintFriction);
}

TEST_F(AFTest, FailingTextWarnsAndKeepsWhatWasRead) {
	struct Case {
		const char *body;
		const char *warning;
		// Bodies expected after the failure. A body counts from the moment its block is begun,
		// even if its name is refused or its model is missing.
		int bodies;
	} cases[] = {
		{ "{ wobble }", "unknown keyword wobble", 0 },
		{ "{ settings { colour 1 } }", "unknown token colour in settings", 0 },
		{ "{ body \"b\" { joint \"origin\" model box( ( 0, 0, 0 ), ( 1, 1, 1 ) ) spin 3 } }",
		  "unknown token spin in body", 1 },
		{ "{ body \"WoRlD\" { } }", "a body may not be named \"origin\" or \"world\"", 1 },
		{ "{ body \"b\" { joint \"origin\" } }", "no model set for body", 1 },
		{ "{ body \"b\" { model box( ( 0, 0, 0 ), ( 1, 1, 1 ) ) } }", "no joint set for body", 1 },
		{ "{ body \"b\" { joint \"x\" model custom } }", "custom models not yet implemented", 1 },
		{ "{ body \"b\" { joint \"x\" model blob } }", "unknown model type blob", 1 },
		{ "{ body \"b\" { joint \"x\" contents solid corpse } }", "unknown token corpse in body", 1 },
		{ "{ body \"b\" { joint \"x\" origin sideways } }", "unknown token sideways in vector", 1 },
		{ "{ hinge \"h\" { twist 1 } }", "unknown token twist in hinge", 0 },
		{ "{ spring \"s\" { coil 1 } }", "unknown token coil in spring", 0 },
		{ "{ universalJoint \"u\" { hinge 1 } }", "unknown token hinge in universal joint", 0 },
		{ "{ ballAndSocketJoint \"u\" { x } }", "unknown token x in ball and socket joint", 0 },
		{ "{ slider \"s\" { x } }", "unknown token x in slider", 0 },
	};
	std::string file;
	const int n = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
	for (int i = 0; i < n; i++) {
		// All cases share one file as f0, f1 and so on, so a failing figure must also leave its
		// neighbours readable.
		file += "articulatedFigure f" + std::to_string(i) + " " + cases[i].body + "\n";
	}
	Start({ { "af/f.af", file } });
	for (int i = 0; i < n; i++) {
		SCOPED_TRACE(cases[i].body);
		const zxDeclAF *af = AF(("f" + std::to_string(i)).c_str());
		EXPECT_TRUE(Warned(cases[i].warning)) << Printed();
		EXPECT_EQ(af->bodies.Num(), cases[i].bodies);
	}
	// The partly read body stays, with what it had.
	EXPECT_EQ(AF("f2")->bodies[0]->modelType, TRM_BOX);
	// Case 10 is the hinge with the unknown token: like a body, a constraint is in the list before
	// its block is read to the end.
	EXPECT_EQ(AF("f10")->constraints.Num(), 1);
}

TEST_F(AFTest, OriginBodyMovesFirstAndDuplicatesWarn) {
	Start({ { "af/o.af", "articulatedFigure o {\n"
						 " body \"a\" { joint \"ja\" model box( ( 0, 0, 0 ), ( 1, 1, 1 ) ) }\n"
						 " body \"b\" { joint \"jb\" model box( ( 0, 0, 0 ), ( 1, 1, 1 ) ) }\n"
						 " body \"c\" { joint \"origin\" model box( ( 0, 0, 0 ), ( 1, 1, 1 ) ) }\n"
						 " body \"b\" { joint \"jd\" model box( ( 0, 0, 0 ), ( 1, 1, 1 ) ) }\n"
						 " fixed \"x\" { body1 \"a\" body2 \"\" } fixed \"x\" { body1 \"a\" body2 \"b\" }\n}\n" } });
	const zxDeclAF *af = AF("o");
	// Duplicate names and a missing body2 are only warnings; the figure still counts as parsed.
	EXPECT_EQ(af->GetState(), DS_PARSED);
	ASSERT_EQ(af->bodies.Num(), 4);
	EXPECT_STREQ(af->bodies[0]->name.c_str(), "c");
	// The origin body changes places with the first one and does not push the others along: a, b,
	// c, b becomes c, b, a, b.
	EXPECT_STREQ(af->bodies[2]->name.c_str(), "a");
	EXPECT_TRUE(Warned("two bodies with the same name \"b\""));
	EXPECT_TRUE(Warned("two constraints with the same name \"x\""));
	EXPECT_TRUE(Warned("no valid body2 specified for constraint 'x'"));
}

TEST_F(AFTest, ContentsAndJointModeText) {
	Start({});
	struct Case {
		const char *text;
		int contents;
	} cases[] = { { "none, solid", 1 }, { "solid, none", 0 }, { "solid corpse", 1025 },
				  { "body, playerclip, monsterclip", 256 | 8 | 16 }, { "solid, blob, corpse", 1 }, { "", 0 } };
	for (const Case &c : cases) {
		// Names are read left to right: "none" clears what came before it, so "solid, none" is 0
		// and "none, solid" is 1. An unknown name ends the reading, which keeps solid but drops
		// corpse. Commas are optional here, while the body block in the failing cases rejects
		// "solid corpse".
		EXPECT_EQ(zxDeclAF::ContentsFromString(c.text), c.contents) << c.text;
	}
	zxStr s;
	EXPECT_STREQ(zxDeclAF::ContentsToString(0, s), "none");
	EXPECT_STREQ(zxDeclAF::ContentsToString(1025, s), "solid, corpse");
	EXPECT_STREQ(zxDeclAF::ContentsToString(32 | 16 | 8 | 256, s), "body, playerclip, monsterclip");
	// Bit 32 has no name, so it is dropped from the text, and alone it reads as "none".
	EXPECT_STREQ(zxDeclAF::ContentsToString(32, s), "none");
	EXPECT_EQ(zxDeclAF::JointModFromString("POSITION"), DECLAF_JOINTMOD_ORIGIN);
	EXPECT_EQ(zxDeclAF::JointModFromString("both"), DECLAF_JOINTMOD_BOTH);
	// An unknown word is no error but falls back to the axis mode.
	EXPECT_EQ(zxDeclAF::JointModFromString("sideways"), DECLAF_JOINTMOD_AXIS);
	EXPECT_STREQ(zxDeclAF::JointModToString(DECLAF_JOINTMOD_ORIGIN), "position");
	EXPECT_STREQ(zxDeclAF::JointModToString(DECLAF_JOINTMOD_AXIS), "orientation");
}

TEST_F(AFTest, FinishResolvesJointsTheSameEveryTime) {
	Start({ { "af/fig.af", FigText } });
	zxDeclAF *af = AF("fig");
	ASSERT_TRUE(af->RebuildTextSource());
	// Taken from a first rebuild and not from FigText, whose spacing and keyword layout need not
	// match what the writer produces.
	const std::string before = Text(af);
	// The second pass catches a Finish that works on its own results: negating the stored vector
	// in place would turn -( 4, 5, 6 ) back to ( 4, 5, 6 ).
	for (int pass = 0; pass < 2; pass++) {
		af->Finish(TestJoint, nullptr, nullptr);
		const zxDeclAF_Body &b = *af->bodies[0];
		EXPECT_EQ(b.origin.ToVec3(), zxVec3(1.0f, 2.0f, 3.0f));
		EXPECT_EQ(b.v2.ToVec3(), zxVec3(-4.0f, -5.0f, -6.0f)) << "pass " << pass;
		EXPECT_EQ(af->constraints[1]->shaft[0].ToVec3(), zxVec3(0.0f, 2.0f, 0.0f));
		// The anchor names the joint "knee", which the callback does not know, so it resolves to
		// the zero vector with a warning.
		EXPECT_EQ(af->constraints[0]->anchor.ToVec3(), vec3_origin);
		EXPECT_EQ(af->constraints[0]->axis.ToVec3(), zxVec3(0.0f, -1.0f, 0.0f));
	}
	EXPECT_TRUE(Warned("invalid joint knee in joint() in 'fig'"));
	zxStr s;
	// The text form keeps the minus sign and the source numbers apart even after Finish, which is
	// what makes the write-back below possible.
	EXPECT_STREQ(af->bodies[0]->v2.ToString(s, 1), "-( 4.0, 5.0, 6.0 )");
	// The finished figure writes back what it read.
	ASSERT_TRUE(af->RebuildTextSource());
	EXPECT_EQ(Text(af), before);
}

TEST_F(AFTest, EditingKeepsConstraintsOnTheirBodies) {
	Start({ { "af/fig.af", FigText } });
	zxDeclAF *af = AF("fig");
	// "neck" names the chest on both sides.
	af->RenameBody("CHEST", "torso");
	EXPECT_STREQ(af->bodies[0]->name.c_str(), "torso");
	EXPECT_STREQ(af->constraints[1]->body1.c_str(), "torso");
	EXPECT_STREQ(af->constraints[1]->body2.c_str(), "torso");
	af->NewConstraint("extra");
	// A new constraint goes to the end of the list and is attached to the first body.
	EXPECT_STREQ(af->constraints[6]->body1.c_str(), "torso");
	EXPECT_EQ(af->constraints[6]->type, DECLAF_CONSTRAINT_UNIVERSALJOINT);
	af->RenameConstraint("EXTRA", "more");
	EXPECT_STREQ(af->constraints[6]->name.c_str(), "more");
	af->DeleteConstraint("rail");
	EXPECT_EQ(af->constraints.Num(), 6);
	// Every constraint names the torso, adjacent ones included.
	af->DeleteBody("torso");
	EXPECT_EQ(af->bodies.Num(), 0);
	// All six remaining constraints sit next to each other and must go, so a loop that steps on
	// after removing an entry would leave some behind.
	EXPECT_EQ(af->constraints.Num(), 0);
	af->NewConstraint("alone");
	// With no body left to attach to, a new constraint falls back to "world".
	EXPECT_STREQ(af->constraints[0]->body1.c_str(), "world");
}

TEST_F(AFTest, WriteBackIsTheExpectedTextAndSaves) {
	Start({ { "af/fig.af", FigText } });
	zxDeclAF *af = AF("fig");
	// Adds a body with default values, so the expected file covers those as well.
	af->NewBody("arm");
	ASSERT_TRUE(af->RebuildTextSource());
	const std::string expected = ReadFile(std::string(NORV_SOURCE_ROOT) + "tests/framework/fixtures/af_fig.af");
	// Guards the later search in the saved file: an empty string is found in any text, so a
	// missing fixture would let that check pass.
	ASSERT_FALSE(expected.empty());
	EXPECT_EQ(Text(af), expected);

	af->modified = true;
	EXPECT_TRUE(af->Save());
	EXPECT_FALSE(af->modified);
	EXPECT_NE(ReadFile(decls->fs.Root() + "/base/af/fig.af").find(expected), std::string::npos);

	// Read back, the same figure writes the same text.
	af->Invalidate();
	// Fetched again after Invalidate, so that the checks below see a figure read from its text and
	// not the edited one.
	af = AF("fig");
	ASSERT_EQ(af->bodies.Num(), 2);
	ASSERT_TRUE(af->RebuildTextSource());
	EXPECT_EQ(Text(af), expected);

	// A constraint without a type cannot be written: nothing is written and the figure stays
	// marked changed.
	af->constraints[0]->type = DECLAF_CONSTRAINT_INVALID;
	af->modified = true;
	EXPECT_FALSE(af->RebuildTextSource());
	// A failed rebuild leaves the previous text whole, without a half-written figure.
	EXPECT_EQ(Text(af), expected);
	EXPECT_FALSE(af->Save());
	EXPECT_TRUE(af->modified);
	// Nor when the write itself is refused.
	af->constraints[0]->type = DECLAF_CONSTRAINT_HINGE;
	// The type is valid again, so the refusal now comes from the file, whose content no longer
	// holds this figure.
	decls->fs.Add("af/fig.af", "articulatedFigure other { }\n");
	EXPECT_FALSE(af->Save());
	EXPECT_TRUE(af->modified);
}

} // namespace
