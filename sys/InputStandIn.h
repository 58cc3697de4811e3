#ifndef NORV_SYS_INPUTSTANDIN_H
#define NORV_SYS_INPUTSTANDIN_H

// Stand-ins for two pieces of state that the window and the user-command generator use
// before their owners exist: the renderer's OpenGL configuration record and the common
// object's tic counter. They carry the names the engine gives them.
// NOTE: each goes when its owner lands; its users then include the owner's header.

// [SECTION] Renderer

// The fields of the renderer's OpenGL configuration that the window layer writes.
struct glconfig_t {
	int vidWidth;    // drawable size in physical pixels
	int vidHeight;
	float winWidth;  // window size in window coordinates
	float winHeight;
	bool isFullscreen;
	int colorBits;
	int alphabits;
	int depthBits;
	int stencilBits;
	int displayFrequency;
	bool shouldFillWindowAlpha;
	bool isWayland;
	bool haveDebugContext;
};

extern glconfig_t glConfig;

// [SECTION] Common object's state

// Tics run since start; advanced by the tic thread inside critical section 0.
extern int com_ticNumber;

#endif
