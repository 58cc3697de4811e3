// Settings of one navigation type: defaults, the text block, entity definitions and the
// tests that decide which bodies and entity classes belong to the type.

#include "aas/AASSettings.h"

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManager.h"
#include "framework/File.h"
#include "zxlib/Dict.h"
#include "zxlib/Lexer.h"

// Holds the settings of one navigation type: the constructor sets defaults, a text block or an
// entity definition replaces them, and two tests compare bodies and classes with the result.
// FromFile opens the text and hands it to FromParser, which looks each key up and passes its value
// to the parser for that type. WriteToFile writes the same keys, so the two have to change
// together. The gravity direction, its inverse and the gravity value are derived, so each change
// to gravity is followed by SetGravityDerived.
zxAASSettings::zxAASSettings() {
	numBoundingBoxes = 1;
	boundingBoxes[0] = zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72));
	usePatches = false;
	writeBrushMap = false;
	playerFlood = false;
	// No key of the text block or the entity definition sets this, and WriteToFile leaves it out.
	noOptimize = false;
	allowSwimReachabilities = false;
	allowFlyReachabilities = false;
	fileExtension = "aas48";
	gravity = zxVec3(0, 0, -1066);
	SetGravityDerived();
	maxStepHeight = 14.0f;
	maxBarrierHeight = 32.0f;
	maxWaterJumpHeight = 20.0f;
	maxFallHeight = 64.0f;
	minFloorCos = 0.7f;
	tt_barrierJump = 100;
	tt_startCrouching = 100;
	tt_waterJump = 100;
	tt_startWalkOffLedge = 100;
}

bool zxAASSettings::WritableExtension(const zxStr &extension) {
	for (const char *c = extension.c_str(); *c != '\0'; c++) {
		// As a signed char, a byte such as 0xE9 would be negative and fall below ' '; unsigned it
		// is 233 and passes.
		const unsigned char u = static_cast<unsigned char>(*c);
		if (u < ' ' || u == '"' || u == '\\') {
			return false;
		}
	}
	return true;
}

// Normalizes the copy, so gravity itself keeps its length: (0, 0, -1066) gives direction (0, 0,
// -1), value 1066 and inverse (0, 0, 1).
void zxAASSettings::SetGravityDerived() {
	gravityDir = gravity;
	gravityValue = gravityDir.Normalize();
	invGravityDir = -gravityDir;
}

bool zxAASSettings::ParseBool(zxLexer &src, bool &b) {
	if (!src.ExpectTokenString("=")) {
		return false;
	}
	b = src.ParseBool();
	return true;
}

bool zxAASSettings::ParseInt(zxLexer &src, int &i) {
	if (!src.ExpectTokenString("=")) {
		return false;
	}
	i = src.ParseInt();
	return true;
}

// Values are written as plain decimals, which the lexer reads back as 32-bit whole numbers
// when they have no fraction; numbers beyond that (infinite ones too) would not read back
// as written: such a value is refused where it stands.
static const float MAX_SETTINGS_NUMBER = 4294967296.0f;

// Reads into a local array first, so a refused value leaves the caller's numbers as they were.
// count may be at most 3, the size of that array.
static bool ParseFiniteNumbers(zxLexer &src, int count, float *values) {
	float read[3];
	if (count == 1) {
		read[0] = src.ParseFloat();
	} else if (!src.Parse1DMatrix(count, read)) {
		return false;
	}
	for (int i = 0; i < count; i++) {
		// Negated so that NaN is refused as well, since any "less than" with NaN is false. The
		// limit itself is refused too.
		if (!(std::fabs(read[i]) < MAX_SETTINGS_NUMBER)) {
			src.Error("number out of range");
			return false;
		}
	}
	memcpy(values, read, count * sizeof(float));
	return true;
}

bool zxAASSettings::ParseFloat(zxLexer &src, float &f) {
	if (!src.ExpectTokenString("=")) {
		return false;
	}
	return ParseFiniteNumbers(src, 1, &f);
}

bool zxAASSettings::ParseVector(zxLexer &src, zxVec3 &vec) {
	if (!src.ExpectTokenString("=")) {
		return false;
	}
	return ParseFiniteNumbers(src, 3, vec.ToFloatPtr());
}

// Replaces the boxes held so far, the default one included, since the count starts again at 0. An
// entry reads (-16 -16 0)-(16 16 72). Text that ends before the closing brace gives false.
bool zxAASSettings::ParseBBoxes(zxLexer &src) {
	zxToken token;
	numBoundingBoxes = 0;
	if (!src.ExpectTokenString("{")) {
		return false;
	}
	while (src.ReadToken(&token)) {
		if (token == "}") {
			return true;
		}
		// The settings hold a fixed number of boxes: one more refuses the block rather than
		// writing past them.
		if (numBoundingBoxes >= MAX_BOUNDING_BOXES) {
			src.Error("more than %d bounding boxes", MAX_BOUNDING_BOXES);
			return false;
		}
		// The token belongs to the first corner, which ParseFiniteNumbers has to read from its
		// beginning.
		src.UnreadToken(&token);
		zxBounds bounds;
		if (!ParseFiniteNumbers(src, 3, bounds[0].ToFloatPtr())) {
			return false;
		}
		if (!src.ExpectTokenString("-")) {
			return false;
		}
		if (!ParseFiniteNumbers(src, 3, bounds[1].ToFloatPtr())) {
			return false;
		}
		boundingBoxes[numBoundingBoxes++] = bounds;
	}
	return false;
}

// The return value tells whether the key is in the table; ok tells whether its value parsed, and
// is left alone when no key matches. The member pointers let one function fill any listed field of
// type T.
template <typename T, size_t N>
bool zxAASSettings::ParseKey(zxLexer &src, const zxToken &token, const settingsKey_t<T> (&keys)[N],
							 bool (zxAASSettings::*parse)(zxLexer &, T &), bool &ok) {
	for (const settingsKey_t<T> &k : keys) {
		if (token == k.name) {
			ok = (this->*parse)(src, this->*k.field);
			return true;
		}
	}
	return false;
}

bool zxAASSettings::FromParser(zxLexer &src) {
	zxToken token;
	if (!src.ExpectTokenString("{")) {
		return false;
	}
	// Pointers to members, not to one object's fields, so the static tables serve every settings
	// object.
	static const settingsKey_t<bool> boolKeys[] = {
		{ "usePatches", &zxAASSettings::usePatches },
		{ "writeBrushMap", &zxAASSettings::writeBrushMap },
		{ "playerFlood", &zxAASSettings::playerFlood },
		{ "allowSwimReachabilities", &zxAASSettings::allowSwimReachabilities },
		{ "allowFlyReachabilities", &zxAASSettings::allowFlyReachabilities },
	};
	static const settingsKey_t<float> floatKeys[] = {
		{ "maxStepHeight", &zxAASSettings::maxStepHeight },
		{ "maxBarrierHeight", &zxAASSettings::maxBarrierHeight },
		{ "maxWaterJumpHeight", &zxAASSettings::maxWaterJumpHeight },
		{ "maxFallHeight", &zxAASSettings::maxFallHeight },
		{ "minFloorCos", &zxAASSettings::minFloorCos },
	};
	static const settingsKey_t<int> intKeys[] = {
		{ "tt_barrierJump", &zxAASSettings::tt_barrierJump },
		{ "tt_startCrouching", &zxAASSettings::tt_startCrouching },
		{ "tt_waterJump", &zxAASSettings::tt_waterJump },
		{ "tt_startWalkOffLedge", &zxAASSettings::tt_startWalkOffLedge },
	};

	while (src.ReadToken(&token)) {
		if (token == "}") {
			break;
		}
		bool ok = true;
		// The first table that knows the key ends the chain, so a value that failed to parse is
		// not offered to the others.
		const bool known = ParseKey(src, token, boolKeys, &zxAASSettings::ParseBool, ok) ||
						   ParseKey(src, token, floatKeys, &zxAASSettings::ParseFloat, ok) ||
						   ParseKey(src, token, intKeys, &zxAASSettings::ParseInt, ok);
		if (known) {
			if (!ok) {
				return false;
			}
		} else if (token == "bboxes") {
			if (!ParseBBoxes(src)) {
				return false;
			}
		} else if (token == "fileExtension") {
			// Lenient: whatever token follows is taken, after the lexer has reported it.
			src.ExpectTokenString("=");
			src.ExpectTokenType(TOKEN_STRING, 0, &token);
			// It is written back between double quotes: what could not be read again stays out.
			if (WritableExtension(token)) {
				fileExtension = token;
			} else {
				src.Error("invalid file extension '%s'", token.c_str());
			}
		} else if (token == "gravity") {
			ParseVector(src, gravity);
			// A refused vector leaves gravity unchanged, so the derived values match it either
			// way.
			SetGravityDerived();
		} else {
			src.Error("invalid token '%s'", token.c_str());
		}
	}
	// An empty bboxes list leads here; a block without bboxes keeps the count it had, 1 by
	// default.
	if (numBoundingBoxes < 1) {
		src.Error("no valid bounding box");
	}
	return true;
}

// Expects the word settings before the block. Failures are reported through common->Error; no path
// here returns false.
bool zxAASSettings::FromFile(const zxStr &fileName) {
	zxLexer src(LEXFL_ALLOWPATHNAMES | LEXFL_NOSTRINGESCAPECHARS | LEXFL_NOSTRINGCONCAT);
	common->Printf("loading %s\n", fileName.c_str());
	if (!src.LoadFile(fileName.c_str())) {
		common->Error("WARNING: couldn't load %s\n", fileName.c_str());
	}
	zxToken token;
	if (!src.ReadToken(&token) || token != "settings") {
		common->Error("%s is not a settings file", fileName.c_str());
	}
	if (!FromParser(src)) {
		common->Error("failed to parse %s", fileName.c_str());
	}
	return true;
}

// In the text block a missing key keeps its earlier value, but each key read here has to be
// present. The one box from mins and maxs replaces all former ones.
bool zxAASSettings::FromDict(const char *name, const zxDict *dict) {
	zxBounds bounds;
	if (!dict->GetVector("mins", "0 0 0", bounds[0])) {
		common->Error("Missing 'mins' in entityDef '%s'", name);
	}
	if (!dict->GetVector("maxs", "0 0 0", bounds[1])) {
		common->Error("Missing 'maxs' in entityDef '%s'", name);
	}
	numBoundingBoxes = 1;
	boundingBoxes[0] = bounds;

	static const char *const boolNames[] = { "usePatches", "writeBrushMap", "playerFlood",
		"allowSwimReachabilities", "allowFlyReachabilities" };
	// Paired with boolNames by position, so a new setting needs both arrays and the loop count
	// changed together. The float and int arrays below work the same way.
	bool *const bools[] = { &usePatches, &writeBrushMap, &playerFlood, &allowSwimReachabilities,
		&allowFlyReachabilities };
	for (int i = 0; i < 5; i++) {
		if (!dict->GetBool(boolNames[i], "0", *bools[i])) {
			common->Error("Missing '%s' in entityDef '%s'", boolNames[i], name);
		}
	}

	const zxKeyValue *kv = dict->FindKey("fileExtension");
	// kv is read right after this branch, so the code counts on common->Error not returning.
	if (kv == nullptr) {
		fileExtension = "";
		common->Error("Missing 'fileExtension' in entityDef '%s'", name);
	}
	fileExtension = kv->GetValue();

	if (!dict->GetVector("gravity", "0 0 -1066", gravity)) {
		common->Error("Missing 'gravity' in entityDef '%s'", name);
	}
	SetGravityDerived();

	static const char *const floatNames[] = { "maxStepHeight", "maxBarrierHeight", "maxWaterJumpHeight",
		"maxFallHeight", "minFloorCos" };
	float *const floats[] = { &maxStepHeight, &maxBarrierHeight, &maxWaterJumpHeight, &maxFallHeight,
		&minFloorCos };
	for (int i = 0; i < 5; i++) {
		if (!dict->GetFloat(floatNames[i], "0", *floats[i])) {
			common->Error("Missing '%s' in entityDef '%s'", floatNames[i], name);
		}
	}

	static const char *const intNames[] = { "tt_barrierJump", "tt_startCrouching", "tt_waterJump",
		"tt_startWalkOffLedge" };
	int *const ints[] = { &tt_barrierJump, &tt_startCrouching, &tt_waterJump, &tt_startWalkOffLedge };
	for (int i = 0; i < 4; i++) {
		if (!dict->GetInt(intNames[i], "0", *ints[i])) {
			common->Error("Missing '%s' in entityDef '%s'", intNames[i], name);
		}
	}
	return true;
}

// Writes only the braces and what they hold; the word settings that FromFile expects in front is
// left to the caller.
bool zxAASSettings::WriteToFile(zxFile *fp) const {
	fp->WriteFloatString("{\n");
	fp->WriteFloatString("\tbboxes\n\t{\n");
	for (int i = 0; i < numBoundingBoxes; i++) {
		const zxBounds &b = boundingBoxes[i];
		fp->WriteFloatString("\t\t(%f %f %f)-(%f %f %f)\n", b[0].x, b[0].y, b[0].z, b[1].x, b[1].y, b[1].z);
	}
	fp->WriteFloatString("\t}\n");
	fp->WriteFloatString("\tusePatches = %d\n", usePatches);
	fp->WriteFloatString("\twriteBrushMap = %d\n", writeBrushMap);
	fp->WriteFloatString("\tplayerFlood = %d\n", playerFlood);
	fp->WriteFloatString("\tallowSwimReachabilities = %d\n", allowSwimReachabilities);
	fp->WriteFloatString("\tallowFlyReachabilities = %d\n", allowFlyReachabilities);
	fp->WriteFloatString("\tfileExtension = \"%s\"\n", fileExtension.c_str());
	fp->WriteFloatString("\tgravity = (%f %f %f)\n", gravity.x, gravity.y, gravity.z);
	fp->WriteFloatString("\tmaxStepHeight = %f\n", maxStepHeight);
	fp->WriteFloatString("\tmaxBarrierHeight = %f\n", maxBarrierHeight);
	fp->WriteFloatString("\tmaxWaterJumpHeight = %f\n", maxWaterJumpHeight);
	fp->WriteFloatString("\tmaxFallHeight = %f\n", maxFallHeight);
	fp->WriteFloatString("\tminFloorCos = %f\n", minFloorCos);
	fp->WriteFloatString("\ttt_barrierJump = %d\n", tt_barrierJump);
	fp->WriteFloatString("\ttt_startCrouching = %d\n", tt_startCrouching);
	fp->WriteFloatString("\ttt_waterJump = %d\n", tt_waterJump);
	fp->WriteFloatString("\ttt_startWalkOffLedge = %d\n", tt_startWalkOffLedge);
	fp->WriteFloatString("}\n");
	return true;
}

// Only the first box counts here. Equal sides fit: with the default box a minimum x of -16 passes
// and -17 fails.
bool zxAASSettings::ValidForBounds(const zxBounds &bounds) const {
	for (int i = 0; i < 3; i++) {
		if (bounds[0][i] < boundingBoxes[0][0][i] || bounds[1][i] > boundingBoxes[0][1][i]) {
			return false;
		}
	}
	return true;
}

// A class belongs to the type when its use_aas value equals the file extension, ignoring case.
// With playerFlood set, the class names listed first are accepted before any definition is looked
// up.
bool zxAASSettings::ValidEntity(const char *classname) const {
	const zxStr name(classname);
	if (playerFlood && (name == "info_player_start" || name == "info_player_deathmatch" ||
						   name == "func_teleporter")) {
		return true;
	}
	const zxDeclEntityDef *decl =
		static_cast<const zxDeclEntityDef *>(declManager->FindType(DECL_ENTITYDEF, classname, false));
	if (decl == nullptr) {
		return false;
	}
	const zxKeyValue *useAAS = decl->dict.FindKey("use_aas");
	if (useAAS == nullptr || fileExtension.Icmp(useAAS->GetValue().c_str()) != 0) {
		return false;
	}
	// A class with neither "mins" nor "size" is a point at its origin, which every type holds.
	zxBounds bounds(vec3_origin, vec3_origin);
	if (decl->dict.FindKey("mins") != nullptr) {
		bounds[0] = decl->dict.GetVector("mins");
		bounds[1] = decl->dict.GetVector("maxs");
	} else {
		zxVec3 size;
		if (decl->dict.GetVector("size", nullptr, size)) {
			// A size gives a box centred in x and y that stands on its origin: 32 32 72 becomes
			// (-16 -16 0) to (16 16 72).
			bounds[0] = zxVec3(-size.x * 0.5f, -size.y * 0.5f, 0.0f);
			bounds[1] = zxVec3(size.x * 0.5f, size.y * 0.5f, size.z);
		}
	}
	// A class that asks for this type but does not fit its box is reported as an error, not
	// answered with a plain false.
	if (!ValidForBounds(bounds)) {
		common->Error("%s cannot use %s\n", classname, fileExtension.c_str());
	}
	return true;
}
