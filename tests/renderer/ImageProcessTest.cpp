// Pixel routines against the Python reference: resampling, drop-sampling, mip maps in two
// and three dimensions with their borders, tinting, flips and the exchange.

#include <string>

#include "tests/renderer/ImageTestSupport.h"

namespace {

std::string Size(int w, int h) {
	// The reference call splices this text into a shell command unquoted, so the space makes the
	// two settings separate arguments of the script.
	return "w=" + std::to_string(w) + " h=" + std::to_string(h);
}

// The pointer looks into the string itself, so the string must outlive the call that reads it. The
// tests therefore keep their input in a named local.
const byte *Bytes(const std::string &s) {
	return reinterpret_cast<const byte *>(s.data());
}

using ResampleTexture = zxImageTest;

TEST_F(ResampleTexture, MatchesTheReference) {
	// Covers growing, shrinking, one side growing while the other shrinks (5x3 to 16x2), a single
	// texel spread over 4x4, and an unchanged size.
	struct {
		int w, h, ow, oh;
	} cases[] = { { 3, 5, 4, 8 }, { 3, 5, 2, 4 }, { 16, 16, 4, 4 }, { 5, 3, 16, 2 }, { 1, 1, 4, 4 }, { 7, 9, 7, 9 } };
	for (const auto &c : cases) {
		// The seed depends on the input size alone: both 3x5 cases use seed 305 and so start from
		// the same pixels.
		const std::string in = NoisePixels(c.w, c.h, static_cast<unsigned>(c.w * 100 + c.h), false);
		// Copies, because the routine takes the target size by reference and may lower it, as the
		// next test shows. These cases stay below the limit, so the requested size also gives the
		// byte count.
		int ow = c.ow, oh = c.oh;
		const std::string got = Take(R_ResampleTexture(Bytes(in), c.w, c.h, ow, oh), static_cast<size_t>(c.ow) * c.oh * 4);
		const std::string want = Reference("resample", Size(c.w, c.h) + " ow=" + std::to_string(c.ow) + " oh=" + std::to_string(c.oh), in);
		EXPECT_EQ(got, want) << c.w << "x" << c.h << " to " << c.ow << "x" << c.oh << ": " << FirstDifference(got, want);
	}
}

TEST_F(ResampleTexture, LimitsTheSizeAndReportsIt) {
	const std::string in = NoisePixels(8192, 16, 1, false);
	int ow = 8192, oh = 16;
	// The length is that of the limited picture, 4096 * 16 * 4 = 262144 bytes. Using the requested
	// width would read past the end of the result.
	const std::string got = Take(R_ResampleTexture(Bytes(in), 8192, 16, ow, oh), 4096 * 16 * 4);
	EXPECT_EQ(ow, 4096);
	EXPECT_EQ(oh, 16);
	// The reference is given the requested width of 8192, so it has to apply the same limit itself
	// for the two results to have equal length.
	const std::string want = Reference("resample", "w=8192 h=16 ow=8192 oh=16", in);
	EXPECT_EQ(got, want) << FirstDifference(got, want);
}

using ResampleDrop = zxImageTest;

TEST_F(ResampleDrop, MatchesTheReference) {
	struct {
		int w, h, ow, oh;
	} cases[] = { { 4, 4, 8, 8 }, { 8, 8, 4, 4 }, { 5, 3, 3, 5 }, { 64, 64, 256, 256 } };
	for (const auto &c : cases) {
		const std::string in = NoisePixels(c.w, c.h, 3, false);
		const std::string got = Take(R_Dropsample(Bytes(in), c.w, c.h, c.ow, c.oh), static_cast<size_t>(c.ow) * c.oh * 4);
		const std::string want = Reference("dropsample", Size(c.w, c.h) + " ow=" + std::to_string(c.ow) + " oh=" + std::to_string(c.oh), in);
		EXPECT_EQ(got, want) << c.w << "x" << c.h << " to " << c.ow << "x" << c.oh << ": " << FirstDifference(got, want);
	}
}

using MipMapLevels = zxImageTest;

TEST_F(MipMapLevels, TwoDimensionsWithAndWithoutBorders) {
	struct {
		int w, h;
	} cases[] = { { 8, 8 }, { 8, 4 }, { 2, 2 }, { 1, 8 }, { 8, 1 }, { 2, 1 } };
	for (const auto &c : cases) {
		for (bool border : { false, true }) {
			const std::string in = NoisePixels(c.w, c.h, 5, false);
			// A side halves but never drops below 1: 8x4 becomes 4x2, and 1x8 becomes 1x4, which
			// is 16 bytes.
			const int ow = c.w > 1 ? c.w / 2 : 1;
			const int oh = c.h > 1 ? c.h / 2 : 1;
			const std::string got = Take(R_MipMap(Bytes(in), c.w, c.h, border), static_cast<size_t>(ow) * oh * 4);
			const std::string want = Reference("mipmap", Size(c.w, c.h) + (border ? " border=1" : " border=0"), in);
			EXPECT_EQ(got, want) << c.w << "x" << c.h << " border " << border << ": " << FirstDifference(got, want);
		}
	}
}

TEST_F(MipMapLevels, ThreeDimensionsWithAndWithoutBorders) {
	for (bool border : { false, true }) {
		// Eight slices of 8x8 come from one 8x64 noise picture, 2048 bytes in all. Each side
		// halves, so the result holds 4 * 4 * 4 texels of 4 bytes.
		const std::string in = NoisePixels(8, 8 * 8, 6, false);
		const std::string got = Take(R_MipMap3D(Bytes(in), 8, 8, 8, border), 4 * 4 * 4 * 4);
		const std::string want = Reference("mipmap3d", std::string("w=8 h=8 d=8 border=") + (border ? "1" : "0"), in);
		EXPECT_EQ(got, want) << "border " << border << ": " << FirstDifference(got, want);
	}
	// A depth of 1 is a plain mip level.
	const std::string flat = NoisePixels(4, 4, 2, false);
	// 16 bytes are the 2x2 level of a 4x4 picture.
	EXPECT_EQ(Take(R_MipMap3D(Bytes(flat), 4, 4, 1, false), 16), Take(R_MipMap(Bytes(flat), 4, 4, false), 16));
}

// With a depth of 1 the message names R_MipMap, since the work passes to the two-dimensional
// routine. The other depths are reported by R_MipMap3D itself.
TEST_F(MipMapLevels, DegenerateSizesAreFatal) {
	const std::string in = NoisePixels(4, 4, 1, false);
	struct {
		int w, h, d;
		const char *message;
	} cases[] = {
		{ 1, 1, 1, "R_MipMap called with size 1,1" },
		{ 0, 4, 1, "R_MipMap called with size 0,4" },
		{ 1, 4, 4, "R_MipMap3D called with size 1,4,4" },
		{ 4, 4, 0, "R_MipMap3D called with size 4,4,0" },
	};
	for (const auto &c : cases) {
		// Stays empty when nothing is thrown, which then fails the comparison, as no expected
		// message is empty.
		std::string message;
		try {
			R_StaticFree(R_MipMap3D(Bytes(in), c.w, c.h, c.d, false));
		} catch (const zxTestFatalError &e) {
			message = e.message;
		}
		EXPECT_EQ(message, c.message);
	}
}

using PixelRoutine = zxImageTest;

TEST_F(PixelRoutine, BlendFlipsAndExchange) {
	const std::string in = NoisePixels(6, 4, 9, false);
	std::string blended = in;
	const byte tint[4] = { 200, 10, 255, 100 };
	// The count is in pixels, 6 * 4 = 24, not in bytes. The routine works in place, hence the copy
	// of the input.
	R_BlendOverTexture(reinterpret_cast<byte *>(&blended[0]), 24, tint);
	EXPECT_EQ(blended, Reference("blend", "w=6 h=4 colour=200,10,255,100", in)) << "a shift by 9";

	std::string flipped = in;
	R_HorizontalFlip(reinterpret_cast<byte *>(&flipped[0]), 6, 4);
	EXPECT_EQ(flipped, Reference("hflip", "w=6 h=4", in));
	// Starts again from the input so that the vertical flip is checked on its own.
	flipped = in;
	R_VerticalFlip(reinterpret_cast<byte *>(&flipped[0]), 6, 4);
	EXPECT_EQ(flipped, Reference("vflip", "w=6 h=4", in));
	// Odd sides have a middle column and a middle row, which must stay where they are when their
	// neighbours swap.
	const std::string odd = NoisePixels(5, 3, 2, false);
	flipped = odd;
	R_VerticalFlip(reinterpret_cast<byte *>(&flipped[0]), 5, 3);
	R_HorizontalFlip(reinterpret_cast<byte *>(&flipped[0]), 5, 3);
	// The inner call finishes before the outer one starts, so both can use the same scratch input
	// file.
	EXPECT_EQ(flipped, Reference("hflip", "w=5 h=3", Reference("vflip", "w=5 h=3", odd)));

	const std::string square = NoisePixels(5, 5, 4, false);
	std::string turned = square;
	R_RotatePic(reinterpret_cast<byte *>(&turned[0]), 5);
	EXPECT_EQ(turned, Reference("rotate", "w=5 h=5", square));
	// A quarter turn done twice would give a half turn. Getting the input back shows that the
	// routine swaps rows with columns.
	R_RotatePic(reinterpret_cast<byte *>(&turned[0]), 5);
	EXPECT_EQ(turned, square) << "twice restores";
}

} // namespace
