#ifndef NORV_TESTS_SUPPORT_HEADLESSRENDERER_H
#define NORV_TESTS_SUPPORT_HEADLESSRENDERER_H

// The render system started without an OpenGL context, for tests and fuzz targets whose
// qgl pointers a zxCountingQgl layer has replaced: a 640 x 480 screen with the given number
// of texture units, frame memory and the vertex cache.

#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"

inline void zxStartHeadlessRenderer(int textureUnits) {
	// No extension is on, whatever a test with a real context left here.
	glConfig = glconfig_t();
	tr.Init();
	glConfig.vidWidth = 640;
	glConfig.vidHeight = 480;
	glConfig.maxTextureUnits = textureUnits;
	glConfig.maxTextureImageUnits = textureUnits;
	R_InitFrameData();
	glConfig.isInitialized = true;
	vertexCache.Init();
}

#endif
