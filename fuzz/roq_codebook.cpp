// Codebook cache files of the RoQ encoder. Input: the ".cb" file beside a frame's image, of
// any length. Two frames are coded with it (or with a codebook trained anew when it is
// short); the written file must be whole chunks whose codebooks carry the entries the video
// chunks use.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "tools/compilers/roqvq/Codec.h"
#include "tools/compilers/roqvq/RoQ.h"

namespace {

std::string Frame(int shift) {
	std::string f(18, '\0');
	f[2] = 2;
	f[12] = 32;
	f[14] = 16;
	f[16] = 32;
	f[17] = 0x20;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 32; x++) {
			f += static_cast<char>((x + shift) * 8);
			f += static_cast<char>(y * 16);
			f += static_cast<char>(x * y + shift);
			f += static_cast<char>(255);
		}
	}
	return f;
}

uint32_t At(const std::string &s, size_t i, int bytes) {
	uint32_t v = 0;
	for (int b = bytes - 1; b >= 0; b--) {
		v = v << 8 | static_cast<uint8_t>(s[i + b]);
	}
	return v;
}

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 8192) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("a.tga.cb", data, size);
	fileSystem = &fs;
	fs.AddFile("a.tga", Frame(0));
	fs.AddFile("b.tga", Frame(3));
	fs.AddFile("b.tga.cb", std::string(reinterpret_cast<const char *>(data), size));
	{
		roq encoder;
		theRoQ = &encoder;
		try {
			encoder.InitRoQFile("fuzz.roq");
			encoder.LoadAndDisplayImage("a.tga");
			codec *vq = new codec;
			vq->SparseEncode();
			encoder.LoadAndDisplayImage("b.tga");
			vq->SparseEncode();
			delete vq;
			encoder.CloseRoQFile();
		} catch (const zxException &) {
			Check(false);
		}
		theRoQ = nullptr;
	}
	const std::string out = fs.DiskFile("fuzz.roq");
	size_t at = 8;
	int entries2 = 0, entries4 = 0;
	while (at < out.size()) {
		Check(at + 8 <= out.size());
		const uint32_t id = At(out, at, 2), length = At(out, at + 2, 4), argument = At(out, at + 6, 2);
		Check(at + 8 + length <= out.size());
		if (id == ROQ_QUAD_CODEBOOK) {
			entries2 = (argument >> 8) ? static_cast<int>(argument >> 8) : 256;
			entries4 = (argument & 0xff) ? static_cast<int>(argument & 0xff) : (argument == 0 ? 256 : 0);
			Check(length == static_cast<uint32_t>(entries2 * 6 + entries4 * 4));
			for (int e = 0; e < entries4; e++) {
				Check(static_cast<uint8_t>(out[at + 8 + entries2 * 6 + e * 4]) < entries2);
			}
		}
		at += 8 + length;
	}
	Check(at == out.size());
	return 0;
}
