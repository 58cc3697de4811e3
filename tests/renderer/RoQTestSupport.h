#ifndef NORV_TESTS_RENDERER_ROQTESTSUPPORT_H
#define NORV_TESTS_RENDERER_ROQTESTSUPPORT_H

// Hand-made RoQ streams: a file header and chunks, little-endian, as the format lays them
// out. The ffmpeg-made clips and their rewrites come from roq_clips.py.

#include <string>

class zxRoQWriter {
public:
	explicit zxRoQWriter(int rate = 30) {
		Short(0x1084);
		Int(0xffffffffu);
		Short(rate);
	}
	// A chunk whose header states size (the payload's length by default).
	zxRoQWriter &Chunk(int id, int arg, const std::string &payload, int size = -1) {
		Short(id);
		const unsigned s = size < 0 ? static_cast<unsigned>(payload.size()) : static_cast<unsigned>(size);
		bytes += static_cast<char>(s & 255);
		bytes += static_cast<char>((s >> 8) & 255);
		bytes += static_cast<char>((s >> 16) & 255);
		bytes += '\0';
		Short(arg);
		bytes += payload;
		return *this;
	}
	zxRoQWriter &QuadInfo(int width, int height) {
		return Chunk(0x1001, 0, Shorts({ width, height, 8, 4 }));
	}
	static std::string Shorts(std::initializer_list<int> values) {
		std::string s;
		for (int v : values) {
			s += static_cast<char>(v & 255);
			s += static_cast<char>((v >> 8) & 255);
		}
		return s;
	}
	static std::string Bytes(std::initializer_list<int> values) {
		std::string s;
		for (int v : values) {
			s += static_cast<char>(v);
		}
		return s;
	}
	std::string bytes;

private:
	void Short(int v) { bytes += Shorts({ v }); }
	void Int(unsigned v) {
		for (int i = 0; i < 4; i++) {
			bytes += static_cast<char>((v >> (8 * i)) & 255);
		}
	}
};

// One 16 x 16 frame: a codebook of one 2x2 cell of the given luma (all four pixels) and
// chroma and one 4x4 cell made of it, then a frame drawing every 8x8 block from the 4x4
// cell doubled.
inline std::string RoQSolidFrames(int frames, int luma = 200, int rate = 30) {
	zxRoQWriter w(rate);
	w.QuadInfo(16, 16);
	for (int f = 0; f < frames; f++) {
		const int y = (luma + 10 * f) & 255;
		w.Chunk(0x1002, 0x0101, zxRoQWriter::Bytes({ y, y, y, y, 128, 128, 0, 0, 0, 0 }));
		// One code word: four blocks of code 2, each followed by its cell byte.
		w.Chunk(0x1011, 0, zxRoQWriter::Bytes({ 0x00, 0xAA, 0, 0, 0, 0 }));
	}
	return w.bytes;
}

#endif
