// The sound editor over a game of its own: speakers live and in the loaded map, the selection
// and the player's view. Loading and writing speaker values, the shader folders, dropping and
// deleting speakers, and the window's dialog and combos in a headless Dear ImGui context.

#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "sound/SoundShader.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/KeyValDict.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/TestHost.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/soundeditor/SoundEditor.h"
#include "zxlib/Dict.h"
#include "zxlib/math/Angles.h"

using ImGuiTools::SoundEditor;

namespace {

// Live entities and map entities by name, each a dictionary; an entity is its live record.
class SpeakerGame : public zxGameEditNone {
public:
	// The address of this record is handed out as the zxEntity pointer. Nothing in this class
	// reads through such a pointer as an entity; it is compared with addresses of records or
	// passed on.
	struct Live {
		zxDict args;
	};
	// A std::list keeps its elements in place when others are added or removed, so handles held by
	// the selection and the editor stay valid. A vector could move the records on the next
	// AddLive.
	std::list<Live> live;
	// The first member is the name at the time of adding. Lookups go by it, so a later change of
	// the "name" key inside the dictionary does not rename the entry.
	std::list<std::pair<std::string, zxDict>> map; // in map order
	// Plain handles in the order selected. They may point at something that is no live record, and
	// EntityDelete leaves this list alone.
	std::vector<zxEntity *> selection;
	// Names of the recorded overrides in call order. Just the ones that push here can be counted;
	// MapSetEntityKeyVal, for one, leaves no trace.
	std::vector<std::string> calls;
	zxAngles view{ 0.0f, 0.0f, 0.0f };
	zxVec3 eye{ 0.0f, 0.0f, 0.0f };
	// When set, SpawnEntityDef still records its call but returns null and adds no live record.
	bool spawnFails = false;

	zxEntity *AddLive(const zxDict &args) {
		live.push_back(Live{ args });
		return reinterpret_cast<zxEntity *>(&live.back());
	}
	void AddMap(const zxDict &args) { map.emplace_back(args.GetString("name"), args); }
	// Both, the live one selected.
	zxEntity *AddSpeaker(const zxDict &args) {
		// The map entry and the live record are separate copies of args. A change to one reaches
		// the other only through a call such as EntityUpdateChangeableSpawnArgs, which is how the
		// tests tell the two apart.
		AddMap(args);
		zxEntity *ent = AddLive(args);
		selection.push_back(ent);
		return ent;
	}
	// Matches the exact letter case and gives the first entry of that name, or null. FindEntity,
	// for the live side, ignores case.
	zxDict *MapDict(const std::string &name) {
		for (auto &m : map) {
			if (m.first == name) {
				return &m.second;
			}
		}
		return nullptr;
	}
	// Compares whole strings. MapRemoveEntity is recorded with the entity's name behind it, so
	// counting it needs that name too.
	int Count(const std::string &call) const {
		int n = 0;
		for (const std::string &c : calls) {
			n += c == call ? 1 : 0;
		}
		return n;
	}

	void ClearEntitySelection() override { selection.clear(); }
	// Fills at most max handles and returns how many were written, not how many are selected.
	int GetSelectedEntities(zxEntity *list[], int max) override {
		int n = 0;
		for (zxEntity *e : selection) {
			if (n < max) {
				list[n++] = e;
			}
		}
		return n;
	}
	void AddSelectedEntity(zxEntity *ent) override { selection.push_back(ent); }
	zxEntity *SpawnEntityDef(const zxDict &args) override {
		calls.push_back("SpawnEntityDef");
		return spawnFails ? nullptr : AddLive(args);
	}
	zxEntity *FindEntity(const char *name) override {
		for (Live &l : live) {
			if (zxStr::Icmp(l.args.GetString("name"), name) == 0) {
				return reinterpret_cast<zxEntity *>(&l);
			}
		}
		return nullptr;
	}
	// The same answer on each call, whatever is in the map, so that the tests can expect the name
	// "speaker_9".
	const char *GetUniqueEntityName(const char *) override { return "speaker_9"; }
	// A fixed place for any entity, with a whole number, a fraction and a negative one to show how
	// the window title prints them.
	void EntityGetOrigin(zxEntity *, zxVec3 &o) override { o.Set(1.0f, 2.5f, -3.0f); }
	const zxDict *EntityGetSpawnArgs(zxEntity *ent) override {
		// Looks for the address without reading through it, so a handle that belongs to no record
		// gives null instead of a bad read.
		for (Live &l : live) {
			if (reinterpret_cast<zxEntity *>(&l) == ent) {
				return &l.args;
			}
		}
		return nullptr;
	}
	void EntityUpdateChangeableSpawnArgs(zxEntity *ent, const zxDict *dict) override {
		// Recorded before the lookup, so the count also includes calls for an unknown entity or
		// with a null dictionary.
		calls.push_back("EntityUpdateChangeableSpawnArgs");
		zxDict *args = const_cast<zxDict *>(EntityGetSpawnArgs(ent));
		if (args != nullptr && dict != nullptr) {
			args->Copy(*dict);
		}
	}
	void EntityStopSound(zxEntity *) override { calls.push_back("EntityStopSound"); }
	void EntityDelete(zxEntity *ent) override {
		calls.push_back("EntityDelete");
		// Destroys the record, and with it the dictionary that EntityGetSpawnArgs returned for
		// this entity.
		live.remove_if([ent](const Live &l) { return reinterpret_cast<const zxEntity *>(&l) == ent; });
	}
	void PlayerGetViewAngles(zxAngles &a) override { a = view; }
	void PlayerGetEyePosition(zxVec3 &o) override { o = eye; }
	const zxDict *MapGetEntityDict(const char *name) override { return MapDict(name); }
	bool MapSave(const char *) override {
		calls.push_back("MapSave");
		return true;
	}
	void MapSetEntityKeyVal(const char *name, const char *key, const char *value) override {
		if (zxDict *d = MapDict(name)) {
			d->Set(key, value);
		}
	}
	void MapCopyDictToEntity(const char *name, const zxDict *dict) override {
		if (zxDict *d = MapDict(name)) {
			d->Copy(*dict);
		}
	}
	// Collects the different values of a key in map order. Entries whose value is empty are passed
	// over, letter case counts, and values beyond max are dropped. Groups "Cave", "", "hall",
	// "Cave" give 2. The strings are not copied: they are the ones the map dictionaries return.
	int MapGetUniqueMatchingKeyVals(const char *key, const char *list[], int max) override {
		int n = 0;
		for (auto &m : map) {
			const char *v = m.second.GetString(key);
			bool seen = v[0] == '\0';
			for (int i = 0; i < n && !seen; i++) {
				seen = zxStr::Cmp(list[i], v) == 0;
			}
			if (!seen && n < max) {
				list[n++] = v;
			}
		}
		return n;
	}
	void MapAddEntity(const zxDict *dict) override { AddMap(*dict); }
	// The third argument, a string to match, is ignored: entities are chosen by class alone. The
	// names returned are those stored beside the dictionaries.
	int MapGetEntitiesMatchingClassWithString(const char *classname, const char *, const char *list[],
											  int max) override {
		int n = 0;
		for (auto &m : map) {
			if (zxStr::Cmp(m.second.GetString("classname"), classname) == 0 && n < max) {
				list[n++] = m.first.c_str();
			}
		}
		return n;
	}
	void MapRemoveEntity(const char *name) override {
		// The name goes into the record so that a test can tell which entity was removed.
		calls.push_back(std::string("MapRemoveEntity ") + name);
		map.remove_if([name](const std::pair<std::string, zxDict> &m) { return m.first == name; });
	}
};

// Puts the fake game in place of the global one and gives the editor a small set of declarations.
// The editor is a single instance shared by all tests, so it is reset on both sides of each test,
// and the globals changed here are put back for tests elsewhere.
class SoundEditorTest : public ::testing::Test {
protected:
	void SetUp() override {
		saved = gameEdit;
		gameEdit = &game;
		savedEditors = com_editors;
		// The sound system's own shaders, as its start gives them to the declaration manager.
		savedAllocator = declSoundAllocator;
		// Set before the declarations are built on the next line. TearDown goes the other way
		// round: the declarations go first, then the old allocator returns.
		declSoundAllocator = zxDeclAllocator<zxSoundShader>;
		decls.reset(new zxRunningDecls({ { "sound/test.sndshd", SHADERS }, { "sound/amb/beep.wav", "RIFF" } }));
		Editor().Reset();
	}
	void TearDown() override {
		// The editor is hidden and reset while gameEdit still points at the fake game, so whatever
		// it calls on the way out lands there. Restoring the pointer first would send those calls
		// to the saved game.
		Editor().ShowIt(false);
		Editor().Reset();
		decls.reset();
		declSoundAllocator = savedAllocator;
		gameEdit = saved;
		com_editors = savedEditors;
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
	static SoundEditor &Editor() { return SoundEditor::Instance(); }

	// The names stand in reverse order, so a sorted list cannot come about by reading order alone.
	// The values of a/x differ from the editor's defaults (3 and 40 against 1 and 10), which shows
	// that choosing the shader loaded them.
	static constexpr const char *SHADERS = "z { }\n"
										   "b/y { volume -2 }\n"
										   "a/x { mindistance 3 maxdistance 40 volume -6 shakes 0.5 looping omnidirectional "
										   "no_occlusion }\n";
	SpeakerGame game;

private:
	// Held by pointer because the declarations must be built in SetUp after the allocator is set,
	// and dropped in TearDown before it is restored.
	std::unique_ptr<zxRunningDecls> decls;
	zxDecl *(*savedAllocator)() = nullptr;
	zxGameEdit *saved = nullptr;
	int savedEditors = 0;
};

} // namespace

// [SECTION] Values

TEST_F(SoundEditorTest, OpeningLoadsTheSpeakerAndItsMissingFlagsAsTrue) {
	// Distances and the flags s_omni, s_waitfortrigger and s_occlusion are left out on purpose:
	// what the fields hold afterwards are the defaults.
	const zxDict args = Dict({ { "classname", "speaker" }, { "name", "hum" }, { "s_shader", "amb/hum" },
							   { "s_volume", "-3.5" }, { "s_looping", "1" }, { "soundgroup", "hall" } });
	game.AddMap(args);
	zxEntity *ent = game.AddLive(args);
	SoundEditor::ReInit(&args, ent);
	// Dear ImGui takes a window's identifier from "###" onward, so the visible title can follow
	// the speaker while the window stays the same one.
	EXPECT_STREQ(Editor().title.c_str(), "Sound Editor: hum at (1 2.5 -3)###SoundEditor");
	EXPECT_EQ(Editor().speakerEntity, ent);
	EXPECT_FLOAT_EQ(Editor().fVolume, -3.5f);
	EXPECT_FLOAT_EQ(Editor().fMin, 1.0f);
	EXPECT_FLOAT_EQ(Editor().fMax, 10.0f);
	// Absent flags do not share one default: omni and triggered read as true, occlusion as false.
	EXPECT_TRUE(Editor().bOmni);
	EXPECT_TRUE(Editor().bTriggered);
	EXPECT_FALSE(Editor().bOcclusion);
	EXPECT_TRUE(Editor().looping);
	EXPECT_STREQ(Editor().shaderBuf, "amb/hum");
	EXPECT_STREQ(Editor().groupBuf, "hall");
	ASSERT_EQ(Editor().inUseSounds.Num(), 1);
	EXPECT_STREQ(Editor().inUseSounds[0].c_str(), "amb/hum");
	// The lists, sorted.
	ASSERT_EQ(Editor().soundShaders.Num(), 3);
	EXPECT_STREQ(Editor().soundShaders[0].c_str(), "a/x");
	EXPECT_STREQ(Editor().soundShaders[2].c_str(), "z");
	ASSERT_EQ(Editor().soundFiles.Num(), 1);
	EXPECT_STREQ(Editor().soundFiles[0].c_str(), "sound/amb/beep.wav");

	// A nameless speaker takes the game's unique name; a missing dictionary loads nothing.
	const zxDict nameless = Dict({ { "classname", "speaker" }, { "s_omni", "0" } });
	SoundEditor::ReInit(&nameless, nullptr);
	EXPECT_STREQ(Editor().entityName.c_str(), "speaker_9");
	EXPECT_FALSE(Editor().bOmni);
	// bOmni is false from the speaker before. Since a missing "s_omni" loads as true, its staying
	// false shows that nothing was loaded.
	Editor().Set(nullptr);
	EXPECT_FALSE(Editor().bOmni);
	SoundEditor::ReInit(nullptr, nullptr);
	EXPECT_STREQ(Editor().title.c_str(), "Sound Editor");
	EXPECT_TRUE(Editor().bPlay);
	EXPECT_TRUE(Editor().autoRefresh);
	EXPECT_EQ(Editor().selectedSpeakerIndex, -1);
}

TEST_F(SoundEditorTest, ApplyWritesEverySelectedMappedSpeakerKeepingItsOwnVolume) {
	// No "s_omni" and no "s_waitfortrigger": both load as true and are written as "1".
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "a" }, { "s_volume", "0.5" } }));
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "b" } }));
	// Selected but not in the map, and selected without spawn arguments: both skipped.
	game.selection.push_back(game.AddLive(Dict({ { "name", "ghost" } })));
	// The address of a local char stands for an entity that the game does not know. It is never
	// read through; EntityGetSpawnArgs finds no record and returns null.
	char token = 0;
	game.selection.push_back(reinterpret_cast<zxEntity *>(&token));

	// Set loads a's values into the fields, its volume 0.5 included. The field is then moved to 7,
	// so a volume of 0.5 found after applying must come from the speaker itself.
	Editor().Set(game.MapDict("a"));
	Editor().strShader = "amb/drip";
	Editor().fVolume = 7.0f;
	Editor().fMin = 2.0f;
	Editor().ApplyChanges(false);

	const zxDict *a = game.MapDict("a");
	// "0.5" came back as "0.500000": the speaker's own value was read as a number and written
	// again, not left untouched.
	EXPECT_STREQ(a->GetString("s_volume"), "0.500000");
	EXPECT_STREQ(a->GetString("s_omni"), "1");
	EXPECT_STREQ(a->GetString("s_waitfortrigger"), "1");
	EXPECT_STREQ(a->GetString("s_occlusion"), "0");
	EXPECT_STREQ(a->GetString("s_looping"), "0");
	EXPECT_STREQ(a->GetString("s_mindistance"), "2.000000");
	EXPECT_STREQ(a->GetString("s_maxdistance"), "10.000000");
	EXPECT_STREQ(a->GetString("s_shader"), "amb/drip");
	EXPECT_STREQ(a->GetString("s_shakes"), "0.000000");
	EXPECT_STREQ(game.MapDict("b")->GetString("s_volume"), "0.000000") << "b's own volume, not the field's";
	EXPECT_STREQ(game.MapDict("b")->GetString("s_shader"), "amb/drip");
	// Four entities are selected and two are updated; the unmapped one and the unknown handle
	// cause no call.
	EXPECT_EQ(game.Count("EntityUpdateChangeableSpawnArgs"), 2);
	EXPECT_STREQ(game.EntityGetSpawnArgs(game.FindEntity("a"))->GetString("s_shader"), "amb/drip")
		<< "the live speaker follows its map entity";
	EXPECT_STREQ(game.EntityGetSpawnArgs(game.FindEntity("ghost"))->GetString("s_shader"), "");
}

// With true, ApplyChanges treats the volume field as an offset: a goes from 2 to 2 - 1.5 = 0.5,
// and b, without a volume, counts from 0 to -1.5. The other fields are not written, so a keeps
// shader "x" although the field says "other".
TEST_F(SoundEditorTest, ApplyVolumeAddsTheFieldToEachSpeakersVolumeAlone) {
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "a" }, { "s_volume", "2" }, { "s_shader", "x" } }));
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "b" } }));
	Editor().fVolume = -1.5f;
	Editor().strShader = "other";
	Editor().ApplyChanges(true);
	EXPECT_STREQ(game.MapDict("a")->GetString("s_volume"), "0.500000");
	EXPECT_STREQ(game.MapDict("a")->GetString("s_justVolume"), "1");
	EXPECT_STREQ(game.MapDict("a")->GetString("s_shader"), "x");
	EXPECT_STREQ(game.MapDict("b")->GetString("s_volume"), "-1.500000");
	// A full apply would have written "s_omni" here, so its absence shows that the other keys were
	// left out rather than written with equal values.
	EXPECT_EQ(game.MapDict("b")->FindKey("s_omni"), nullptr);
	EXPECT_EQ(game.Count("EntityUpdateChangeableSpawnArgs"), 2);
}

TEST(SoundEditorFolders, ShaderNamesGroupByTheTextBeforeTheirLastSlash) {
	const struct {
		std::vector<const char *> names;
		// Folder names in order of first appearance, each with the indices of its shaders in
		// names. The split is at the last slash, so "a/b/c" belongs to "a/b" and not to "a"; a
		// name without a slash goes under "<root>", while "/lead" has an empty folder name.
		std::vector<std::pair<std::string, std::vector<int>>> folders;
	} cases[] = {
		{ { "a/x", "b/y", "z" }, { { "a", { 0 } }, { "b", { 1 } }, { "<root>", { 2 } } } },
		{ { "a/b/c", "a/b/d", "a/e", "f" }, { { "a/b", { 0, 1 } }, { "a", { 2 } }, { "<root>", { 3 } } } },
		// A folder met again later joins its first group.
		{ { "m", "q/r", "s", "q/t" }, { { "<root>", { 0, 2 } }, { "q", { 1, 3 } } } },
		{ { "/lead" }, { { "", { 0 } } } },
		{ {}, {} },
	};
	for (const auto &c : cases) {
		zxStrList names;
		for (const char *n : c.names) {
			names.Append(n);
		}
		const auto folders = ImGuiTools::SoundShaderFolders(names);
		// Must stop the test on a mismatch, because the loop below indexes both lists by the same
		// i. The message checks for an empty case before it takes the first name.
		ASSERT_EQ(folders.size(), c.folders.size()) << (c.names.empty() ? "" : c.names[0]);
		for (size_t i = 0; i < folders.size(); i++) {
			EXPECT_STREQ(folders[i].first.c_str(), c.folders[i].first.c_str());
			EXPECT_EQ(folders[i].second, c.folders[i].second) << c.folders[i].first;
		}
	}
}

// [SECTION] Speakers

TEST_F(SoundEditorTest, ADroppedSpeakerStandsEightyUnitsAheadAlongTheYawFacingBack) {
	// The origin is the eye moved 80 units along the yaw and raised by 1, and the angle is the yaw
	// plus 180. With yaw 90 and the eye at (10, 20, 30) that is (10, 100, 31) and 270. Yaw 180
	// gives 360: the sum is not wrapped to 0.
	const struct {
		float pitch, yaw;
		zxVec3 eye;
		zxVec3 origin;
		const char *angle;
	} cases[] = {
		{ 0.0f, 0.0f, zxVec3(0, 0, 64), zxVec3(80, 0, 65), "180.000000" },
		{ 0.0f, 90.0f, zxVec3(10, 20, 30), zxVec3(10, 100, 31), "270.000000" },
		// The pitch is ignored: still level ahead.
		{ 60.0f, 180.0f, zxVec3(0, 0, 0), zxVec3(-80, 0, 1), "360.000000" },
	};
	int n = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.angle);
		game.view = zxAngles(c.pitch, c.yaw, 0.0f);
		game.eye = c.eye;
		Editor().strShader = "amb/wind";
		// The map keeps the speakers of earlier passes, so each pass needs a name of its own or
		// MapDict would find the first one again.
		const std::string name = "drop" + std::to_string(n++);
		ASSERT_TRUE(Editor().DropSpeaker(name.c_str()));
		const zxDict *mapped = game.MapDict(name);
		ASSERT_NE(mapped, nullptr);
		// The origin has been through a sine, a cosine and text, so it is compared with a
		// tolerance.
		EXPECT_TRUE(mapped->GetVector("origin").Compare(c.origin, 0.02f)) << mapped->GetString("origin");
		EXPECT_STREQ(mapped->GetString("angle"), c.angle);
		EXPECT_STREQ(mapped->GetString("classname"), "speaker");
		EXPECT_STREQ(mapped->GetString("s_shader"), "amb/wind");
		EXPECT_STREQ(mapped->GetString("s_looping"), "1");
		// From the second pass on, the previous speaker was still selected before the drop; a size
		// of 1 shows that the selection was cleared first.
		ASSERT_EQ(game.selection.size(), 1u) << "the new speaker alone is selected";
		EXPECT_EQ(game.selection[0], game.FindEntity(name.c_str()));
		EXPECT_TRUE(Editor().looping) << "loaded back from the map";
	}
	// Three speakers were dropped with one shader, which is listed once.
	EXPECT_EQ(Editor().inUseSounds.Num(), 1);

	// No name given or typed: the game's unique one. A failed spawn still maps the speaker.
	game.spawnFails = true;
	EXPECT_TRUE(Editor().DropSpeaker(""));
	EXPECT_NE(game.MapDict("speaker_9"), nullptr);
}

TEST_F(SoundEditorTest, DeleteRemovesSelectedMappedSpeakersAndStopsTheirSound) {
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "a" }, { "s_shader", "x" } }));
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "b" }, { "s_shader", "y" } }));
	game.AddMap(Dict({ { "classname", "speaker" }, { "name", "kept" }, { "s_shader", "z" } }));
	// Selected and live but without a map entry: the delete must pass it over, which is why the
	// counts below are 2 and not 3.
	game.selection.push_back(game.AddLive(Dict({ { "name", "unmapped" } })));
	Editor().AddInUseSounds();
	ASSERT_EQ(Editor().inUseSounds.Num(), 3);

	Editor().DeleteSelectedSpeakers();
	EXPECT_EQ(game.MapDict("a"), nullptr);
	EXPECT_EQ(game.MapDict("b"), nullptr);
	EXPECT_NE(game.MapDict("kept"), nullptr);
	EXPECT_EQ(game.FindEntity("a"), nullptr);
	EXPECT_NE(game.FindEntity("unmapped"), nullptr);
	EXPECT_EQ(game.Count("EntityStopSound"), 2);
	EXPECT_EQ(game.Count("EntityDelete"), 2);
	// The list was rebuilt from the map after the removal, leaving just the shader of the speaker
	// that was not selected.
	ASSERT_EQ(Editor().inUseSounds.Num(), 1);
	EXPECT_STREQ(Editor().inUseSounds[0].c_str(), "z");
}

// [SECTION] The window

class SoundEditorWindow : public SoundEditorTest {
protected:
	void Open(const zxDict &args) {
		// ReInit gets a pointer, so the dictionary is copied into a member that lives as long as
		// the test; callers pass temporaries.
		opening = args;
		com_editors |= EDITOR_SOUND;
		// The mode and the editor's bit above are set by hand so that the close box test has
		// something to see cleared.
		cvarSystem->SetCVarInteger("g_editEntityMode", 2);
		Editor().ShowIt(true);
		// The entity may be null: several tests open a speaker that has no live record.
		SoundEditor::ReInit(&opening, game.FindEntity(args.GetString("name")));
		ui.Frames(2, draw);
	}
	static ImGuiWindow *EditorWindow() { return zxHeadlessImGui::Window("###SoundEditor"); }
	// The items of the window, by identifier, where the mouse finds them.
	std::map<ImGuiID, ImVec2> Items(ImGuiWindow *window) { return ui.Scan(window, draw, 4.0f); }
	// Scans again on each click, since items may have moved since the last one. A failed ASSERT
	// returns from this helper alone, and the calling test goes on with the failure recorded.
	void Click(ImGuiWindow *window, const char *label) {
		ASSERT_NE(window, nullptr) << label;
		const auto items = Items(window);
		const auto it = items.find(zxHeadlessImGui::Id(window, label));
		ASSERT_NE(it, items.end()) << label;
		ui.Click(it->second, draw);
	}
	// Opens the "Speakers" menu (the third of the menu bar) and chooses its first item.
	void ChooseDropSpeaker() {
		ImGuiWindow *window = EditorWindow();
		ASSERT_NE(window, nullptr);
		const ImRect bar = window->MenuBarRect();
		std::vector<std::pair<ImGuiID, float>> menus;
		// Moves the mouse along the bar in steps of 3 pixels, drawing a frame each time so that
		// the hovered item is up to date. A new identifier starts a new entry with its first x, so
		// menus ends up with one entry per menu from left to right, and index 2 is the third.
		for (float x = bar.Min.x + 2.0f; x < bar.Max.x; x += 3.0f) {
			ui.MouseTo(ImVec2(x, (bar.Min.y + bar.Max.y) * 0.5f), false);
			ui.Frame(draw);
			const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
			if (id != 0 && (menus.empty() || menus.back().first != id)) {
				menus.emplace_back(id, x);
			}
		}
		ASSERT_GE(menus.size(), 3u);
		ui.Click(ImVec2(menus[2].second, (bar.Min.y + bar.Max.y) * 0.5f), draw);
		ImGuiWindow *menu = nullptr;
		// An open menu is a window of its own in Dear ImGui. It is recognised by its flag, and
		// must be active because closed windows stay in this list.
		for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
			if (w->Active && (w->Flags & ImGuiWindowFlags_ChildMenu) != 0) {
				menu = w;
			}
		}
		ASSERT_NE(menu, nullptr);
		Click(menu, "Drop Speaker");
		ASSERT_NE(zxHeadlessImGui::Window("Drop Speaker"), nullptr);
		// The dialog takes the size of its contents over the next frames.
		ui.Frames(3, draw);
	}

	zxHeadlessImGui ui;
	zxDict opening;
	// Tall enough for every section.
	const zxHeadlessImGui::DrawFn draw = [] {
		// Once a test has closed the editor, further frames must not draw it.
		if (SoundEditor::Instance().IsShown()) {
			// Position and size apply to the next window begun, so they must be set right before
			// Draw.
			ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
			ImGui::SetNextWindowSize(ImVec2(900.0f, 790.0f));
			SoundEditor::Instance().Draw();
		}
	};
};

TEST_F(SoundEditorWindow, DropDialogRefusesEmptyAndTakenNamesAndStaysOpen) {
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "hum" } }));
	// Not a speaker: a name is taken whatever class the map entity has.
	game.AddMap(Dict({ { "classname", "info_null" }, { "name", "spot" } }));
	Open(Dict({ { "classname", "speaker" }, { "name", "hum" } }));
	ChooseDropSpeaker();
	ImGuiWindow *dialog = zxHeadlessImGui::Window("Drop Speaker");

	Click(dialog, "OK");
	EXPECT_STREQ(Editor().dropErrorBuf, "Name cannot be empty");
	EXPECT_TRUE(Editor().showDropError);

	for (const char *taken : { "spot", "hum" }) {
		// The name is put straight into the input's buffer instead of being typed.
		zxStr::Copynz(Editor().newSpeakerBuf, taken, sizeof(Editor().newSpeakerBuf));
		Click(dialog, "OK");
		EXPECT_STREQ(Editor().dropErrorBuf, "Name already in use") << taken;
		EXPECT_NE(zxHeadlessImGui::Window("Drop Speaker"), nullptr);
		// Dear ImGui keeps the window object after the window closes, so finding it proves
		// nothing; Active tells whether it is still drawn.
		EXPECT_TRUE(zxHeadlessImGui::Window("Drop Speaker")->Active) << "the dialog stays open";
	}
	EXPECT_EQ(game.Count("SpawnEntityDef"), 0);

	zxStr::Copynz(Editor().newSpeakerBuf, "fresh", sizeof(Editor().newSpeakerBuf));
	Click(dialog, "OK");
	EXPECT_EQ(game.Count("SpawnEntityDef"), 1);
	EXPECT_NE(game.MapDict("fresh"), nullptr);
	EXPECT_STREQ(Editor().newSpeakerBuf, "");
	EXPECT_FALSE(Editor().showDropError);
	// Active is brought up to date as frames are drawn, so closing shows one frame after the
	// click.
	ui.Frame(draw);
	EXPECT_FALSE(zxHeadlessImGui::Window("Drop Speaker")->Active) << "closed on success";
}

TEST_F(SoundEditorWindow, GroupAndSpeakerCombosShowOnlyWhenTheMapHasThem) {
	const struct {
		const char *what;
		std::vector<zxDict> map;
		bool group, speaker;
	} cases[] = {
		{ "nothing", { Dict({ { "classname", "info_null" }, { "name", "n" } }) }, false, false },
		{ "a speaker without a group", { Dict({ { "classname", "speaker" }, { "name", "s" } }) }, false, true },
		{ "a group on another class",
		  { Dict({ { "classname", "info_null" }, { "name", "n" }, { "soundgroup", "hall" } }) },
		  true,
		  false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Just the map is emptied between cases; the editor is not reset, so its lists must be
		// refilled when it is opened again.
		game.map.clear();
		for (const zxDict &d : c.map) {
			game.AddMap(d);
		}
		Open(c.map[0]);
		ImGuiWindow *window = EditorWindow();
		ASSERT_NE(window, nullptr);
		const auto items = Items(window);
		// A combo that is not drawn has no identifier under the mouse, so it is missing from the
		// scan.
		EXPECT_EQ(items.count(zxHeadlessImGui::Id(window, "##Group")), c.group ? 1u : 0u);
		EXPECT_EQ(items.count(zxHeadlessImGui::Id(window, "##Speaker")), c.speaker ? 1u : 0u);
		EXPECT_EQ(Editor().groupsList.Num(), c.group ? 1 : 0);
		EXPECT_EQ(Editor().speakersList.Num(), c.speaker ? 1 : 0);
	}
	// The opened speaker's group is the combo's row.
	game.map.clear();
	game.AddMap(Dict({ { "classname", "speaker" }, { "name", "s1" }, { "soundgroup", "Cave" } }));
	game.AddMap(Dict({ { "classname", "speaker" }, { "name", "s2" }, { "soundgroup", "hall" } }));
	Open(Dict({ { "classname", "speaker" }, { "name", "s2" }, { "soundgroup", "HALL" } }));
	// "HALL" finds "hall" ignoring case, the second group after "Cave". The speaker combo has no
	// row chosen, although s2 is in the map.
	EXPECT_EQ(Editor().selectedGroupIndex, 1);
	EXPECT_EQ(Editor().selectedSpeakerIndex, -1);
}

TEST_F(SoundEditorWindow, TheCloseBoxExitsAndEndsSpeakerPicking) {
	Open(Dict({ { "classname", "speaker" }, { "name", "hum" } }));
	ImGuiWindow *window = EditorWindow();
	ASSERT_NE(window, nullptr);
	// "#CLOSE" is the identifier that Dear ImGui itself gives to the close button of a window.
	const ImGuiID close = window->GetID("#CLOSE");
	const auto items = Items(window);
	ASSERT_EQ(items.count(close), 1u);
	ui.Click(items.at(close), draw);
	EXPECT_FALSE(Editor().IsShown());
	EXPECT_EQ(com_editors & EDITOR_SOUND, 0);
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 0);
}

TEST_F(SoundEditorWindow, ChoosingAShaderTakesItsValuesAndApplyReachesTheSpeaker) {
	game.AddSpeaker(Dict({ { "classname", "speaker" }, { "name", "hum" }, { "s_volume", "0.5" } }));
	Open(Dict({ { "classname", "speaker" }, { "name", "hum" } }));
	ImGuiWindow *shaders = zxHeadlessImGui::Window("##shaders");
	ASSERT_NE(shaders, nullptr);
	// The folder a, opened, then its one row just below it.
	const auto nodes = Items(shaders);
	const auto folder = nodes.find(shaders->GetID("a"));
	ASSERT_NE(folder, nodes.end());
	for (const char *other : { "b", "<root>" }) {
		EXPECT_EQ(nodes.count(shaders->GetID(other)), 1u) << other;
	}
	ui.Click(folder->second, draw);
	// Opening the folder pushes the others down, so its first row lies one line below, indented by
	// the tree; 20 pixels to the right is enough to hit it.
	ui.Click(ImVec2(folder->second.x + 20.0f, folder->second.y + ImGui::GetFrameHeightWithSpacing()), draw);
	EXPECT_STREQ(Editor().strShader.c_str(), "a/x");
	EXPECT_STREQ(Editor().playSound.c_str(), "a/x");
	EXPECT_STREQ(Editor().shaderBuf, "a/x");
	// These are the values of a/x in SHADERS: 3, 40 and 0.5, with looping and omnidirectional set.
	EXPECT_FLOAT_EQ(Editor().fMin, 3.0f);
	EXPECT_FLOAT_EQ(Editor().fMax, 40.0f);
	EXPECT_FLOAT_EQ(Editor().shakes, 0.5f);
	EXPECT_TRUE(Editor().looping);
	EXPECT_TRUE(Editor().bOmni);
	EXPECT_FALSE(Editor().bOcclusion) << "the shader's no-occlusion bit";
	EXPECT_EQ(game.Count("EntityUpdateChangeableSpawnArgs"), 0) << "choosing alone changes no speaker";

	Editor().ApplyChanges(false);
	EXPECT_STREQ(game.MapDict("hum")->GetString("s_shader"), "a/x");
	// The speaker keeps its own 0.5; the shader's volume of -6 does not reach it.
	EXPECT_STREQ(game.MapDict("hum")->GetString("s_volume"), "0.500000");
	EXPECT_STREQ(game.MapDict("hum")->GetString("s_mindistance"), "3.000000");
}
