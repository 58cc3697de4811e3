#ifndef NORV_TOOLS_COMPILERS_RENDERBUMPFLAT_RENDERBUMPFLAT_H
#define NORV_TOOLS_COMPILERS_RENDERBUMPFLAT_RENDERBUMPFLAT_H

// The "renderbumpFlat" command: a high-polygon model drawn orthographically onto its x-z
// plane with OpenGL, once with its normals as colours and once with its vertex colours, at
// 16 sub-texel offsets; the averages are written as <model>_local.tga and <model>_color.tga.

#include "zxlib/math/Simd.h"

class zxCmdArgs;

// The largest image side accepted: the buffers are width x height x 4 ints each.
const int FLATBUMP_MAX_SIZE = 8192;

// Reads [-size width height] before the model name; false (after the warnings) when the line
// is malformed or a size is outside 1..FLATBUMP_MAX_SIZE.
bool RenderBumpFlat_ParseOptions(const zxCmdArgs &args, int &width, int &height);

// One read-back of the normal pass made unit length again: 128 + 127 * normalise(c - 128)
// in red, green and blue. Texels the model did not cover (alpha 0) and texels that carry no
// normal (within one step of 128 in each channel) become the empty colour (128, 128, 128).
void RenderBumpFlat_NormaliseTexels(byte *rgba, int width, int height);


void RenderBumpFlat_f(const zxCmdArgs &args);

#endif
