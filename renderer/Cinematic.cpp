// RoQ cinematics and the sound window.
//
// Index of this file
//   [SECTION] Colour tables
//   [SECTION] The RoQ cinematic object
//   [SECTION] Opening, closing and timing
//   [SECTION] Reading chunks
//   [SECTION] Quad info, codebooks and frames
//   [SECTION] Sound window
//
// A RoQ stream is a file header (identifier 0x1084, frame rate at byte 6) followed by
// chunks of an 8-byte header (identifier, 24-bit payload size, 16-bit argument) and a
// payload. Frames are vector-quantised: a codebook chunk defines 2x2 and 4x4 cells, a VQ
// chunk fills the frame's 8x8 and 4x4 blocks from the cells or by motion from the other of
// the two frame buffers. Everything read from the file is checked before it is used: a
// chunk that does not fit its payload or reaches outside the frame ends the video with a
// warning.

#include "renderer/Cinematic.h"

#include <cstring>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"

//-----------------------------------------------------------------------------
// [SECTION] Colour tables
//-----------------------------------------------------------------------------

namespace {

int ROQ_YY_tab[256];
int ROQ_UB_tab[256];
int ROQ_UG_tab[256];
int ROQ_VG_tab[256];
int ROQ_VR_tab[256];
bool roqTablesBuilt = false;

// Single-precision throughout: the tables are part of the picture a stream decodes to.
void RoQ_BuildTables() {
	for (int i = 0; i < 256; i++) {
		const float x = static_cast<float>(2 * i - 255);
		ROQ_UB_tab[i] = static_cast<int>(x * 57.204f + 32.0f);
		ROQ_VR_tab[i] = static_cast<int>(x * 45.364f + 32.0f);
		ROQ_UG_tab[i] = static_cast<int>(x * -11.51248f);
		ROQ_VG_tab[i] = static_cast<int>(x * -23.35248f + 32.0f);
		ROQ_YY_tab[i] = (i << 6) | (i >> 2);
	}
	roqTablesBuilt = true;
}

inline unsigned int ClampColor(int sum) {
	const int c = sum >> 6;
	return c < 0 ? 0u : (c > 255 ? 255u : static_cast<unsigned int>(c));
}

} // namespace

unsigned int yuv_to_rgb24(int y, int u, int v) {
	const int YY = ROQ_YY_tab[y & 255];
	const unsigned int r = ClampColor(YY + ROQ_VR_tab[v & 255]);
	const unsigned int g = ClampColor(YY + ROQ_UG_tab[u & 255] + ROQ_VG_tab[v & 255]);
	const unsigned int b = ClampColor(YY + ROQ_UB_tab[u & 255]);
	return r | (g << 8) | (b << 16);
}

const int *RoQ_ColorTable(int which) {
	static const int *const tables[5] = { ROQ_YY_tab, ROQ_UB_tab, ROQ_UG_tab, ROQ_VG_tab, ROQ_VR_tab };
	return which >= 0 && which < 5 ? tables[which] : nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] The RoQ cinematic object
//-----------------------------------------------------------------------------

namespace {

const unsigned int ROQ_FILE = 0x1084;
const unsigned int ROQ_QUAD_INFO = 0x1001;
const unsigned int ROQ_CODEBOOK = 0x1002;
const unsigned int ROQ_QUAD_VQ = 0x1011;
const unsigned int ROQ_QUAD_JPEG = 0x1012;
const unsigned int ROQ_QUAD_HANG = 0x1013;
const unsigned int ZA_SOUND_MONO = 0x1020;
const unsigned int ZA_SOUND_STEREO = 0x1021;
const unsigned int ROQ_PACKET = 0x1030;

const int DEFAULT_CIN_WIDTH = 512;
const int DEFAULT_CIN_HEIGHT = 512;
const int MAX_ROQ_CHUNK = 65536;
const int CHUNK_HEADER = 8;
// The block lists of a frame: five entries per 8x8 block. Larger frames are refused at
// their quad-info chunk, which keeps the frame buffers of a stream bounded.
const int MAX_QUAD_ENTRIES = 32768;

// One listed block of the frame: where it starts in a frame buffer and its position.
struct roqBlock_t {
	int offset; // bytes from the start of a frame buffer
	int x, y;
};

class zxCinematicLocal : public zxCinematic {
public:
	zxCinematicLocal();
	~zxCinematicLocal() override;

	bool InitFromFile(const char *qpath, bool looping) override;
	int AnimationLength() override { return animationLength; }
	cinData_t ImageForTime(int milliseconds) override;
	void Close() override;
	void ResetTime(int time) override;

private:
	void RoQ_init();
	void RoQReset();
	void RoQInterrupt();
	void RoQShutdown();
	// RoQPlayed is where the pending chunk's payload ends. A payload that ends exactly at
	// the end of the file is whole: only one that runs past it ends (or rewinds) the
	// stream, so that the last frame of a video is shown too.
	bool StreamEnded();
	void ReadChunkHeader(const byte *header);
	bool ChunkHeaderIsBad();
	// False ends the video: the chunk did not fit what it describes.
	bool ProcessChunk(const byte *payload, int payloadSize);
	bool DecodeQuadInfo(const byte *payload, int payloadSize);
	bool DecodeCodeBook(const byte *payload, int payloadSize);
	bool DecodeQuadVQ(const byte *payload, int payloadSize);
	void EndStream(const char *why);

	zxStr fileName;
	int CIN_WIDTH, CIN_HEIGHT;
	zxFile *iFile;
	cinStatus_t status;
	int tfps;
	int RoQPlayed;
	int ROQSize;
	unsigned int RoQFrameSize;
	int numQuads;
	int samplesPerLine, samplesPerPixel;
	unsigned int roq_id;
	int screenDelta;
	byte *buf;
	unsigned int xsize, ysize, maxsize, minsize;
	int roq_flags;
	int roqF0, roqF1;
	int roqFPS;
	int drawX, drawY;
	int animationLength;
	int startTime;
	float frameRate;
	byte *image;
	int imageBytes; // size of the allocation behind image
	bool looping, dirty, inMemory;
	bool half, smootheddouble;

	// The listed blocks of the frame in decoding order: each 8x8 block followed by its
	// four 4x4 blocks.
	std::vector<roqBlock_t> qStatus;
	// This cinematic's own codebooks: 2x2 cells (4 pixels), 4x4 cells (16 pixels) and the
	// 4x4 cells drawn doubled (64 pixels).
	unsigned int vq2[256 * 4];
	unsigned int vq4[256 * 16];
	unsigned int vq8[256 * 64];
	// The pending chunk's payload and the header after it.
	byte file[MAX_ROQ_CHUNK + CHUNK_HEADER];
	// Bytes of file holding what the last read asked for.
	int fileBytes;
	// Where in file the pending chunk's payload starts.
	int framePos;
};

zxCinematicLocal::zxCinematicLocal() {
	CIN_WIDTH = DEFAULT_CIN_WIDTH;
	CIN_HEIGHT = DEFAULT_CIN_HEIGHT;
	iFile = nullptr;
	status = FMV_EOF;
	tfps = 0;
	RoQPlayed = 0;
	ROQSize = 0;
	RoQFrameSize = 0;
	numQuads = -1;
	samplesPerLine = 0;
	samplesPerPixel = 4;
	roq_id = 0;
	screenDelta = 0;
	buf = nullptr;
	xsize = ysize = maxsize = minsize = 0;
	roq_flags = 0;
	roqF0 = roqF1 = 0;
	roqFPS = 0;
	drawX = drawY = 0;
	animationLength = 100000;
	startTime = 0;
	frameRate = 0.0f;
	image = nullptr;
	imageBytes = 0;
	looping = dirty = inMemory = false;
	half = smootheddouble = false;
	memset(vq2, 0, sizeof(vq2));
	memset(vq4, 0, sizeof(vq4));
	memset(vq8, 0, sizeof(vq8));
	memset(file, 0, sizeof(file));
	fileBytes = 0;
	framePos = 0;
}

zxCinematicLocal::~zxCinematicLocal() {
	Close();
}

} // namespace

void zxCinematic::InitCinematic() {
	RoQ_BuildTables();
}

// The tables are constant, so they stay valid for cinematics that outlive the renderer.
void zxCinematic::ShutdownCinematic() {
}

zxCinematic *zxCinematic::Alloc() {
	// A material may be parsed before the render system starts.
	if (!roqTablesBuilt) {
		RoQ_BuildTables();
	}
	return new zxCinematicLocal;
}

zxCinematic::~zxCinematic() {
}

bool zxCinematic::InitFromFile(const char *qpath, bool looping) {
	return false;
}

int zxCinematic::AnimationLength() {
	return 0;
}

cinData_t zxCinematic::ImageForTime(int milliseconds) {
	cinData_t c = {};
	return c;
}

void zxCinematic::Close() {
}

void zxCinematic::ResetTime(int time) {
}

//-----------------------------------------------------------------------------
// [SECTION] Opening, closing and timing
//-----------------------------------------------------------------------------

namespace {

bool zxCinematicLocal::InitFromFile(const char *qpath, bool amilooping) {
	Close();
	inMemory = false;
	animationLength = 100000;

	if (strchr(qpath, '/') == nullptr && strchr(qpath, '\\') == nullptr) {
		fileName = va("video/%s", qpath);
	} else {
		fileName = qpath;
	}
	iFile = fileSystem->OpenFileRead(fileName.c_str());
	if (!iFile) {
		fileName.Clear();
		return false;
	}

	ROQSize = iFile->Length();
	looping = amilooping;
	samplesPerPixel = 4;
	CIN_WIDTH = DEFAULT_CIN_WIDTH;
	CIN_HEIGHT = DEFAULT_CIN_HEIGHT;
	startTime = 0;
	buf = nullptr;

	memset(file, 0, 16);
	iFile->Read(file, 16);
	const int rate = file[6];
	frameRate = rate == 32 ? 31.25f : static_cast<float>(rate);

	const unsigned int id = file[0] | (file[1] << 8);
	if (id == ROQ_FILE) {
		RoQ_init();
		// A first chunk over the limit has already ended the stream.
		if (status != FMV_EOF) {
			status = FMV_PLAY;
			ImageForTime(0);
			if (status == FMV_PLAY || status == FMV_LOOPED) {
				status = looping ? FMV_PLAY : FMV_IDLE;
			}
		}
		return true;
	}

	RoQShutdown();
	return false;
}

void zxCinematicLocal::RoQ_init() {
	RoQPlayed = 24;
	numQuads = -1;
	roqFPS = file[6] | (file[7] << 8);
	if (roqFPS == 0) {
		roqFPS = 30;
	}
	status = FMV_PLAY;
	inMemory = false;
	ReadChunkHeader(file + 8);
	if (ChunkHeaderIsBad()) {
		status = FMV_EOF;
	}
}

void zxCinematicLocal::ReadChunkHeader(const byte *header) {
	roq_id = header[0] | (header[1] << 8);
	RoQFrameSize = header[2] | (header[3] << 8) | (header[4] << 16);
	roq_flags = header[6] | (header[7] << 8);
	roqF0 = static_cast<signed char>(header[7]);
	roqF1 = static_cast<signed char>(header[6]);
}

bool zxCinematicLocal::ChunkHeaderIsBad() {
	if (RoQFrameSize > static_cast<unsigned int>(MAX_ROQ_CHUNK) || roq_id == ROQ_FILE) {
		common->DPrintf("roq_size>65536||roq_id==0x1084\n");
		// Nothing of the chunk may be read.
		RoQFrameSize = 0;
		return true;
	}
	return false;
}

void zxCinematicLocal::RoQReset() {
	if (!iFile) {
		status = FMV_EOF;
		return;
	}
	iFile->Rewind();
	memset(file, 0, 16);
	iFile->Read(file, 16);
	RoQ_init();
	if (status != FMV_EOF) {
		status = FMV_LOOPED;
	}
}

void zxCinematicLocal::RoQShutdown() {
	status = FMV_IDLE;
	if (iFile) {
		fileSystem->CloseFile(iFile);
		iFile = nullptr;
	}
	fileName.Clear();
}

void zxCinematicLocal::Close() {
	if (image) {
		R_StaticFree(image);
		image = nullptr;
		imageBytes = 0;
		buf = nullptr;
	}
	// A video that stopped before its first frame still holds its file.
	if (iFile || status != FMV_IDLE) {
		RoQShutdown();
	}
	qStatus.clear();
}

void zxCinematicLocal::ResetTime(int time) {
	startTime = backEnd.viewDef ? static_cast<int>(1000 * backEnd.viewDef->floatTime) : -1;
	status = FMV_PLAY;
}

cinData_t zxCinematicLocal::ImageForTime(int thisTime) {
	cinData_t cinData = {};
	if (r_skipROQ.GetInteger() != 0 || status == FMV_IDLE || status == FMV_EOF) {
		return cinData;
	}
	// Played after a failed open or a close: there is no stream to rewind.
	if (!iFile) {
		status = FMV_EOF;
		return cinData;
	}
	if (thisTime < 0) {
		thisTime = 0;
	}

	if (startTime == -1) {
		RoQReset();
		startTime = thisTime;
	} else if (buf == nullptr) {
		startTime = thisTime;
	}

	tfps = static_cast<int>(static_cast<float>(thisTime - startTime) * frameRate / 1000.0f);
	if (tfps < 0) {
		tfps = 0;
	}

	if (tfps < numQuads) {
		RoQReset();
		buf = nullptr;
		status = FMV_PLAY;
	}
	if (buf == nullptr) {
		while (buf == nullptr && status == FMV_PLAY) {
			RoQInterrupt();
		}
	} else {
		while (tfps != numQuads && status == FMV_PLAY) {
			RoQInterrupt();
		}
	}

	if (status == FMV_LOOPED) {
		status = FMV_PLAY;
		while (buf == nullptr && status == FMV_PLAY) {
			RoQInterrupt();
		}
		startTime = thisTime;
	}

	if (status == FMV_EOF) {
		if (looping) {
			RoQReset();
			buf = nullptr;
			if (status == FMV_LOOPED) {
				status = FMV_PLAY;
			}
			while (buf == nullptr && status == FMV_PLAY) {
				RoQInterrupt();
			}
			startTime = thisTime;
		} else {
			status = FMV_IDLE;
		}
	}

	cinData.imageWidth = CIN_WIDTH;
	cinData.imageHeight = CIN_HEIGHT;
	cinData.image = buf;
	cinData.status = status;
	return cinData;
}

//-----------------------------------------------------------------------------
// [SECTION] Reading chunks
//-----------------------------------------------------------------------------

void zxCinematicLocal::EndStream(const char *why) {
	common->Warning("%s: %s", fileName.c_str(), why);
	status = FMV_EOF;
}

bool zxCinematicLocal::StreamEnded() {
	if (RoQPlayed <= ROQSize) {
		return false;
	}
	if (looping) {
		RoQReset();
	} else {
		status = FMV_EOF;
	}
	return true;
}

void zxCinematicLocal::RoQInterrupt() {
	if (!iFile) {
		status = FMV_EOF;
		return;
	}
	// The pending chunk's payload and the header after it; bytes past the end of the file
	// read as zero, so the header there is an unknown chunk that ends the stream.
	fileBytes = static_cast<int>(RoQFrameSize) + CHUNK_HEADER;
	const int got = iFile->Read(file, fileBytes);
	if (got < fileBytes) {
		memset(file + (got > 0 ? got : 0), 0, static_cast<size_t>(fileBytes - (got > 0 ? got : 0)));
	}
	framePos = 0;

	if (StreamEnded()) {
		return;
	}

	for (;;) {
		if (!ProcessChunk(file + framePos, static_cast<int>(RoQFrameSize))) {
			return;
		}
		if (StreamEnded()) {
			return;
		}

		// The next header follows the payload; a packet or a hang chunk has made the payload
		// size 0, so that it is read from the start of their own payload.
		const int headerPos = framePos + static_cast<int>(RoQFrameSize);
		if (headerPos + CHUNK_HEADER > fileBytes) {
			EndStream("chunk header outside the bytes read");
			return;
		}
		ReadChunkHeader(file + headerPos);
		if (ChunkHeaderIsBad()) {
			status = FMV_EOF;
			if (looping) {
				RoQReset();
			}
			return;
		}

		if (inMemory && status != FMV_EOF) {
			inMemory = false;
			// The chunk's payload must already be in the buffer.
			framePos = headerPos + CHUNK_HEADER;
			if (framePos + static_cast<int>(RoQFrameSize) > fileBytes) {
				EndStream("packed chunk larger than its packet");
				return;
			}
			continue;
		}
		break;
	}
	RoQPlayed += static_cast<int>(RoQFrameSize) + CHUNK_HEADER;
}

bool zxCinematicLocal::ProcessChunk(const byte *payload, int payloadSize) {
	switch (roq_id) {
	case ROQ_QUAD_VQ:
		if (!DecodeQuadVQ(payload, payloadSize)) {
			return false;
		}
		break;
	case ROQ_CODEBOOK:
		if (!DecodeCodeBook(payload, payloadSize)) {
			return false;
		}
		break;
	case ZA_SOUND_MONO:
	case ZA_SOUND_STEREO:
		break;
	case ROQ_QUAD_INFO:
		if (numQuads == -1) {
			if (!DecodeQuadInfo(payload, payloadSize)) {
				return false;
			}
		}
		if (numQuads != 1) {
			numQuads = 0;
		}
		break;
	case ROQ_PACKET:
		inMemory = roq_flags != 0;
		RoQFrameSize = 0;
		break;
	case ROQ_QUAD_HANG:
		RoQFrameSize = 0;
		break;
	case ROQ_QUAD_JPEG:
		if (buf == nullptr) {
			common->Warning("%s: JPEG frames are not supported", fileName.c_str());
			if (image) {
				memcpy(image + screenDelta, image, static_cast<size_t>(screenDelta));
			}
			numQuads++;
		}
		break;
	default:
		// Unknown identifiers, ROQ_QUAD (0x1000) among them, end the stream.
		status = FMV_EOF;
		break;
	}
	return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Quad info, codebooks and frames
//-----------------------------------------------------------------------------

bool zxCinematicLocal::DecodeQuadInfo(const byte *payload, int payloadSize) {
	if (payloadSize < 8) {
		EndStream("quad-info chunk too short");
		return false;
	}
	xsize = payload[0] | (payload[1] << 8);
	ysize = payload[2] | (payload[3] << 8);
	maxsize = payload[4] | (payload[5] << 8);
	minsize = payload[6] | (payload[7] << 8);
	const long long pixels = static_cast<long long>(xsize) * ysize;
	if (xsize == 0 || ysize == 0 || pixels / 16 + pixels / 64 > MAX_QUAD_ENTRIES) {
		EndStream(va("unsupported picture size %u x %u", xsize, ysize));
		return false;
	}

	CIN_WIDTH = static_cast<int>(xsize);
	CIN_HEIGHT = static_cast<int>(ysize);
	samplesPerLine = CIN_WIDTH * samplesPerPixel;
	screenDelta = samplesPerLine * CIN_HEIGHT;
	// The buffers live until Close; a stream that changes size on a rewind gets new ones.
	if (image && imageBytes != 2 * screenDelta) {
		R_StaticFree(image);
		image = nullptr;
		buf = nullptr;
	}
	if (!image) {
		imageBytes = 2 * screenDelta;
		image = static_cast<byte *>(R_ClearedStaticAlloc(imageBytes));
	}
	half = false;
	smootheddouble = false;
	drawX = CIN_WIDTH;
	drawY = CIN_HEIGHT;

	// Macroblocks of 16x16 in rows; each 8x8 block in reading order, then its four 4x4
	// blocks; only blocks wholly inside the frame are listed.
	qStatus.clear();
	for (int my = 0; my < CIN_HEIGHT; my += 16) {
		for (int mx = 0; mx < CIN_WIDTH; mx += 16) {
			for (int b = 0; b < 4; b++) {
				const int bx = mx + (b & 1) * 8;
				const int by = my + (b >> 1) * 8;
				if (bx + 8 > CIN_WIDTH || by + 8 > CIN_HEIGHT) {
					continue;
				}
				qStatus.push_back(roqBlock_t{ by * samplesPerLine + bx * 4, bx, by });
				for (int s = 0; s < 4; s++) {
					const int sx = bx + (s & 1) * 4;
					const int sy = by + (s >> 1) * 4;
					qStatus.push_back(roqBlock_t{ sy * samplesPerLine + sx * 4, sx, sy });
				}
			}
		}
	}
	return true;
}

bool zxCinematicLocal::DecodeCodeBook(const byte *payload, int payloadSize) {
	int two, four;
	if (roq_flags == 0) {
		two = 256;
		four = 256;
	} else {
		two = (roq_flags >> 8) & 255;
		if (two == 0) {
			two = 256;
		}
		four = roq_flags & 255;
	}
	if (two * 6 + four * 4 > payloadSize) {
		EndStream("codebook larger than its chunk");
		return false;
	}

	const byte *in = payload;
	for (int i = 0; i < two; i++, in += 6) {
		unsigned int *cell = vq2 + i * 4;
		for (int p = 0; p < 4; p++) {
			cell[p] = yuv_to_rgb24(in[p], in[4], in[5]);
		}
	}
	for (int i = 0; i < four; i++, in += 4) {
		unsigned int *cell4 = vq4 + i * 16;
		unsigned int *cell8 = vq8 + i * 64;
		for (int q = 0; q < 4; q++) {
			const unsigned int *src = vq2 + in[q] * 4;
			const int qx = (q & 1) * 2;
			const int qy = (q >> 1) * 2;
			for (int p = 0; p < 4; p++) {
				const int x = qx + (p & 1);
				const int y = qy + (p >> 1);
				cell4[y * 4 + x] = src[p];
				unsigned int *d = cell8 + (y * 2) * 8 + x * 2;
				d[0] = d[1] = d[8] = d[9] = src[p];
			}
		}
	}
	return true;
}

namespace {

// Copies a size x size block of pixels between frame buffers with rows of pitch bytes.
inline void CopyBlock(byte *dst, const byte *src, int size, int pitch) {
	for (int r = 0; r < size; r++) {
		memcpy(dst + r * pitch, src + r * pitch, static_cast<size_t>(size) * 4);
	}
}

inline void BlitCell(byte *dst, const unsigned int *cell, int size, int pitch) {
	for (int r = 0; r < size; r++) {
		memcpy(dst + r * pitch, cell + r * size, static_cast<size_t>(size) * 4);
	}
}

} // namespace

bool zxCinematicLocal::DecodeQuadVQ(const byte *payload, int payloadSize) {
	if (!image || qStatus.empty()) {
		EndStream("frame before the quad-info chunk");
		return false;
	}
	byte *const target = image + (numQuads & 1) * screenDelta;
	const byte *const previous = image + ((numQuads & 1) ^ 1) * screenDelta;

	// Motion is taken from the other buffer, displaced by the chunk's mean motion; twice as
	// far for pictures four times as wide as high.
	const int step = (static_cast<int>(xsize) == 4 * static_cast<int>(ysize)) ? 2 : 1;
	const byte *in = payload;
	const byte *const end = payload + payloadSize;
	unsigned int codeWord = 0;
	int codesLeft = 0;
	bool overrun = false;

	auto nextCode = [&]() -> int {
		if (codesLeft == 0) {
			if (end - in < 2) {
				overrun = true;
				return 0;
			}
			codeWord = in[0] | (in[1] << 8);
			in += 2;
			codesLeft = 8;
		}
		codesLeft--;
		return (codeWord >> (codesLeft * 2)) & 3;
	};
	auto nextByte = [&]() -> int {
		if (in >= end) {
			overrun = true;
			return 0;
		}
		return *in++;
	};
	// False when the source block leaves the frame.
	auto move = [&](const roqBlock_t &block, int motion, int size) -> bool {
		const int sx = block.x - ((motion >> 4) + roqF0 - 8) * step;
		const int sy = block.y - ((motion & 15) + roqF1 - 8) * step;
		if (sx < 0 || sy < 0 || sx + size > CIN_WIDTH || sy + size > CIN_HEIGHT) {
			return false;
		}
		CopyBlock(target + block.offset, previous + sy * samplesPerLine + sx * 4, size, samplesPerLine);
		return true;
	};

	const int numBlocks = static_cast<int>(qStatus.size()) / 5;
	for (int i = 0; i < numBlocks; i++) {
		const roqBlock_t *blocks = &qStatus[static_cast<size_t>(i) * 5];
		const int code = nextCode();
		if (code == 1) {
			const int motion = nextByte();
			if (!overrun && !move(blocks[0], motion, 8)) {
				EndStream("motion outside the frame");
				return false;
			}
		} else if (code == 2) {
			const int c = nextByte();
			if (!overrun) {
				BlitCell(target + blocks[0].offset, vq8 + c * 64, 8, samplesPerLine);
			}
		} else if (code == 3) {
			for (int s = 1; s <= 4 && !overrun; s++) {
				const roqBlock_t &sub = blocks[s];
				const int subCode = nextCode();
				if (subCode == 1) {
					const int motion = nextByte();
					if (!overrun && !move(sub, motion, 4)) {
						EndStream("motion outside the frame");
						return false;
					}
				} else if (subCode == 2) {
					const int c = nextByte();
					if (!overrun) {
						BlitCell(target + sub.offset, vq4 + c * 16, 4, samplesPerLine);
					}
				} else if (subCode == 3) {
					int cells[4];
					for (int q = 0; q < 4; q++) {
						cells[q] = nextByte();
					}
					if (!overrun) {
						for (int q = 0; q < 4; q++) {
							const int off = sub.offset + (q >> 1) * 2 * samplesPerLine + (q & 1) * 8;
							BlitCell(target + off, vq2 + cells[q] * 4, 2, samplesPerLine);
						}
					}
				}
			}
		}
		if (overrun) {
			EndStream("frame larger than its chunk");
			return false;
		}
	}

	buf = target;
	if (numQuads == 0) {
		memcpy(image + screenDelta, image, static_cast<size_t>(screenDelta));
	}
	numQuads++;
	dirty = true;
	return true;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Sound window
//-----------------------------------------------------------------------------

bool zxSndWindow::InitFromFile(const char *qpath, bool looping) {
	showWaveform = zxStr::Icmp(qpath, "waveform") == 0;
	return true;
}

cinData_t zxSndWindow::ImageForTime(int milliseconds) {
	if (!soundSystem) {
		cinData_t c = {};
		return c;
	}
	return soundSystem->ImageForTime(milliseconds, showWaveform);
}

int zxSndWindow::AnimationLength() {
	return -1;
}
