/* stb_vorbis's decoder, compiled here from the packaged header. Files reach it only after
   the wave reader or the decoder has checked their first page, and it works in a fixed
   arena handed to it at open: it never takes memory of its own. */
#include <stb_vorbis.h>
