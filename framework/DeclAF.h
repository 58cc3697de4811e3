#ifndef NORV_FRAMEWORK_DECLAF_H
#define NORV_FRAMEWORK_DECLAF_H

// Articulated figures: rigid bodies bound to the joints of a model and the constraints
// between them. The engine parses, edits and writes them; the game module's physics reads the
// fields and resolves the joint-relative vectors for a pose through Finish.

#include "framework/DeclManager.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

class zxFile;
class zxJointMat;
class zxLexer;

// Origin and axis of a named joint of model in the pose frame; false for an unknown joint.
typedef bool (*getJointTransform_t)(void *model, const zxJointMat *frame, const char *jointName, zxVec3 &origin,
									zxMat3 &axis);

enum declAFConstraintType_t {
	DECLAF_CONSTRAINT_INVALID,
	DECLAF_CONSTRAINT_FIXED,
	DECLAF_CONSTRAINT_BALLANDSOCKETJOINT,
	DECLAF_CONSTRAINT_UNIVERSALJOINT,
	DECLAF_CONSTRAINT_HINGE,
	DECLAF_CONSTRAINT_SLIDER,
	DECLAF_CONSTRAINT_SPRING
};

enum declAFJointMod_t { DECLAF_JOINTMOD_AXIS, DECLAF_JOINTMOD_ORIGIN, DECLAF_JOINTMOD_BOTH };

// A point or direction by coordinates or relative to model joints.
class zxAFVector {
public:
	enum { VEC_COORDS = 0, VEC_JOINT, VEC_BONECENTER, VEC_BONEDIR } type = VEC_COORDS;
	zxStr joint1;
	zxStr joint2;

	zxAFVector() { vec.Zero(); }

	bool Parse(zxLexer &src);
	// Resolves the joint forms for the pose; a negated vector is negated from its written
	// value, so that repeated calls agree.
	bool Finish(const char *fileName, const getJointTransform_t GetJointTransform, const zxJointMat *frame,
				void *model) const;
	bool Write(zxFile *f) const;
	const char *ToString(zxStr &str, const int precision = 8);

	const zxVec3 &ToVec3() const { return vec; }
	zxVec3 &ToVec3() { return vec; }

	bool negate = false;

private:
	mutable zxVec3 vec;
	// vec holds the negated value of a negated vector: Finish negates once, Write undoes it.
	mutable bool negated = false;
};

class zxDeclAF;

class zxDeclAF_Body {
public:
	zxStr name;
	zxStr jointName;
	declAFJointMod_t jointMod = DECLAF_JOINTMOD_AXIS;
	int modelType = 0;
	zxAFVector v1, v2;
	int numSides = 0;
	float width = 0.0f;
	float density = 0.0f;
	zxAFVector origin;
	zxAngles angles{ 0.0f, 0.0f, 0.0f };
	int contents = 0;
	int clipMask = 0;
	bool selfCollision = false;
	zxMat3 inertiaScale;
	float linearFriction = 0.0f;
	float angularFriction = 0.0f;
	float contactFriction = 0.0f;
	zxStr containedJoints;
	zxAFVector frictionDirection;
	zxAFVector contactMotorDirection;

	zxDeclAF_Body() { inertiaScale.Zero(); }
	void SetDefault(const zxDeclAF *file);
};

class zxDeclAF_Constraint {
public:
	zxStr name;
	zxStr body1;
	zxStr body2;
	declAFConstraintType_t type = DECLAF_CONSTRAINT_INVALID;
	float friction = 0.0f;
	// Springs start slack and unlimited until their text says otherwise.
	float stretch = 0.0f;
	float compress = 0.0f;
	float damping = 0.0f;
	float restLength = 0.0f;
	float minLength = 0.0f;
	float maxLength = 0.0f;
	zxAFVector anchor;
	zxAFVector anchor2;
	zxAFVector shaft[2];
	zxAFVector axis;
	enum { LIMIT_NONE = -1, LIMIT_CONE, LIMIT_PYRAMID } limit = LIMIT_NONE;
	zxAFVector limitAxis;
	float limitAngles[3] = { 0.0f, 0.0f, 0.0f };

	void SetDefault(const zxDeclAF *file);
};

class zxDeclAF : public zxDecl {
public:
	zxDeclAF();
	~zxDeclAF() override;

	size_t Size() const override { return sizeof(zxDeclAF); }
	const char *DefaultDefinition() const override;
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override;

	virtual void Finish(const getJointTransform_t GetJointTransform, const zxJointMat *frame, void *model) const;

	// Editing; names match case-insensitively.
	bool Save();
	void NewBody(const char *name);
	void RenameBody(const char *oldName, const char *newName);
	void DeleteBody(const char *name);
	void NewConstraint(const char *name);
	void RenameConstraint(const char *oldName, const char *newName);
	void DeleteConstraint(const char *name);
	// False, with the text unchanged, when a constraint has no writable type.
	bool RebuildTextSource();

	static int ContentsFromString(const char *str);
	static const char *ContentsToString(const int contents, zxStr &str);
	static declAFJointMod_t JointModFromString(const char *str);
	static const char *JointModToString(declAFJointMod_t jointMod);

	bool modified;
	zxStr model;
	zxStr skin;
	float defaultLinearFriction;
	float defaultAngularFriction;
	float defaultContactFriction;
	float defaultConstraintFriction;
	float totalMass;
	zxVec2 suspendVelocity;
	zxVec2 suspendAcceleration;
	float noMoveTime;
	float noMoveTranslation;
	float noMoveRotation;
	float minMoveTime;
	float maxMoveTime;
	int contents;
	int clipMask;
	bool selfCollision;
	zxList<zxDeclAF_Body *> bodies;
	zxList<zxDeclAF_Constraint *> constraints;

private:
	bool ParseContents(zxLexer &src, int &c) const;
	bool ParseBody(zxLexer &src);
	bool ParseFixed(zxLexer &src);
	bool ParseBallAndSocketJoint(zxLexer &src);
	bool ParseUniversalJoint(zxLexer &src);
	bool ParseHinge(zxLexer &src);
	bool ParseSlider(zxLexer &src);
	bool ParseSpring(zxLexer &src);
	bool ParseSettings(zxLexer &src);
	zxDeclAF_Constraint *StartConstraint(zxLexer &src, declAFConstraintType_t type, bool &ok);

	bool WriteBody(zxFile *f, const zxDeclAF_Body &body) const;
	bool WriteFixed(zxFile *f, const zxDeclAF_Constraint &c) const;
	bool WriteBallAndSocketJoint(zxFile *f, const zxDeclAF_Constraint &c) const;
	bool WriteUniversalJoint(zxFile *f, const zxDeclAF_Constraint &c) const;
	bool WriteHinge(zxFile *f, const zxDeclAF_Constraint &c) const;
	bool WriteSlider(zxFile *f, const zxDeclAF_Constraint &c) const;
	bool WriteSpring(zxFile *f, const zxDeclAF_Constraint &c) const;
	bool WriteConstraint(zxFile *f, const zxDeclAF_Constraint &c) const;
	bool WriteSettings(zxFile *f) const;
};

#endif
