// Particle declarations: stage text, write-back and the generation of one particle's quads.

#include "framework/DeclParticle.h"

#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstdlib>

#include "framework/Common.h"
#include "framework/DeclParse.h"
#include "framework/DeclTable.h"
#include "framework/File.h"
#include "framework/StandIns.h"
#include "renderer/Material.h"
#include "zxlib/Lexer.h"
#include "zxlib/math/Math.h"

// [SECTION] Parameter-name tables

namespace {

// One row of a name table. The row's index is the value stored in the stage: the parser casts the
// index it finds to the enum, and write-back uses the enum to pick the row again. Rows must
// therefore stay in enum order, and reordering them silently changes what existing declarations
// mean. The count is how many parameters write-back puts after the name, not a limit on what the
// parser accepts.
struct prtParmDef_t {
	const char *name;
	int count;
	const char *desc;
};

const prtParmDef_t ParticleDistributionDesc[] = { { "rect", 3, "" }, { "cylinder", 4, "" }, { "sphere", 3, "" } };
const prtParmDef_t ParticleDirectionDesc[] = { { "cone", 1, "" }, { "outward", 1, "" } };
const prtParmDef_t ParticleOrientationDesc[] = {
	{ "view", 0, "" }, { "aimed", 2, "" }, { "x", 0, "" }, { "y", 0, "" }, { "z", 0, "" }
};
// The desc strings are handed out by GetCustomPathDesc. The order of words in them follows the
// parameter index, so for helix index 3 is the radial speed and index 4 the axial speed, as
// ParticleOrigin reads them.
const prtParmDef_t ParticleCustomDesc[] = {
	{ "standard", 0, "Standard" },
	{ "helix", 5, "sizeX Y Z radialSpeed axialSpeed" },
	{ "flies", 3, "radialSpeed axialSpeed size" },
	{ "orbit", 2, "radius speed" },
	{ "drip", 2, "something something" },
};
const int CustomParticleCount = sizeof(ParticleCustomDesc) / sizeof(ParticleCustomDesc[0]);

// Index of name in a table, or -1.
template<int N>
int FindParmName(const prtParmDef_t (&table)[N], const char *name) {
	// Icmp returns 0 on a match, hence the negation; names match whatever their case.
	for (int i = 0; i < N; i++) {
		if (!zxStr::Icmp(table[i].name, name)) {
			return i;
		}
	}
	return -1;
}

// Truncation toward zero into an int; values outside the range (and NaN) saturate instead of
// being undefined, since they come from declaration text.
int SafeTrunc(float f) {
	// Written as a negated comparison so that NaN, which fails every ordering test, also lands in
	// this branch and comes out as 0.
	if (!(f > -2147483520.0f)) {
		return f != f ? 0 : -2147483647 - 1;
	}
	// 2147483520 is the largest float below 2^31. The next float up is 2^31 itself, which an int
	// cannot hold, so the cast further down would be undefined for it.
	if (f >= 2147483520.0f) {
		return 2147483647;
	}
	return static_cast<int>(f);
}

// Trails of an aimed stage; a negative count is no trail, a huge one is bounded so that the
// quad count stays an int.
int TrailCount(float f) {
	const int n = SafeTrunc(f);
	// At the bound a stage has 2^24 + 1 quads, doubled for animation to 33554434, and four
	// vertices for each still make 134217736, which fits an int.
	return n > (1 << 24) ? (1 << 24) : n;
}

} // namespace

// [SECTION] Parameters

float zxParticleParm::Eval(float frac, zxRandom &) const {
	// A table takes precedence over from and to. Without one the value runs in a straight line
	// from "from" at frac 0 to "to" at frac 1.
	if (table) {
		return table->TableLookup(frac);
	}
	return from + (to - from) * frac;
}

// Area under the line that Eval draws, from 0 up to frac. With from 100, to 200 and frac 0.5 it is
// (100 * 0.5 * 0.5 + 100) * 0.5 = 62.5. The result is in units of whole lives, so callers multiply
// it by particleLife to get a distance or an angle.
float zxParticleParm::Integrate(float frac, zxRandom &) const {
	if (table) {
		common->Printf("zxParticleParm::Integrate: can't integrate tables\n");
		// A stage whose speed is a table therefore does not travel along its direction, and one
		// whose rotation is a table does not spin.
		return 0.0f;
	}
	return ((to - from) * frac * 0.5f + from) * frac;
}

// [SECTION] Stage values

zxParticleStage::zxParticleStage() {
	material = nullptr;
	totalParticles = 0;
	cycles = 0.0f;
	cycleMsec = 0;
	spawnBunching = 0.0f;
	particleLife = 0.0f;
	timeOffset = 0.0f;
	deadTime = 0.0f;
	distributionType = PDIST_RECT;
	for (int i = 0; i < 4; i++) {
		distributionParms[i] = directionParms[i] = orientationParms[i] = 0.0f;
	}
	directionType = PDIR_CONE;
	gravity = 0.0f;
	worldGravity = false;
	randomDistribution = true;
	entityColor = false;
	customPathType = PPATH_STANDARD;
	for (float &p : customPathParms) {
		p = 0.0f;
	}
	offset.Zero();
	animationFrames = 0;
	animationRate = 0.0f;
	initialAngle = 0.0f;
	orientation = POR_VIEW;
	color.Zero();
	fadeColor.Zero();
	fadeInFraction = fadeOutFraction = fadeIndexFraction = 0.0f;
	hidden = false;
	boundsExpansion = 0.0f;
	bounds.Clear();
	lowSkippable = false;
}

// Gives the values a stage has before its text is read. Keywords that write-back leaves out must
// come back as the values set here, so a change here also changes what an omitted keyword means.
// Fields not assigned here, such as cycles, hidden and bounds, keep what they held;
// ParseParticleStage calls this on a newly built stage, where the constructor has set them.
void zxParticleStage::Default() {
	material = declManager->FindMaterial("_default");
	totalParticles = 100;
	spawnBunching = 1.0f;
	particleLife = 1.5f;
	timeOffset = 0.0f;
	deadTime = 0.0f;
	distributionType = PDIST_RECT;
	distributionParms[0] = distributionParms[1] = distributionParms[2] = 8.0f;
	distributionParms[3] = 0.0f;
	directionType = PDIR_CONE;
	directionParms[0] = 90.0f;
	directionParms[1] = directionParms[2] = directionParms[3] = 0.0f;
	orientation = POR_VIEW;
	for (float &p : orientationParms) {
		p = 0.0f;
	}
	// Assigning a fresh parameter also drops any table left from earlier use, which would
	// otherwise override from and to.
	speed = zxParticleParm();
	speed.from = speed.to = 150.0f;
	gravity = 1.0f;
	worldGravity = false;
	randomDistribution = true;
	entityColor = false;
	customPathType = PPATH_STANDARD;
	for (float &p : customPathParms) {
		p = 0.0f;
	}
	offset.Zero();
	animationFrames = 0;
	animationRate = 0.0f;
	initialAngle = 0.0f;
	rotationSpeed = zxParticleParm();
	size = zxParticleParm();
	size.from = size.to = 4.0f;
	aspect = zxParticleParm();
	aspect.from = aspect.to = 1.0f;
	color.Set(1.0f, 1.0f, 1.0f, 1.0f);
	fadeColor.Zero();
	fadeInFraction = 0.1f;
	fadeOutFraction = 0.25f;
	fadeIndexFraction = 0.0f;
	boundsExpansion = 0.0f;
	// As a parse sets it: a stage of no cycle is never drawn.
	cycleMsec = static_cast<int>((particleLife + deadTime) * 1000.0f);
}

// Copies member by member, with one exception: lowSkippable belongs to the destination and
// survives the assignment. A new stage field has to be added here by hand, or copies will lose it.
zxParticleStage &zxParticleStage::operator=(const zxParticleStage &src) {
	const bool keepSkippable = lowSkippable;
	material = src.material;
	totalParticles = src.totalParticles;
	cycles = src.cycles;
	cycleMsec = src.cycleMsec;
	spawnBunching = src.spawnBunching;
	particleLife = src.particleLife;
	timeOffset = src.timeOffset;
	deadTime = src.deadTime;
	distributionType = src.distributionType;
	directionType = src.directionType;
	for (int i = 0; i < 4; i++) {
		distributionParms[i] = src.distributionParms[i];
		directionParms[i] = src.directionParms[i];
		orientationParms[i] = src.orientationParms[i];
	}
	speed = src.speed;
	gravity = src.gravity;
	worldGravity = src.worldGravity;
	randomDistribution = src.randomDistribution;
	entityColor = src.entityColor;
	customPathType = src.customPathType;
	for (int i = 0; i < 8; i++) {
		customPathParms[i] = src.customPathParms[i];
	}
	offset = src.offset;
	animationFrames = src.animationFrames;
	animationRate = src.animationRate;
	initialAngle = src.initialAngle;
	rotationSpeed = src.rotationSpeed;
	orientation = src.orientation;
	size = src.size;
	aspect = src.aspect;
	color = src.color;
	fadeColor = src.fadeColor;
	fadeInFraction = src.fadeInFraction;
	fadeOutFraction = src.fadeOutFraction;
	fadeIndexFraction = src.fadeIndexFraction;
	hidden = src.hidden;
	boundsExpansion = src.boundsExpansion;
	bounds = src.bounds;
	lowSkippable = keepSkippable;
	return *this;
}

const char *zxParticleStage::GetCustomPathName() const {
	// An out-of-range type falls back to row 0, the standard path, so the table is not read past
	// its end. The two methods after this one use the same fallback.
	const int i = (customPathType >= 0 && customPathType < CustomParticleCount) ? customPathType : 0;
	return ParticleCustomDesc[i].name;
}

const char *zxParticleStage::GetCustomPathDesc() const {
	const int i = (customPathType >= 0 && customPathType < CustomParticleCount) ? customPathType : 0;
	return ParticleCustomDesc[i].desc;
}

int zxParticleStage::NumCustomPathParms() const {
	const int i = (customPathType >= 0 && customPathType < CustomParticleCount) ? customPathType : 0;
	return ParticleCustomDesc[i].count;
}

// The type is reset first, so a name that is not in the table selects the standard path and does
// not keep the previous one.
void zxParticleStage::SetCustomPathType(const char *p) {
	customPathType = PPATH_STANDARD;
	const int i = FindParmName(ParticleCustomDesc, p);
	if (i >= 0) {
		customPathType = static_cast<prtCustomPth_t>(i);
	}
}

// [SECTION] Parsing

namespace {

// Up to maxParms values from the rest of the line. A "-" the lexer gives as a token of its
// own is joined to the number after it, so unquoted negative values read back.
void ParseParms(zxLexer &src, float *parms, int maxParms) {
	zxToken token;
	// All slots are cleared before reading, so a short line leaves the rest at 0 and no default or
	// earlier value shows through. "distribution rect 8 8" gives 8, 8, 0, 0.
	for (int i = 0; i < maxParms; i++) {
		parms[i] = 0.0f;
	}
	int count = 0;
	while (src.ReadTokenOnLine(&token)) {
		if (count == maxParms) {
			// Raised on the first value beyond maxParms; the values already stored stay. The stage
			// loop tests HadError and stops after this.
			src.Error("too many parms on line");
			break;
		}
		token.StripQuotes();
		double sign = 1.0;
		if (token == "-") {
			if (!src.ReadTokenOnLine(&token)) {
				src.Error("'-' missing number");
				break;
			}
			token.StripQuotes();
			sign = -1.0;
		}
		// strtod gives 0 for text that is not a number, so a stray word on the line counts as a
		// parameter of 0.
		parms[count++] = static_cast<float>(sign * strtod(token.c_str(), nullptr));
	}
}

// A number with an optional leading "-" as its own token; false at the end of input.
bool ReadSignedValue(zxLexer &src, zxToken &token, float &value, const char *missing) {
	if (!src.ReadToken(&token)) {
		src.Error("%s", missing);
		return false;
	}
	float sign = 1.0f;
	if (token == "-") {
		if (!src.ReadToken(&token)) {
			src.Error("'-' missing number");
			return false;
		}
		sign = -1.0f;
	}
	// Assigned only once a number token has been read, so on failure the caller's value is
	// unchanged.
	value = sign * static_cast<float>(atof(token.c_str()));
	return true;
}

// Reads a table name or a "from [to end]" range. A lone number sets both ends, which makes it a
// constant: "speed 150" gives 150 to 150, and "speed 150 to 50" slows over the life. Tokens may
// continue on the next line, unlike those of ParseParms.
void ParseParametric(zxLexer &src, zxParticleParm &parm) {
	zxToken token;
	parm.table = nullptr;
	parm.from = parm.to = 0.0f;
	if (!src.ReadToken(&token)) {
		src.Error("not enough parameters");
		return;
	}
	// The minus sign has to be tested as well, because it may arrive as its own token and would
	// otherwise be taken for a table name.
	if (!token.IsNumeric() && token != "-") {
		// If the lookup gives null, the parameter is left as a constant 0, since from and to were
		// cleared above.
		parm.table = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, token.c_str(), false));
		return;
	}
	// The token was only peeked at to choose the branch; it goes back so that ReadSignedValue can
	// handle the sign.
	src.UnreadToken(&token);
	float value = 0.0f;
	if (!ReadSignedValue(src, token, value, "not enough parameters")) {
		return;
	}
	parm.from = parm.to = value;
	if (src.ReadToken(&token)) {
		if (!token.Icmp("to")) {
			if (!ReadSignedValue(src, token, value, "missing second parameter")) {
				return;
			}
			parm.to = value;
		} else {
			// Without a "to" this token is normally the next stage keyword, or the closing brace,
			// and the stage loop must see it again.
			src.UnreadToken(&token);
		}
	}
	if (src.ReadToken(&token)) {
		if (!token.Icmp("with")) {
			// The number after "with" is read past but not stored; from and to stay as they are.
			ReadSignedValue(src, token, value, "missing second parameter");
		} else {
			src.UnreadToken(&token);
		}
	}
}

// A type name from its table, then the line of up to four parameters; an unknown name keeps
// the type and still reads the line.
template<int N, class E>
void ParseNamedParms(zxLexer &src, const prtParmDef_t (&table)[N], const char *what, E &type, float *parms) {
	zxToken token;
	src.ReadToken(&token);
	const int i = FindParmName(table, token.c_str());
	if (i >= 0) {
		type = static_cast<E>(i);
	} else {
		src.Error("bad %s type: %s\n", what, token.c_str());
	}
	ParseParms(src, parms, 4);
}

// The renderer sizes its vertex arrays from these counts: a negative one reads as 0.
int ParseCount(zxLexer &src, const char *keyword) {
	const int n = src.ParseInt();
	if (n < 0) {
		src.Warning("negative %s %d read as 0", keyword, n);
		return 0;
	}
	return n;
}

void ParseVector(zxLexer &src, float *v, int n) {
	for (int i = 0; i < n; i++) {
		v[i] = src.ParseFloat();
	}
}

} // namespace

// Reads one stage; Parse has already consumed its opening brace. Starting from Default, each
// keyword overwrites one setting, so order does not matter and a repeated keyword takes its last
// value. The loop ends at the closing brace, at the end of input or after a lexer error, and even
// then a usable stage is returned. The caller owns it.
zxParticleStage *zxDeclParticle::ParseParticleStage(zxLexer &src) {
	zxToken token;
	zxParticleStage *stage = new zxParticleStage;
	stage->Default();

	while (!src.HadError()) {
		if (!src.ReadToken(&token) || token == "}") {
			break;
		}
		if (!token.Icmp("material")) {
			src.ReadToken(&token);
			stage->material = declManager->FindMaterial(token.c_str());
		} else if (!token.Icmp("count")) {
			stage->totalParticles = ParseCount(src, "count");
		} else if (!token.Icmp("time")) {
			stage->particleLife = src.ParseFloat();
		} else if (!token.Icmp("cycles")) {
			stage->cycles = src.ParseFloat();
		} else if (!token.Icmp("timeOffset")) {
			stage->timeOffset = src.ParseFloat();
		} else if (!token.Icmp("deadTime")) {
			stage->deadTime = src.ParseFloat();
		} else if (!token.Icmp("randomDistribution")) {
			stage->randomDistribution = src.ParseBool();
		} else if (!token.Icmp("bunching")) {
			stage->spawnBunching = src.ParseFloat();
		} else if (!token.Icmp("distribution")) {
			ParseNamedParms(src, ParticleDistributionDesc, "distribution", stage->distributionType,
							stage->distributionParms);
		} else if (!token.Icmp("direction")) {
			ParseNamedParms(src, ParticleDirectionDesc, "direction", stage->directionType, stage->directionParms);
		} else if (!token.Icmp("orientation")) {
			ParseNamedParms(src, ParticleOrientationDesc, "orientation", stage->orientation, stage->orientationParms);
		} else if (!token.Icmp("customPath")) {
			src.ReadToken(&token);
			// "spherical" is the older name of the orbit; the table names are what the
			// write-back uses, so they read back too.
			int i = FindParmName(ParticleCustomDesc, token.c_str());
			// Tested after the table search, where "spherical" gives -1, so that the alias
			// replaces the failed lookup before the error check.
			if (!token.Icmp("spherical")) {
				i = PPATH_ORBIT;
			}
			if (i >= 0) {
				stage->customPathType = static_cast<prtCustomPth_t>(i);
			} else {
				src.Error("bad path type: %s\n", token.c_str());
			}
			ParseParms(src, stage->customPathParms, 8);
		} else if (!token.Icmp("speed")) {
			ParseParametric(src, stage->speed);
		} else if (!token.Icmp("rotation")) {
			ParseParametric(src, stage->rotationSpeed);
		} else if (!token.Icmp("angle")) {
			stage->initialAngle = src.ParseFloat();
		} else if (!token.Icmp("entityColor")) {
			stage->entityColor = src.ParseBool();
		} else if (!token.Icmp("size")) {
			ParseParametric(src, stage->size);
		} else if (!token.Icmp("aspect")) {
			ParseParametric(src, stage->aspect);
		} else if (!token.Icmp("fadeIn")) {
			stage->fadeInFraction = src.ParseFloat();
		} else if (!token.Icmp("fadeOut")) {
			stage->fadeOutFraction = src.ParseFloat();
		} else if (!token.Icmp("fadeIndex")) {
			stage->fadeIndexFraction = src.ParseFloat();
		} else if (!token.Icmp("color")) {
			ParseVector(src, stage->color.ToFloatPtr(), 4);
		} else if (!token.Icmp("fadeColor")) {
			ParseVector(src, stage->fadeColor.ToFloatPtr(), 4);
		} else if (!token.Icmp("offset")) {
			ParseVector(src, stage->offset.ToFloatPtr(), 3);
		} else if (!token.Icmp("animationFrames")) {
			stage->animationFrames = ParseCount(src, "animationFrames");
		} else if (!token.Icmp("animationRate")) {
			stage->animationRate = src.ParseFloat();
		} else if (!token.Icmp("boundsExpansion")) {
			stage->boundsExpansion = src.ParseFloat();
		} else if (!token.Icmp("gravity")) {
			src.ReadToken(&token);
			// "world" is an optional word in front of the number. Anything else is the number
			// itself and goes back to the lexer.
			if (!token.Icmp("world")) {
				stage->worldGravity = true;
			} else {
				src.UnreadToken(&token);
			}
			stage->gravity = src.ParseFloat();
		} else if (!token.Icmp("lowSkippable")) {
			src.ReadToken(&token);
		} else {
			src.Error("unknown token %s\n", token.c_str());
		}
	}
	// Worked out after the loop because time and deadTime can come in either order. A time of 1.5
	// and a deadTime of 0.5 give 2000. SafeTrunc keeps a huge or NaN sum from being an undefined
	// conversion.
	stage->cycleMsec = SafeTrunc((stage->particleLife + stage->deadTime) * 1000.0f);
	return stage;
}

// This text goes through the same grammar as any other declaration, so keywords it omits take
// their values from zxParticleStage::Default; only count and time differ from it.
const char *zxDeclParticle::DefaultDefinition() const {
	return "{\n\t{\n\t\tmaterial\t_default\n\t\tcount\t20\n\t\ttime\t\t1.0\n\t}\n}";
}

// The stages are allocated in ParseParticleStage and held as raw pointers in the list, so they
// must be deleted along with it.
void zxDeclParticle::FreeData() {
	stages.DeleteContents(true);
}

// Reads the body into stages, then computes the bounds from them. An unknown word at this level
// turns the whole declaration into the default one and returns false.
bool zxDeclParticle::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token;
	Decl_StartBody(src, *this, text, textLength);
	// Reset here because the keyword is optional and a declaration can be parsed again over old
	// values.
	depthHack = 0.0f;
	stages.SetGranularity(16);

	while (src.ReadToken(&token)) {
		if (!token.Icmp("}")) {
			break;
		}
		if (!token.Icmp("{")) {
			stages.Append(ParseParticleStage(src));
			continue;
		}
		if (!token.Icmp("depthHack")) {
			depthHack = src.ParseFloat();
			continue;
		}
		if (!token.Icmp("bounds")) {
			// Bounds in the text are read past and dropped, because the real ones are computed
			// from the stages below. The six numbers still have to be consumed, or the first would
			// be reported as a bad token.
			float discard[6];
			ParseVector(src, discard, 6);
			continue;
		}
		src.Warning("bad token %s", token.c_str());
		MakeDefault();
		return false;
	}

	bounds.Clear();
	for (int i = 0; i < stages.Num(); i++) {
		GetStageBounds(stages[i]);
		bounds.AddBounds(stages[i]->bounds);
	}
	// A union of almost no volume is replaced by a cube 16 units on a side around the origin.
	if (bounds.GetVolume() <= 0.1f) {
		bounds = zxBounds(zxVec3(-8.0f, -8.0f, -8.0f), zxVec3(8.0f, 8.0f, 8.0f));
	}
	return true;
}

// [SECTION] Write-back

namespace {

void FilePrint(zxFile *f, const char *fmt, ...) ZX_STR_PRINTF(2, 3);
// Formats into a stack buffer first and goes to the heap only when the text does not fit.
// vsnprintf returns the length it needed without the terminator, so 1023 characters fit and 1024
// do not, which is why the test is >=. A negative result, a formatting error, writes nothing.
void FilePrint(zxFile *f, const char *fmt, ...) {
	char buf[1024];
	va_list ap, again;
	va_start(ap, fmt);
	// The first vsnprintf uses up ap, so the second pass needs its own copy, taken before that
	// call.
	va_copy(again, ap);
	const int n = vsnprintf(buf, sizeof(buf), fmt, ap);
	va_end(ap);
	if (n >= static_cast<int>(sizeof(buf))) {
		// Long names are written whole, never cut.
		zxStr big;
		big.Fill('\0', n);
		vsnprintf(&big[0], static_cast<size_t>(n) + 1, fmt, again);
		f->Write(big.c_str(), n);
	} else if (n > 0) {
		f->Write(buf, n);
	}
	va_end(again);
}

// Counterpart of ParseParametric. Equal ends are written as one number because the parser copies a
// lone number to both. Values carry three decimals, so a difference below that does not survive a
// save and reload.
void WriteParticleParm(zxFile *f, const zxParticleParm &parm, const char *name) {
	FilePrint(f, "\t\t%s\t\t\t\t ", name);
	if (parm.table) {
		FilePrint(f, "%s\n", parm.table->GetName());
		return;
	}
	FilePrint(f, "\"%.3f\" ", parm.from);
	if (parm.from == parm.to) {
		FilePrint(f, "\n");
	} else {
		FilePrint(f, " to \"%.3f\"\n", parm.to);
	}
}

void WriteParms(zxFile *f, const float *parms, int count, const char *fmt) {
	for (int i = 0; i < count; i++) {
		FilePrint(f, fmt, parms[i]);
	}
	// The newline matters: ParseParms reads to the end of the line, so a following keyword on the
	// same line would be read as another parameter.
	FilePrint(f, "\n");
}

// Row for a stored enum value; one outside the table gives the first row, so write-back always has
// a name to print.
template<int N>
const prtParmDef_t &ParmDef(const prtParmDef_t (&table)[N], int i) {
	return table[(i >= 0 && i < N) ? i : 0];
}

} // namespace

// Writes a stage in the grammar ParseParticleStage reads. Settings that are skipped are those
// equal to what Default gives, such as a timeOffset of 0, so leaving them out reads back the same.
// If a default changes, the matching condition here must change with it.
void zxDeclParticle::WriteStage(zxFile *f, const zxParticleStage *s) const {
	FilePrint(f, "\t{\n");
	FilePrint(f, "\t\tcount\t\t\t\t%i\n", s->totalParticles);
	FilePrint(f, "\t\tmaterial\t\t\t%s\n", s->material ? s->material->GetName() : "_default");
	if (s->animationFrames) {
		FilePrint(f, "\t\tanimationFrames \t%i\n", s->animationFrames);
	}
	if (s->animationRate != 0.0f) {
		FilePrint(f, "\t\tanimationRate \t\t%.3f\n", s->animationRate);
	}
	FilePrint(f, "\t\ttime\t\t\t\t%.3f\n", s->particleLife);
	FilePrint(f, "\t\tcycles\t\t\t\t%.3f\n", s->cycles);
	if (s->timeOffset != 0.0f) {
		FilePrint(f, "\t\ttimeOffset\t\t\t%.3f\n", s->timeOffset);
	}
	if (s->deadTime != 0.0f) {
		FilePrint(f, "\t\tdeadTime\t\t\t%.3f\n", s->deadTime);
	}
	FilePrint(f, "\t\tbunching\t\t\t%.3f\n", s->spawnBunching);

	const prtParmDef_t &dist = ParmDef(ParticleDistributionDesc, s->distributionType);
	FilePrint(f, "\t\tdistribution\t\t%s ", dist.name);
	// Only the parameters the type uses are written. A fourth value on a rect is dropped and reads
	// back as 0.
	WriteParms(f, s->distributionParms, dist.count, "%.3f ");
	const prtParmDef_t &dir = ParmDef(ParticleDirectionDesc, s->directionType);
	FilePrint(f, "\t\tdirection\t\t\t%s ", dir.name);
	WriteParms(f, s->directionParms, dir.count, "\"%.3f\" ");
	const prtParmDef_t &orient = ParmDef(ParticleOrientationDesc, s->orientation);
	FilePrint(f, "\t\torientation\t\t\t%s ", orient.name);
	WriteParms(f, s->orientationParms, orient.count, "%.3f ");
	if (s->customPathType != PPATH_STANDARD) {
		FilePrint(f, "\t\tcustomPath %s ", s->GetCustomPathName());
		WriteParms(f, s->customPathParms, s->NumCustomPathParms(), "%.3f ");
	}
	if (s->entityColor) {
		FilePrint(f, "\t\tentityColor\t\t\t1\n");
	}
	WriteParticleParm(f, s->speed, "speed");
	WriteParticleParm(f, s->size, "size");
	WriteParticleParm(f, s->aspect, "aspect");
	// A rotation that starts at 0 but moves is still a rotation.
	if (s->rotationSpeed.table || s->rotationSpeed.from != 0.0f || s->rotationSpeed.to != 0.0f) {
		WriteParticleParm(f, s->rotationSpeed, "rotation");
	}
	if (s->initialAngle != 0.0f) {
		FilePrint(f, "\t\tangle\t\t\t\t%.3f\n", s->initialAngle);
	}
	FilePrint(f, "\t\trandomDistribution\t\t\t\t%i\n", static_cast<int>(s->randomDistribution));
	FilePrint(f, "\t\tboundsExpansion\t\t\t\t%.3f\n", s->boundsExpansion);
	FilePrint(f, "\t\tfadeIn\t\t\t\t%.3f\n", s->fadeInFraction);
	FilePrint(f, "\t\tfadeOut\t\t\t\t%.3f\n", s->fadeOutFraction);
	FilePrint(f, "\t\tfadeIndex\t\t\t\t%.3f\n", s->fadeIndexFraction);
	FilePrint(f, "\t\tcolor \t\t\t\t%.3f %.3f %.3f %.3f\n", s->color.x, s->color.y, s->color.z, s->color.w);
	FilePrint(f, "\t\tfadeColor \t\t\t%.3f %.3f %.3f %.3f\n", s->fadeColor.x, s->fadeColor.y, s->fadeColor.z,
			  s->fadeColor.w);
	FilePrint(f, "\t\toffset \t\t\t\t%.3f %.3f %.3f\n", s->offset.x, s->offset.y, s->offset.z);
	FilePrint(f, "\t\tgravity \t\t\t");
	// "world" has to come before the number, since the parser looks for it only there.
	if (s->worldGravity) {
		FilePrint(f, "world ");
	}
	FilePrint(f, "%.3f\n", s->gravity);
	FilePrint(f, "\t}\n");
}

// Builds the whole declaration in a memory file and then replaces the stored text with it. Stages
// are written from their current values, so edits made in memory are kept, while comments and
// layout of the old text are not.
bool zxDeclParticle::RebuildTextSource() {
	zxFile_Memory f;
	FilePrint(&f, "\n\n/*\n\tGenerated by the Particle Editor.\n\tTo use the particle editor, launch the game and "
				  "type 'editParticles' on the console.\n*/\n");
	FilePrint(&f, "particle %s {\n", GetName());
	// Parse resets depthHack to 0, so a zero can be left out.
	if (depthHack != 0.0f) {
		f.WriteFloatString("\tdepthHack\t%f\n", depthHack);
	}
	for (int i = 0; i < stages.Num(); i++) {
		WriteStage(&f, stages[i]);
	}
	FilePrint(&f, "}");
	const zxStr text(f.GetDataPtr(), 0, f.Length());
	SetText(text.c_str());
	return true;
}

// The text is rebuilt first, so that ReplaceSourceFileText works from current values. A null
// fileName skips creating a declaration in a named file.
bool zxDeclParticle::Save(const char *fileName) {
	RebuildTextSource();
	if (fileName) {
		declManager->CreateNewDecl(DECL_PARTICLE, GetName(), fileName);
	}
	return ReplaceSourceFileText();
}

// [SECTION] Generation
// Every expression below is written out in the order the reference evaluates it: the same
// seeds must give the same vertices bit for bit.

namespace {

// Component i is axis[i] dotted with v: a vector of the view or world taken into the entity.
zxVec3 IntoAxis(const zxMat3 &axis, const zxVec3 &v) {
	return zxVec3(axis[0].x * v.x + axis[0].y * v.y + axis[0].z * v.z,
				  axis[1].x * v.x + axis[1].y * v.y + axis[1].z * v.z,
				  axis[2].x * v.x + axis[2].y * v.y + axis[2].z * v.z);
}

void NormalizeVec(zxVec3 &v) {
	const float sqr = v.x * v.x + v.y * v.y + v.z * v.z;
	// A zero vector stays zero: there is no direction to keep, and the inverse square root of 0
	// has no finite value. AimedVerts relies on this for a particle that is not moving.
	if (sqr == 0.0f) {
		return;
	}
	const float inv = zxMath::InvSqrt(sqr);
	v.x *= inv;
	v.y *= inv;
	v.z *= inv;
}

// Moves a point with squared distance r2 from the centre out to the ring fraction.
void RingScale(zxVec3 &v, float r2, float ring, int n) {
	if (ring > 0.0f && r2 < ring * ring) {
		const float f = zxMath::Sqrt(r2) / ring;
		// The centre itself has no direction to move along.
		if (f == 0.0f) {
			return;
		}
		const float m = (1.0f / f) * (ring + f * (1.0f - ring));
		for (int i = 0; i < n; i++) {
			v[i] *= m;
		}
	}
}

} // namespace

// Room one particle needs, in quads of four vertices. It must stay at least as large as what
// CreateParticle writes: an aimed stage with 3 trails has 4 quads, and 8 when animated, because
// each quad is then drawn once for each of two frames.
int zxParticleStage::NumQuadsPerParticle() const {
	int count = 1;
	if (orientation == POR_AIMED) {
		const int trails = TrailCount(orientationParms[0]);
		// A negative trail count draws nothing, but keeps room for the base quad.
		count = trails > 0 ? trails + 1 : 1;
	}
	if (animationFrames > 1) {
		count *= 2;
	}
	return count;
}

// Computes where the particle is at g->age and g->frac from scratch, with no state carried between
// frames. The same random state therefore has to be supplied each time, and the number and order
// of random draws are part of the result: an added, removed or swapped draw moves existing
// effects. The steps are spawn point, travel, placement by g->axis and g->origin, then gravity.
void zxParticleStage::ParticleOrigin(particleGen_t *g, zxVec3 &origin) const {
	if (customPathType == PPATH_STANDARD) {
		const float *p = distributionParms;
		// With randomDistribution off no number is drawn, so every particle starts at the far
		// corner or edge and the direction draws below come earlier in the sequence.
		auto pick = [&]() { return randomDistribution ? g->random.CRandomFloat() : 1.0f; };
		switch (distributionType) {
		case PDIST_RECT: {
			// Drawn into named variables because C++ does not fix the order in which function
			// arguments are evaluated.
			const float x = pick();
			const float y = pick();
			const float z = pick();
			origin.Set(x * p[0], y * p[1], z * p[2]);
			break;
		}
		case PDIST_CYLINDER: {
			const float angle = pick() * zxMath::TWO_PI;
			float s, c;
			zxMath::SinCos16(angle, s, c);
			origin.Set(s, c, pick());
			// Only x and y are passed for scaling, so the ring leaves the height of the cylinder
			// alone.
			RingScale(origin, origin.x * origin.x + origin.y * origin.y, p[3], 2);
			origin.Set(origin.x * p[0], origin.y * p[1], origin.z * p[2]);
			break;
		}
		case PDIST_SPHERE: {
			float r2;
			if (randomDistribution) {
				// Points outside the unit ball are drawn again, which spreads the accepted ones
				// evenly through it. The number of draws used varies from particle to particle.
				do {
					const float x = g->random.CRandomFloat();
					const float y = g->random.CRandomFloat();
					const float z = g->random.CRandomFloat();
					origin.Set(x, y, z);
					r2 = x * x + y * y + z * z;
				} while (r2 > 1.0f);
			} else {
				origin.Set(1.0f, 1.0f, 1.0f);
				r2 = 3.0f;
			}
			RingScale(origin, r2, p[3], 3);
			origin.Set(origin.x * p[0], origin.y * p[1], origin.z * p[2]);
			break;
		}
		default: break;
		}
		origin += offset;

		zxVec3 dir(0.0f, 0.0f, 0.0f);
		switch (directionType) {
		case PDIR_CONE: {
			// The first angle tilts away from the z axis, scaled by the cone parameter in degrees
			// (0.017453292 is pi / 180); the second turns around that axis. The resulting
			// direction has unit length.
			const float a1 = g->random.CRandomFloat() * directionParms[0] * 0.017453292f;
			const float a2 = g->random.CRandomFloat() * zxMath::PI;
			float s1, c1, s2, c2;
			zxMath::SinCos16(a1, s1, c1);
			zxMath::SinCos16(a2, s2, c2);
			dir.Set(s1 * c2, s1 * s2, c1);
			break;
		}
		case PDIR_OUTWARD:
			// Taken after offset was added, so "outward" means away from the local zero point and
			// not from the middle of the distribution.
			dir = origin;
			NormalizeVec(dir);
			// The upward bias is added after normalizing, so the direction is no longer of unit
			// length: (1, 0, 0) with a bias of 1 becomes (1, 0, 1), and the particle covers about
			// 1.41 times the distance.
			dir.z += directionParms[0];
			break;
		default: common->Error("zxParticleStage::ParticleOrigin: bad direction");
		}
		// Speed is integrated over the life so far. At the default speed of 150 and life of 1.5, a
		// frac of 0.5 gives 150 * 0.5 * 1.5 = 112.5 units.
		const float travel = speed.Integrate(g->frac, g->random) * particleLife;
		origin.Set(origin.x + dir.x * travel, origin.y + dir.y * travel, origin.z + dir.z * travel);
	} else {
		// Custom paths replace the distribution, direction and speed altogether; only offset,
		// placement and gravity still apply. Their speeds are multiplied by the age in seconds.
		const float *cp = customPathParms;
		switch (customPathType) {
		case PPATH_HELIX: {
			const float c1 = g->random.CRandomFloat();
			const float c2 = g->random.CRandomFloat();
			const float r3 = g->random.RandomFloat();
			const float r4 = g->random.RandomFloat();
			const float angle = c1 * cp[3] * g->age + r3 * zxMath::TWO_PI;
			float s, c;
			zxMath::SinCos16(angle, s, c);
			origin.Set(c * cp[0], s * cp[1], r4 * cp[2] + c2 * cp[4] * g->age);
			break;
		}
		case PPATH_FLIES: {
			float pace = g->random.CRandomFloat();
			// Low draws, including all negative ones, are raised to 0.4, so every fly keeps
			// moving.
			pace = pace < 0.4f ? 0.4f : (pace > 1.0f ? 1.0f : pace);
			// The value is dropped, but the draw must stay: without it the two start angles below
			// would take different numbers.
			g->random.CRandomFloat();
			const float r3 = g->random.RandomFloat();
			const float r4 = g->random.RandomFloat();
			const float a1 = r3 * zxMath::TWO_PI + cp[0] * pace * g->age;
			const float a2 = r4 * zxMath::TWO_PI + cp[1] * pace * g->age;
			float s1, c1, s2, c2;
			zxMath::SinCos16(a1, s1, c1);
			zxMath::SinCos16(a2, s2, c2);
			// The two angles place the point on a sphere of radius cp[2] and advance at separate
			// rates, which makes the path wander over its surface.
			origin.Set(c1 * c2 * cp[2], s1 * c2 * cp[2], -s2 * cp[2]);
			break;
		}
		case PPATH_ORBIT: {
			const float angle = g->random.RandomFloat() * zxMath::TWO_PI + cp[1] * g->age;
			float s, c;
			zxMath::SinCos16(angle, s, c);
			// Starts from the circle alone: nothing before this sets z.
			origin.Set(c * cp[0], s * cp[0], 0.0f);
			const float rsqr = cp[0] * cp[0];
			const float len = origin.x * origin.x + origin.y * origin.y + origin.z * origin.z;
			// For a radius of 10, len is about 100, which is not below 50, so z becomes 100 / (2 *
			// 10) = 5.
			origin.z = len < rsqr * 0.5f ? sqrtf(rsqr - len) : rsqr / (2.0f * sqrtf(len));
			break;
		}
		case PPATH_DRIP: origin.Set(0.0f, 0.0f, -(g->age * cp[0])); break;
		default: common->Error("zxParticleStage::ParticleOrigin: bad customPathType");
		}
		origin += offset;
	}

	const zxMat3 &a = g->axis;
	// Local position to the particle's placement. All three components are computed from the old
	// origin before Set stores any of them.
	origin.Set(origin.x * a[0].x + origin.y * a[1].x + origin.z * a[2].x + g->origin.x,
			   origin.x * a[0].y + origin.y * a[1].y + origin.z * a[2].y + g->origin.y,
			   origin.x * a[0].z + origin.y * a[1].z + origin.z * a[2].z + g->origin.z);

	// The drop is gravity times age squared, without a factor of one half: a gravity of 1 gives 4
	// units after 2 seconds.
	const float age2 = g->age * g->age;
	if (worldGravity) {
		// World down is turned into the entity's space, so that particles fall straight down even
		// when the entity is tilted. Otherwise gravity follows the local z axis.
		const zxVec3 down = IntoAxis(g->renderEnt->axis, zxVec3(0.0f, 0.0f, -gravity));
		origin.Set(origin.x + down.x * age2, origin.y + down.y * age2, origin.z + down.z * age2);
	} else {
		origin.z -= gravity * age2;
	}
}

// Combines up to three fades by multiplication, then blends from fadeColor at fade 0 to the full
// colour at fade 1. With a fadeIn of 0.1, a frac of 0.05 gives 0.5; with a fadeOut of 0.25, a frac
// of 0.9 gives 0.1 / 0.25 = 0.4. A fraction of 0 does not reach its division while frac stays
// within 0 to 1.
void zxParticleStage::ParticleColors(particleGen_t *g, zxDrawVert *verts) const {
	float fade = fadeInFraction > g->frac ? g->frac / fadeInFraction : 1.0f;
	if (fadeOutFraction > 1.0f - g->frac) {
		fade *= (1.0f - g->frac) / fadeOutFraction;
	}
	if (fadeIndexFraction != 0.0f) {
		// Later particles are dimmer. With 100 particles and a fadeIndex of 0.5, particle 80 has k
		// = 0.2 and is scaled by 0.4, while those up to 50 are unaffected.
		const float k = static_cast<float>(totalParticles - g->index) / static_cast<float>(totalParticles);
		if (fadeIndexFraction > k) {
			fade *= k / fadeIndexFraction;
		}
	}
	for (int i = 0; i < 4; i++) {
		const float base = entityColor ? g->renderEnt->shaderParms[i] : color[i];
		const float c = base * fade + fadeColor[i] * (1.0f - fade);
		const float scaled = c * 255.0f;
		// Clamped before the cast, as a float outside the range of a byte would not convert
		// usefully. The negated test also sends NaN to 0.
		const int b = !(scaled > 0.0f) ? 0 : (scaled >= 255.0f ? 255 : static_cast<int>(scaled));
		for (int v = 0; v < 4; v++) {
			verts[v].color[i] = static_cast<byte>(b);
		}
	}
}

// Frames lie side by side along s. At frac 0.6 of 4 frames frameF is 2.4, so the quad shows s from
// 0.5 to 0.75 and animationFrameFrac is 0.4, the weight CreateParticle gives the next frame. Only
// the animated case sets that weight, so this must run before the blend. With an animationRate the
// frame is not wrapped: frame 5 of 4 starts at s = 1.25.
void zxParticleStage::ParticleTexCoords(particleGen_t *g, zxDrawVert *verts) const {
	float s0 = 0.0f, s1 = 1.0f;
	if (animationFrames > 1) {
		const float frames = static_cast<float>(animationFrames);
		const float frameF = animationRate != 0.0f ? g->age * animationRate : g->frac * frames;
		// The whole frame number stays a float: an age far past the last frame has no int.
		const float frame = truncf(frameF);
		g->animationFrameFrac = frameF - frame;
		s0 = frame / frames;
		s1 = s0 + 1.0f / frames;
	}
	verts[0].st.Set(s0, 0.0f);
	verts[1].st.Set(s1, 0.0f);
	verts[2].st.Set(s0, 1.0f);
	verts[3].st.Set(s1, 1.0f);
}

namespace {

// The corner order matches ParticleTexCoords: vertices 0 and 1 are the top edge, where t is 0, and
// vertices 2 and 3 the bottom edge, with even ones on the low s side.
void SetQuadPositions(zxDrawVert *v, const zxVec3 &o, const zxVec3 &left, const zxVec3 &up) {
	v[0].xyz.Set(o.x - left.x + up.x, o.y - left.y + up.y, o.z - left.z + up.z);
	v[1].xyz.Set(o.x + left.x + up.x, o.y + left.y + up.y, o.z + left.z + up.z);
	v[2].xyz.Set(o.x - left.x - up.x, o.y - left.y - up.y, o.z - left.z - up.z);
	v[3].xyz.Set(o.x + left.x - up.x, o.y + left.y - up.y, o.z + left.z - up.z);
}

zxVec3 Scaled(const zxVec3 &v, float f) { return zxVec3(v.x * f, v.y * f, v.z * f); }

} // namespace

// Draws a ribbon along the path already travelled, by evaluating ParticleOrigin again at earlier
// ages. The span is trailTime seconds cut into equal parts: 3 trails over 0.5 seconds sample
// 0.125, 0.25, 0.375 and 0.5 seconds back. It writes four vertices for each quad and expects quad
// 0 to hold the colours and texture coordinates already.
int zxParticleStage::AimedVerts(particleGen_t *g, const zxVec3 &origin, float psize, zxDrawVert *verts) const {
	const int numTrails = TrailCount(orientationParms[0]);
	if (numTrails < 0) {
		return 0;
	}
	// The loop changes g to look back in time; these copies restore it for the caller at the end.
	const zxRandom keptRandom = g->random;
	const float keptAge = g->age;
	const float keptFrac = g->frac;
	const float trailTime = orientationParms[1] != 0.0f ? orientationParms[1] : 0.5f;
	const float parts = static_cast<float>(numTrails + 1);
	const float h = 1.0f / parts;
	float t = 0.0f;
	zxVec3 step = origin;
	zxVec3 prevLeft(0.0f, 0.0f, 0.0f);
	const zxVec3 forward = IntoAxis(g->renderEnt->axis, g->renderView->viewaxis[0]);

	for (int i = 0; i <= numTrails; i++) {
		// Each sample has to replay the same draws, or it would land on another particle's path.
		// originalRandom must therefore equal the state g->random had when CreateParticle was
		// entered.
		g->random = g->originalRandom;
		g->age = keptAge - static_cast<float>(i + 1) * trailTime / parts;
		g->frac = g->age / particleLife;
		zxVec3 old;
		ParticleOrigin(g, old);

		zxVec3 up(step.x - old.x, step.y - old.y, step.z - old.z);
		const float along = up.x * forward.x + up.y * forward.y + up.z * forward.z;
		// Removing the part along the view direction leaves the motion as seen on screen, so the
		// cross product below gives a side vector that turns the ribbon toward the viewer. For a
		// particle that does not move, up and left stay zero and the quad has no width.
		up.Set(up.x - forward.x * along, up.y - forward.y * along, up.z - forward.z * along);
		NormalizeVec(up);
		const zxVec3 left = Scaled(zxVec3(up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
										  up.x * forward.y - up.y * forward.x),
								   psize);
		if (i == 0) {
			// The first quad has no predecessor, so its leading edge takes the width direction of
			// its own trailing edge.
			prevLeft = left;
		}
		zxDrawVert *v = verts + 4 * i;
		if (i > 0) {
			for (int k = 0; k < 4; k++) {
				// Takes over colour and s from quad 0; the positions and t are overwritten right
				// below.
				v[k] = verts[k];
			}
		}
		v[0].xyz.Set(step.x - prevLeft.x, step.y - prevLeft.y, step.z - prevLeft.z);
		v[1].xyz.Set(step.x + prevLeft.x, step.y + prevLeft.y, step.z + prevLeft.z);
		v[2].xyz.Set(old.x - left.x, old.y - left.y, old.z - left.z);
		v[3].xyz.Set(old.x + left.x, old.y + left.y, old.z + left.z);
		v[0].st.y = v[1].st.y = t;
		v[2].st.y = v[3].st.y = t + h;
		t += h;
		// The end of this quad becomes the start of the next, which keeps the ribbon free of gaps.
		step = old;
		prevLeft = left;
	}

	g->random = keptRandom;
	g->age = keptAge;
	g->frac = keptFrac;
	return 4 * (numTrails + 1);
}

// Lays out the quad or quads around an origin that ParticleOrigin has already computed, and
// returns the number of vertices written. Aimed stages ignore rotation and aspect.
int zxParticleStage::ParticleVerts(particleGen_t *g, const zxVec3 origin, zxDrawVert *verts) const {
	const float psize = size.Eval(g->frac, g->random);
	const float paspect = aspect.Eval(g->frac, g->random);
	if (orientation == POR_AIMED) {
		return AimedVerts(g, origin, psize, verts);
	}

	// An initialAngle of 0 means a random one. This draw follows those of ParticleOrigin, so it
	// depends on how many that method made.
	float angle = initialAngle != 0.0f ? initialAngle : 360.0f * g->random.RandomFloat();
	const float m = rotationSpeed.Integrate(g->frac, g->random) * particleLife;
	// Odd and even particles spin in opposite directions. A rotation of 90 over a life of 2 has
	// turned by 90 * 0.5 * 2 = 90 degrees at frac 0.5.
	if (g->index & 1) {
		angle += m;
	} else {
		angle -= m;
	}
	angle = angle / 180.0f * zxMath::PI;
	// One reduction for both: the same values as Cos16 and Sin16 apart.
	float s, c;
	zxMath::SinCos16(angle, s, c);

	zxVec3 left, up;
	switch (orientation) {
	case POR_Z:
		left.Set(s, c, 0.0f);
		up.Set(c, -s, 0.0f);
		break;
	case POR_X:
		left.Set(0.0f, c, s);
		up.Set(0.0f, -s, c);
		break;
	case POR_Y:
		left.Set(c, 0.0f, s);
		up.Set(-s, 0.0f, c);
		break;
	default: {
		// The view's side and up axes are brought into the entity's space, where the vertices
		// live, and then rotated by the angle within the view plane.
		const zxVec3 eL = IntoAxis(g->renderEnt->axis, g->renderView->viewaxis[1]);
		const zxVec3 eU = IntoAxis(g->renderEnt->axis, g->renderView->viewaxis[2]);
		left.Set(eL.x * c + eU.x * s, eL.y * c + eU.y * s, eL.z * c + eU.z * s);
		up.Set(eU.x * c - eL.x * s, eU.y * c - eL.y * s, eU.z * c - eL.z * s);
		break;
	}
	}
	// Size is measured from the centre to the edge, so the default 4 makes a quad 8 units wide;
	// aspect stretches only the height.
	left = Scaled(left, psize);
	up = Scaled(up, psize * paspect);
	SetQuadPositions(verts, origin, left, up);
	return 4;
}

// Builds one particle and returns how many vertices it wrote, 0 for one that cannot be seen. The
// array must hold four vertices for each quad of NumQuadsPerParticle. The order is fixed: colours
// and texture coordinates go into the first four vertices before ParticleVerts, because AimedVerts
// copies them to its trail quads.
int zxParticleStage::CreateParticle(particleGen_t *g, zxDrawVert *verts) const {
	for (int i = 0; i < 4; i++) {
		verts[i].Clear();
	}
	ParticleColors(g, verts);
	// Checked before the path is computed, so fully faded particles cost little. Alpha counts too:
	// black with some alpha is still drawn.
	if (verts[0].color[0] == 0 && verts[0].color[1] == 0 && verts[0].color[2] == 0 && verts[0].color[3] == 0) {
		return 0;
	}
	zxVec3 origin;
	origin.Zero();
	ParticleOrigin(g, origin);
	ParticleTexCoords(g, verts);
	const int n = ParticleVerts(g, origin, verts);
	if (animationFrames <= 1) {
		return n;
	}
	const float w = 1.0f / static_cast<float>(animationFrames);
	const float f = g->animationFrameFrac;
	for (int i = 0; i < n; i++) {
		zxDrawVert &copy = verts[n + i];
		// The second set, behind the first n vertices, shows the next frame one frame width
		// further along s. It has to be copied before the original's colours are scaled.
		copy = verts[i];
		copy.st.x += w;
		for (int k = 0; k < 4; k++) {
			// The two weights add up to 1. With f at 0.25 a channel of 200 becomes 50 in the copy
			// and 150 in the original, so frames cross-fade. The copy must come first, as the next
			// statement overwrites the value it reads.
			copy.color[k] = static_cast<byte>(static_cast<float>(verts[i].color[k]) * f);
			verts[i].color[k] = static_cast<byte>(static_cast<float>(verts[i].color[k]) * (1.0f - f));
		}
	}
	return 2 * n;
}

// [SECTION] Bounds

int zxDeclParticle::GetStageBounds(zxParticleStage *stage, zxDrawVert *) {
	stage->bounds.Clear();
	// Only the fields generation reads are set: the entity's axis and colour and the view's axes.
	renderEntity_t ent;
	ent.axis.Identity();
	for (float &p : ent.shaderParms) {
		p = 0.0f;
	}
	renderView_t view;
	view.viewaxis.Identity();

	particleGen_t g;
	g.renderEnt = &ent;
	g.renderView = &view;
	g.index = 0;
	g.frac = 0.0f;
	g.origin.Zero();
	g.axis.Identity();
	g.age = 0.0f;
	g.random.SetSeed(0);
	g.originalRandom.SetSeed(0);
	g.animationFrameFrac = 0.0f;

	int samples = 0;
	const int maxMsec = SafeTrunc(stage->particleLife * 1000.0f);
	// 16 ms steps, wider for lives past four minutes, so that a life from a file cannot make
	// the parse run for hours.
	const long long MAX_BOUNDS_SAMPLES = 16384;
	// The division rounds up, so the step covers the life within the sample limit. A life of 1.5
	// seconds keeps 16 ms, while 600 seconds gives (600000 + 16383) / 16384 = 37 ms.
	const long long step = std::max(16LL, (static_cast<long long>(maxMsec) + MAX_BOUNDS_SAMPLES - 1) / MAX_BOUNDS_SAMPLES);
	// Wide enough that the last step past a life near the int limit does not wrap.
	for (long long t = 0; t < maxMsec; t += step) {
		if (t + step > maxMsec) {
			// Pulls the last sample to the very end of the life, where particles are usually
			// farthest out. For 1500 ms the final step at 1488 is moved to 1499.
			t = maxMsec - 1;
		}
		g.frac = static_cast<float>(t) / (stage->particleLife * 1000.0f);
		g.age = static_cast<float>(t) * 0.001f;
		zxVec3 origin;
		origin.Zero();
		// The random state is not reset between steps, so where a path draws numbers each step
		// samples a different particle at a later age, and the box covers the spread of many.
		stage->ParticleOrigin(&g, origin);
		stage->bounds.AddPoint(origin);
		samples++;
	}

	float maxSize = 0.0f;
	for (int i = 0; i <= 64; i++) {
		const float f = static_cast<float>(i) / 64.0f;
		float s = stage->size.Eval(f, g.random);
		const float a = stage->aspect.Eval(f, g.random);
		// Only an aspect above 1 makes the quad reach farther than its size; below 1 the width
		// still does.
		if (a > 1.0f) {
			s *= a;
		}
		if (s > maxSize) {
			maxSize = s;
		}
	}
	// A fixed margin of 8 allows for particles that went farther than the samples. A default stage
	// is widened by 8 + 4 + 0 = 12 units.
	stage->bounds.ExpandSelf(8.0f + maxSize + stage->boundsExpansion);
	return samples;
}
