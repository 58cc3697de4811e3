#ifndef NORV_TESTS_CM_COLLISIONREFERENCE_H
#define NORV_TESTS_CM_COLLISIONREFERENCE_H

// A slow reference of the collision queries: the exact per-feature tests (trace-model
// vertex against polygon, edge against edge, model vertex against trace-model polygon, the
// rotation solvers, the containment tests) applied to every polygon and brush of a model
// in turn: no tree, no bounds or heart-plane pruning, no sidedness caches, no visit marks.
// What it keeps of the queries' rules is what decides a result: contents masks, faces hit
// only from their front, internal edges never hit, only the leading features of a moving
// shape swept. The tests compare the manager against it and the benchmark measures
// against it.

#include <vector>

#include "cm/CollisionModel_local.h"

namespace cmref {

struct Contact {
	float fraction; // of the movement; for rotations of the piece's angle
	contactInfo_t c; // model space
};

struct Result {
	float fraction = 1.0f; // of the whole request
	contactInfo_t c{};     // the first contact, world space
	float second = 1.0f;   // fraction of the next distinct contact
	std::vector<Contact> contacts; // every contact found (model space), in no order
};

class Reference {
public:
	explicit Reference(const cm_model_t *model);

	// The arguments are those of the manager's queries.
	void Translation(Result &result, const zxVec3 &start, const zxVec3 &end, const zxTraceModel *trm,
					 const zxMat3 &trmAxis, int contentMask, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) const;
	void Rotation(Result &result, const zxVec3 &start, const zxRotation &rotation, const zxTraceModel *trm,
				  const zxMat3 &trmAxis, int contentMask, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) const;
	// The contents of everything the placed shape is found inside (0 when none); every
	// brush and polygon that holds it adds its contents to found.
	int Contents(const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
				 const zxVec3 &modelOrigin, const zxMat3 &modelAxis, int *found = nullptr) const;
	// A scan of every brush's planes (model space): the contents of the first brush holding p.
	int PointContents(const zxVec3 &p) const;

	const std::vector<const cm_polygon_t *> &Polygons() const { return polygons; }
	const std::vector<const cm_brush_t *> &Brushes() const { return brushes; }

private:
	struct Shape;
	void Place(Shape &s, const zxVec3 &start, const zxVec3 &dir, const zxTraceModel *trm, const zxMat3 &trmAxis,
			   const zxVec3 &modelOrigin, const zxMat3 &modelAxis) const;
	void Rotation180(Result &result, const zxVec3 &rorg, const zxVec3 &axis, float startAngle, float endAngle,
					 const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
					 const zxVec3 &modelOrigin, const zxMat3 &modelAxis) const;

	const cm_model_t *model;
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
};

// The first and second best of a list of contacts into result (fraction 1 when none);
// the contact is taken to world space.
void FinishResult(Result &result, const zxVec3 &modelOrigin, const zxMat3 &modelAxis);

} // namespace cmref

#endif
