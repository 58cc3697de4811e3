// The JPEG front end. Input: the bytes of a .jpg file; only JPEG data (the start-of-image
// marker first) is fed, which the reader hands to libjpeg. Files whose header claims more
// than four million pixels are left out: the reader takes them, within its limit, but
// decoding a picture of up to 16384 x 16384 from a few bytes of data passes the fuzzer's
// memory and time limits.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "fuzz/support/FuzzImage.h"

namespace {

struct zxHeaderProbe {
	jpeg_error_mgr errors; // first: libjpeg hands it back as the object's error manager
	jmp_buf jump;
};

[[noreturn]] void ProbeErrorExit(j_common_ptr info) {
	longjmp(reinterpret_cast<zxHeaderProbe *>(info->err)->jump, 1);
}

void ProbeMessage(j_common_ptr, int) {}

// The picture's pixel count as libjpeg's header read gives it; 0 when it refuses the header.
int64_t HeaderPixels(const uint8_t *data, size_t size) {
	static zxHeaderProbe probe;
	static jpeg_decompress_struct info;
	info.err = jpeg_std_error(&probe.errors);
	probe.errors.error_exit = ProbeErrorExit;
	probe.errors.emit_message = ProbeMessage;
	if (setjmp(probe.jump)) {
		jpeg_destroy_decompress(&info);
		return 0;
	}
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
	jpeg_read_header(&info, TRUE);
	const int64_t pixels = static_cast<int64_t>(info.image_width) * info.image_height;
	jpeg_destroy_decompress(&info);
	return pixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2 || data[0] != 0xff || data[1] != 0xd8 || size >= (1u << 30)) {
		return 0;
	}
	if (HeaderPixels(data, size) > (1 << 22)) {
		return 0;
	}
	return FuzzImageReader(LoadJPG, "fuzz/input.jpg", data, size);
}
