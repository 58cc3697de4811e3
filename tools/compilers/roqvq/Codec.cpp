/*
 * Encodes pictures one at a time as quadtrees of 16, 8 and 4 pixel cels and redraws each result as
 * a reference for the next. SparseEncode lays out the cel table, measures motion against two kept
 * pictures, obtains a codebook, rates the 8x8 cels with it and splits the worst ones while the
 * estimated size is under budget. The cels then go to theRoQ, MakePreviousImage draws them, and
 * only after that whichFrame advances. Its parity selects between the two pictures, so all steps
 * of a frame must see the same value.
 */
#include "tools/compilers/roqvq/Codec.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "tools/compilers/roqvq/RoQ.h"
#include "zxlib/math/Math.h"

namespace {

// Bits each choice costs in the size estimate, by choice number.
const int CHOICE_BITS[7] = { 2, 10, 34, 10, 10, 2, 0 };
// Lies above the largest result of Snr (510) but below the 99999 that LowestQuad starts from, so a
// cel with nothing measured still receives a choice.
const float NO_ERROR_YET = 9999.0f;
const int CODEBOOK_ROWS = 256;

// Truncates instead of rounding, so callers that want the nearest value add 0.5 first.
unsigned char ClampByte(double v) {
	return v < 0.0 ? 0 : v > 255.0 ? 255 : static_cast<unsigned char>(v);
}

// There is no bounds check: x and y must lie inside the picture, whose rows are taken as packed at
// four bytes a pixel.
unsigned char *PixelAt(NSBitmapImageRep *image, int x, int y) {
	return image->bitmapData() + (static_cast<size_t>(y) * image->pixelsWide() + x) * 4;
}

const unsigned char *PixelAt(const NSBitmapImageRep *image, int x, int y) {
	return image->bitmapData() + (static_cast<size_t>(y) * image->pixelsWide() + x) * 4;
}

// The R, G, B values of a cel's pixels, one after the other.
void CelRGB(const unsigned char *cel, int pixels, unsigned char *rgb) {
	for (int p = 0; p < pixels; p++) {
		rgb[p * 3 + 0] = cel[p * 4 + 0];
		rgb[p * 3 + 1] = cel[p * 4 + 1];
		rgb[p * 3 + 2] = cel[p * 4 + 2];
	}
}

// A square of RGBA drawn from R, G, B values (truncated), alpha 255; each value covers
// scale x scale pixels.
void DrawRGB(const double *rgb, int size, int scale, unsigned char *out) {
	// The output must hold drawn * drawn * 4 bytes. With size 4 and scale 2, pixel (5, 2) takes
	// the value in column 2 of row 1, which starts at index (1 * 4 + 2) * 3 = 18.
	const int drawn = size * scale;
	for (int y = 0; y < drawn; y++) {
		for (int x = 0; x < drawn; x++) {
			const double *v = rgb + ((y / scale) * size + x / scale) * 3;
			unsigned char *o = out + (y * drawn + x) * 4;
			o[0] = ClampByte(v[0]);
			o[1] = ClampByte(v[1]);
			o[2] = ClampByte(v[2]);
			o[3] = 255;
		}
	}
}

// The 2x2 quarter q (top-left, top-right, bottom-left, bottom-right) of a 4x4 R, G, B vector.
template <typename T, typename U>
void Quarter(const T *vector4, int q, U *vector2) {
	// For q = 3 the corner is (2, 2), so p = 1 reads pixel (3, 2), whose red is at index (2 * 4 +
	// 3) * 3 = 33.
	const int qx = (q & 1) * 2, qy = (q >> 1) * 2;
	for (int p = 0; p < 4; p++) {
		const int x = qx + (p & 1), y = qy + (p >> 1);
		for (int c = 0; c < 3; c++) {
			vector2[p * 3 + c] = static_cast<U>(vector4[(y * 4 + x) * 3 + c]);
		}
	}
}

void UpdateScreen() {
	if (session != nullptr) {
		session->UpdateScreen(true);
	}
}

double Root(double x) {
	// Multiplying x by its inverse root gives the root. Zero is answered separately because it has
	// no inverse root.
	return x > 0.0 ? x * zxMath::InvSqrt(static_cast<float>(x)) : 0.0;
}

} // namespace

// [SECTION] Life

codec::codec()
	: image(nullptr), newImage(nullptr), numQuadCels(0), whichFrame(0), slop(0), detail(false), onQuad(0),
	  initRGBtab(0), qStatus(nullptr), dxMean(0), dyMean(0), codebooksize(256), overAmount(0), pixelsWide(0),
	  pixelsHigh(0), codebookmade(0), dimension2(12), dimension4(48), luti(nullptr) {
	common->Printf("init: initing.....\n");
	previousImage[0] = previousImage[1] = nullptr;
	memset(index2, 0, sizeof(index2));
	memset(used2, 0, sizeof(used2));
	memset(used4, 0, sizeof(used4));
	memset(luty, 0, sizeof(luty));
	// Rows are zeroed and have room for 16 and 64 doubles, of which the vectors use the first 12
	// and 48.
	codebook2 = new double *[CODEBOOK_ROWS];
	codebook4 = new double *[CODEBOOK_ROWS];
	for (int i = 0; i < CODEBOOK_ROWS; i++) {
		codebook2[i] = new double[16]();
		codebook4[i] = new double[64]();
	}
}

codec::~codec() {
	common->Printf("codec: resetting\n");
	// The picture in image is left alone, as it is merely the pointer CurrentImage returned; the
	// two reference pictures are owned here.
	delete[] qStatus;
	delete[] luti;
	delete previousImage[0];
	delete previousImage[1];
	delete newImage;
	for (int i = 0; i < CODEBOOK_ROWS; i++) {
		delete[] codebook2[i];
		delete[] codebook4[i];
	}
	delete[] codebook2;
	delete[] codebook4;
}

// [SECTION] The cel table

void codec::InitImages() {
	pixelsWide = image->pixelsWide();
	pixelsHigh = image->pixelsHigh();
	// Each whole 16x16 block needs 21 cels: itself, four 8x8 and sixteen 4x4. A 320x240 picture
	// has 20 * 15 = 300 blocks and so 6300 cels. Masking drops a partial block at the right or
	// bottom edge.
	numQuadCels = ((pixelsWide & 0xfff0) * (pixelsHigh & 0xfff0)) / (16 * 16) * 21;
	delete[] qStatus;
	// At least one element is allocated, so a picture smaller than one block still leaves a valid
	// table.
	qStatus = new quadcel[numQuadCels > 0 ? numQuadCels : 1];
	memset(qStatus, 0, sizeof(quadcel) * (numQuadCels > 0 ? numQuadCels : 1));
	InitQStatus();
	if (previousImage[0] != nullptr) {
		// MakePreviousImage draws into slot whichFrame % 2 before the counter advances, so by now
		// the latest picture is in the other slot.
		const NSBitmapImageRep *prev = previousImage[(whichFrame + 1) % 2];
		const int pixels = prev->pixelsWide() * prev->pixelsHigh();
		if (luti == nullptr) {
			luti = new unsigned char[pixels > 0 ? pixels : 1];
		}
		if (!theRoQ->IsQuiet()) {
			common->Printf("initImage: remaking lut image using buffer %d\n", (whichFrame + 1) % 2);
		}
		const unsigned char *p = prev->bitmapData();
		for (int i = 0; i < pixels; i++, p += 4) {
			luti[i] = static_cast<unsigned char>(0.587 * p[1] + 0.299 * p[0] + 0.114 * p[2]);
		}
	}
}

void codec::InitQStatus() {
	for (int i = 0; i < numQuadCels; i++) {
		qStatus[i].size = 0;
	}
	// The recursion fills the table through this cursor, so it must restart at zero for every
	// picture.
	onQuad = 0;
	for (int y = 0; y < pixelsHigh; y += 16) {
		for (int x = 0; x < pixelsWide; x += 16) {
			QuadX(x, y, 16);
		}
	}
}

// Stores a cel ahead of its quarters, depth first. In a block starting at index 0 the 8x8 cels are
// therefore at 1, 6, 11 and 16, each followed directly by its four 4x4 cels. AddQuad finds the
// children by that order, so it must not change.
void codec::QuadX(int startX, int startY, int quadSize) {
	const int codedWide = pixelsWide & 0xfff0;
	const int codedHigh = pixelsHigh & 0xfff0;
	// Cels outside the coded area are skipped, and the last test keeps the cursor within the
	// table.
	if (startX + quadSize <= codedWide && startY + quadSize <= codedHigh && quadSize <= 16 && onQuad < numQuadCels) {
		quadcel &cel = qStatus[onQuad++];
		cel.size = static_cast<uint8_t>(quadSize);
		cel.xat = static_cast<uint16_t>(startX);
		cel.yat = static_cast<uint16_t>(startY);
		cel.rsnr = 999999.0f;
	}
	if (quadSize != 4) {
		const int half = quadSize / 2;
		QuadX(startX, startY, half);
		QuadX(startX + half, startY, half);
		QuadX(startX, startY + half, half);
		QuadX(startX + half, startY + half, half);
	}
}

// Copies a square out of the picture. Pixels beyond its edges stay zero with alpha 0, while copied
// ones get alpha 255, which is how Snr tells them apart.
void codec::GetData(unsigned char *iData, int qSize, int startX, int startY, const NSBitmapImageRep *bitmap) {
	memset(iData, 0, static_cast<size_t>(qSize) * qSize * 4);
	for (int y = 0; y < qSize; y++) {
		const int sy = startY + y;
		if (sy < 0 || sy >= bitmap->pixelsHigh()) {
			continue;
		}
		for (int x = 0; x < qSize; x++) {
			const int sx = startX + x;
			if (sx < 0 || sx >= bitmap->pixelsWide()) {
				continue;
			}
			const unsigned char *p = PixelAt(bitmap, sx, sy);
			unsigned char *o = iData + (y * qSize + x) * 4;
			o[0] = p[0];
			o[1] = p[1];
			o[2] = p[2];
			o[3] = 255;
		}
	}
}

// [SECTION] Errors

float codec::Snr(const unsigned char *old, const unsigned char *bnew, int size) {
	// Despite the name this is an error, the root of the mean squared pixel difference, so lower
	// is better. If every pixel differs by 3 in red and 4 in green, the result is 5.
	double sum = 0.0;
	for (int i = 0; i < size * size; i++, old += 4, bnew += 4) {
		// Pixels outside both pictures add nothing, though the divisor still counts them.
		if (old[3] == 0 && bnew[3] == 0) {
			continue;
		}
		for (int c = 0; c < 4; c++) {
			const int d = old[c] - bnew[c];
			sum += d * d;
		}
	}
	return static_cast<float>(std::sqrt(sum / (size * size)));
}

// Tells whether two cels are close enough to count as unchanged. The integer division makes the
// limit a sum below twice the pixel count: for 8x8, 127 passes and 128 does not.
bool codec::ComputeMotionBlock(const unsigned char *old, const unsigned char *bnew, int size) {
	int sum = 0;
	for (int i = 0; i < size * size * 4; i++) {
		const int d = old[i] - bnew[i];
		sum += d * d;
	}
	return sum / (size * size) <= 1;
}

// Searches all rows for the smallest squared distance. On a tie the lower index stays, and rows
// the codebook builder left at zero take part too.
int codec::BestCodeword(const unsigned char *tempvector, int dimension, double **codebook) {
	double best = 1e300;
	int bestIndex = 0;
	for (int e = 0; e < CODEBOOK_ROWS; e++) {
		double sum = 0.0;
		const double *row = codebook[e];
		int i = 0;
		for (; i < dimension; i++) {
			const double d = tempvector[i] - row[i];
			sum += d * d;
			// Tested only after a whole pixel. A row abandoned here leaves i below dimension,
			// which keeps it from being accepted afterwards.
			if (i % 3 == 2 && sum >= best) {
				break;
			}
		}
		if (i == dimension && sum < best) {
			best = sum;
			bestIndex = e;
		}
	}
	return bestIndex;
}

// Rates an 8x8 cel as a 4x4 codebook entry drawn at double size. The lookup uses the averages of
// 2x2 pixel groups, but the error is taken against the full cel, so detail lost by the averaging
// counts.
void codec::VqData8(const unsigned char *cel, quadcel *pquad) {
	unsigned char averaged[48];
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			for (int c = 0; c < 3; c++) {
				const int sum = cel[((y * 2) * 8 + x * 2) * 4 + c] + cel[((y * 2) * 8 + x * 2 + 1) * 4 + c] +
								cel[((y * 2 + 1) * 8 + x * 2) * 4 + c] + cel[((y * 2 + 1) * 8 + x * 2 + 1) * 4 + c];
				averaged[(y * 4 + x) * 3 + c] = static_cast<unsigned char>(sum >> 2);
			}
		}
	}
	const int best = BestCodeword(averaged, dimension4, codebook4);
	pquad->patten[0] = static_cast<uint16_t>(best);
	unsigned char drawn[8 * 8 * 4];
	DrawRGB(codebook4[best], 4, 2, drawn);
	// The added 1.0 is a handicap, so this choice must beat another by more than that to win.
	pquad->snr[SLD] = Snr(cel, drawn, 8) + 1.0f;
}

void codec::VqData4(const unsigned char *cel, quadcel *pquad) {
	unsigned char rgb[48];
	CelRGB(cel, 16, rgb);
	const int best = BestCodeword(rgb, dimension4, codebook4);
	// Slot 0 holds the 4x4 entry and slots 1 to 4 the 2x2 entries, so both ratings can stand side
	// by side until LowestQuad decides.
	pquad->patten[0] = static_cast<uint16_t>(best);
	unsigned char drawn[4 * 4 * 4];
	DrawRGB(codebook4[best], 4, 1, drawn);
	pquad->snr[PAT] = Snr(cel, drawn, 4);
}

// Looks up each 2x2 quarter by itself, then reassembles the four entries so that the error covers
// the whole 4x4 cel and compares directly with that of VqData4.
void codec::VqData2(const unsigned char *cel, quadcel *pquad) {
	unsigned char rgb[48];
	CelRGB(cel, 16, rgb);
	double picture[48];
	for (int q = 0; q < 4; q++) {
		unsigned char quarter[12];
		Quarter(rgb, q, quarter);
		const int best = BestCodeword(quarter, dimension2, codebook2);
		pquad->patten[1 + q] = static_cast<uint16_t>(best);
		// Back into the 4x4 picture at the quarter's place.
		const int qx = (q & 1) * 2, qy = (q >> 1) * 2;
		for (int p = 0; p < 4; p++) {
			const int x = qx + (p & 1), y = qy + (p >> 1);
			for (int c = 0; c < 3; c++) {
				picture[(y * 4 + x) * 3 + c] = codebook2[best][p * 3 + c];
			}
		}
	}
	unsigned char drawn[4 * 4 * 4];
	DrawRGB(picture, 4, 1, drawn);
	pquad->snr[CCC] = Snr(cel, drawn, 4);
}

// [SECTION] Motion

void codec::FvqData(const unsigned char *bitmap, int size, int realx, int realy, quadcel *pquad, bool clamp) {
	if (previousImage[0] == nullptr) {
		return;
	}
	for (int i = 0; i < size * size; i++) {
		luty[i] = static_cast<unsigned char>(0.587 * bitmap[i * 4 + 1] + 0.299 * bitmap[i * 4] +
											 0.114 * bitmap[i * 4 + 2]);
	}
	if (luti == nullptr) {
		pquad->snr[FCC] = NO_ERROR_YET;
		pquad->domain = 0x8080;
		return;
	}
	const NSBitmapImageRep *prev = previousImage[(whichFrame + 1) % 2];
	const int wide = prev->pixelsWide();
	const int high = prev->pixelsHigh();
	// Leaves early when not one position of the search window can hold the cel inside the
	// reference picture.
	if (realx < -8 || realy < -8 || realx - 7 + size > wide || realy - 7 + size > high) {
		pquad->snr[FCC] = NO_ERROR_YET;
		return;
	}
	long best = -1;
	int bestX = 0, bestY = 0;
	bool exact = false;
	// Tries offsets from -7 to +8 on both axes, 256 positions at most. Only a strictly smaller sum
	// replaces the best, so the first of equal matches is kept, and a perfect match ends both
	// loops.
	for (int sx = realx - 7; sx <= realx + 8 && !exact; sx++) {
		for (int sy = realy - 7; sy <= realy + 8; sy++) {
			if (sx < 0 || sy < 0 || sx + size > wide || sy + size > high) {
				continue;
			}
			long sum = 0;
			bool abandoned = false;
			for (int y = 0; y < size && !abandoned; y++) {
				const unsigned char *a = bitmap + y * size * 4;
				const unsigned char *b = PixelAt(prev, sx, sy + y);
				for (int i = 0; i < size * 4; i++) {
					const int d = a[i] - b[i];
					sum += d * d;
				}
				// Sums only grow, so a position already worse than the best can be dropped after
				// any row.
				abandoned = best >= 0 && sum > best;
			}
			if (abandoned) {
				continue;
			}
			if (best < 0 || sum < best) {
				best = sum;
				bestX = sx;
				bestY = sy;
			}
			if (sum == 0) {
				exact = true;
				break;
			}
		}
	}
	if (best >= 0) {
		// The offset is the cel's position minus the match's, biased by 128, with x in the high
		// byte. A match 3 to the right and 2 above gives 125 and 130, or 0x7D82; MakePreviousImage
		// undoes this.
		pquad->domain = static_cast<uint16_t>((realx - bestX + 128) * 256 + 128 + (realy - bestY));
		pquad->snr[FCC] = static_cast<float>(std::sqrt(static_cast<double>(best) / (size * size)));
	}
}

// [SECTION] Choosing

void codec::LowestQuad(quadcel *qtemp, int *status, float *snr, bool bweigh) {
	float best = 99999.0f;
	int choice = MOT;
	// Scans downwards with a strict comparison, so the higher-numbered choice wins a tie. A cel
	// with nothing measured thus comes out as MOT with the error 9999.
	for (int c = MOT; c >= FCC; c--) {
		if (qtemp->snr[c] < best) {
			best = qtemp->snr[c];
			choice = c;
		}
	}
	// A marked cel counts as unchanged whatever the other errors are.
	if (qtemp->mark) {
		choice = MOT;
		best = qtemp->snr[MOT];
	}
	*status = choice;
	*snr = best;
}

// Estimates the bytes for the current choices, leaving out cels that are inactive or 16 wide. Two
// cels of 10 and 34 bits give 44 / 8 = 5, plus 2, so 7.
int codec::GetCurrentQuadOutputSize(const quadcel *pquad) const {
	int bits = 0;
	for (int i = 0; i < numQuadCels; i++) {
		if (pquad[i].size >= 1 && pquad[i].size <= 15 && pquad[i].status >= 0 && pquad[i].status <= DEAD) {
			bits += CHOICE_BITS[pquad[i].status];
		}
	}
	return bits / 8 + 2;
}

// Averages cel errors by area, with a 4x4 cel as the unit. One 8x8 cel with error 6 and two 4x4
// cels with error 3 give (24 + 6) / 6 = 5.
float codec::GetCurrentRMSE(const quadcel *pquad) const {
	double total = 0.0;
	int units = 0;
	for (int i = 0; i < numQuadCels; i++) {
		const quadcel &c = pquad[i];
		if (c.size == 0 || c.size == 16 || c.status == SPLIT || c.status == DEAD) {
			continue;
		}
		const int weight = c.size == 8 ? 4 : 1;
		total += c.rsnr * weight;
		units += weight;
	}
	// A frame of split and unchanged cels only has nothing to average.
	return units > 0 ? static_cast<float>(total / units) : 0.0f;
}

// Tries to replace an 8x8 cel by its four 4x4 children. lownum must index an 8x8 cel, as the
// children are taken from the four entries after it, and the codebooks must be ready. Either the
// children stay active and the parent becomes SPLIT, or they are switched off again.
void codec::AddQuad(quadcel *pquad, int lownum) {
	unsigned char cel[4 * 4 * 4];
	unsigned char same[4 * 4 * 4];
	float sum = 0.0f;
	for (int k = 1; k <= 4; k++) {
		quadcel &child = pquad[lownum + k];
		child.size = 4;
		GetData(cel, 4, child.xat, child.yat, image);
		VqData4(cel, &child);
		VqData2(cel, &child);
		if (previousImage[0] != nullptr) {
			FvqData(cel, 4, child.xat, child.yat, &child, false);
			// Compares with the slot about to be drawn over, because MOT leaves those pixels as
			// they are. The motion search above reads the other slot.
			GetData(same, 4, child.xat, child.yat, previousImage[whichFrame % 2]);
			child.snr[MOT] = Snr(cel, same, 4);
			// In the detail pass children are not newly marked, so a nearly unchanged one competes
			// by its error.
			if (ComputeMotionBlock(cel, same, 4) && !detail) {
				child.mark = true;
			}
		}
		LowestQuad(&child, &child.status, &child.rsnr, false);
		sum += child.rsnr;
	}
	quadcel &parent = pquad[lownum];
	LowestQuad(&parent, &parent.status, &parent.rsnr, false);
	const float childError = sum / 4.0f;
	bool allUnchanged = true;
	for (int k = 1; k <= 4; k++) {
		allUnchanged = allUnchanged && pquad[lownum + k].status == MOT;
	}
	// The split has to lower the error: children at 4, 6, 2 and 4 average 4, so a parent at 4 or
	// less stays whole. Four unchanged children are always folded back, since a single MOT on the
	// parent says the same.
	if (allUnchanged || childError >= parent.rsnr) {
		if (allUnchanged) {
			parent.status = MOT;
			parent.rsnr = childError;
		}
		for (int k = 1; k <= 4; k++) {
			pquad[lownum + k].size = 0;
			pquad[lownum + k].status = SPLIT;
		}
		return;
	}
	parent.status = SPLIT;
	// The zero error also tells SparseEncode's last loop that this cel is already split.
	parent.rsnr = 0.0f;
}

// [SECTION] Codebooks

void codec::RGBToYUV(const double *rgb, unsigned char *entry) {
	// An entry is four luma bytes followed by one U and one V shared by the 2x2 pixels. The sums
	// are averaged by 0.25, and 128.5 is the bias of 128 plus 0.5 for rounding. Four pixels of
	// (255, 0, 0) give luma 76, U 85 and V 256, which is clamped to 255.
	double u = 0.0, v = 0.0;
	for (int p = 0; p < 4; p++) {
		const double r = rgb[p * 3], g = rgb[p * 3 + 1], b = rgb[p * 3 + 2];
		entry[p] = ClampByte(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
		u += -0.16874 * r - 0.33126 * g + 0.5 * b;
		v += 0.5 * r - 0.41869 * g - 0.08131 * b;
	}
	entry[4] = ClampByte(0.25 * u + 128.5);
	entry[5] = ClampByte(0.25 * v + 128.5);
}

// Undoes RGBToYUV up to rounding and the shared chroma: luma 76 with U 85 and V 255 returns about
// (254, 0, 0). Clamping matters because blue would come out slightly negative here.
void codec::YUVToRGB(const unsigned char *entry, double *rgb) {
	const double u = entry[4] - 128.0, v = entry[5] - 128.0;
	for (int p = 0; p < 4; p++) {
		const double y = entry[p];
		rgb[p * 3] = std::min(255.0, std::max(0.0, y + 1.402 * v));
		rgb[p * 3 + 1] = std::min(255.0, std::max(0.0, y - 0.34414 * u - 0.71414 * v));
		rgb[p * 3 + 2] = std::min(255.0, std::max(0.0, y + 1.772 * u));
	}
}

// Obtains the frame's codebook, from a cache file or by building it, loads it into codebook2 and
// codebook4 and passes the bytes to theRoQ. It reads the errors in qStatus, so FirstEvaluation
// must have run.
void codec::Segment(int *alist, float *flist, int numElements, float rmse) {
	unsigned char codes[4096];
	memset(codes, 0, sizeof(codes));
	zxStr cacheName = theRoQ->CurrentFilename();
	cacheName += ".cb";
	common->Printf("trying %s\n", cacheName.c_str());
	void *cached = nullptr;
	const int cachedLength = fileSystem->ReadFile(cacheName.c_str(), &cached, nullptr);
	// The cache is found by the frame's file name and checked for length alone. After a change to
	// the picture or to the building code, the old file has to be removed for a new codebook to be
	// made.
	const bool reuse = cached != nullptr && cachedLength >= ROQ_CODEBOOK_BYTES;
	if (reuse) {
		memcpy(codes, cached, ROQ_CODEBOOK_BYTES);
	}
	if (cached != nullptr) {
		fileSystem->FreeFile(cached);
	}

	if (!reuse) {
		common->Printf("failed....\n");
		common->Printf("segment: making %s\n", cacheName.c_str());
		// Cleared first because ReduceVectors may fill fewer than 256 rows, and the rest would
		// otherwise keep the last frame's entries.
		for (int i = 0; i < CODEBOOK_ROWS; i++) {
			memset(codebook2[i], 0, sizeof(double) * 16);
			memset(codebook4[i], 0, sizeof(double) * 64);
		}
		// The quarters of every cel coded worse than a little, weighted by that error.
		std::vector<unsigned char> vectors4;
		std::vector<float> weights4;
		unsigned char cel[8 * 8 * 4];
		for (int i = 0; i < numQuadCels; i++) {
			const quadcel &c = qStatus[i];
			if (c.size != 8 || c.rsnr < 12.0f) {
				continue;
			}
			GetData(cel, 8, c.xat, c.yat, image);
			for (int q = 0; q < 4; q++) {
				const int qx = (q & 1) * 4, qy = (q >> 1) * 4;
				for (int y = 0; y < 4; y++) {
					for (int x = 0; x < 4; x++) {
						const unsigned char *p = cel + ((qy + y) * 8 + qx + x) * 4;
						vectors4.insert(vectors4.end(), p, p + 3);
					}
				}
				// Cels without a measured error, as on a first frame with no reference, count with
				// weight 1.
				weights4.push_back(c.rsnr == NO_ERROR_YET ? 1.0f : c.rsnr);
			}
		}
		const int count4 = static_cast<int>(weights4.size());
		common->Printf("segment: %d 4x4 cels to vq\n", count4);
		VQ(count4, dimension4, vectors4.data(), weights4.data(), codebook4, true);

		// The 2x2 codebook is derived from the 4x4 one: 256 entries of four quarters give 1024
		// vectors, all with equal weight.
		std::vector<unsigned char> vectors2(CODEBOOK_ROWS * 4 * 12);
		std::vector<float> weights2(CODEBOOK_ROWS * 4, 1.0f);
		for (int e = 0; e < CODEBOOK_ROWS; e++) {
			for (int q = 0; q < 4; q++) {
				double quarter[12];
				Quarter(codebook4[e], q, quarter);
				for (int i = 0; i < 12; i++) {
					vectors2[(e * 4 + q) * 12 + i] = ClampByte(quarter[i]);
				}
			}
		}
		common->Printf("segment: %d 2x2 cels to vq\n", CODEBOOK_ROWS * 4);
		VQ(CODEBOOK_ROWS * 4, dimension2, vectors2.data(), weights2.data(), codebook2, false);

		for (int e = 0; e < CODEBOOK_ROWS; e++) {
			RGBToYUV(codebook2[e], codes + e * 6);
		}
		// A 4x4 entry is stored as four indices into the 2x2 codebook, which therefore has to be
		// complete by now.
		for (int e = 0; e < CODEBOOK_ROWS; e++) {
			for (int q = 0; q < 4; q++) {
				double quarter[12];
				Quarter(codebook4[e], q, quarter);
				unsigned char rounded[12];
				for (int i = 0; i < 12; i++) {
					rounded[i] = ClampByte(quarter[i] + 0.5);
				}
				codes[ROQ_CODEBOOK4_OFFSET + e * 4 + q] =
					static_cast<unsigned char>(BestCodeword(rounded, dimension2, codebook2));
			}
		}
		// The file system refuses names that leave the save path, so a hostile input name
		// writes no cache.
		fileSystem->WriteFile(cacheName.c_str(), codes, ROQ_CODEBOOK_BYTES, "fs_savepath");
		common->Printf("made up %d entries\n", ROQ_CODEBOOK_BYTES);
		common->Printf("finished write\n");
	}

	// The working codebooks hold what a decoder makes of the bytes.
	for (int e = 0; e < CODEBOOK_ROWS; e++) {
		YUVToRGB(codes + e * 6, codebook2[e]);
	}
	for (int e = 0; e < CODEBOOK_ROWS; e++) {
		for (int q = 0; q < 4; q++) {
			// Takes the entries converted back just above, so the errors measured later match the
			// decoded colours rather than the original vectors.
			const double *quarter = codebook2[codes[ROQ_CODEBOOK4_OFFSET + e * 4 + q]];
			const int qx = (q & 1) * 2, qy = (q >> 1) * 2;
			for (int p = 0; p < 4; p++) {
				const int x = qx + (p & 1), y = qy + (p >> 1);
				for (int c = 0; c < 3; c++) {
					codebook4[e][(y * 4 + x) * 3 + c] = quarter[p * 3 + c];
				}
			}
		}
	}
	theRoQ->WriteCodeBook(codes);
}

void codec::VQ(int numEntries, int dimension, const unsigned char *vectors, const float *snr, double **codebook,
			   bool optimize) {
	// The one flag turns on both shortcuts of the reduction, the search window and the reuse of
	// candidates; without it each merge comes from a full search.
	ReduceVectors(numEntries, dimension, vectors, snr, codebook, optimize, optimize);
}

// Thins the vectors to at most 256 by repeatedly merging the pair that costs least. Input that
// already fits is copied row for row, and any rows beyond it are left untouched.
void codec::ReduceVectors(int numEntries, int dimension, const unsigned char *vectors, const float *snr,
						  double **codebook, bool windowed, bool reuseCandidates) {
	if (numEntries <= CODEBOOK_ROWS) {
		for (int i = 0; i < numEntries; i++) {
			for (int d = 0; d < dimension; d++) {
				codebook[i][d] = vectors[i * dimension + d];
			}
		}
		return;
	}
	const auto start = std::chrono::steady_clock::now();
	std::vector<bool> active(numEntries, true);
	std::vector<double> weight(snr, snr + numEntries);
	int numActive = numEntries;
	// Exact duplicates join the first of their kind.
	std::unordered_map<std::string, int> first;
	// The key has an explicit length, so zero bytes inside a vector do not cut it short. If this
	// step alone brings the count to 256 or fewer, no merging follows.
	for (int i = 0; i < numEntries; i++) {
		const std::string key(reinterpret_cast<const char *>(vectors + i * dimension), dimension);
		const auto found = first.emplace(key, i);
		if (!found.second) {
			active[i] = false;
			weight[found.first->second] += weight[i];
			numActive--;
		}
	}
	common->Printf("VQ: has %d entries to process\n", numActive);

	// The cost of joining two vectors: their weights times the summed distances of their
	// pixels, abandoned once past the limit.
	const auto cost = [&](int j, int i, double limit) {
		const unsigned char *a = vectors + j * dimension;
		const unsigned char *b = vectors + i * dimension;
		double sum = 0.0;
		// With weights 2 and 3 and a single pixel differing by (3, 4, 0), the sum is 5 and the
		// caller's cost is 5 * 6 = 30.
		for (int p = 0; p < dimension; p += 3) {
			const double dr = a[p] - b[p], dg = a[p + 1] - b[p + 1], db = a[p + 2] - b[p + 2];
			sum += Root(dr * dr + dg * dg + db * db);
			if (sum > limit) {
				return -1.0;
			}
		}
		return sum;
	};
	struct candidate_t {
		double cost;
		int j, i;
	};
	std::vector<candidate_t> candidates;
	const auto pass = [&]() {
		candidates.clear();
		int window = numEntries;
		// The more vectors are left, the fewer later neighbours each is compared with, which
		// bounds the time of a pass. The window counts positions in the whole list, merged ones
		// included.
		if (windowed) {
			window = numActive >= 8193 ? 32 : numActive >= 4097 ? 64 : numActive >= 2049 ? 128
				   : numActive >= 1025 ? 256 : numActive >= 513 ? 512 : numEntries;
		}
		candidate_t best = { 1e300, -1, -1 };
		for (int j = 0; j < numEntries; j++) {
			if (!active[j]) {
				continue;
			}
			const int end = window >= numEntries ? numEntries : std::min(numEntries, j + window);
			for (int i = j + 1; i < end; i++) {
				if (!active[i]) {
					continue;
				}
				const double w = weight[j] * weight[i];
				// The limit is the best cost divided by this pair's weights, because the lambda
				// compares the unweighted sum.
				const double sum = cost(j, i, best.cost / w);
				if (sum >= 0.0 && sum * w < best.cost) {
					best = { sum * w, j, i };
				}
			}
			// Records the best pair so far after each vector, so one pass leaves a list of good
			// pairs, possibly with repeats.
			if (best.j >= 0) {
				candidates.push_back(best);
			}
		}
		return best;
	};

	while (numActive > CODEBOOK_ROWS) {
		candidate_t chosen = { 1e300, -1, -1 };
		if (reuseCandidates) {
			// Pairs from the last pass are used up before another is run. Their costs are not
			// recomputed as weights grow, but a pair that lost a member is skipped.
			for (const candidate_t &c : candidates) {
				if (active[c.j] && active[c.i] && c.cost < chosen.cost) {
					chosen = c;
				}
			}
		}
		if (chosen.j < 0) {
			chosen = pass();
		}
		// The survivor keeps its own colours and takes over only the weight, so codebook rows are
		// input vectors, not averages.
		active[chosen.j] = false;
		weight[chosen.i] += weight[chosen.j];
		numActive--;
		if (numActive % 512 == 0) {
			common->Printf("VQ: has %d entries to process\n", numActive);
			UpdateScreen();
		}
	}

	int row = 0;
	int firstIndex = -1, lastIndex = -1;
	// Survivors fill the rows in input order.
	for (int i = 0; i < numEntries && row < CODEBOOK_ROWS; i++) {
		if (!active[i]) {
			continue;
		}
		if (firstIndex < 0) {
			firstIndex = i;
		}
		lastIndex = i;
		for (int d = 0; d < dimension; d++) {
			codebook[row][d] = vectors[i * dimension + d];
		}
		row++;
	}
	common->Printf("First vq = %d\n ", firstIndex);
	common->Printf("last vq = %d\n", lastIndex);
	const auto msec =
		std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
	common->Printf("VQ took %i msec\n", static_cast<int>(msec));
}

// Shell sort into descending order that moves the indices along with the values. For 100 elements
// the gaps are 40, 13, 4 and 1; the integer division by 3 steps back through the same series.
void codec::Sort(float *list, int *intIndex, int numElements) {
	int gap = 1;
	while (gap * 3 + 1 < numElements) {
		gap = gap * 3 + 1;
	}
	for (; gap > 0; gap /= 3) {
		for (int i = gap; i < numElements; i++) {
			const float value = list[i];
			const int index = intIndex[i];
			int j = i;
			while (j >= gap && list[j - gap] < value) {
				list[j] = list[j - gap];
				intIndex[j] = intIndex[j - gap];
				j -= gap;
			}
			list[j] = value;
			intIndex[j] = index;
		}
	}
}

// [SECTION] Frames

int codec::FrameBudget() const {
	// A fiftieth of the bytes saved so far is added to each frame, or taken away when slop is
	// negative: a slop of 5000 gives 100 more.
	const int extra = slop / 50;
	int budget;
	if (theRoQ->NumberOfFrames() > 2) {
		if (whichFrame == 0) {
			budget = theRoQ->FirstFrameSize() + extra;
		} else if (theRoQ->HasSound() && theRoQ->NormalFrameSize() > 6000) {
			budget = 6000 + extra;
		} else {
			budget = theRoQ->NormalFrameSize() + extra;
		}
	} else {
		budget = 57344 + extra;
	}
	if (budget > 64000) {
		budget = 64000;
	}
	// Applied last, so that after the first frame savings cannot push the budget beyond twice the
	// normal size.
	if (whichFrame > 0 && budget > 2 * theRoQ->NormalFrameSize()) {
		budget = 2 * theRoQ->NormalFrameSize();
	}
	return budget;
}

// Encodes the current picture. The order matters: the motion errors from FirstEvaluation steer the
// codebook, the codebook is needed to rate cels, and those ratings decide which cels to split.
void codec::SparseEncode() {
	image = theRoQ->CurrentImage();
	dimension2 = 12;
	dimension4 = 48;
	const bool quiet = theRoQ->IsQuiet();
	if (previousImage[0] == nullptr) {
		common->Printf("sparseEncode: sparsely encoding a %d,%d image\n", image->pixelsWide(), image->pixelsHigh());
	}
	InitImages();
	const int budget = FrameBudget();
	const bool hasPrevious = previousImage[0] != nullptr;

	FirstEvaluation();
	unsigned char cel[8 * 8 * 4];
	if (!quiet) {
		common->Printf("sparseEncode: rmse of quad0 is %f, size is %d (meant to be %d)\n", GetCurrentRMSE(qStatus),
					   GetCurrentQuadOutputSize(qStatus), budget);
	}

	std::vector<int> alist(numQuadCels > 0 ? numQuadCels : 1);
	std::vector<float> flist(alist.size());
	// Lists the active unsplit cels, worst error first. At this stage those are 8x8 cels only, and
	// children activated later are not in the list, so each entry may be given to AddQuad.
	const auto listCels = [&]() {
		int n = 0;
		for (int i = 0; i < numQuadCels; i++) {
			if (qStatus[i].size != 0 && qStatus[i].status != SPLIT) {
				alist[n] = i;
				flist[n] = qStatus[i].rsnr;
				n++;
			}
		}
		Sort(flist.data(), alist.data(), n);
		return n;
	};
	int listed = listCels();
	Segment(alist.data(), flist.data(), listed, GetCurrentRMSE(qStatus));
	common->Printf("sparseEncode: dx/dy mean is %d,%d\n", dxMean, dyMean);
	detail = false;

	int outside = 0;
	for (int i = 0; i < numQuadCels; i++) {
		quadcel &c = qStatus[i];
		// Cels that are marked or match exactly keep their first choice. Without a reference the
		// MOT error is 9999, so every 8x8 cel is rated.
		if (c.size != 8 || c.mark || !(c.snr[MOT] > 0.0f)) {
			continue;
		}
		GetData(cel, 8, c.xat, c.yat, image);
		VqData8(cel, &c);
		if (hasPrevious) {
			const auto outOfRange = [&c]() {
				// The unsigned cast turns two comparisons into one: biased offsets from 120 to 135
				// pass, while a byte of 0 becomes a huge number and fails. That happens where the
				// motion search left domain unset.
				return static_cast<unsigned>((c.domain >> 8) - 120) > 15 || static_cast<unsigned>((c.domain & 0xff) - 120) > 15;
			};
			if (outOfRange()) {
				c.snr[FCC] = NO_ERROR_YET;
				outside++;
				FvqData(cel, 8, c.xat, c.yat, &c, true);
				if (outOfRange() && c.status == FCC) {
					common->Printf("sparseEncode: something is wrong here, dx/dy is %d,%d after being clamped\n",
								   (c.domain >> 8) - 128, (c.domain & 0xff) - 128);
					common->Printf("xat:    %d\n", c.xat);
					common->Printf("yat:    %d\n", c.yat);
					common->Printf("size    %d\n", c.size);
					common->Printf("type:   %d\n", c.status);
					common->Printf("mot:    %04x\n", c.domain);
					common->Printf("motsnr: %0f\n", c.snr[FCC]);
					common->Printf("rmse:   %0f\n", c.rsnr);
					common->Error("need to go away now\n");
				}
			}
		}
		LowestQuad(&c, &c.status, &c.rsnr, false);
	}
	if (!quiet) {
		common->Printf("sparseEncode: rmse of quad0 is %f, size is %d (meant to be %d)\n", GetCurrentRMSE(qStatus),
					   GetCurrentQuadOutputSize(qStatus), budget);
		common->Printf("sparseEncode: %d outside fcc limits\n", outside);
	}

	listed = listCels();
	bool full = false;
	for (int n = 0; n < listed; n++) {
		// Checked before each split, so the result can pass the budget by the cost of the last
		// one.
		if (GetCurrentQuadOutputSize(qStatus) >= budget) {
			full = true;
			break;
		}
		const quadcel &c = qStatus[alist[n]];
		// The list is sorted, so a cel with no error means none of the later ones has any, and a
		// marked cel already lies below an error of 1.5.
		if (c.rsnr <= 0.0f || c.mark) {
			break;
		}
		AddQuad(qStatus, alist[n]);
	}
	if (!full && GetCurrentQuadOutputSize(qStatus) < budget) {
		// With bytes to spare, marked cels lose their mark and are rated like the others, up to
		// the first whose error comes out at 3 or less.
		for (int n = 0; n < listed && GetCurrentQuadOutputSize(qStatus) < budget; n++) {
			quadcel &c = qStatus[alist[n]];
			if (!c.mark) {
				continue;
			}
			c.mark = false;
			detail = false;
			GetData(cel, c.size, c.xat, c.yat, image);
			if (c.size == 8) {
				VqData8(cel, &c);
			} else {
				VqData4(cel, &c);
				VqData2(cel, &c);
			}
			if (hasPrevious) {
				FvqData(cel, c.size, c.xat, c.yat, &c, false);
			}
			LowestQuad(&c, &c.status, &c.rsnr, false);
			if (c.rsnr <= 3.0f) {
				break;
			}
		}
		// From here AddQuad no longer marks nearly unchanged children, which lets the remaining
		// bytes go into fine differences.
		detail = true;
		for (int n = 0; n < listed && GetCurrentQuadOutputSize(qStatus) < budget; n++) {
			// Parents that were split have error 0, so they are not split a second time.
			if (qStatus[alist[n]].rsnr > 0.0f && qStatus[alist[n]].size == 8) {
				AddQuad(qStatus, alist[n]);
			}
		}
	}

	const float rmse = GetCurrentRMSE(qStatus);
	const int estimate = GetCurrentQuadOutputSize(qStatus);
	common->Printf("sparseEncode: rmse of frame %d is %f, size is %d\n", whichFrame, rmse, estimate);
	// Carries the saving or overrun into later budgets: a normal size of 5000 and an estimate of
	// 4400 add 600, which is worth 12 bytes to the next frame.
	slop += (hasPrevious ? theRoQ->NormalFrameSize() : theRoQ->FirstFrameSize()) - estimate;
	if (!quiet) {
		int counts[2][7] = {};
		int activeCels = 0;
		for (int i = 0; i < numQuadCels; i++) {
			const quadcel &c = qStatus[i];
			if ((c.size == 8 || c.size == 4) && c.status >= 0 && c.status <= DEAD) {
				counts[c.size == 8 ? 0 : 1][c.status]++;
				activeCels++;
			}
		}
		for (int s = 0; s < 2; s++) {
			common->Printf("sparseEncode: for %s CCC = %d, FCC = %d, MOT = %d, SLD = %d, PAT = %d\n",
						   s == 0 ? "08x08" : "04x04", counts[s][CCC], counts[s][FCC], counts[s][MOT], counts[s][SLD],
						   counts[s][PAT]);
		}
		common->Printf("sparseEncode: average RMSE = %f, numActiveQuadCels = %d, estSize = %d, slop = %d \n", rmse,
					   activeCels, estimate, slop);
	}

	theRoQ->WriteFrame(qStatus);
	MakePreviousImage(qStatus);
	// Advances last, because drawing the reference picture still selects its slot by the old
	// value.
	whichFrame++;
}

// Resets all choices and rates the 8x8 cels by motion alone. The 16x16 cels are always split and
// the 4x4 cels start switched off with size 0 until AddQuad activates them.
void codec::FirstEvaluation() {
	unsigned char cel[8 * 8 * 4];
	unsigned char same[8 * 8 * 4];
	for (int i = 0; i < numQuadCels; i++) {
		quadcel &c = qStatus[i];
		for (float &s : c.snr) {
			s = NO_ERROR_YET;
		}
		c.mark = false;
		if (c.size == 16) {
			c.status = SPLIT;
			c.rsnr = 0.0f;
		} else if (c.size == 4) {
			c.size = 0;
			c.status = SPLIT;
		}
	}
	for (int i = 0; i < numQuadCels; i++) {
		quadcel &c = qStatus[i];
		if (c.size != 8) {
			continue;
		}
		if (previousImage[0] != nullptr) {
			GetData(cel, 8, c.xat, c.yat, image);
			// This slot holds the picture from two frames back, which is what remains visible
			// where a cel is coded as MOT.
			GetData(same, 8, c.xat, c.yat, previousImage[whichFrame % 2]);
			c.snr[MOT] = Snr(cel, same, 8);
			// An unchanged cel is settled by its mark, which saves the costly motion search.
			if (ComputeMotionBlock(cel, same, 8)) {
				c.mark = true;
			} else {
				FvqData(cel, 8, c.xat, c.yat, &c, false);
			}
		}
		LowestQuad(&c, &c.status, &c.rsnr, false);
	}
}

// Codes a frame without a codebook or splits. With no pattern rated, every 8x8 cel ends up as FCC
// or MOT, so nothing refers to codebook entries.
void codec::EncodeNothing() {
	image = theRoQ->CurrentImage();
	InitImages();
	FirstEvaluation();
	theRoQ->WriteFrame(qStatus);
	MakePreviousImage(qStatus);
	whichFrame++;
}

// Replaces both references with copies of the given picture, so that the comparison with the old
// slot and the motion search both start from it. The caller's object is not kept.
void codec::SetPreviousImage(const char *fileName, NSBitmapImageRep *nimage) {
	for (int i = 0; i < 2; i++) {
		delete previousImage[i];
		previousImage[i] = new NSBitmapImageRep(*nimage);
	}
	common->Printf("setPreviousImage:%s\n", fileName);
	common->Printf("setPreviousImage: %dx%d\n", nimage->pixelsWide(), nimage->pixelsHigh());
}

// Draws a codebook entry into the target and sets changed if a row differed. It never clears the
// flag, so one flag can gather several calls. The drawn side must be at most 16, the size of the
// local buffer, and must fit inside the target.
void codec::DrawPattern(const double *entry, int size, int x, int y, int scale, NSBitmapImageRep *target,
						bool *changed) {
	const int drawn = size * scale;
	unsigned char pixels[16 * 16 * 4];
	DrawRGB(entry, size, scale, pixels);
	for (int row = 0; row < drawn; row++) {
		unsigned char *to = PixelAt(target, x, y + row);
		const unsigned char *from = pixels + row * drawn * 4;
		if (memcmp(to, from, static_cast<size_t>(drawn) * 4) != 0) {
			*changed = true;
			memcpy(to, from, static_cast<size_t>(drawn) * 4);
		}
	}
}

// Draws the frame from its codes, as a decoder would, so that the next frame is compared with the
// coded picture and not the source. It draws into the older slot and copies motion from the newer
// one, so the two never overlap.
void codec::MakePreviousImage(quadcel *pquad) {
	const int codedWide = pixelsWide & 0xfff0;
	const int codedHigh = pixelsHigh & 0xfff0;
	for (int i = 0; i < 2; i++) {
		if (previousImage[i] == nullptr) {
			previousImage[i] = new NSBitmapImageRep(codedWide, codedHigh);
		}
	}
	NSBitmapImageRep *target = previousImage[whichFrame % 2];
	const NSBitmapImageRep *source = previousImage[(whichFrame + 1) % 2];
	memset(used2, 0, sizeof(used2));
	memset(used4, 0, sizeof(used4));
	int count2 = 0, count4 = 0;
	for (int i = 0; i < numQuadCels; i++) {
		const quadcel &c = pquad[i];
		if (c.size == 0) {
			continue;
		}
		if (c.status > MOT) {
			common->Error("bad code!!\n");
		}
		const int s = c.size;
		bool changed = false;
		switch (c.status) {
		case FCC: {
			// Removes the bias added by FvqData: 0x7D82 gives dx -3 and dy 2, so the source lies 3
			// to the right and 2 above.
			int dx = (c.domain >> 8) - 128;
			int dy = (c.domain & 0xff) - 128;
			if (pixelsWide == pixelsHigh * 4) {
				dx *= 2;
			}
			if (theRoQ->Scaleable()) {
				dx *= 2;
				dy *= 2;
			}
			// A doubled offset can reach past the picture: the copy is held inside it.
			const int sx = std::min(std::max(c.xat - dx, 0), source->pixelsWide() - s);
			const int sy = std::min(std::max(c.yat - dy, 0), source->pixelsHigh() - s);
			for (int row = 0; row < s; row++) {
				memcpy(PixelAt(target, c.xat, c.yat + row), PixelAt(source, sx, sy + row), static_cast<size_t>(s) * 4);
			}
			break;
		}
		case CCC:
			for (int q = 0; q < 4; q++) {
				const int e = c.patten[1 + q] & 0xff;
				DrawPattern(codebook2[e], 2, c.xat + (q & 1) * 2, c.yat + (q >> 1) * 2, 1, target, &changed);
				// Counts an entry the first time it is used in this frame.
				count2 += used2[e] ? 0 : 1;
				used2[e] = true;
			}
			break;
		case SLD:
		case PAT: {
			const int e = c.patten[0] & 0xff;
			DrawPattern(codebook4[e], 4, c.xat, c.yat, c.status == SLD ? 2 : 1, target, &changed);
			count4 += used4[e] ? 0 : 1;
			used4[e] = true;
			if (!changed && whichFrame != 0) {
				common->Printf(c.status == SLD ? "drawImage: SLD just changed the same thing\n"
											   : "drawImage: PAT just changed the same thing\n");
			}
			break;
		}
		default:
			// MOT keeps the pixels already in the slot, and a SPLIT cel is drawn by its children.
			break;
		}
	}
	// After the first frame both slots must show it; otherwise the second frame's MOT comparison
	// would read a picture that was never drawn.
	if (whichFrame == 0) {
		*previousImage[(whichFrame + 1) % 2] = *target;
	}
	if (!theRoQ->IsQuiet()) {
		common->Printf("drawImage: used %d 4x4 and %d 2x2 VQ cels\n", count4, count2);
	}
}
