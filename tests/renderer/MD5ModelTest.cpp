// The skeletal model: the file's refusals (named with file and line, the default cube in
// their place), the default pose, the reports and joints by name; then skinning against
// md5_oracle.py beside this file, snapshots, skins, the skeleton lines and the nearest joint.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Session.h"
#include "renderer/Material.h"
#include "renderer/ModelMD5.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/RendererTest.h"

namespace {

// Both sides of a comparison go through this path: Load() hands it to the model and Oracle()
// appends it to the fixture's base directory. It has to stay the name under which the script
// writes its good arm.
const char *const ARM = "models/test/arm.md5mesh";

// The fixture behind both test groups below. Script() has a Python script write a mesh file,
// Load() reads it through the model class, Oracle() lets a second script work out joints and
// skinned vertices from the same file, and ExpectSkinned() compares the two results. The model's
// own arithmetic is therefore never its own reference.
class MD5Test : public zxRendererTest {
protected:
	// The additions go on top of the default material files, so the built-in materials stay
	// available. Of the added ones, md5/invisible has no stage, which is what lets the skin make a
	// mesh disappear, and md5/gui carries the gui surface that GuiTrace needs.
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/md5.mtr"] = "models/test/arm_upper { { map _white } }\n"
									 "models/test/arm_lower { { map _white } }\n"
									 "md5/invisible { noShadows }\n"
									 "md5/gui { guisurf entity { map _white } }\n"
									 "skin md5/hideLower { models/test/arm_lower md5/invisible }\n";
		return files;
	}
	// The tests set these two cvars without setting them back, and a failed ASSERT leaves a test
	// early, so they are reset here where it happens in either case.
	void TearDown() override {
		r_showSkel.SetInteger(0);
		r_useDeferredTangents.SetBool(true);
		zxRendererTest::TearDown();
	}
	// The script's arm (or a broken variant) in the fixture's files; its relative path.
	std::string Script(const char *bad = nullptr) {
		// NORV_SOURCE_ROOT is joined to the text beside it at compile time, so it must be a string
		// literal that ends with a slash.
		std::string command = "/usr/bin/python3 " NORV_SOURCE_ROOT "scripts/make-test-md5.py " + decls->fs.Root() + "/base";
		if (bad) {
			command += std::string(" --bad ") + bad;
		}
		int status = 0;
		RunCommand(command, &status);
		// An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
		// function that returns one. After a failed script the path is still returned and the
		// caller goes on.
		EXPECT_EQ(status, 0) << command;
		// A variant has its own file name: "version" gives models/test/bad_version.md5mesh, so it
		// never replaces the good arm.
		return bad ? std::string("models/test/bad_") + bad + ".md5mesh" : ARM;
	}
	// A refused or missing file is not reported through the return value. The pointer is never
	// null, and a caller that cares must ask IsDefaultModel().
	std::unique_ptr<zxRenderModelMD5> Load(const std::string &name) {
		std::unique_ptr<zxRenderModelMD5> m(new zxRenderModelMD5);
		m->InitFromFile(name.c_str());
		return m;
	}
	// The text has to be in the file system before the load, since the model is read at once
	// inside Load().
	std::unique_ptr<zxRenderModelMD5> LoadText(const std::string &name, const std::string &text) {
		decls->fs.Add(name, text);
		return Load(name);
	}

	// What the reference script answers: joint matrices in the order printed, ready to be handed
	// to an entity, and the positions those joints should give the vertices.
	struct oracle_t {
		std::vector<zxJointMat> joints;
		std::vector<std::vector<zxVec3>> verts; // per mesh, in file order
	};
	// The arguments go to the script as they stand, for example "--bend 30"; an empty string asks
	// for the bind pose. The answer is read as words: "J" is followed by as many floats as a joint
	// matrix holds, and another word by a mesh number and three coordinates.
	oracle_t Oracle(const std::string &args) {
		int status = 0;
		const std::string text = RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/md5_oracle.py " +
												decls->fs.Root() + "/base/" + ARM + " " + args,
											&status);
		EXPECT_EQ(status, 0) << text;
		oracle_t o;
		std::istringstream in(text);
		std::string kind;
		while (in >> kind) {
			if (kind == "J") {
				zxJointMat m;
				for (float &f : m.mat) {
					in >> f;
				}
				o.joints.push_back(m);
			} else {
				size_t mesh;
				zxVec3 v;
				in >> mesh >> v.x >> v.y >> v.z;
				// The list only grows: a first line for mesh 1 makes two entries, the first still
				// empty, and a later line for mesh 0 leaves the size at two because of the max.
				o.verts.resize(std::max(o.verts.size(), mesh + 1));
				o.verts[mesh].push_back(v);
			}
		}
		return o;
	}
	// The entity borrows the joints. The vector must outlive it and must not grow meanwhile, or
	// re.joints dangles. All else is zero, including the skin scale parameter, and the bind and
	// bent cases expect such an entity to skin at normal size.
	static renderEntity_t Entity(std::vector<zxJointMat> &joints) {
		renderEntity_t re = {};
		re.axis.Identity();
		re.joints = joints.data();
		re.numJoints = static_cast<int>(joints.size());
		// A fixed box, not computed from the joints. The skeleton test counts its twelve edges and
		// places its view far from it and near it.
		re.bounds = zxBounds(zxVec3(-20, -20, -20), zxVec3(40, 40, 20));
		return re;
	}
	// Compares a snapshot with the oracle, vertex by vertex. Its ASSERTs leave only this helper,
	// so the calling test continues after a failure. The scale is not applied to anything; it only
	// labels the message.
	static void ExpectSkinned(const zxRenderModel *snapshot, const oracle_t &o, float scale = 1.0f) {
		ASSERT_EQ(snapshot->NumSurfaces(), static_cast<int>(o.verts.size()));
		for (size_t mesh = 0; mesh < o.verts.size(); mesh++) {
			int s = 0;
			// Surfaces are matched by id, which is the mesh number, and not by position in the
			// snapshot. The cast is unchecked, so what is passed in must really be a
			// zxRenderModelStatic.
			ASSERT_TRUE(static_cast<const zxRenderModelStatic *>(snapshot)->FindSurfaceWithId(static_cast<int>(mesh), s));
			const srfTriangles_t *tri = snapshot->Surface(s)->geometry;
			// The surface may hold more vertices than the file's mesh. The file's come first and
			// are compared; extra ones behind them are allowed and not looked at.
			ASSERT_GE(tri->numVerts, static_cast<int>(o.verts[mesh].size()));
			for (size_t i = 0; i < o.verts[mesh].size(); i++) {
				for (int k = 0; k < 3; k++) {
					ASSERT_NEAR(tri->verts[i].xyz[k], o.verts[mesh][i][k], 1e-4f)
						<< "mesh " << mesh << " vertex " << i << " scale " << scale;
				}
			}
		}
	}
};

// [SECTION] MD5Model: the file and the model

using MD5Model = MD5Test;

// A small file whose parts the cases replace.
std::string Md5Text(const std::string &version, const std::string &joints, const std::string &verts,
					const std::string &tris, const std::string &weights, int numJoints = 2) {
	return "MD5Version " + version + "\ncommandline \"\"\nnumJoints " + std::to_string(numJoints) +
		   "\nnumMeshes 1\njoints {\n" + joints + "}\nmesh {\nshader \"models/test/arm_upper\"\nnumverts " + verts +
		   "numtris " + tris + "numweights " + weights + "}\n";
}

const char *const JOINTS2 = "\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 0 ( 1 0 0 ) ( 0 0 0 )\n";
// After the texture coordinates come the first weight and the number of weights, so here vertex i
// hangs on weight i alone.
const char *const VERTS3 = "3\nvert 0 ( 0 0 ) 0 1\nvert 1 ( 0 0 ) 1 1\nvert 2 ( 0 0 ) 2 1\n";
const char *const TRIS1 = "1\ntri 0 0 1 2\n";
// The fields are the weight's number, its joint, its share and its offset in that joint's space.
const char *const WEIGHTS3 = "3\nweight 0 0 1 ( 0 0 0 )\nweight 1 1 1 ( 0 1 0 )\nweight 2 1 1 ( 0 0 1 )\n";

TEST_F(MD5Model, RefusedFilesNameFileAndLineAndLoadAsTheDefaultCube) {
	// Each message is searched for as a part of the warning, so a row may leave out the line
	// number where it is not the point of the case.
	const struct {
		std::string text;
		const char *message;
	} cases[] = {
		{ Md5Text("11", JOINTS2, VERTS3, TRIS1, WEIGHTS3), "line 1: Invalid version 11.  Should be version 10\n" },
		{ Md5Text("10", JOINTS2, VERTS3, TRIS1, WEIGHTS3, -1), "line 3: Invalid size: -1" },
		{ Md5Text("10", JOINTS2, "-2\n", TRIS1, WEIGHTS3), "line 11: Invalid size: -2" },
		{ Md5Text("10", JOINTS2, VERTS3, "-1\n", WEIGHTS3), "Invalid size: -1" },
		{ Md5Text("10", JOINTS2, VERTS3, TRIS1, "-3\n"), "Invalid size: -3" },
		// The last joint as a parent, and a parent after its child.
		{ Md5Text("10", "\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 1 ( 1 0 0 ) ( 0 0 0 )\n", VERTS3, TRIS1, WEIGHTS3),
		  "line 7: Invalid parent for joint 'b'" },
		{ Md5Text("10", "\"a\" 1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"c\" 0 ( 0 0 0 ) ( 0 0 0 )\n",
				  VERTS3, TRIS1, WEIGHTS3, 3),
		  "line 6: Invalid parent for joint 'a'" },
		{ Md5Text("10", JOINTS2, "3\nvert 0 ( 0 0 ) 0 1\nvert 1 ( 0 0 ) 1 0\nvert 2 ( 0 0 ) 2 1\n", TRIS1, WEIGHTS3),
		  "line 13: Vertex without any joint weights." },
		{ Md5Text("10", JOINTS2, VERTS3, TRIS1, "3\nweight 0 0 1 ( 0 0 0 )\nweight 1 2 1 ( 0 1 0 )\n"),
		  "Joint Index out of range(2): 2" },
		{ Md5Text("10", JOINTS2, VERTS3, TRIS1, "3\nweight 0 0 1 ( 0 0 0 )\nweight 1 -1 1 ( 0 1 0 )\n"),
		  "Joint Index out of range(2): -1" },
		// Guards of the reader's own: weights before the first and triangles past the vertices.
		{ Md5Text("10", JOINTS2, "3\nvert 0 ( 0 0 ) -1 1\nvert 1 ( 0 0 ) 1 1\nvert 2 ( 0 0 ) 2 1\n", TRIS1, WEIGHTS3),
		  "Vertex 0 has invalid weights (-1, 1)" },
		{ Md5Text("10", JOINTS2, VERTS3, "1\ntri 0 0 1 3\n", WEIGHTS3), "Triangle 0 uses vertex 3 of 3" },
		{ Md5Text("10", JOINTS2, VERTS3, "1\ntri 0 0 -1 2\n", WEIGHTS3), "Triangle 0 uses vertex -1 of 3" },
		{ Md5Text("10", JOINTS2, VERTS3, TRIS1, "2\nweight 0 0 1 ( 0 0 0 )\nweight 1 1 1 ( 0 1 0 )\n"),
		  "Vertices reference out of range weights in model (3 of 2 weights)." },
		{ "MD5Version 10\ncommandline\n", "couldn't read" },
	};
	int n = 0;
	for (const auto &c : cases) {
		// Cleared for every case, so that the first warning found below belongs to this file and
		// not to the one before.
		TestCommon().Reset();
		const std::string name = "models/test/bad" + std::to_string(n++) + ".md5mesh";
		std::unique_ptr<zxRenderModelMD5> m = LoadText(name, c.text);
		EXPECT_TRUE(m->IsDefaultModel()) << c.message;
		EXPECT_EQ(m->NumSurfaces(), 1) << c.message;
		// Several cases fail after the joints were read, so a count of zero shows that a refusal
		// also drops what was already parsed.
		EXPECT_EQ(m->NumJoints(), 0) << c.message;
		ASSERT_FALSE(TestCommon().warnings.empty()) << c.message;
		const std::string &w = TestCommon().warnings[0];
		EXPECT_EQ(w.find("file "), 0u) << w;
		EXPECT_NE(w.find(name + ", "), std::string::npos) << w;
		EXPECT_NE(w.find(c.message), std::string::npos) << w << " / " << c.message;
		EXPECT_TRUE(TestCommon().errors.empty());
	}
}

TEST_F(MD5Model, ScriptVariantsAreRefusedAndAMissingFileIsTheCube) {
	for (const char *bad : { "version", "parent", "forward", "zeroweights", "weightrange", "jointindex" }) {
		std::unique_ptr<zxRenderModelMD5> m = Load(Script(bad));
		EXPECT_TRUE(m->IsDefaultModel()) << bad;
	}
	std::unique_ptr<zxRenderModelMD5> missing = Load("models/test/none.md5mesh");
	EXPECT_TRUE(missing->IsDefaultModel());
	// The good arm goes through the same script and loader. Without it, a script that wrote
	// nothing usable would let all the refusals above pass.
	std::unique_ptr<zxRenderModelMD5> arm = Load(Script());
	EXPECT_FALSE(arm->IsDefaultModel());
	EXPECT_EQ(arm->IsDynamicModel(), DM_CACHED);
}

TEST_F(MD5Model, DefaultPoseComposesBackToTheFilesAbsolutePoses) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	const oracle_t bind = Oracle("");
	ASSERT_EQ(m->NumJoints(), 3);
	std::vector<zxJointMat> mats(3);
	std::vector<int> parents(3, 0);
	// The default pose holds each joint relative to its parent, while the oracle gives absolute
	// ones. The test turns the pose into matrices and then multiplies down the hierarchy, which
	// should lead back to the file's values.
	SIMDProcessor->ConvertJointQuatsToJointMats(mats.data(), m->GetDefaultPose(), 3);
	for (int i = 0; i < 3; i++) {
		const zxMD5Joint *parent = m->GetJoints()[i].parent;
		// A pointer difference inside the joint array gives the parent's index. The root has no
		// parent; its 0 is a filler that the transform below does not use.
		parents[i] = parent ? static_cast<int>(parent - m->GetJoints()) : 0;
	}
	EXPECT_EQ(m->GetJoints()[0].parent, nullptr);
	EXPECT_EQ(parents[2], 1);
	// Starts at joint 1, since the root is absolute already, and runs upwards. That works because
	// the file format demands parents before children: joint 2 is multiplied by a joint 1 that is
	// already finished.
	SIMDProcessor->TransformJoints(mats.data(), parents.data(), 1, 2);
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(mats[i].Compare(bind.joints[i], 1e-4f)) << "joint " << i;
	}
	// The model's bounds are the bind pose's.
	zxBounds want;
	// Empties the box first, so that nothing but the oracle's vertices shapes it.
	want.Clear();
	for (const auto &mesh : bind.verts) {
		for (const zxVec3 &v : mesh) {
			want.AddPoint(v);
		}
	}
	for (int k = 0; k < 3; k++) {
		EXPECT_NEAR(m->Bounds()[0][k], want[0][k], 1e-4f);
		EXPECT_NEAR(m->Bounds()[1][k], want[1][k], 1e-4f);
	}
}

TEST_F(MD5Model, JointsByNameAndNumber) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	// The joint is called "elbow" in the file, so names are matched without regard to case. An
	// unknown name gives -1.
	EXPECT_EQ(m->GetJointHandle("ELBOW"), 1);
	EXPECT_EQ(m->GetJointHandle("wrist"), 2);
	EXPECT_EQ(m->GetJointHandle("hand"), -1);
	EXPECT_STREQ(m->GetJointName(0), "shoulder");
	// One past the last joint and one before the first: both ends of the range give a printable
	// text and not a null pointer.
	EXPECT_STREQ(m->GetJointName(3), "<invalid joint>");
	EXPECT_STREQ(m->GetJointName(-1), "<invalid joint>");
}

TEST_F(MD5Model, PrintListAndMemory) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	// Reset after the load, so that the exact comparison sees only what Print() writes. Its totals
	// are the sums of the two rows, such as 24 + 24 = 48 weights.
	TestCommon().Reset();
	m->Print();
	EXPECT_EQ(TestCommon().printed, std::string(ARM) +
										"\nDynamic model.\nGenerated smooth normals.\n"
										"    verts  tris weights material\n"
										" 0:    12    16      24 models/test/arm_upper\n"
										" 1:    12    16      24 models/test/arm_lower\n"
										"-----\n  24 verts.\n  32 tris.\n  48 weights.\n   3 joints.\n");
	TestCommon().Reset();
	m->List();
	const int mem = m->Memory();
	// The size is taken from Memory() and formatted the same way, whole kilobytes by integer
	// division, so the line does not depend on the size of the structures in a given build.
	EXPECT_EQ(TestCommon().printed, " " + std::string(va("%4ik", mem / 1024)) + "   2   24   32 " + ARM + "(MD5)\n");
	// The weights alone: 48 of 16 bytes and two ints each.
	EXPECT_GT(mem, 48 * 24 + static_cast<int>(sizeof(zxRenderModelMD5)));
	std::unique_ptr<zxRenderModelMD5> cube = Load("models/test/none.md5mesh");
	TestCommon().Reset();
	cube->List();
	EXPECT_NE(TestCommon().printed.find("(MD5) (DEFAULTED)\n"), std::string::npos);
}

TEST_F(MD5Model, TheModelManagerMakesMd5Models) {
	// The file must exist before the manager is asked for it. The model found belongs to the
	// manager, so the test does not delete it.
	Script();
	zxRenderModel *m = renderModelManager->FindModel(ARM);
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(m->IsDynamicModel(), DM_CACHED);
	EXPECT_EQ(m->NumJoints(), 3);
	EXPECT_FALSE(m->IsDefaultModel());
}

// [SECTION] MD5Skin: instances

using MD5Skin = MD5Test;

TEST_F(MD5Skin, BindAndBentPosesSkinAsTheOracle) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	for (const char *args : { "", "--bend 30", "--bend -75" }) {
		oracle_t o = Oracle(args);
		renderEntity_t ent = Entity(o.joints);
		// With no old snapshot handed in, each pass gets a new one that the caller owns. The model
		// remembers the latest as its static instance, which is checked at the end of the pass.
		std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(&ent, nullptr, nullptr));
		ASSERT_NE(snap, nullptr) << args;
		EXPECT_EQ(snap->IsDynamicModel(), DM_STATIC);
		ExpectSkinned(snap.get(), o);
		EXPECT_EQ(m->StaticModelInstance(), snap.get());
	}
	// Skin scale 2 doubles every weight offset.
	oracle_t o = Oracle("--bend 30 --scale 2");
	renderEntity_t ent = Entity(o.joints);
	// The entity's parameter and the oracle's --scale must agree, because the joints themselves do
	// not carry the scale.
	ent.shaderParms[SHADERPARM_MD5_SKINSCALE] = 2.0f;
	std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(&ent, nullptr, nullptr));
	ExpectSkinned(snap.get(), o, 2.0f);
}

TEST_F(MD5Skin, ASnapshotIsReusedWithItsVertexArrays) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	oracle_t bind = Oracle("");
	renderEntity_t ent = Entity(bind.joints);
	zxRenderModel *snap = m->InstantiateDynamicModel(&ent, nullptr, nullptr);
	const zxDrawVert *verts0 = snap->Surface(0)->geometry->verts;
	const zxDrawVert *verts1 = snap->Surface(1)->geometry->verts;
	oracle_t bent = Oracle("--bend 45");
	ent = Entity(bent.joints);
	// Handing the snapshot back lets the model write the new pose into it. The same object and the
	// same vertex arrays must return, with the positions of the bent arm.
	zxRenderModel *again = m->InstantiateDynamicModel(&ent, nullptr, snap);
	ASSERT_EQ(again, snap);
	EXPECT_EQ(again->Surface(0)->geometry->verts, verts0);
	EXPECT_EQ(again->Surface(1)->geometry->verts, verts1);
	ExpectSkinned(again, bent);
	// With tangents derived at once, the surfaces are ready to light.
	r_useDeferredTangents.SetBool(false);
	again = m->InstantiateDynamicModel(&ent, nullptr, again);
	EXPECT_TRUE(again->Surface(0)->geometry->tangentsCalculated);
	delete again;
}

TEST_F(MD5Skin, APurgedModelReloadsAndCachingCanBeTurnedOff) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	oracle_t o = Oracle("--bend 20");
	renderEntity_t ent = Entity(o.joints);
	m->PurgeModel();
	// After the purge the model has no joints, so the entity's three could not match. The call has
	// to reload the file first and say so in a developer warning.
	EXPECT_FALSE(m->IsLoaded());
	EXPECT_EQ(m->NumJoints(), 0);
	TestCommon().Reset();
	zxRenderModel *snap = m->InstantiateDynamicModel(&ent, nullptr, nullptr);
	ASSERT_NE(snap, nullptr);
	EXPECT_TRUE(m->IsLoaded());
	ASSERT_EQ(TestCommon().dwarnings.size(), 1u);
	EXPECT_EQ(TestCommon().dwarnings[0], std::string("model ") + ARM + " instantiated while purged");
	ExpectSkinned(snap, o);
	// Without cached models the one handed back is deleted and a new one made.
	r_useCachedDynamicModels.SetBool(false);
	zxRenderModel *fresh = m->InstantiateDynamicModel(&ent, nullptr, snap);
	// Set back before the assertions: TearDown() does not reset this cvar, and a failed ASSERT
	// would leave it off for later tests.
	r_useCachedDynamicModels.SetBool(true);
	ASSERT_NE(fresh, nullptr);
	ExpectSkinned(fresh, o);
	delete fresh;
}

TEST_F(MD5Skin, JointsMissingOrMiscountedGiveNoSnapshot) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	oracle_t o = Oracle("");
	renderEntity_t ent = Entity(o.joints);
	ent.joints = nullptr;
	TestCommon().Reset();
	// The test keeps no pointer to this new snapshot: ownership passes with the call, even when
	// the answer is null.
	EXPECT_EQ(m->InstantiateDynamicModel(&ent, nullptr, new zxRenderModelStatic), nullptr);
	EXPECT_EQ(TestCommon().printed, std::string("zxRenderModelMD5::InstantiateDynamicModel: NULL joints on "
												"renderEntity for '") +
										ARM + "'\n");
	ent = Entity(o.joints);
	// The joints are valid but one fewer than the model's three, so the count alone causes the
	// refusal.
	ent.numJoints = 2;
	TestCommon().Reset();
	EXPECT_EQ(m->InstantiateDynamicModel(&ent, nullptr, nullptr), nullptr);
	EXPECT_EQ(TestCommon().printed, std::string("zxRenderModelMD5::InstantiateDynamicModel: renderEntity has "
												"different number of joints than model for '") +
										ARM + "'\n");
}

TEST_F(MD5Skin, ASkinToAnUnseenMaterialLeavesTheMeshOut) {
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	oracle_t o = Oracle("");
	renderEntity_t ent = Entity(o.joints);
	zxRenderModel *snap = m->InstantiateDynamicModel(&ent, nullptr, nullptr);
	ASSERT_EQ(snap->NumSurfaces(), 2);
	ent.customSkin = declManager->FindSkin("md5/hideLower", false);
	ASSERT_NE(ent.customSkin, nullptr);
	snap = m->InstantiateDynamicModel(&ent, nullptr, snap);
	// The snapshot is reused and held two surfaces a moment ago. The hidden mesh's old surface
	// must be taken out, not just left without an update.
	ASSERT_EQ(snap->NumSurfaces(), 1);
	EXPECT_EQ(snap->Surface(0)->id, 0);
	// No mesh made a second surface: joint 0.
	EXPECT_EQ(m->NearestJoint(1, 20, 0, 0), 0);
	delete snap;
}

TEST_F(MD5Skin, TheSkeletonIsDrawnWithOrInsteadOfTheModel) {
	zxRenderWorldLocal world;
	world.InitFromMap("");
	struct restore_t {
		// Puts the session's world back however the test ends. It is declared after the world, so
		// it runs first and the session never points at a destroyed one.
		zxRenderWorld *saved;
		~restore_t() { session->rw = saved; }
	} restore{ session->rw };
	session->rw = &world;
	// The counts below are exact, so lines and texts left by earlier drawing have to go first.
	RB_ClearDebugLines(0);
	RB_ClearDebugText(0);
	std::unique_ptr<zxRenderModelMD5> m = Load(Script());
	oracle_t o = Oracle("");
	renderEntity_t ent = Entity(o.joints);
	viewDef_t view{};
	view.renderView.vieworg = zxVec3(1000, 1000, 1000);

	r_showSkel.SetInteger(1);
	std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(&ent, &view, nullptr));
	// Two bones, three axes of three joints and the twelve edges of the entity's box.
	EXPECT_EQ(rb_numDebugLines, 2 + 9 + 12);
	// The root's three axes, then the bone from the root to the elbow.
	EXPECT_EQ(rb_debugLines[0].rgb, colorRed);
	EXPECT_EQ(rb_debugLines[3].rgb, colorWhite);
	EXPECT_TRUE(rb_debugLines[3].start.Compare(zxVec3(0, 0, 0), 1e-4f));
	EXPECT_TRUE(rb_debugLines[3].end.Compare(zxVec3(10, 0, 0), 1e-4f));
	EXPECT_EQ(snap->NumSurfaces(), 2);
	// The joints' names only for a view near the entity.
	EXPECT_EQ(rb_numDebugText, 0);
	view.renderView.vieworg = zxVec3(50, 0, 0);
	// This call draws the skeleton a second time, adding to the line count, which is why the lines
	// are cleared before the next exact check.
	delete m->InstantiateDynamicModel(&ent, &view, nullptr);
	EXPECT_EQ(rb_numDebugText, 3);
	RB_ClearDebugText(0);

	RB_ClearDebugLines(0);
	r_showSkel.SetInteger(2);
	// release() gives the old snapshot up before the call, and reset() takes over what comes back.
	// Passing get() would leave two owners for one object.
	snap.reset(m->InstantiateDynamicModel(&ent, &view, snap.release()));
	EXPECT_EQ(snap->NumSurfaces(), 0);
	EXPECT_EQ(rb_numDebugLines, 2 + 9 + 12);
	RB_ClearDebugLines(0);
}

TEST_F(MD5Skin, NearestJointIsTheHeaviestWeightButTheLast) {
	// Vertex 0: weights 0.3, 0.7, 0.0 on joints 0, 1, 2; vertex 1: 0.3, 0.7 on joints 2, 1.
	const std::string text =
		Md5Text("10", "\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 0 ( 1 0 0 ) ( 0 0 0 )\n\"c\" 1 ( 2 0 0 ) ( 0 0 0 )\n",
				"3\nvert 0 ( 0 0 ) 0 3\nvert 1 ( 0 0 ) 3 2\nvert 2 ( 0 0 ) 0 1\n", TRIS1,
				"5\nweight 0 0 0.3 ( 0 0 0 )\nweight 1 1 0.7 ( 0 0 0 )\nweight 2 2 0 ( 0 0 0 )\n"
				"weight 3 2 0.3 ( 0 0 0 )\nweight 4 1 0.7 ( 0 0 0 )\n",
				3);
	std::unique_ptr<zxRenderModelMD5> m = LoadText("models/test/near.md5mesh", text);
	ASSERT_FALSE(m->IsDefaultModel());
	std::vector<zxJointMat> joints(3);
	// The weights have zero offsets and the joints are identities, so all vertices coincide. Only
	// the weight shares decide the answers.
	for (zxJointMat &j : joints) {
		j.SetRotation(mat3_identity);
		j.SetTranslation(vec3_origin);
	}
	renderEntity_t ent = Entity(joints);
	std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(&ent, nullptr, nullptr));
	const struct {
		int a, b, c, joint;
	} cases[] = {
		{ 0, 1, 2, 1 },	  // 0.3, 0.7, 0.0: the 0.7 weight
		{ 1, 0, 2, 2 },	  // 0.3, 0.7: the last weight takes no part
		{ -4, 9, 1, 2 },  // the first index inside the vertices
		{ -1, 3, 7, 1 },  // none inside: vertex 0
	};
	for (const auto &c : cases) {
		// For { -4, 9, 1 } the indices -4 and 9 are outside the three vertices, so vertex 1
		// counts. Its weights are 0.3 on joint 2 and 0.7 on joint 1; the last is passed over,
		// which leaves joint 2.
		EXPECT_EQ(m->NearestJoint(0, c.a, c.b, c.c), c.joint) << c.a << " " << c.b << " " << c.c;
	}
	// A surface number past the meshes is an error.
	EXPECT_THROW(m->NearestJoint(2, 0, 0, 0), zxException);
}

TEST_F(MD5Skin, TracesUseTheSnapshotAndNameTheNearestJoint) {
	// A square facing up: its left corners on the root, its right ones on a joint at x = 8.
	const std::string text = Md5Text("10", JOINTS2,
									 "4\nvert 0 ( 0 1 ) 0 1\nvert 1 ( 0 0 ) 1 1\nvert 2 ( 1 0 ) 2 1\nvert 3 ( 1 1 ) 3 1\n",
									 "2\ntri 0 0 1 2\ntri 1 2 3 0\n",
									 "4\nweight 0 0 1 ( -8 -8 0 )\nweight 1 0 1 ( -8 8 0 )\nweight 2 1 1 ( 0 8 0 )\n"
									 "weight 3 1 1 ( 0 -8 0 )\n");
	std::string square = text;
	// Swaps the material name inside the text. Md5Text() always writes that name, so the search
	// cannot miss.
	square.replace(square.find("models/test/arm_upper"), strlen("models/test/arm_upper"), "md5/gui");
	std::unique_ptr<zxRenderModelMD5> m = LoadText("models/test/square.md5mesh", square);
	ASSERT_FALSE(m->IsDefaultModel());
	std::vector<zxJointMat> joints(2);
	for (int i = 0; i < 2; i++) {
		joints[i].SetRotation(mat3_identity);
		// These poses replace the file's own, where the second joint is at x = 1. With it at x =
		// 8, an offset of ( 0 8 0 ) lands on ( 8 8 0 ), and the square spans -8 to 8 both ways.
		joints[i].SetTranslation(zxVec3(8.0f * i, 0, 0));
	}
	zxRenderWorldLocal world;
	world.InitFromMap("");
	renderEntity_t re = Entity(joints);
	// The world keeps a plain pointer to the model. The model and the joints are declared before
	// the world and so outlive it.
	re.hModel = m.get();
	const qhandle_t h = world.AddEntityDef(&re);
	// No snapshot yet: nothing to trace.
	EXPECT_EQ(world.GuiTrace(h, zxVec3(-4, 4, 10), zxVec3(-4, 4, -10)).guiId, 0);
	// Makes the snapshot that the traces work on. The trace before this line shows that GuiTrace
	// does not make one itself.
	ASSERT_NE(R_EntityDefDynamicModel(world.entityDefs[h]), nullptr);
	const guiPoint_t pt = world.GuiTrace(h, zxVec3(-4, 4, 10), zxVec3(-4, 4, -10));
	EXPECT_EQ(pt.guiId, 1);
	EXPECT_GE(pt.x, 0.0f);
	EXPECT_LE(pt.x, 1.0f);
	// The triangle whose first corner is on the second joint, and the one on the root.
	modelTrace_t trace;
	// The point ( 6, -6 ) lies near the corner ( 8, -8 ), in the triangle 2 3 0. Its first corner,
	// vertex 2, hangs on joint 1.
	ASSERT_TRUE(world.ModelTrace(trace, h, zxVec3(6, -6, 10), zxVec3(6, -6, -10), 0));
	EXPECT_EQ(trace.jointNumber, 1);
	ASSERT_TRUE(world.ModelTrace(trace, h, zxVec3(-6, 6, 10), zxVec3(-6, 6, -10), 0));
	EXPECT_EQ(trace.jointNumber, 0);
	world.FreeEntityDef(h);
}

} // namespace
