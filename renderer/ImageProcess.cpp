// Pixel routines: resampling, drop-sampling, mip maps in two and three dimensions, border
// texels, tinting, flips and the square exchange. Most callers hand in power-of-two sizes;
// nothing here reads or writes outside the pictures when they are not.

#include <cstring>

#include "framework/Common.h"
#include "renderer/Image.h"
#include "zxlib/Heap.h"

// [SECTION] Resampling

byte *R_ResampleTexture(const byte *in, int inwidth, int inheight, int &outwidth, int &outheight) {
	// Both output sizes are references, so a caller reads back the clamped values and must use
	// them to walk the result. The width has to be clamped before the column tables are filled,
	// because they hold MAX_RESAMPLE_SIZE entries.
	if (outwidth > MAX_RESAMPLE_SIZE) {
		outwidth = MAX_RESAMPLE_SIZE;
	}
	if (outheight > MAX_RESAMPLE_SIZE) {
		outheight = MAX_RESAMPLE_SIZE;
	}
	unsigned int p1[MAX_RESAMPLE_SIZE];
	unsigned int p2[MAX_RESAMPLE_SIZE];
	byte *out = static_cast<byte *>(R_StaticAlloc(outwidth * outheight * 4));

	// Column positions are 16.16 fixed point. Each output column samples at one quarter and three
	// quarters of its step: going from 4 to 2 columns the step is 2.0, so p1 picks columns 0 and 2
	// and p2 picks 1 and 3. The step is rounded down, which keeps the last position below inwidth
	// without a clamp.
	const unsigned int fracstep = static_cast<unsigned int>(inwidth) * 0x10000 / static_cast<unsigned int>(outwidth);
	unsigned int frac = fracstep >> 2;
	for (int i = 0; i < outwidth; i++) {
		p1[i] = 4 * (frac >> 16);
		frac += fracstep;
	}
	frac = 3 * (fracstep >> 2);
	for (int i = 0; i < outwidth; i++) {
		p2[i] = 4 * (frac >> 16);
		frac += fracstep;
	}

	byte *o = out;
	for (int i = 0; i < outheight; i++) {
		// Single precision, as the row choice has always been made.
		int r1 = static_cast<int>((static_cast<float>(i) + 0.25f) * static_cast<float>(inheight) / static_cast<float>(outheight));
		int r2 = static_cast<int>((static_cast<float>(i) + 0.75f) * static_cast<float>(inheight) / static_cast<float>(outheight));
		// Rounding in single precision could lift a position near the bottom edge to inheight, one
		// row past the end.
		r1 = r1 < inheight ? r1 : inheight - 1;
		r2 = r2 < inheight ? r2 : inheight - 1;
		const byte *inrow = in + 4 * inwidth * r1;
		const byte *inrow2 = in + 4 * inwidth * r2;
		for (int j = 0; j < outwidth; j++, o += 4) {
			const byte *pix1 = inrow + p1[j];
			const byte *pix2 = inrow + p2[j];
			const byte *pix3 = inrow2 + p1[j];
			const byte *pix4 = inrow2 + p2[j];
			for (int c = 0; c < 4; c++) {
				o[c] = static_cast<byte>((pix1[c] + pix2[c] + pix3[c] + pix4[c]) >> 2);
			}
		}
	}
	return out;
}

byte *R_Dropsample(const byte *in, int inwidth, int inheight, int outwidth, int outheight) {
	byte *out = static_cast<byte *>(R_StaticAlloc(outwidth * outheight * 4));
	byte *o = out;
	for (int i = 0; i < outheight; i++) {
		// Nothing is blended here: each output texel is an exact copy of one input texel. Rows are
		// taken a quarter of the way into their span, columns at its start, so 4 rows reduced to 2
		// give rows 0 and 2.
		int row = static_cast<int>((i + 0.25) * inheight / outheight);
		row = row < inheight ? row : inheight - 1;
		const byte *inrow = in + 4 * inwidth * row;
		for (int j = 0; j < outwidth; j++, o += 4) {
			const byte *pix = inrow + 4 * ((j * inwidth) / outwidth);
			memcpy(o, pix, 4);
		}
	}
	return out;
}

// [SECTION] Mip maps

byte *R_MipMap(const byte *in, int width, int height, bool preserveBorder) {
	// A 1x1 picture has no smaller level, so asking for one is fatal, as is an empty size.
	if (width < 1 || height < 1 || (width + height == 2)) {
		common->FatalError("R_MipMap called with size %i,%i", width, height);
	}
	byte border[4];
	memcpy(border, in, 4);

	const int row = width * 4;
	// Halving rounds down but never below 1. With an odd size the last column or row is left out:
	// width 5 gives 2, built from columns 0 to 3.
	const int outWidth = width > 1 ? width >> 1 : 1;
	const int outHeight = height > 1 ? height >> 1 : 1;
	byte *out = static_cast<byte *>(R_StaticAlloc(outWidth * outHeight * 4));

	if (width == 1 || height == 1) {
		// A single row or column: pairs of neighbours.
		const int count = outWidth * outHeight;
		byte *o = out;
		for (int i = 0; i < count; i++, o += 4) {
			for (int c = 0; c < 4; c++) {
				// In a picture one texel wide or high every texel lies on the edge, so preserving
				// the border fills the whole level. Otherwise the same loop serves rows and
				// columns, since the texels of a single column are also adjacent in memory.
				o[c] = preserveBorder ? border[c] : static_cast<byte>((in[8 * i + c] + in[8 * i + 4 + c]) >> 1);
			}
		}
		return out;
	}

	byte *o = out;
	for (int y = 0; y < outHeight; y++) {
		const byte *r0 = in + (2 * y) * row;
		const byte *r1 = r0 + row;
		for (int x = 0; x < outWidth; x++, o += 4) {
			const byte *a = r0 + 8 * x;
			const byte *b = r1 + 8 * x;
			for (int c = 0; c < 4; c++) {
				o[c] = static_cast<byte>((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
			}
		}
	}
	// This must follow the averaging, which mixes interior colour into the edge texels. The border
	// colour is the input's first texel.
	if (preserveBorder) {
		R_SetBorderTexels(out, outWidth, outHeight, border);
	}
	return out;
}

byte *R_MipMap3D(const byte *in, int width, int height, int depth, bool preserveBorder) {
	if (depth == 1) {
		return R_MipMap(in, width, height, preserveBorder);
	}
	// Unlike the flat case, a volume may not have a side of 1 once depth is above 1: 4x4x1 is
	// handed to R_MipMap, but 4x1x4 is fatal.
	if (width <= 1 || height <= 1 || depth <= 1) {
		common->FatalError("R_MipMap3D called with size %i,%i,%i", width, height, depth);
	}
	byte border[4];
	memcpy(border, in, 4);

	const int row = width * 4;
	const int plane = row * height;
	const int outWidth = width >> 1;
	const int outHeight = height >> 1;
	const int outDepth = depth >> 1;
	byte *out = static_cast<byte *>(R_StaticAlloc(outWidth * outHeight * outDepth * 4));

	byte *o = out;
	for (int z = 0; z < outDepth; z++) {
		const byte *p0 = in + (2 * z) * plane;
		const byte *p1 = p0 + plane;
		for (int y = 0; y < outHeight; y++) {
			for (int x = 0; x < outWidth; x++, o += 4) {
				const int at = (2 * y) * row + 8 * x;
				for (int c = 0; c < 4; c++) {
					// Eight bytes add up to at most 2040, which shifted by 3 is 255, so the cast
					// loses nothing but the fraction.
					o[c] = static_cast<byte>((p0[at + c] + p0[at + 4 + c] + p0[at + row + c] + p0[at + row + 4 + c] +
											  p1[at + c] + p1[at + 4 + c] + p1[at + row + c] + p1[at + row + 4 + c]) >> 3);
				}
			}
		}
	}
	if (preserveBorder) {
		R_SetBorderTexels3D(out, outWidth, outHeight, outDepth, border);
	}
	return out;
}

// [SECTION] Border texels and tinting

void R_SetBorderTexels(byte *inBase, int width, int height, const byte border[4]) {
	byte *in = inBase;
	for (int i = 0; i < height; i++, in += width * 4) {
		memcpy(in, border, 4);
	}
	in = inBase + (width - 1) * 4;
	for (int i = 0; i < height; i++, in += width * 4) {
		memcpy(in, border, 4);
	}
	in = inBase;
	for (int i = 0; i < width; i++, in += 4) {
		memcpy(in, border, 4);
	}
	in = inBase + width * 4 * (height - 1);
	for (int i = 0; i < width; i++, in += 4) {
		memcpy(in, border, 4);
	}
}

void R_SetBorderTexels3D(byte *inBase, int width, int height, int depth, const byte border[4]) {
	const int slice = width * height * 4;
	// Inner slices only need their outline set; the first and last slices are outer faces of the
	// volume and are filled completely below.
	for (int d = 1; d < depth - 1; d++) {
		R_SetBorderTexels(inBase + d * slice, width, height, border);
	}
	byte *first = inBase;
	byte *last = inBase + (depth - 1) * slice;
	for (int i = 0; i < width * height; i++) {
		memcpy(first + 4 * i, border, 4);
		memcpy(last + 4 * i, border, 4);
	}
}

void R_BlendOverTexture(byte *data, int pixelCount, const byte blend[4]) {
	const int inverseAlpha = 255 - blend[3];
	// The tint's share is the same for every pixel, so it is computed once. With blend 255 at
	// alpha 128, a channel of 100 becomes (100 * 127 + 32640) >> 9 = 88. The picture's own alpha
	// is left alone.
	const int premult[3] = { blend[0] * blend[3], blend[1] * blend[3], blend[2] * blend[3] };
	for (int i = 0; i < pixelCount; i++, data += 4) {
		// A shift by 9, not 8: the tint has always come out at half strength.
		for (int c = 0; c < 3; c++) {
			data[c] = static_cast<byte>((data[c] * inverseAlpha + premult[c]) >> 9);
		}
	}
}

// [SECTION] Flips and the exchange

void R_HorizontalFlip(byte *data, int width, int height) {
	for (int i = 0; i < height; i++) {
		byte *row = data + i * width * 4;
		// Stopping at half the width matters, as going on would swap each pair back. The middle
		// column of an odd width stays put.
		for (int j = 0; j < width / 2; j++) {
			byte t[4];
			memcpy(t, row + 4 * j, 4);
			memcpy(row + 4 * j, row + 4 * (width - 1 - j), 4);
			memcpy(row + 4 * (width - 1 - j), t, 4);
		}
	}
}

void R_VerticalFlip(byte *data, int width, int height) {
	const int row = width * 4;
	for (int i = 0; i < height / 2; i++) {
		byte *a = data + i * row;
		byte *b = data + (height - 1 - i) * row;
		for (int j = 0; j < row; j++) {
			const byte t = a[j];
			a[j] = b[j];
			b[j] = t;
		}
	}
}

void R_RotatePic(byte *data, int width) {
	// The copy is needed because writing in place would overwrite texels not yet read. The picture
	// must be square, with width serving as both sides.
	byte *temp = static_cast<byte *>(R_StaticAlloc(width * width * 4));
	for (int i = 0; i < width; i++) {
		for (int j = 0; j < width; j++) {
			// Row and column trade places, a mirroring across the main diagonal rather than a
			// quarter turn: at width 4, texel 1 moves to index 4 and texel 0 stays.
			memcpy(temp + 4 * (j * width + i), data + 4 * (i * width + j), 4);
		}
	}
	memcpy(data, temp, static_cast<size_t>(width) * width * 4);
	R_StaticFree(temp);
}
