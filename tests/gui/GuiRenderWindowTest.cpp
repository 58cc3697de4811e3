// The render window over a recording render world and game module: the scene built from
// spawn arguments, the view of the window's rectangle, the looping animation and rebuilds.

#include <string>
#include <vector>

#include "framework/GameInterface.h"
#include "gui/RenderWindow.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderSystem.h"
#include "tests/gui/GuiTest.h"
#include "tests/support/NullRenderWorld.h"
#include "zxlib/math/Angles.h"

namespace {

class zxRecordingWorld : public zxNullRenderWorld {
public:
	bool InitFromMap(const char *name) override {
		inits.push_back(name != nullptr ? name : "(null)");
		// The handle counters restart with the scene, so after a rebuild they describe the newest
		// one, while inits, entityUpdates and scenes keep adding up over the whole test.
		lights = entities = 0;
		return true;
	}
	qhandle_t AddLightDef(const renderLight_t *) override { return lights++; }
	qhandle_t AddEntityDef(const renderEntity_t *) override { return entities++; }
	void UpdateEntityDef(qhandle_t, const renderEntity_t *re) override {
		entityUpdates++;
		// A shallow copy: the fields are frozen at this update, but joints still points at the
		// window's own buffer, which lets a test compare the address.
		lastEntity = *re;
	}
	void RenderScene(const renderView_t *view) override {
		scenes++;
		lastView = *view;
	}
	std::vector<std::string> inits;
	int lights = 0, entities = 0, entityUpdates = 0, scenes = 0;
	renderEntity_t lastEntity = {};
	renderView_t lastView = {};
};

class zxRecordingRenderSystem : public zxRenderSystem {
public:
	bool IsOpenGLRunning() const override { return false; }
	zxRenderWorld *AllocRenderWorld() override {
		world = new zxRecordingWorld;
		return world;
	}
	void FreeRenderWorld(zxRenderWorld *rw) override {
		// The count outlives the world, but the world pointer is left as it was, so after a free a
		// test may read freed and no longer world.
		freed++;
		delete rw;
	}
	zxRecordingWorld *world = nullptr;
	int freed = 0;
};

class zxJointedModel : public zxRenderModelStatic {
public:
	int NumJoints() const override { return 3; }
};

// Every dictionary handed over, the frame times posed and one animation of 1000 ms.
class zxRecordingGameEdit : public zxGameEditNone {
public:
	void ParseSpawnArgsToRenderLight(const zxDict *args, renderLight_t *light) override {
		// Lights and entities share this list, so an index tells the order of the calls: 0 and 1
		// are the first build's light and entity, 2 and 3 those of the next build.
		dicts.push_back(*args);
		*light = {};
	}
	void ParseSpawnArgsToRenderEntity(const zxDict *args, renderEntity_t *entity) override {
		dicts.push_back(*args);
		// Only hModel is written; unlike the light, the entity is not cleared here and keeps the
		// fields the window gave it.
		entity->hModel = args->GetString("model")[0] != '\0' ? &model : nullptr;
	}
	const zxMD5Anim *ANIM_GetAnimFromEntityDef(const char *classname, const char *animname) override {
		lookups.push_back(std::string(classname) + "/" + animname);
		// The pointer is just a non-null token made from the model's address. ANIM_GetLength and
		// ANIM_CreateAnimFrame ignore it, so it must not be dereferenced as an animation.
		return zxStr::Cmp(animname, "walk") == 0 ? reinterpret_cast<const zxMD5Anim *>(&model) : nullptr;
	}
	int ANIM_GetLength(const zxMD5Anim *) override { return 1000; }
	void ANIM_CreateAnimFrame(const zxRenderModel *, const zxMD5Anim *, int numJoints, zxJointMat *frame, int time,
							  const zxVec3 &, bool) override {
		frames.push_back(time);
		joints = numJoints;
		// Remembers where the pose would go without writing any joints; tests compare this address
		// between draws.
		buffer = frame;
	}
	zxJointedModel model;
	std::vector<zxDict> dicts;
	std::vector<std::string> lookups;
	std::vector<int> frames;
	int joints = -1;
	zxJointMat *buffer = nullptr;
};

class GuiRenderWindow : public zxGuiTest {
protected:
	void SetUp() override {
		zxGuiTest::SetUp();
		savedRender = renderSystem;
		savedEdit = gameEdit;
		renderSystem = &recorder;
		gameEdit = &edit;
	}
	void TearDown() override {
		// Destroying the windows gives their worlds back through renderSystem, so this has to run
		// while the recorder that allocated them is still installed.
		uiManagerLocal.Shutdown();
		renderSystem = savedRender;
		gameEdit = savedEdit;
		zxGuiTest::TearDown();
	}
	// The render window "view" of a desktop holding the block's body.
	zxRenderWindow *Load(const std::string &body, zxUserInterfaceLocal **guiOut = nullptr) {
		zxUserInterfaceLocal *gui =
			LoadText("windowDef Desktop { rect 0, 0, 640, 480\n renderDef view { " + body + " }\n}\n");
		if (guiOut != nullptr) {
			*guiOut = gui;
		}
		zxRenderWindow *win = gui != nullptr ? dynamic_cast<zxRenderWindow *>(FullChild(gui->GetDesktop(), "view")) : nullptr;
		if (win != nullptr) {
			// DrawAt calls the window directly instead of redrawing the desktop, so the client
			// rectangle that the view is taken from is computed here.
			win->CalcClientRect(0, 0);
		}
		return win;
	}
	void DrawAt(zxRenderWindow *win, int time) {
		win->GetGui()->SetTime(time);
		win->Draw(time, 0, 0);
	}

	zxRecordingRenderSystem recorder;
	zxRecordingGameEdit edit;

private:
	zxRenderSystem *savedRender = nullptr;
	zxGameEdit *savedEdit = nullptr;
};

TEST_F(GuiRenderWindow, DefaultsLookDownTheXAxisWithTheWindowsAspect) {
	zxRenderWindow *win = Load("rect 10, 20, 200, 100 model \"models/box\"");
	ASSERT_NE(win, nullptr);
	DrawAt(win, 100);
	const renderView_t &v = recorder.world->lastView;
	ASSERT_EQ(recorder.world->scenes, 1);
	// With the identity axis the view looks along +X, so from -128 it faces the origin.
	EXPECT_EQ(v.vieworg, zxVec3(-128, 0, 0));
	EXPECT_TRUE(v.viewaxis.Compare(mat3_identity));
	EXPECT_EQ(v.fov_x, 90.0f);
	// From the aspect of 200 by 100: 2 * atan(tan(45°) * 100 / 200) = 2 * atan(0.5), about 53.13
	// degrees.
	EXPECT_NEAR(v.fov_y, 53.13f, 0.01f);
	EXPECT_EQ(v.x, 10);
	EXPECT_EQ(v.y, 20);
	EXPECT_EQ(v.width, 200);
	EXPECT_EQ(v.height, 100);
	EXPECT_EQ(v.time, 100);
	EXPECT_EQ(v.shaderParms[3], 1.0f);
}

TEST_F(GuiRenderWindow, SceneIsBuiltFromSpawnDictionaries) {
	zxRenderWindow *win = Load("rect 0, 0, 100, 100 model \"models/box\" lightOrigin 1.5, 2, 3.126, 1\n"
							   "lightColor 0.5, 0.25, 1, 1 modelOrigin 4, 5, 6, 7");
	ASSERT_NE(win, nullptr);
	DrawAt(win, 0);
	ASSERT_EQ(recorder.world->inits, std::vector<std::string>{ "" });
	ASSERT_EQ(edit.dicts.size(), 2u);
	const zxDict &light = edit.dicts[0];
	EXPECT_STREQ(light.GetString("classname"), "light");
	EXPECT_STREQ(light.GetString("name"), "light_1");
	// Two decimals, so 3.126 becomes 3.13, and the fourth component is dropped; the model's origin
	// below keeps its fourth.
	EXPECT_STREQ(light.GetString("origin"), "1.50 2.00 3.13");
	EXPECT_STREQ(light.GetString("_color"), "0.50 0.25 1.00");
	const zxDict &entity = edit.dicts[1];
	EXPECT_STREQ(entity.GetString("classname"), "func_static");
	EXPECT_STREQ(entity.GetString("model"), "models/box");
	EXPECT_STREQ(entity.GetString("origin"), "4.00 5.00 6.00 7.00");
	EXPECT_EQ(recorder.world->lights, 1);
	EXPECT_EQ(recorder.world->entities, 1);
	EXPECT_FALSE(win->needsRender.data);
	// Later draws only update.
	DrawAt(win, 16);
	EXPECT_EQ(recorder.world->inits.size(), 1u);
	// The draw that builds the scene also updates the entity, so two draws make two updates but
	// one init.
	EXPECT_EQ(recorder.world->entityUpdates, 2);
}

TEST_F(GuiRenderWindow, NoModelWarnsAndRendersTheEmptyScene) {
	zxRenderWindow *win = Load("rect 0, 0, 100, 100");
	ASSERT_NE(win, nullptr);
	DrawAt(win, 0);
	EXPECT_NE(Printed().find("Window 'view' in gui 'guis/test.gui': no model set"), std::string::npos) << Printed();
	EXPECT_EQ(recorder.world->lights, 1);
	// The recorder returns no hModel for a missing model name, and without one no entity is added;
	// the light and the scene still go through.
	EXPECT_EQ(recorder.world->entities, 0);
	EXPECT_EQ(recorder.world->entityUpdates, 0);
	EXPECT_EQ(recorder.world->scenes, 1);
}

TEST_F(GuiRenderWindow, AnimationLoopsOverItsLength) {
	zxUserInterfaceLocal *gui = nullptr;
	zxRenderWindow *win = Load("rect 0, 0, 100, 100 model \"models/box\" anim \"gui::anim\" animClass \"char_test\"", &gui);
	ASSERT_NE(win, nullptr);
	// A bound name is read from the state when the animation is looked up.
	gui->SetStateString("anim", "walk");
	DrawAt(win, 5000);
	DrawAt(win, 5250);
	DrawAt(win, 6000);
	DrawAt(win, 6001);
	DrawAt(win, 6500);
	EXPECT_EQ(edit.lookups, std::vector<std::string>{ "char_test/walk" });
	// The start moves only once the length is passed: 6000 - 5000 = 1000 still shows the last
	// frame, 6001 restarts at 0, and 6500 - 6001 gives 499. A plain modulo would give 0, 1 and 500
	// for the last three.
	EXPECT_EQ(edit.frames, (std::vector<int>{ 0, 250, 1000, 0, 499 }));
	EXPECT_EQ(edit.joints, 3);
	EXPECT_NE(edit.buffer, nullptr);
	// A changed animation name is never looked up again.
	win->animName = "run";
	DrawAt(win, 7000);
	EXPECT_EQ(edit.lookups.size(), 1u);
}

TEST_F(GuiRenderWindow, RebuildAfterAnimationKeepsTheJoints) {
	zxRenderWindow *win = Load("rect 0, 0, 100, 100 model \"models/box\" anim \"walk\" animClass \"char_test\"");
	ASSERT_NE(win, nullptr);
	DrawAt(win, 5000);
	zxJointMat *const joints = edit.buffer;
	win->needsRender = true;
	DrawAt(win, 5100);
	EXPECT_EQ(recorder.world->inits.size(), 2u);
	EXPECT_EQ(edit.joints, 3);
	EXPECT_EQ(edit.buffer, joints);
	EXPECT_EQ(recorder.world->lastEntity.joints, joints);
	// 5100 - 5000: the rebuild keeps the animation's start time as well as its buffer.
	EXPECT_EQ(edit.frames.back(), 100);
}

TEST_F(GuiRenderWindow, RotationFollowsAtOnceAndTheModelOnlyAfterNeedsRender) {
	zxRenderWindow *win = Load("rect 0, 0, 100, 100 model \"models/box\" modelRotate 0, 90, 0, 0");
	ASSERT_NE(win, nullptr);
	DrawAt(win, 0);
	ASSERT_EQ(edit.dicts.size(), 2u);
	EXPECT_TRUE(recorder.world->lastEntity.axis.Compare(zxAngles(0, 90, 0).ToMat3(), 1e-5f));
	// As a script sets them: the turn shows without a rebuild; the model waits for one.
	win->modelRotate = zxVec4(0, 180, 0, 0);
	win->modelName = "models/other";
	DrawAt(win, 16);
	EXPECT_EQ(edit.dicts.size(), 2u);
	EXPECT_TRUE(recorder.world->lastEntity.axis.Compare(zxAngles(0, 180, 0).ToMat3(), 1e-5f));
	win->needsRender = true;
	DrawAt(win, 32);
	// A rebuild hands over both dictionaries again, so two become four and the new entity is at
	// index 3.
	ASSERT_EQ(edit.dicts.size(), 4u);
	EXPECT_STREQ(edit.dicts[3].GetString("model"), "models/other");
	EXPECT_EQ(recorder.world->inits.size(), 2u);
}

TEST_F(GuiRenderWindow, WithoutGameModuleTheWindowStaysEmpty) {
	// Cleared before the load, so the window meets the null in parsing as well as in drawing;
	// TearDown restores the saved pointer in any case.
	gameEdit = nullptr;
	zxRenderWindow *win = Load("rect 0, 0, 100, 100 model \"models/box\" anim \"walk\" animClass \"c\"");
	ASSERT_NE(win, nullptr);
	DrawAt(win, 0);
	DrawAt(win, 16);
	EXPECT_EQ(recorder.world->lights, 0);
	EXPECT_EQ(recorder.world->entities, 0);
	EXPECT_EQ(recorder.world->scenes, 2);
}

TEST_F(GuiRenderWindow, WorldIsFreedWithTheWindow) {
	// The window is never drawn, so the one free counted below shows that loading alone allocates
	// the world.
	ASSERT_NE(Load("rect 0, 0, 0, 0"), nullptr);
	uiManagerLocal.Shutdown();
	EXPECT_EQ(recorder.freed, 1);
}

} // namespace
