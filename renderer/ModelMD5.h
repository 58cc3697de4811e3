#ifndef NORV_RENDERER_MODELMD5_H
#define NORV_RENDERER_MODELMD5_H

// The skinned model of ".md5mesh" files: a joint hierarchy with its default pose, and meshes
// whose vertices are weighted sums of offsets in the joints' frames. Each entity's joint
// matrices skin the meshes into a static snapshot that is kept and refreshed between frames.

#include "renderer/ModelStatic.h"
#include "zxlib/geometry/JointTransform.h"

class zxLexer;
struct deformInfo_t;

class zxMD5Joint {
public:
	zxMD5Joint() : parent(nullptr) {}
	zxStr name;
	const zxMD5Joint *parent; // in the same array; null for a root
};

// The entity shader parameter that scales a skin.
const int SHADERPARM_MD5_SKINSCALE = 8;

class zxMD5Mesh {
public:
	zxMD5Mesh();
	~zxMD5Mesh();
	zxMD5Mesh(const zxMD5Mesh &) = delete;
	zxMD5Mesh &operator=(const zxMD5Mesh &) = delete;

	// Reads one "mesh" block; joints are the absolute matrices of the file's pose.
	void ParseMesh(zxLexer &src, int numJoints, const zxJointMat *joints);
	void UpdateSurface(const renderEntity_t *ent, const zxJointMat *joints, modelSurface_t *surf);
	zxBounds CalcBounds(const zxJointMat *joints) const;
	int NearestJoint(int a, int b, int c) const;
	void TransformVerts(zxDrawVert *verts, const zxJointMat *joints) const;
	void TransformScaledVerts(zxDrawVert *verts, const zxJointMat *joints, float scale) const;
	int NumVerts() const { return texCoords.Num(); }
	int NumTris() const { return numTris; }
	int NumWeights() const { return numWeights; }
	const zxMaterial *GetShader() const { return shader; }
	int Memory() const;

	zxList<zxVec2> texCoords;
	int numWeights;
	zxVec4 *scaledWeights; // xyz = offset * weight, w = weight; 16-byte aligned
	int *weightIndex;	   // per weight: joint byte offset, then 1 on a vertex's last weight
	const zxMaterial *shader;
	int numTris;
	deformInfo_t *deformInfo;
	int surfaceNum; // in the current snapshot; -1 when the mesh was left out
};

class zxRenderModelMD5 : public zxRenderModelStatic {
public:
	zxRenderModelMD5();
	~zxRenderModelMD5() override;

	void InitFromFile(const char *fileName) override;
	void LoadModel() override;
	void PurgeModel() override;
	void TouchData() override;
	void Print() const override;
	void List() const override;
	int Memory() const override;
	dynamicModel_t IsDynamicModel() const override { return DM_CACHED; }
	zxBounds Bounds(const renderEntity_t *ent = nullptr) const override;
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *ent, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;
	int NumJoints() const override { return joints.Num(); }
	const zxMD5Joint *GetJoints() const override { return joints.Ptr(); }
	jointHandle_t GetJointHandle(const char *name) const override;
	const char *GetJointName(jointHandle_t handle) const override;
	const zxJointQuat *GetDefaultPose() const override { return defaultPose.Ptr(); }
	int NearestJoint(int surfaceNum, int a, int b, int c) const override;

	// The last snapshot made, which the GUI traces of cached models use.
	const zxRenderModelStatic *StaticModelInstance() const { return staticModelInstance; }

private:
	void ParseJoint(zxLexer &src, int jointNum, zxMD5Joint &joint, zxJointQuat &pose);
	void CalculateBounds(const zxJointMat *poseMats);
	void DrawJoints(const renderEntity_t *ent, const viewDef_t *view) const;
	void FreeMeshes();

	zxList<zxMD5Joint> joints;
	zxList<zxJointQuat> defaultPose;
	zxList<zxMD5Mesh *> meshes;
	zxRenderModelStatic *staticModelInstance;
};

#endif
