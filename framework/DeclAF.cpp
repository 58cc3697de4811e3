// Articulated figures: parsing, joint resolution, editing and write-back.

#include "framework/DeclAF.h"

#include "framework/Common.h"
#include "framework/DeclParse.h"
#include "framework/File.h"
#include "zxlib/Lexer.h"
#include "zxlib/geometry/TraceModel.h"

namespace {

// Bits of the engine-wide contents enumeration that figures name.
const int AF_CONTENTS_SOLID = 1;
const int AF_CONTENTS_PLAYERCLIP = 8;
const int AF_CONTENTS_MONSTERCLIP = 16;
const int AF_CONTENTS_MOVEABLECLIP = 32;
const int AF_CONTENTS_BODY = 256;
const int AF_CONTENTS_CORPSE = 1024;

bool ReadString(zxLexer &src, zxStr &out) {
	zxToken token;
	if (!src.ExpectTokenType(TOKEN_STRING, 0, &token)) {
		return false;
	}
	out = token;
	return true;
}

} // namespace

// [SECTION] Vectors

bool zxAFVector::Parse(zxLexer &src) {
	zxToken token;
	if (!src.ReadToken(&token)) {
		return false;
	}
	negated = false;
	if (token == "-") {
		negate = true;
		if (!src.ReadToken(&token)) {
			return false;
		}
	} else {
		negate = false;
	}
	if (token == "(") {
		type = VEC_COORDS;
		vec.x = src.ParseFloat();
		src.ExpectTokenString(",");
		vec.y = src.ParseFloat();
		src.ExpectTokenString(",");
		vec.z = src.ParseFloat();
		src.ExpectTokenString(")");
	} else if (token == "joint") {
		type = VEC_JOINT;
		src.ExpectTokenString("(");
		src.ReadToken(&token);
		joint1 = token;
		src.ExpectTokenString(")");
	} else if (token == "bonecenter" || token == "bonedir") {
		type = token == "bonecenter" ? VEC_BONECENTER : VEC_BONEDIR;
		src.ExpectTokenString("(");
		src.ReadToken(&token);
		joint1 = token;
		src.ExpectTokenString(",");
		src.ReadToken(&token);
		joint2 = token;
		src.ExpectTokenString(")");
	} else {
		src.Error("unknown token %s in vector", token.c_str());
		return false;
	}
	return true;
}

bool zxAFVector::Finish(const char *fileName, const getJointTransform_t GetJointTransform, const zxJointMat *frame,
						void *model) const {
	zxMat3 axis;
	zxVec3 start, end;
	const char *form = type == VEC_JOINT ? "joint" : (type == VEC_BONECENTER ? "bonecenter" : "bonedir");
	auto jointOrigin = [&](const zxStr &joint, zxVec3 &out) {
		if (!GetJointTransform(model, frame, joint.c_str(), out, axis)) {
			common->Warning("invalid joint %s in %s() in '%s'", joint.c_str(), form, fileName);
			out.Zero();
		}
	};
	switch (type) {
	case VEC_COORDS:
		// The written coordinates are negated once, however often the figure is finished.
		if (negate && !negated) {
			vec = -vec;
			negated = true;
		}
		return true;
	case VEC_JOINT: jointOrigin(joint1, vec); break;
	case VEC_BONECENTER:
		jointOrigin(joint1, start);
		jointOrigin(joint2, end);
		vec = (start + end) * 0.5f;
		break;
	case VEC_BONEDIR:
		jointOrigin(joint1, start);
		jointOrigin(joint2, end);
		vec = end - start;
		break;
	default: vec.Zero(); break;
	}
	if (negate) {
		vec = -vec;
	}
	negated = negate;
	return true;
}

namespace {

// The coordinates as written: a finished negated vector holds their negation.
zxVec3 WrittenCoords(const zxVec3 &vec, bool negated) { return negated ? -vec : vec; }

} // namespace

bool zxAFVector::Write(zxFile *f) const {
	if (negate) {
		f->WriteFloatString("-");
	}
	switch (type) {
	case VEC_COORDS: {
		const zxVec3 v = WrittenCoords(vec, negated);
		f->WriteFloatString("( %f, %f, %f )", v.x, v.y, v.z);
		break;
	}
	case VEC_JOINT: f->WriteFloatString("joint( \"%s\" )", joint1.c_str()); break;
	case VEC_BONECENTER: f->WriteFloatString("bonecenter( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
	case VEC_BONEDIR: f->WriteFloatString("bonedir( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
	default: break;
	}
	return true;
}

const char *zxAFVector::ToString(zxStr &str, const int precision) {
	switch (type) {
	case VEC_COORDS: {
		char format[128];
		snprintf(format, sizeof(format), "( %%.%df, %%.%df, %%.%df )", precision, precision, precision);
		const zxVec3 v = WrittenCoords(vec, negated);
		str = zxStr::Format(format, v.x, v.y, v.z);
		break;
	}
	case VEC_JOINT: str = zxStr::Format("joint( \"%s\" )", joint1.c_str()); break;
	case VEC_BONECENTER: str = zxStr::Format("bonecenter( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
	case VEC_BONEDIR: str = zxStr::Format("bonedir( \"%s\", \"%s\" )", joint1.c_str(), joint2.c_str()); break;
	default: str = ""; break;
	}
	if (negate) {
		str = "-" + str;
	}
	return str.c_str();
}

// [SECTION] Defaults

void zxDeclAF_Body::SetDefault(const zxDeclAF *file) {
	name = "noname";
	modelType = TRM_BOX;
	v1 = zxAFVector();
	v1.ToVec3().Set(-10.0f, -10.0f, -10.0f);
	v2 = zxAFVector();
	v2.ToVec3().Set(10.0f, 10.0f, 10.0f);
	numSides = 3;
	origin = zxAFVector();
	angles.Zero();
	density = 0.2f;
	inertiaScale.Identity();
	linearFriction = file->defaultLinearFriction;
	angularFriction = file->defaultAngularFriction;
	contactFriction = file->defaultContactFriction;
	contents = file->contents;
	clipMask = file->clipMask;
	selfCollision = file->selfCollision;
	frictionDirection = zxAFVector();
	contactMotorDirection = zxAFVector();
	jointName = "origin";
	jointMod = DECLAF_JOINTMOD_AXIS;
	containedJoints = "*origin";
}

void zxDeclAF_Constraint::SetDefault(const zxDeclAF *file) {
	name = "noname";
	type = DECLAF_CONSTRAINT_UNIVERSALJOINT;
	body1 = file->bodies.Num() ? file->bodies[0]->name : zxStr("world");
	body2 = "world";
	friction = file->defaultConstraintFriction;
	anchor = zxAFVector();
	anchor2 = zxAFVector();
	axis = zxAFVector();
	axis.ToVec3().Set(1.0f, 0.0f, 0.0f);
	shaft[0] = zxAFVector();
	shaft[0].ToVec3().Set(0.0f, 0.0f, -1.0f);
	shaft[1] = zxAFVector();
	shaft[1].ToVec3().Set(0.0f, 0.0f, 1.0f);
	limit = LIMIT_NONE;
	limitAngles[0] = limitAngles[1] = limitAngles[2] = 0.0f;
	limitAxis = zxAFVector();
	limitAxis.ToVec3().Set(0.0f, 0.0f, -1.0f);
}

// [SECTION] Conversions

int zxDeclAF::ContentsFromString(const char *str) {
	int c = 0;
	zxToken token;
	zxLexer src(str, static_cast<int>(strlen(str)), "zxDeclAF::ContentsFromString");
	while (src.ReadToken(&token)) {
		if (token.Icmp("none") == 0) {
			c = 0;
		} else if (token.Icmp("solid") == 0) {
			c |= AF_CONTENTS_SOLID;
		} else if (token.Icmp("body") == 0) {
			c |= AF_CONTENTS_BODY;
		} else if (token.Icmp("corpse") == 0) {
			c |= AF_CONTENTS_CORPSE;
		} else if (token.Icmp("playerclip") == 0) {
			c |= AF_CONTENTS_PLAYERCLIP;
		} else if (token.Icmp("monsterclip") == 0) {
			c |= AF_CONTENTS_MONSTERCLIP;
		} else if (token == ",") {
			continue;
		} else {
			break;
		}
	}
	return c;
}

const char *zxDeclAF::ContentsToString(const int contents, zxStr &str) {
	static const struct {
		int bit;
		const char *name;
	} names[] = { { AF_CONTENTS_SOLID, "solid" },
				  { AF_CONTENTS_BODY, "body" },
				  { AF_CONTENTS_CORPSE, "corpse" },
				  { AF_CONTENTS_PLAYERCLIP, "playerclip" },
				  { AF_CONTENTS_MONSTERCLIP, "monsterclip" } };
	str = "";
	for (const auto &n : names) {
		if (contents & n.bit) {
			if (str.Length()) {
				str += ", ";
			}
			str += n.name;
		}
	}
	if (!str.Length()) {
		str = "none";
	}
	return str.c_str();
}

declAFJointMod_t zxDeclAF::JointModFromString(const char *str) {
	if (!zxStr::Icmp(str, "position")) {
		return DECLAF_JOINTMOD_ORIGIN;
	}
	if (!zxStr::Icmp(str, "both")) {
		return DECLAF_JOINTMOD_BOTH;
	}
	return DECLAF_JOINTMOD_AXIS;
}

const char *zxDeclAF::JointModToString(declAFJointMod_t jointMod) {
	switch (jointMod) {
	case DECLAF_JOINTMOD_ORIGIN: return "position";
	case DECLAF_JOINTMOD_BOTH: return "both";
	default: return "orientation";
	}
}

// [SECTION] Parsing

zxDeclAF::zxDeclAF() {
	bodies.SetGranularity(16);
	constraints.SetGranularity(16);
	FreeData();
}

zxDeclAF::~zxDeclAF() {
	bodies.DeleteContents(true);
	constraints.DeleteContents(true);
}

const char *zxDeclAF::DefaultDefinition() const {
	return "{\n\tsettings {\n\t\tmodel \"\"\n\t\tskin \"\"\n\t\tfriction 0.01, 0.01, 0.8, 0.5\n"
		   "\t\tsuspendSpeed 20, 30, 40, 60\n\t\tnoMoveTime 1\n\t\tnoMoveTranslation 10\n"
		   "\t\tnoMoveRotation 10\n\t\tminMoveTime -1\n\t\tmaxMoveTime -1\n\t\ttotalMass -1\n"
		   "\t\tcontents corpse\n\t\tclipMask solid, corpse\n\t\tselfCollision 1\n\t}\n"
		   "\tbody \"body\" {\n\t\tjoint \"origin\"\n\t\tmod orientation\n"
		   "\t\tmodel box( ( -10, -10, -10 ), ( 10, 10, 10 ) )\n\t\torigin ( 0, 0, 0 )\n"
		   "\t\tdensity 0.2\n\t\tfriction 0.01, 0.01, 0.8\n\t\tcontents corpse\n"
		   "\t\tclipMask solid, corpse\n\t\tselfCollision 1\n\t\tcontainedJoints \"*origin\"\n\t}\n}\n";
}

void zxDeclAF::FreeData() {
	modified = false;
	defaultLinearFriction = 0.01f;
	defaultAngularFriction = 0.01f;
	defaultContactFriction = 0.8f;
	defaultConstraintFriction = 0.5f;
	totalMass = -1.0f;
	suspendVelocity.Set(20.0f, 30.0f);
	suspendAcceleration.Set(40.0f, 60.0f);
	noMoveTime = 1.0f;
	noMoveTranslation = 10.0f;
	noMoveRotation = 10.0f;
	minMoveTime = -1.0f;
	maxMoveTime = -1.0f;
	contents = AF_CONTENTS_CORPSE;
	clipMask = AF_CONTENTS_SOLID | AF_CONTENTS_CORPSE;
	selfCollision = true;
	bodies.DeleteContents(true);
	constraints.DeleteContents(true);
}

bool zxDeclAF::ParseContents(zxLexer &src, int &c) const {
	zxToken token;
	zxStr str;
	while (src.ReadToken(&token)) {
		str += token;
		if (!src.CheckTokenString(",")) {
			break;
		}
		str += ",";
	}
	c = ContentsFromString(str.c_str());
	return true;
}

namespace {

// Reads float "," float ... into out; false at a missing comma.
bool ParseFloatList(zxLexer &src, float *out, int n) {
	for (int i = 0; i < n; i++) {
		if (i > 0 && !src.ExpectTokenString(",")) {
			return false;
		}
		out[i] = src.ParseFloat();
	}
	return true;
}

} // namespace

bool zxDeclAF::ParseBody(zxLexer &src) {
	zxToken token;
	zxDeclAF_Body *body = new zxDeclAF_Body;
	bodies.Append(body);
	body->SetDefault(this);
	bool hasJoint = false;

	if (!src.ExpectTokenType(TOKEN_STRING, 0, &token) || !src.ExpectTokenString("{")) {
		return false;
	}
	body->name = token;
	if (!body->name.Icmp("origin") || !body->name.Icmp("world")) {
		src.Error("a body may not be named \"origin\" or \"world\"");
		return false;
	}
	bool hasModel = false;

	while (src.ReadToken(&token)) {
		if (!token.Icmp("model")) {
			if (!src.ExpectTokenType(TOKEN_NAME, 0, &token)) {
				return false;
			}
			static const struct {
				const char *name;
				int type;
				int extra; // 0 none, 1 side count, 2 width
			} shapes[] = { { "box", TRM_BOX, 0 },		{ "octahedron", TRM_OCTAHEDRON, 0 },
						   { "dodecahedron", TRM_DODECAHEDRON, 0 }, { "cylinder", TRM_CYLINDER, 1 },
						   { "cone", TRM_CONE, 1 },		{ "bone", TRM_BONE, 2 } };
			int shape = -1;
			for (int i = 0; i < 6; i++) {
				if (!token.Icmp(shapes[i].name)) {
					shape = i;
				}
			}
			if (shape < 0) {
				if (!token.Icmp("custom")) {
					src.Error("custom models not yet implemented");
				} else {
					src.Error("unknown model type %s", token.c_str());
				}
				return false;
			}
			body->modelType = shapes[shape].type;
			hasModel = true;
			if (!src.ExpectTokenString("(") || !body->v1.Parse(src) || !src.ExpectTokenString(",") ||
				!body->v2.Parse(src)) {
				return false;
			}
			if (shapes[shape].extra) {
				if (!src.ExpectTokenString(",")) {
					return false;
				}
				if (shapes[shape].extra == 1) {
					body->numSides = src.ParseInt();
				} else {
					body->width = src.ParseFloat();
				}
			}
			if (!src.ExpectTokenString(")")) {
				return false;
			}
		} else if (!token.Icmp("origin")) {
			if (!body->origin.Parse(src)) {
				return false;
			}
		} else if (!token.Icmp("angles")) {
			zxAFVector angles;
			if (!angles.Parse(src)) {
				return false;
			}
			const zxVec3 &v = angles.ToVec3();
			body->angles = zxAngles(v.x, v.y, v.z);
		} else if (!token.Icmp("joint")) {
			if (!ReadString(src, body->jointName)) {
				return false;
			}
			hasJoint = true;
		} else if (!token.Icmp("mod")) {
			if (!src.ExpectAnyToken(&token)) {
				return false;
			}
			body->jointMod = JointModFromString(token.c_str());
		} else if (!token.Icmp("density")) {
			body->density = src.ParseFloat();
		} else if (!token.Icmp("inertiaScale")) {
			float m[9];
			src.Parse1DMatrix(9, m);
			body->inertiaScale = zxMat3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
		} else if (!token.Icmp("friction")) {
			float f[3];
			if (!ParseFloatList(src, f, 3)) {
				return false;
			}
			body->linearFriction = f[0];
			body->angularFriction = f[1];
			body->contactFriction = f[2];
		} else if (!token.Icmp("contents")) {
			ParseContents(src, body->contents);
		} else if (!token.Icmp("clipMask")) {
			ParseContents(src, body->clipMask);
		} else if (!token.Icmp("selfCollision")) {
			body->selfCollision = src.ParseBool();
		} else if (!token.Icmp("containedjoints")) {
			if (!ReadString(src, body->containedJoints)) {
				return false;
			}
		} else if (!token.Icmp("frictionDirection")) {
			if (!body->frictionDirection.Parse(src)) {
				return false;
			}
		} else if (!token.Icmp("contactMotorDirection")) {
			if (!body->contactMotorDirection.Parse(src)) {
				return false;
			}
		} else if (token == "}") {
			break;
		} else {
			src.Error("unknown token %s in body", token.c_str());
			return false;
		}
	}
	if (!hasModel) {
		src.Error("no model set for body");
		return false;
	}
	if (!hasJoint) {
		src.Error("no joint set for body");
		return false;
	}
	body->clipMask |= AF_CONTENTS_MOVEABLECLIP;
	return true;
}

zxDeclAF_Constraint *zxDeclAF::StartConstraint(zxLexer &src, declAFConstraintType_t type, bool &ok) {
	zxToken token;
	zxDeclAF_Constraint *c = new zxDeclAF_Constraint;
	constraints.Append(c);
	c->SetDefault(this);
	ok = src.ExpectTokenType(TOKEN_STRING, 0, &token) && src.ExpectTokenString("{");
	c->name = token;
	c->type = type;
	if (type != DECLAF_CONSTRAINT_FIXED) {
		c->limit = zxDeclAF_Constraint::LIMIT_NONE;
		c->friction = 0.5f;
	}
	return c;
}

namespace {

// The keywords every constraint block shares: "body1", "body2" and the closing brace.
// Returns 1 when handled, 0 to end the block, -1 when the token is not one of them.
int CommonConstraintToken(zxLexer &src, const zxToken &token, zxDeclAF_Constraint *c) {
	if (token == "}") {
		return 0;
	}
	if (!token.Icmp("body1")) {
		zxToken t;
		src.ExpectTokenType(TOKEN_STRING, 0, &t);
		c->body1 = t;
		return 1;
	}
	if (!token.Icmp("body2")) {
		zxToken t;
		src.ExpectTokenType(TOKEN_STRING, 0, &t);
		c->body2 = t;
		return 1;
	}
	return -1;
}

// "," float for each value.
bool ParseCommaFloats(zxLexer &src, float *out, int n) {
	for (int i = 0; i < n; i++) {
		if (!src.ExpectTokenString(",")) {
			return false;
		}
		out[i] = src.ParseFloat();
	}
	return true;
}

} // namespace

// Every constraint block: the shared keywords, then the block's own through handle, which
// returns false to fail the parse and sets known when it took the token.
template<class Handle>
static bool ParseConstraintBlock(zxLexer &src, zxDeclAF_Constraint *c, const char *what, Handle handle) {
	zxToken token;
	while (src.ReadToken(&token)) {
		const int common = CommonConstraintToken(src, token, c);
		if (common == 0) {
			break;
		}
		if (common == 1) {
			continue;
		}
		bool known = true;
		if (!handle(token, known)) {
			return false;
		}
		if (!known) {
			src.Error("unknown token %s in %s", token.c_str(), what);
			return false;
		}
	}
	return true;
}

bool zxDeclAF::ParseFixed(zxLexer &src) {
	bool ok;
	zxDeclAF_Constraint *c = StartConstraint(src, DECLAF_CONSTRAINT_FIXED, ok);
	return ok && ParseConstraintBlock(src, c, "fixed", [](const zxToken &, bool &known) {
		known = false;
		return true;
	});
}

bool zxDeclAF::ParseBallAndSocketJoint(zxLexer &src) {
	bool ok;
	zxDeclAF_Constraint *c = StartConstraint(src, DECLAF_CONSTRAINT_BALLANDSOCKETJOINT, ok);
	c->anchor = zxAFVector();
	c->shaft[0] = zxAFVector();
	return ok && ParseConstraintBlock(src, c, "ball and socket joint", [&](const zxToken &t, bool &known) {
		if (!t.Icmp("anchor")) {
			return c->anchor.Parse(src);
		}
		if (!t.Icmp("conelimit")) {
			c->limit = zxDeclAF_Constraint::LIMIT_CONE;
			return c->limitAxis.Parse(src) && ParseCommaFloats(src, c->limitAngles, 1) &&
				   src.ExpectTokenString(",") && c->shaft[0].Parse(src);
		}
		if (!t.Icmp("pyramidlimit")) {
			c->limit = zxDeclAF_Constraint::LIMIT_PYRAMID;
			return c->limitAxis.Parse(src) && ParseCommaFloats(src, c->limitAngles, 3) &&
				   src.ExpectTokenString(",") && c->shaft[0].Parse(src);
		}
		if (!t.Icmp("friction")) {
			c->friction = src.ParseFloat();
			return true;
		}
		known = false;
		return true;
	});
}

bool zxDeclAF::ParseUniversalJoint(zxLexer &src) {
	bool ok;
	zxDeclAF_Constraint *c = StartConstraint(src, DECLAF_CONSTRAINT_UNIVERSALJOINT, ok);
	c->anchor = zxAFVector();
	c->shaft[0] = zxAFVector();
	c->shaft[1] = zxAFVector();
	return ok && ParseConstraintBlock(src, c, "universal joint", [&](const zxToken &t, bool &known) {
		if (!t.Icmp("anchor")) {
			return c->anchor.Parse(src);
		}
		if (!t.Icmp("shafts")) {
			return c->shaft[0].Parse(src) && src.ExpectTokenString(",") && c->shaft[1].Parse(src);
		}
		if (!t.Icmp("conelimit")) {
			c->limit = zxDeclAF_Constraint::LIMIT_CONE;
			return c->limitAxis.Parse(src) && ParseCommaFloats(src, c->limitAngles, 1);
		}
		if (!t.Icmp("pyramidlimit")) {
			c->limit = zxDeclAF_Constraint::LIMIT_PYRAMID;
			return c->limitAxis.Parse(src) && ParseCommaFloats(src, c->limitAngles, 3);
		}
		if (!t.Icmp("friction")) {
			c->friction = src.ParseFloat();
			return true;
		}
		known = false;
		return true;
	});
}

bool zxDeclAF::ParseHinge(zxLexer &src) {
	bool ok;
	zxDeclAF_Constraint *c = StartConstraint(src, DECLAF_CONSTRAINT_HINGE, ok);
	c->anchor = zxAFVector();
	c->axis = zxAFVector();
	return ok && ParseConstraintBlock(src, c, "hinge", [&](const zxToken &t, bool &known) {
		if (!t.Icmp("anchor")) {
			return c->anchor.Parse(src);
		}
		if (!t.Icmp("axis")) {
			return c->axis.Parse(src);
		}
		if (!t.Icmp("limit")) {
			c->limit = zxDeclAF_Constraint::LIMIT_CONE;
			c->limitAngles[0] = src.ParseFloat();
			return ParseCommaFloats(src, c->limitAngles + 1, 2);
		}
		if (!t.Icmp("friction")) {
			c->friction = src.ParseFloat();
			return true;
		}
		known = false;
		return true;
	});
}

bool zxDeclAF::ParseSlider(zxLexer &src) {
	bool ok;
	zxDeclAF_Constraint *c = StartConstraint(src, DECLAF_CONSTRAINT_SLIDER, ok);
	return ok && ParseConstraintBlock(src, c, "slider", [&](const zxToken &t, bool &known) {
		if (!t.Icmp("axis")) {
			return c->axis.Parse(src);
		}
		if (!t.Icmp("friction")) {
			c->friction = src.ParseFloat();
			return true;
		}
		known = false;
		return true;
	});
}

bool zxDeclAF::ParseSpring(zxLexer &src) {
	bool ok;
	zxDeclAF_Constraint *c = StartConstraint(src, DECLAF_CONSTRAINT_SPRING, ok);
	return ok && ParseConstraintBlock(src, c, "spring", [&](const zxToken &t, bool &known) {
		if (!t.Icmp("anchor1")) {
			return c->anchor.Parse(src);
		}
		if (!t.Icmp("anchor2")) {
			return c->anchor2.Parse(src);
		}
		const struct {
			const char *name;
			float *value;
		} values[] = { { "friction", &c->friction }, { "stretch", &c->stretch },		 { "compress", &c->compress },
					   { "damping", &c->damping },	 { "restLength", &c->restLength }, { "minLength", &c->minLength },
					   { "maxLength", &c->maxLength } };
		for (const auto &v : values) {
			if (!t.Icmp(v.name)) {
				*v.value = src.ParseFloat();
				return true;
			}
		}
		known = false;
		return true;
	});
}

bool zxDeclAF::ParseSettings(zxLexer &src) {
	zxToken token;
	if (!src.ExpectTokenString("{")) {
		return false;
	}
	while (src.ReadToken(&token)) {
		if (!token.Icmp("mesh") || !token.Icmp("anim")) {
			if (!src.ExpectTokenType(TOKEN_STRING, 0, &token)) {
				return false;
			}
		} else if (!token.Icmp("model")) {
			if (!ReadString(src, model)) {
				return false;
			}
		} else if (!token.Icmp("skin")) {
			if (!ReadString(src, skin)) {
				return false;
			}
		} else if (!token.Icmp("friction")) {
			float f[3];
			if (!ParseFloatList(src, f, 3)) {
				return false;
			}
			defaultLinearFriction = f[0];
			defaultAngularFriction = f[1];
			defaultContactFriction = f[2];
			if (src.CheckTokenString(",")) {
				defaultConstraintFriction = src.ParseFloat();
			}
		} else if (!token.Icmp("totalMass")) {
			totalMass = src.ParseFloat();
		} else if (!token.Icmp("suspendSpeed")) {
			float f[4];
			if (!ParseFloatList(src, f, 4)) {
				return false;
			}
			suspendVelocity.Set(f[0], f[1]);
			suspendAcceleration.Set(f[2], f[3]);
		} else if (!token.Icmp("noMoveTime")) {
			noMoveTime = src.ParseFloat();
		} else if (!token.Icmp("noMoveTranslation")) {
			noMoveTranslation = src.ParseFloat();
		} else if (!token.Icmp("noMoveRotation")) {
			noMoveRotation = src.ParseFloat();
		} else if (!token.Icmp("minMoveTime")) {
			minMoveTime = src.ParseFloat();
		} else if (!token.Icmp("maxMoveTime")) {
			maxMoveTime = src.ParseFloat();
		} else if (!token.Icmp("contents")) {
			ParseContents(src, contents);
		} else if (!token.Icmp("clipMask")) {
			ParseContents(src, clipMask);
		} else if (!token.Icmp("selfCollision")) {
			selfCollision = src.ParseBool();
		} else if (token == "}") {
			break;
		} else {
			src.Error("unknown token %s in settings", token.c_str());
			return false;
		}
	}
	return true;
}

bool zxDeclAF::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token;
	Decl_StartBody(src, *this, text, textLength);

	while (src.ReadToken(&token)) {
		bool ok;
		if (!token.Icmp("settings")) {
			ok = ParseSettings(src);
		} else if (!token.Icmp("body")) {
			ok = ParseBody(src);
		} else if (!token.Icmp("fixed")) {
			ok = ParseFixed(src);
		} else if (!token.Icmp("ballAndSocketJoint")) {
			ok = ParseBallAndSocketJoint(src);
		} else if (!token.Icmp("universalJoint")) {
			ok = ParseUniversalJoint(src);
		} else if (!token.Icmp("hinge")) {
			ok = ParseHinge(src);
		} else if (!token.Icmp("slider")) {
			ok = ParseSlider(src);
		} else if (!token.Icmp("spring")) {
			ok = ParseSpring(src);
		} else if (token == "}") {
			break;
		} else {
			src.Error("unknown keyword %s", token.c_str());
			return false;
		}
		if (!ok) {
			return false;
		}
	}

	for (int i = 0; i < bodies.Num(); i++) {
		for (int j = i + 1; j < bodies.Num(); j++) {
			if (bodies[i]->name == bodies[j]->name) {
				src.Error("two bodies with the same name \"%s\"", bodies[i]->name.c_str());
			}
		}
	}
	for (int i = 0; i < constraints.Num(); i++) {
		for (int j = i + 1; j < constraints.Num(); j++) {
			if (constraints[i]->name == constraints[j]->name) {
				src.Error("two constraints with the same name \"%s\"", constraints[i]->name.c_str());
			}
		}
		if (!constraints[i]->body1.Length()) {
			src.Error("no valid body1 specified for constraint '%s'", constraints[i]->name.c_str());
		}
		if (!constraints[i]->body2.Length()) {
			src.Error("no valid body2 specified for constraint '%s'", constraints[i]->name.c_str());
		}
	}
	// The physics takes the body on the model's origin as its root.
	for (int i = 0; i < bodies.Num(); i++) {
		if (bodies[i]->jointName == "origin") {
			if (i != 0) {
				zxDeclAF_Body *b = bodies[0];
				bodies[0] = bodies[i];
				bodies[i] = b;
			}
			break;
		}
	}
	return true;
}

void zxDeclAF::Finish(const getJointTransform_t GetJointTransform, const zxJointMat *frame, void *model) const {
	const char *name = GetName();
	for (int i = 0; i < bodies.Num(); i++) {
		const zxDeclAF_Body *b = bodies[i];
		const zxAFVector *vecs[] = { &b->v1, &b->v2, &b->origin, &b->frictionDirection, &b->contactMotorDirection };
		for (const zxAFVector *v : vecs) {
			v->Finish(name, GetJointTransform, frame, model);
		}
	}
	for (int i = 0; i < constraints.Num(); i++) {
		const zxDeclAF_Constraint *c = constraints[i];
		const zxAFVector *vecs[] = { &c->anchor, &c->anchor2, &c->shaft[0], &c->shaft[1], &c->axis, &c->limitAxis };
		for (const zxAFVector *v : vecs) {
			v->Finish(name, GetJointTransform, frame, model);
		}
	}
}

// [SECTION] Editing

void zxDeclAF::NewBody(const char *name) {
	zxDeclAF_Body *body = new zxDeclAF_Body;
	body->SetDefault(this);
	body->name = name;
	bodies.Append(body);
}

// Constraints follow their bodies: each side that named the old name gets the new one.
void zxDeclAF::RenameBody(const char *oldName, const char *newName) {
	for (int i = 0; i < bodies.Num(); i++) {
		if (!bodies[i]->name.Icmp(oldName)) {
			bodies[i]->name = newName;
			break;
		}
	}
	for (int i = 0; i < constraints.Num(); i++) {
		if (!constraints[i]->body1.Icmp(oldName)) {
			constraints[i]->body1 = newName;
		}
		if (!constraints[i]->body2.Icmp(oldName)) {
			constraints[i]->body2 = newName;
		}
	}
}

void zxDeclAF::DeleteBody(const char *name) {
	for (int i = 0; i < bodies.Num(); i++) {
		if (!bodies[i]->name.Icmp(name)) {
			delete bodies[i];
			bodies.RemoveIndex(i);
			break;
		}
	}
	for (int i = 0; i < constraints.Num(); i++) {
		if (!constraints[i]->body1.Icmp(name) || !constraints[i]->body2.Icmp(name)) {
			delete constraints[i];
			constraints.RemoveIndex(i);
			i--;
		}
	}
}

void zxDeclAF::NewConstraint(const char *name) {
	zxDeclAF_Constraint *c = new zxDeclAF_Constraint;
	c->SetDefault(this);
	c->name = name;
	constraints.Append(c);
}

void zxDeclAF::RenameConstraint(const char *oldName, const char *newName) {
	for (int i = 0; i < constraints.Num(); i++) {
		if (!constraints[i]->name.Icmp(oldName)) {
			constraints[i]->name = newName;
			return;
		}
	}
}

void zxDeclAF::DeleteConstraint(const char *name) {
	for (int i = 0; i < constraints.Num(); i++) {
		if (!constraints[i]->name.Icmp(name)) {
			delete constraints[i];
			constraints.RemoveIndex(i);
			return;
		}
	}
}

// [SECTION] Write-back

namespace {

// "<prefix>", the vector, "<suffix>".
void WriteVector(zxFile *f, const char *prefix, const zxAFVector &v, const char *suffix) {
	f->WriteFloatString("%s", prefix);
	v.Write(f);
	f->WriteFloatString("%s", suffix);
}

void WriteBodies(zxFile *f, const zxDeclAF_Constraint &c) {
	f->WriteFloatString("\tbody1 \"%s\"\n", c.body1.c_str());
	f->WriteFloatString("\tbody2 \"%s\"\n", c.body2.c_str());
}

} // namespace

bool zxDeclAF::WriteSettings(zxFile *f) const {
	zxStr str;
	f->WriteFloatString("\nsettings {\n");
	f->WriteFloatString("\tmodel \"%s\"\n", model.c_str());
	f->WriteFloatString("\tskin \"%s\"\n", skin.c_str());
	f->WriteFloatString("\tfriction %f, %f, %f, %f\n", defaultLinearFriction, defaultAngularFriction,
						defaultContactFriction, defaultConstraintFriction);
	f->WriteFloatString("\tsuspendSpeed %f, %f, %f, %f\n", suspendVelocity.x, suspendVelocity.y,
						suspendAcceleration.x, suspendAcceleration.y);
	f->WriteFloatString("\tnoMoveTime %f\n", noMoveTime);
	f->WriteFloatString("\tnoMoveTranslation %f\n", noMoveTranslation);
	f->WriteFloatString("\tnoMoveRotation %f\n", noMoveRotation);
	f->WriteFloatString("\tminMoveTime %f\n", minMoveTime);
	f->WriteFloatString("\tmaxMoveTime %f\n", maxMoveTime);
	f->WriteFloatString("\ttotalMass %f\n", totalMass);
	f->WriteFloatString("\tcontents %s\n", ContentsToString(contents, str));
	f->WriteFloatString("\tclipMask %s\n", ContentsToString(clipMask, str));
	f->WriteFloatString("\tselfCollision %d\n", selfCollision ? 1 : 0);
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteBody(zxFile *f, const zxDeclAF_Body &body) const {
	zxStr str;
	f->WriteFloatString("\nbody \"%s\" {\n", body.name.c_str());
	f->WriteFloatString("\tjoint \"%s\"\n", body.jointName.c_str());
	f->WriteFloatString("\tmod %s\n", JointModToString(body.jointMod));
	static const char *const shapes[] = { nullptr, "box", "octahedron", "dodecahedron", "cylinder", "cone", "bone" };
	if (body.modelType >= TRM_BOX && body.modelType <= TRM_BONE) {
		f->WriteFloatString("\tmodel %s( ", shapes[body.modelType]);
		body.v1.Write(f);
		f->WriteFloatString(", ");
		body.v2.Write(f);
		if (body.modelType == TRM_CYLINDER || body.modelType == TRM_CONE) {
			f->WriteFloatString(", %d )\n", body.numSides);
		} else if (body.modelType == TRM_BONE) {
			f->WriteFloatString(", %f )\n", body.width);
		} else {
			f->WriteFloatString(" )\n");
		}
	}
	WriteVector(f, "\torigin ", body.origin, "\n");
	if (body.angles != zxAngles(0.0f, 0.0f, 0.0f)) {
		f->WriteFloatString("\tangles ( %f, %f, %f )\n", body.angles.pitch, body.angles.yaw, body.angles.roll);
	}
	f->WriteFloatString("\tdensity %f\n", body.density);
	zxMat3 identity;
	identity.Identity();
	if (body.inertiaScale != identity) {
		const zxMat3 &m = body.inertiaScale;
		f->WriteFloatString("\tinertiaScale (%f %f %f %f %f %f %f %f %f)\n", m[0][0], m[0][1], m[0][2], m[1][0],
							m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
	}
	if (body.linearFriction != -1.0f) {
		f->WriteFloatString("\tfriction %f, %f, %f\n", body.linearFriction, body.angularFriction,
							body.contactFriction);
	}
	f->WriteFloatString("\tcontents %s\n", ContentsToString(body.contents, str));
	f->WriteFloatString("\tclipMask %s\n", ContentsToString(body.clipMask, str));
	f->WriteFloatString("\tselfCollision %d\n", body.selfCollision ? 1 : 0);
	if (body.frictionDirection.ToVec3() != vec3_origin) {
		WriteVector(f, "\tfrictionDirection ", body.frictionDirection, "\n");
	}
	if (body.contactMotorDirection.ToVec3() != vec3_origin) {
		WriteVector(f, "\tcontactMotorDirection ", body.contactMotorDirection, "\n");
	}
	f->WriteFloatString("\tcontainedJoints \"%s\"\n", body.containedJoints.c_str());
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteFixed(zxFile *f, const zxDeclAF_Constraint &c) const {
	f->WriteFloatString("\nfixed \"%s\" {\n", c.name.c_str());
	WriteBodies(f, c);
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteBallAndSocketJoint(zxFile *f, const zxDeclAF_Constraint &c) const {
	f->WriteFloatString("\nballAndSocketJoint \"%s\" {\n", c.name.c_str());
	WriteBodies(f, c);
	WriteVector(f, "\tanchor ", c.anchor, "\n");
	f->WriteFloatString("\tfriction %f\n", c.friction);
	if (c.limit == zxDeclAF_Constraint::LIMIT_CONE) {
		WriteVector(f, "\tconeLimit ", c.limitAxis, "");
		f->WriteFloatString(", %f, ", c.limitAngles[0]);
		WriteVector(f, "", c.shaft[0], "\n");
	} else if (c.limit == zxDeclAF_Constraint::LIMIT_PYRAMID) {
		WriteVector(f, "\tpyramidLimit ", c.limitAxis, "");
		f->WriteFloatString(", %f, %f, %f, ", c.limitAngles[0], c.limitAngles[1], c.limitAngles[2]);
		WriteVector(f, "", c.shaft[0], "\n");
	}
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteUniversalJoint(zxFile *f, const zxDeclAF_Constraint &c) const {
	f->WriteFloatString("\nuniversalJoint \"%s\" {\n", c.name.c_str());
	WriteBodies(f, c);
	WriteVector(f, "\tanchor ", c.anchor, "\n");
	WriteVector(f, "\tshafts ", c.shaft[0], ", ");
	WriteVector(f, "", c.shaft[1], "\n");
	f->WriteFloatString("\tfriction %f\n", c.friction);
	if (c.limit == zxDeclAF_Constraint::LIMIT_CONE) {
		WriteVector(f, "\tconeLimit ", c.limitAxis, "");
		f->WriteFloatString(", %f\n", c.limitAngles[0]);
	} else if (c.limit == zxDeclAF_Constraint::LIMIT_PYRAMID) {
		WriteVector(f, "\tpyramidLimit ", c.limitAxis, "");
		f->WriteFloatString(", %f, %f, %f\n", c.limitAngles[0], c.limitAngles[1], c.limitAngles[2]);
	}
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteHinge(zxFile *f, const zxDeclAF_Constraint &c) const {
	f->WriteFloatString("\nhinge \"%s\" {\n", c.name.c_str());
	WriteBodies(f, c);
	WriteVector(f, "\tanchor ", c.anchor, "\n");
	WriteVector(f, "\taxis ", c.axis, "\n");
	f->WriteFloatString("\tfriction %f\n", c.friction);
	if (c.limit == zxDeclAF_Constraint::LIMIT_CONE) {
		f->WriteFloatString("\tlimit ");
		f->WriteFloatString("%f, %f, %f", c.limitAngles[0], c.limitAngles[1], c.limitAngles[2]);
		f->WriteFloatString("\n");
	}
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteSlider(zxFile *f, const zxDeclAF_Constraint &c) const {
	f->WriteFloatString("\nslider \"%s\" {\n", c.name.c_str());
	WriteBodies(f, c);
	WriteVector(f, "\taxis ", c.axis, "\n");
	f->WriteFloatString("\tfriction %f\n", c.friction);
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteSpring(zxFile *f, const zxDeclAF_Constraint &c) const {
	f->WriteFloatString("\nspring \"%s\" {\n", c.name.c_str());
	WriteBodies(f, c);
	WriteVector(f, "\tanchor1 ", c.anchor, "\n");
	WriteVector(f, "\tanchor2 ", c.anchor2, "\n");
	f->WriteFloatString("\tfriction %f\n", c.friction);
	f->WriteFloatString("\tstretch %f\n", c.stretch);
	f->WriteFloatString("\tcompress %f\n", c.compress);
	f->WriteFloatString("\tdamping %f\n", c.damping);
	f->WriteFloatString("\trestLength %f\n", c.restLength);
	f->WriteFloatString("\tminLength %f\n", c.minLength);
	f->WriteFloatString("\tmaxLength %f\n", c.maxLength);
	f->WriteFloatString("}\n");
	return true;
}

bool zxDeclAF::WriteConstraint(zxFile *f, const zxDeclAF_Constraint &c) const {
	switch (c.type) {
	case DECLAF_CONSTRAINT_FIXED: return WriteFixed(f, c);
	case DECLAF_CONSTRAINT_BALLANDSOCKETJOINT: return WriteBallAndSocketJoint(f, c);
	case DECLAF_CONSTRAINT_UNIVERSALJOINT: return WriteUniversalJoint(f, c);
	case DECLAF_CONSTRAINT_HINGE: return WriteHinge(f, c);
	case DECLAF_CONSTRAINT_SLIDER: return WriteSlider(f, c);
	case DECLAF_CONSTRAINT_SPRING: return WriteSpring(f, c);
	default: return false;
	}
}

bool zxDeclAF::RebuildTextSource() {
	zxFile_Memory f;
	f.WriteFloatString("\n\n/*\n\tGenerated by the Articulated Figure Editor.\n\tDo not edit directly but launch the "
					   "game and type 'editAFs' on the console.\n*/\n");
	f.WriteFloatString("\narticulatedFigure %s {\n", GetName());
	if (!WriteSettings(&f)) {
		return false;
	}
	for (int i = 0; i < bodies.Num(); i++) {
		if (!WriteBody(&f, *bodies[i])) {
			return false;
		}
	}
	for (int i = 0; i < constraints.Num(); i++) {
		if (!WriteConstraint(&f, *constraints[i])) {
			return false;
		}
	}
	f.WriteFloatString("\n}");
	const zxStr text(f.GetDataPtr(), 0, f.Length());
	SetText(text.c_str());
	return true;
}

// A rebuild that failed is not written, and a failed write keeps the figure marked changed.
bool zxDeclAF::Save() {
	if (!RebuildTextSource() || !ReplaceSourceFileText()) {
		return false;
	}
	modified = false;
	return true;
}
