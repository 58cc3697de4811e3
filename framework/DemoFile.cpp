// Demo files: header, codec and string table.

#include "framework/DemoFile.h"

#include <cstring>

#include "framework/FileSystem.h"
#include "zxlib/Dict.h"

// Moves demo data between its callers and a file through a compressor, with a gathering buffer in
// front of it when writing. Both opens first call Close, then handle the uncompressed header,
// whose number picks the compressor, so a reader follows the file and not the cvar. The reader
// rebuilds the string table by meeting new strings in the writer's order, which is why reads must
// mirror the writes call for call. Close ends the stream and empties the table, so the next demo
// numbers its strings from 0 again.
static const char DEMO_MAGIC[] = "Norv RDEMO";
static const int DEMO_MAGIC_SIZE = sizeof(DEMO_MAGIC); // with its NUL

// A dictionary of a demo holds spawn arguments or GUI state; a count far above any of
// them is corrupt data, not a reason to loop for billions of pairs.
static const int MAX_DEMO_DICT_PAIRS = 1 << 16;

zxCVar zxDemoFile::com_logDemos("com_logDemos", "0", CVAR_SYSTEM | CVAR_BOOL,
								"Write demo.log with debug information in it");
zxCVar zxDemoFile::com_compressDemos("com_compressDemos", "1", CVAR_SYSTEM | CVAR_INTEGER | CVAR_ARCHIVE,
									 "Compression scheme for demo files\n"
									 "0: None    (Fast, large files)\n"
									 "1: LZW     (Fast to compress, Fast to decompress, medium/small files)\n"
									 "2: LZSS    (Slow to compress, Fast to decompress, small files)\n"
									 "3: Huffman (Fast to compress, Slow to decompress, medium files)\n"
									 "See also: The 'CompressDemo' command");
zxCVar zxDemoFile::com_preloadDemos("com_preloadDemos", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_ARCHIVE,
									"Load the whole demo in to RAM before running it");

zxDemoFile::zxDemoFile()
	: writing(false), writeBuffer(nullptr), writeUsed(0), fileImage(nullptr), f(nullptr), compressor(nullptr),
	  fLog(nullptr), log(false) {
	demoStrings.SetGranularity(16);
}

zxDemoFile::~zxDemoFile() {
	Close();
	// Freed after Close, which may still hand the gathered bytes in it to the compressor.
	delete[] writeBuffer;
}

zxCompressor *zxDemoFile::AllocCompressor(int type) {
	switch (type) {
	case 0:
		return zxCompressor::AllocNoCompression();
	case 2:
		return zxCompressor::AllocLZSS();
	case 3:
		return zxCompressor::AllocHuffman();
	default:
		return zxCompressor::AllocLZW();
	}
}

void zxDemoFile::SetLog(bool b, const char *prefix) {
	log = b;
	if (prefix) {
		logStr = prefix;
	}
}

void zxDemoFile::Log(const char *text) {
	if (fLog && text && *text) {
		fLog->Write(text, static_cast<int>(strlen(text)));
	}
}

bool zxDemoFile::OpenForReading(const char *fileName) {
	Close();
	f = fileSystem->OpenFileRead(fileName, true, nullptr);
	if (!f) {
		return false;
	}
	if (com_preloadDemos.GetBool()) {
		const int length = f->Length();
		// A non-null fileImage is also the mark by which Close knows that it must delete f itself.
		fileImage = new byte[length > 0 ? length : 1];
		const int got = f->Read(fileImage, length);
		fileSystem->CloseFile(f);
		// The memory file spans only the bytes that arrived, so a short read shortens the demo and
		// a failed one makes it empty.
		f = new zxFile_Memory(va("preloaded(%s)", fileName), reinterpret_cast<const char *>(fileImage),
							  got > 0 ? got : 0);
	}
	if (com_logDemos.GetBool()) {
		fLog = fileSystem->OpenFileWrite("demoread.log");
	}
	writing = false;

	// The header is read straight from the file: it is not part of the compressed stream.
	char magic[DEMO_MAGIC_SIZE] = {};
	// Stays 0, the pass-through codec, for a demo without a header.
	int type = 0;
	if (f->Read(magic, DEMO_MAGIC_SIZE) == DEMO_MAGIC_SIZE && memcmp(magic, DEMO_MAGIC, DEMO_MAGIC_SIZE) == 0) {
		byte le[4] = {};
		f->Read(le, 4);
		// Assembled lowest byte first, so the result does not depend on the machine's byte order:
		// the bytes 2 0 0 0 give 2, which is LZSS.
		type = le[0] | (le[1] << 8) | (le[2] << 16) | (le[3] << 24);
	} else {
		// A headerless demo: the raw stream from its first byte.
		f->Rewind();
	}
	compressor = AllocCompressor(type);
	compressor->Init(f, false, 8);
	return true;
}

bool zxDemoFile::OpenForWriting(const char *fileName) {
	Close();
	f = fileSystem->OpenFileWrite(fileName, "fs_savepath");
	if (!f) {
		return false;
	}
	if (com_logDemos.GetBool()) {
		fLog = fileSystem->OpenFileWrite("demowrite.log");
	}
	writing = true;
	if (!writeBuffer) {
		writeBuffer = new byte[WRITE_BUFFER_SIZE];
	}
	writeUsed = 0;

	const int type = com_compressDemos.GetInteger();
	// The number is stored even when it names no codec: 7 gives LZW here and LZW again on reading,
	// because both sides ask AllocCompressor.
	const byte le[4] = { static_cast<byte>(type), static_cast<byte>(type >> 8), static_cast<byte>(type >> 16),
						 static_cast<byte>(type >> 24) };
	f->Write(DEMO_MAGIC, DEMO_MAGIC_SIZE);
	f->Write(le, 4);
	f->Flush();

	compressor = AllocCompressor(type);
	compressor->Init(f, true, 8);
	return true;
}

// May be called with nothing open and more than once, since each pointer is nulled after its
// release. The gathered bytes and the end of the compressed stream must go out while f is still
// open, and a preloaded f goes before the memory it was built over.
void zxDemoFile::Close() {
	if (writing && compressor) {
		WriteGathered();
		compressor->FinishCompress();
	}
	if (f) {
		if (fileImage) {
			// The preloaded image's memory file is ours, not the file system's.
			delete f;
		} else {
			fileSystem->CloseFile(f);
		}
		f = nullptr;
	}
	if (fLog) {
		fileSystem->CloseFile(fLog);
		fLog = nullptr;
	}
	delete[] fileImage;
	fileImage = nullptr;
	delete compressor;
	compressor = nullptr;
	// Pointers returned by ReadHashString are good only up to this point.
	demoStrings.DeleteContents(true);
	writing = false;
}

int zxDemoFile::Read(void *buffer, int len) {
	if (!compressor) {
		return 0;
	}
	const int read = compressor->Read(buffer, len);
	// For a loop over records the zero means DS_FINISHED. The return value stays 0, and a read
	// that got some bytes is left as it came.
	if (read == 0 && len >= 4) {
		memset(buffer, 0, 4);
	}
	return read;
}

int zxDemoFile::Write(const void *buffer, int len) {
	if (!compressor) {
		return 0;
	}
	if (!writing || len <= 0) {
		// What the compressor answers: nothing written.
		return compressor->Write(buffer, len);
	}
	// Emptying the buffer first keeps the bytes in order. With 16000 gathered, 384 bytes are free:
	// a write of 500 sends the 16000 on and then starts the buffer anew, while one of 20000
	// follows them straight into the compressor.
	if (len > WRITE_BUFFER_SIZE - writeUsed) {
		WriteGathered();
		if (len >= WRITE_BUFFER_SIZE) {
			return compressor->Write(buffer, len);
		}
	}
	memcpy(writeBuffer + writeUsed, buffer, len);
	writeUsed += len;
	return len;
}

// Uses the compressor unchecked, so callers make sure that there is one.
void zxDemoFile::WriteGathered() {
	if (writeUsed > 0) {
		compressor->Write(writeBuffer, writeUsed);
		writeUsed = 0;
	}
}

void zxDemoFile::Flush() {
	if (writing && compressor) {
		WriteGathered();
		compressor->Flush();
	}
}

const char *zxDemoFile::ReadHashString() {
	if (log && fLog) {
		Log(va("%s > Reading hash string\n", logStr.c_str()));
	}
	int index = 0;
	ReadInt(index);
	// The number -1 announces a string not sent before. Appending it gives it the next number, the
	// same one the writer gave it: after three strings it becomes 3.
	if (index == -1) {
		zxStr *str = new zxStr;
		ReadString(*str);
		demoStrings.Append(str);
		return str->c_str();
	}
	if (index < 0 || index >= demoStrings.Num()) {
		Close();
		zxLib::common->Error("demo hash index out of range");
	}
	return demoStrings[index]->c_str();
}

// The comparison is case-sensitive, as the reader gets back the stored spelling. Writing "a", "b",
// "a" sends -1 and "a", -1 and "b", then just 0.
void zxDemoFile::WriteHashString(const char *str) {
	if (log && fLog) {
		Log(va("%s > Writing hash string\n", logStr.c_str()));
	}
	for (int i = 0; i < demoStrings.Num(); i++) {
		if (!strcmp(demoStrings[i]->c_str(), str)) {
			WriteInt(i);
			return;
		}
	}
	demoStrings.Append(new zxStr(str));
	WriteInt(-1);
	WriteString(str);
}

void zxDemoFile::ReadDict(zxDict &dict) {
	dict.Clear();
	int count = 0;
	ReadInt(count);
	if (count > MAX_DEMO_DICT_PAIRS) {
		// Copied before Close, after which GetName answers an empty string.
		const zxStr name = GetName();
		Close();
		zxLib::common->Error("demo dictionary of %d pairs in %s", count, name.c_str());
	}
	// A count of zero or less leaves the dictionary empty.
	for (int i = 0; i < count; i++) {
		const zxStr key = ReadHashString();
		const char *value = ReadHashString();
		dict.Set(key, value);
	}
}

void zxDemoFile::WriteDict(const zxDict &dict) {
	const int count = dict.GetNumKeyVals();
	WriteInt(count);
	for (int i = 0; i < count; i++) {
		const zxKeyValue *kv = dict.GetKeyVal(i);
		WriteHashString(kv->GetKey());
		WriteHashString(kv->GetValue());
	}
}
