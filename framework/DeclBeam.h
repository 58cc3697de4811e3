#ifndef NORV_FRAMEWORK_DECLBEAM_H
#define NORV_FRAMEWORK_DECLBEAM_H

// Beams drawn between an origin and a target: up to eight strands, each with its material,
// thickness, end quads and a small program that bends a spline and moves its nodes.

#include "framework/DeclManager.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Vector.h"

enum beamCmdTypes_t {
	BEAMCMD_SplineLinearToTarget,
	BEAMCMD_SplineArcToTarget,
	BEAMCMD_SplineAdd,
	BEAMCMD_SplineAddSin,
	BEAMCMD_SplineAddSinTim,
	BEAMCMD_SplineAddSinTimeScaled,
	BEAMCMD_ConvertSplineToNodes,
	BEAMCMD_NodeLinearToTarget,
	BEAMCMD_NodeElectric,
	BEAMCMD_NUM
};

// The keyword of each command, by value.
extern const char *Beam_CMD_Type_Str[BEAMCMD_NUM];

struct beamCmd_s {
	beamCmdTypes_t type = BEAMCMD_SplineLinearToTarget;
	int index = 0;
	zxVec3 offset{ 0.0f, 0.0f, 0.0f };
	zxVec3 phase{ 0.0f, 0.0f, 0.0f };
};

class qvDeclBeam : public zxDecl {
public:
	static const int MAX_BEAMS = 8;
	static const int MAX_BEAM_NODES = 32;

	const char *DefaultDefinition() const override { return "beam default.beam{}"; }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override;

	int numNodes = 0;
	int numBeams = 0;
	float thickness[MAX_BEAMS] = {};
	bool bFlat[MAX_BEAMS] = {};
	bool bTaperEndPoints[MAX_BEAMS] = {};
	const zxMaterial *shader[MAX_BEAMS] = {};
	const zxMaterial *quadShader[MAX_BEAMS][2] = {}; // origin, end
	float quadSize[MAX_BEAMS][2] = {};               // origin, end
	zxList<beamCmd_s> cmds[MAX_BEAMS];
};

#endif
