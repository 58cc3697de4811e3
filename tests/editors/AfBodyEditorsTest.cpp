// The articulated-figure body, constraint and property editors: their joint and model lists,
// which controls each constraint type shows, the spring drag's speed and range, and renames.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/editors/support/AfEditorFixture.h"
#include "tools/imgui/afeditor/AfBodyEditors.h"

using ImGuiTools::AfBodyEditor;
using ImGuiTools::AfConstraintEditor;
using ImGuiTools::AfPropertyEditor;

namespace {

// Each test builds an editor on the walker figure, draws it through DrawIn and reads back either
// the figure or the control ids that a scan of the window finds. changedFrames gathers the frames
// in which the drawn editor reported a change, so it stays empty when nothing was edited.
class AfBodyEditors : public zxAfEditorTest {
protected:
	void SetUp() override {
		zxAfEditorTest::SetUp();
		declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
		walker = Figure("walker");
		ASSERT_NE(walker, nullptr);
		// The display must be taller than the 2390 pixels of DrawIn's window, so that the mouse
		// can reach controls far down a long layout.
		ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 2400.0f);
	}
	zxDeclFiles Files() const override {
		zxDeclFiles files = zxAfEditorTest::Files();
		files["def/models.def"] = "model other { }\nmodel walker_model { }\n";
		return files;
	}
	// A miss is recorded as a failure but doesn't stop the test, so callers that use the result at
	// once need a name the walker holds.
	zxDeclAF_Constraint *Constraint(const char *name) {
		for (zxDeclAF_Constraint *c : walker->constraints) {
			if (c->name == name) {
				return c;
			}
		}
		ADD_FAILURE() << name;
		return nullptr;
	}
	// Draws the editor's Do in a tall window of its own, noting whether it reported a change.
	zxHeadlessImGui::DrawFn DrawIn(std::function<bool()> doFn) {
		// doFn is copied into the returned function, but the callers' lambdas take their editor by
		// reference, so the editor must outlive the draw function. End runs whatever Begin
		// returned, as ImGui requires.
		return [this, doFn] {
			ImGui::SetNextWindowPos(ImVec2(0, 0));
			ImGui::SetNextWindowSize(ImVec2(520, 2390));
			ImGui::Begin("Test");
			if (doFn()) {
				changedFrames.push_back(ui.frames);
			}
			ImGui::End();
		};
	}
	static ImGuiWindow *TestWindow() { return zxHeadlessImGui::Window("Test"); }

	zxDeclAF *walker = nullptr;
	std::vector<int> changedFrames;
};

} // namespace

// [SECTION] Lists

TEST_F(AfBodyEditors, JointListsAreTheModelsJointsWithOnlyAsciiLowerCased) {
	// The names are set before the editors exist, as the lists are filled on construction. Bytes
	// above 0x7F must come through as they are, while HIP becomes hip and the L of Left becomes l.
	edit.model.jointNames = { "Origin", "HIP", "\xC3\x84rmLeft", "\xC3\x9Fpine" };
	const std::vector<std::string> wanted = { "origin", "hip", "\xC3\x84rmleft", "\xC3\x9Fpine" };
	AfBodyEditor body(walker, walker->bodies[0]);
	AfConstraintEditor constraint(walker, walker->constraints[0]);
	for (const zxStrList *joints : { &body.joints, &constraint.joints }) {
		ASSERT_EQ(joints->Num(), 4);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ((*joints)[i].c_str(), wanted[i]) << i;
		}
	}
	// Made once: the list of a constraint editor is rebuilt, not grown.
	constraint.InitJointLists();
	EXPECT_EQ(constraint.joints.Num(), 4);

	// No such model: empty lists, and the editors still draw.
	walker->model = "missing";
	AfBodyEditor noModel(walker, walker->bodies[0]);
	EXPECT_EQ(noModel.joints.Num(), 0);
	ui.Frames(2, DrawIn([&] { return noModel.Do(); }));
	EXPECT_TRUE(changedFrames.empty());
}

TEST_F(AfBodyEditors, ModelListHoldsTheModelDefinitionsAndSelectsTheFiguresModel) {
	AfPropertyEditor props(walker);
	ASSERT_EQ(props.modelDefs.Num(), 2);
	EXPECT_STREQ(props.modelDefs[0].c_str(), "other");
	EXPECT_STREQ(props.modelDefs[1].c_str(), "walker_model");
	EXPECT_EQ(props.currentModel, 1);
	// Case counts; no match stays on the first row.
	walker->model = "Walker_Model";
	AfPropertyEditor other(walker);
	EXPECT_EQ(other.currentModel, 0);
	// The selectors start from the figure's masks.
	EXPECT_TRUE(props.contentWidget.selectables[1]);  // body
	EXPECT_TRUE(props.clipMaskWidget.selectables[0]); // solid
	EXPECT_FALSE(props.clipMaskWidget.selectables[1]);
}

// [SECTION] Constraint layout

TEST_F(AfBodyEditors, EachConstraintTypeShowsItsOwnControls) {
	zxDeclAF_Constraint *c = Constraint("neck");
	// A limit of 0 goes with the cone, 1 with the pyramid and -1 with neither. A ball joint
	// without a limit keeps its limit type selector but loses the cone's fields.
	const struct {
		declAFConstraintType_t type;
		int limit;
		bool spring;     // the spring fields and "Anchor2"
		bool limitType;  // "Limit Type" (all but hinges)
		bool hingeLimit; // "Limit Angles"
		bool shafts;     // "Shaft 1" and "Shaft 2"
		bool cone;       // "Cone##Limit"
		bool pyramid;    // "Pyramid##Limit"
	} cases[] = {
		{ DECLAF_CONSTRAINT_SPRING, -1, true, true, false, false, false, false },
		{ DECLAF_CONSTRAINT_HINGE, 0, false, false, true, false, false, false },
		{ DECLAF_CONSTRAINT_UNIVERSALJOINT, 1, false, true, false, true, false, true },
		{ DECLAF_CONSTRAINT_BALLANDSOCKETJOINT, 0, false, true, false, false, true, false },
		{ DECLAF_CONSTRAINT_BALLANDSOCKETJOINT, -1, false, true, false, false, false, false },
	};
	// One editor serves the whole table, because it reads the constraint's type and limit anew at
	// each drawing.
	AfConstraintEditor editor(walker, c);
	const auto draw = DrawIn([&] { return editor.Do(); });
	for (const auto &k : cases) {
		c->type = k.type;
		c->limit = static_cast<decltype(c->limit)>(k.limit);
		ui.Frames(2, draw);
		// The editor's controls lie under an id scope named after the constraint. The window must
		// have been drawn before it can be looked up, so this follows the frames.
		const ImGuiID scope = IdPath(TestWindow(), { "neck" });
		auto in = [&](std::initializer_list<const char *> path) {
			ImGuiID id = scope;
			for (const char *p : path) {
				// Each label is hashed with the id so far as its seed, as ImGui's id stack does:
				// "Limit Type" on "LimitType", and that on "neck". The part of a label after ##
				// counts in the hash although it isn't shown.
				id = ImHashStr(p, 0, id);
			}
			return id;
		};
		const auto items = ui.Scan(TestWindow(), draw, 7.0f);
		const std::string what = std::to_string(k.type) + "/" + std::to_string(k.limit);
		for (const char *field : { "Stretch", "Compress", "Damping", "Length", "Min Length", "Max Length" }) {
			EXPECT_EQ(Has(items, in({ field })), k.spring) << what << " " << field;
		}
		EXPECT_EQ(Has(items, in({ "Anchor2", "Anchor2" })), k.spring) << what;
		EXPECT_EQ(Has(items, in({ "LimitType", "Limit Type" })), k.limitType) << what;
		// ImGui gives a field of several numbers an id for each number, so the first number's id
		// is looked for.
		EXPECT_EQ(Has(items, FirstComponent(in({ "Limit Angles" }))), k.hingeLimit) << what;
		EXPECT_EQ(Has(items, in({ "Shaft 1", "Shaft 1" })), k.shafts) << what;
		EXPECT_EQ(Has(items, in({ "Shaft 2", "Shaft 2" })), k.shafts) << what;
		EXPECT_EQ(Has(items, FirstComponent(in({ "LimitType", "Cone##Limit" }))), k.cone) << what;
		EXPECT_EQ(Has(items, FirstComponent(in({ "LimitType", "Pyramid##Limit" }))), k.pyramid) << what;
		EXPECT_TRUE(Has(items, in({ "Anchor1", "Anchor" }))) << what;
		EXPECT_TRUE(Has(items, in({ "Type##General" }))) << what;
	}
	// Nothing was changed by looking.
	EXPECT_TRUE(changedFrames.empty());
	// The last row set -1, so this also ties the table's -1 to LIMIT_NONE.
	EXPECT_EQ(c->limit, zxDeclAF_Constraint::LIMIT_NONE);
}

TEST_F(AfBodyEditors, CompressDragsByAThousandthPerPixelWithinZeroToOne) {
	zxDeclAF_Constraint *c = Constraint("neck");
	c->type = DECLAF_CONSTRAINT_SPRING;
	c->compress = 0.5f;
	AfConstraintEditor editor(walker, c);
	const auto draw = DrawIn([&] { return editor.Do(); });
	ui.Frames(2, draw);
	const auto items = ui.Scan(TestWindow(), draw, 7.0f);
	const auto it = items.find(IdPath(TestWindow(), { "neck", "Compress" }));
	ASSERT_NE(it, items.end());
	ImVec2 p = it->second;
	// A press is the change from up to down, so the pointer first rests on the field for a frame
	// with the button up.
	ui.MouseTo(p, false);
	ui.Frame(draw);
	ui.MouseTo(p, true);
	ui.Frame(draw);
	for (int i = 0; i < 10; i++) {
		p.x += 10.0f;
		ui.MouseTo(p, true);
		ui.Frame(draw);
	}
	// Ten steps of 10 pixels at 0.001 each add 0.1 to the starting 0.5. The tolerance is worth one
	// and a half pixels.
	EXPECT_NEAR(c->compress, 0.6f, 0.0015f);
	EXPECT_FALSE(changedFrames.empty());
	// 3000 pixels would add 3.0 and the 9000 below would take off 9.0, so both moves run into an
	// end of the range.
	p.x += 3000.0f;
	ui.MouseTo(p, true);
	ui.Frame(draw);
	EXPECT_FLOAT_EQ(c->compress, 1.0f);
	p.x -= 9000.0f;
	ui.MouseTo(p, true);
	ui.Frame(draw);
	EXPECT_FLOAT_EQ(c->compress, 0.0f);
	ui.MouseTo(p, false);
	ui.Frame(draw);
}

// [SECTION] Renames

TEST_F(AfBodyEditors, RenamingABodyRenamesTheConstraintsReferencesAndEmptiesTheField) {
	AfBodyEditor editor(walker, walker->bodies[0]);
	const auto draw = DrawIn([&] { return editor.Do(); });
	ui.Frames(2, draw);
	const auto items = ui.Scan(TestWindow(), draw, 7.0f);
	const auto rename = items.find(IdPath(TestWindow(), { "chest", "Rename" }));
	ASSERT_NE(rename, items.end());

	// An empty field renames nothing.
	ui.Click(rename->second, draw);
	EXPECT_STREQ(walker->bodies[0]->name.c_str(), "chest");
	EXPECT_TRUE(changedFrames.empty());

	editor.renameBody = "torso";
	ui.Click(rename->second, draw);
	EXPECT_STREQ(walker->bodies[0]->name.c_str(), "torso");
	EXPECT_TRUE(editor.renameBody.IsEmpty());
	EXPECT_EQ(changedFrames.size(), 1u);
	// The neck named the chest at both ends, so both follow. The knee joins the chest to the leg,
	// and its second end must stay.
	EXPECT_STREQ(Constraint("neck")->body1.c_str(), "torso");
	EXPECT_STREQ(Constraint("neck")->body2.c_str(), "torso");
	EXPECT_STREQ(Constraint("knee")->body1.c_str(), "torso");
	EXPECT_STREQ(Constraint("knee")->body2.c_str(), "leg");
}
