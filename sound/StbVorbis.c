/* stb_vorbis's decoder, compiled here from the packaged header. Files reach it only after
   the wave reader or the decoder has checked their first page, identification header and
   comment header, and it works in a fixed arena handed to it at open: it never takes
   memory of its own. Its float-to-16-bit conversion is the plain cast, not the bit trick
   that relies on signed overflow. */
#define STB_VORBIS_NO_FAST_SCALED_FLOAT
#include <stb_vorbis.h>
