// The "roq" command's parameter file: frame names from numbered ranges, budgets in file
// order, and the malformed ranges and oversized lists that end the command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/roq/RoqTestSupport.h"
#include "tools/compilers/roqvq/RoQParam.h"
#include "zxlib/Lib.h"

namespace {

class RoqParam : public roqtest::RoqFixture {
protected:
	// Reads the text as "test.par" and returns every frame's input name in order.
	std::vector<std::string> Frames(const std::string &text) {
		fs.AddFile("test.par", text);
		param = roqParam();
		param.InitFromFile("test.par");
		std::vector<std::string> names;
		while (param.MoreFrames()) {
			names.push_back(param.GetNextImageFilename());
		}
		return names;
	}
	roqParam param;
};

std::vector<std::string> Numbered(const std::string &prefix, std::vector<std::string> numbers,
								  const std::string &suffix) {
	for (auto &n : numbers) {
		n = prefix + n + suffix;
	}
	return numbers;
}

TEST_F(RoqParam, NumberedLinesNameTheirFrames) {
	struct {
		const char *input;
		std::vector<std::string> frames;
	} cases[] = {
		{ "f*.tga [1-10]", Numbered("f", { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" }, ".tga") },
		// Down by a step, padded to the width of the start.
		{ "f*.tga [0010-0001+3]", Numbered("f", { "0010", "0007", "0004", "0001" }, ".tga") },
		// A name without a star is all prefix.
		{ "still [1-3]", { "still1", "still2", "still3" } },
		// A caret stands for a blank; later bracket groups are ignored.
		{ "my^pic*.tga [1-2] [5-9]", { "my pic1.tga", "my pic2.tga" } },
		// Still lines and numbered lines follow one another.
		{ "a.tga\nf*.tga [1-2]\nb.tga", { "a.tga", "f1.tga", "f2.tga", "b.tga" } },
		// A padded number keeps at most 32 digits.
		{ "f*.tga [0000000000000000000000000000000000000007-7]",
		  Numbered("f", { "00000000000000000000000000000007" }, ".tga") },
		// Tokens join without separators.
		{ "a / b.tga", { "a/b.tga" } },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Frames(std::string("input\n") + c.input + "\nend_input\n"), c.frames) << c.input;
	}
}

TEST_F(RoqParam, PaddedRangesKeepTheirWidth) {
	std::vector<std::string> frames = Frames("input\nf*.tga [0001-0100]\nend_input\n");
	ASSERT_EQ(frames.size(), 100u);
	EXPECT_EQ(frames[0], "f0001.tga");
	EXPECT_EQ(frames[9], "f0010.tga");
	EXPECT_EQ(frames[99], "f0100.tga");
	// Three digits from 001: numbers from 1000 keep their last three.
	frames = Frames("input\nf*.tga [001-1200]\nend_input\n");
	ASSERT_EQ(frames.size(), 1200u);
	EXPECT_EQ(frames[998], "f999.tga");
	EXPECT_EQ(frames[999], "f000.tga");
	EXPECT_EQ(frames[1199], "f200.tga");
}

TEST_F(RoqParam, TimecodeAndFrameRateMapping) {
	std::vector<std::string> frames = Frames("timecode\ninput\nprefix*suffix [00000000-00000029]\nend_input\n");
	ASSERT_EQ(frames.size(), 30u);
	EXPECT_EQ(frames[0], "prefix0000/00000000suffix");
	EXPECT_EQ(frames[29], "prefix0000/00000029suffix");
	// One hour, one minute, one second and two frames.
	EXPECT_EQ(Frames("timecode input t* [01010102-01010102] end_input"), std::vector<std::string>{ "t0101/01010102" });

	// Every fifth output frame repeats the input before it.
	EXPECT_EQ(Frames("24_fps_in_30_fps_out\ninput\nf*.tga [0-7]\nend_input\n"),
			  Numbered("f", { "0", "1", "2", "3", "3", "4", "5", "6", "7", "7" }, ".tga"));
}

TEST_F(RoqParam, KeywordsTakeEffectInFileOrder) {
	struct {
		const char *text;
		int first, normal;
	} cases[] = {
		{ "", 57344, 20000 },
		{ "fullsearch normalframesize 30000", 57344, 30000 },
		{ "normalframesize 30000 fullsearch", 57344, 45000 },
		{ "fullsearch timecode", 12288, 4500 },
		{ "normalframesize 30000 firstframesize 1000 timecode", 12288, 4500 },
		{ "FIRSTFRAMESIZE 777 NormalFrameSize 888", 777, 888 },
		// Half again of a huge budget stays an int.
		{ "normalframesize 2000000000 fullsearch", 57344, 2147483647 },
	};
	for (const auto &c : cases) {
		Frames(c.text);
		EXPECT_EQ(param.FirstFrameSize(), c.first) << c.text;
		EXPECT_EQ(param.NormalFrameSize(), c.normal) << c.text;
	}

	// Words that are no keyword are skipped; the switches and names are read.
	EXPECT_EQ(Frames("hello filename videos/out.roq world sound s.wav no_alpha scaleable input_dir pics\n"
					 "input\nx.tga\nend_input\n"),
			  std::vector<std::string>{ "pics/x.tga" });
	EXPECT_STREQ(param.RoqFilename(), "videos/out.roq");
	EXPECT_STREQ(param.RoqTempFilename(), "/out.roq.temp");
	EXPECT_STREQ(param.SoundFilename(), "s.wav");
	EXPECT_TRUE(param.HasSound());
	EXPECT_TRUE(param.NoAlpha());
	EXPECT_TRUE(param.IsScaleable());
	EXPECT_FALSE(param.SearchType());
	EXPECT_NE(TestCommon().printed.find("  + reading a total of 1 frames in pics\n"), std::string::npos);
}

TEST_F(RoqParam, InputBlocks) {
	// A second block replaces the first; the tokens of one line make one name.
	EXPECT_EQ(Frames("input\na.tga b.tga\nend_input"), std::vector<std::string>{ "a.tgab.tga" });
	EXPECT_EQ(Frames("input\na.tga\nb.tga\nend_input input\nc.tga\nend_input"), std::vector<std::string>{ "c.tga" });
	// A file ending inside the block keeps the lines read.
	EXPECT_EQ(Frames("input\na.tga\nb.tga\n"), (std::vector<std::string>{ "a.tga", "b.tga" }));
	// The tables hold 255 lines.
	std::string lines;
	for (int i = 0; i < 255; i++) {
		lines += "f" + std::to_string(i) + ".tga\n";
	}
	EXPECT_EQ(Frames("input\n" + lines + "end_input\n").size(), 255u);
}

TEST_F(RoqParam, MalformedInputEndsTheCommand) {
	std::string tooMany = "input\n";
	for (int i = 0; i < 256; i++) {
		tooMany += "f" + std::to_string(i) + ".tga\n";
	}
	struct {
		std::string text;
		const char *error;
	} cases[] = {
		{ "input\nf*.tga [1+5]\nend_input\n", "Error: invalid range on middle \n" },
		{ "input\nf*.tga [15]\nend_input\n", "Error: invalid range on middle \n" },
		{ "input\nf*.tga [1-5x\nend_input\n", "Error: invalid range on close\n" },
		{ "input\nf*.tga [1-5\nend_input\n", "Error: invalid range on close\n" },
		// The count divides by the step.
		{ "input\nf*.tga [1-5+0]\nend_input\n", "Error: invalid range on close\n" },
		{ tooMany + "end_input\n", "Error: more than 255 input lines in test.par, line 257\n" },
	};
	for (const auto &c : cases) {
		TestCommon().Reset();
		EXPECT_THROW(Frames(c.text), zxException) << c.text;
		ASSERT_EQ(TestCommon().errors.size(), 1u) << c.text;
		EXPECT_EQ(TestCommon().errors[0], c.error) << c.text;
	}
}

TEST_F(RoqParam, MissingFileHasNoFrames) {
	param.InitFromFile("nothere.par");
	EXPECT_EQ(param.NumberOfFrames(), 0);
	EXPECT_FALSE(param.MoreFrames());
	EXPECT_EQ(TestCommon().printed, "Error: can't open param file nothere.par\n");
}

} // namespace
