// The edit field's clipboard on a real X server (a private Xvfb, see tests/support/with-xvfb):
// what Ctrl+C copies goes through SDL's clipboard, and Ctrl+V in another field pastes it
// back. Kept out of the per-folder test programs by its file extension.

#include <gtest/gtest.h>

#include <SDL.h>

#include "framework/EditField.h"
#include "framework/KeyInput.h"
#include "tests/framework/support/FrameworkTest.h"

namespace {

class SystemClipboardTest : public zxFrameworkTest {};

TEST_F(SystemClipboardTest, CopyAndPasteGoThroughSdl) {
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
	zxEditField from;
	from.SetBuffer("bind x \"say hello\"");
	zxKeyInput::PreliminaryKeyEvent(K_CTRL, true);
	from.KeyDownEvent('c');
	zxKeyInput::PreliminaryKeyEvent(K_CTRL, false);

	char *held = SDL_GetClipboardText();
	ASSERT_NE(held, nullptr);
	EXPECT_STREQ(held, "bind x \"say hello\"");
	SDL_free(held);

	// Text another program put there pastes too, control characters dropped.
	zxEditField to;
	to.SetBuffer("> ");
	to.CharEvent(22);
	EXPECT_STREQ(to.GetBuffer(), "> bind x \"say hello\"");
	ASSERT_EQ(SDL_SetClipboardText("one\ntwo"), 0) << SDL_GetError();
	to.Clear();
	to.CharEvent(22);
	EXPECT_STREQ(to.GetBuffer(), "onetwo");
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
