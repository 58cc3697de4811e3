// A replayed block against the same block drawn by its widgets: two Dear ImGui contexts on one
// font atlas take the same input every frame; one draws the block through the replay, the
// other always with the widgets. Every frame must hand the renderer the same, and the widgets
// must answer the pointer and the keyboard the same in both.

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <vector>

#include "sys/ImGuiReplay.h"
#include "tests/support/ImGuiDrawnFrame.h"

namespace {

// What the block shows besides Dear ImGui's state: its key.
struct Model {
	bool check = false;
	float value = 1.5f;
	int radio = 0;
	float colour[3] = { 0.25f, 0.5f, 0.75f };
	int choice = 1;
	int clicks = 0;
};

const char *const CHOICES[] = { "first", "second", "third" };

void Block(Model &m) {
	ImGui::TextUnformatted("Heading");
	ImGui::Separator();
	ImGui::Checkbox("Check", &m.check);
	ImGui::DragFloat("Value", &m.value, 0.1f, 0.0f, 10.0f, "%.2f");
	ImGui::RadioButton("A", &m.radio, 0);
	ImGui::SameLine();
	ImGui::RadioButton("B", &m.radio, 1);
	ImGui::ColorEdit3("Colour", m.colour);
	if (ImGui::BeginCombo("Choice", CHOICES[m.choice])) {
		for (int i = 0; i < 3; i++) {
			if (ImGui::Selectable(CHOICES[i], i == m.choice)) {
				m.choice = i;
			}
		}
		ImGui::EndCombo();
	}
	if (ImGui::TreeNode("Tree")) {
		ImGui::TextUnformatted("Inside the tree");
		ImGui::TreePop();
	}
	if (ImGui::BeginTable("table", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
		for (int row = 0; row < 4; row++) {
			ImGui::TableNextRow();
			ImGui::TableNextColumn();
			ImGui::PushID(row);
			ImGui::Selectable("cell", false);
			ImGui::TableNextColumn();
			ImGui::Text("%d", row * 7);
			ImGui::TableNextColumn();
			if (ImGui::SmallButton("go")) {
				m.clicks++;
			}
			ImGui::PopID();
		}
		ImGui::EndTable();
	}
	if (ImGui::Button("OK")) {
		m.clicks += 100;
	}
}

// The input of one frame, the same for both sides.
struct Input {
	ImVec2 mouse = ImVec2(-FLT_MAX, -FLT_MAX);
	bool down = false;
	int key = -1;
	ImVec2 windowPos = ImVec2(40.0f, 30.0f);
	float scroll = -1.0f;
};

struct Side {
	ImGuiContext *context = nullptr;
	zxImGuiReplay replay;
	bool replayed = false;
	Model model;
	std::vector<zxDrawnList> drawn;
	ImGuiID navId = 0;
	ImGuiID hoveredId = 0;
	ImVec2 contentSize;
};

class ImGuiReplayTest : public ::testing::Test {
protected:
	void SetUp() override {
		unsigned char *pixels = nullptr;
		int width = 0, height = 0;
		atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
		atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(7)));
		for (Side *side : { &a, &b }) {
			side->context = ImGui::CreateContext(&atlas);
			ImGui::SetCurrentContext(side->context);
			ImGuiIO &io = ImGui::GetIO();
			io.DisplaySize = ImVec2(800.0f, 600.0f);
			io.IniFilename = nullptr;
			io.DeltaTime = 1.0f / 60.0f;
			io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
			for (int k = 0; k < ImGuiKey_COUNT; k++) {
				io.KeyMap[k] = k;
			}
		}
	}

	// The window's first frames fit its layout.
	void Settle() {
		for (int i = 0; i < 3; i++) {
			ASSERT_TRUE(Frame()) << "settling frame " << i;
		}
	}

	void TearDown() override {
		for (Side *side : { &a, &b }) {
			ImGui::DestroyContext(side->context);
		}
		ImGui::SetCurrentContext(nullptr);
	}

	void Draw(Side &side, const Input &in, bool replay) {
		ImGui::SetCurrentContext(side.context);
		ImGuiIO &io = ImGui::GetIO();
		io.MousePos = in.mouse;
		io.MouseDown[0] = in.down;
		for (bool &k : io.KeysDown) {
			k = false;
		}
		if (in.key >= 0) {
			io.KeysDown[in.key] = true;
		}
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(in.windowPos);
		ImGui::SetNextWindowSize(ImVec2(360.0f, 300.0f));
		if (in.scroll >= 0.0f) {
			ImGui::SetNextWindowScroll(ImVec2(0.0f, in.scroll));
		}
		ImGui::Begin("Replayed");
		ImGui::TextUnformatted("before the block");
		side.replayed = false;
		if (replay && side.replay.Replay(&side.model, sizeof(Model))) {
			side.replayed = true;
		} else {
			Block(side.model);
			if (replay) {
				side.replay.Record();
			}
		}
		if (ImGui::Button("after the block")) {
			side.model.clicks += 1000;
		}
		side.contentSize = ImGui::GetCurrentWindow()->ContentSize;
		ImGui::End();
		ImGui::Render();
		side.drawn = zxDrawnFrame();
		side.navId = ImGui::GetCurrentContext()->NavId;
		side.hoveredId = ImGui::GetCurrentContext()->HoveredId;
	}

	// One frame on both sides; false when they differ.
	::testing::AssertionResult Frame(const Input &in = Input()) {
		Draw(a, in, true);
		Draw(b, in, false);
		::testing::AssertionResult same = zxSameDrawnFrame(b.drawn, a.drawn);
		if (!same) {
			return same;
		}
		if (a.navId != b.navId || a.hoveredId != b.hoveredId || a.model.check != b.model.check ||
			a.model.clicks != b.model.clicks || a.contentSize.x != b.contentSize.x ||
			a.contentSize.y != b.contentSize.y) {
			return ::testing::AssertionFailure() << "navigation " << a.navId << "/" << b.navId << ", hovered "
												 << a.hoveredId << "/" << b.hoveredId << ", clicks " << a.model.clicks
												 << "/" << b.model.clicks << ", content height " << a.contentSize.y
												 << "/" << b.contentSize.y;
		}
		return ::testing::AssertionSuccess();
	}

	// Quiet frames: after the first, the block is replayed.
	void Quiet(int n, const Input &in = Input()) {
		const int before = a.replay.Replays();
		for (int i = 0; i < n; i++) {
			ASSERT_TRUE(Frame(in)) << "quiet frame " << i;
		}
		EXPECT_GE(a.replay.Replays() - before, n - 1) << "the quiet frames were not replayed";
	}

	void Both(const std::function<void(Model &)> &change) {
		change(a.model);
		change(b.model);
	}

	ImFontAtlas atlas;
	Side a, b;
};

TEST_F(ImGuiReplayTest, QuietFramesAreReplayedAsDrawnAndAnyChangeDrawsAgain) {
	Settle();
	Quiet(4);
	// Every value of the key that the block shows.
	const std::vector<std::function<void(Model &)>> changes = {
		[](Model &m) { m.check = true; },
		[](Model &m) { m.value = 7.25f; },
		[](Model &m) { m.radio = 1; },
		[](Model &m) { m.colour[1] = 0.0f; },
		[](Model &m) { m.choice = 2; },
	};
	for (size_t i = 0; i < changes.size(); i++) {
		Both(changes[i]);
		const int replays = a.replay.Replays();
		ASSERT_TRUE(Frame()) << "change " << i;
		EXPECT_EQ(a.replay.Replays(), replays) << "change " << i << " was replayed";
		Quiet(3);
	}
	// The window moved, scrolled, or a style colour changed: the block is drawn again.
	Input moved;
	moved.windowPos = ImVec2(120.5f, 64.0f);
	ASSERT_TRUE(Frame(moved));
	EXPECT_FALSE(a.replayed);
	Quiet(3, moved);
	Input scrolled = moved;
	scrolled.scroll = 40.0f;
	ASSERT_TRUE(Frame(scrolled));
	EXPECT_FALSE(a.replayed);
	scrolled.scroll = -1.0f;
	Quiet(3, scrolled);
	for (Side *side : { &a, &b }) {
		ImGui::SetCurrentContext(side->context);
		ImGui::GetStyle().Colors[ImGuiCol_FrameBg] = ImVec4(0.5f, 0.1f, 0.1f, 1.0f);
	}
	ASSERT_TRUE(Frame(scrolled));
	EXPECT_FALSE(a.replayed);
	Quiet(3, scrolled);
}

TEST_F(ImGuiReplayTest, ThePointerOverTheWindowDrawsTheWidgetsWhichAnswerIt) {
	Settle();
	Quiet(3);
	ImGui::SetCurrentContext(b.context);
	const ImGuiWindow *window = ImGui::FindWindowByName("Replayed");
	ASSERT_NE(window, nullptr);
	// The pointer off the window, but on the screen: still replayed.
	Input off;
	off.mouse = ImVec2(window->Pos.x + window->Size.x + 40.0f, window->Pos.y + 10.0f);
	Quiet(3, off);
	// Over each line of the block in turn, then pressing and releasing there: hovered items
	// light up, the check box and the buttons take the clicks on both sides.
	for (float y = window->Pos.y + 20.0f; y < window->Pos.y + window->Size.y; y += 9.0f) {
		Input over;
		over.mouse = ImVec2(window->Pos.x + 30.0f, y);
		ASSERT_TRUE(Frame(over)) << "pointer at " << y;
		EXPECT_FALSE(a.replayed);
		over.down = true;
		ASSERT_TRUE(Frame(over)) << "pressed at " << y;
		over.down = false;
		ASSERT_TRUE(Frame(over)) << "released at " << y;
		// A popup opened by the click (the colour's or the choice's) closes on a click away.
		Input away;
		away.mouse = ImVec2(780.0f, 590.0f);
		away.down = true;
		ASSERT_TRUE(Frame(away));
		away.down = false;
		ASSERT_TRUE(Frame(away));
		ASSERT_TRUE(Frame(away));
	}
	EXPECT_TRUE(a.model.check != Model().check || a.model.clicks != 0) << "no click reached the block";
	Quiet(4, off);
}

TEST_F(ImGuiReplayTest, KeyboardNavigationMovesThroughReplayedItemsAsThroughDrawnOnes) {
	Settle();
	Quiet(3);
	// Down and up arrows, one frame held and one released, walk the items the same way.
	for (int step = 0; step < 24; step++) {
		Input key;
		key.key = step < 16 ? ImGuiKey_DownArrow : ImGuiKey_UpArrow;
		ASSERT_TRUE(Frame(key)) << "step " << step;
		ASSERT_TRUE(Frame()) << "step " << step << " released";
		ASSERT_TRUE(Frame()) << "step " << step << " settled";
	}
	EXPECT_NE(a.navId, 0u);
	// Space on the focused item activates it the same on both sides.
	Input space;
	space.key = ImGuiKey_Space;
	ASSERT_TRUE(Frame(space));
	ASSERT_TRUE(Frame());
	// Escape closes what the activation may have opened.
	Input escape;
	escape.key = ImGuiKey_Escape;
	ASSERT_TRUE(Frame(escape));
	ASSERT_TRUE(Frame());
	Quiet(3);
}

} // namespace
