#ifndef NORV_TOOLS_COMPILERS_ROQVQ_ROQ_H
#define NORV_TOOLS_COMPILERS_ROQVQ_ROQ_H

// The "roq" command's encoder: the frame loop over the parameter file's images and the
// writer of every chunk of the RoQ file. The quantiser (Codec.h) decides how each frame is
// coded and hands the result back through WriteCodeBook and WriteFrame.

#include <cstdint>
#include <ctime>
#include <vector>

#include "tools/compilers/roqvq/QuadDefs.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"

class codec;
class roqParam;
class zxCmdArgs;
class zxFile;

// Chunk identifiers of the file.
const int ROQ_FILE = 0x1084;
const int ROQ_INFO = 0x1001;
const int ROQ_QUAD_CODEBOOK = 0x1002;
const int ROQ_QUAD_VQ = 0x1011;
const int ROQ_QUAD_HANG = 0x1013;

// A full codebook: 256 2x2 entries of 6 bytes, then 256 4x4 entries of 4.
const int ROQ_CODEBOOK_BYTES = 2560;
const int ROQ_CODEBOOK4_OFFSET = 256 * 6;

// An image in memory: RGBA rows from the top.
class NSBitmapImageRep {
public:
	NSBitmapImageRep();
	// Loads the file at its own size; one that cannot be loaded ends the command (Error).
	explicit NSBitmapImageRep(const char *fileName);
	// A cleared image.
	NSBitmapImageRep(int wide, int high);

	int samplesPerPixel() const { return 4; }
	int pixelsWide() const { return width; }
	int pixelsHigh() const { return height; }
	bool hasAlpha() const { return false; }
	bool isPlanar() const { return false; }
	unsigned char *bitmapData() { return bmap.data(); }
	const unsigned char *bitmapData() const { return bmap.data(); }
	time_t Timestamp() const { return timestamp; }

private:
	std::vector<unsigned char> bmap;
	int width;
	int height;
	time_t timestamp;
};

class roq {
public:
	roq();
	// A file still open here is a failed encode: it is removed, so no half file stays.
	~roq();

	void EncodeStream(const char *paramInputFile);
	void LoadAndDisplayImage(const char *fileName);
	void InitRoQFile(const char *roqFilename);
	void InitRoQPatterns();
	void WriteCodeBook(const unsigned char *codebook);
	void WriteCodeBookToStream(const unsigned char *codebook, int size, uint16_t cflags);
	void WriteFrame(quadcel *pquad);
	void WriteHangFrame();
	void CloseRoQFile();
	void EncodeQuietly(bool which) { quietMode = which; }

	static void Write16Word(uint16_t aWord, zxFile *stream);
	static void Write32Word(unsigned int aWord, zxFile *stream);
	static int SizeFile(zxFile *ftosize);

	void MarkQuadx(int xat, int yat, int size, float cerror, int choice) {}

	bool IsQuiet() const { return quietMode; }
	bool IsLastFrame() const { return lastFrame; }
	NSBitmapImageRep *CurrentImage() { return image; }
	const char *CurrentFilename() const { return currentFile.c_str(); }
	int NumberOfFrames() const { return numberOfFrames; }
	int PreviousFrameSize() const { return previousSize; }
	int NumQuadCels() const { return numQuadCels; }
	bool Scaleable() const;
	bool ParamNoAlpha() const;
	bool SearchType() const;
	bool HasSound() const;
	int FirstFrameSize() const;
	int NormalFrameSize() const;
	bool MakingVideo() const { return true; }
	codec *Encoder() { return encoder; }

private:
	codec *encoder;
	roqParam *paramFile;
	zxFile *RoQFile;
	NSBitmapImageRep *image;
	int numQuadCels;
	bool quietMode;
	bool lastFrame;
	zxStr roqOutfile;
	zxStr currentFile;
	int numberOfFrames;
	int previousSize;
	unsigned char codes[4096];
	bool dataStuff;
	zxStr tempOutfile; // written here, renamed to roqOutfile at close
	int firstWidth, firstHeight; // every frame has the first one's size
};

// The running encoder, which the quantiser reads its settings from; null between commands.
extern roq *theRoQ;

// The "roq" console command.
void RoQFileEncode_f(const zxCmdArgs &args);

#endif
