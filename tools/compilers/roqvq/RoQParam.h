#ifndef NORV_TOOLS_COMPILERS_ROQVQ_ROQPARAM_H
#define NORV_TOOLS_COMPILERS_ROQVQ_ROQPARAM_H

// The parameter file of the "roq" command: the output name, the input images frame by
// frame and the byte budgets. Read once; afterwards it names the input of each frame.

#include <cstdint>

#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

class zxParser;

// The tables hold this many input lines; a file with more is an error.
const int ROQ_MAX_INPUT_LINES = 255;
// A padded frame number keeps at most this many digits.
const int ROQ_MAX_PAD_DIGITS = 32;

class roqParam {
public:
	roqParam();

	// Reads the named file through the file system. A missing file prints a message and
	// leaves no frames; a malformed range or too many input lines end the command (Error).
	void InitFromFile(const char *fileName);

	const char *RoqFilename() const { return outputFilename.c_str(); }
	const char *SoundFilename() const { return soundfile.c_str(); }
	const char *RoqTempFilename();
	void GetNthInputFileName(zxStr &name, int n) const;
	const char *GetNextImageFilename();
	bool MoreFrames() const { return onFrame < numInputFiles; }
	int NumberOfFrames() const { return numInputFiles; }
	int FirstFrameSize() const { return firstframesize; }
	int NormalFrameSize() const { return normalframesize; }
	int JpegQuality() const { return jpegDefault; }
	bool NoAlpha() const { return noAlphaAtAll; }
	bool SearchType() const { return fullSearch; }
	bool IsScaleable() const { return isScaleable; }
	bool HasSound() const { return hasSound; }
	bool Timecode() const { return useTimecodeForRange; }
	bool OutputVectors() const { return makeVectors; }
	bool DeltaFrames() const { return justDelta; }
	bool TwentyFourToThirty() const { return twentyFourToThirty; }

private:
	void SetDefaults();
	void ClearTables();
	void ReadInputList(zxParser &src);
	// Fills the numbered line's start, end, step, count and padding from its range text.
	void ParseRange(int line, const zxStr &text);

	zxStr outputFilename;
	int numInputFiles;
	int range[ROQ_MAX_INPUT_LINES];
	bool padding[ROQ_MAX_INPUT_LINES];
	zxStrList file;
	zxStr soundfile;
	zxStr currentPath;
	zxStr tempFilename;
	zxStr startPal;
	zxStr endPal;
	zxStr currentFile;
	// Numbers are kept wide: a range of any digits neither overflows nor wraps.
	int64_t skipnum[ROQ_MAX_INPUT_LINES];
	int64_t startnum[ROQ_MAX_INPUT_LINES];
	int64_t endnum[ROQ_MAX_INPUT_LINES];
	int numpadding[ROQ_MAX_INPUT_LINES];
	int64_t numfiles[ROQ_MAX_INPUT_LINES];
	uint8_t keyR, keyG, keyB;
	int field;
	int64_t realnum;
	int onFrame;
	int firstframesize;
	int normalframesize;
	int jpegDefault;
	bool scaleDown, twentyFourToThirty, encodeVideo, useTimecodeForRange, addPath, screenShots, startPalette,
		endPalette, fixedPalette, keyColor, justDelta, make3DO, makeVectors, justDeltaFlag, noAlphaAtAll, fullSearch,
		hasSound, isScaleable;
	zxStr paramFileName;
};

#endif
