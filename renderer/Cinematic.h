#ifndef NORV_RENDERER_CINEMATIC_H
#define NORV_RENDERER_CINEMATIC_H

// Cinematics: pictures that change with time for material stages. A RoQ cinematic decodes
// a RoQ video frame by frame; a sound window pictures the sound system's output.
//
// Each RoQ cinematic owns its codebooks, chunk buffer and frame buffers, so that any
// number of them play side by side; only the colour tables are shared (they are constant).

#include <cstdint>

#include "zxlib/Str.h"

class zxFile;

// The picture a cinematic answers for a time: imageWidth x imageHeight pixels, rows from
// the top, each the bytes R, G, B, 0. Owned by the cinematic, valid until its next call;
// image null: no picture.
struct cinData_t {
	int imageWidth, imageHeight;
	const unsigned char *image;
	int status; // a cinStatus_t
};

enum cinStatus_t {
	FMV_IDLE = 0,
	FMV_PLAY = 1,
	FMV_EOF = 2,
	FMV_ZX_BLT = 3,
	FMV_ZX_IDLE = 4,
	FMV_LOOPED = 5,
	FMV_ZX_WAIT = 6
};

class zxCinematic {
public:
	// Render-system start-up and shutdown.
	static void InitCinematic();
	static void ShutdownCinematic();
	// A new RoQ cinematic, not playing; the caller deletes it.
	static zxCinematic *Alloc();

	virtual ~zxCinematic();
	// True when the file opened and is a RoQ stream.
	virtual bool InitFromFile(const char *qpath, bool looping);
	virtual int AnimationLength();
	virtual cinData_t ImageForTime(int milliseconds);
	virtual void Close();
	// Restarts timing at the view being drawn; the argument is not used.
	virtual void ResetTime(int time);
};

// The sound system's picture of its output: per-speaker waveforms or level meters.
class zxSndWindow : public zxCinematic {
public:
	zxSndWindow() : showWaveform(false) {}
	bool InitFromFile(const char *qpath, bool looping) override;
	cinData_t ImageForTime(int milliseconds) override;
	int AnimationLength() override;

	bool showWaveform;
};

// Gives the first stage of a material that has no cinematic a sound window (waveform display
// off), for the sound system's level meter, which cannot reach the renderer's classes itself.
// Set by R_InstallServices; null in programs without the renderer.
class zxMaterial;
extern void (*R_GiveSoundWindow)(const zxMaterial *material);

// The colour of one luma and chroma triple: the bytes R, G, B, 0 as one little-endian word.
unsigned int yuv_to_rgb24(int y, int u, int v);

// The shared colour tables (256 entries each): ROQ_YY_tab, ROQ_UB_tab, ROQ_UG_tab,
// ROQ_VG_tab, ROQ_VR_tab in that order.
const int *RoQ_ColorTable(int which);

#endif
