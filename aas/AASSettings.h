#ifndef NORV_AAS_AASSETTINGS_H
#define NORV_AAS_AASSETTINGS_H

// The settings of one navigation type: the boxes of the bodies that use its files, the
// compiler's switches, the file extension that names the type, gravity, movement limits and
// travel-time costs. Read from a text block or from an entity definition.

#include <cstddef>

#include "zxlib/Str.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Vector.h"

class zxDict;
class zxFile;
class zxLexer;
class zxToken;

class zxAASSettings {
public:
	static const int MAX_BOUNDING_BOXES = 4;

	zxAASSettings();

	bool FromFile(const zxStr &fileName);
	bool FromParser(zxLexer &src);
	bool FromDict(const char *name, const zxDict *dict);
	bool WriteToFile(zxFile *fp) const;
	bool ValidForBounds(const zxBounds &bounds) const;
	bool ValidEntity(const char *classname) const;

private:
	bool ParseBool(zxLexer &src, bool &b);
	bool ParseInt(zxLexer &src, int &i);
	bool ParseFloat(zxLexer &src, float &f);
	bool ParseVector(zxLexer &src, zxVec3 &vec);
	bool ParseBBoxes(zxLexer &src);
	void SetGravityDerived();
	static bool WritableExtension(const zxStr &extension);

	// A keyword of the block and the field its value goes to.
	template <typename T>
	struct settingsKey_t {
		const char *name;
		T zxAASSettings::*field;
	};
	// True when the token is one of the keys; ok is then whether its value was read.
	template <typename T, size_t N>
	bool ParseKey(zxLexer &src, const zxToken &token, const settingsKey_t<T> (&keys)[N],
				  bool (zxAASSettings::*parse)(zxLexer &, T &), bool &ok);

public:
	int numBoundingBoxes;
	zxBounds boundingBoxes[MAX_BOUNDING_BOXES];
	bool usePatches;
	bool writeBrushMap;
	bool playerFlood;
	bool noOptimize;
	bool allowSwimReachabilities;
	bool allowFlyReachabilities;
	zxStr fileExtension;
	zxVec3 gravity;
	zxVec3 gravityDir;
	zxVec3 invGravityDir;
	float gravityValue;
	float maxStepHeight;
	float maxBarrierHeight;
	float maxWaterJumpHeight;
	float maxFallHeight;
	float minFloorCos;
	int tt_barrierJump;
	int tt_startCrouching;
	int tt_waterJump;
	int tt_startWalkOffLedge;
};

#endif
