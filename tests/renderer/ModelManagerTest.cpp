// The model manager: its table's slot order, the commands and built-in models of its
// start-up, finding and making models by name, removal, the level-load bracket, reloads
// of changed files, precache lines, the memory report, the refusals of FreeModel and the
// four commands' output.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/MemInfo.h"
#include "framework/Session.h"
#include "framework/StandIns.h"
#include "renderer/ModelManagerLocal.h"
#include "tests/renderer/RendererTest.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/StaticModels.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/VirtualSlot.h"

namespace {

// Screen redraws and loading-screen updates, counted.
class CountingSession : public zxSession {
public:
	bool IsMultiplayer() override { return false; }
	void Stop() override {}
	// Keeps the argument of each redraw rather than a bare count, so a test can compare both how
	// many there were and whether they were out of sequence.
	void UpdateScreen(bool outOfSequence) override { screens.push_back(outOfSequence); }
	void PacifierUpdate() override { pacifiers++; }
	bool ProcessEvent(const sysEvent_t *) override { return false; }
	std::vector<bool> screens;
	int pacifiers = 0;
};

// A model of another type than the static one; nothing of it is ever called.
class OtherModel : public zxRenderModel {
public:
	void InitFromFile(const char *) override {}
	void PartialInitFromFile(const char *) override {}
	void InitEmpty(const char *) override {}
	void AddSurface(modelSurface_t) override {}
	void FinishSurfaces() override {}
	void PurgeModel() override {}
	void Reset() override {}
	void LoadModel() override {}
	void PurgePrecompressed() override {}
	bool IsLoaded() const override { return true; }
	void SetLevelLoadReferenced(bool) override {}
	bool IsLevelLoadReferenced() override { return true; }
	void TouchData() override {}
	void FreeVertexCache() override {}
	// FreeModel quotes this name when it refuses the model, so it has to match the message
	// expected in AllocatedModelsAreFreedButNotTheBuiltInOnes.
	const char *Name() const override { return "models/other.md5mesh"; }
	void Print() const override {}
	void List() const override {}
	int Memory() const override { return 0; }
	time_t Timestamp() const override { return 0; }
	int NumSurfaces() const override { return 0; }
	int NumBaseSurfaces() const override { return 0; }
	const modelSurface_t *Surface(int) const override { return nullptr; }
	srfTriangles_t *AllocSurfaceTriangles(int, int) const override { return nullptr; }
	void FreeSurfaceTriangles(srfTriangles_t *) const override {}
	srfTriangles_t *ShadowHull() const override { return nullptr; }
	bool IsStaticWorldModel() const override { return false; }
	bool IsReloadable() const override { return false; }
	dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
	bool IsDefaultModel() const override { return false; }
	zxBounds Bounds(const renderEntity_t *) const override { return zxBounds(); }
	float DepthHack() const override { return 0.0f; }
	void IntersectBounds(const zxBounds &, float) override {}
	bool IsGameUpdatedModel() override { return false; }
	void SetGameUpdatedModel(bool) override {}
	zxList<modelSurface_t> &GetSurfaces() override { return surfaces; }
	void SetBounds(const zxBounds &) override {}
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *, const viewDef_t *, zxRenderModel *) override {
		return nullptr;
	}
	int NumJoints() const override { return 0; }
	const zxMD5Joint *GetJoints() const override { return nullptr; }
	jointHandle_t GetJointHandle(const char *) const override { return -1; }
	const char *GetJointName(jointHandle_t) const override { return ""; }
	const zxJointQuat *GetDefaultPose() const override { return nullptr; }
	int NearestJoint(int, int, int, int) const override { return -1; }
	void ReadFromDemoFile(zxDemoFile *) override {}
	void WriteToDemoFile(zxDemoFile *) override {}

private:
	// GetSurfaces returns a reference, so there has to be a real list behind it even though it
	// stays empty.
	zxList<modelSurface_t> surfaces;
};

// The renderer started (so the manager holds its built-in models), with a test file system,
// a counting session and the stand-ins' calls cleared.
class ModelManagerTest : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		savedFileSystem = fileSystem;
		fileSystem = &fs;
		savedSession = session;
		session = &counting;
		StandInCalls_Clear();
	}
	// Undoes SetUp in reverse. com_purgeAll goes back to off because the level-load tests leave it
	// on, and a cvar outlives the test. The two globals must be restored here, since they point at
	// members of this fixture that are destroyed after TearDown.
	void TearDown() override {
		cvarSystem->SetCVarBool("com_purgeAll", false);
		StandInCalls_Clear();
		session = savedSession;
		fileSystem = savedFileSystem;
		zxRendererTest::TearDown();
	}

	// Joins the warnings with a line end after each, so one string comparison covers their number,
	// order and text; no warnings give an empty string.
	static std::string Warned() {
		std::string all;
		for (const std::string &w : TestCommon().warnings) {
			all += w + "\n";
		}
		return all;
	}
	// What the command printed.
	static std::string Run(const char *command) {
		// Drops earlier output first, so that what is returned belongs to this command alone.
		// CMD_EXEC_NOW runs the command before the call returns, which is why Printed can be read
		// straight away.
		TestCommon().Reset();
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, command);
		return Printed();
	}
	// A model of one triangle fan over numVerts vertices, listed under its name.
	static zxRenderModelStatic *Fan(const char *name, int numVerts) {
		// A fan has numVerts - 2 triangles, all sharing vertex 0: five vertices give 0-1-2, 0-2-3
		// and 0-3-4, the "5    3" that the listModels test expects. With fewer than three vertices
		// there are no indexes.
		std::vector<zxVec3> positions;
		std::vector<int> indexes;
		for (int i = 0; i < numVerts; i++) {
			// x is the vertex number, so no two vertices coincide; y runs 0, 1, 4, 2, 2, 4, 1 and
			// repeats, which bends the outline; z is constant, so the fan is flat.
			positions.push_back(zxVec3(static_cast<float>(i), static_cast<float>(i * i % 7), 1.0f));
			if (i >= 2) {
				indexes.insert(indexes.end(), { 0, i - 1, i });
			}
		}
		return testsupport::AddStaticModel(name, { { tr.defaultMaterial, positions, indexes } });
	}
	static int Count(const std::vector<std::string> &lines, const std::string &line) {
		return static_cast<int>(std::count(lines.begin(), lines.end(), line));
	}
	// The text after the last separator is a part too, even when empty: "a\r\n" split at "\r\n"
	// gives "a" and "". Callers count on that last empty part or skip it. The separator must not
	// be empty, or start would never advance and the loop would not end.
	static std::vector<std::string> Split(const std::string &text, const std::string &separator) {
		std::vector<std::string> parts;
		size_t start = 0;
		for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
			parts.push_back(text.substr(start, at - start));
			start = at + separator.size();
		}
		parts.push_back(text.substr(start));
		return parts;
	}

	zxTestFileSystem fs;
	CountingSession counting;

private:
	zxFileSystem *savedFileSystem = nullptr;
	zxSession *savedSession = nullptr;
};

} // namespace

TEST(ModelManagerTableTest, TheGameModulesSlotOrder) {
	typedef zxRenderModelManager M;
	// The virtual destructor takes slots 0 and 1.
	const long slots[] = { VirtualSlot(&M::Init),
						   VirtualSlot(&M::Shutdown),
						   VirtualSlot(&M::BeginLevelLoad),
						   VirtualSlot(&M::EndLevelLoad),
						   VirtualSlot(&M::AllocModel),
						   VirtualSlot(&M::FreeModel),
						   VirtualSlot(&M::FindModel),
						   VirtualSlot(&M::CheckModel),
						   VirtualSlot(&M::DefaultModel),
						   VirtualSlot(&M::AddModel),
						   VirtualSlot(&M::RemoveModel),
						   VirtualSlot(&M::ReloadModels),
						   VirtualSlot(&M::WritePrecacheCommands),
						   VirtualSlot(&M::FreeModelVertexCaches),
						   VirtualSlot(&M::PrintMemInfo) };
	// The order of declaration is a binary interface: a separately built module calls these
	// operations by slot number. Entry i must sit at i + 2, so Init is at 2 and PrintMemInfo, the
	// fifteenth, at 16. Moving or inserting a virtual among them shifts the later ones and fails
	// here.
	for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); i++) {
		EXPECT_EQ(slots[i], static_cast<long>(i) + 2) << "operation " << i;
	}
}

TEST_F(ModelManagerTest, InitRegistersTheCommandsAndMakesTheBuiltInModels) {
	// The fixture has already started the manager, so it is emptied first; what is listed after
	// Init is then Init's own work.
	localModelManager.Shutdown();
	EXPECT_TRUE(testsupport::ListedModelNames().empty());
	EXPECT_EQ(localModelManager.DefaultModel(), nullptr);
	zxRecordingCmdSystem recording;
	zxCmdSystem *real = cmdSystem;
	// The recorder is in place just for Init and is taken out before the first ASSERT below, which
	// could leave the test while cmdSystem still pointed at a local object.
	cmdSystem = &recording;
	localModelManager.Init();
	cmdSystem = real;

	const int R = CMD_FL_RENDERER, C = CMD_FL_CHEAT;
	const argCompletion_t names = zxCmdSystem::ArgCompletion_ModelName;
	EXPECT_EQ(recording.Table(), (std::vector<zxCommandEntry>{
									 { "listModels", R, "lists all models", nullptr },
									 { "printModel", R, "prints model info", names },
									 { "reloadModels", R | C, "reloads models", nullptr },
									 { "touchModel", R, "touches a model", names },
								 }));

	// The default cube first; the beam and sprite models empty. None is read from a file,
	// and all three belong to every level.
	ASSERT_EQ(testsupport::ListedModelNames(), (std::vector<std::string>{ "_DEFAULT", "_BEAM", "_SPRITE" }));
	// The ASSERT on the names has fixed the length and order of the list, so indexes 0 to 2 can be
	// used from here on.
	zxRenderModel *cube = localModelManager.models[0];
	EXPECT_EQ(localModelManager.DefaultModel(), cube);
	EXPECT_TRUE(cube->IsDefaultModel());
	ASSERT_EQ(cube->NumSurfaces(), 1);
	// A cube has 8 corners, so 24 vertices means each corner is stored once for each of the three
	// faces it touches: 6 faces of 4.
	EXPECT_EQ(cube->Surface(0)->geometry->numVerts, 24);
	EXPECT_EQ(localModelManager.beamModel, localModelManager.models[1]);
	EXPECT_EQ(localModelManager.spriteModel, localModelManager.models[2]);
	for (int i = 0; i < 3; i++) {
		const zxRenderModel *model = localModelManager.models[i];
		SCOPED_TRACE(model->Name());
		EXPECT_EQ(model->NumSurfaces(), i == 0 ? 1 : 0);
		EXPECT_FALSE(model->IsReloadable());
		EXPECT_TRUE(localModelManager.models[i]->IsLevelLoadReferenced());
	}
	EXPECT_FALSE(localModelManager.insideLevelLoad);
}

TEST_F(ModelManagerTest, ModelsAreFoundByNameOrMadeByFileType) {
	// Listed in memory with no file behind it, so finding it in the first case proves that the
	// table is searched before the disk.
	zxRenderModelStatic *box = Fan("models/box.ase", 4);
	const struct {
		bool find; // FindModel, else CheckModel
		const char *name;
		const char *result; // the name of the model given back; null: none
		bool listed;        // under the name asked for, afterwards
		const char *warnings;
	} cases[] = {
		{ false, "MODELS/Box.ASE", "models/box.ase", false, "" },
		{ true, "_default", "_DEFAULT", false, "" },
		{ false, "models/none.ase", nullptr, false, "Couldn't load model: 'models/none.ase'\n" },
		{ true, "models/none.ase", "models/none.ase", true, "Couldn't load model: 'models/none.ase'\n" },
		{ false, "models/NONE.ase", "models/none.ase", false, "" },
		{ false, "models/bare", nullptr, false, "" },
		{ true, "models/bare", "models/bare", true, "" },
		// A skeletal mesh that is not there is the default cube, which a check does not give.
		{ false, "models/thing.md5mesh", nullptr, false, "" },
		{ true, "Models/Thing.MD3", "Models/Thing.MD3", true, "" },
		{ false, "", nullptr, false, "" },
		{ true, nullptr, nullptr, false, "" },
	};
	// The cases depend on their order. Checking models/none.ase first fails and lists nothing;
	// finding it then lists a default model under that name; the check for models/NONE.ase after
	// that meets the listed one, without a warning and without a second entry.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name ? c.name : "(null)");
		TestCommon().Reset();
		const int before = localModelManager.models.Num();
		zxRenderModel *model = c.find ? renderModelManager->FindModel(c.name) : renderModelManager->CheckModel(c.name);
		EXPECT_EQ(Warned(), c.warnings);
		if (!c.result) {
			EXPECT_EQ(model, nullptr);
			// A null result must leave the table as it was, so a failed check does not leave an
			// entry that later lookups would meet.
			EXPECT_EQ(localModelManager.models.Num(), before);
			continue;
		}
		ASSERT_NE(model, nullptr);
		EXPECT_STREQ(model->Name(), c.result);
		// Holds for models found and models newly made alike. EndLevelLoad keeps what carries this
		// mark, so a lookup during a level load must set it.
		EXPECT_TRUE(model->IsLevelLoadReferenced());
		EXPECT_EQ(localModelManager.models.Num(), before + (c.listed ? 1 : 0));
		if (c.listed) {
			// A new model is appended, so its index is the count from before the call.
			EXPECT_EQ(localModelManager.models[before], model);
			EXPECT_TRUE(model->IsDefaultModel());
		}
	}
	// The first case compared names; this compares the pointer, so a second model made under the
	// same name would be noticed.
	EXPECT_EQ(renderModelManager->CheckModel("models/box.ase"), box);
	// A missing file keeps its type's reloading; a name without a type never reloads.
	EXPECT_TRUE(renderModelManager->CheckModel("models/none.ase")->IsReloadable());
	EXPECT_FALSE(renderModelManager->CheckModel("models/bare")->IsReloadable());
}

TEST_F(ModelManagerTest, RemovingAModelKeepsTheOthersFound) {
	// The six models take indexes 3 to 8 after the three built-ins. Removing r2 at index 5 moves
	// r3, r4 and r5 from 6, 7 and 8 to 5, 6 and 7, and a name lookup that kept the old indexes
	// would then miss them or give a neighbour.
	std::vector<zxRenderModelStatic *> added;
	for (int i = 0; i < 6; i++) {
		added.push_back(Fan(va("models/r%d.ase", i), 3));
	}
	// Removal unlists the model but does not destroy it: the pointer is still used below and the
	// test deletes it itself.
	renderModelManager->RemoveModel(added[2]);
	EXPECT_EQ(testsupport::ListedModelNames(),
			  (std::vector<std::string>{ "_DEFAULT", "_BEAM", "_SPRITE", "models/r0.ase", "models/r1.ase",
										 "models/r3.ase", "models/r4.ase", "models/r5.ase" }));
	// The later entries moved down in the hash as in the list.
	for (int i = 0; i < 6; i++) {
		if (i != 2) {
			EXPECT_EQ(renderModelManager->CheckModel(va("models/r%d.ase", i)), added[i]) << i;
		}
	}
	TestCommon().Reset();
	EXPECT_EQ(renderModelManager->CheckModel("models/r2.ase"), nullptr);
	// A model that is not listed is left alone.
	renderModelManager->RemoveModel(added[2]);
	// Three built-ins and the five models left; the second removal of the same pointer changed
	// nothing.
	EXPECT_EQ(localModelManager.models.Num(), 8);
	delete added[2];

	// Added again, it is found again.
	zxRenderModelStatic *again = Fan("models/r2.ase", 3);
	EXPECT_EQ(renderModelManager->CheckModel("models/R2.ase"), again);

	// The last one removed, the one added next takes its place in the hash.
	renderModelManager->RemoveModel(again);
	delete again;
	// r6 gets index 8, the one r2 has just left. The checks that follow make sure that the new
	// name leads there, that r5 before it is undisturbed, and that r2's name no longer finds
	// anything.
	zxRenderModelStatic *next = Fan("models/r6.ase", 3);
	EXPECT_EQ(renderModelManager->CheckModel("models/r6.ase"), next);
	EXPECT_EQ(renderModelManager->CheckModel("models/r5.ase"), added[5]);
	TestCommon().Reset();
	EXPECT_EQ(renderModelManager->CheckModel("models/r2.ase"), nullptr);
}

TEST_F(ModelManagerTest, AllocatedModelsAreFreedButNotTheBuiltInOnes) {
	// AllocModel gives an empty static model that is not in the table, so it belongs to the caller
	// until FreeModel.
	zxRenderModel *own = renderModelManager->AllocModel();
	ASSERT_NE(dynamic_cast<zxRenderModelStatic *>(own), nullptr);
	EXPECT_EQ(own->NumSurfaces(), 0);
	EXPECT_EQ(localModelManager.models.FindIndex(own), -1);
	renderModelManager->FreeModel(own);
	// Null is accepted and does nothing; it is not among the refusals below.
	renderModelManager->FreeModel(nullptr);

	// Lives on the stack, so FreeModel has to refuse it before any attempt to delete it.
	OtherModel other;
	const struct {
		zxRenderModel *model;
		const char *message;
	} refusals[] = {
		{ &other, "zxRenderModelManager::FreeModel: model 'models/other.md5mesh' is not a static model" },
		{ localModelManager.defaultModel, "zxRenderModelManager::FreeModel: can't free the default model" },
		{ localModelManager.beamModel, "zxRenderModelManager::FreeModel: can't free the beam model" },
		{ localModelManager.spriteModel, "zxRenderModelManager::FreeModel: can't free the sprite model" },
	};
	for (const auto &r : refusals) {
		// ErrorOf gives back the error the call raised as text, and the "fatal: " in front shows
		// its kind, so both the severity and the wording are pinned.
		EXPECT_EQ(ErrorOf([&r] { renderModelManager->FreeModel(r.model); }), std::string("fatal: ") + r.message);
	}
	// Nothing was freed.
	EXPECT_EQ(testsupport::ListedModelNames(), (std::vector<std::string>{ "_DEFAULT", "_BEAM", "_SPRITE" }));
	// The refusal has to come before any purge: the default model still has its one surface.
	EXPECT_EQ(localModelManager.defaultModel->NumSurfaces(), 1);
}

TEST_F(ModelManagerTest, ALevelPurgesWhatItDidNotAskForAndKeepsItListed) {
	const struct {
		bool purgeAll;
		const char *counts;
	} cases[] = {
		// Twenty file models, five asked for: fifteen purged, the five and the built-ins kept.
		{ false, "   15 models purged from previous level,     8 models kept.\n" },
		// All purged at the start; the five asked for are loaded at once, nothing is left to
		// purge or load at the end.
		{ true, "    0 models purged from previous level,    23 models kept.\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.purgeAll ? "com_purgeAll" : "kept");
		// A restart for each case; otherwise the second would begin with the first one's twenty
		// models still listed.
		renderModelManager->Shutdown();
		renderModelManager->Init();
		std::vector<zxRenderModel *> files;
		for (int i = 0; i < 20; i++) {
			files.push_back(renderModelManager->FindModel(va("models/m%02d.ase", i)));
		}
		// Set after the models are loaded and before BeginLevelLoad, where the setting makes its
		// difference: with it on, the file models are unloaded there; with it off, they stay
		// loaded until EndLevelLoad sorts them out.
		cvarSystem->SetCVarBool("com_purgeAll", c.purgeAll);
		renderModelManager->BeginLevelLoad();
		EXPECT_TRUE(localModelManager.insideLevelLoad);
		for (int i = 0; i < 20; i++) {
			EXPECT_FALSE(files[i]->IsLevelLoadReferenced());
			EXPECT_EQ(files[i]->IsLoaded(), !c.purgeAll);
		}
		for (int i = 0; i < 5; i++) {
			// The name differs in case and must still give the same object. Under com_purgeAll
			// that object was unloaded a moment ago, so the lookup also has to load it again in
			// place; pointers held elsewhere stay valid.
			EXPECT_EQ(renderModelManager->FindModel(va("models/M%02d.ase", i)), files[i]);
			EXPECT_TRUE(files[i]->IsLoaded());
		}
		// Lookups of missing files may have warned; dropping that lets the output of EndLevelLoad
		// be compared whole.
		TestCommon().Reset();
		renderModelManager->EndLevelLoad();
		EXPECT_FALSE(localModelManager.insideLevelLoad);
		// The comparison is exact, so it also shows that no line about newly loaded models is
		// printed when there were none to load.
		EXPECT_EQ(Printed(), std::string("----- zxRenderModelManagerLocal::EndLevelLoad -----\n") + c.counts);
		for (int i = 0; i < 20; i++) {
			EXPECT_EQ(files[i]->IsLoaded(), i < 5) << i;
		}
		// Purging empties a model without unlisting it: 3 built-ins and 20 file models remain, the
		// 15 unloaded ones among them.
		EXPECT_EQ(localModelManager.models.Num(), 23);
		EXPECT_TRUE(localModelManager.defaultModel->IsLoaded());
		// Asked for again, a purged model loads again.
		EXPECT_EQ(renderModelManager->FindModel("models/m10.ase"), files[10]);
		EXPECT_TRUE(files[10]->IsLoaded());
		// There is no file, so the surface is that of the default cube.
		EXPECT_EQ(files[10]->NumSurfaces(), 1);
	}
	// The screen is kept alive from the loads at the end of a level, and neither case had any.
	EXPECT_EQ(counting.pacifiers, 0);
}

TEST_F(ModelManagerTest, TheLevelsMarkedModelsLoadAtTheEndWithTheScreenKeptAlive) {
	std::vector<zxRenderModel *> files;
	// One more than 32, so the test passes two multiples of 16 and shows that the single load left
	// over brings no third update.
	for (int i = 0; i < 33; i++) {
		files.push_back(renderModelManager->FindModel(va("models/p%02d.lwo", i)));
	}
	cvarSystem->SetCVarBool("com_purgeAll", true);
	renderModelManager->BeginLevelLoad();
	// Marked as the level's without being asked for, as a loader that knows its models does.
	for (zxRenderModel *model : files) {
		EXPECT_FALSE(model->IsLoaded());
		// Marking does not load. The models are now wanted but unloaded, which is the state
		// EndLevelLoad looks for when it loads.
		model->SetLevelLoadReferenced(true);
	}
	TestCommon().Reset();
	renderModelManager->EndLevelLoad();
	// Just the start is compared, because the loads of the missing files can print warnings
	// between this line and the counts. The 36 kept are the 33 and the three built-ins.
	EXPECT_EQ(Printed().find("----- zxRenderModelManagerLocal::EndLevelLoad -----\n"), 0u) << Printed();
	const std::string counts = "\n    0 models purged from previous level,    36 models kept.\n"
							   "   33 new models loaded in ";
	const size_t at = Printed().find(counts);
	ASSERT_NE(at, std::string::npos) << Printed();
	// The time, then the end.
	const std::string seconds = Printed().substr(at + counts.size());
	// The time varies from run to run, so its width and the text after it are checked, not its
	// value.
	EXPECT_EQ(seconds.size(), strlen("  0.0 seconds\n")) << seconds;
	EXPECT_EQ(seconds.substr(seconds.size() - 9), " seconds\n") << seconds;
	for (zxRenderModel *model : files) {
		EXPECT_TRUE(model->IsLoaded());
	}
	// After the 16th and the 32nd load.
	EXPECT_EQ(counting.pacifiers, 2);
}

TEST_F(ModelManagerTest, ReloadingReadsOnlyFilesNewerThanTheirModels) {
	const struct {
		const char *name;
		time_t modelStamp;
		time_t fileStamp; // 0: no file
		bool changed;
		bool loads; // an ASE text without objects loads, empty
	} cases[] = {
		{ "models/newer.ase", 100, 200, true, true },
		{ "models/same.ase", 200, 200, false, true },
		{ "models/older.lwo", 300, 200, false, false },
		// A file that is gone reads as newest: the model is tried again.
		{ "models/gone.flt", 100, 0, true, false },
	};
	for (const auto &c : cases) {
		// No file exists yet, so these first lookups give default models listed under their names.
		// The files are added afterwards and the stamps set by hand, which makes the comparison of
		// stamps in ReloadModels independent of the clock. The cast is needed to reach timeStamp.
		zxRenderModelStatic *model = dynamic_cast<zxRenderModelStatic *>(renderModelManager->FindModel(c.name));
		ASSERT_NE(model, nullptr);
		model->timeStamp = c.modelStamp;
		if (c.fileStamp) {
			fs.AddFile(c.name, "*3DSMAX_ASCIIEXPORT 200\n", c.fileStamp);
		}
	}
	// Never read from a file.
	renderModelManager->FindModel("models/bare");
	// An entity of a reloaded model is placed again.
	zxRenderWorldLocal *world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	world->InitFromMap("");
	renderEntity_t re = {};
	re.hModel = renderModelManager->CheckModel("models/newer.ase");
	re.axis.Identity();
	// Gives the world one entity that uses models/newer.ase, a model reloaded in both passes
	// below, so that each pass has to place it again.
	world->AddEntityDef(&re);

	// The pass for changed files must come first: its expectations rest on the stamps set above,
	// which a reload can replace. The forced pass ignores stamps, so it can follow.
	for (bool forceAll : { false, true }) {
		SCOPED_TRACE(forceAll ? "all" : "changed");
		TestCommon().Reset();
		StandInCalls_Clear();
		const int references = tr.pc.c_entityReferences;
		renderModelManager->ReloadModels(forceAll);
		std::string expected = forceAll ? "Reloading all model files...\n" : "Checking for changed model files...\n";
		std::string warnings;
		// The models were made in the order of this table, so its order is also that of the
		// expected output. With forceAll off, newer.ase and gone.flt appear; with it on, all four
		// do. models/bare appears in neither, since it does not reload.
		for (const auto &c : cases) {
			if ((forceAll || c.changed) && c.loads) {
				expected += std::string("reloading ") + c.name + ".\n";
			} else if (forceAll || c.changed) {
				// Printed holds the warning with its "WARNING: " prefix in sequence with the other
				// output, while Warned holds the bare text, so the two expectations are built
				// separately.
				expected += std::string("reloading ") + c.name + ".\nWARNING: Couldn't load model: '" + c.name + "'\n";
				warnings += std::string("Couldn't load model: '") + c.name + "'\n";
			}
		}
		EXPECT_EQ(Printed(), expected);
		EXPECT_EQ(Warned(), warnings);
		EXPECT_EQ(StandInCalls().Num(), 0);
		// An area's references form a ring through its head. The first entry is the entity and the
		// next is the head again, so there is exactly one reference: the old one was taken out
		// before the new one went in.
		EXPECT_EQ(world->portalAreas[0].entityRefs.areaNext->entity, world->entityDefs[0]);
		EXPECT_EQ(world->portalAreas[0].entityRefs.areaNext->areaNext, &world->portalAreas[0].entityRefs);
		// The counter is read afresh in each pass, and one more means the entity was linked once,
		// however many models were reloaded.
		EXPECT_EQ(tr.pc.c_entityReferences, references + 1);
	}
	tr.FreeRenderWorld(world);
	// The reloaded ones are whole again.
	for (const auto &c : cases) {
		EXPECT_TRUE(renderModelManager->CheckModel(c.name)->IsLoaded()) << c.name;
	}
}

TEST_F(ModelManagerTest, PrecacheLinesNameTheModelsReadFromFiles) {
	renderModelManager->FindModel("models/a.ase");
	renderModelManager->FindModel("models/bare");
	renderModelManager->FindModel("models/b.LWO");
	// 7 + 1100 + 4 = 1111 characters, so with "touchModel " in front the line cannot fit in 1024.
	const std::string longName = "models/" + std::string(1100, 'x') + ".ase";
	renderModelManager->FindModel(longName.c_str());
	zxFile *f = fs.OpenFileWrite("precache.cfg");
	ASSERT_NE(f, nullptr);
	// Drops the warnings about the missing files, so that Printed holds just the precache lines.
	TestCommon().Reset();
	renderModelManager->WritePrecacheCommands(f);
	fs.CloseFile(f);
	// Cut at 1024 characters, the line's end kept.
	const std::string cut = "touchModel " + longName.substr(0, 1023 - 11) + "\n";
	// models/bare is left out because it has no file type to read, and LWO keeps the case it was
	// asked for in. The long line has 11 characters of command, 1012 of name and the line end,
	// 1024 in all, so its ".ase" is lost.
	const std::string lines = "touchModel models/a.ase\ntouchModel models/b.LWO\n" + cut;
	EXPECT_EQ(Printed(), lines);
	std::string crlf;
	// The console gets plain line ends and the file gets "\r\n". Split leaves an empty part after
	// the last line end, which must not become a line.
	for (const std::string &line : Split(lines, "\n")) {
		if (!line.empty()) {
			crlf += line + "\r\n";
		}
	}
	EXPECT_EQ(fs.DiskFile("precache.cfg"), crlf);
}

TEST_F(ModelManagerTest, TheMemoryReportListsTheLoadedModelsLargestFirst) {
	// Added neither in rising nor falling order of size, so a report in list order would fail.
	Fan("models/small.ase", 3);
	Fan("models/big.ase", 300);
	Fan("models/mid.ase", 30);
	// Stays listed but unloaded, so the report must skip it: seven models are listed and six
	// reported.
	renderModelManager->FindModel("models/purged.ase")->PurgeModel();
	MemInfo_t mi;
	mi.filebase = "maps/e1";
	// A value no total can have, so it shows whether the report wrote the field.
	mi.modelAssetsTotal = -1;
	// Goes through the renderer rather than the manager, which also produces the image report
	// checked further down.
	tr.PrintMemInfo(&mi);

	const std::vector<std::string> lines = Split(fs.DiskFile("maps/e1_models.txt"), "\r\n");
	// Six models, a blank line, the total and the file's last line end.
	ASSERT_EQ(lines.size(), 9u) << fs.DiskFile("maps/e1_models.txt");
	int total = 0;
	int previous = INT32_MAX;
	for (size_t i = 0; i < 6; i++) {
		// A line is the size, a space and the name. No name here contains a space, so the last
		// space divides them.
		const size_t space = lines[i].rfind(' ');
		ASSERT_NE(space, std::string::npos) << lines[i];
		const zxRenderModel *model = renderModelManager->CheckModel(lines[i].substr(space + 1).c_str());
		ASSERT_NE(model, nullptr) << lines[i];
		EXPECT_TRUE(model->IsLoaded()) << lines[i];
		EXPECT_EQ(lines[i].substr(0, space), zxStr::FormatNumber(model->Memory()).c_str()) << lines[i];
		// Not strictly less, because models of equal size may follow one another. The start at
		// INT32_MAX lets the first line pass.
		EXPECT_LE(model->Memory(), previous) << lines[i];
		previous = model->Memory();
		total += model->Memory();
	}
	EXPECT_EQ(lines[0], std::string(zxStr::FormatNumber(renderModelManager->CheckModel("models/big.ase")->Memory()).c_str()) +
							" models/big.ase");
	EXPECT_GT(total, 1000); // so that the separators show
	EXPECT_EQ(lines[6], "");
	EXPECT_EQ(lines[7], std::string("Total model bytes allocated: ") + zxStr::FormatNumber(total).c_str());
	EXPECT_EQ(lines[8], "");
	EXPECT_EQ(mi.modelAssetsTotal, total);
	EXPECT_NE(fs.DiskFile("maps/e1_images.txt"), "");

	// Nothing is written where the file cannot be opened.
	mi.filebase = "../outside";
	mi.modelAssetsTotal = -1;
	// Called on the manager directly this time, so just the model report is tried. The total is
	// not stored when the file fails to open.
	renderModelManager->PrintMemInfo(&mi);
	EXPECT_EQ(mi.modelAssetsTotal, -1);
}

TEST_F(ModelManagerTest, TheCommandsListPrintReloadAndTouch) {
	Fan("models/shown.ase", 5);
	renderModelManager->FindModel("models/purged.ase")->PurgeModel();
	const std::string list = Run("listModels");
	const std::string rule = " mem   srf verts tris\n ---   --- ----- ----\n";
	EXPECT_EQ(list.find(rule), 0u) << list;
	// A closed hull is marked; then the memory in kB, surfaces, vertices and triangles.
	const struct {
		const char *model;
		const char *line;
	} listed[] = {
		{ "_DEFAULT", "\nC%4ik   1   24   12 _DEFAULT (DEFAULTED)\n" },
		{ "_BEAM", "\nC%4ik   0    0    0 _BEAM (DM_CONTINUOUS) (EMPTY BOUNDS)\n" },
		{ "models/shown.ase", "\n %4ik   1    5    3 models/shown.ase\n" },
	};
	for (const auto &l : listed) {
		// The memory is whole kilobytes, rounded down, so a model under 1024 bytes shows as 0k.
		// The line end at the start of each pattern ties the mark to the first column.
		const std::string line = va(l.line, renderModelManager->CheckModel(l.model)->Memory() / 1024);
		EXPECT_NE(list.find(line), std::string::npos) << line << list;
	}
	EXPECT_EQ(list.find("models/purged.ase"), std::string::npos) << list;
	// Adds up the loaded models alone, as the command does: the three built-ins and
	// models/shown.ase make the 4 in the footer, and the purged one counts in neither figure.
	int total = 0;
	for (int i = 0; i < localModelManager.models.Num(); i++) {
		if (localModelManager.models[i]->IsLoaded()) {
			total += localModelManager.models[i]->Memory();
		}
	}
	char footer[128];
	snprintf(footer, sizeof(footer), " ---   --- ----- ----\n mem   srf verts tris\n4 loaded models\ntotal memory: %4.1fM\n",
			 total / 1048576.0f);
	// The footer must be the very end of the output, so it is compared with the tail and not
	// searched for.
	EXPECT_EQ(list.substr(list.size() - strlen(footer)), footer) << list;

	const struct {
		const char *command;
		const char *printed; // the start of what it prints
	} cases[] = {
		{ "printModel", "usage: printModel <modelName>\n" },
		{ "printModel a b", "usage: printModel <modelName>\n" },
		{ "printModel _default", "_DEFAULT\nStatic model.\nbounds: (-8.000000 -8.000000 -8.000000) to "
								 "(8.000000 8.000000 8.000000)\n    verts  tris material\n"
								 " 0:    24    12 _default (smoothed)\n" },
		{ "printModel models/none.ase", "WARNING: Couldn't load model: 'models/none.ase'\n"
										"model \"models/none.ase\" not found\n" },
		{ "reloadModels", "Checking for changed model files...\n" },
		{ "reloadModels ALL", "Reloading all model files...\n" },
		{ "touchModel", "usage: touchModel <modelName>\n" },
		{ "touchModel models/none.ase", "touchModel models/none.ase\n"
										"WARNING: Couldn't load model: 'models/none.ase'\n...not found\n" },
		{ "touchModel models/SHOWN.ase", "touchModel models/SHOWN.ase\n" },
	};
	for (const auto &c : cases) {
		counting.screens.clear();
		const std::string printed = Run(c.command);
		// The reload commands go on to name the models they reload, so for them just the heading
		// is compared. Print and touch commands with arguments are compared whole below.
		EXPECT_EQ(printed.substr(0, strlen(c.printed)), c.printed) << c.command;
		// The space is part of the comparison: a bare touchModel prints its usage and must not
		// redraw the screen.
		const bool touched = strncmp(c.command, "touchModel ", 11) == 0;
		if (touched || strncmp(c.command, "printModel", 10) == 0) {
			EXPECT_EQ(printed, c.printed) << c.command;
		}
		// A touch redraws the screen first, out of sequence.
		EXPECT_EQ(counting.screens, touched ? std::vector<bool>{ true } : std::vector<bool>{}) << c.command;
	}
	// Nothing the commands looked at was listed.
	EXPECT_EQ(localModelManager.models.Num(), 5);
}
