#ifndef NORV_TESTS_WINDOW_WINDOWTESTSUPPORT_H
#define NORV_TESTS_WINDOW_WINDOWTESTSUPPORT_H

// The start of the tests that open the OpenGL window on a private Xvfb: the platform's
// threads once, SDL's X11 video, and the window variables of a 640 x 480 window without
// vertical sync or a debug context.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"

inline void StartWindowTest() {
	static bool threads = false;
	if (!threads) {
		threads = true;
		Sys_InitThreads();
	}
	ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under tests/support/with-xvfb";
	SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	cvarSystem->SetCVarInteger("r_mode", 3);
	cvarSystem->SetCVarInteger("r_swapInterval", 0);
	cvarSystem->SetCVarBool("r_glDebugContext", false);
	memset(&glConfig, 0, sizeof(glConfig));
}

#endif
