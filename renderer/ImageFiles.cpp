// Image files: the loading entry with its extension rules and fallback, the Targa, bitmap,
// PCX and JPEG readers, the two Targa writers, cube-map face sets and the PNG writer's
// deflate hook.
//
// Index of this file
//   [SECTION] Reading helpers
//   [SECTION] Targa
//   [SECTION] Bitmap
//   [SECTION] PCX
//   [SECTION] JPEG (libjpeg) and the other formats stb_image knows
//   [SECTION] Loading entry
//   [SECTION] Targa writers
//   [SECTION] Cube maps
//   [SECTION] PNG deflate hook
//
// Every count, size and offset taken from a file is checked against the file and the
// picture before it is used; the sides are checked against MAX_IMAGE_FILE_SIZE before any
// picture is allocated.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <stb_image.h>
#include <zlib.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "zxlib/Heap.h"
#include "zxlib/Str.h"

const imageExtToLoader_t imageLoaders[4] = {
	{ "tga", LoadTGA },
	{ "jpg", LoadJPG },
	{ "pcx", LoadPCX32 },
	{ "bmp", LoadBMP },
};

//-----------------------------------------------------------------------------
// [SECTION] Reading helpers
//-----------------------------------------------------------------------------

namespace {

// The whole file, released however the reader leaves (the Targa and bitmap errors throw);
// with pic null only the timestamp is found and there is nothing to decode.
struct zxImageFileBuffer {
	byte *data = nullptr;
	int length = -1;
	zxImageFileBuffer(const char *name, byte **pic, time_t *timestamp) {
		if (!pic) {
			fileSystem->ReadFile(name, nullptr, timestamp);
			return;
		}
		*pic = nullptr;
		void *buffer = nullptr;
		length = fileSystem->ReadFile(name, &buffer, timestamp);
		data = static_cast<byte *>(buffer);
	}
	~zxImageFileBuffer() {
		if (data) {
			fileSystem->FreeFile(data);
		}
	}
	zxImageFileBuffer(const zxImageFileBuffer &) = delete;
	zxImageFileBuffer &operator=(const zxImageFileBuffer &) = delete;
};

// A picture being decoded: released unless the reader hands it out.
struct zxPicture {
	byte *data = nullptr;
	explicit zxPicture(int64_t bytes) : data(static_cast<byte *>(R_StaticAlloc(static_cast<int>(bytes)))) {}
	~zxPicture() {
		if (data) {
			R_StaticFree(data);
		}
	}
	byte *Release() {
		byte *d = data;
		data = nullptr;
		return d;
	}
	zxPicture(const zxPicture &) = delete;
	zxPicture &operator=(const zxPicture &) = delete;
};

int ReadShort(const byte *p) {
	return p[0] | (p[1] << 8);
}

uint32_t ReadLong(const byte *p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
		   (static_cast<uint32_t>(p[3]) << 24);
}

bool TooLarge(int64_t width, int64_t height) {
	return width > MAX_IMAGE_FILE_SIZE || height > MAX_IMAGE_FILE_SIZE;
}

void HandOut(byte *data, int w, int h, byte **pic, int *width, int *height) {
	*pic = data;
	if (width) {
		*width = w;
	}
	if (height) {
		*height = h;
	}
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Targa
//-----------------------------------------------------------------------------

namespace {

const int TGA_HEADER_SIZE = 18;

// One file pixel of 8 (grey), 24 or 32 bits into RGBA.
inline void TargaPixel(const byte *in, int bytesPerPixel, byte *out) {
	switch (bytesPerPixel) {
	case 1:
		out[0] = out[1] = out[2] = in[0];
		out[3] = 255;
		break;
	case 3:
		out[0] = in[2];
		out[1] = in[1];
		out[2] = in[0];
		out[3] = 255;
		break;
	default:
		out[0] = in[2];
		out[1] = in[1];
		out[2] = in[0];
		out[3] = in[3];
		break;
	}
}

// A row of uncompressed pixels. One loop per pixel size, so that the compiler can work on
// several pixels at once.
void TargaRow(const byte *in, int bytesPerPixel, byte *out, int count, bool stream) {
	switch (bytesPerPixel) {
	case 1:
		for (int i = 0; i < count; i++) {
			const uint32_t v = in[i];
			const uint32_t rgba = v | (v << 8) | (v << 16) | 0xff000000u;
			memcpy(out + 4 * i, &rgba, 4);
		}
		break;
	case 3:
		for (int i = 0; i < count; i++, in += 3) {
			const uint32_t rgba = in[2] | (in[1] << 8) | (in[0] << 16) | 0xff000000u;
			memcpy(out + 4 * i, &rgba, 4);
		}
		break;
	default: {
		int i = 0;
		if (stream) {
			// Pictures larger than the caches: stores that bypass them skip reading each
			// destination line before it is overwritten.
			for (; i < count && (reinterpret_cast<uintptr_t>(out + 4 * i) & 15) != 0; i++) {
				uint32_t v;
				memcpy(&v, in + 4 * i, 4);
				v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
				memcpy(out + 4 * i, &v, 4);
			}
			const __m128i keep = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
			const __m128i low = _mm_set1_epi32(0xff);
			for (; i + 4 <= count; i += 4) {
				const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 4 * i));
				const __m128i swapped = _mm_or_si128(_mm_and_si128(v, keep),
					_mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low), _mm_slli_epi32(_mm_and_si128(v, low), 16)));
				_mm_stream_si128(reinterpret_cast<__m128i *>(out + 4 * i), swapped);
			}
		}
		for (; i < count; i++) {
			uint32_t v;
			memcpy(&v, in + 4 * i, 4);
			// Blue and red change places.
			v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
			memcpy(out + 4 * i, &v, 4);
		}
		break;
	}
	}
}

} // namespace

void LoadTGA(const char *name, byte **pic, int *width, int *height, time_t *timestamp) {
	zxImageFileBuffer file(name, pic, timestamp);
	if (!file.data) {
		return;
	}
	if (file.length < TGA_HEADER_SIZE) {
		common->Error("LoadTGA( %s ): incomplete file\n", name);
	}
	const byte *header = file.data;
	const int idLength = header[0];
	const int colormapType = header[1];
	const int imageType = header[2];
	const int columns = ReadShort(header + 12);
	const int rows = ReadShort(header + 14);
	const int pixelSize = header[16];
	const int attributes = header[17];

	if (imageType != 2 && imageType != 10 && imageType != 3) {
		common->Error("LoadTGA( %s ): Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n", name);
	}
	if (colormapType != 0) {
		common->Error("LoadTGA( %s ): colormaps not supported\n", name);
	}
	if ((imageType == 2 || imageType == 10) && pixelSize != 32 && pixelSize != 24) {
		common->Error("LoadTGA( %s ): Only 32 or 24 bit images supported (no colormaps)\n", name);
	}
	if (pixelSize != 8 && pixelSize != 24 && pixelSize != 32) {
		common->Error("LoadTGA( %s ): illegal pixel_size '%d'\n", name, pixelSize);
	}
	if (TooLarge(columns, rows)) {
		common->Error("LoadTGA( %s ): %i x %i is larger than %i pixels a side\n", name, columns, rows, MAX_IMAGE_FILE_SIZE);
	}
	const int bytesPerPixel = pixelSize / 8;
	const int64_t numPixels = static_cast<int64_t>(columns) * rows;
	const int64_t dataLength = static_cast<int64_t>(file.length) - TGA_HEADER_SIZE - idLength;
	// Run-length packets cover at most 128 pixels each: a file too short even for that is
	// refused before the picture is allocated.
	const int64_t leastData = imageType == 10 ? (numPixels + 127) / 128 * (1 + bytesPerPixel) : numPixels * bytesPerPixel;
	if (dataLength < leastData) {
		common->Error("LoadTGA( %s ): incomplete file\n", name);
	}

	zxPicture picture(numPixels * 4);
	const byte *in = file.data + TGA_HEADER_SIZE + idLength;
	const byte *end = file.data + file.length;
	if (imageType == 2 || imageType == 3) {
		// The first row of the file is the bottom row.
		const bool stream = numPixels * 4 >= (4 << 20);
		for (int row = rows - 1; row >= 0; row--, in += columns * bytesPerPixel) {
			TargaRow(in, bytesPerPixel, picture.data + static_cast<int64_t>(row) * columns * 4, columns, stream);
		}
		if (stream) {
			_mm_sfence();
		}
	} else if (numPixels > 0) {
		// Packets may run across the end of a row; decoding ends after the top row.
		int row = rows - 1;
		int column = 0;
		byte *out = picture.data + static_cast<int64_t>(row) * columns * 4;
		while (row >= 0) {
			if (in >= end) {
				common->Error("LoadTGA( %s ): incomplete file\n", name);
			}
			const int packetHeader = *in++;
			const int count = (packetHeader & 0x7f) + 1;
			const bool runLength = (packetHeader & 0x80) != 0;
			byte pixel[4];
			for (int i = 0; i < count && row >= 0; i++) {
				if (i == 0 || !runLength) {
					if (end - in < bytesPerPixel) {
						common->Error("LoadTGA( %s ): incomplete file\n", name);
					}
					TargaPixel(in, bytesPerPixel, pixel);
					in += bytesPerPixel;
				}
				memcpy(out, pixel, 4);
				out += 4;
				if (++column == columns) {
					column = 0;
					if (--row >= 0) {
						out = picture.data + static_cast<int64_t>(row) * columns * 4;
					}
				}
			}
		}
	}
	// Bit 5: the first row in the file is the top row.
	if (attributes & 0x20) {
		R_VerticalFlip(picture.data, columns, rows);
	}
	HandOut(picture.Release(), columns, rows, pic, width, height);
}

//-----------------------------------------------------------------------------
// [SECTION] Bitmap
//-----------------------------------------------------------------------------

namespace {
const int BMP_FILE_HEADER_SIZE = 14;
const int BMP_HEADER_SIZE = 54;
} // namespace

void LoadBMP(const char *name, byte **pic, int *width, int *height, time_t *timestamp) {
	zxImageFileBuffer file(name, pic, timestamp);
	if (!file.data) {
		return;
	}
	const byte *b = file.data;
	if (file.length < 2 || b[0] != 'B' || b[1] != 'M') {
		common->Error("LoadBMP: only Windows-style BMP files supported (%s)\n", name);
	}
	if (file.length < BMP_HEADER_SIZE) {
		common->Error("LoadBMP: incomplete header (%s)\n", name);
	}
	const uint32_t fileSize = ReadLong(b + 2);
	const uint32_t dataOffset = ReadLong(b + 10);
	const uint32_t headerSize = ReadLong(b + 14);
	const int32_t columns = static_cast<int32_t>(ReadLong(b + 18));
	const int32_t signedRows = static_cast<int32_t>(ReadLong(b + 22));
	const int bitsPerPixel = ReadShort(b + 28);
	const uint32_t compression = ReadLong(b + 30);

	if (fileSize != static_cast<uint32_t>(file.length)) {
		common->Error("LoadBMP: header size does not match file size (%u vs. %d) (%s)\n", fileSize, file.length, name);
	}
	if (compression != 0) {
		common->Error("LoadBMP: only uncompressed BMP files supported (%s)\n", name);
	}
	if (bitsPerPixel < 8) {
		common->Error("LoadBMP: monochrome and 4-bit BMP files not supported (%s)\n", name);
	}
	if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
		common->Error("LoadBMP: illegal pixel_size '%d' in file '%s'\n", bitsPerPixel, name);
	}
	// A negative height is a top-down file.
	const bool topDown = signedRows < 0;
	const int64_t rows = topDown ? -static_cast<int64_t>(signedRows) : signedRows;
	if (columns < 0 || TooLarge(columns, rows)) {
		common->Error("LoadBMP: bad size %i x %lld (%s)\n", columns, static_cast<long long>(rows), name);
	}
	// Rows are padded to four bytes; the pixels start where the header says.
	const int64_t rowBytes = (static_cast<int64_t>(columns) * bitsPerPixel + 31) / 32 * 4;
	if (static_cast<int64_t>(dataOffset) + rowBytes * rows > file.length) {
		common->Error("LoadBMP: pixel data past the end of the file (%s)\n", name);
	}

	// The palette follows the header, whatever its size; entries the file does not hold
	// are black.
	byte palette[1024] = {};
	if (bitsPerPixel == 8) {
		const int64_t paletteStart = static_cast<int64_t>(BMP_FILE_HEADER_SIZE) + headerSize;
		int64_t paletteBytes = static_cast<int64_t>(dataOffset) - paletteStart;
		if (paletteBytes > file.length - paletteStart) {
			paletteBytes = file.length - paletteStart;
		}
		if (paletteBytes > static_cast<int64_t>(sizeof(palette))) {
			paletteBytes = sizeof(palette);
		}
		if (paletteBytes > 0) {
			memcpy(palette, b + paletteStart, static_cast<size_t>(paletteBytes));
		}
	}

	zxPicture picture(static_cast<int64_t>(columns) * rows * 4);
	for (int64_t fileRow = 0; fileRow < rows; fileRow++) {
		const byte *in = b + dataOffset + fileRow * rowBytes;
		const int64_t row = topDown ? fileRow : rows - 1 - fileRow;
		byte *out = picture.data + row * columns * 4;
		for (int column = 0; column < columns; column++, out += 4) {
			switch (bitsPerPixel) {
			case 8: {
				const byte *entry = palette + 4 * in[0];
				out[0] = entry[2];
				out[1] = entry[1];
				out[2] = entry[0];
				out[3] = 255;
				in += 1;
				break;
			}
			case 16: {
				const int v = ReadShort(in);
				out[0] = static_cast<byte>(((v >> 10) & 0x1f) << 3);
				out[1] = static_cast<byte>(((v >> 5) & 0x1f) << 3);
				out[2] = static_cast<byte>((v & 0x1f) << 3);
				out[3] = 255;
				in += 2;
				break;
			}
			case 24:
				out[0] = in[2];
				out[1] = in[1];
				out[2] = in[0];
				out[3] = 255;
				in += 3;
				break;
			default:
				out[0] = in[2];
				out[1] = in[1];
				out[2] = in[0];
				out[3] = in[3];
				in += 4;
				break;
			}
		}
	}
	HandOut(picture.Release(), columns, static_cast<int>(rows), pic, width, height);
}

//-----------------------------------------------------------------------------
// [SECTION] PCX
//-----------------------------------------------------------------------------

namespace {
const int PCX_HEADER_SIZE = 128;
const int PCX_PALETTE_SIZE = 768;
} // namespace

void LoadPCX32(const char *name, byte **pic, int *width, int *height, time_t *timestamp) {
	zxImageFileBuffer file(name, pic, timestamp);
	if (!file.data) {
		return;
	}
	// A short file still names its sizes in the message, as far as it holds them.
	byte header[PCX_HEADER_SIZE] = {};
	memcpy(header, file.data, static_cast<size_t>(file.length < PCX_HEADER_SIZE ? file.length : PCX_HEADER_SIZE));
	const int xmax = ReadShort(header + 8);
	const int ymax = ReadShort(header + 10);
	const int colorPlanes = header[65];
	// One plane only: a three-plane file's "palette" would be pixels.
	if (header[0] != 0x0a || header[1] != 5 || header[2] != 1 || header[3] != 8 || xmax >= 1024 || ymax >= 1024 ||
		colorPlanes != 1 || file.length < PCX_HEADER_SIZE + PCX_PALETTE_SIZE) {
		common->Printf("Bad pcx file %s (%i x %i) (%i x %i)\n", name, xmax + 1, ymax + 1, xmax, ymax);
		return;
	}
	const int columns = xmax + 1;
	const int rows = ymax + 1;
	const byte *palette = file.data + file.length - PCX_PALETTE_SIZE;
	const byte *raw = file.data + PCX_HEADER_SIZE;
	const byte *end = file.data + file.length;

	zxPicture picture(static_cast<int64_t>(columns) * rows * 4);
	for (int y = 0; y < rows; y++) {
		byte *out = picture.data + y * columns * 4;
		for (int x = 0; x < columns;) {
			if (raw >= end) {
				common->Printf("PCX file %s was malformed", name);
				return;
			}
			int dataByte = *raw++;
			int runLength = 1;
			if ((dataByte & 0xc0) == 0xc0) {
				runLength = dataByte & 0x3f;
				if (raw >= end) {
					common->Printf("PCX file %s was malformed", name);
					return;
				}
				dataByte = *raw++;
			}
			// A run past the end of a row would be overwritten by the next row; past the
			// end of the picture it is no picture.
			if (x + runLength > columns) {
				if (y == rows - 1) {
					common->Printf("PCX file %s was malformed", name);
					return;
				}
				runLength = columns - x;
			}
			const byte *entry = palette + 3 * dataByte;
			for (; runLength > 0; runLength--, x++) {
				byte *p = out + x * 4;
				p[0] = entry[0];
				p[1] = entry[1];
				p[2] = entry[2];
				p[3] = 255;
			}
		}
	}
	HandOut(picture.Release(), columns, rows, pic, width, height);
}

//-----------------------------------------------------------------------------
// [SECTION] JPEG (libjpeg) and the other formats stb_image knows
//-----------------------------------------------------------------------------

namespace {

const char JPG_TOO_LARGE[] = "picture larger than 16384 pixels a side";
const char JPG_TOO_SHORT[] = "file too short for the picture it claims";
const char PNM_16_BIT[] = "16-bit PNM pictures are not read";
// The most pixels one byte of any format stb_image reads can stand for: deflate's 1032:1 at
// one bit a pixel. stb_image fills what a cut file lacks, so a few bytes claiming a huge
// picture would otherwise be decoded (and resampled) in full.
const int64_t MAX_PIXELS_PER_FILE_BYTE = 1032 * 8 + 128;

// The decoder's whole state lives here, in the caller's frame, so that nothing the
// decoding function changes is a local of the frame libjpeg's error exit jumps back to.
struct zxJpegDecoder {
	jpeg_decompress_struct info = {};
	jpeg_error_mgr errors = {};
	jmp_buf jump;
	const char *name = nullptr;
	byte *picture = nullptr;
	char message[JMSG_LENGTH_MAX] = {};
};

zxJpegDecoder &DecoderOf(j_common_ptr info) {
	// errors is handed to libjpeg as the object's error manager; the decoder holds both.
	return *reinterpret_cast<zxJpegDecoder *>(reinterpret_cast<char *>(info->err) - offsetof(zxJpegDecoder, errors));
}

// libjpeg's default would print and exit(); a fault here ends only this file's decode.
[[noreturn]] void JpegErrorExit(j_common_ptr info) {
	zxJpegDecoder &decoder = DecoderOf(info);
	info->err->format_message(info, decoder.message);
	longjmp(decoder.jump, 1);
}

// Warnings about corrupt data (level -1) go to the developer console, only the first of a
// file as libjpeg itself does; trace messages are dropped.
void JpegMessage(j_common_ptr info, int level) {
	if (level >= 0 || info->err->num_warnings++ > 0) {
		return;
	}
	char text[JMSG_LENGTH_MAX];
	info->err->format_message(info, text);
	common->DPrintf("LoadJPG( %s ): %s\n", DecoderOf(info).name, text);
}

// Adobe CMYK, as stored (inverted): red is cyan times black, and so on.
void CmykRowToRgba(byte *row, JDIMENSION columns) {
	for (JDIMENSION x = 0; x < columns; x++) {
		byte *p = row + x * 4;
		const int k = p[3];
		for (int c = 0; c < 3; c++) {
			const int t = p[c] * k + 128;
			p[c] = static_cast<byte>((t + (t >> 8)) >> 8);
		}
		p[3] = 255;
	}
}

// JPEG data into RGBA pictures of the renderer's allocator. False with the reason in
// decoder.message, nothing left allocated.
bool DecodeJpeg(zxJpegDecoder &decoder, const byte *data, int length) {
	jpeg_decompress_struct &info = decoder.info;
	info.err = jpeg_std_error(&decoder.errors);
	decoder.errors.error_exit = JpegErrorExit;
	decoder.errors.emit_message = JpegMessage;
	if (setjmp(decoder.jump)) {
		jpeg_destroy_decompress(&info);
		R_StaticFree(decoder.picture);
		decoder.picture = nullptr;
		return false;
	}
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
	jpeg_read_header(&info, TRUE);
	if (TooLarge(info.image_width, info.image_height)) {
		snprintf(decoder.message, sizeof(decoder.message), "%s", JPG_TOO_LARGE);
		jpeg_destroy_decompress(&info);
		return false;
	}
	// libjpeg converts everything but CMYK to RGBA itself.
	const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
	info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
	jpeg_start_decompress(&info);
	const size_t stride = static_cast<size_t>(info.output_width) * 4;
	decoder.picture = static_cast<byte *>(R_StaticAlloc(static_cast<int>(stride * info.output_height)));
	while (info.output_scanline < info.output_height) {
		JSAMPROW row = decoder.picture + stride * info.output_scanline;
		jpeg_read_scanlines(&info, &row, 1);
		if (cmyk) {
			CmykRowToRgba(row, info.output_width);
		}
	}
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);
	return true;
}

// Data stb_image would take for JPEG: the start-of-image marker first, after any FF fill
// bytes. All of it goes to libjpeg (which wants the marker at the very start), never to
// stb's JPEG decoder, which is not safe on malformed files.
bool IsJpegData(const byte *data, int length) {
	int i = 0;
	while (i < length && data[i] == 0xff) {
		i++;
	}
	return i > 0 && i < length && data[i] == 0xd8;
}

// Binary PNM, grey or colour. This stb_image keeps a 16-bit one's samples in the file's byte
// order, so on this machine it would take each sample's low byte for its high one, and asked
// for four components it reads twice the buffer it widened: such files are refused.
bool IsPnmData(const byte *data, int length) {
	return length >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6');
}

} // namespace

void LoadJPG(const char *name, byte **pic, int *width, int *height, time_t *timestamp) {
	if (pic) {
		*pic = nullptr;
	}
	zxFile *f = fileSystem->OpenFileRead(name);
	if (!f) {
		if (timestamp) {
			*timestamp = FILE_NOT_FOUND_TIMESTAMP;
		}
		return;
	}
	if (timestamp) {
		*timestamp = f->Timestamp();
	}
	if (!pic) {
		fileSystem->CloseFile(f);
		return;
	}
	const int length = f->Length();
	byte *buffer = static_cast<byte *>(Mem_ClearedAlloc(length > 0 ? length : 1));
	const int got = length > 0 ? f->Read(buffer, length) : 0;
	fileSystem->CloseFile(f);

	if (got > 0 && IsJpegData(buffer, got)) {
		zxJpegDecoder decoder;
		decoder.name = name;
		const bool decoded = DecodeJpeg(decoder, buffer, got);
		Mem_Free(buffer);
		if (!decoded) {
			common->Warning("stb_image was unable to load JPG %s : %s\n", name, decoder.message);
			return;
		}
		HandOut(decoder.picture, static_cast<int>(decoder.info.output_width), static_cast<int>(decoder.info.output_height),
				pic, width, height);
		return;
	}
	int w = 0;
	int h = 0;
	int components = 0;
	// Asked first, so that a file claiming a huge picture is refused before stb_image
	// allocates for it.
	if (got > 0 && stbi_info_from_memory(buffer, got, &w, &h, &components)) {
		const char *refused = nullptr;
		if (TooLarge(w, h)) {
			refused = JPG_TOO_LARGE;
		} else if (static_cast<int64_t>(w) * h > static_cast<int64_t>(got) * MAX_PIXELS_PER_FILE_BYTE) {
			refused = JPG_TOO_SHORT;
		}
		if (refused != nullptr) {
			Mem_Free(buffer);
			common->Warning("stb_image was unable to load JPG %s : %s\n", name, refused);
			return;
		}
	}
	if (IsPnmData(buffer, got) && stbi_is_16_bit_from_memory(buffer, got)) {
		Mem_Free(buffer);
		common->Warning("stb_image was unable to load JPG %s : %s\n", name, PNM_16_BIT);
		return;
	}
	stbi_uc *decoded = got > 0 ? stbi_load_from_memory(buffer, got, &w, &h, &components, 4) : nullptr;
	Mem_Free(buffer);
	if (!decoded) {
		common->Warning("stb_image was unable to load JPG %s : %s\n", name,
						got > 0 ? stbi_failure_reason() : "empty file");
		return;
	}
	const int64_t bytes = static_cast<int64_t>(w) * h * 4;
	byte *out = static_cast<byte *>(R_StaticAlloc(static_cast<int>(bytes)));
	memcpy(out, decoded, static_cast<size_t>(bytes));
	stbi_image_free(decoded);
	HandOut(out, w, h, pic, width, height);
}

//-----------------------------------------------------------------------------
// [SECTION] Loading entry
//-----------------------------------------------------------------------------

namespace {
// Whether a reader's answer ends the search: pixels, or for a timestamp query a file.
bool Found(byte **pic, const time_t *timestamp) {
	return pic ? *pic != nullptr : (timestamp && *timestamp != FILE_NOT_FOUND_TIMESTAMP);
}

int NextPowerOfTwo(int n) {
	int p = 1;
	while (p < n) {
		p <<= 1;
	}
	return p;
}
} // namespace

void R_LoadImage(const char *cname, byte **pic, int *width, int *height, time_t *timestamp, bool makePowerOf2) {
	if (pic) {
		*pic = nullptr;
	}
	if (timestamp) {
		*timestamp = FILE_NOT_FOUND_TIMESTAMP;
	}
	if (width) {
		*width = 0;
	}
	if (height) {
		*height = 0;
	}
	zxStr name = cname;
	name.DefaultFileExtension(".tga");
	if (name.Length() < 5) {
		return;
	}
	name.ToLower();
	zxStr ext;
	name.ExtractFileExtension(ext);

	const imageExtToLoader_t *loader = nullptr;
	for (const imageExtToLoader_t &l : imageLoaders) {
		if (!ext.Icmp(l.ext)) {
			loader = &l;
			break;
		}
	}
	if (!loader) {
		return;
	}
	int w = 0;
	int h = 0;
	loader->load(name.c_str(), pic, &w, &h, timestamp);
	if (!Found(pic, timestamp)) {
		// The same picture may have been saved in another format.
		for (const imageExtToLoader_t &l : imageLoaders) {
			zxStr other = name;
			other.SetFileExtension(l.ext);
			l.load(other.c_str(), pic, &w, &h, timestamp);
			if (Found(pic, timestamp)) {
				break;
			}
		}
	}
	if (!pic || !*pic) {
		return;
	}
	if (w <= 0 || h <= 0) {
		R_StaticFree(*pic);
		*pic = nullptr;
		return;
	}

	if (makePowerOf2) {
		int scaledWidth = NextPowerOfTwo(w);
		int scaledHeight = NextPowerOfTwo(h);
		if ((scaledWidth != w || scaledHeight != h) && zxImageManager::image_roundDown.GetBool()) {
			if (scaledWidth > w) {
				scaledWidth >>= 1;
			}
			if (scaledHeight > h) {
				scaledHeight >>= 1;
			}
		}
		if (scaledWidth != w || scaledHeight != h) {
			int madeWidth = scaledWidth;
			int madeHeight = scaledHeight;
			byte *resampled = R_ResampleTexture(*pic, w, h, madeWidth, madeHeight);
			if (madeWidth != scaledWidth || madeHeight != scaledHeight) {
				common->Warning("Texture '%s' didn't have power-of-two size *and* was too big, scaled from %dx%d to %dx%d",
								name.c_str(), w, h, madeWidth, madeHeight);
			}
			R_StaticFree(*pic);
			*pic = resampled;
			w = madeWidth;
			h = madeHeight;
		}
	}
	if (width) {
		*width = w;
	}
	if (height) {
		*height = h;
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Targa writers
//-----------------------------------------------------------------------------

namespace {
const int TGA_MAX_SIDE = 65535;

void TargaHeader(byte *header, int width, int height, bool flipVertical) {
	memset(header, 0, TGA_HEADER_SIZE);
	header[12] = static_cast<byte>(width & 255);
	header[13] = static_cast<byte>(width >> 8);
	header[14] = static_cast<byte>(height & 255);
	header[15] = static_cast<byte>(height >> 8);
	// Bit 5: the first row is the top row; a flipped buffer starts at the bottom.
	header[17] = flipVertical ? 0 : 0x20;
}

// The header holds 16-bit sides: anything larger would be written as a different size.
// The whole file is one buffer, whose size is an int.
bool StorableSides(const char *filename, int width, int height) {
	if (width < 0 || height < 0 || width > TGA_MAX_SIDE || height > TGA_MAX_SIDE ||
		static_cast<int64_t>(width) * height * 4 + TGA_HEADER_SIZE + 768 > INT32_MAX) {
		common->Warning("Targa file %s cannot hold %i x %i pixels", filename, width, height);
		return false;
	}
	return true;
}
} // namespace

void R_WriteTGA(const char *filename, const byte *data, int width, int height, bool flipVertical, const char *basePath) {
	if (!StorableSides(filename, width, height)) {
		return;
	}
	const int64_t size = TGA_HEADER_SIZE + static_cast<int64_t>(width) * height * 4;
	byte *buffer = static_cast<byte *>(R_StaticAlloc(static_cast<int>(size)));
	TargaHeader(buffer, width, height, flipVertical);
	buffer[2] = 2;
	buffer[16] = 32;
	byte *out = buffer + TGA_HEADER_SIZE;
	for (int64_t i = 0; i < static_cast<int64_t>(width) * height; i++, out += 4, data += 4) {
		out[0] = data[2];
		out[1] = data[1];
		out[2] = data[0];
		out[3] = data[3];
	}
	fileSystem->WriteFile(filename, buffer, static_cast<int>(size), basePath);
	R_StaticFree(buffer);
}

void R_WritePalTGA(const char *filename, const byte *data, const byte *palette, int width, int height, bool flipVertical) {
	if (!StorableSides(filename, width, height)) {
		return;
	}
	const int64_t size = TGA_HEADER_SIZE + 768 + static_cast<int64_t>(width) * height;
	byte *buffer = static_cast<byte *>(R_StaticAlloc(static_cast<int>(size)));
	TargaHeader(buffer, width, height, flipVertical);
	buffer[1] = 1;   // colour map
	buffer[2] = 1;   // colour-mapped image
	buffer[5] = 0;   // 256 entries
	buffer[6] = 1;
	buffer[7] = 24;  // of 24 bits
	buffer[16] = 8;
	byte *out = buffer + TGA_HEADER_SIZE;
	for (int i = 0; i < 256; i++, out += 3) {
		out[0] = palette[i * 3 + 2];
		out[1] = palette[i * 3 + 1];
		out[2] = palette[i * 3 + 0];
	}
	memcpy(out, data, static_cast<size_t>(width) * height);
	fileSystem->WriteFile(filename, buffer, static_cast<int>(size));
	R_StaticFree(buffer);
}

//-----------------------------------------------------------------------------
// [SECTION] Cube maps
//-----------------------------------------------------------------------------

namespace {
const char *const cameraFaces[6] = { "_forward.tga", "_back.tga", "_left.tga", "_right.tga", "_up.tga", "_down.tga" };
const char *const cameraAltFaces[6] = { "_right.tga", "_left.tga", "_front.tga", "_back.tga", "_up.tga", "_down.tga" };
const char *const cameraSourceFaces[6] = { "bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga" };
const char *const nativeFaces[6] = { "_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga" };

void ReleaseFaces(byte *pics[6]) {
	if (!pics) {
		return;
	}
	for (int i = 0; i < 6; i++) {
		if (pics[i]) {
			R_StaticFree(pics[i]);
			pics[i] = nullptr;
		}
	}
}

// Camera faces into the cube-map orientation.
void OrientCameraFaces(cubeFiles_t extensions, byte *pics[6], int size) {
	R_RotatePic(pics[0], size);
	R_RotatePic(pics[1], size);
	R_HorizontalFlip(pics[1], size, size);
	R_VerticalFlip(pics[1], size, size);
	R_VerticalFlip(pics[2], size, size);
	R_HorizontalFlip(pics[3], size, size);
	if (extensions == CF_CAMERA) {
		R_RotatePic(pics[4], size);
		R_RotatePic(pics[5], size);
	} else {
		// Two exchanges in a row leave the face as it was.
		R_RotatePic(pics[4], size);
		R_RotatePic(pics[4], size);
		R_VerticalFlip(pics[4], size, size);
		R_HorizontalFlip(pics[5], size, size);
	}
}
} // namespace

bool R_LoadCubeImages(const char *imgName, cubeFiles_t extensions, byte *pics[6], int *outSize, time_t *timestamp) {
	const char *const *sides;
	switch (extensions) {
	case CF_CAMERA: sides = cameraFaces; break;
	case CF_CAMERA_ALT: sides = cameraAltFaces; break;
	case CF_CAMERA_SOURCE: sides = cameraSourceFaces; break;
	default: sides = nativeFaces; break;
	}
	if (pics) {
		for (int i = 0; i < 6; i++) {
			pics[i] = nullptr;
		}
	}
	if (timestamp) {
		*timestamp = 0;
	}
	int size = 0;
	for (int i = 0; i < 6; i++) {
		char fullName[256];
		// A cut name would load some other file.
		if (snprintf(fullName, sizeof(fullName), "%s%s", imgName, sides[i]) >= static_cast<int>(sizeof(fullName))) {
			common->Warning("Cube map name '%s' is too long", imgName);
			ReleaseFaces(pics);
			if (timestamp) {
				*timestamp = 0;
			}
			return false;
		}
		int width = 0;
		int height = 0;
		time_t thisTime = 0;
		try {
			R_LoadImageProgram(fullName, pics ? &pics[i] : nullptr, &width, &height, &thisTime);
		} catch (...) {
			// A reader's error leaves through here: the faces already loaded go with it.
			ReleaseFaces(pics);
			throw;
		}
		if (width != height || (i > 0 && width != size)) {
			common->Warning("Mismatched sizes on cube map '%s'", imgName);
			ReleaseFaces(pics);
			if (timestamp) {
				*timestamp = 0;
			}
			return false;
		}
		size = width;
		if (timestamp && thisTime > *timestamp) {
			*timestamp = thisTime;
		}
	}
	if (pics && pics[0] && (extensions == CF_CAMERA || extensions == CF_CAMERA_ALT || extensions == CF_CAMERA_SOURCE)) {
		OrientCameraFaces(extensions, pics, size);
	}
	if (outSize) {
		*outSize = size;
	}
	return true;
}

//-----------------------------------------------------------------------------
// [SECTION] PNG deflate hook
//-----------------------------------------------------------------------------

unsigned char *compress_for_stbiw(unsigned char *data, int data_len, int *out_len, int quality) {
	if (data_len < 0) {
		return nullptr;
	}
	uLongf length = compressBound(static_cast<uLong>(data_len));
	unsigned char *out = static_cast<unsigned char *>(malloc(length));
	if (!out) {
		return nullptr;
	}
	if (compress2(out, &length, data, static_cast<uLong>(data_len), quality) != Z_OK) {
		free(out);
		return nullptr;
	}
	*out_len = static_cast<int>(length);
	return out;
}
