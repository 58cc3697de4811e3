#ifndef NORV_RENDERER_MODELLWO_H
#define NORV_RENDERER_MODELLWO_H

// LightWave objects, LWO2 and the older LWOB: the IFF reader, its records (layers, points,
// polygons, tags, vertex maps, surfaces, textures, clips, envelopes) and envelope evaluation.
// Every record is zero-filled when made and freed with Mem_Free; lists are doubly linked
// through their first two fields. One object is read at a time: the running byte count is
// one static value, kept on the thread that loads models.

#include <ctime>

class zxFile;

// Four characters as one big-endian number.
#define LWID_(a, b, c, d) ((static_cast<unsigned int>(a) << 24) | ((b) << 16) | ((c) << 8) | (d))

struct lwNode {
	lwNode *next, *prev;
	void *data;
};

struct lwPlugin {
	lwPlugin *next, *prev;
	char *ord;
	char *name;
	int flags;
	void *data;
};

struct lwKey {
	lwKey *next, *prev;
	float value;
	float time;
	unsigned int shape; // the curve that arrives at this key
	float tension;
	float continuity;
	float bias;
	float param[4];
};

struct lwEnvelope {
	lwEnvelope *next, *prev;
	int index;
	int type;
	char *name;
	lwKey *key; // sorted by time
	int nkeys;
	int behavior[2]; // before the first key, after the last
	lwPlugin *cfilter;
	int ncfilters;
};

enum {
	BEH_RESET = 0,
	BEH_CONSTANT,
	BEH_REPEAT,
	BEH_OSCILLATE,
	BEH_OFFSET,
	BEH_LINEAR
};

struct lwEParam {
	float val;
	int eindex;
};

struct lwVParam {
	float val[3];
	int eindex;
};

struct lwClipStill {
	char *name;
};

struct lwClipSeq {
	char *prefix;
	char *suffix;
	int digits;
	int flags;
	int offset;
	int start;
	int end;
};

struct lwClipAnim {
	char *name;
	char *server;
	void *data;
};

struct lwClip;

struct lwClipXRef {
	char *string;
	int index;
	lwClip *clip;
};

struct lwClipCycle {
	char *name;
	int lo;
	int hi;
};

struct lwClip {
	lwClip *next, *prev;
	int index;
	unsigned int type;
	union {
		lwClipStill still;
		lwClipSeq seq;
		lwClipAnim anim;
		lwClipXRef xref;
		lwClipCycle cycle;
	} source;
	float start_time;
	float duration;
	float frame_rate;
	lwEParam contrast;
	lwEParam brightness;
	lwEParam saturation;
	lwEParam hue;
	lwEParam gamma;
	int negative;
	lwPlugin *ifilter;
	int nifilters;
	lwPlugin *pfilter;
	int npfilters;
};

struct lwTMap {
	lwVParam size;
	lwVParam center;
	lwVParam rotate;
	lwVParam falloff;
	int fall_type;
	char *ref_object;
	int coord_sys;
};

struct lwImageMap {
	int cindex;
	int projection;
	char *vmap_name;
	int axis;
	int wrapw_type;
	int wraph_type;
	lwEParam wrapw;
	lwEParam wraph;
	float aa_strength;
	int aas_flags;
	int pblend;
	lwEParam stck;
	lwEParam amplitude;
};

struct lwProcedural {
	int axis;
	float value[3];
	char *name;
	void *data;
};

struct lwGradKey {
	lwGradKey *next, *prev;
	float value;
	float rgba[4];
};

struct lwGradient {
	char *paramname;
	char *itemname;
	float start;
	float end;
	int repeat;
	lwGradKey *key;
	short *ikey;
};

struct lwTexture {
	lwTexture *next, *prev;
	char *ord;
	unsigned int type;
	unsigned int chan;
	lwEParam opacity;
	short opac_type;
	short enabled;
	short negative;
	short axis;
	union {
		lwImageMap imap;
		lwProcedural proc;
		lwGradient grad;
	} param;
	lwTMap tmap;
};

struct lwTParam {
	float val;
	int eindex;
	lwTexture *tex;
};

struct lwCParam {
	float rgb[3];
	int eindex;
	lwTexture *tex;
};

struct lwRMap {
	lwTParam val;
	int options;
	int cindex;
	float seam_angle;
};

struct lwLine {
	short enabled;
	unsigned short flags;
	lwEParam size;
};

struct lwSurface {
	lwSurface *next, *prev;
	char *name;
	char *srcname;
	lwCParam color;
	lwTParam luminosity;
	lwTParam diffuse;
	lwTParam specularity;
	lwTParam glossiness;
	lwRMap reflection;
	lwRMap transparency;
	lwTParam eta;
	lwTParam translucency;
	lwTParam bump;
	float smooth; // radians
	int sideflags;
	float alpha;
	int alpha_mode;
	lwEParam color_hilite;
	lwEParam color_filter;
	lwEParam add_trans;
	lwEParam dif_sharp;
	lwEParam glow;
	lwLine line;
	lwPlugin *shader;
	int nshaders;
};

struct lwVMap {
	lwVMap *next, *prev;
	char *name;
	unsigned int type;
	int dim;
	int nverts;
	int perpoly;
	int *vindex;
	int *pindex;
	float **val;
	int offset; // free for the converter
};

struct lwVMapPt {
	lwVMap *vmap;
	int index;
};

struct lwPoint {
	float pos[3];
	int npols;
	int *pol;
	int nvmaps;
	lwVMapPt *vm;
};

struct lwPolVert {
	int index;
	float norm[3];
	int nvmaps;
	lwVMapPt *vm;
};

struct lwPolygon {
	lwSurface *surf; // while reading: the tag index, cast
	int part;
	int smoothgrp;
	int flags;
	unsigned int type;
	float norm[3];
	int nverts;
	lwPolVert *v;
};

struct lwPointList {
	int count;
	int offset;
	lwPoint *pt;
};

struct lwPolygonList {
	int count;
	int offset;
	int vcount;
	int voffset;
	lwPolygon *pol; // all vertices live in one array owned by the first polygon
};

struct lwLayer {
	lwLayer *next, *prev;
	char *name;
	int index;
	int parent;
	int flags;
	float pivot[3];
	float bbox[6];
	lwPointList point;
	lwPolygonList polygon;
	int nvmaps;
	lwVMap *vmap;
};

struct lwTagList {
	int count;
	int offset;
	char **tag;
};

struct lwObject {
	time_t timeStamp;
	lwLayer *layer;
	lwEnvelope *env;
	lwClip *clip;
	lwSurface *surf;
	lwTagList taglist;
	int nlayers;
	int nenvs;
	int nclips;
	int nsurfs;
};

// [SECTION] Objects
lwObject *lwGetObject(const char *filename, unsigned int *failID, int *failpos);
lwObject *lwGetObject5(const char *filename, unsigned int *failID, int *failpos);
void lwFreeObject(lwObject *object);

// [SECTION] Value readers: big-endian, nothing read once the running count is -9999
void set_flen(int i);
int get_flen();
void *getbytes(zxFile *fp, int size);
void skipbytes(zxFile *fp, int n);
int getI1(zxFile *fp);
short getI2(zxFile *fp);
int getI4(zxFile *fp);
unsigned char getU1(zxFile *fp);
unsigned short getU2(zxFile *fp);
unsigned int getU4(zxFile *fp);
int getVX(zxFile *fp);
float getF4(zxFile *fp);
char *getS0(zxFile *fp);
int sgetI1(unsigned char **bp);
short sgetI2(unsigned char **bp);
int sgetI4(unsigned char **bp);
unsigned char sgetU1(unsigned char **bp);
unsigned short sgetU2(unsigned char **bp);
unsigned int sgetU4(unsigned char **bp);
int sgetVX(unsigned char **bp);
float sgetF4(unsigned char **bp);
char *sgetS0(unsigned char **bp);
// Bytes a file has left from its position; the readers check sizes against it.
int lwBytesLeft(zxFile *fp);

// [SECTION] Lists
void lwListFree(void *list, void (*freeNode)(void *));
void lwListAdd(void **list, void *node);
void lwListInsert(void **vlist, void *vitem, int (*compare)(void *, void *));

// Appends a record a reader made to a list and counts it; false when the reader failed.
template <typename T>
inline bool lwAppendNode(T *&list, int &count, T *node) {
	if (!node) {
		return false;
	}
	lwListAdd(reinterpret_cast<void **>(&list), node);
	count++;
	return true;
}

// [SECTION] Geometry
void lwFreeLayer(lwLayer *layer);
void lwFreePoints(lwPointList *point);
void lwFreePolygons(lwPolygonList *plist);
void lwFreeTags(lwTagList *tlist);
void lwFreeVMap(lwVMap *vmap);
int lwGetPoints(zxFile *fp, int cksize, lwPointList *point);
void lwGetBoundingBox(lwPointList *point, float bbox[]);
int lwAllocPolygons(lwPolygonList *plist, int npols, int nverts);
int lwGetPolygons(zxFile *fp, int cksize, lwPolygonList *plist, int ptoffset);
int lwGetPolygons5(zxFile *fp, int cksize, lwPolygonList *plist, int ptoffset);
void lwGetPolyNormals(lwPointList *point, lwPolygonList *polygon);
int lwGetPointPolygons(lwPointList *point, lwPolygonList *polygon);
int lwResolvePolySurfaces(lwPolygonList *polygon, lwTagList *tlist, lwSurface **surf, int *nsurfs);
void lwGetVertNormals(lwPointList *point, lwPolygonList *polygon);
int lwGetTags(zxFile *fp, int cksize, lwTagList *tlist);
int lwGetPolygonTags(zxFile *fp, int cksize, lwTagList *tlist, lwPolygonList *plist);
lwVMap *lwGetVMap(zxFile *fp, int cksize, int ptoffset, int poloffset, int perpoly);
int lwGetPointVMaps(lwPointList *point, lwVMap *vmap);
int lwGetPolyVMaps(lwPolygonList *polygon, lwVMap *vmap);

// [SECTION] Surfaces, textures, clips, envelopes
lwSurface *lwDefaultSurface();
lwSurface *lwGetSurface(zxFile *fp, int cksize);
lwSurface *lwGetSurface5(zxFile *fp, int cksize, lwObject *obj);
lwTexture *lwGetTexture(zxFile *fp, int bloksz, unsigned int type);
lwPlugin *lwGetShader(zxFile *fp, int bloksz);
lwClip *lwGetClip(zxFile *fp, int cksize);
lwClip *lwFindClip(lwClip *list, int index);
lwEnvelope *lwGetEnvelope(zxFile *fp, int cksize);
lwEnvelope *lwFindEnvelope(lwEnvelope *list, int index);
float evalEnvelope(lwEnvelope *env, float time);
void lwFreeSurface(lwSurface *surf);
void lwFreeTexture(lwTexture *t);
void lwFreePlugin(lwPlugin *p);
void lwFreeClip(lwClip *clip);
void lwFreeEnvelope(lwEnvelope *env);

#endif
