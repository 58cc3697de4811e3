// RoQ cinematics against ffmpeg: clips made by ffmpeg's encoder (cached in the build tree),
// decoded frame by frame through ImageForTime, must equal ffmpeg's own decode mapped
// through the colour tables that roq_clips.py computes from the format's formulas. The
// rewritten streams, timing, malformed streams and the sound window follow.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "renderer/Cinematic.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/RoQTestSupport.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

namespace {

const std::string SCRIPT = "python3 " NORV_SOURCE_ROOT "tests/renderer/roq_clips.py ";

std::string ReadWhole(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

struct clip_t {
	int width = 0, height = 0, frames = 0, rate = 0;
	std::string roq;    // the stream's bytes
	std::string oracle; // frames of width x height R, G, B, 0 pixels
	std::string path;   // the stream's file in the cache
	std::string Frame(int i) const {
		const size_t size = static_cast<size_t>(width) * height * 4;
		return oracle.substr(static_cast<size_t>(i) * size, size);
	}
};

clip_t Clip(const std::string &name) {
	clip_t c;
	std::istringstream out(RunCommand(SCRIPT + "clip " NORV_TEST_CACHE_DIR " " + name));
	out >> c.width >> c.height >> c.frames >> c.rate;
	c.path = NORV_TEST_CACHE_DIR + name + ".roq";
	c.roq = ReadWhole(c.path);
	c.oracle = ReadWhole(NORV_TEST_CACHE_DIR + name + ".rgba");
	return c;
}

// The clip's stream rewritten by one of the script's rewrites.
std::string Rewrite(const clip_t &c, const std::string &op) {
	const std::string out = c.path + "." + op + "." + std::to_string(getpid());
	RunCommand(SCRIPT + "rewrite " + c.path + " " + out + " " + op);
	std::string bytes = ReadWhole(out);
	std::remove(out.c_str());
	return bytes;
}

// The frames a playback shows one after another, and the last answer's status.
struct playback_t {
	std::vector<std::string> frames;
	int width = 0, height = 0;
	// The answer with FMV_IDLE that ends a video that does not loop: the last frame decoded,
	// once; after it nothing.
	std::string idle;
	bool endedIdle = false;
};

std::string Pixels(const cinData_t &d) {
	return std::string(reinterpret_cast<const char *>(d.image), static_cast<size_t>(d.imageWidth) * d.imageHeight * 4);
}

// The earliest time after start at which frame number k is wanted.
int TimeOfFrame(int start, int k, float fps) {
	return start + static_cast<int>(std::ceil(k * 1000.0 / fps));
}

// Restarts a stream and asks for every frame in turn: the first answer after a restart
// shows the frame already decoded, then frame k - 1 is decoded when frame k is due.
playback_t PlayAll(zxCinematic *cin, float fps, int maxFrames = 1000) {
	playback_t p;
	backEnd.viewDef = nullptr;
	cin->ResetTime(0);
	const int start = 1000;
	cin->ImageForTime(start);
	for (int k = 1; k <= maxFrames + 1; k++) {
		const cinData_t d = cin->ImageForTime(TimeOfFrame(start, k, fps));
		if (!d.image) {
			break;
		}
		if (d.status == FMV_IDLE) {
			p.idle = Pixels(d);
			p.endedIdle = cin->ImageForTime(TimeOfFrame(start, k + 1, fps)).image == nullptr;
			break;
		}
		p.width = d.imageWidth;
		p.height = d.imageHeight;
		p.frames.push_back(Pixels(d));
	}
	return p;
}

// The index of the first frame that differs from the oracle, or -1.
int FirstDifference(const clip_t &c, const playback_t &p, int count) {
	for (int i = 0; i < count; i++) {
		if (i >= static_cast<int>(p.frames.size()) || p.frames[i] != c.Frame(i)) {
			return i;
		}
	}
	return -1;
}

class CinematicTest : public ::testing::Test {
protected:
	void SetUp() override {
		saved = fileSystem;
		fileSystem = &fs;
		TestCommon().Reset();
		zxCinematic::InitCinematic();
		r_skipROQ.SetInteger(0);
		backEnd.viewDef = nullptr;
	}
	void TearDown() override {
		cins.clear();
		EXPECT_EQ(fs.openFiles, 0) << "a cinematic kept its file open";
		zxCinematic::ShutdownCinematic();
		fileSystem = saved;
		r_skipROQ.SetInteger(0);
	}
	// A new cinematic playing the bytes as video/<name>, owned by the test.
	zxCinematic *Open(const std::string &bytes, bool looping, const std::string &name = "t.roq",
					  bool *opened = nullptr) {
		fs.AddFile("video/" + name, bytes);
		cins.emplace_back(zxCinematic::Alloc());
		const bool ok = cins.back()->InitFromFile(name.c_str(), looping);
		if (opened) {
			*opened = ok;
		} else {
			EXPECT_TRUE(ok) << name;
		}
		return cins.back().get();
	}
	static std::string Printed() { return TestCommon().printed; }
	static const std::vector<std::string> &Warnings() { return TestCommon().warnings; }

	zxTestFileSystem fs;
	std::vector<std::unique_ptr<zxCinematic>> cins;

private:
	zxFileSystem *saved = nullptr;
};

TEST_F(CinematicTest, CinematicTablesMatchFormulas) {
	std::istringstream lines(RunCommand(SCRIPT + "tables"));
	for (int t = 0; t < 5; t++) {
		const int *table = RoQ_ColorTable(t);
		ASSERT_NE(table, nullptr);
		for (int i = 0; i < 256; i++) {
			int want = 0;
			lines >> want;
			ASSERT_EQ(table[i], want) << "table " << t << " entry " << i;
		}
	}
	// yuv_to_rgb24 over a grid with both ends of every component, where the sums clamp.
	std::string args;
	std::vector<int> triples;
	for (int y : { 0, 1, 16, 100, 128, 200, 235, 254, 255 }) {
		for (int u : { 0, 1, 64, 128, 192, 254, 255 }) {
			for (int v : { 0, 2, 60, 127, 128, 129, 250, 255 }) {
				triples.insert(triples.end(), { y, u, v });
				args += " " + std::to_string(y) + " " + std::to_string(u) + " " + std::to_string(v);
			}
		}
	}
	std::istringstream want(RunCommand(SCRIPT + "yuv" + args));
	int clamped = 0;
	for (size_t i = 0; i < triples.size(); i += 3) {
		unsigned r = 0, g = 0, b = 0;
		want >> r >> g >> b;
		const unsigned got = yuv_to_rgb24(triples[i], triples[i + 1], triples[i + 2]);
		ASSERT_EQ(got, r | (g << 8) | (b << 16)) << triples[i] << " " << triples[i + 1] << " " << triples[i + 2];
		clamped += (r == 0 || r == 255) + (g == 0 || g == 255) + (b == 0 || b == 255);
	}
	EXPECT_GT(clamped, 100) << "the grid reaches the clamps";
}

// Every frame of ffmpeg's clips: three sizes; test card, moving and "life" content;
// silent, mono and stereo sound chunks in the stream.
TEST_F(CinematicTest, RoQClipsEqualFfmpeg) {
	for (const char *name : { "testsrc256", "life256", "moving512", "static640" }) {
		SCOPED_TRACE(name);
		const clip_t c = Clip(name);
		ASSERT_GT(c.frames, 5);
		zxCinematic *cin = Open(c.roq, false);
		const playback_t p = PlayAll(cin, 30.0f);
		EXPECT_EQ(p.width, c.width);
		EXPECT_EQ(p.height, c.height);
		EXPECT_EQ(static_cast<int>(p.frames.size()), c.frames);
		EXPECT_EQ(FirstDifference(c, p, c.frames), -1);
		EXPECT_TRUE(p.endedIdle);
		EXPECT_TRUE(p.idle == c.Frame(c.frames - 1));
		EXPECT_EQ(cin->AnimationLength(), 100000);
		EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
	}
}

TEST_F(CinematicTest, RoQRewrittenStreams) {
	const clip_t c = Clip("small64");
	const std::string message = "roq_size>65536||roq_id==0x1084\n";
	struct Case {
		const char *op;
		int frames;   // the frames shown while playing, all equal to ffmpeg's
		int idle;     // the frame of the closing FMV_IDLE answer
		bool message; // the developer message of an oversized or misplaced chunk
		const char *warning;
	};
	const int last = c.frames - 1;
	const Case cases[] = {
		{ "packet", c.frames, last, false, nullptr },
		{ "hang", c.frames, last, false, nullptr },
		{ "jpeg-after", c.frames, last, false, nullptr },
		{ "payload65536", c.frames, last, false, nullptr },
		// Read in the next call: the third frame stays the last one shown.
		{ "unknown", 3, 2, false, nullptr },
		// Met as the header after the third frame, in the call that decodes it.
		{ "fileid", 2, 2, true, nullptr },
		{ "payload65537", 2, 2, true, nullptr },
		// Warned about while the first frame is decoded on opening.
		{ "jpeg-before", c.frames, last, false, "JPEG frames are not supported" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.op);
		TestCommon().Reset();
		zxCinematic *cin = Open(Rewrite(c, k.op), false);
		const playback_t p = PlayAll(cin, 30.0f);
		EXPECT_EQ(static_cast<int>(p.frames.size()), k.frames);
		EXPECT_EQ(FirstDifference(c, p, k.frames), -1);
		EXPECT_TRUE(p.idle == c.Frame(k.idle));
		EXPECT_TRUE(p.endedIdle);
		EXPECT_EQ(Printed().find(message) != std::string::npos, k.message) << Printed();
		if (k.warning) {
			ASSERT_EQ(Warnings().size(), 1u);
			EXPECT_NE(Warnings()[0].find(k.warning), std::string::npos) << Warnings()[0];
		} else {
			EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
		}
	}

	// Looping, the misplaced file identifier rewinds: the fourth frame due is the first.
	zxCinematic *loop = Open(Rewrite(c, "fileid"), true, "loop.roq");
	loop->ResetTime(0);
	loop->ImageForTime(0);
	for (int k = 1; k <= 3; k++) {
		ASSERT_EQ(Pixels(loop->ImageForTime(TimeOfFrame(0, k, 30))), c.Frame(k - 1)) << k;
	}
	const cinData_t again = loop->ImageForTime(TimeOfFrame(0, 4, 30));
	ASSERT_NE(again.image, nullptr);
	EXPECT_EQ(again.status, FMV_PLAY);
	EXPECT_EQ(Pixels(again), c.Frame(0));
}

TEST_F(CinematicTest, RoQTiming) {
	const clip_t c = Clip("small64");

	// Byte 6 of 32 plays at 31.25 frames a second: frame 4 is due at 128 ms, frame 5 at
	// 160 ms (at 30 a second both would be frame 4).
	zxCinematic *fast = Open(Rewrite(c, "rate32"), false, "fast.roq");
	EXPECT_EQ(static_cast<int>(PlayAll(fast, 31.25f).frames.size()), c.frames);
	fast->ResetTime(0);
	fast->ImageForTime(0);
	for (int k = 1; k <= 4; k++) {
		fast->ImageForTime(32 * k);
	}
	EXPECT_EQ(Pixels(fast->ImageForTime(159)), c.Frame(3));
	EXPECT_EQ(Pixels(fast->ImageForTime(160)), c.Frame(4));

	// Not looping: the first frame is decoded while opening, then nothing until a reset.
	zxCinematic *once = Open(c.roq, false, "once.roq");
	EXPECT_EQ(once->ImageForTime(0).image, nullptr);
	EXPECT_EQ(once->ImageForTime(500).image, nullptr);
	// The reset takes the time of the view being drawn.
	viewDef_t view = {};
	view.floatTime = 2.5f;
	backEnd.viewDef = &view;
	once->ResetTime(0);
	backEnd.viewDef = nullptr;
	const cinData_t first = once->ImageForTime(2500);
	ASSERT_NE(first.image, nullptr);
	EXPECT_EQ(first.status, FMV_PLAY);
	EXPECT_EQ(Pixels(first), c.Frame(0));
	EXPECT_EQ(Pixels(once->ImageForTime(2500 + 67)), c.Frame(1));

	// Looping: going back in time rewinds and decodes from the start.
	zxCinematic *loop = Open(c.roq, true, "loop.roq");
	ASSERT_NE(loop->ImageForTime(0).image, nullptr);
	EXPECT_EQ(Pixels(loop->ImageForTime(TimeOfFrame(0, 6, 30))), c.Frame(5));
	const cinData_t back = loop->ImageForTime(TimeOfFrame(0, 3, 30));
	EXPECT_EQ(back.status, FMV_PLAY);
	EXPECT_EQ(Pixels(back), c.Frame(0));
	// Played past its end, a looping video starts again.
	int shown = 0;
	cinData_t d = {};
	for (int k = 1; k <= c.frames + 3; k++) {
		d = loop->ImageForTime(TimeOfFrame(10000, k, 30));
		shown += d.image != nullptr;
	}
	EXPECT_EQ(shown, c.frames + 3);
	EXPECT_EQ(d.status, FMV_PLAY);

	// r_skipROQ answers nothing, whatever plays.
	r_skipROQ.SetInteger(1);
	EXPECT_EQ(loop->ImageForTime(50000).image, nullptr);
	r_skipROQ.SetInteger(0);
	EXPECT_NE(loop->ImageForTime(50000).image, nullptr);

	// Close stops the video; the object opens another.
	loop->Close();
	EXPECT_EQ(loop->ImageForTime(60000).image, nullptr);
	fs.AddFile("video/second.roq", RoQSolidFrames(3));
	ASSERT_TRUE(loop->InitFromFile("second.roq", true));
	const cinData_t s = loop->ImageForTime(0);
	ASSERT_NE(s.image, nullptr);
	EXPECT_EQ(s.imageWidth, 16);
	EXPECT_EQ(s.image[0], yuv_to_rgb24(200, 128, 128) & 255);
}

TEST_F(CinematicTest, RoQOpening) {
	const std::string stream = RoQSolidFrames(2);
	fs.AddFile("video/plain.roq", stream);
	fs.AddFile("movies/sub.roq", stream);
	fs.AddFile("movies\\back.roq", stream);
	fs.AddFile("video/notroq.roq", "RIFF" + stream.substr(4));
	struct Case {
		const char *name;
		bool opens;
	};
	const Case cases[] = {
		{ "plain.roq", true },
		{ "video/plain.roq", true },
		{ "movies/sub.roq", true },
		{ "movies\\back.roq", true },
		{ "sub.roq", false },       // looked for under video/
		{ "missing.roq", false },
		{ "notroq.roq", false },
	};
	for (const Case &k : cases) {
		std::unique_ptr<zxCinematic> cin(zxCinematic::Alloc());
		EXPECT_EQ(cin->InitFromFile(k.name, true), k.opens) << k.name;
		EXPECT_EQ(cin->ImageForTime(0).image != nullptr, k.opens) << k.name;
	}
	// Played without a stream, a cinematic answers nothing.
	std::unique_ptr<zxCinematic> idle(zxCinematic::Alloc());
	EXPECT_EQ(idle->ImageForTime(0).image, nullptr);
	idle->ResetTime(0);
	EXPECT_EQ(idle->ImageForTime(0).image, nullptr);
}

// The argument of a codebook chunk counts its cells; the frame draws the last cell of each
// kind so that a miscount shows.
TEST_F(CinematicTest, RoQCodebookArguments) {
	struct Case {
		int arg;
		int twos, fours;
	};
	const Case cases[] = { { 0x0000, 256, 256 }, { 0x0100, 1, 0 }, { 0x00FF, 256, 255 }, { 0x0203, 2, 3 } };
	for (const Case &k : cases) {
		SCOPED_TRACE(k.arg);
		TestCommon().Reset();
		std::string book;
		for (int i = 0; i < k.twos; i++) {
			book += zxRoQWriter::Bytes({ i, i, i, i, 128, 128 });
		}
		for (int i = 0; i < k.fours; i++) {
			book += zxRoQWriter::Bytes({ k.twos - 1, k.twos - 1, k.twos - 1, k.twos - 1 });
		}
		zxRoQWriter w;
		w.QuadInfo(16, 16).Chunk(0x1002, k.arg, book);
		const int last2 = k.twos - 1;
		// Block 0 from the last 4x4 cell when there is one; every other block split into
		// four 4x4 blocks of four 2x2 cells, all the last 2x2 cell.
		std::string payload;
		// Build the payload code by code.
		std::vector<int> codes;
		std::vector<std::vector<int>> argsOf;
		for (int b = 0; b < 4; b++) {
			if (b == 0 && k.fours) {
				codes.push_back(2);
				argsOf.push_back({ k.fours - 1 });
				continue;
			}
			codes.push_back(3);
			argsOf.push_back({});
			for (int s = 0; s < 4; s++) {
				codes.push_back(3);
				argsOf.push_back({ last2, last2, last2, last2 });
			}
		}
		for (size_t i = 0; i < codes.size(); i++) {
			if (i % 8 == 0) {
				unsigned word = 0;
				for (size_t j = 0; j < 8; j++) {
					word |= static_cast<unsigned>(i + j < codes.size() ? codes[i + j] : 0) << (14 - 2 * j);
				}
				payload += zxRoQWriter::Bytes({ static_cast<int>(word & 255), static_cast<int>(word >> 8) });
			}
			for (int a : argsOf[i]) {
				payload += static_cast<char>(a);
			}
		}
		w.Chunk(0x1011, 0, payload);
		zxCinematic *cin = Open(w.bytes, true, "book" + std::to_string(k.arg) + ".roq");
		const cinData_t d = cin->ImageForTime(0);
		ASSERT_NE(d.image, nullptr);
		EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
		const unsigned want = yuv_to_rgb24(last2, 128, 128);
		const unsigned *px = reinterpret_cast<const unsigned *>(d.image);
		for (int i = 0; i < 16 * 16; i++) {
			ASSERT_EQ(px[i], want) << "pixel " << i;
		}
		// One byte short, the same codebook ends the video.
		zxRoQWriter shortBook;
		shortBook.QuadInfo(16, 16).Chunk(0x1002, k.arg, book.substr(0, book.size() - 1)).Chunk(0x1011, 0, payload);
		TestCommon().Reset();
		zxCinematic *bad = Open(shortBook.bytes, true, "short" + std::to_string(k.arg) + ".roq");
		EXPECT_EQ(bad->ImageForTime(0).image, nullptr);
		ASSERT_FALSE(Warnings().empty());
		EXPECT_NE(Warnings()[0].find("codebook"), std::string::npos) << Warnings()[0];
	}
}

// Malformed streams end the video with a warning; none reads outside its chunk or its
// frame buffers (the sanitizer build checks that).
TEST_F(CinematicTest, RoQMalformedStreamsEnd) {
	const std::string book = zxRoQWriter::Bytes({ 50, 50, 50, 50, 128, 128, 0, 0, 0, 0 });
	const std::string blit = zxRoQWriter::Bytes({ 0x00, 0xAA, 0, 0, 0, 0 });
	// Code 01 on the first block: motion byte 0xFF takes the source 7 pixels up and left.
	const std::string motionOut = zxRoQWriter::Bytes({ 0x00, 0x40, 0xFF });
	// Mean motion (-8, -8) puts the source of byte 0x00 16 pixels down and right.
	const std::string motionFar = zxRoQWriter::Bytes({ 0x00, 0x40, 0x00 });
	struct Case {
		const char *what;
		std::string stream;
		const char *warning; // null: ends without a warning
	};
	auto stream = [&](std::initializer_list<std::function<void(zxRoQWriter &)>> steps) {
		zxRoQWriter w;
		for (const auto &s : steps) {
			s(w);
		}
		return w.bytes;
	};
	auto quad = [](int wd, int ht) { return [=](zxRoQWriter &w) { w.QuadInfo(wd, ht); }; };
	auto ch = [](int id, int arg, std::string p, int size = -1) {
		return [=](zxRoQWriter &w) { w.Chunk(id, arg, p, size); };
	};
	const Case cases[] = {
		{ "zero width", stream({ quad(0, 16), ch(0x1002, 0x0101, book), ch(0x1011, 0, blit) }), "size" },
		{ "zero height", stream({ quad(16, 0), ch(0x1002, 0x0101, book), ch(0x1011, 0, blit) }), "size" },
		{ "too large", stream({ quad(1024, 512), ch(0x1002, 0x0101, book), ch(0x1011, 0, blit) }), "size" },
		{ "short quad info", stream({ ch(0x1001, 0, std::string(4, '\x10')), ch(0x1011, 0, blit) }), "quad-info" },
		{ "frame first", stream({ ch(0x1002, 0x0101, book), ch(0x1011, 0, blit), quad(16, 16) }), "quad-info" },
		{ "codes past payload", stream({ quad(16, 16), ch(0x1002, 0x0101, book), ch(0x1011, 0, blit.substr(0, 4)) }),
		  "larger than its chunk" },
		{ "no code word", stream({ quad(16, 16), ch(0x1002, 0x0101, book), ch(0x1011, 0, std::string(1, '\0')) }),
		  "larger than its chunk" },
		{ "motion out", stream({ quad(16, 16), ch(0x1002, 0x0101, book), ch(0x1011, 0, motionOut) }),
		  "motion outside" },
		{ "mean motion out", stream({ quad(16, 16), ch(0x1002, 0x0101, book), ch(0x1011, 0xF8F8, motionFar) }),
		  "motion outside" },
		// A packet whose packed chunk claims more than the packet holds.
		{ "packed chunk too large",
		  stream({ quad(16, 16), ch(0x1030, 1, zxRoQWriter().Chunk(0x1002, 0x0101, book, 4000).bytes.substr(8)),
				   ch(0x1011, 0, blit) }),
		  "packet" },
		// A hang chunk at the end: the header it points at is past the file.
		{ "empty hang", stream({ quad(16, 16), ch(0x1013, 0, ""), }), nullptr },
		{ "oversized first chunk", stream({ ch(0x1001, 0, "", 0x20000) }), nullptr },
		{ "truncated", stream({ quad(16, 16), ch(0x1002, 0x0101, book), ch(0x1011, 0, blit, 6000) }), nullptr },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		TestCommon().Reset();
		for (bool looping : { false, true }) {
			zxCinematic *cin = Open(k.stream, looping, std::string("bad") + (looping ? "l" : "") + ".roq");
			for (int t = 0; t < 300; t += 33) {
				EXPECT_EQ(cin->ImageForTime(t).image, nullptr) << t;
			}
		}
		if (k.warning) {
			ASSERT_FALSE(Warnings().empty());
			EXPECT_NE(Warnings()[0].find(k.warning), std::string::npos) << Warnings()[0];
		}
	}
}

// Two videos whose frames draw with codebooks of earlier chunks keep their own: played
// interleaved, call by call, each shows what it shows alone.
TEST_F(CinematicTest, RoQCinematicsKeepTheirOwnCodebooks) {
	const std::string a = Rewrite(Clip("small64"), "reuse");
	const std::string b = Rewrite(Clip("life64"), "reuse");
	const playback_t aloneA = PlayAll(Open(a, false, "a.roq"), 30.0f);
	const playback_t aloneB = PlayAll(Open(b, false, "b.roq"), 30.0f);
	ASSERT_GT(aloneA.frames.size(), 5u);
	ASSERT_GT(aloneB.frames.size(), 5u);

	zxCinematic *ca = Open(a, false, "a2.roq");
	zxCinematic *cb = Open(b, false, "b2.roq");
	ca->ResetTime(0);
	cb->ResetTime(0);
	ca->ImageForTime(1000);
	cb->ImageForTime(1000);
	const size_t n = std::min(aloneA.frames.size(), aloneB.frames.size());
	for (size_t k = 1; k <= n; k++) {
		const int t = TimeOfFrame(1000, static_cast<int>(k), 30.0f);
		ASSERT_EQ(Pixels(ca->ImageForTime(t)), aloneA.frames[k - 1]) << k;
		ASSERT_EQ(Pixels(cb->ImageForTime(t)), aloneB.frames[k - 1]) << k;
	}
}

class zxRecordingSoundSystem : public zxSoundSystem {
public:
	cinData_t ImageForTime(int milliseconds, bool waveform) override {
		calls.push_back(std::to_string(milliseconds) + (waveform ? " waveform" : " levels"));
		cinData_t d = {};
		d.imageWidth = 8;
		d.imageHeight = 4;
		d.image = pixels;
		return d;
	}
	std::vector<std::string> calls;
	unsigned char pixels[8 * 4 * 4] = {};
};

TEST(SndWindow, AsksTheSoundSystem) {
	zxSoundSystem *saved = soundSystem;
	zxRecordingSoundSystem recorder;
	soundSystem = &recorder;
	struct Case {
		const char *name;
		bool waveform;
	};
	const Case cases[] = { { "waveform", true }, { "WaveForm", true }, { "levels", false }, { "waveform2", false } };
	int t = 0;
	for (const Case &k : cases) {
		zxSndWindow window;
		EXPECT_TRUE(window.InitFromFile(k.name, true)) << k.name;
		EXPECT_EQ(window.showWaveform, k.waveform) << k.name;
		EXPECT_EQ(window.AnimationLength(), -1);
		const cinData_t d = window.ImageForTime(++t);
		EXPECT_EQ(d.image, recorder.pixels);
		EXPECT_EQ(d.imageWidth, 8);
		ASSERT_EQ(recorder.calls.back(), std::to_string(t) + (k.waveform ? " waveform" : " levels"));
	}
	// The sound system's stand-in pictures nothing.
	soundSystem = saved;
	zxSndWindow window;
	window.InitFromFile("waveform", true);
	const cinData_t none = window.ImageForTime(5);
	EXPECT_EQ(none.image, nullptr);
	EXPECT_EQ(none.imageWidth, 0);
}

} // namespace
