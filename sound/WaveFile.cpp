// The wave file reader: RIFF WAVE files of 16-bit PCM, and Ogg Vorbis files, which win
// whenever a file of the same name with ".ogg" exists.

#include <climits>
#include <cstring>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "sound/SoundLocal.h"
#include "sys/Sys.h"

namespace {
// Opens one sound for reading, checks its headers by hand, fills a waveformatex_t and then hands
// out bytes through Read. Open picks the route: ReadMMIO walks the RIFF chunks and notes where the
// data lies in mseekBase and mdataBytes, while OpenOGG loads the whole file and passes it through
// Vorbis_CheckHeader before stb_vorbis sees it. A non-null ogg makes Read decode; otherwise Read
// copies raw bytes from mhmmio, which serves both WAVE data and, with real-time decoding, the
// compressed file. Open must succeed before Read or Seek, and the decoder is called under
// zxVorbisLock.
uint32_t LittleLong(const unsigned char *p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
		   (static_cast<uint32_t>(p[3]) << 24);
}

// Built byte by byte, so p needs no alignment: the bytes 44 AC give 0xAC44, which is 44100.
uint16_t LittleShort(const unsigned char *p) {
	return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
} // namespace

// [SECTION] Ogg Vorbis checks

const char *Vorbis_ErrorText(int code) {
	// The error texts drop the enum prefix, the same spelling Vorbis_CheckHeader puts into why, so
	// a warning reads alike whichever of the two refused the file.
	switch (code) {
	case VORBIS__no_error:
		return "No Error";
	case VORBIS_need_more_data:
		return "need_more_data";
	case VORBIS_invalid_api_mixing:
		return "invalid_api_mixing";
	case VORBIS_outofmem:
		return "outofmem";
	case VORBIS_feature_not_supported:
		return "feature_not_supported";
	case VORBIS_too_many_channels:
		return "too_many_channels";
	case VORBIS_file_open_failure:
		return "file_open_failure";
	case VORBIS_seek_without_length:
		return "seek_without_length";
	case VORBIS_unexpected_eof:
		return "unexpected_eof";
	case VORBIS_seek_invalid:
		return "seek_invalid";
	case VORBIS_invalid_setup:
		return "invalid_setup";
	case VORBIS_invalid_stream:
		return "invalid_stream";
	case VORBIS_missing_capture_pattern:
		return "missing_capture_pattern";
	case VORBIS_invalid_stream_structure_version:
		return "invalid_stream_structure_version";
	case VORBIS_continued_packet_flag_invalid:
		return "continued_packet_flag_invalid";
	case VORBIS_incorrect_stream_serial_number:
		return "incorrect_stream_serial_number";
	case VORBIS_invalid_first_page:
		return "invalid_first_page";
	case VORBIS_bad_packet_type:
		return "bad_packet_type";
	case VORBIS_cant_find_last_page:
		return "cant_find_last_page";
	case VORBIS_seek_failed:
		return "seek_failed";
	case VORBIS_ogg_skeleton_not_supported:
		return "ogg_skeleton_not_supported";
	default:
		return "Unknown Error!";
	}
}

// Walks the first Ogg page, the identification packet and the comment packet, and stops at the
// first broken rule. On false, why points to a string literal that nobody frees; on true it is
// left untouched.
bool Vorbis_CheckHeader(const unsigned char *data, int length, int maxChannels, const char **why) {
	// The first page: capture pattern, version 0, a first page that continues nothing.
	if (length < 27 || memcmp(data, "OggS", 4) != 0) {
		*why = "missing_capture_pattern";
		return false;
	}
	if (data[4] != 0) {
		*why = "invalid_stream_structure_version";
		return false;
	}
	// Bit 0x02 marks the first page of a stream and must be set; bit 0x01 marks a packet continued
	// from an earlier page and must be clear.
	if ((data[5] & 0x02) == 0 || (data[5] & 0x01) != 0) {
		*why = "invalid_first_page";
		return false;
	}
	// Byte 26 counts the segment sizes that follow the 27-byte page header, one byte each; the
	// page body starts after them.
	const int segments = data[26];
	if (length < 27 + segments) {
		*why = "unexpected_eof";
		return false;
	}
	// A packet is the sum of its segment sizes up to and including the first one below 255: sizes
	// 255 and 10 make 265 bytes, and a plain identification packet is the single size 30.
	int packetLength = 0;
	for (int i = 0; i < segments; i++) {
		packetLength += data[27 + i];
		if (data[27 + i] < 255) {
			break;
		}
	}
	const unsigned char *packet = data + 27 + segments;
	// The declared size and the bytes really present are tested apart, because the fields below
	// are read up to packet[29].
	if (packetLength < 30 || length - (27 + segments) < 30) {
		*why = "invalid_first_page";
		return false;
	}
	// The identification header.
	if (packet[0] != 1 || memcmp(packet + 1, "vorbis", 6) != 0) {
		*why = "bad_packet_type";
		return false;
	}
	const int channels = packet[11];
	const uint32_t rate = LittleLong(packet + 12);
	// The two block sizes are powers of two packed in one byte: 0xB8 gives exponents 8 and 11, so
	// 256 and 2048 values. Exponents 6 to 13 are accepted, the short block no longer than the long
	// one.
	const int block0 = packet[28] & 15;
	const int block1 = packet[28] >> 4;
	if (LittleLong(packet + 7) != 0 || channels < 1 || channels > maxChannels || rate < 1 || rate > MAX_SOUND_RATE ||
		block0 < 6 || block0 > 13 || block1 < 6 || block1 > 13 || block0 > block1 || (packet[29] & 1) == 0) {
		*why = channels > maxChannels ? "too_many_channels" : "invalid_setup";
		return false;
	}
	// The comment header, which the decoder copies without checking its lengths against
	// the packet: it must be whole and its texts must lie inside it.
	int firstPage = 27 + segments;
	// Adds the sizes of all segments, not just those of the first packet, so that firstPage lands
	// on the header of the second page.
	for (int i = 0; i < segments; i++) {
		firstPage += data[27 + i];
	}
	std::vector<unsigned char> comments;
	if (!Vorbis_ReadPacket(data, length, firstPage, comments)) {
		*why = "unexpected_eof";
		return false;
	}
	// Starts behind the packet type byte and the six letters of "vorbis".
	size_t at = 7;
	// Steps over bytes only if they lie inside the packet. The subtraction relies on at never
	// passing the end, which holds because the size test below comes before the first call.
	const auto take = [&](uint32_t bytes) {
		if (comments.size() - at < bytes) {
			return false;
		}
		at += bytes;
		return true;
	};
	// 11 bytes are the 7 of the prefix plus a 4-byte length, so the first LittleLong below has its
	// bytes.
	if (comments.size() < 11 || comments[0] != 3 || memcmp(comments.data() + 1, "vorbis", 6) != 0) {
		*why = "invalid_setup";
		return false;
	}
	bool whole = take(LittleLong(comments.data() + at) + 4u) && take(4);
	const uint32_t count = whole ? LittleLong(comments.data() + at - 4) : 0;
	// Each text is a 4-byte length and its characters; once take(4) succeeds, the length sits at
	// at - 4. A huge count cannot run long, since each round uses up at least 4 bytes or ends the
	// loop.
	for (uint32_t i = 0; whole && i < count; i++) {
		whole = take(4) && take(LittleLong(comments.data() + at - 4));
	}
	if (!whole) {
		*why = "invalid_setup";
		return false;
	}
	return true;
}

// Gathers one packet that starts at the page at offset and may run over several pages. True only
// once a segment shorter than 255 ends it; on false, packet may hold a partial copy.
bool Vorbis_ReadPacket(const unsigned char *data, int length, int offset, std::vector<unsigned char> &packet) {
	packet.clear();
	// A packet of at most this many bytes, over the pages from offset on.
	const size_t MAX_HEADER_PACKET = 128 * 1024;
	while (offset >= 0 && length - offset >= 27) {
		const unsigned char *page = data + offset;
		if (memcmp(page, "OggS", 4) != 0) {
			return false;
		}
		const int segments = page[26];
		if (length - offset < 27 + segments) {
			return false;
		}
		const unsigned char *body = page + 27 + segments;
		for (int i = 0; i < segments; i++) {
			const int bytes = page[27 + i];
			// Both limits are tested before the copy, so packet never grows past 131072 bytes.
			if (body + bytes > data + length || packet.size() + bytes > MAX_HEADER_PACKET) {
				return false;
			}
			packet.insert(packet.end(), body, body + bytes);
			body += bytes;
			// A packet of 300 bytes is stored as 255 and 45; one of exactly 510 as 255, 255 and 0,
			// so the zero size also ends a packet.
			if (bytes < 255) {
				return true;
			}
		}
		// No segment ended the packet on this page, so it goes on at the next page header.
		offset = static_cast<int>(body - data);
	}
	return false;
}

// [SECTION] Opening

zxWaveFile::~zxWaveFile() {
	Close();
}

// Returns 0 or -1. Once the ".ogg" name is found its result is final: a broken Ogg file does not
// fall back to the WAVE file.
int zxWaveFile::Open(const char *strFileName, waveformatex_t *pwfx) {
	Reset();
	zxStr oggName = strFileName;
	oggName.SetFileExtension(".ogg");
	if (fileSystem->ReadFile(oggName.c_str(), nullptr) != -1) {
		return OpenOGG(oggName.c_str(), pwfx);
	}

	mpwfx = {};
	mhmmio = fileSystem->OpenFileRead(strFileName);
	if (!mhmmio) {
		mdwSize = 0;
		return -1;
	}
	if (mhmmio->Length() <= 0 || ReadMMIO() != 0) {
		Close();
		return -1;
	}
	mfileTime = mhmmio->Timestamp();
	if (ResetFile() != 0) {
		Close();
		return -1;
	}
	// mdwSize counts 16-bit values over all channels and mMemSize counts bytes: 88200 data bytes
	// are 44100 values.
	mdwSize = mdataBytes / 2;
	mMemSize = mdataBytes;
	if (pwfx) {
		*pwfx = mpwfx;
	}
	return 0;
}

// Close lets go of the file and the decoder but keeps the sizes and isOgg, so a reused object has
// to clear them here.
void zxWaveFile::Reset() {
	Close();
	mdwSize = 0;
	mMemSize = 0;
	mseekBase = 0;
	mdataBytes = 0;
	isOgg = false;
}

int zxWaveFile::ReadMMIO() {
	const int fileLength = mhmmio->Length();
	unsigned char header[20];
	if (mhmmio->Read(header, 20) != 20 || memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0) {
		return -1;
	}
	// "fmt " is the first chunk.
	if (memcmp(header + 12, "fmt ", 4) != 0) {
		return -1;
	}
	const uint32_t fmtSize = LittleLong(header + 16);
	// The read of 20 bytes has succeeded, so fileLength - 20 is not negative when it is cast to
	// unsigned.
	if (fmtSize < 16 || fmtSize > static_cast<uint32_t>(fileLength - 20)) {
		return -1;
	}
	unsigned char format[16];
	if (mhmmio->Read(format, 16) != 16) {
		return -1;
	}
	mpwfx.wFormatTag = LittleShort(format + 0);
	mpwfx.nChannels = LittleShort(format + 2);
	mpwfx.nSamplesPerSec = LittleLong(format + 4);
	mpwfx.nAvgBytesPerSec = LittleLong(format + 8);
	mpwfx.nBlockAlign = LittleShort(format + 12);
	mpwfx.wBitsPerSample = LittleShort(format + 14);
	mpwfx.cbSize = 0;
	if (mpwfx.wFormatTag != WAVE_FORMAT_TAG_PCM || mpwfx.wBitsPerSample != 16 || mpwfx.nChannels == 0 ||
		mpwfx.nSamplesPerSec < 1 || mpwfx.nSamplesPerSec > static_cast<uint32_t>(MAX_SOUND_RATE)) {
		return -1;
	}
	// The chunks after "fmt ", by their sizes (padded to even), up to "data".
	int64_t position = 20 + static_cast<int64_t>(fmtSize) + (fmtSize & 1);
	// With a 16-byte format the walk starts at 36, with 18 bytes at 38. The position is 64-bit, as
	// a chunk size may be close to 4 GiB and would overflow an int.
	while (position + 8 <= fileLength) {
		unsigned char chunk[8];
		if (mhmmio->Seek(static_cast<long>(position), FS_SEEK_SET) != 0 || mhmmio->Read(chunk, 8) != 8) {
			return -1;
		}
		const uint32_t size = LittleLong(chunk + 4);
		position += 8;
		if (memcmp(chunk, "data", 4) == 0) {
			// A truncated file plays what it holds, in whole frames.
			int64_t bytes = size;
			if (bytes > fileLength - position) {
				bytes = fileLength - position;
			}
			const int frame = 2 * mpwfx.nChannels;
			// Stereo has 4-byte frames, so 1003 remaining bytes become 1000.
			bytes -= bytes % frame;
			if (bytes <= 0) {
				return -1;
			}
			mdataBytes = static_cast<uint32_t>(bytes);
			mseekBase = static_cast<uint32_t>(position);
			return 0;
		}
		position += static_cast<int64_t>(size) + (size & 1);
	}
	return -1;
}

int zxWaveFile::OpenOGG(const char *strFileName, waveformatex_t *pwfx) {
	if (pwfx) {
		*pwfx = {};
	}
	mhmmio = fileSystem->OpenFileRead(strFileName);
	if (!mhmmio) {
		return -1;
	}
	const int fileLength = mhmmio->Length();
	// The size is bounded before the allocation, because the file is held in memory whole.
	if (fileLength <= 0 || fileLength > MAX_OGG_FILE_BYTES) {
		common->Warning("Opening OGG file '%s' with stb_vorbis failed: %s\n", strFileName,
						fileLength <= 0 ? "unexpected_eof" : "file larger than 64 MiB");
		Close();
		return -1;
	}

	zxVorbisLock lock;
	// stb_vorbis reads from this buffer without copying it, so it has to live until the decoder is
	// closed.
	oggData = static_cast<unsigned char *>(Mem_Alloc(fileLength));
	const char *why = nullptr;
	int error = VORBIS__no_error;
	if (mhmmio->Read(oggData, fileLength) != fileLength) {
		why = "unexpected_eof";
	} else if (Vorbis_CheckHeader(oggData, fileLength, 2, &why)) {
		oggArena = static_cast<char *>(Mem_Alloc(OGG_DECODER_ARENA));
		// With an arena given, the decoder takes its memory from this block; it too must outlive
		// ogg.
		stb_vorbis_alloc arena = { oggArena, OGG_DECODER_ARENA };
		ogg = stb_vorbis_open_memory(oggData, fileLength, &error, &arena);
		if (!ogg) {
			why = Vorbis_ErrorText(error);
		}
	}
	if (!ogg) {
		common->Warning("Opening OGG file '%s' with stb_vorbis failed: %s\n", strFileName, why);
		CloseOGG();
		return -1;
	}

	mfileTime = mhmmio->Timestamp();
	const stb_vorbis_info info = stb_vorbis_get_info(ogg);
	const unsigned frames = stb_vorbis_stream_length_in_samples(ogg);
	if (frames == 0) {
		common->Warning("Couldn't get sound length of '%s' with stb_vorbis: %s\n", strFileName,
						Vorbis_ErrorText(stb_vorbis_get_error(ogg)));
	}
	// Every length is an int of 16-bit values, also at 44.1 kHz (four times an 11.025 kHz
	// count), and of bytes for a decoded copy; a decoded copy is never out of proportion to
	// the file it came from.
	const int64_t values = static_cast<int64_t>(info.channels) * frames;
	const bool realTime = zxSoundSystemLocal::s_realTimeDecoding.GetBool();
	// The first limit caps values at 536870911 and holds in both modes; the second applies only
	// when the sound will be decoded whole.
	if (values * 4 > INT_MAX || (!realTime && values * 2 > MAX_OGG_EXPANSION * static_cast<int64_t>(fileLength))) {
		common->Warning("Opening OGG file '%s' with stb_vorbis failed: %s\n", strFileName, "too long");
		// CloseOGG takes zxVorbisLock again while this function still holds it, so the lock has to
		// nest on one thread.
		CloseOGG();
		return -1;
	}
	mpwfx = {};
	mpwfx.nChannels = static_cast<uint16_t>(info.channels);
	mpwfx.nSamplesPerSec = info.sample_rate;
	mpwfx.wBitsPerSample = 16;
	mpwfx.nBlockAlign = static_cast<uint16_t>(info.channels * 2);
	mpwfx.nAvgBytesPerSec = info.sample_rate * mpwfx.nBlockAlign;
	mdwSize = static_cast<uint32_t>(values);

	if (realTime) {
		// The caller takes the compressed file whole.
		CloseOGG();
		mpwfx.wFormatTag = WAVE_FORMAT_TAG_OGG;
		mhmmio = fileSystem->OpenFileRead(strFileName);
		if (!mhmmio) {
			return -1;
		}
		mMemSize = static_cast<uint32_t>(mhmmio->Length());
		// With ogg closed and mseekBase 0 from Reset, Read now hands out the file's raw bytes from
		// start to end.
		mdataBytes = mMemSize;
	} else {
		// The caller's Read decodes the whole sound into 16-bit values.
		mpwfx.wFormatTag = WAVE_FORMAT_TAG_PCM;
		mMemSize = static_cast<uint32_t>(values * 2);
	}
	if (pwfx) {
		*pwfx = mpwfx;
	}
	isOgg = true;
	return 0;
}

// [SECTION] Reading

int zxWaveFile::Read(unsigned char *pBuffer, int sizeToRead, int *sizeRead) {
	if (sizeRead) {
		*sizeRead = 0;
	}
	if (ogg) {
		return ReadOGG(pBuffer, sizeToRead, sizeRead);
	}
	if (!mhmmio || sizeToRead < 0) {
		return -1;
	}
	// Only the data chunk (or the whole compressed file) is ever handed out.
	const int64_t left = static_cast<int64_t>(mseekBase) + mdataBytes - mhmmio->Tell();
	// Cuts the request at the end of the data: base 44, 1000 data bytes and position 1000 leave
	// 44. A position past the end gives 0 bytes, not an error.
	if (sizeToRead > left) {
		sizeToRead = left > 0 ? static_cast<int>(left) : 0;
	}
	const int read = mhmmio->Read(pBuffer, sizeToRead);
	if (read < 0) {
		return -1;
	}
	// The values are little-endian, as this machine is.
	if (sizeRead) {
		*sizeRead = read;
	}
	return read;
}

int zxWaveFile::ReadOGG(unsigned char *pBuffer, int bytes, int *sizeRead) {
	zxVorbisLock lock;
	short *out = reinterpret_cast<short *>(pBuffer);
	// Counts 16-bit values, so an odd last byte of the request stays unwritten.
	int want = bytes / 2;
	const int channels = mpwfx.nChannels;
	while (want > 0) {
		// Takes room in values but returns frames per channel: in stereo, 1024 frames fill 2048
		// values. It may return less than asked, hence the loop.
		const int frames = stb_vorbis_get_samples_short_interleaved(ogg, channels, out, want);
		if (frames == 0) {
			break;
		}
		if (frames < 0) {
			common->Warning("zxWaveFile::ReadOGG() stb_vorbis_get_samples_short_interleaved() %d shorts failed: %s\n",
							want, Vorbis_ErrorText(stb_vorbis_get_error(ogg)));
			return -1;
		}
		out += frames * channels;
		want -= frames * channels;
	}
	// Fewer bytes than asked means the stream ended early; the rest of the buffer is untouched.
	const int written = static_cast<int>(reinterpret_cast<unsigned char *>(out) - pBuffer);
	if (sizeRead) {
		*sizeRead = written;
	}
	return written;
}

int zxWaveFile::ResetFile() {
	if (!mhmmio || mhmmio->Seek(static_cast<long>(mseekBase), FS_SEEK_SET) != 0) {
		return -1;
	}
	return 0;
}

// The offset is in bytes from the start of the data, not of the file. It is not compared with
// mdataBytes; Read does the cutting.
int zxWaveFile::Seek(int offset) {
	if (isOgg) {
		common->FatalError("zxWaveFile::Seek: cannot seek on an OGG file\n");
	}
	if (!mhmmio || offset < 0) {
		return -1;
	}
	const long target = static_cast<long>(mseekBase) + offset;
	if (mhmmio->Tell() != target && mhmmio->Seek(target, FS_SEEK_SET) != 0) {
		return -1;
	}
	return 0;
}

// [SECTION] Closing

int zxWaveFile::CloseOGG() {
	const bool had = ogg != nullptr;
	if (ogg) {
		zxVorbisLock lock;
		// Closed before the two frees below, since the decoder lives in oggArena and reads from
		// oggData.
		stb_vorbis_close(ogg);
		ogg = nullptr;
	}
	Mem_Free(oggArena);
	oggArena = nullptr;
	Mem_Free(oggData);
	oggData = nullptr;
	if (mhmmio) {
		fileSystem->CloseFile(mhmmio);
		mhmmio = nullptr;
	}
	return had ? 0 : -1;
}

// The pointers are nulled as they are released, so a second call finds nothing to do.
int zxWaveFile::Close() {
	if (ogg || oggData) {
		CloseOGG();
	} else if (mhmmio) {
		fileSystem->CloseFile(mhmmio);
		mhmmio = nullptr;
	}
	return 0;
}
