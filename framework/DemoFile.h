#ifndef NORV_FRAMEWORK_DEMOFILE_H
#define NORV_FRAMEWORK_DEMOFILE_H

// The container of recorded demos: a file whose Read and Write run through a compressor
// over a file of the file system. A short header names the codec; strings are sent once
// and then referred to by their number in a table that lives from open to close. Writes
// gather in a buffer that reaches the compressor when full, on Flush and on Close: a demo
// is many small writes, and each through the compressor and the file costs far more.

#include "framework/CVarSystem.h"
#include "framework/Compressor.h"
#include "framework/File.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxDict;

// The record kinds of a render demo's stream: each is a 32-bit number and its data.
enum demoSystem_t {
	DS_FINISHED = 0,
	DS_RENDER = 1,
	DS_SOUND = 2,
	DS_VERSION = 3
};

class zxDemoFile : public zxFile {
public:
	zxDemoFile();
	~zxDemoFile() override;

	const char *GetName() override { return f ? f->GetName() : ""; }
	const char *GetFullPath() override { return f ? f->GetFullPath() : ""; }

	void SetLog(bool b, const char *prefix);
	// Writes a non-empty text to the debug log when one is open.
	void Log(const char *text);
	// False, with nothing open, when the file is not found or cannot be created.
	bool OpenForReading(const char *fileName);
	bool OpenForWriting(const char *fileName);
	void Close();

	const char *ReadHashString();
	void WriteHashString(const char *str);

	void ReadDict(zxDict &dict);
	void WriteDict(const zxDict &dict);

	// At the end of the data an integer read reads 0.
	int Read(void *buffer, int len) override;
	int Write(const void *buffer, int len) override;
	// Hands the gathered writes to the compressor, then flushes it.
	void Flush() override;

	// 0 pass-through, 2 LZSS, 3 Huffman, anything else LZW.
	static zxCompressor *AllocCompressor(int type);

	static zxCVar com_logDemos;
	static zxCVar com_compressDemos;
	static zxCVar com_preloadDemos;

private:
	void WriteGathered();

	static const int WRITE_BUFFER_SIZE = 16384;

	bool writing;
	// Allocated by the first open for writing, kept until destruction.
	byte *writeBuffer;
	int writeUsed;
	byte *fileImage;
	zxFile *f;
	zxCompressor *compressor;

	zxList<zxStr *> demoStrings;
	zxFile *fLog;
	bool log;
	zxStr logStr;
};

#endif
