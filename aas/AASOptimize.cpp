// Shrinking a compiled navigation file before it is written: only faces that areas use stay,
// and only floor and foothold faces keep their edge loops; what only walls used goes.

#include <vector>

#include "aas/AASFileLocal.h"

// Rebuilds the vertex, edge, face and index lists by walking the areas in order and copying each
// face, edge and vertex when something kept first refers to it. The remap tables turn old numbers
// into new ones, so shared items are stored once. Areas and reachabilities are rewritten in place
// during the walk, while the old lists stay intact until the swaps at the end.
void zxAASFileLocal::Optimize() {
	// Direct-indexed remaps: -1 / 0 mean "not stored yet" (vertex 0 is a real vertex).
	std::vector<int> vertexRemap(static_cast<size_t>(vertices.Num()), -1);
	std::vector<int> edgeRemap(static_cast<size_t>(edges.Num()), 0);
	std::vector<int> faceRemap(static_cast<size_t>(faces.Num()), 0);

	zxList<aasVertex_t> newVertices;
	zxList<aasEdge_t> newEdges;
	zxList<aasIndex_t> newEdgeIndex;
	zxList<aasFace_t> newFaces;
	zxList<aasIndex_t> newFaceIndex;
	// Sized up front: the pass never reallocates.
	newVertices.Resize(vertices.Num() > 0 ? vertices.Num() : 1);
	newEdges.Resize(edges.Num() > 0 ? edges.Num() : 1);
	newEdgeIndex.Resize(edgeIndex.Num() > 0 ? edgeIndex.Num() : 1);
	newFaces.Resize(faces.Num() > 0 ? faces.Num() : 1);
	newFaceIndex.Resize(faceIndex.Num() > 0 ? faceIndex.Num() : 1);
	// Entry 0 is a placeholder in both lists: 0 cannot carry a sign for direction, and the remaps
	// read it as "not stored yet".
	newEdges.Append(aasEdge_t());
	newFaces.Append(aasFace_t());

	for (int i = 0; i < areas.Num(); i++) {
		aasArea_t &area = areas[i];
		const int areaFirstFace = newFaceIndex.Num();
		for (int j = 0; j < area.numFaces; j++) {
			const int faceRef = faceIndex[area.firstFace + j];
			const int faceNum = faceRef < 0 ? -faceRef : faceRef;
			if (faceRemap[faceNum] == 0) {
				// The number the face will get: nothing else is appended to newFaces before this
				// face is.
				faceRemap[faceNum] = newFaces.Num();
				aasFace_t face = faces[faceNum];
				if ((face.flags & (FACE_FLOOR | FACE_FOOTHOLD)) == 0) {
					face.firstEdge = 0;
					face.numEdges = 0;
				} else {
					const int faceFirstEdge = newEdgeIndex.Num();
					for (int k = 0; k < face.numEdges; k++) {
						const int edgeRef = edgeIndex[face.firstEdge + k];
						const int edgeNum = edgeRef < 0 ? -edgeRef : edgeRef;
						if (edgeRemap[edgeNum] == 0) {
							edgeRemap[edgeNum] = newEdges.Num();
							aasEdge_t edge = edges[edgeNum];
							for (int v = 0; v < 2; v++) {
								int &remapped = vertexRemap[edge.vertexNum[v]];
								if (remapped < 0) {
									remapped = newVertices.Num();
									newVertices.Append(vertices[edge.vertexNum[v]]);
								}
								edge.vertexNum[v] = remapped;
							}
							newEdges.Append(edge);
						}
						// The sign is the direction and survives the remap: if edge 7 became edge
						// 3, -7 is stored as -3.
						newEdgeIndex.Append(edgeRef < 0 ? -edgeRemap[edgeNum] : edgeRemap[edgeNum]);
					}
					face.firstEdge = faceFirstEdge;
					face.numEdges = newEdgeIndex.Num() - faceFirstEdge;
				}
				newFaces.Append(face);
			}
			newFaceIndex.Append(faceRef < 0 ? -faceRemap[faceNum] : faceRemap[faceNum]);
		}
		area.firstFace = areaFirstFace;
		area.numFaces = newFaceIndex.Num() - areaFirstFace;
		// Done after the area's faces, since storing their loops is what fills edgeRemap.
		for (zxReachability *reach = area.reach; reach != nullptr; reach = reach->next) {
			reach->edgeNum = edgeRemap[reach->edgeNum];
		}
	}

	vertices.Swap(newVertices);
	edges.Swap(newEdges);
	edgeIndex.Swap(newEdgeIndex);
	faces.Swap(newFaces);
	faceIndex.Swap(newFaceIndex);
}
