// The dedicated server's OpenGL, window and OpenAL entry points, linked here in place of
// the libraries: fixed answers, and out-parameters left alone.

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <GL/gl.h>

#include <cstring>

#include "sys/GLimp.h"

// Declared by hand so the window test can compare this function's address with what
// GLimp_ExtensionPointer returns; nothing here calls it. It has to stay outside the unnamed
// namespace, where the declaration would name a separate function local to this file.
void StubFunction();

namespace {

TEST(DedicatedStubs, OpenALHasNoDevice) {
	EXPECT_EQ(nullptr, alcOpenDevice(nullptr));
	EXPECT_EQ(nullptr, alcOpenDevice("OpenAL Soft"));
	EXPECT_EQ(nullptr, alcCreateContext(nullptr, nullptr));
	EXPECT_STREQ("", alGetString(AL_VERSION));
	EXPECT_STREQ("", alGetString(AL_EXTENSIONS));
	EXPECT_EQ(nullptr, alcGetString(nullptr, ALC_DEVICE_SPECIFIER));
	EXPECT_EQ(AL_NO_ERROR, alGetError());
	EXPECT_EQ(ALC_NO_ERROR, alcGetError(nullptr));
	EXPECT_EQ(AL_FALSE, alIsExtensionPresent("AL_EXT_float32"));
	EXPECT_EQ(nullptr, alGetProcAddress("alGenEffects"));
	// Distinct, non-zero starting values, so that a stub writing zeros or fresh names into its
	// out-parameters would fail the checks below.
	ALuint names[2] = { 77, 78 };
	alGenSources(2, names);
	alGenBuffers(2, names);
	ALint value = 55;
	alGetSourcei(names[0], AL_SOURCE_STATE, &value);
	ALCint integers[1] = { 66 };
	alcGetIntegerv(nullptr, ALC_FREQUENCY, 1, integers);
	EXPECT_EQ(77u, names[0]);
	EXPECT_EQ(78u, names[1]);
	EXPECT_EQ(55, value);
	EXPECT_EQ(66, integers[0]);
}

TEST(DedicatedStubs, OpenGLAnswersFixedValues) {
	EXPECT_STREQ("GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_cube_map GL_ARB_texture_env_dot3",
				 reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)));
	// Zero is not a name glGetString defines, yet the stub has to answer it with an empty string
	// too, not with null.
	for (GLenum name : { (GLenum)GL_VENDOR, (GLenum)GL_RENDERER, (GLenum)GL_VERSION, (GLenum)0 }) {
		EXPECT_STREQ("", reinterpret_cast<const char *>(glGetString(name)));
	}
	struct Case {
		GLenum pname;
		GLint value;
	} cases[] = { { GL_MAX_TEXTURE_SIZE, 1024 }, { 0x84E2, 2 }, { GL_VIEWPORT, 0 }, { GL_MAX_LIGHTS, 0 } };
	for (const Case &c : cases) {
		// Filled with -7 so that a written 0 can be told from no write at all. A real GL_VIEWPORT
		// query fills four integers; here got[1] has to stay -7.
		GLint got[4] = { -7, -7, -7, -7 };
		glGetIntegerv(c.pname, got);
		EXPECT_EQ(c.value, got[0]);
		EXPECT_EQ(-7, got[1]); // one integer only
	}
	EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
	EXPECT_EQ(GL_FALSE, glIsEnabled(GL_BLEND));
	EXPECT_EQ(0u, glGenLists(4));
	GLuint textures[2] = { 1234, 5678 };
	glGenTextures(2, textures);
	GLfloat floats[2] = { 1.5f, 2.5f };
	// A real driver would write sixteen floats for this name. Two are enough only because the stub
	// writes none.
	glGetFloatv(GL_MODELVIEW_MATRIX, floats);
	EXPECT_EQ(1234u, textures[0]);
	EXPECT_EQ(5678u, textures[1]);
	EXPECT_EQ(1.5f, floats[0]);
}

TEST(DedicatedStubs, WindowFunctionsAreInert) {
	glimpParms_t parms = { 640, 480, true, false, false, 60, 4 };
	EXPECT_TRUE(GLimp_Init(parms));
	EXPECT_TRUE(GLimp_SetScreenParms(parms));
	// Both calls above were given 640 x 480 and reported success, so zeros here show that the
	// parameters are not remembered.
	const glimpParms_t cur = GLimp_GetCurState();
	glimpParms_t zero;
	memset(&zero, 0, sizeof(zero));
	EXPECT_EQ(0, cur.width);
	EXPECT_EQ(0, cur.height);
	EXPECT_FALSE(cur.fullScreen);
	EXPECT_FALSE(cur.fullScreenDesktop);
	EXPECT_FALSE(cur.stereo);
	EXPECT_EQ(0, cur.displayHz);
	EXPECT_EQ(0, cur.multiSamples);
	// Unknown and empty names get the same address as real ones. It is never null, so a null check
	// on the result cannot tell whether a function exists.
	for (const char *name : { "glBindTexture", "glActiveTextureARB", "glNoSuchCall", "" }) {
		EXPECT_EQ(&StubFunction, GLimp_ExtensionPointer(name)) << name;
	}
	EXPECT_FALSE(GLimp_SetSwapInterval(1));
	EXPECT_FALSE(GLimp_SetWindowResizable(true));
	unsigned short ramp[3][256];
	// Filling by bytes makes each 16-bit entry 0x5a5a, the value expected in the last entry after
	// the gamma call.
	memset(ramp, 0x5a, sizeof(ramp));
	GLimp_SetGamma(ramp[0], ramp[1], ramp[2]);
	GLimp_GrabInput(7);
	GLimp_SwapBuffers();
	GLimp_Shutdown();
	EXPECT_EQ(0x5a5a, ramp[2][255]);
}

} // namespace
