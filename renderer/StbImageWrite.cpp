// stb's image writer for the screenshots, deflating PNG data through the engine's hook.
// Compiled on its own: its JPEG coder shifts negative values, which the sanitizer would stop.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ZLIB_COMPRESS compress_for_stbiw
#include "renderer/Image.h"
#include <stb_image_write.h>
