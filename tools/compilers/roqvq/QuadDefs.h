#ifndef NORV_TOOLS_COMPILERS_ROQVQ_QUADDEFS_H
#define NORV_TOOLS_COMPILERS_ROQVQ_QUADDEFS_H

// The cels of a RoQ frame as the quantiser decides them and the writer codes them.

#include <cstdint>

// How a cel is coded.
enum roqChoice_t {
	SPLIT = 0, // replaced by its four sub-cels (8x8 cels; 16x16 cels always carry it)
	FCC = 1,   // copy of the previous frame at an offset
	CCC = 2,   // four 2x2 codebook entries (4x4 cels)
	SLD = 3,   // one 4x4 entry, each pixel covering 2x2 (8x8 cels)
	PAT = 4,   // one 4x4 entry (4x4 cels)
	MOT = 5,   // unchanged
	DEAD = 6   // never chosen; writing or drawing it is an error
};

struct quadcel {
	uint8_t size; // 16, 8 or 4; 0 when inactive
	uint16_t xat, yat;
	float cccsnr, fccsnr, motsnr, sldsnr, patsnr, dctsnr;
	float rsnr; // error of the chosen coding
	uint32_t cola, colb, colc, sldcol, colpata, colpatb, colpats, bitmap;
	uint16_t domain;    // motion: high byte dx + 128, low byte dy + 128
	uint16_t patten[5]; // the 4x4 entry, then the 2x2 entries of the four quarters
	int32_t status;     // a roqChoice_t
	bool mark;          // practically unchanged: forced to stay unchanged
	float snr[7];       // error of each choice; 9999 when not available
};

#endif
