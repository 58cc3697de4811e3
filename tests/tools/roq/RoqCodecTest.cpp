// The RoQ vector quantiser: colour conversion, codeword and choice ties, splitting,
// training, the byte budget and its balance, codebook caching, motion copies held inside
// the picture, and whole encodes that our cinematic decoder plays back close to the source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/renderer/ImageTestSupport.h"
#include "tests/tools/roq/RoqTestSupport.h"
#include "tools/compilers/roqvq/Codec.h"
#include "tools/compilers/roqvq/QuadDefs.h"
#include "tools/compilers/roqvq/RoQ.h"
#include "zxlib/CmdArgs.h"

namespace {

using namespace roqtest;

// A gradient with a bright square that moves right by dx pixels per frame.
uint32_t Scene(int x, int y, int frame, int dx = 3) {
	const int sx = 8 + frame * dx, sy = 12;
	if (x >= sx && x < sx + 12 && y >= sy && y < sy + 12) {
		return 0xf0e040;
	}
	return static_cast<uint32_t>((x * 4) & 0xff) << 16 | static_cast<uint32_t>((y * 5) & 0xff) << 8 | 0x60;
}

double Psnr(const std::string &decoded, const std::string &tga, int w, int h) {
	double sum = 0.0;
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			const unsigned char *d = reinterpret_cast<const unsigned char *>(decoded.data()) + (y * w + x) * 4;
			const unsigned char *s = reinterpret_cast<const unsigned char *>(tga.data()) + 18 + (y * w + x) * 4;
			// Targa pixels are B, G, R, A.
			const int dr = d[0] - s[2], dg = d[1] - s[1], db = d[2] - s[0];
			sum += dr * dr + dg * dg + db * db;
		}
	}
	const double mse = sum / (3.0 * w * h);
	return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class RoqCodec : public RoqFixture {
protected:
	void TearDown() override {
		theRoQ = nullptr;
		RoqFixture::TearDown();
	}
	// Writes the frames and a parameter file naming them in order, then runs the command.
	std::vector<Chunk> Encode(const std::vector<std::string> &names, const std::string &extra = "") {
		std::string par = "filename videos/out.roq\n" + extra + "\ninput\n";
		for (const auto &n : names) {
			par += n + "\n";
		}
		par += "end_input\n";
		fs.AddFile("test.par", par);
		zxCmdArgs args("roq test.par", false);
		RoQFileEncode_f(args);
		return Chunks(fs.DiskFile("videos/out.roq"));
	}
	void AddScene(const std::string &name, int frame, int w = 64, int h = 48) {
		fs.AddFile(name, Tga(w, h, [frame](int x, int y) { return Scene(x, y, frame); }));
	}
};

TEST_F(RoqCodec, ColourConversion) {
	struct {
		double r, g, b;
		unsigned char y, u, v;
	} cases[] = {
		{ 255, 0, 0, 76, 85, 255 },
		{ 0, 0, 0, 0, 128, 128 },
		{ 255, 255, 255, 255, 128, 128 },
		{ 0, 0, 255, 29, 255, 107 },
	};
	for (const auto &c : cases) {
		double rgb[12];
		for (int p = 0; p < 4; p++) {
			rgb[p * 3] = c.r;
			rgb[p * 3 + 1] = c.g;
			rgb[p * 3 + 2] = c.b;
		}
		unsigned char entry[6];
		codec::RGBToYUV(rgb, entry);
		EXPECT_EQ(entry[0], c.y) << c.r << "," << c.g << "," << c.b;
		EXPECT_EQ(entry[3], c.y);
		EXPECT_EQ(entry[4], c.u);
		EXPECT_EQ(entry[5], c.v);
		// Back within the rounding of the bytes.
		double back[12];
		codec::YUVToRGB(entry, back);
		EXPECT_NEAR(back[0], c.r, 3.0);
		EXPECT_NEAR(back[1], c.g, 3.0);
		EXPECT_NEAR(back[2], c.b, 3.0);
	}
}

TEST_F(RoqCodec, TiesKeepTheLowerEntryAndTheHigherChoice) {
	roq encoder;
	theRoQ = &encoder;
	codec vq;
	double **book = vq.Codebook2();
	// Entries 3 and 7 lie at the same distance from the vector; 9 is farther.
	unsigned char v[12];
	memset(v, 100, sizeof(v));
	for (int e = 0; e < 256; e++) {
		for (int i = 0; i < 12; i++) {
			book[e][i] = 0;
		}
	}
	for (int i = 0; i < 12; i++) {
		book[3][i] = 90;
		book[7][i] = 110;
		book[9][i] = 80;
	}
	EXPECT_EQ(codec::BestCodeword(v, 12, book), 3);

	quadcel cel;
	memset(&cel, 0, sizeof(cel));
	const float errors[7] = { 0, 4, 2, 9, 2, 9999, 0 };
	memcpy(cel.snr, errors, sizeof(errors));
	int status = -1;
	float error = 0;
	vq.LowestQuad(&cel, &status, &error, false);
	EXPECT_EQ(status, PAT);
	EXPECT_EQ(error, 2.0f);
	// A marked cel stays unchanged whatever its errors.
	cel.mark = true;
	vq.LowestQuad(&cel, &status, &error, false);
	EXPECT_EQ(status, MOT);
}

TEST_F(RoqCodec, SortsByDecreasingError) {
	std::vector<float> values = { 3, 9, 1, 9999, 0, 12, 7, 7, 2, 5, 4, 8, 6, 11, 10 };
	std::vector<int> index(values.size());
	for (size_t i = 0; i < index.size(); i++) {
		index[i] = static_cast<int>(i);
	}
	const std::vector<float> original = values;
	codec::Sort(values.data(), index.data(), static_cast<int>(values.size()));
	for (size_t i = 0; i < values.size(); i++) {
		EXPECT_EQ(values[i], original[index[i]]);
		if (i > 0) {
			EXPECT_GE(values[i - 1], values[i]);
		}
	}
}

TEST_F(RoqCodec, FewTrainingVectorsAreTheCodebook) {
	roq encoder;
	theRoQ = &encoder;
	codec vq;
	std::vector<unsigned char> vectors(200 * 48);
	for (size_t i = 0; i < vectors.size(); i++) {
		vectors[i] = static_cast<unsigned char>(i * 7 % 251);
	}
	std::vector<float> weights(200, 1.0f);
	vq.VQ(200, 48, vectors.data(), weights.data(), vq.Codebook4(), true);
	for (int e = 0; e < 256; e++) {
		for (int d = 0; d < 48; d++) {
			ASSERT_EQ(vq.Codebook4()[e][d], e < 200 ? vectors[e * 48 + d] : 0) << e << " " << d;
		}
	}

	// More vectors than rows: 256 distinct training vectors remain, duplicates joined first.
	std::vector<unsigned char> many(600 * 12);
	for (int i = 0; i < 600; i++) {
		const int k = i % 300;
		for (int d = 0; d < 12; d++) {
			many[i * 12 + d] = static_cast<unsigned char>(d == 0 ? k & 0xff : d == 1 ? k >> 8 : d);
		}
	}
	std::vector<float> ones(600, 1.0f);
	vq.VQ(600, 12, many.data(), ones.data(), vq.Codebook2(), false);
	EXPECT_NE(TestCommon().printed.find("VQ: has 300 entries to process\n"), std::string::npos);
	for (int e = 0; e < 256; e++) {
		bool found = false;
		for (int i = 0; i < 300 && !found; i++) {
			found = vq.Codebook2()[e][0] == many[i * 12] && vq.Codebook2()[e][1] == many[i * 12 + 1];
		}
		EXPECT_TRUE(found) << e;
		if (e > 0) {
			const auto key = [&](int row) { return vq.Codebook2()[row][0] + 256 * vq.Codebook2()[row][1]; };
			EXPECT_LT(key(e - 1), key(e)) << "rows keep index order";
		}
	}
}

TEST_F(RoqCodec, FourUnchangedQuartersMakeTheParentUnchanged) {
	roq encoder;
	theRoQ = &encoder;
	fs.AddFile("a.tga", Tga(16, 16, [](int x, int y) { return Scene(x, y, 0); }));
	encoder.LoadAndDisplayImage("a.tga");
	encoder.InitRoQFile("out.roq");
	codec vq;
	vq.SetPreviousImage("a.tga", encoder.CurrentImage());
	vq.SparseEncode();
	// Nothing changed: every 8x8 cel is left alone.
	quadcel *cels = vq.Cels();
	for (int n = 0; n < 4; n++) {
		EXPECT_EQ(cels[1 + n * 5].status, MOT) << n;
	}
	// Tried again as a split, the unchanged quarters refuse it.
	cels[1].status = SLD;
	cels[1].rsnr = 50.0f;
	vq.AddQuad(cels, 1);
	EXPECT_EQ(cels[1].status, MOT);
	for (int k = 2; k <= 5; k++) {
		EXPECT_EQ(cels[k].size, 0) << k;
	}
}

TEST_F(RoqCodec, FramesCodedOrHeld) {
	AddScene("a.tga", 0);
	AddScene("b.tga", 2);
	struct {
		std::vector<std::string> names;
		std::vector<int> ids;
	} cases[] = {
		{ { "a.tga", "a.tga", "b.tga" }, { 0x1084, 0x1001, 0x1002, 0x1011, 0x1013, 0x1002, 0x1011 } },
		// A repeated frame codes nothing new: no codebook before its video chunk.
		{ { "a.tga", "a.tga", "a.tga", "b.tga" }, { 0x1084, 0x1001, 0x1002, 0x1011, 0x1011, 0x1013, 0x1002, 0x1011 } },
		// Unchanged cels keep the picture of two frames before, so the last A needs entries again.
		{ { "b.tga", "a.tga", "a.tga" }, { 0x1084, 0x1001, 0x1002, 0x1011, 0x1002, 0x1011, 0x1002, 0x1011 } },
	};
	for (const auto &c : cases) {
		fs.Clear();
		AddScene("a.tga", 0);
		AddScene("b.tga", 2);
		const std::vector<Chunk> chunks = Encode(c.names);
		EXPECT_EQ(Ids(chunks), c.ids) << c.names.size();
		for (const auto &chunk : chunks) {
			if (chunk.id == 0x1011) {
				EXPECT_LE(chunk.size, 64000u);
			}
		}
		// The decoder shows a frame per video chunk; a held frame shows nothing new.
		EXPECT_EQ(Decode("videos/out.roq").size(), static_cast<size_t>(std::count(c.ids.begin(), c.ids.end(), 0x1011)));
	}
}

TEST_F(RoqCodec, DecodedFramesFollowTheSource) {
	std::vector<std::string> names;
	for (int f = 0; f < 6; f++) {
		names.push_back("f" + std::to_string(f) + ".tga");
		AddScene(names.back(), f);
	}
	const std::vector<Chunk> chunks = Encode(names);
	ASSERT_GE(chunks.size(), 2u);
	EXPECT_EQ(chunks[1].body, (std::vector<uint8_t>{ 64, 0, 48, 0, 8, 0, 4, 0 }));
	int w = 0, h = 0;
	const std::vector<std::string> frames = Decode("videos/out.roq", &w, &h);
	ASSERT_EQ(frames.size(), names.size());
	EXPECT_EQ(w, 64);
	EXPECT_EQ(h, 48);
	for (size_t f = 0; f < frames.size(); f++) {
		std::string tga = Tga(64, 48, [f](int x, int y) { return Scene(x, y, static_cast<int>(f)); });
		EXPECT_GE(Psnr(frames[f], tga, 64, 48), 24.0) << "frame " << f;
	}
	EXPECT_NE(TestCommon().printed.find("sparseEncode: rmse of frame 5 is "), std::string::npos);
	EXPECT_NE(TestCommon().printed.find("total encoding time: "), std::string::npos);

	// ffmpeg decodes the same pictures: its Y, U, V planes through the format's colour tables.
	if (RunCommand("command -v ffmpeg").empty()) {
		GTEST_SKIP() << "no ffmpeg";
	}
	const std::string planes = RunCommand("ffmpeg -nostdin -loglevel quiet -i " + fs.Folder() +
										  "/videos/out.roq -f rawvideo -pix_fmt yuvj444p -");
	std::istringstream lines(RunCommand("python3 " NORV_SOURCE_ROOT "tests/renderer/roq_clips.py tables"));
	std::vector<int> t[5];
	for (auto &table : t) {
		table.resize(256);
		for (int &v : table) {
			lines >> v;
		}
	}
	const auto clamp = [](int s) { return static_cast<char>(std::min(255, std::max(0, s >> 6))); };
	const size_t plane = 64 * 48;
	ASSERT_EQ(planes.size(), frames.size() * plane * 3);
	for (size_t f = 0; f < frames.size(); f++) {
		std::string mapped;
		for (size_t i = 0; i < plane; i++) {
			const uint8_t y = planes[f * plane * 3 + i], u = planes[f * plane * 3 + plane + i],
						  v = planes[f * plane * 3 + 2 * plane + i];
			mapped += clamp(t[0][y] + t[4][v]);
			mapped += clamp(t[0][y] + t[2][u] + t[3][v]);
			mapped += clamp(t[0][y] + t[1][u]);
			mapped += '\0';
		}
		EXPECT_TRUE(mapped == frames[f]) << "frame " << f;
	}
}

// The budget a frame was meant to meet and the size it came to, from the printed lines.
struct frameSizes_t {
	std::vector<int> budgets, sizes;
};

frameSizes_t FrameSizes(const std::string &printed) {
	frameSizes_t out;
	for (size_t at = printed.find("sparseEncode: rmse of frame "); at != std::string::npos;
		 at = printed.find("sparseEncode: rmse of frame ", at + 1)) {
		const size_t size = printed.find("size is ", at);
		out.sizes.push_back(std::stoi(printed.substr(size + 8)));
	}
	// Each frame prints its budget twice, before and after its second evaluation.
	bool second = false;
	for (size_t at = printed.find("(meant to be "); at != std::string::npos; at = printed.find("(meant to be ", at + 1)) {
		if (!second) {
			out.budgets.push_back(std::stoi(printed.substr(at + 13)));
		}
		second = !second;
	}
	return out;
}

TEST_F(RoqCodec, BudgetsFollowTheBalance) {
	struct {
		const char *settings;
		int frames;
		int first, normal; // what the balance grows by: the first frame's size, later ones'
		std::function<int(int extra)> secondBudget;
	} cases[] = {
		{ "", 3, 57344, 20000, [](int extra) { return std::min(20000 + extra, 40000); } },
		// A sound track holds later frames to 6000 bytes.
		{ "has_sound normalframesize 8000", 3, 57344, 8000, [](int extra) { return std::min(6000 + extra, 16000); } },
		{ "has_sound normalframesize 5000", 3, 57344, 5000, [](int extra) { return std::min(5000 + extra, 10000); } },
		// Two frames or fewer: the large budget, still held to twice the normal size.
		{ "normalframesize 30000", 2, 57344, 30000, [](int extra) { return std::min(57344 + extra, 60000); } },
	};
	for (const auto &c : cases) {
		fs.Clear();
		TestCommon().Reset();
		std::vector<std::string> names;
		for (int f = 0; f < c.frames; f++) {
			names.push_back("f" + std::to_string(f) + ".tga");
			AddScene(names.back(), f);
		}
		Encode(names, c.settings);
		const frameSizes_t sizes = FrameSizes(TestCommon().printed);
		ASSERT_EQ(sizes.sizes.size(), static_cast<size_t>(c.frames)) << c.settings;
		const int first = c.frames > 2 ? c.first : 57344;
		EXPECT_EQ(sizes.budgets[0], first) << c.settings;
		// The balance grows by what the frame was allowed minus what it took: 15000 taken of
		// 20000 leaves 5000, a fiftieth of it more for the next frame.
		const int slop = c.first - sizes.sizes[0];
		EXPECT_EQ(sizes.budgets[1], std::min(c.secondBudget(slop / 50), 64000)) << c.settings;
		const int slop2 = slop + c.normal - sizes.sizes[1];
		EXPECT_NE(TestCommon().printed.find("slop = " + std::to_string(slop2) + " \n"), std::string::npos)
			<< c.settings;
	}
}

TEST_F(RoqCodec, CodebooksAreCachedBesideTheImages) {
	AddScene("a.tga", 0);
	AddScene("b.tga", 3);
	Encode({ "a.tga", "b.tga" });
	EXPECT_NE(TestCommon().printed.find("segment: making a.tga.cb\n"), std::string::npos);
	EXPECT_NE(TestCommon().printed.find("made up 2560 entries\nfinished write\n"), std::string::npos);
	const std::string cached = fs.DiskFile("a.tga.cb");
	ASSERT_EQ(cached.size(), 2560u);
	const std::string first = fs.DiskFile("videos/out.roq");

	// A second run trains nothing and writes the same file.
	TestCommon().Reset();
	Encode({ "a.tga", "b.tga" });
	EXPECT_NE(TestCommon().printed.find("trying a.tga.cb\n"), std::string::npos);
	EXPECT_EQ(TestCommon().printed.find("segment: making"), std::string::npos);
	EXPECT_EQ(fs.DiskFile("videos/out.roq"), first);

	// A short cache file is made again.
	fs.AddDiskFile("a.tga.cb", cached.substr(0, 2559));
	TestCommon().Reset();
	Encode({ "a.tga", "b.tga" });
	EXPECT_NE(TestCommon().printed.find("trying a.tga.cb\nfailed....\nsegment: making a.tga.cb\n"), std::string::npos);
	EXPECT_EQ(fs.DiskFile("a.tga.cb"), cached);
}

// The pictures kept for motion are the first frame's size: a frame of another size ends the
// command before it is drawn past them.
TEST_F(RoqCodec, FramesKeepTheFirstSize) {
	AddScene("a.tga", 0);
	AddScene("big.tga", 1, 80, 64);
	EXPECT_THROW(Encode({ "a.tga", "big.tga" }), zxException);
	ASSERT_EQ(TestCommon().errors.size(), 1u);
	EXPECT_EQ(TestCommon().errors[0], "roqvq: image big.tga is 80x64, the first frame was 64x48\n");
	EXPECT_EQ(fs.DiskFile("videos/out.roq"), "");
	EXPECT_EQ(fs.DiskFile("videos/out.roq.temp"), "");
}

// A picture four times as wide as high doubles horizontal motion; a copy from past the edge
// is held inside the picture.
TEST_F(RoqCodec, DoubledMotionStaysInsideThePicture) {
	roq encoder;
	theRoQ = &encoder;
	fs.AddFile("wide.tga", Tga(64, 16, [](int x, int y) { return static_cast<uint32_t>(x * 4) << 16 | (y * 16) << 8; }));
	encoder.LoadAndDisplayImage("wide.tga");
	encoder.InitRoQFile("out.roq");
	codec vq;
	vq.SparseEncode();
	quadcel *cels = vq.Cels();
	for (int i = 0; i < vq.NumQuadCels(); i++) {
		if (cels[i].size == 8) {
			cels[i].status = MOT;
		} else if (cels[i].size == 4) {
			cels[i].size = 0;
		}
	}
	// The bottom-right 8x8 cel copies from 16 pixels to its right, the bottom-left from 14 to
	// its left.
	quadcel &right = cels[3 * 21 + 1 + 3 * 5];
	quadcel &left = cels[0 * 21 + 1 + 2 * 5];
	ASSERT_EQ(right.xat, 56);
	ASSERT_EQ(right.yat, 8);
	ASSERT_EQ(left.xat, 0);
	right.status = left.status = FCC;
	right.domain = static_cast<uint16_t>((128 - 8) << 8 | 128);
	left.domain = static_cast<uint16_t>((128 + 7) << 8 | 128);
	vq.MakePreviousImage(cels);
	const NSBitmapImageRep *drawn = vq.PreviousImage(vq.WhichFrame() % 2);
	const NSBitmapImageRep *source = vq.PreviousImage((vq.WhichFrame() + 1) % 2);
	for (int y = 8; y < 16; y++) {
		EXPECT_EQ(memcmp(drawn->bitmapData() + (y * 64 + 56) * 4, source->bitmapData() + (y * 64 + 56) * 4, 32), 0);
		EXPECT_EQ(memcmp(drawn->bitmapData() + (y * 64) * 4, source->bitmapData() + (y * 64) * 4, 32), 0);
	}
}

} // namespace
