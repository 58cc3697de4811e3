// stb_image's decoders, compiled here instead of taken from the packaged shared library: that
// one is built with stb's internal assertions on, so a malformed file would end the process at
// one of them. With them off, stb reports the fault and returns null, which the readers turn
// into their warning. JPEG data never reaches stb's decoder (libjpeg takes it).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ASSERT(x) ((void)0)
#include <stb_image.h>
