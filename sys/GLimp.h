#ifndef NORV_SYS_GLIMP_H
#define NORV_SYS_GLIMP_H

// The OpenGL window: the renderer asks this layer to create the window and its context,
// to change modes, swap, set gamma ramps and the swap interval, and to find entry points;
// the event code grabs input and follows size changes through it. Main thread only.

struct glimpParms_t {
	int width;
	int height;
	bool fullScreen;
	bool fullScreenDesktop; // with fullScreen: a borderless desktop-sized window, no mode change
	bool stereo;
	int displayHz;    // 0: any
	int multiSamples; // 0 or 1: off; -1 in a mode switch: keep
};

enum {
	GRAB_GRABMOUSE = 1 << 0, // confine the mouse to the window
	GRAB_HIDECURSOR = 1 << 1,
	GRAB_RELATIVEMOUSE = 1 << 2,  // SDL relative mouse mode
	GRAB_ENABLETEXTINPUT = 1 << 3 // SDL text input on
};

typedef void (*GLExtension_t)();

bool GLimp_Init(glimpParms_t parms);
// False when the change needs a new window (other multisampling) or SDL refused it; the
// window then stays in the state reached.
bool GLimp_SetScreenParms(glimpParms_t parms, bool fromInit = false);
glimpParms_t GLimp_GetCurState(bool checkConsistency = false);
void GLimp_Shutdown();
void GLimp_SwapBuffers();
// 256 entries each. The desktop ramps are saved on the first call for GLimp_ResetGamma.
void GLimp_SetGamma(unsigned short *red, unsigned short *green, unsigned short *blue);
void GLimp_ResetGamma();
void GLimp_ActivateContext();
void GLimp_DeactivateContext();
GLExtension_t GLimp_ExtensionPointer(const char *name);
void GLimp_GrabInput(int flags);
bool GLimp_SetSwapInterval(int swapInterval);
bool GLimp_SetWindowResizable(bool enableResizable);
void GLimp_UpdateWindowSize();

#endif
