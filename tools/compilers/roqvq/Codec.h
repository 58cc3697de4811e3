#ifndef NORV_TOOLS_COMPILERS_ROQVQ_CODEC_H
#define NORV_TOOLS_COMPILERS_ROQVQ_CODEC_H

// The RoQ vector quantiser: for every frame it decides how each cel is coded (unchanged,
// a motion copy of the previous frame, or codebook entries trained for the frame), keeps
// within the frame's byte budget and keeps the decoded pictures the next frames are coded
// against. It writes nothing itself: the encoder (theRoQ) does.

#include <cstdint>

#include "tools/compilers/roqvq/QuadDefs.h"

class NSBitmapImageRep;

class codec {
public:
	codec();
	~codec();

	void SparseEncode();
	void EncodeNothing();
	void SetPreviousImage(const char *fileName, NSBitmapImageRep *image);

	// Building blocks, public for their tests.
	void InitImages();
	void InitQStatus();
	void QuadX(int startX, int startY, int quadSize);
	static void GetData(unsigned char *iData, int qSize, int startX, int startY, const NSBitmapImageRep *bitmap);
	static float Snr(const unsigned char *old, const unsigned char *bnew, int size);
	static bool ComputeMotionBlock(const unsigned char *old, const unsigned char *bnew, int size);
	static int BestCodeword(const unsigned char *tempvector, int dimension, double **codebook);
	void VqData8(const unsigned char *cel, quadcel *pquad);
	void VqData4(const unsigned char *cel, quadcel *pquad);
	void VqData2(const unsigned char *cel, quadcel *pquad);
	void FvqData(const unsigned char *bitmap, int size, int realx, int realy, quadcel *pquad, bool clamp);
	void LowestQuad(quadcel *qtemp, int *status, float *snr, bool bweigh);
	void AddQuad(quadcel *pquad, int lownum);
	int GetCurrentQuadOutputSize(const quadcel *pquad) const;
	float GetCurrentRMSE(const quadcel *pquad) const;
	void Segment(int *alist, float *flist, int numElements, float rmse);
	void VQ(int numEntries, int dimension, const unsigned char *vectors, const float *snr, double **codebook,
			bool optimize);
	// VQ with its two savings chosen apart: partners limited to a window that shrinks as the
	// count grows, and merges taken from the last pass's candidates while they hold. VQ
	// uses both or neither; the benchmark compares the window with every pair.
	void ReduceVectors(int numEntries, int dimension, const unsigned char *vectors, const float *snr,
					   double **codebook, bool windowed, bool reuseCandidates);
	static void Sort(float *list, int *intIndex, int numElements);
	void MakePreviousImage(quadcel *pquad);
	int MotMeanX() const { return dxMean; }
	int MotMeanY() const { return dyMean; }

	// Converts a 2x2 vector of four R, G, B pixels to its six codebook bytes.
	static void RGBToYUV(const double *rgb, unsigned char *entry);
	// Decodes a 2x2 entry's six bytes to four R, G, B pixels.
	static void YUVToRGB(const unsigned char *entry, double *rgb);

	quadcel *Cels() { return qStatus; }
	int NumQuadCels() const { return numQuadCels; }
	int Slop() const { return slop; }
	int WhichFrame() const { return whichFrame; }
	// The frame's budget as SparseEncode sets it.
	int FrameBudget() const;
	double **Codebook2() { return codebook2; }
	double **Codebook4() { return codebook4; }
	const NSBitmapImageRep *PreviousImage(int i) const { return previousImage[i]; }

private:
	// Every 8x8 cel unsplit, measured as unchanged and as a motion copy.
	void FirstEvaluation();
	void DrawPattern(const double *entry, int size, int x, int y, int scale, NSBitmapImageRep *target, bool *changed);

	NSBitmapImageRep *image;
	NSBitmapImageRep *newImage;
	NSBitmapImageRep *previousImage[2];
	int numQuadCels;
	int whichFrame;
	int slop;
	bool detail;
	int onQuad;
	// The fields marked unused are the codec record's own, set and never read.
	[[maybe_unused]] int initRGBtab;
	quadcel *qStatus;
	int dxMean;
	int dyMean;
	[[maybe_unused]] int codebooksize;
	int index2[256];
	[[maybe_unused]] int overAmount;
	int pixelsWide;
	int pixelsHigh;
	[[maybe_unused]] int codebookmade;
	bool used2[256];
	bool used4[256];
	int dimension2;
	int dimension4;
	unsigned char luty[256];
	unsigned char *luti;
	double **codebook2;
	double **codebook4;
};

#endif
