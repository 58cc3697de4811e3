// What the tools ask of our game module, loaded as built, over the real collision model: the
// selection, the spawn arguments of a running light and the render light made from them, the
// loaded map's edits and its save, and a light picked by the player's attack.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "tests/game/GameModuleSuite.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Dict.h"
#include "zxlib/MapFile.h"
#include "zxlib/math/Angles.h"

namespace {

// The render lights the module keeps, by handle.
class LightWorld : public zxNullRenderWorld {
public:
	// The returned handle is the light's index in lights. Both vectors grow together and a freed
	// slot is not reused, so a handle names one light for the whole test and may be used to index
	// lights directly.
	qhandle_t AddLightDef(const renderLight_t *light) override {
		lights.push_back(*light);
		live.push_back(true);
		return static_cast<qhandle_t>(lights.size() - 1);
	}
	// A failed ASSERT_TRUE returns from this method alone, so an update through a bad or freed
	// handle fails the test but changes neither the light nor the count.
	void UpdateLightDef(qhandle_t handle, const renderLight_t *light) override {
		ASSERT_TRUE(handle >= 0 && handle < static_cast<int>(lights.size()) && live[handle]) << handle;
		lights[handle] = *light;
		updates++;
	}
	// The entry is only marked dead, not erased: erasing would shift the index of the lights after
	// it and so change their handles. Freeing the same handle twice fails the check.
	void FreeLightDef(qhandle_t handle) override {
		ASSERT_TRUE(handle >= 0 && handle < static_cast<int>(lights.size()) && live[handle]) << handle;
		live[handle] = false;
	}
	int Live() const {
		int n = 0;
		for (bool l : live) {
			n += l ? 1 : 0;
		}
		return n;
	}
	// The live light at origin, or null.
	const renderLight_t *At(const zxVec3 &origin) const {
		// Each coordinate may differ by 1e-3. The first match in order of adding wins, and the
		// pointer leads into the vector, so it must not be used after another AddLightDef, which
		// may move the storage.
		for (size_t i = 0; i < lights.size(); i++) {
			if (live[i] && lights[i].origin.Compare(origin, 1e-3f)) {
				return &lights[i];
			}
		}
		return nullptr;
	}
	std::vector<renderLight_t> lights;
	// Runs parallel to lights: entry i tells whether handle i is still in use.
	std::vector<bool> live;
	// Counts changes made to a light in place, which tells an update apart from a light freed and
	// added again.
	int updates = 0;
};

// Records the tools the module opens.
class ToolCommon : public zxTestCommon {
public:
	// A null dictionary is recorded as an empty one, so that tools[i] and dicts[i] belong to the
	// same call. The dictionary is copied, and later changes to the caller's leave the record as
	// it was.
	void InitTool(const toolFlag_t tool, const zxDict *dict) override {
		tools.push_back(tool);
		dicts.push_back(dict ? *dict : zxDict());
	}
	std::vector<int> tools;
	std::vector<zxDict> dicts;
};

// Writes can be refused, as a folder the user may not write to refuses them, or come out
// short, as on a disk that fills.
class RefusingFileSystem : public zxTestFileSystem {
public:
	void CloseFile(zxFile *f) override {
		zxTestMemoryFile *tf = static_cast<zxTestMemoryFile *>(f);
		// The path is taken before the base class closes the file, since the file object may be
		// gone afterwards. It stays empty for a null file or one that is not stored on closing,
		// and the cut below is then skipped.
		const std::string written = tf != nullptr && tf->storeOnClose ? tf->fullPath : "";
		zxTestFileSystem::CloseFile(f);
		if (shortWrites && !written.empty()) {
			// Half the length is kept, so 100 bytes become 50. The base class must have put the
			// file on disk by now, because file_size throws for a file that is missing.
			std::filesystem::resize_file(written, std::filesystem::file_size(written) / 2);
		}
	}
	// Null is what a caller gets for a file that cannot be opened. Both ways of opening for
	// writing look at the flag, so a save meets the refusal whichever it takes.
	zxFile *OpenFileWrite(const char *relativePath, const char *basePath) override {
		return refuseWrites ? nullptr : zxTestFileSystem::OpenFileWrite(relativePath, basePath);
	}
	zxFile *OpenExplicitFileWrite(const char *OSPath) override {
		return refuseWrites ? nullptr : zxTestFileSystem::OpenExplicitFileWrite(OSPath);
	}
	bool refuseWrites = false;
	bool shortWrites = false;
};

// Writes one entity as map text, the pairs in the order given and then body, which holds brushes
// if there are any. Nothing is escaped, so a quote inside a key or value would end it early. For
// the single pair name and lamp the middle line is "name" "lamp".
std::string Entity(const std::vector<std::pair<std::string, std::string>> &keys, const std::string &body = "") {
	std::string text = "{\n";
	for (const auto &kv : keys) {
		text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
	}
	return text + body + "}\n";
}

// A floor brush below z = 0.
const char *const FLOOR = "{\nbrushDef3\n{\n"
						  " ( 0 0 1 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/norv/box\" 0 0 0\n"
						  " ( 0 0 -1 -16 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/norv/box\" 0 0 0\n"
						  " ( 1 0 0 -512 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/norv/box\" 0 0 0\n"
						  " ( -1 0 0 -512 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/norv/box\" 0 0 0\n"
						  " ( 0 1 0 -512 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/norv/box\" 0 0 0\n"
						  " ( 0 -1 0 -512 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/norv/box\" 0 0 0\n"
						  "}\n}\n";

// The room of most tests: the player at the origin looking along +x at light_1, 256 ahead at
// eye height; the lamp off to its left; and a map entity of a class the game does not spawn.
std::string RoomMap() {
	// FLOOR reaches from -512 to 512 in x and y and from -16 to 0 in z, so the player starts on
	// top of it. The lights differ on purpose: light_1 has the three-part radius and a center for
	// a test to clear, lamp has only the single number 150, and light_2 holds a name that is taken
	// in the map but not in the running game.
	return "Version 2\n" + Entity({ { "classname", "worldspawn" } }, FLOOR) +
		   Entity({ { "classname", "info_player_start" }, { "origin", "0 0 0" }, { "angle", "0" } }) +
		   Entity({ { "classname", "light" },
					{ "name", "light_1" },
					{ "origin", "256 0 64" },
					{ "_color", "1 0 0" },
					{ "light_radius", "200 200 200" },
					{ "light_center", "0 0 4" } }) +
		   Entity({ { "classname", "light" }, { "name", "lamp" }, { "origin", "0 256 64" }, { "light", "150" } }) +
		   Entity({ { "classname", "info_null" }, { "name", "light_2" }, { "origin", "8 8 8" } });
}

// Empty values go in like any other, which the tests need: a pair such as light_radius with "" is
// how they ask for that key to be removed.
zxDict Dict(const std::vector<std::pair<std::string, std::string>> &keys) {
	zxDict d;
	for (const auto &kv : keys) {
		d.Set(kv.first.c_str(), kv.second.c_str());
	}
	return d;
}

// The order of the keys does not matter. The count is compared first because the loop walks only
// the keys of a: without it, a dictionary b with one key more would pass as equal.
bool SameDict(const zxDict &a, const zxDict &b) {
	if (a.GetNumKeyVals() != b.GetNumKeyVals()) {
		return false;
	}
	for (int i = 0; i < a.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = a.GetKeyVal(i);
		const zxKeyValue *other = b.FindKey(kv->GetKey().c_str());
		if (other == nullptr || other->GetValue() != kv->GetValue()) {
			return false;
		}
	}
	return true;
}

// The module is loaded once and shared by all tests through the static members, while world and
// mapPath are new for each test. A test calls Start, works through edit and module, and TearDown
// ends the map while world still exists, so the lights freed then still have a world to go to.
class GameEdit : public ::testing::Test {
protected:
	static RefusingFileSystem *fs;
	static ToolCommon *tools;
	static zxGame *module;
	static zxGameEdit *edit;

	static void SetUpTestSuite() {
		// The file system comes first because the suite is started on it, and the suite before the
		// module, which is loaded into the engine parts set up there.
		fs = new RefusingFileSystem;
		StartGameModuleSuite(fs, { "materials/tracemodel.mtr", "materials/box.mtr", "materials/lights.mtr" });
		tools = new ToolCommon;
		// The module keeps the host it was loaded with.
		common = tools;
		module = LoadGameModule(NORV_GAME_MODULE, &edit);
		// The test program goes back to the shared host, while what the module opens or warns of
		// still arrives in tools, where the tests read it.
		common = &TestCommon();
	}
	// The module's host stays for as long as the module is loaded.
	static void TearDownTestSuite() { EndGameModuleSuite(module, fs); }

	// The host and file system outlive each test, so what one left behind is cleared here. Reset
	// belongs to the base class; the two lists are added by ToolCommon and need their own
	// clearing.
	void SetUp() override {
		ASSERT_NE(module, nullptr) << "game module " NORV_GAME_MODULE " did not load";
		ASSERT_NE(edit, nullptr);
		tools->Reset();
		tools->tools.clear();
		tools->dicts.clear();
		fs->refuseWrites = false;
		fs->shortWrites = false;
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
	void TearDown() override {
		// Some tests have already ended their map, and one starts none, so this call must also
		// work with no map running. The game's map goes before the collision map that its entities
		// were placed in.
		module->MapShutdown();
		collisionModelManager->FreeMap();
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}

	// The map as a file on disk, where a save lands, and started with the player.
	void Start(const std::string &name, const std::string &text) {
		// Kept for OnDisk and for the tests that parse the saved file again. A test that calls
		// Start more than once has to end the earlier map and free the collision map in between.
		mapPath = "maps/" + name + ".map";
		fs->AddDiskFile(mapPath, text);
		// The render side of the map is only this one line, as LightWorld draws nothing. It is not
		// written to disk, unlike the map, which a save has to replace there.
		fs->AddFile("maps/" + name + ".proc", "mapProcFile003\n");
		module->InitFromNewMap(mapPath.c_str(), &world, nullptr, true, false, 0, 0);
		module->SpawnPlayer(0);
	}
	// Runs one game frame with the buttons and yaw of player 0; the other commands stay zero.
	// Buttons hold for this frame only, so a held button means passing it again in the next call.
	void Frame(uint8_t buttons, float yaw = 0.0f) {
		usercmd_t cmds[32] = {};
		cmds[0].buttons = buttons;
		// The yaw is sent as a 16-bit fraction of a full turn: 90 degrees is 16384. 270 degrees is
		// 49152, which as a signed value is -16384, the same direction.
		cmds[0].angles[1] = static_cast<int16_t>(ANGLE2SHORT(yaw));
		module->RunFrame(cmds, 0);
	}
	// The array has 64 places whatever max says, so max must not be above 64. It is then cut to
	// the count the module returns, which leaves only entries that were filled in.
	std::vector<zxEntity *> Selected(int max = 64) {
		std::vector<zxEntity *> list(64, nullptr);
		list.resize(static_cast<size_t>(edit->GetSelectedEntities(list.data(), max)));
		return list;
	}
	std::string OnDisk() const { return fs->DiskFile(mapPath); }

	LightWorld world;
	std::string mapPath;
};

RefusingFileSystem *GameEdit::fs = nullptr;
ToolCommon *GameEdit::tools = nullptr;
zxGame *GameEdit::module = nullptr;
zxGameEdit *GameEdit::edit = nullptr;

TEST_F(GameEdit, LightsShowRenderLightsFreedWithTheMap) {
	Start("room", RoomMap());
	// Two, from light_1 and lamp: the player start, the worldspawn and the unspawned light_2 add
	// no render light.
	EXPECT_EQ(world.Live(), 2);
	const renderLight_t *light = world.At(zxVec3(256, 0, 64));
	ASSERT_NE(light, nullptr);
	EXPECT_TRUE(light->pointLight);
	EXPECT_EQ(light->lightRadius, zxVec3(200, 200, 200));
	EXPECT_EQ(light->shaderParms[0], 1.0f);
	EXPECT_EQ(light->shaderParms[1], 0.0f);
	const renderLight_t *lamp = world.At(zxVec3(0, 256, 64));
	ASSERT_NE(lamp, nullptr);
	EXPECT_EQ(lamp->lightRadius, zxVec3(150, 150, 150)) << "the old single radius";

	zxEntity *ent = edit->FindEntity("LIGHT_1");
	ASSERT_NE(ent, nullptr) << "names compare without case";
	const zxDict *args = edit->EntityGetSpawnArgs(ent);
	ASSERT_NE(args, nullptr);
	EXPECT_STREQ(args->GetString("spawnclass"), "zxLight");
	zxVec3 origin;
	edit->EntityGetOrigin(ent, origin);
	EXPECT_EQ(origin, zxVec3(256, 0, 64));
	EXPECT_EQ(edit->FindEntity("light_2"), nullptr) << "only in the map: never spawned";
	EXPECT_EQ(edit->FindEntity("nobody"), nullptr);

	module->MapShutdown();
	EXPECT_EQ(world.Live(), 0);
	// ent still holds the address of an entity that went with the map. The call has to find that
	// it is no longer live and answer null.
	EXPECT_EQ(edit->EntityGetSpawnArgs(ent), nullptr) << "an entity of a map gone is none";
	EXPECT_EQ(edit->FindEntity("light_1"), nullptr);
}

TEST_F(GameEdit, SelectionKeepsWhatIsAddedAndHandsOutAtMostMax) {
	std::string text = "Version 2\n" + Entity({ { "classname", "worldspawn" } }, FLOOR);
	// Seventeen is one more than the 16 asked for below, so that the limit takes effect. The
	// lights stand 8 apart, from x = -100 to x = -228.
	for (int i = 0; i < 17; i++) {
		text += Entity({ { "classname", "light" },
						 { "name", "l" + std::to_string(i) },
						 { "origin", std::to_string(-100 - 8 * i) + " 0 32" } });
	}
	Start("many", text);
	EXPECT_TRUE(Selected().empty());
	std::vector<zxEntity *> all;
	for (int i = 0; i < 17; i++) {
		all.push_back(edit->FindEntity(("l" + std::to_string(i)).c_str()));
		ASSERT_NE(all.back(), nullptr);
		edit->AddSelectedEntity(all.back());
	}
	// A repeated entity and a null one are both added after the 17, and neither may raise the
	// count or change the order.
	edit->AddSelectedEntity(all[3]);
	edit->AddSelectedEntity(nullptr);
	const std::vector<zxEntity *> sixteen = Selected(16);
	ASSERT_EQ(sixteen.size(), 16u);
	EXPECT_TRUE(std::equal(sixteen.begin(), sixteen.end(), all.begin())) << "in the order added";
	EXPECT_EQ(Selected().size(), 17u) << "once each";
	EXPECT_EQ(Selected(0).size(), 0u);
	edit->ClearEntitySelection();
	EXPECT_TRUE(Selected().empty());
	// One entity is selected again just before the shutdown; with an empty selection the check
	// after it would prove nothing.
	edit->AddSelectedEntity(all[5]);
	module->MapShutdown();
	EXPECT_TRUE(Selected().empty()) << "the selection goes with the map";
}

TEST_F(GameEdit, ChangedSpawnArgsMergeAndRebuildTheRenderLight) {
	Start("room", RoomMap());
	zxEntity *ent = edit->FindEntity("light_1");
	ASSERT_NE(ent, nullptr);
	// The distance from the start of the array is the index, and so the handle. It is taken now
	// because the light is looked up by its origin, which the edit below changes.
	const qhandle_t handle = static_cast<qhandle_t>(world.At(zxVec3(256, 0, 64)) - world.lights.data());

	// To a green spot lower down; the point light's keys are cleared.
	zxDict spot = Dict({ { "origin", "256 0 32" },
						 { "_color", "0 1 0" },
						 { "light_target", "0 0 -256" },
						 { "light_right", "-128 0 0" },
						 { "light_up", "0 -128 0" },
						 { "light_start", "" },
						 { "light_end", "" },
						 { "light_radius", "" },
						 { "light_center", "" },
						 { "parallel", "" },
						 { "noshadows", "1" } });
	edit->EntityChangeSpawnArgs(ent, &spot);
	// This pointer is read again after later changes, down to the end of the test, so it has to
	// lead to the entity's own arguments and not to a copy made for this call.
	const zxDict *args = edit->EntityGetSpawnArgs(ent);
	EXPECT_EQ(args->FindKey("light_radius"), nullptr) << "an empty value removes the key";
	EXPECT_EQ(args->FindKey("light_start"), nullptr);
	EXPECT_STREQ(args->GetString("name"), "light_1") << "keys not given stay";
	EXPECT_STREQ(args->GetString("spawnclass"), "zxLight");
	EXPECT_EQ(world.updates, 0) << "nothing shows until the update";

	// With null there is nothing to merge: the call only rebuilds the render light from the
	// arguments already changed.
	edit->EntityUpdateChangeableSpawnArgs(ent, nullptr);
	const renderLight_t &light = world.lights[handle];
	EXPECT_EQ(world.Live(), 2) << "the same light, rebuilt";
	EXPECT_FALSE(light.pointLight);
	EXPECT_EQ(light.origin, zxVec3(256, 0, 32));
	EXPECT_EQ(light.target, zxVec3(0, 0, -256));
	EXPECT_EQ(light.right, zxVec3(-128, 0, 0));
	EXPECT_EQ(light.up, zxVec3(0, -128, 0));
	// light_end was cleared, so the end of the spot falls back to its target, 0 0 -256.
	EXPECT_EQ(light.end, zxVec3(0, 0, -256));
	EXPECT_TRUE(light.noShadows);
	EXPECT_EQ(light.shaderParms[0], 0.0f);
	EXPECT_EQ(light.shaderParms[1], 1.0f);
	zxVec3 origin;
	edit->EntityGetOrigin(ent, origin);
	EXPECT_EQ(origin, zxVec3(256, 0, 32));

	// Back to a point light: the spot's keys cleared, it reads back as a point.
	zxDict point = Dict({ { "light_target", "" },
						  { "light_right", "" },
						  { "light_up", "" },
						  { "light_radius", "300 300 300" },
						  { "noshadows", "0" } });
	// Clearing the three spot keys is enough to change the kind of light. noshadows shows the
	// other way to undo a switch: the key stays, with the value 0.
	edit->EntityChangeSpawnArgs(ent, &point);
	edit->EntityUpdateChangeableSpawnArgs(ent, nullptr);
	EXPECT_EQ(args->FindKey("light_right"), nullptr);
	EXPECT_TRUE(world.lights[handle].pointLight);
	EXPECT_EQ(world.lights[handle].lightRadius, zxVec3(300, 300, 300));
	EXPECT_FALSE(world.lights[handle].noShadows);

	// With a dictionary, it is merged and shown at once.
	zxDict blue = Dict({ { "_color", "0 0 1" } });
	edit->EntityUpdateChangeableSpawnArgs(ent, &blue);
	EXPECT_EQ(world.lights[handle].shaderParms[2], 1.0f);
	EXPECT_STREQ(args->GetString("_color"), "0 0 1");
}

TEST_F(GameEdit, RenderLightFromSpawnArgs) {
	// Each row gives the keys and the light expected from them. A point light is checked for
	// radius and center and a spot for target, start and end, so the other columns hold zeros
	// nobody compares. The radius falls back in steps: light_radius, then light, then 300, where
	// an empty value or a light of 0 counts as not given. Target, right and up must all be there
	// for a spot, which then wins over a radius.
	const struct {
		const char *what;
		std::vector<std::pair<std::string, std::string>> keys;
		bool point;
		zxVec3 radius, center, target, start, end;
		bool parallel, noShadows, noSpecular;
		zxVec3 color;
	} cases[] = {
		{ "nothing", {}, true, zxVec3(300, 300, 300), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0),
		  zxVec3(0, 0, 0), false, false, false, zxVec3(1, 1, 1) },
		{ "old radius", { { "light", "200" } }, true, zxVec3(200, 200, 200), zxVec3(0, 0, 0), zxVec3(0, 0, 0),
		  zxVec3(0, 0, 0), zxVec3(0, 0, 0), false, false, false, zxVec3(1, 1, 1) },
		{ "old radius 0", { { "light", "0" } }, true, zxVec3(300, 300, 300), zxVec3(0, 0, 0), zxVec3(0, 0, 0),
		  zxVec3(0, 0, 0), zxVec3(0, 0, 0), false, false, false, zxVec3(1, 1, 1) },
		{ "empty radius", { { "light_radius", "" }, { "light", "150" }, { "_color", "" } }, true,
		  zxVec3(150, 150, 150), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0), false, false,
		  false, zxVec3(1, 1, 1) },
		{ "sun",
		  { { "light_radius", "2048 2048 1024" }, { "light_center", "4 4 32" }, { "parallel", "1" } },
		  true, zxVec3(2048, 2048, 1024), zxVec3(4, 4, 32), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0), true,
		  false, false, zxVec3(1, 1, 1) },
		{ "spot",
		  { { "light_target", "0 0 -256" }, { "light_right", "-128 0 0" }, { "light_up", "0 -128 0" },
			{ "light_radius", "64 64 64" } },
		  false, zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, -256), zxVec3(0, 0, 0), zxVec3(0, 0, -256), false,
		  false, false, zxVec3(1, 1, 1) },
		{ "spot with start and end",
		  { { "light_target", "0 0 -256" }, { "light_right", "-128 0 0" }, { "light_up", "0 -128 0" },
			{ "light_start", "0 0 -16" }, { "light_end", "0 0 -200" } },
		  false, zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, -256), zxVec3(0, 0, -16), zxVec3(0, 0, -200), false,
		  false, false, zxVec3(1, 1, 1) },
		{ "spot of an empty right is a point",
		  { { "light_target", "0 0 -256" }, { "light_right", "" }, { "light_up", "0 -128 0" } }, true,
		  zxVec3(300, 300, 300), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0), false, false,
		  false, zxVec3(1, 1, 1) },
		{ "switches and colour",
		  { { "noshadows", "1" }, { "nospecular", "1" }, { "_color", "0.5 0.25 1" }, { "parallel", "" } }, true,
		  zxVec3(300, 300, 300), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0), zxVec3(0, 0, 0), false, true,
		  true, zxVec3(0.5f, 0.25f, 1) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		zxDict args = Dict(c.keys);
		// Added to each row, even the one with no keys, so that the origin is seen to be read
		// whatever the kind of light.
		args.Set("origin", "1 2 3");
		renderLight_t light;
		// No map is started in this test: the call works from the dictionary alone. Nothing is put
		// into light beforehand, so the call itself has to fill in the fields checked below.
		edit->ParseSpawnArgsToRenderLight(&args, &light);
		EXPECT_EQ(light.origin, zxVec3(1, 2, 3));
		EXPECT_EQ(light.pointLight, c.point);
		if (c.point) {
			EXPECT_EQ(light.lightRadius, c.radius);
			EXPECT_EQ(light.lightCenter, c.center);
		} else {
			EXPECT_EQ(light.target, c.target);
			EXPECT_EQ(light.start, c.start);
			EXPECT_EQ(light.end, c.end);
		}
		EXPECT_EQ(light.parallel, c.parallel);
		EXPECT_EQ(light.noShadows, c.noShadows);
		EXPECT_EQ(light.noSpecular, c.noSpecular);
		EXPECT_EQ(zxVec3(light.shaderParms[0], light.shaderParms[1], light.shaderParms[2]), c.color);
		// None of the rows names a texture, and the shader is then null, not some default
		// material.
		EXPECT_EQ(light.shader, nullptr);
	}
	zxDict textured = Dict({ { "texture", "lights/defaultPointLight" } });
	renderLight_t light;
	edit->ParseSpawnArgsToRenderLight(&textured, &light);
	ASSERT_NE(light.shader, nullptr);
	EXPECT_STRCASEEQ(light.shader->GetName(), "lights/defaultPointLight");
}

TEST_F(GameEdit, UniqueNamesAreTakenByNoEntityOfTheGameOrTheMap) {
	Start("room", RoomMap());
	// light_1 runs, light_2 is only in the map.
	const std::string light = edit->GetUniqueEntityName("light");
	// The number counts up until neither side has the name: light_1 is running, light_2 is in the
	// map, so 3 is the first one free.
	EXPECT_EQ(light, "light_3");
	// A number is added even when the bare name is free, as no func_static exists here. For lamp,
	// which is taken, the first try lamp_1 is free.
	EXPECT_STREQ(edit->GetUniqueEntityName("func_static"), "func_static_1");
	EXPECT_STREQ(edit->GetUniqueEntityName("lamp"), "lamp_1");
}

TEST_F(GameEdit, CopiedKeysAreSavedIntoTheMapAndTheRestStays) {
	Start("room", RoomMap());
	// Parsed from the disk before any edit, as the measure for the saved file. It is a separate
	// copy, which edits to the loaded map do not reach.
	zxMapFile before;
	ASSERT_TRUE(before.Parse(mapPath.c_str()));

	zxDict changes = Dict({ { "_color", "0.0000 0.0000 1.0000" }, { "light_center", "" }, { "noshadows", "1" } });
	edit->MapCopyDictToEntity("light_1", &changes);
	// No entity has this name. The call must not add one, or the count compared after the save
	// would be off by one.
	edit->MapCopyDictToEntity("nobody", &changes);
	// The loaded map answers with the edit; a name it lacks with nothing.
	ASSERT_NE(edit->MapGetEntityDict("light_1"), nullptr);
	EXPECT_STREQ(edit->MapGetEntityDict("light_1")->GetString("noshadows"), "1");
	EXPECT_EQ(edit->MapGetEntityDict("nobody"), nullptr);
	EXPECT_EQ(OnDisk(), RoomMap()) << "edits stay in the loaded map until saved";
	ASSERT_TRUE(edit->MapSave(nullptr));
	EXPECT_FALSE(std::filesystem::exists(fs->Folder() + "/" + mapPath + ".tmp"));
	// The check above knows one temporary name; this walk finds a leftover under any name that
	// contains .tmp.
	for (const auto &entry : std::filesystem::directory_iterator(fs->Folder() + "/maps")) {
		EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
	}

	zxMapFile after;
	ASSERT_TRUE(after.Parse(mapPath.c_str()));
	ASSERT_EQ(after.GetNumEntities(), before.GetNumEntities());
	// Entities are compared by index, so the save must also keep their order. light_1 is the only
	// one allowed to differ, and for it the edited keys are checked along with two that were not
	// edited.
	for (int i = 0; i < after.GetNumEntities(); i++) {
		const zxDict &was = before.GetEntity(i)->epairs;
		const zxDict &is = after.GetEntity(i)->epairs;
		EXPECT_EQ(after.GetEntity(i)->GetNumPrimitives(), before.GetEntity(i)->GetNumPrimitives()) << i;
		if (zxStr::Cmp(was.GetString("name"), "light_1") != 0) {
			EXPECT_TRUE(SameDict(was, is)) << "entity " << i << " unchanged";
			continue;
		}
		EXPECT_STREQ(is.GetString("_color"), "0.0000 0.0000 1.0000");
		EXPECT_STREQ(is.GetString("noshadows"), "1");
		EXPECT_EQ(is.FindKey("light_center"), nullptr);
		EXPECT_STREQ(is.GetString("origin"), "256 0 64");
		EXPECT_STREQ(is.GetString("light_radius"), "200 200 200");
		// The running light does have this key, so finding it here would mean the game's arguments
		// had been written out in place of the map's own.
		EXPECT_EQ(is.FindKey("spawnclass"), nullptr) << "the game's own key stays out of the map";
	}
	// The counts above show that no brush was lost; the checksum shows that their shapes came
	// through the writing and parsing as well.
	EXPECT_EQ(after.GetGeometryCRC(), before.GetGeometryCRC());

	// A second save of no change writes the same file.
	const std::string saved = OnDisk();
	// A name the map lacks changes nothing, so the next save starts from the same map. Equal text
	// then shows that numbers and layout do not drift from one save to the next.
	edit->MapCopyDictToEntity("nobody", &changes);
	ASSERT_TRUE(edit->MapSave(nullptr));
	EXPECT_EQ(OnDisk(), saved);
}

// The same unsaved edit goes through three kinds of failure: no file can be opened, the file comes
// out short, and the finished file cannot take its place. Each time the save returns false and
// warns, and what was at the map's path stays as it was.
TEST_F(GameEdit, ASaveThatCannotBeWrittenLeavesTheMapWhole) {
	Start("room", RoomMap());
	zxDict changes = Dict({ { "_color", "0 0 1" } });
	edit->MapCopyDictToEntity("light_1", &changes);
	fs->refuseWrites = true;
	EXPECT_FALSE(edit->MapSave(nullptr));
	EXPECT_EQ(OnDisk(), RoomMap());
	ASSERT_FALSE(tools->warnings.empty());
	EXPECT_NE(tools->warnings.back().find("maps/room.map"), std::string::npos) << tools->warnings.back();

	// Written short: the map stays, the short file goes.
	fs->refuseWrites = false;
	fs->shortWrites = true;
	tools->warnings.clear();
	// The file opens and is halved only on closing, so the save has to notice the loss before it
	// replaces the map.
	EXPECT_FALSE(edit->MapSave(nullptr));
	fs->shortWrites = false;
	EXPECT_EQ(OnDisk(), RoomMap());
	EXPECT_EQ(tools->warnings.size(), 1u);
	EXPECT_FALSE(std::filesystem::exists(fs->Folder() + "/" + mapPath + ".tmp"));

	// Written, but the map's place is taken by a folder: the rename fails, and the written
	// file does not stay behind.
	const std::string osPath = fs->Folder() + "/" + mapPath;
	// The file must go first, since a folder cannot take a name that is in use. The file keep
	// inside makes the folder non-empty, so a rename cannot simply replace it.
	std::filesystem::remove(osPath);
	fs->AddDiskFile(mapPath + "/keep", "in the way");
	tools->warnings.clear();
	EXPECT_FALSE(edit->MapSave(nullptr));
	EXPECT_EQ(tools->warnings.size(), 1u);
	EXPECT_EQ(fs->DiskFile(mapPath + "/keep"), "in the way");
	for (const auto &entry : std::filesystem::directory_iterator(fs->Folder() + "/maps")) {
		EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
	}
	// The file system is shared by the suite, and other tests write room.map at this very path,
	// which a folder left here would block.
	std::filesystem::remove_all(osPath);

	module->MapShutdown();
	EXPECT_FALSE(edit->MapSave(nullptr)) << "no map loaded";
}

// The attack counts when it goes down, not while it is held: three frames of attack open one tool,
// while attack, release, attack opens two. At 45 degrees the view passes light_1 and lamp at about
// 181 units each, too far for either to be picked.
TEST_F(GameEdit, AttackInLightModePicksTheLightInView) {
	const struct {
		const char *what;
		int mode;
		float yaw;
		std::vector<uint8_t> buttons; // one frame each
		int opened;
	} cases[] = {
		{ "mode 1, looking at light_1", 1, 0.0f, { 0, BUTTON_ATTACK }, 1 },
		{ "held over frames opens once", 1, 0.0f, { BUTTON_ATTACK, BUTTON_ATTACK, BUTTON_ATTACK }, 1 },
		{ "pressed twice", 1, 0.0f, { BUTTON_ATTACK, 0, BUTTON_ATTACK }, 2 },
		{ "mode 0", 0, 0.0f, { 0, BUTTON_ATTACK }, 0 },
		{ "mode 2, sounds", 2, 0.0f, { 0, BUTTON_ATTACK }, 0 },
		{ "looking away", 1, 180.0f, { 0, BUTTON_ATTACK }, 0 },
		{ "looking between the lights", 1, 45.0f, { 0, BUTTON_ATTACK }, 0 },
		{ "no attack", 1, 0.0f, { 0, BUTTON_ATTACK_ALT, BUTTON_RUN }, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Each case starts the map anew, so neither a selection nor a button held in the last case
		// carries over.
		Start("room", RoomMap());
		// Cleared after Start, so that only tools opened by the frames below are counted.
		tools->tools.clear();
		tools->dicts.clear();
		cvarSystem->SetCVarInteger("g_editEntityMode", c.mode);
		for (uint8_t b : c.buttons) {
			Frame(b, c.yaw);
		}
		ASSERT_EQ(static_cast<int>(tools->tools.size()), c.opened);
		if (c.opened == 0) {
			EXPECT_TRUE(Selected().empty());
		} else {
			EXPECT_EQ(tools->tools.back(), EDITOR_LIGHT);
			// The tool receives the arguments of the running entity, as spawnclass shows, and not
			// the map's entry, which lacks that key.
			EXPECT_STREQ(tools->dicts.back().GetString("name"), "light_1");
			EXPECT_STREQ(tools->dicts.back().GetString("spawnclass"), "zxLight");
			EXPECT_STREQ(tools->dicts.back().GetString("_color"), "1 0 0");
			const std::vector<zxEntity *> selected = Selected();
			ASSERT_EQ(selected.size(), 1u);
			EXPECT_EQ(selected[0], edit->FindEntity("light_1"));
		}
		// TearDown runs once, after the last case, so the map of each case has to be ended here
		// before the next Start.
		module->MapShutdown();
		collisionModelManager->FreeMap();
	}
}

// The eye is at 0 0 64, looking along +x. The light called off is 20 units beside the ray at 128
// ahead, on is 2 beside it at 400, and wide is 30 beside it at 64. So on must win although it is
// the farthest away. The light called behind lies exactly on the line but at x = -64, and must not
// count.
TEST_F(GameEdit, AttackPicksTheLightNearestTheRayAndReplacesTheSelection) {
	// Two lights near the view ray, the farther one nearer to it; one behind the eye on it.
	Start("near", "Version 2\n" + Entity({ { "classname", "worldspawn" } }, FLOOR) +
					  Entity({ { "classname", "info_player_start" }, { "origin", "0 0 0" }, { "angle", "0" } }) +
					  Entity({ { "classname", "light" }, { "name", "off" }, { "origin", "128 20 64" } }) +
					  Entity({ { "classname", "light" }, { "name", "on" }, { "origin", "400 2 64" } }) +
					  Entity({ { "classname", "light" }, { "name", "behind" }, { "origin", "-64 0 64" } }) +
					  Entity({ { "classname", "light" }, { "name", "wide" }, { "origin", "64 30 64" } }));
	// Selected beforehand, so that an attack which added to the selection instead of replacing it
	// would leave two entries.
	edit->AddSelectedEntity(edit->FindEntity("wide"));
	cvarSystem->SetCVarInteger("g_editEntityMode", 1);
	Frame(BUTTON_ATTACK);
	ASSERT_EQ(tools->dicts.size(), 1u);
	EXPECT_STREQ(tools->dicts[0].GetString("name"), "on");
	const std::vector<zxEntity *> selected = Selected();
	ASSERT_EQ(selected.size(), 1u);
	EXPECT_EQ(selected[0], edit->FindEntity("on"));
}

} // namespace

// [SECTION] Speakers

// The player at the origin looking along +x at hum, 200 ahead at eye height; drip off to its
// left; a light between them of another group.
std::string SpeakerMap() {
	// lamp_hum is there to be confused with hum: its name contains that word and its soundgroup is
	// also hall, but its class is light. It stands at y = -200, to the player's right.
	return "Version 2\n" + Entity({ { "classname", "worldspawn" } }, FLOOR) +
		   Entity({ { "classname", "info_player_start" }, { "origin", "0 0 0" }, { "angle", "0" } }) +
		   Entity({ { "classname", "speaker" }, { "name", "hum" }, { "origin", "200 0 64" }, { "soundgroup", "hall" } }) +
		   Entity({ { "classname", "speaker" }, { "name", "drip" }, { "origin", "0 200 64" }, { "soundgroup", "cave" } }) +
		   Entity({ { "classname", "light" }, { "name", "lamp_hum" }, { "origin", "0 -200 64" }, { "soundgroup", "hall" } });
}

TEST_F(GameEdit, TheMapsSpeakersAndGroupsAreListedByClassAndValue) {
	Start("speakers", SpeakerMap());
	const char *list[8] = {};
	// An empty text matches each name, and the results come in the order of the map.
	ASSERT_EQ(edit->MapGetEntitiesMatchingClassWithString("speaker", "", list, 8), 2);
	EXPECT_STREQ(list[0], "hum");
	EXPECT_STREQ(list[1], "drip");
	ASSERT_EQ(edit->MapGetEntitiesMatchingClassWithString("speaker", "HU", list, 8), 1) << "part of the name";
	EXPECT_STREQ(list[0], "hum");
	EXPECT_EQ(edit->MapGetEntitiesMatchingClassWithString("speaker", "", list, 1), 1) << "at most max";
	// Only lamp_hum fits. The speaker hum has the text in its name too, but the class keeps it
	// out.
	EXPECT_EQ(edit->MapGetEntitiesMatchingClassWithString("light", "hum", list, 8), 1);

	// Three entities have the key but two values come back: hall, shared by hum and lamp_hum, is
	// listed once, at its first place.
	ASSERT_EQ(edit->MapGetUniqueMatchingKeyVals("soundgroup", list, 8), 2);
	EXPECT_STREQ(list[0], "hall");
	EXPECT_STREQ(list[1], "cave");
	EXPECT_EQ(edit->MapGetUniqueMatchingKeyVals("s_shader", list, 8), 0);

	// The map's speakers are spawned as the tools know them.
	const zxDict *hum = edit->EntityGetSpawnArgs(edit->FindEntity("hum"));
	ASSERT_NE(hum, nullptr);
	EXPECT_STREQ(hum->GetString("spawnclass"), "zxSound");
}

// The running game and the loaded map are changed separately: an entity spawned in the game is not
// in the map until it is added there, and deleting it from the game leaves the map's entry until
// that is removed as well.
TEST_F(GameEdit, SpeakersAreSpawnedMappedRemovedAndDeleted) {
	Start("speakers", SpeakerMap());
	zxEntity *spawned = edit->SpawnEntityDef(Dict({ { "classname", "speaker" }, { "name", "new" }, { "origin", "8 16 24" } }));
	ASSERT_NE(spawned, nullptr);
	EXPECT_EQ(edit->FindEntity("new"), spawned);
	zxVec3 origin;
	edit->EntityGetOrigin(spawned, origin);
	EXPECT_TRUE(origin.Compare(zxVec3(8, 16, 24), 1e-3f));
	EXPECT_STREQ(edit->EntityGetSpawnArgs(spawned)->GetString("spawnclass"), "zxSound");
	// The game does not spawn this class, and the call answers with null.
	EXPECT_EQ(edit->SpawnEntityDef(Dict({ { "classname", "monster_imp" }, { "name", "imp" } })), nullptr);
	EXPECT_EQ(edit->MapGetEntityDict("new"), nullptr) << "spawning leaves the map alone";

	const zxDict added = Dict({ { "classname", "speaker" }, { "name", "new" }, { "s_shader", "amb/x" } });
	edit->MapAddEntity(&added);
	ASSERT_NE(edit->MapGetEntityDict("new"), nullptr);
	EXPECT_STREQ(edit->MapGetEntityDict("new")->GetString("s_shader"), "amb/x");

	// Two are selected so that the deletion is seen to take out its own entry and leave the other.
	edit->AddSelectedEntity(spawned);
	edit->AddSelectedEntity(edit->FindEntity("hum"));
	edit->EntityDelete(spawned);
	EXPECT_EQ(edit->FindEntity("new"), nullptr);
	const std::vector<zxEntity *> selected = Selected();
	ASSERT_EQ(selected.size(), 1u) << "the deleted entity leaves the selection";
	EXPECT_EQ(selected[0], edit->FindEntity("hum"));
	edit->EntityDelete(spawned); // no longer live: nothing

	edit->MapRemoveEntity("new");
	// Removing a name the map does not have does nothing; hum is still found afterwards.
	edit->MapRemoveEntity("nobody");
	EXPECT_EQ(edit->MapGetEntityDict("new"), nullptr);
	EXPECT_NE(edit->MapGetEntityDict("hum"), nullptr);

	// The player's eyes, where a dropped speaker is placed from.
	Frame(0, 90.0f);
	zxVec3 eye;
	zxAngles view;
	edit->PlayerGetEyePosition(eye);
	edit->PlayerGetViewAngles(view);
	// The player stands at z = 0 and the eye is 64 above that. The margin of half a unit leaves
	// room for the small shift a frame of movement may bring.
	EXPECT_TRUE(eye.Compare(zxVec3(0, 0, 64), 0.5f)) << eye.ToString();
	EXPECT_NEAR(view.yaw, 90.0f, 0.1f);
}

// The counterpart of the light test for mode 2. Turning by 90 degrees changes the pick from hum to
// drip; at 270 degrees only a light is ahead, which this mode must ignore, and in mode 1 the
// speaker straight ahead must be ignored.
TEST_F(GameEdit, AttackInSoundModePicksTheSpeakerInView) {
	const struct {
		int mode;
		float yaw;
		// Holds the tool expected, not a number of openings; 0 means that no sound tool may open.
		int opened;
		const char *name;
	} cases[] = {
		{ 2, 0.0f, EDITOR_SOUND, "hum" },
		{ 2, 90.0f, EDITOR_SOUND, "drip" },
		{ 2, 270.0f, 0, "" }, // the light alone is there
		{ 1, 0.0f, 0, "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.yaw);
		Start("speakers", SpeakerMap());
		tools->tools.clear();
		tools->dicts.clear();
		cvarSystem->SetCVarInteger("g_editEntityMode", c.mode);
		// A frame without buttons turns the view first, so the attack in the next frame is a fresh
		// press made while already facing the target.
		Frame(0, c.yaw);
		Frame(BUTTON_ATTACK, c.yaw);
		if (c.opened == 0) {
			EXPECT_TRUE(tools->tools.empty() || tools->tools.back() != EDITOR_SOUND);
		} else {
			ASSERT_EQ(tools->tools.size(), 1u);
			EXPECT_EQ(tools->tools[0], c.opened);
			EXPECT_STREQ(tools->dicts[0].GetString("name"), c.name);
			EXPECT_STREQ(tools->dicts[0].GetString("spawnclass"), "zxSound");
			const std::vector<zxEntity *> selected = Selected();
			ASSERT_EQ(selected.size(), 1u);
			EXPECT_EQ(selected[0], edit->FindEntity(c.name));
		}
		module->MapShutdown();
		collisionModelManager->FreeMap();
	}
}
