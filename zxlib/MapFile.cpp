#include "zxlib/MapFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"
#include "zxlib/math/Math.h"

// Multi-character literals carry texts that hold a double quote (see AppendQuoted).
static const int MAP_LEXER_FLAGS =
	LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES | LEXFL_ALLOWMULTICHARLITERALS;

// [SECTION] Helpers

static unsigned int FloatCRC(float f) {
	unsigned int u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

static unsigned int StringCRC(const char *str) {
	unsigned int crc = 0;
	for (int i = 0; str[i] != '\0'; i++) {
		crc ^= static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(str[i]))) << (i & 3);
	}
	return crc;
}

// Numbers from a file may lie far outside the int range; the conversion must not overflow.
static int TruncateToInt(float f) {
	if (!(f > -2147483648.0f)) {
		return f != f ? 0 : INT32_MIN;
	}
	if (f >= 2147483648.0f) {
		return INT32_MAX;
	}
	return static_cast<int>(f);
}

// The value of an "origin" key: up to three numbers, missing ones 0. Reader and writer share
// it so that a written patch reads back to the same control points.
static zxVec3 ParseOrigin(const char *value) {
	double v1 = 0.0, v2 = 0.0, v3 = 0.0;
	sscanf(value, "%lf %lf %lf", &v1, &v2, &v3);
	return zxVec3(static_cast<float>(v1), static_cast<float>(v2), static_cast<float>(v3));
}

// Deleting the entities of a big map one by one would compact the string pools once per
// text that loses its last user; their dictionaries are emptied together first.
static void DeleteEntities(zxList<zxMapEntity *> &entities) {
	int numDicts = 0;
	for (int i = 0; i < entities.Num(); i++) {
		numDicts += 1 + entities[i]->GetNumPrimitives();
	}
	zxList<zxDict *> dicts;
	dicts.Resize(numDicts);
	for (int i = 0; i < entities.Num(); i++) {
		zxMapEntity *ent = entities[i];
		dicts.Append(&ent->epairs);
		for (int j = 0; j < ent->GetNumPrimitives(); j++) {
			dicts.Append(&ent->GetPrimitive(j)->epairs);
		}
	}
	zxDict::ClearMany(dicts.Ptr(), dicts.Num());
	entities.DeleteContents(true);
}

static bool IsQuotedToken(const zxToken &token) {
	return token.type == TOKEN_STRING || token.type == TOKEN_LITERAL;
}

// A quoted text as the reader gives it back: between double quotes, or between single
// quotes when it holds a double quote. A text with both kinds (never produced by reading)
// gets its double quotes turned into single ones, and a line break (which no quoted
// token may hold) into a blank, so the file stays readable.
static void AppendQuoted(zxStr &out, const char *text) {
	const bool hasDouble = strchr(text, '"') != nullptr;
	const bool hasSingle = strchr(text, '\'') != nullptr;
	const char quote = hasDouble && !hasSingle ? '\'' : '"';
	out += quote;
	for (const char *p = text; *p; p++) {
		char c = *p;
		if (c == '\n') {
			c = ' ';
		} else if (c == '"' && quote == '"') {
			c = '\'';
		}
		out += c;
	}
	out += quote;
}

// A number as a bare float conversion of a formatted file write gives it ("%1.10f" without
// trailing zeros and dot), except that a whole number of 2^32 or more keeps ".0": the reader
// takes a number without a dot as a 32-bit integer, which would wrap.
static void AppendFloat(zxStr &out, float f) {
	char buf[128];
	int len = snprintf(buf, sizeof(buf), "%1.10f", f);
	if (len < 0 || len >= static_cast<int>(sizeof(buf))) {
		len = static_cast<int>(strlen(buf));
	}
	while (len > 0 && buf[len - 1] == '0') {
		len--;
	}
	if (len > 0 && buf[len - 1] == '.') {
		if (fabsf(f) >= 4294967296.0f) {
			len++;
		} else {
			len--;
		}
	}
	buf[len] = '\0';
	out += buf;
}

// "( v0 v1 ... )" with a blank after each number.
static void AppendGroup(zxStr &out, const float *v, int count) {
	out += "( ";
	for (int i = 0; i < count; i++) {
		AppendFloat(out, v[i]);
		out += ' ';
	}
	out += ')';
}

// Key/value lines go out unformatted: a value may be longer than a formatted write takes.
static void WriteEpairs(zxFile *fp, const zxDict &dict, const char *indent) {
	zxStr line;
	for (int i = 0; i < dict.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = dict.GetKeyVal(i);
		line = indent;
		AppendQuoted(line, kv->GetKey().c_str());
		line += ' ';
		AppendQuoted(line, kv->GetValue().c_str());
		line += '\n';
		fp->Write(line.c_str(), line.Length());
	}
}

// [SECTION] Brush sides

zxMapBrushSide::zxMapBrushSide() {
	plane.Zero();
	texMat[0].Zero();
	texMat[1].Zero();
	origin.Zero();
}

void zxMapBrushSide::GetTextureVectors(zxVec4 v[2]) const {
	zxVec3 n = plane.Normal();
	for (int i = 0; i < 3; i++) {
		if (fabsf(n[i]) < 1e-6f) {
			n[i] = 0.0f;
		}
	}
	const float h = zxMath::ATan(n.y, n.x);
	const float e = zxMath::ATan(n.z, zxMath::Sqrt(n.x * n.x + n.y * n.y));
	const float sinH = zxMath::Sin(h), cosH = zxMath::Cos(h);
	const float sinE = zxMath::Sin(e), cosE = zxMath::Cos(e);
	const zxVec3 texS(-sinH, cosH, 0.0f);
	const zxVec3 texT(sinE * cosH, sinE * sinH, -cosE);
	for (int k = 0; k < 2; k++) {
		v[k].ToVec3() = texS * texMat[k][0] + texT * texMat[k][1];
		v[k].w = texMat[k][2] + (origin * v[k].ToVec3());
	}
}

// [SECTION] Brushes

zxMapBrush::zxMapBrush() : numSides(0) {
	type = TYPE_BRUSH;
	sides.Resize(8, 4);
}

zxMapBrush::~zxMapBrush() {
	sides.DeleteContents(true);
}

// Drops up to three further tokens on the current line.
static void SkipLineExtras(zxLexer &src) {
	zxToken token;
	if (src.ReadTokenOnLine(&token)) {
		if (src.ReadTokenOnLine(&token)) {
			src.ReadTokenOnLine(&token);
		}
	}
}

static void ReadMaterial(zxMapBrushSide *side, const zxToken &token, bool prefix) {
	if (prefix) {
		side->SetMaterial(zxStr("textures/") + token);
	} else {
		side->SetMaterial(token.c_str());
	}
}

zxMapBrush *zxMapBrush::Parse(zxLexer &src, const zxVec3 &origin, bool newFormat, float version) {
	zxToken token;
	zxDict epairs;

	if (!src.ExpectTokenString("{")) {
		return nullptr;
	}
	// the brush owns every side as soon as it is made, so an error thrown midway frees them
	std::unique_ptr<zxMapBrush> brush(new zxMapBrush());

	while (1) {
		if (!src.ReadToken(&token)) {
			src.Error("zxMapBrush::Parse: unexpected EOF");
			return nullptr;
		}
		if (token == "}") {
			break;
		}

		// key/value pairs come before a side
		bool closed = false;
		while (token != "(") {
			if (!IsQuotedToken(token)) {
				src.Error("zxMapBrush::Parse: unexpected %s, expected ( or epair key string", token.c_str());
				return nullptr;
			}
			zxStr key = token;
			if (!src.ReadTokenOnLine(&token) || !IsQuotedToken(token)) {
				src.Error("zxMapBrush::Parse: expected epair value string not found");
				return nullptr;
			}
			epairs.Set(key.c_str(), token.c_str());
			if (!src.ReadToken(&token)) {
				src.Error("zxMapBrush::Parse: unexpected EOF");
				return nullptr;
			}
			// keys with no side after them, as a brush without sides is written
			if (token == "}") {
				closed = true;
				break;
			}
		}
		if (closed) {
			break;
		}
		src.UnreadToken(&token);

		zxMapBrushSide *side = new zxMapBrushSide();
		brush->sides.Append(side);

		if (newFormat) {
			float planeValues[4];
			if (!src.Parse1DMatrix(4, planeValues)) {
				src.Error("zxMapBrush::Parse: unable to read brush side plane definition");
				return nullptr;
			}
			side->plane = zxPlane(planeValues[0], planeValues[1], planeValues[2], planeValues[3]);
		} else {
			zxVec3 planePoints[3];
			if (!src.Parse1DMatrix(3, planePoints[0].ToFloatPtr()) ||
				!src.Parse1DMatrix(3, planePoints[1].ToFloatPtr()) ||
				!src.Parse1DMatrix(3, planePoints[2].ToFloatPtr())) {
				src.Error("zxMapBrush::Parse: unable to read brush side plane definition");
				return nullptr;
			}
			planePoints[0] -= origin;
			planePoints[1] -= origin;
			planePoints[2] -= origin;
			side->plane.FromPoints(planePoints[0], planePoints[1], planePoints[2], true);
		}

		float texMatValues[6];
		if (!src.Parse2DMatrix(2, 3, texMatValues)) {
			src.Error("zxMapBrush::Parse: unable to read brush side texture matrix");
			return nullptr;
		}
		side->texMat[0] = zxVec3(texMatValues[0], texMatValues[1], texMatValues[2]);
		side->texMat[1] = zxVec3(texMatValues[3], texMatValues[4], texMatValues[5]);
		side->origin = origin;

		if (!src.ReadTokenOnLine(&token)) {
			src.Error("zxMapBrush::Parse: unable to read brush side material");
			return nullptr;
		}
		ReadMaterial(side, token, version < 2.0f);

		SkipLineExtras(src);
	}

	if (!src.ExpectTokenString("}")) {
		return nullptr;
	}

	brush->epairs = epairs;
	return brush.release();
}

zxMapBrush *zxMapBrush::ParseW7(zxLexer &src, const zxVec3 &origin) {
	zxToken token;
	std::unique_ptr<zxMapBrush> brush(new zxMapBrush());

	while (1) {
		if (src.CheckTokenString("}")) {
			break;
		}

		zxMapBrushSide *side = new zxMapBrushSide();
		brush->sides.Append(side);

		zxVec3 planePoints[3];
		if (!src.Parse1DMatrix(3, planePoints[0].ToFloatPtr()) ||
			!src.Parse1DMatrix(3, planePoints[1].ToFloatPtr()) ||
			!src.Parse1DMatrix(3, planePoints[2].ToFloatPtr())) {
			src.Error("zxMapBrush::ParseW7: unable to read brush side plane definition");
			return nullptr;
		}
		planePoints[0] -= origin;
		planePoints[1] -= origin;
		planePoints[2] -= origin;
		side->plane.FromPoints(planePoints[0], planePoints[1], planePoints[2], true);

		if (!src.ReadTokenOnLine(&token)) {
			src.Error("zxMapBrush::ParseW7: unable to read brush side material");
			return nullptr;
		}
		ReadMaterial(side, token, true);

		// shift, rotation and scale of the old texture projection: not kept
		src.ParseInt();
		src.ParseInt();
		src.ParseInt();
		src.ParseFloat();
		src.ParseFloat();

		side->texMat[0] = zxVec3(0.03125f, 0.0f, 0.0f);
		side->texMat[1] = zxVec3(0.0f, 0.03125f, 0.0f);
		side->origin = origin;

		SkipLineExtras(src);
	}
	return brush.release();
}

bool zxMapBrush::Write(zxFile *fp, int primitiveNum, const zxVec3 &origin) const {
	fp->WriteFloatString("// primitive %d\n{\n brushDef3\n {\n", primitiveNum);
	WriteEpairs(fp, epairs, "  ");

	zxStr line;
	for (int i = 0; i < sides.Num(); i++) {
		const zxMapBrushSide *side = sides[i];
		line = "  ";
		AppendGroup(line, side->plane.ToFloatPtr(), 4);
		line += " ( ";
		AppendGroup(line, side->texMat[0].ToFloatPtr(), 3);
		line += ' ';
		AppendGroup(line, side->texMat[1].ToFloatPtr(), 3);
		line += " ) ";
		AppendQuoted(line, side->material.c_str());
		line += " 0 0 0\n";
		fp->Write(line.c_str(), line.Length());
	}
	fp->WriteFloatString(" }\n}\n");
	return true;
}

unsigned int zxMapBrush::GetGeometryCRC() const {
	unsigned int crc = 0;
	for (int i = 0; i < sides.Num(); i++) {
		const zxMapBrushSide *side = sides[i];
		for (int j = 0; j < 4; j++) {
			crc ^= FloatCRC(side->GetPlane()[j]);
		}
		crc ^= StringCRC(side->GetMaterial());
	}
	return crc;
}

// [SECTION] Patches

zxMapPatch::zxMapPatch(int maxPatchWidth, int maxPatchHeight)
	: zxSurface_Patch(maxPatchWidth, maxPatchHeight), horzSubdivisions(0), vertSubdivisions(0),
	  explicitSubdivisions(false) {
	type = TYPE_PATCH;
}

zxMapPatch *zxMapPatch::Parse(zxLexer &src, const zxVec3 &origin, bool patchDef3, float version) {
	float info[7];
	zxToken token;

	if (!src.ExpectTokenString("{")) {
		return nullptr;
	}
	if (!src.ReadToken(&token)) {
		src.Error("zxMapPatch::Parse: unexpected EOF");
		return nullptr;
	}

	if (patchDef3) {
		if (!src.Parse1DMatrix(7, info)) {
			src.Error("zxMapPatch::Parse: unable to Parse patchDef3 info");
			return nullptr;
		}
	} else {
		if (!src.Parse1DMatrix(5, info)) {
			src.Error("zxMapPatch::Parse: unable to parse patchDef2 info");
			return nullptr;
		}
	}

	// The size decides the allocation: bound it before anything is made. Both must be whole
	// numbers of at least 1 once truncated (a failed comparison also catches NaN).
	if (!(info[0] >= 1.0f && info[0] < MAX_MAP_PATCH_SIZE + 1.0f) ||
		!(info[1] >= 1.0f && info[1] < MAX_MAP_PATCH_SIZE + 1.0f)) {
		src.Error("zxMapPatch::Parse: bad size");
		return nullptr;
	}
	const int width = static_cast<int>(info[0]);
	const int height = static_cast<int>(info[1]);
	// Even sizes cannot be tessellated: refuse them here, naming the map, rather than later.
	if (const char *reason = zxSurface_Patch::CheckSize(width, height, MAX_MAP_PATCH_SIZE, MAX_MAP_PATCH_SIZE)) {
		src.Error("zxMapPatch::Parse: bad size (%s)", reason);
		return nullptr;
	}

	std::unique_ptr<zxMapPatch> patch(new zxMapPatch(width, height));
	patch->SetSize(width, height);

	if (version < 2.0f) {
		patch->material = zxStr("textures/") + token;
	} else {
		patch->material = token;
	}

	if (patchDef3) {
		patch->horzSubdivisions = TruncateToInt(info[2]);
		patch->vertSubdivisions = TruncateToInt(info[3]);
		patch->explicitSubdivisions = true;
	}

	if (!src.ExpectTokenString("(")) {
		src.Error("zxMapPatch::Parse: bad patch vertex data");
		return nullptr;
	}
	for (int j = 0; j < width; j++) {
		if (!src.ExpectTokenString("(")) {
			src.Error("zxMapPatch::Parse: bad vertex row data");
			return nullptr;
		}
		for (int i = 0; i < height; i++) {
			float v[5];
			if (!src.Parse1DMatrix(5, v)) {
				src.Error("zxMapPatch::Parse: bad vertex column data");
				return nullptr;
			}
			zxDrawVert &vert = (*patch)[i * width + j];
			vert.xyz.x = v[0] - origin.x;
			vert.xyz.y = v[1] - origin.y;
			vert.xyz.z = v[2] - origin.z;
			vert.st.x = v[3];
			vert.st.y = v[4];
		}
		if (!src.ExpectTokenString(")")) {
			src.Error("zxMapPatch::Parse: unable to parse patch control points");
			return nullptr;
		}
	}
	if (!src.ExpectTokenString(")")) {
		src.Error("zxMapPatch::Parse: unable to parse patch control points, no closure");
		return nullptr;
	}

	// key/value pairs up to the closing brace; anything else is skipped
	while (src.ReadToken(&token)) {
		if (token == "}") {
			src.ExpectTokenString("}");
			break;
		}
		if (IsQuotedToken(token)) {
			zxStr key = token;
			if (!src.CheckTokenType(TOKEN_LITERAL, 0, &token)) {
				src.ExpectTokenType(TOKEN_STRING, 0, &token);
			}
			patch->epairs.Set(key.c_str(), token.c_str());
		}
	}
	return patch.release();
}

bool zxMapPatch::Write(zxFile *fp, int primitiveNum, const zxVec3 &origin) const {
	zxStr line;
	if (explicitSubdivisions) {
		fp->WriteFloatString("// primitive %d\n{\n patchDef3\n {\n", primitiveNum);
		line = "  ";
		AppendQuoted(line, material.c_str());
		line += '\n';
		fp->Write(line.c_str(), line.Length());
		fp->WriteFloatString("  ( %d %d %d %d 0 0 0 )\n", GetWidth(), GetHeight(), horzSubdivisions, vertSubdivisions);
	} else {
		fp->WriteFloatString("// primitive %d\n{\n patchDef2\n {\n", primitiveNum);
		line = "  ";
		AppendQuoted(line, material.c_str());
		line += '\n';
		fp->Write(line.c_str(), line.Length());
		fp->WriteFloatString("  ( %d %d 0 0 0 )\n", GetWidth(), GetHeight());
	}

	fp->WriteFloatString("  (\n");
	const int width = GetWidth();
	for (int i = 0; i < width; i++) {
		line = "   ( ";
		for (int j = 0; j < GetHeight(); j++) {
			const zxDrawVert &v = (*this)[j * width + i];
			const float point[5] = { v.xyz[0] + origin[0], v.xyz[1] + origin[1], v.xyz[2] + origin[2], v.st[0], v.st[1] };
			line += ' ';
			AppendGroup(line, point, 5);
		}
		line += " )\n";
		fp->Write(line.c_str(), line.Length());
	}
	fp->WriteFloatString("  )\n");
	// the reader takes these between the points and the closing brace
	WriteEpairs(fp, epairs, "  ");
	fp->WriteFloatString(" }\n}\n");
	return true;
}

unsigned int zxMapPatch::GetGeometryCRC() const {
	unsigned int crc = static_cast<unsigned int>(horzSubdivisions) ^ static_cast<unsigned int>(vertSubdivisions);
	const int count = GetWidth() * GetHeight();
	for (int i = 0; i < count; i++) {
		const zxDrawVert &v = (*this)[i];
		crc ^= FloatCRC(v.xyz.x);
		crc ^= FloatCRC(v.xyz.y);
		crc ^= FloatCRC(v.xyz.z);
	}
	crc ^= StringCRC(material.c_str());
	return crc;
}

// [SECTION] Entities

zxMapEntity::zxMapEntity() {
	epairs.SetHashSize(64);
}

zxMapEntity::~zxMapEntity() {
	primitives.DeleteContents(true);
}

zxMapEntity *zxMapEntity::Parse(zxLexer &src, bool worldSpawn, float version) {
	zxToken token;

	if (!src.ReadToken(&token)) {
		return nullptr;
	}
	if (token != "{") {
		src.Error("zxMapEntity::Parse: { not found, found %s", token.c_str());
		return nullptr;
	}

	std::unique_ptr<zxMapEntity> mapEnt(new zxMapEntity());
	if (worldSpawn) {
		mapEnt->primitives.Resize(1024, 256);
	}

	zxVec3 origin(0.0f, 0.0f, 0.0f);
	bool worldent = false;

	while (1) {
		if (!src.ReadToken(&token)) {
			src.Error("zxMapEntity::Parse: EOF without closing brace");
			return nullptr;
		}
		// A quoted "}" or "{" is a key like any other text: only the punctuation closes the
		// entity or opens a primitive.
		if (token.type == TOKEN_PUNCTUATION && token == "}") {
			break;
		}

		if (token.type == TOKEN_PUNCTUATION && token == "{") {
			if (!src.ReadToken(&token)) {
				src.Error("zxMapEntity::Parse: unexpected EOF");
				return nullptr;
			}
			// the world's primitives are never moved by its origin
			if (worldent) {
				origin.Zero();
			}

			zxMapPrimitive *primitive;
			if (token.Icmpn("brush", 5) == 0) {
				const bool newFormat = token.Icmp("brushDef2") == 0 || token.Icmp("brushDef3") == 0;
				primitive = zxMapBrush::Parse(src, origin, newFormat, version);
			} else if (token.Icmpn("patch", 5) == 0) {
				primitive = zxMapPatch::Parse(src, origin, token.Icmp("patchDef3") == 0, version);
			} else {
				src.UnreadToken(&token);
				primitive = zxMapBrush::ParseW7(src, origin);
			}
			if (!primitive) {
				return nullptr;
			}
			mapEnt->AddPrimitive(primitive);
		} else {
			zxStr key = token;
			zxToken value;
			src.ReadTokenOnLine(&value);
			zxStr valueText = value;
			key.StripTrailingWhitespace();
			valueText.StripTrailingWhitespace();

			mapEnt->epairs.Set(key.c_str(), valueText.c_str());

			if (key.Icmp("origin") == 0) {
				origin = ParseOrigin(valueText.c_str());
			} else if (key.Icmp("classname") == 0 && valueText.Icmp("worldspawn") == 0) {
				worldent = true;
			}
		}
	}

	return mapEnt.release();
}

bool zxMapEntity::Write(zxFile *fp, int entityNum) const {
	fp->WriteFloatString("// entity %d\n{\n", entityNum);
	WriteEpairs(fp, epairs, "");

	// The origin the reader will subtract again: the "origin" key, except for the world,
	// whose primitives it never moves.
	zxVec3 origin(0.0f, 0.0f, 0.0f);
	if (zxStr::Icmp(epairs.GetString("classname"), "worldspawn") != 0) {
		origin = ParseOrigin(epairs.GetString("origin", "0 0 0"));
	}

	for (int i = 0; i < primitives.Num(); i++) {
		const zxMapPrimitive *mapPrim = primitives[i];
		switch (mapPrim->GetType()) {
		case zxMapPrimitive::TYPE_BRUSH:
			static_cast<const zxMapBrush *>(mapPrim)->Write(fp, i, origin);
			break;
		case zxMapPrimitive::TYPE_PATCH:
			static_cast<const zxMapPatch *>(mapPrim)->Write(fp, i, origin);
			break;
		default:
			break;
		}
	}

	fp->WriteFloatString("}\n");
	return true;
}

unsigned int zxMapEntity::GetGeometryCRC() const {
	unsigned int crc = 0;
	for (int i = 0; i < primitives.Num(); i++) {
		const zxMapPrimitive *mapPrim = primitives[i];
		switch (mapPrim->GetType()) {
		case zxMapPrimitive::TYPE_BRUSH:
			crc ^= static_cast<const zxMapBrush *>(mapPrim)->GetGeometryCRC();
			break;
		case zxMapPrimitive::TYPE_PATCH:
			crc ^= static_cast<const zxMapPatch *>(mapPrim)->GetGeometryCRC();
			break;
		default:
			break;
		}
	}
	return crc;
}

void zxMapEntity::RemovePrimitiveData() {
	primitives.DeleteContents(true);
}

// [SECTION] Map files

zxMapFile::zxMapFile()
	: version(CURRENT_MAP_VERSION), fileTime(0), geometryCRC(0), hasPrimitiveData(false) {
	entities.Resize(1024, 256);
}

zxMapFile::~zxMapFile() {
	DeleteEntities(entities);
}

bool zxMapFile::Parse(const char *filename, bool ignoreRegion, bool osPath) {
	zxToken token;
	zxStr fullName;
	zxLexer src(MAP_LEXER_FLAGS);

	name = filename;
	name.StripFileExtension();
	fullName = name;
	hasPrimitiveData = false;

	if (!ignoreRegion) {
		fullName.SetFileExtension("reg");
		src.LoadFile(fullName.c_str(), osPath);
	}
	if (!src.IsLoaded()) {
		fullName = name;
		fullName.SetFileExtension("map");
		src.LoadFile(fullName.c_str(), osPath);
		if (!src.IsLoaded()) {
			return false;
		}
	}
	loadedFile = fullName;

	version = OLD_MAP_VERSION;
	fileTime = src.GetFileTime();
	DeleteEntities(entities);

	if (src.CheckTokenString("Version")) {
		src.ReadTokenOnLine(&token);
		version = token.type == TOKEN_NUMBER ? token.GetFloatValue() : 0.0f;
	}

	while (1) {
		zxMapEntity *mapEnt = zxMapEntity::Parse(src, entities.Num() == 0, version);
		if (!mapEnt) {
			break;
		}
		entities.Append(mapEnt);
	}

	// taken before the directives, so removed entities still count
	SetGeometryCRC();

	if (entities.Num()) {
		zxMapEntity *mapEnt = entities[0];

		// The first entity holds the directives and is never removed by them, so the scan
		// of its keys stays valid.
		for (const zxKeyValue *kv = mapEnt->epairs.MatchPrefix("removeEntities"); kv;
			 kv = mapEnt->epairs.MatchPrefix("removeEntities", kv)) {
			const zxStr classname = kv->GetValue();
			RemoveEntities(classname.c_str(), 1);
		}

		const zxKeyValue *overrideKv = mapEnt->epairs.FindKey("overrideMaterial");
		if (overrideKv) {
			const zxStr material = overrideKv->GetValue();
			for (int i = 0; i < entities.Num(); i++) {
				zxMapEntity *ent = entities[i];
				for (int j = 0; j < ent->GetNumPrimitives(); j++) {
					zxMapPrimitive *mapPrim = ent->GetPrimitive(j);
					switch (mapPrim->GetType()) {
					case zxMapPrimitive::TYPE_BRUSH: {
						zxMapBrush *brush = static_cast<zxMapBrush *>(mapPrim);
						for (int k = 0; k < brush->GetNumSides(); k++) {
							brush->GetSide(k)->SetMaterial(material.c_str());
						}
						break;
					}
					case zxMapPrimitive::TYPE_PATCH:
						static_cast<zxMapPatch *>(mapPrim)->SetMaterial(material.c_str());
						break;
					default:
						break;
					}
				}
			}
		}

		if (strtol(mapEnt->epairs.GetString("forceEntityNames", "0"), nullptr, 10) != 0) {
			for (int i = 1; i < entities.Num(); i++) {
				zxMapEntity *ent = entities[i];
				if (!ent->epairs.FindKey("name")) {
					ent->epairs.Set("name", va("%s%d", ent->epairs.GetString("classname", "forcedName"), i));
				}
			}
		}

		if (strtol(mapEnt->epairs.GetString("moveFuncGroups", "0"), nullptr, 10) != 0) {
			for (int i = 1; i < entities.Num(); i++) {
				zxMapEntity *ent = entities[i];
				if (zxStr::Icmp(ent->epairs.GetString("classname"), "func_group") == 0) {
					mapEnt->primitives.Append(ent->primitives);
					ent->primitives.Clear();
				}
			}
		}
	}

	hasPrimitiveData = true;
	return true;
}

bool zxMapFile::Write(const char *fileName, const char *ext, bool fromBasePath) {
	zxStr qpath = fileName;
	qpath.SetFileExtension(ext);

	zxLib::Printf("writing %s...\n", qpath.c_str());

	zxFile *fp = fromBasePath ? zxLib::fileSystem->OpenFileWrite(qpath.c_str(), "fs_devpath")
							  : zxLib::fileSystem->OpenExplicitFileWrite(qpath.c_str());
	if (!fp) {
		zxLib::Warning("Couldn't open %s\n", qpath.c_str());
		return false;
	}

	fp->WriteFloatString("Version %f\n", static_cast<float>(CURRENT_MAP_VERSION));
	for (int i = 0; i < entities.Num(); i++) {
		entities[i]->Write(fp, i);
	}
	zxLib::fileSystem->CloseFile(fp);
	return true;
}

void zxMapFile::SetGeometryCRC() {
	geometryCRC = 0;
	for (int i = 0; i < entities.Num(); i++) {
		geometryCRC ^= entities[i]->GetGeometryCRC();
	}
}

bool zxMapFile::NeedsReload() {
	if (name.Length() == 0) {
		return true;
	}
	// the file Parse read (a region or a map file); the bare name has no extension
	const zxStr &path = loadedFile.Length() ? loadedFile : name;
	time_t time = static_cast<time_t>(-1);
	if (zxLib::fileSystem->ReadFile(path.c_str(), nullptr, &time) > 0) {
		return time > fileTime;
	}
	return true;
}

int zxMapFile::AddEntity(zxMapEntity *mapEntity) {
	return entities.Append(mapEntity);
}

zxMapEntity *zxMapFile::FindEntity(const char *name) {
	for (int i = 0; i < entities.Num(); i++) {
		zxMapEntity *ent = entities[i];
		if (zxStr::Icmp(ent->epairs.GetString("name"), name) == 0) {
			return ent;
		}
	}
	return nullptr;
}

void zxMapFile::RemoveEntity(zxMapEntity *mapEnt) {
	entities.Remove(mapEnt);
	delete mapEnt;
}

void zxMapFile::RemoveEntities(const char *classname) {
	RemoveEntities(classname, 0);
}

void zxMapFile::RemoveEntities(const char *classname, int start) {
	for (int i = start; i < entities.Num(); i++) {
		zxMapEntity *ent = entities[i];
		if (zxStr::Icmp(ent->epairs.GetString("classname"), classname) == 0) {
			delete ent;
			entities.RemoveIndex(i);
			i--;
		}
	}
}

void zxMapFile::RemoveAllEntities() {
	DeleteEntities(entities);
	hasPrimitiveData = false;
}

void zxMapFile::RemovePrimitiveData() {
	for (int i = 0; i < entities.Num(); i++) {
		entities[i]->RemovePrimitiveData();
	}
	hasPrimitiveData = false;
}
