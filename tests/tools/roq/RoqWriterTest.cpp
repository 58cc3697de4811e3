// The RoQ file writer: chunk framing, the info chunk, full and compact codebooks, flag words
// and cel data of a video chunk, hold chunks, the output name rule and the command's usage.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/Common.h"
#include "tests/tools/roq/RoqTestSupport.h"
#include "tools/compilers/roqvq/QuadDefs.h"
#include "tools/compilers/roqvq/RoQ.h"
#include "zxlib/CmdArgs.h"

namespace {

using namespace roqtest;

// The cels of a w x h picture in coding order: per 16x16 block its cel, then per quarter the
// 8x8 cel and its four 4x4 cels. 8x8 cels start unchanged, 4x4 cels inactive.
std::vector<quadcel> CelTable(int w, int h) {
	std::vector<quadcel> cels;
	const auto add = [&](int size, int x, int y) {
		quadcel c;
		memset(&c, 0, sizeof(c));
		c.size = static_cast<uint8_t>(size == 4 ? 0 : size);
		c.xat = static_cast<uint16_t>(x);
		c.yat = static_cast<uint16_t>(y);
		c.status = size == 8 ? MOT : SPLIT;
		cels.push_back(c);
	};
	for (int y = 0; y + 16 <= h; y += 16) {
		for (int x = 0; x + 16 <= w; x += 16) {
			add(16, x, y);
			for (int q = 0; q < 4; q++) {
				const int x8 = x + (q & 1) * 8, y8 = y + (q >> 1) * 8;
				add(8, x8, y8);
				for (int k = 0; k < 4; k++) {
					add(4, x8 + (k & 1) * 4, y8 + (k >> 1) * 4);
				}
			}
		}
	}
	return cels;
}

// Index of the n-th 8x8 cel and of its k-th 4x4 cel.
int Cel8(int n) {
	return n / 4 * 21 + 1 + n % 4 * 5;
}

// Splits the n-th 8x8 cel; its four 4x4 cels become active with the given choice.
void Split(std::vector<quadcel> &cels, int n, int choice) {
	cels[Cel8(n)].status = SPLIT;
	for (int k = 1; k <= 4; k++) {
		cels[Cel8(n) + k].size = 4;
		cels[Cel8(n) + k].status = choice;
	}
}

// A codebook whose 2x2 entry e is six bytes of e and whose 4x4 entry e names e .. e + 3.
std::vector<unsigned char> Codebook() {
	std::vector<unsigned char> codes(4096, 0);
	for (int e = 0; e < 256; e++) {
		memset(codes.data() + e * 6, e, 6);
		for (int k = 0; k < 4; k++) {
			codes[ROQ_CODEBOOK4_OFFSET + e * 4 + k] = static_cast<unsigned char>((e + k) & 0xff);
		}
	}
	return codes;
}

class RoqWriter : public RoqFixture {
protected:
	// Opens out.roq over a flat w x h image with the test codebook loaded.
	void Open(int w, int h) {
		fs.AddFile("img.tga", FlatTga(w, h, 0x808080));
		encoder->LoadAndDisplayImage("img.tga");
		encoder->InitRoQFile("out.roq");
		encoder->WriteCodeBook(Codebook().data());
	}
	std::vector<Chunk> Close() {
		encoder->CloseRoQFile();
		EXPECT_EQ(fs.DiskFile("out.roq.temp"), "");
		return Chunks(fs.DiskFile("out.roq"));
	}
	std::unique_ptr<roq> encoder = std::make_unique<roq>();
};

TEST_F(RoqWriter, FirstFrameWritesInfoAndFullCodebook) {
	// 330 x 250 is coded as 320 x 240: 300 blocks of 21 cels.
	Open(330, 250);
	EXPECT_EQ(encoder->NumQuadCels(), 6300);
	std::vector<quadcel> cels = CelTable(330, 250);
	ASSERT_EQ(cels.size(), 6300u);
	encoder->WriteFrame(cels.data());
	const std::vector<Chunk> chunks = Close();
	ASSERT_EQ(Ids(chunks), (std::vector<int>{ 0x1084, 0x1001, 0x1002, 0x1011 }));
	EXPECT_EQ(chunks[0].size, 0xffffffffu);
	EXPECT_EQ(chunks[0].argument, 30);
	EXPECT_EQ(chunks[1].size, 8u);
	EXPECT_EQ(chunks[1].argument, 0);
	EXPECT_EQ(chunks[1].body, (std::vector<uint8_t>{ 330 & 0xff, 330 >> 8, 250, 0, 8, 0, 4, 0 }));
	EXPECT_EQ(chunks[2].size, 2560u);
	EXPECT_EQ(chunks[2].argument, 0);
	const std::vector<unsigned char> codes = Codebook();
	EXPECT_EQ(chunks[2].body, std::vector<uint8_t>(codes.begin(), codes.begin() + 2560));
	// 1200 unchanged 8x8 cels: 150 zero words and the closing one.
	EXPECT_EQ(chunks[3].body, std::vector<uint8_t>(151 * 2, 0));
	EXPECT_EQ(chunks[3].argument, 0);
	EXPECT_EQ(encoder->PreviousFrameSize(), 302);
	EXPECT_NE(TestCommon().printed.find("initRoQPatterns: outputting 8 bytes to RoQ_INFO\n"), std::string::npos);
}

TEST_F(RoqWriter, FlagWordsAndCelData) {
	struct {
		const char *what;
		int w, h;
		std::function<void(std::vector<quadcel> &)> set;
		std::vector<uint8_t> body;
	} cases[] = {
		// 20 cels: two full words and one of four codes at the top, each before its cels' data.
		{ "split block", 16, 16,
		  [](std::vector<quadcel> &c) {
			  for (int n = 0; n < 4; n++) {
				  Split(c, n, MOT);
			  }
			  c[Cel8(3) + 4].status = PAT;
			  c[Cel8(3) + 4].patten[0] = 5;
		  },
		  { 0x30, 0xc0, 0x03, 0x0c, 0x00, 0x02, 5 } },
		// 16 cels fill two words: a zero word closes the body.
		{ "sixteen motions", 64, 16,
		  [](std::vector<quadcel> &c) {
			  for (int n = 0; n < 16; n++) {
				  c[Cel8(n)].status = FCC;
				  c[Cel8(n)].domain = static_cast<uint16_t>((128 + 1) << 8 | (128 - 2));
			  }
		  },
		  { 0x55, 0x55, 0x96, 0x96, 0x96, 0x96, 0x96, 0x96, 0x96, 0x96, 0x55, 0x55, 0x96, 0x96, 0x96, 0x96,
			0x96, 0x96, 0x96, 0x96, 0, 0 } },
		// Motion offsets at both ends of their range; one 4x4 entry scaled up; four 2x2 entries.
		{ "every code", 16, 16,
		  [](std::vector<quadcel> &c) {
			  c[Cel8(0)].status = FCC;
			  c[Cel8(0)].domain = static_cast<uint16_t>((128 - 8) << 8 | (128 + 7));
			  c[Cel8(1)].status = SLD;
			  c[Cel8(1)].patten[0] = 200;
			  Split(c, 2, MOT);
			  c[Cel8(2) + 1].status = CCC;
			  const uint16_t quarters[4] = { 1, 2, 3, 250 };
			  memcpy(&c[Cel8(2) + 1].patten[1], quarters, sizeof(quarters));
		  },
		  // codes 1, 2, 3, 3, 0, 0, 0, 0 | 0
		  { 0x00, 0x6f, 0x0f, 200, 1, 2, 3, 250, 0x00, 0x00 } },
	};
	for (const auto &c : cases) {
		fs.Clear();
		encoder = std::make_unique<roq>();
		Open(c.w, c.h);
		std::vector<quadcel> cels = CelTable(c.w, c.h);
		c.set(cels);
		encoder->WriteFrame(cels.data());
		const std::vector<Chunk> chunks = Close();
		ASSERT_EQ(chunks.size(), 4u) << c.what;
		EXPECT_EQ(chunks[3].body, c.body) << c.what;
		EXPECT_EQ(chunks[3].size, c.body.size()) << c.what;
	}
}

TEST_F(RoqWriter, LaterFramesCarryTheUsedEntriesOnly) {
	Open(64, 64);
	std::vector<quadcel> first = CelTable(64, 64);
	encoder->WriteFrame(first.data());

	// Four 2x2 entries and one 4x4 entry that names four more.
	std::vector<quadcel> cels = CelTable(64, 64);
	Split(cels, 0, MOT);
	cels[Cel8(0) + 1].status = CCC;
	const uint16_t quarters[4] = { 10, 20, 30, 40 };
	memcpy(&cels[Cel8(0) + 1].patten[1], quarters, sizeof(quarters));
	cels[Cel8(0) + 2].status = PAT;
	cels[Cel8(0) + 2].patten[0] = 7;
	encoder->WriteFrame(cels.data());

	// Every 2x2 entry and one 4x4 entry: 256 in the high byte reads 0.
	std::vector<quadcel> all2 = CelTable(64, 64);
	for (int n = 0; n < 16; n++) {
		Split(all2, n, MOT);
	}
	for (int i = 0; i < 64; i++) {
		quadcel &c = all2[Cel8(i / 4) + 1 + i % 4];
		c.status = CCC;
		for (int k = 0; k < 4; k++) {
			c.patten[1 + k] = static_cast<uint16_t>(i * 4 + k);
		}
	}
	all2[Cel8(0) + 1].status = PAT;
	all2[Cel8(0) + 1].patten[0] = 0;
	encoder->WriteFrame(all2.data());

	// Every 4x4 entry: the full codebook again, entries keep their numbers.
	std::vector<quadcel> all4 = CelTable(64, 64);
	for (int n = 0; n < 64; n++) {
		Split(all4, n, PAT);
		for (int k = 1; k <= 4; k++) {
			all4[Cel8(n) + k].patten[0] = static_cast<uint16_t>(255 - ((n * 4 + k - 1) & 0xff));
		}
	}
	encoder->WriteFrame(all4.data());

	// A frame that uses no entry writes no codebook.
	encoder->WriteFrame(first.data());

	const std::vector<Chunk> chunks = Close();
	ASSERT_EQ(Ids(chunks), (std::vector<int>{ 0x1084, 0x1001, 0x1002, 0x1011, 0x1002, 0x1011, 0x1002, 0x1011, 0x1002,
											  0x1011, 0x1011 }));
	// Used 2x2 entries 7, 8, 9, 10, 20, 30, 40 become 0 to 6; the 4x4 entry names 0 to 3.
	const Chunk &compact = chunks[4];
	EXPECT_EQ(compact.argument, 7 * 256 + 1);
	ASSERT_EQ(compact.size, 7u * 6 + 4);
	const uint8_t order[7] = { 7, 8, 9, 10, 20, 30, 40 };
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(std::vector<uint8_t>(compact.body.begin() + i * 6, compact.body.begin() + i * 6 + 6),
				  std::vector<uint8_t>(6, order[i]));
	}
	EXPECT_EQ(std::vector<uint8_t>(compact.body.end() - 4, compact.body.end()), (std::vector<uint8_t>{ 0, 1, 2, 3 }));
	EXPECT_EQ(std::vector<uint8_t>(chunks[5].body.begin() + 2, chunks[5].body.begin() + 7),
			  (std::vector<uint8_t>{ 3, 4, 5, 6, 0 }));

	EXPECT_EQ(chunks[6].argument, 1);
	EXPECT_EQ(chunks[6].size, 256u * 6 + 4);

	EXPECT_EQ(chunks[8].argument, 0);
	EXPECT_EQ(chunks[8].size, 2560u);
	// The first 4x4 cels keep entries 255 and 254.
	EXPECT_EQ(chunks[9].body[2], 255);
	EXPECT_EQ(chunks[9].body[3], 254);
	EXPECT_NE(TestCommon().printed.find("writeFrame: really used 7 2x2 cels\nwriteFrame: really used 1 4x4 cels\n"),
			  std::string::npos);
	EXPECT_NE(TestCommon().printed.find("writeCodeBook: false VQ DATA!!!!\n"), std::string::npos);
}

TEST_F(RoqWriter, HoldChunk) {
	Open(16, 16);
	encoder->WriteHangFrame();
	const std::vector<Chunk> chunks = Close();
	ASSERT_EQ(Ids(chunks), (std::vector<int>{ 0x1084, 0x1013 }));
	EXPECT_EQ(chunks[1].size, 0u);
	EXPECT_EQ(chunks[1].argument, 0);
	EXPECT_NE(TestCommon().printed.find(std::string(67, '*') + "\n"), std::string::npos);
}

TEST_F(RoqWriter, BadCelsEndTheCommandAndLeaveNoFile) {
	struct {
		int status;
		uint16_t domain;
		const char *error;
	} cases[] = {
		{ FCC, (128 + 8) << 8 | 128, "writeFrame: FCC error 8,0 mean 0,0 at 0,0,8 rmse 0.000000\n" },
		{ FCC, (128 << 8) | (128 - 9), "writeFrame: FCC error 0,-9 mean 0,0 at 0,0,8 rmse 0.000000\n" },
		{ DEAD, 0, "dead cels in picture\n" },
		{ 9, 0, "writeFrame: an error occurred writing the frame\n" },
	};
	for (const auto &c : cases) {
		TestCommon().Reset();
		{
			roq failing;
			fs.AddFile("img.tga", FlatTga(16, 16, 0));
			failing.LoadAndDisplayImage("img.tga");
			failing.InitRoQFile("out.roq");
			std::vector<quadcel> cels = CelTable(16, 16);
			cels[1].status = c.status;
			cels[1].domain = c.domain;
			EXPECT_THROW(failing.WriteFrame(cels.data()), zxException);
		}
		ASSERT_EQ(TestCommon().errors.size(), 1u);
		EXPECT_EQ(TestCommon().errors[0], c.error);
		EXPECT_EQ(fs.DiskFile("out.roq.temp"), "");
		EXPECT_EQ(fs.DiskFile("out.roq"), "");
	}
}

TEST_F(RoqWriter, OutputNamesStayUnderTheSavePath) {
	for (const char *name : { "../out.roq", "videos/../../out.roq", "/tmp/out.roq", "" }) {
		TestCommon().Reset();
		roq refusing;
		EXPECT_THROW(refusing.InitRoQFile(name), zxException) << name;
		ASSERT_EQ(TestCommon().errors.size(), 1u);
		EXPECT_EQ(TestCommon().errors[0],
				  std::string("Unable to open output file ") + name + ": the name must be relative and hold no \"..\".\n");
	}
	// A folder below the save path is made.
	Open(16, 16);
	encoder->CloseRoQFile();
	roq nested;
	nested.InitRoQFile("videos/intro.roq");
	nested.CloseRoQFile();
	EXPECT_EQ(Chunks(fs.DiskFile("videos/intro.roq")).size(), 1u);
}

TEST_F(RoqWriter, CommandUsageAndMissingParameterFile) {
	const auto run = [](const char *line) {
		zxCmdArgs args(line, false);
		RoQFileEncode_f(args);
	};
	run("roq");
	run("roq a b");
	EXPECT_EQ(TestCommon().warnings, (std::vector<std::string>{ "Usage: roq <paramfile>\n", "Usage: roq <paramfile>\n" }));
	EXPECT_FALSE(com_editorCMDActive);

	TestCommon().Reset();
	run("roq nothere.par");
	EXPECT_NE(TestCommon().printed.find("Error: can't open param file nothere.par\n"), std::string::npos);
	EXPECT_NE(TestCommon().printed.find("total encoding time: 0 second\n"), std::string::npos);
	EXPECT_EQ(TestCommon().printed.find("initRoQFile"), std::string::npos);
	EXPECT_EQ(theRoQ, nullptr);
	EXPECT_FALSE(com_editorCMDActive);
}

// A missing input image ends the command, not the program, and leaves no file.
TEST_F(RoqWriter, UnloadableImageEndsTheCommand) {
	fs.AddFile("test.par", "filename out.roq\ninput\nmissing.tga\nend_input\n");
	zxCmdArgs args("roq test.par", false);
	EXPECT_THROW(RoQFileEncode_f(args), zxException);
	ASSERT_EQ(TestCommon().errors.size(), 1u);
	EXPECT_EQ(TestCommon().errors[0], "roqvq: unable to load image missing.tga\n");
	EXPECT_EQ(fs.DiskFile("out.roq.temp"), "");
	EXPECT_EQ(fs.DiskFile("out.roq"), "");
	EXPECT_EQ(theRoQ, nullptr);
	EXPECT_FALSE(com_editorCMDActive);
}

} // namespace
