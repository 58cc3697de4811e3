#ifndef NORV_FRAMEWORK_DECLPARTICLE_H
#define NORV_FRAMEWORK_DECLPARTICLE_H

// Particle systems: a list of stages, each emitting a fixed number of quads per cycle. The
// generation below must give the same vertices for the same seeds as long as the stage text
// is the same, because particle effects are replayed from seeds, so every draw and every
// rounding step is fixed.

#include "framework/DeclManager.h"
#include "renderer/RenderWorld.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/containers/List.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Random.h"
#include "zxlib/math/Vector.h"

class zxDeclTable;
class zxFile;
class zxLexer;

// A value over a particle's life fraction: a table, or a line from `from` to `to`.
class zxParticleParm {
public:
	const zxDeclTable *table = nullptr;
	float from = 0.0f;
	float to = 0.0f;
	float randomp = 0.0f;

	float Eval(float frac, zxRandom &rand) const;
	float Integrate(float frac, zxRandom &rand) const;
};

enum prtDistribution_t { PDIST_RECT, PDIST_CYLINDER, PDIST_SPHERE };
enum prtDirection_t { PDIR_CONE, PDIR_OUTWARD };
enum prtCustomPth_t { PPATH_STANDARD, PPATH_HELIX, PPATH_FLIES, PPATH_ORBIT, PPATH_DRIP };
enum prtOrientation_t { POR_VIEW, POR_AIMED, POR_X, POR_Y, POR_Z };

// The state of one particle, filled by the caller.
struct particleGen_t {
	const renderEntity_t *renderEnt;
	const renderView_t *renderView;
	int index;
	float frac;
	zxRandom random;
	zxVec3 origin;
	zxMat3 axis;
	float age;
	zxRandom originalRandom;
	float animationFrameFrac;
};

class zxParticleStage {
public:
	zxParticleStage();
	zxParticleStage(const zxParticleStage &src) : zxParticleStage() { *this = src; }
	virtual ~zxParticleStage() {}

	// Quads one particle can produce; the caller sizes its vertex arrays from it.
	virtual int NumQuadsPerParticle() const;
	// Vertices written into verts (room for NumQuadsPerParticle() * 4): a multiple of 4, or 0
	// for an invisible particle.
	virtual int CreateParticle(particleGen_t *g, zxDrawVert *verts) const;

	void ParticleOrigin(particleGen_t *g, zxVec3 &origin) const;
	int ParticleVerts(particleGen_t *g, const zxVec3 origin, zxDrawVert *verts) const;
	void ParticleTexCoords(particleGen_t *g, zxDrawVert *verts) const;
	void ParticleColors(particleGen_t *g, zxDrawVert *verts) const;

	const char *GetCustomPathName() const;
	const char *GetCustomPathDesc() const;
	int NumCustomPathParms() const;
	void SetCustomPathType(const char *p);

	void Default();
	zxParticleStage &operator=(const zxParticleStage &src);

	const zxMaterial *material;
	int totalParticles;
	float cycles;
	int cycleMsec;
	float spawnBunching;
	float particleLife;
	float timeOffset;
	float deadTime;
	prtDistribution_t distributionType;
	float distributionParms[4];
	prtDirection_t directionType;
	float directionParms[4];
	zxParticleParm speed;
	float gravity;
	bool worldGravity;
	bool randomDistribution;
	bool entityColor;
	prtCustomPth_t customPathType;
	float customPathParms[8];
	zxVec3 offset;
	int animationFrames;
	float animationRate;
	float initialAngle;
	zxParticleParm rotationSpeed;
	prtOrientation_t orientation;
	float orientationParms[4];
	zxParticleParm size;
	zxParticleParm aspect;
	zxVec4 color;
	zxVec4 fadeColor;
	float fadeInFraction;
	float fadeOutFraction;
	float fadeIndexFraction;
	bool hidden;
	float boundsExpansion;
	zxBounds bounds;
	bool lowSkippable;

private:
	// Trails of an aimed stage; the caller has written the base quad's texture and colour.
	int AimedVerts(particleGen_t *g, const zxVec3 &origin, float psize, zxDrawVert *verts) const;
};

class zxDeclParticle : public zxDecl {
public:
	~zxDeclParticle() override { stages.Clear(); }

	const char *DefaultDefinition() const override;
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override;
	size_t Size() const override { return sizeof(zxDeclParticle); }

	// Rebuilds the text from the stages and makes it the declaration's; always true.
	bool RebuildTextSource();
	// Writes the rebuilt text into the source file (a new file when fileName is given);
	// false when the file could not be written.
	bool Save(const char *fileName = nullptr);

	// Recomputes stage->bounds; returns the number of origin samples taken.
	static int GetStageBounds(zxParticleStage *stage, zxDrawVert *particleVerts = nullptr);

	zxList<zxParticleStage *> stages;
	zxBounds bounds;
	float depthHack = 0.0f;

private:
	zxParticleStage *ParseParticleStage(zxLexer &src);
	void WriteStage(zxFile *f, const zxParticleStage *stage) const;
};

#endif
