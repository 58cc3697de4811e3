// LightWave objects: the IFF framing, the big-endian value readers, layers, points,
// polygons, tags and vertex maps, the normals and the freeing. Surfaces, textures, clips and
// envelopes are in ModelLWOSurface.cpp.
//
// Index of this file:
// [SECTION] Value readers
// [SECTION] Lists
// [SECTION] Points and polygons
// [SECTION] Tags and vertex maps
// [SECTION] Normals and surfaces of the polygons
// [SECTION] Objects

#include "renderer/ModelLWO.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "framework/File.h"
#include "framework/FileSystem.h"
#include "zxlib/Heap.h"
#include "zxlib/math/Math.h"

static const int FLEN_ERROR = -9999;

// The running count of bytes read; FLEN_ERROR once a read failed.
static int flen;

#define ID_FORM LWID_('F', 'O', 'R', 'M')
#define ID_LWO2 LWID_('L', 'W', 'O', '2')
#define ID_LWOB LWID_('L', 'W', 'O', 'B')
#define ID_LAYR LWID_('L', 'A', 'Y', 'R')
#define ID_PNTS LWID_('P', 'N', 'T', 'S')
#define ID_POLS LWID_('P', 'O', 'L', 'S')
#define ID_VMAP LWID_('V', 'M', 'A', 'P')
#define ID_VMAD LWID_('V', 'M', 'A', 'D')
#define ID_PTAG LWID_('P', 'T', 'A', 'G')
#define ID_BBOX LWID_('B', 'B', 'O', 'X')
#define ID_TAGS LWID_('T', 'A', 'G', 'S')
#define ID_ENVL LWID_('E', 'N', 'V', 'L')
#define ID_CLIP LWID_('C', 'L', 'I', 'P')
#define ID_SURF LWID_('S', 'U', 'R', 'F')
#define ID_SRFS LWID_('S', 'R', 'F', 'S')
#define ID_PART LWID_('P', 'A', 'R', 'T')
#define ID_SMGP LWID_('S', 'M', 'G', 'P')
#define ID_FACE LWID_('F', 'A', 'C', 'E')

// Mem_ClearedAlloc that also serves empty requests, so a zero count is never a failure.
static void *ClearedAlloc(int size) {
	return Mem_ClearedAlloc(size > 0 ? size : 1);
}

// An array of count records, or null when its size does not fit the allocator's int: the
// counts come from the file. Zero-filled unless the caller writes every record.
static void *AllocArray(long count, size_t size, bool cleared) {
	if (count < 0 || count > 0x7FFFFFFFL / static_cast<long>(size)) {
		return nullptr;
	}
	const int bytes = static_cast<int>(count * static_cast<long>(size));
	return cleared ? ClearedAlloc(bytes) : Mem_Alloc(bytes > 0 ? bytes : 1);
}

static void *ClearedArray(long count, size_t size) {
	return AllocArray(count, size, true);
}

// [SECTION] Value readers

void set_flen(int i) {
	flen = i;
}

int get_flen() {
	return flen;
}

int lwBytesLeft(zxFile *fp) {
	const int left = fp->Length() - fp->Tell();
	return left > 0 ? left : 0;
}

// Reads len bytes or marks the error.
static bool ReadExact(zxFile *fp, void *buffer, int len) {
	if (flen == FLEN_ERROR) {
		return false;
	}
	if (fp->Read(buffer, len) != len) {
		flen = FLEN_ERROR;
		return false;
	}
	flen += len;
	return true;
}

void *getbytes(zxFile *fp, int size) {
	if (flen == FLEN_ERROR) {
		return nullptr;
	}
	// A size past the file's end is refused before anything is allocated.
	if (size < 0 || size > lwBytesLeft(fp)) {
		flen = FLEN_ERROR;
		return nullptr;
	}
	// Not cleared: the read fills it whole or it is freed.
	void *data = Mem_Alloc(size > 0 ? size : 1);
	if (!data) {
		flen = FLEN_ERROR;
		return nullptr;
	}
	if (size > 0 && !ReadExact(fp, data, size)) {
		Mem_Free(data);
		return nullptr;
	}
	return data;
}

void skipbytes(zxFile *fp, int n) {
	if (flen == FLEN_ERROR) {
		return;
	}
	if (n < 0 || n > lwBytesLeft(fp) || fp->Seek(n, FS_SEEK_CUR) != 0) {
		flen = FLEN_ERROR;
	} else {
		flen += n;
	}
}

int getI1(zxFile *fp) {
	unsigned char c = 0;
	if (!ReadExact(fp, &c, 1)) {
		return 0;
	}
	return c > 127 ? c - 256 : c;
}

unsigned char getU1(zxFile *fp) {
	unsigned char c = 0;
	return ReadExact(fp, &c, 1) ? c : 0;
}

unsigned short getU2(zxFile *fp) {
	unsigned char b[2];
	if (!ReadExact(fp, b, 2)) {
		return 0;
	}
	return static_cast<unsigned short>((b[0] << 8) | b[1]);
}

short getI2(zxFile *fp) {
	return static_cast<short>(getU2(fp));
}

unsigned int getU4(zxFile *fp) {
	unsigned char b[4];
	if (!ReadExact(fp, b, 4)) {
		return 0;
	}
	return (static_cast<unsigned int>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

int getI4(zxFile *fp) {
	return static_cast<int>(getU4(fp));
}

// A float from its big-endian bits; a denormal reads as 0.
static float FloatFromBits(unsigned int bits) {
	if ((bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0) {
		return 0.0f;
	}
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

float getF4(zxFile *fp) {
	if (flen == FLEN_ERROR) {
		return 0.0f;
	}
	return FloatFromBits(getU4(fp));
}

int getVX(zxFile *fp) {
	if (flen == FLEN_ERROR) {
		return 0;
	}
	// A file that ends inside an index marks the error too: the callers' loops count on the
	// running count to move.
	unsigned char c = 0;
	if (!ReadExact(fp, &c, 1)) {
		return 0;
	}
	if (c != 0xFF) {
		unsigned char lo = 0;
		if (!ReadExact(fp, &lo, 1)) {
			return 0;
		}
		return (c << 8) | lo;
	}
	unsigned char b[3];
	if (!ReadExact(fp, b, 3)) {
		return 0;
	}
	return (b[0] << 16) | (b[1] << 8) | b[2];
}

char *getS0(zxFile *fp) {
	if (flen == FLEN_ERROR) {
		return nullptr;
	}
	const int pos = fp->Tell();
	int len = 0;
	unsigned char c = 1;
	while (c != 0) {
		if (fp->Read(&c, 1) != 1) {
			flen = FLEN_ERROR;
			return nullptr;
		}
		len++;
	}
	if (len == 1) {
		// The empty string's pad byte.
		if (fp->Read(&c, 1) != 1) {
			flen = FLEN_ERROR;
			return nullptr;
		}
		flen += 2;
		return nullptr;
	}
	len += len & 1;
	if (fp->Seek(pos, FS_SEEK_SET) != 0) {
		flen = FLEN_ERROR;
		return nullptr;
	}
	char *s = static_cast<char *>(ClearedAlloc(len));
	if (!s) {
		flen = FLEN_ERROR;
		return nullptr;
	}
	if (!ReadExact(fp, s, len)) {
		Mem_Free(s);
		return nullptr;
	}
	return s;
}

int sgetI1(unsigned char **bp) {
	if (flen == FLEN_ERROR) {
		return 0;
	}
	const int i = **bp;
	flen += 1;
	*bp += 1;
	return i > 127 ? i - 256 : i;
}

unsigned char sgetU1(unsigned char **bp) {
	if (flen == FLEN_ERROR) {
		return 0;
	}
	const unsigned char c = **bp;
	flen += 1;
	*bp += 1;
	return c;
}

unsigned short sgetU2(unsigned char **bp) {
	if (flen == FLEN_ERROR) {
		return 0;
	}
	const unsigned char *b = *bp;
	flen += 2;
	*bp += 2;
	return static_cast<unsigned short>((b[0] << 8) | b[1]);
}

short sgetI2(unsigned char **bp) {
	return static_cast<short>(sgetU2(bp));
}

unsigned int sgetU4(unsigned char **bp) {
	if (flen == FLEN_ERROR) {
		return 0;
	}
	const unsigned char *b = *bp;
	flen += 4;
	*bp += 4;
	return (static_cast<unsigned int>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

int sgetI4(unsigned char **bp) {
	return static_cast<int>(sgetU4(bp));
}

float sgetF4(unsigned char **bp) {
	if (flen == FLEN_ERROR) {
		return 0.0f;
	}
	return FloatFromBits(sgetU4(bp));
}

int sgetVX(unsigned char **bp) {
	if (flen == FLEN_ERROR) {
		return 0;
	}
	const unsigned char *b = *bp;
	if (b[0] != 0xFF) {
		flen += 2;
		*bp += 2;
		return (b[0] << 8) | b[1];
	}
	flen += 4;
	*bp += 4;
	return (b[1] << 16) | (b[2] << 8) | b[3];
}

char *sgetS0(unsigned char **bp) {
	if (flen == FLEN_ERROR) {
		return nullptr;
	}
	const char *s = reinterpret_cast<const char *>(*bp);
	int len = static_cast<int>(strlen(s)) + 1;
	if (len == 1) {
		flen += 2;
		*bp += 2;
		return nullptr;
	}
	len += len & 1;
	char *copy = static_cast<char *>(ClearedAlloc(len));
	if (!copy) {
		flen = FLEN_ERROR;
		return nullptr;
	}
	memcpy(copy, s, len - 1);
	flen += len;
	*bp += len;
	return copy;
}

// Decoders for the bulk loops over a chunk held in memory, whose bounds were checked by a
// first pass; they leave the running count alone.
static inline unsigned int TakeU2(unsigned char *&bp) {
	const unsigned int v = (bp[0] << 8) | bp[1];
	bp += 2;
	return v;
}

static inline int TakeVX(unsigned char *&bp) {
	if (bp[0] != 0xFF) {
		return static_cast<int>(TakeU2(bp));
	}
	const int v = (bp[1] << 16) | (bp[2] << 8) | bp[3];
	bp += 4;
	return v;
}

static inline float TakeF4(unsigned char *&bp) {
	const unsigned int bits = (static_cast<unsigned int>(bp[0]) << 24) | (bp[1] << 16) | (bp[2] << 8) | bp[3];
	bp += 4;
	return FloatFromBits(bits);
}

// Bounds of a memory buffer: whether n bytes, an index or a padded string lie before end.
static bool Fits(const unsigned char *bp, const unsigned char *end, int n) {
	return n >= 0 && end - bp >= n;
}

static int VXSize(const unsigned char *bp, const unsigned char *end) {
	if (!Fits(bp, end, 2)) {
		return 0;
	}
	if (bp[0] != 0xFF) {
		return 2;
	}
	return Fits(bp, end, 4) ? 4 : 0;
}

static int S0Size(const unsigned char *bp, const unsigned char *end) {
	const void *zero = end > bp ? memchr(bp, 0, static_cast<size_t>(end - bp)) : nullptr;
	if (!zero) {
		return 0;
	}
	int len = static_cast<int>(static_cast<const unsigned char *>(zero) - bp) + 1;
	len += len & 1;
	return Fits(bp, end, len) ? len : 0;
}

// The bytes of a chunk: from a file held in memory they are borrowed where they lie, from
// any other file read into a new buffer (getbytes). Null when they cannot be had; the
// running count moves as for getbytes. Callers only read them.
class ChunkBytes {
public:
	ChunkBytes(zxFile *fp, int size) {
		zxFile_Memory *memory = dynamic_cast<zxFile_Memory *>(fp);
		if (memory && size > 0 && flen != FLEN_ERROR && size <= lwBytesLeft(fp) && memory->GetDataPtr()) {
			data = reinterpret_cast<unsigned char *>(memory->GetDataPtr()) + memory->Tell();
			memory->Seek(size, FS_SEEK_CUR);
			flen += size;
			return;
		}
		data = static_cast<unsigned char *>(getbytes(fp, size));
		owned = true;
	}
	~ChunkBytes() {
		if (owned) {
			Mem_Free(data);
		}
	}
	ChunkBytes(const ChunkBytes &) = delete;
	ChunkBytes &operator=(const ChunkBytes &) = delete;

	unsigned char *data = nullptr;

private:
	bool owned = false;
};

// [SECTION] Lists

void lwListFree(void *list, void (*freeNode)(void *)) {
	lwNode *node = static_cast<lwNode *>(list);
	while (node) {
		lwNode *next = node->next;
		freeNode(node);
		node = next;
	}
}

void lwListAdd(void **list, void *node) {
	lwNode *n = static_cast<lwNode *>(node);
	lwNode *head = static_cast<lwNode *>(*list);
	if (!head) {
		*list = n;
		return;
	}
	lwNode *tail = head;
	while (tail->next) {
		tail = tail->next;
	}
	tail->next = n;
	n->prev = tail;
}

void lwListInsert(void **vlist, void *vitem, int (*compare)(void *, void *)) {
	lwNode **list = reinterpret_cast<lwNode **>(vlist);
	lwNode *item = static_cast<lwNode *>(vitem);
	if (*list == nullptr) {
		*list = item;
		return;
	}
	lwNode *node = *list;
	lwNode *prev = nullptr;
	while (node) {
		if (compare(node, item) > 0) {
			break;
		}
		prev = node;
		node = node->next;
	}
	if (!prev) {
		*list = item;
		node->prev = item;
		item->next = node;
	} else if (!node) {
		prev->next = item;
		item->prev = prev;
	} else {
		item->next = node;
		item->prev = prev;
		prev->next = item;
		node->prev = item;
	}
}

// Gives every record with a count its array of that many entries, carved in record order
// from one block, and sets the counts back to 0 for the caller to fill them again, which
// writes every entry. Records without a count keep a null array. False when the block cannot
// be made.
template <typename Rec, typename Entry>
static bool CarveBlock(Rec *recs, int n, int Rec::*count, Entry *Rec::*array) {
	long total = 0;
	for (int i = 0; i < n; i++) {
		total += recs[i].*count;
	}
	if (total == 0) {
		return true;
	}
	Entry *block = static_cast<Entry *>(AllocArray(total, sizeof(Entry), false));
	if (!block) {
		return false;
	}
	for (int i = 0; i < n; i++) {
		if (recs[i].*count) {
			recs[i].*array = block;
			block += recs[i].*count;
			recs[i].*count = 0;
		}
	}
	return true;
}

// [SECTION] Points and polygons

void lwFreePoints(lwPointList *point) {
	if (!point) {
		return;
	}
	if (point->pt) {
		// Each kind of per-point array is carved from one block in point order: the first
		// point that has one holds the block.
		bool pol = false, vm = false;
		for (int i = 0; i < point->count && !(pol && vm); i++) {
			if (!pol && point->pt[i].pol) {
				Mem_Free(point->pt[i].pol);
				pol = true;
			}
			if (!vm && point->pt[i].vm) {
				Mem_Free(point->pt[i].vm);
				vm = true;
			}
		}
		Mem_Free(point->pt);
	}
	memset(point, 0, sizeof(*point));
}

// Frees the polygons; the vertices are searched for their map entries only when they may
// have some.
static void FreePolygons(lwPolygonList *plist, bool vertexMaps) {
	if (!plist) {
		return;
	}
	if (plist->pol && plist->count > 0) {
		// The vertices' map entries are one block too, held by the first vertex that has any.
		lwPolVert *v = plist->pol[0].v;
		for (int i = 0; vertexMaps && i < plist->vcount; i++) {
			if (v[i].vm) {
				Mem_Free(v[i].vm);
				break;
			}
		}
		Mem_Free(v);
	}
	Mem_Free(plist->pol);
	memset(plist, 0, sizeof(*plist));
}

void lwFreePolygons(lwPolygonList *plist) {
	FreePolygons(plist, true);
}

int lwGetPoints(zxFile *fp, int cksize, lwPointList *point) {
	if (cksize == 1) {
		skipbytes(fp, 1);
		return 1;
	}
	if (cksize < 0 || cksize > lwBytesLeft(fp)) {
		return 0;
	}
	const int np = cksize / 12;
	ChunkBytes chunk(fp, cksize);
	unsigned char *buf = chunk.data;
	if (!buf) {
		return 0;
	}
	// Not cleared: every field of the new points is written below.
	lwPoint *pt = static_cast<lwPoint *>(AllocArray(static_cast<long>(point->count) + np, sizeof(lwPoint), false));
	if (!pt) {
		return 0;
	}
	if (point->pt) {
		memcpy(pt, point->pt, point->count * sizeof(lwPoint));
		Mem_Free(point->pt);
	}
	point->pt = pt;
	point->offset = point->count;
	point->count += np;
	const int saved = flen;
	unsigned char *bp = buf;
	// The first new point kept aside: the stores could otherwise be taken to change the list.
	lwPoint *const first = pt + point->offset;
	for (int i = 0; i < np; i++) {
		lwPoint &to = first[i];
		for (int j = 0; j < 3; j++) {
			to.pos[j] = TakeF4(bp);
		}
		to.npols = 0;
		to.pol = nullptr;
		to.nvmaps = 0;
		to.vm = nullptr;
	}
	flen = saved;
	return 1;
}

// Whether the box is still to be made from the points: only when there are points and every
// bound is still zero.
static bool BoxUnset(const lwPointList *point, const float bbox[]) {
	if (point->count == 0) {
		return false;
	}
	for (int i = 0; i < 6; i++) {
		if (bbox[i] != 0.0f) {
			return false;
		}
	}
	return true;
}

// The box of the positions added so far, kept apart from the records and chosen without
// branches, which the positions would mislead. In lanes: the three bounds as separate floats
// would be packed and unpacked at every point.
struct BoxSpan {
	__m128 lo = _mm_set1_ps(1e20f), hi = _mm_set1_ps(-1e20f);

	void Add(const float pos[3]) {
		const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(pos)));
		const __m128 v = _mm_movelh_ps(xy, _mm_load_ss(pos + 2));
		// v < lo ? v : lo, and v > hi ? v : hi, lane by lane: a NaN keeps the bound.
		lo = _mm_min_ps(v, lo);
		hi = _mm_max_ps(v, hi);
	}
	void Store(float bbox[]) const {
		float l[4], h[4];
		_mm_storeu_ps(l, lo);
		_mm_storeu_ps(h, hi);
		for (int j = 0; j < 3; j++) {
			bbox[j] = l[j];
			bbox[j + 3] = h[j];
		}
	}
};

void lwGetBoundingBox(lwPointList *point, float bbox[]) {
	if (!BoxUnset(point, bbox)) {
		return;
	}
	BoxSpan box;
	for (int i = 0; i < point->count; i++) {
		box.Add(point->pt[i].pos);
	}
	box.Store(bbox);
}

// Grows the polygon and vertex arrays; the new entries are zero-filled unless the caller
// writes every one of them.
static int AllocPolygons(lwPolygonList *plist, int npols, int nverts, bool cleared) {
	if (npols < 0 || nverts < 0) {
		return 0;
	}
	lwPolygon *pol = static_cast<lwPolygon *>(AllocArray(static_cast<long>(plist->count) + npols, sizeof(lwPolygon), cleared));
	lwPolVert *v = static_cast<lwPolVert *>(AllocArray(static_cast<long>(plist->vcount) + nverts, sizeof(lwPolVert), cleared));
	if (!pol || !v) {
		Mem_Free(pol);
		Mem_Free(v);
		return 0;
	}
	plist->offset = plist->count;
	plist->voffset = plist->vcount;
	if (plist->pol) {
		memcpy(pol, plist->pol, plist->count * sizeof(lwPolygon));
		memcpy(v, plist->pol[0].v, plist->vcount * sizeof(lwPolVert));
		Mem_Free(plist->pol[0].v);
		Mem_Free(plist->pol);
	}
	plist->pol = pol;
	const int old = plist->count;
	plist->count += npols;
	plist->vcount += nverts;
	// Polygon i's vertices follow polygon i - 1's; the new ones have none yet.
	lwPolVert *next = v;
	for (int i = 0; i < old; i++) {
		pol[i].v = next;
		next += pol[i].nverts;
	}
	// Uncleared, only the first new polygon is pointed: the caller writes the others, and the
	// first polygon must hold the vertex array.
	for (int i = old; i < plist->count && (cleared || i == old); i++) {
		pol[i].v = next;
	}
	return 1;
}

int lwAllocPolygons(lwPolygonList *plist, int npols, int nverts) {
	return AllocPolygons(plist, npols, nverts, true);
}

// The number of polygons and their vertices in buf up to end, or false when the last
// polygon overruns it. LWOB polygons are a U2 count, U2 indexes and a surface number.
static bool CountPolygons(const unsigned char *bp, const unsigned char *end, bool lwob, int &npols, int &nverts) {
	npols = nverts = 0;
	while (bp < end) {
		if (!Fits(bp, end, 2)) {
			return false;
		}
		int nv = (bp[0] << 8) | bp[1];
		bp += 2;
		if (!lwob) {
			nv &= 0x03FF;
			if (end - bp >= nv * 4) {
				// Room for the longest indexes: no index can overrun.
				for (int i = 0; i < nv; i++) {
					bp += bp[0] != 0xFF ? 2 : 4;
				}
			} else {
				for (int i = 0; i < nv; i++) {
					const int size = VXSize(bp, end);
					if (size == 0) {
						return false;
					}
					bp += size;
				}
			}
		} else {
			if (!Fits(bp, end, nv * 2 + 2)) {
				return false;
			}
			bp += nv * 2;
			const short s = static_cast<short>((bp[0] << 8) | bp[1]);
			bp += 2;
			if (s < 0) {
				if (!Fits(bp, end, 2)) {
					return false;
				}
				bp += 2;
			}
		}
		npols++;
		nverts += nv;
	}
	return true;
}

// A new vertex on point index, with no normal and no map entries yet: its index and then
// zeros (a null pointer is all zero bits here), in two stores.
static inline void NewPolVert(lwPolVert *pv, int index) {
	static_assert(sizeof(lwPolVert) == 32 && offsetof(lwPolVert, index) == 0, "a vertex is two 16-byte halves");
	__m128i *to = reinterpret_cast<__m128i *>(pv);
	_mm_storeu_si128(to, _mm_cvtsi32_si128(index));
	_mm_storeu_si128(to + 1, _mm_setzero_si128());
}

// A new polygon record with its surface (the tag index, cast), flags, type, vertex count and
// vertices, and zeros elsewhere, in three stores.
static inline void NewPolygon(lwPolygon *pp, intptr_t surf, int flags, unsigned int type, int nverts, lwPolVert *v) {
	static_assert(sizeof(lwPolygon) == 48 && offsetof(lwPolygon, surf) == 0 && offsetof(lwPolygon, flags) == 16 &&
					  offsetof(lwPolygon, type) == 20 && offsetof(lwPolygon, norm) == 24 && offsetof(lwPolygon, nverts) == 36 &&
					  offsetof(lwPolygon, v) == 40,
				  "a polygon is three 16-byte parts");
	__m128i *to = reinterpret_cast<__m128i *>(pp);
	_mm_storeu_si128(to, _mm_cvtsi64_si128(static_cast<long long>(surf)));
	_mm_storeu_si128(to + 1, _mm_setr_epi32(flags, static_cast<int>(type), 0, 0));
	_mm_storeu_si128(to + 2, _mm_set_epi64x(static_cast<long long>(reinterpret_cast<intptr_t>(v)),
											static_cast<long long>(static_cast<uint64_t>(static_cast<unsigned int>(nverts)) << 32)));
}

// Whether the LWO2 polygons from bp up to end are all triangles with 2-byte indexes, as most
// are: then every polygon is 8 bytes and needs no walk to be counted. Checked 16 bytes at a
// time: the vertex counts must be 3 and no index may start with 0xFF.
static bool ShortTriangles(const unsigned char *bp, const unsigned char *end) {
	const long size = end - bp;
	if (size <= 0 || size % 8 != 0) {
		return false;
	}
	// A count word's bytes b0 b1 read as the 16-bit lane b0 | b1 << 8; its vertex count is
	// (b0 & 3) << 8 | b1. An index's first byte is at 2, 4 or 6 in its polygon.
	const __m128i countMask = _mm_setr_epi16(static_cast<short>(0xFF03), 0, 0, 0, static_cast<short>(0xFF03), 0, 0, 0);
	const __m128i three = _mm_setr_epi16(0x0300, 0, 0, 0, 0x0300, 0, 0, 0);
	const __m128i indexFirst = _mm_setr_epi8(0, 0, -1, 0, -1, 0, -1, 0, 0, 0, -1, 0, -1, 0, -1, 0);
	const __m128i ones = _mm_set1_epi8(-1);
	__m128i bad = _mm_setzero_si128();
	long at = 0;
	for (; at + 16 <= size; at += 16) {
		const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bp + at));
		bad = _mm_or_si128(bad, _mm_xor_si128(_mm_and_si128(v, countMask), three));
		bad = _mm_or_si128(bad, _mm_and_si128(_mm_cmpeq_epi8(v, ones), indexFirst));
	}
	if (at < size) {
		// The last polygon alone: the upper lanes, past the list, are left out of the count check.
		const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bp + at));
		const __m128i lower = _mm_setr_epi32(-1, -1, 0, 0);
		bad = _mm_or_si128(bad, _mm_and_si128(_mm_xor_si128(_mm_and_si128(v, countMask), three), lower));
		bad = _mm_or_si128(bad, _mm_and_si128(_mm_cmpeq_epi8(v, ones), indexFirst));
	}
	return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xFFFF;
}

// Writes the triangles that ShortTriangles accepted, one 8-byte load each.
static void WriteShortTriangles(const unsigned char *bp, int npols, unsigned int type, int ptoffset, lwPolygon *pp, lwPolVert *pv) {
	for (int i = 0; i < npols; i++, bp += 8, pv += 3) {
		uint64_t bits;
		memcpy(&bits, bp, sizeof(bits));
		// Big-endian: the count word in the top 16 bits, the last index in the lowest.
		bits = __builtin_bswap64(bits);
		NewPolygon(&pp[i], 0, static_cast<int>(bits >> 48) & 0xFC00, type, 3, pv);
		NewPolVert(&pv[0], static_cast<int>((bits >> 32) & 0xFFFF) + ptoffset);
		NewPolVert(&pv[1], static_cast<int>((bits >> 16) & 0xFFFF) + ptoffset);
		NewPolVert(&pv[2], static_cast<int>(bits & 0xFFFF) + ptoffset);
	}
}

static int GetPolygons(zxFile *fp, int cksize, lwPolygonList *plist, int ptoffset, bool lwob) {
	if (cksize == 0) {
		return 1;
	}
	ChunkBytes chunk(fp, cksize);
	unsigned char *buf = chunk.data;
	if (!buf) {
		return 0;
	}
	const unsigned char *end = buf + cksize;
	unsigned char *bp = buf;
	unsigned int type = ID_FACE;
	if (!lwob) {
		if (cksize < 4) {
			return 0;
		}
		type = sgetU4(&bp);
	}
	const bool triangles = !lwob && ShortTriangles(bp, end);
	int npols, nverts;
	if (triangles) {
		npols = static_cast<int>((end - bp) / 8);
		nverts = npols * 3;
	} else if (!CountPolygons(bp, end, lwob, npols, nverts)) {
		return 0;
	}
	if (npols > 0 && !AllocPolygons(plist, npols, nverts, false)) {
		return 0;
	}
	if (npols == 0) {
		return 1;
	}
	if (triangles) {
		WriteShortTriangles(bp, npols, type, ptoffset, plist->pol + plist->offset, plist->pol[0].v + plist->voffset);
		return 1;
	}
	const int saved = flen;
	lwPolVert *pv = plist->pol[0].v + plist->voffset;
	lwPolygon *const first = plist->pol + plist->offset;
	// A cursor of its own: bp's address was taken, so the record stores could be taken to
	// change it.
	unsigned char *at = bp;
	for (int i = 0; i < npols; i++) {
		// The new records are not cleared: every field is written here.
		lwPolygon *pp = &first[i];
		const int word = static_cast<int>(TakeU2(at));
		// The count is kept aside: the vertex writes below could otherwise be taken to change it.
		const int nv = lwob ? word : word & 0x03FF;
		if (!lwob) {
			NewPolygon(pp, 0, word & 0xFC00, type, nv, pv);
			for (int j = 0; j < nv; j++) {
				NewPolVert(&pv[j], TakeVX(at) + ptoffset);
			}
		} else {
			for (int j = 0; j < nv; j++) {
				NewPolVert(&pv[j], static_cast<int>(TakeU2(at)) + ptoffset);
			}
			int s = static_cast<short>(TakeU2(at));
			if (s < 0) {
				s = -s;
				TakeU2(at); // the detail polygons follow as ordinary ones
			}
			NewPolygon(pp, s - 1, 0, type, nv, pv);
		}
		pv += nv;
	}
	flen = saved;
	return 1;
}

int lwGetPolygons(zxFile *fp, int cksize, lwPolygonList *plist, int ptoffset) {
	return GetPolygons(fp, cksize, plist, ptoffset, false);
}

int lwGetPolygons5(zxFile *fp, int cksize, lwPolygonList *plist, int ptoffset) {
	return GetPolygons(fp, cksize, plist, ptoffset, true);
}

// [SECTION] Tags and vertex maps

void lwFreeTags(lwTagList *tlist) {
	if (!tlist) {
		return;
	}
	if (tlist->tag) {
		for (int i = 0; i < tlist->count; i++) {
			Mem_Free(tlist->tag[i]);
		}
		Mem_Free(tlist->tag);
	}
	memset(tlist, 0, sizeof(*tlist));
}

int lwGetTags(zxFile *fp, int cksize, lwTagList *tlist) {
	if (cksize == 0) {
		return 1;
	}
	ChunkBytes chunk(fp, cksize);
	unsigned char *buf = chunk.data;
	if (!buf) {
		return 0;
	}
	const unsigned char *end = buf + cksize;
	int ntags = 0;
	for (unsigned char *bp = buf; bp < end;) {
		const int len = S0Size(bp, end);
		if (len == 0) {
			return 0;
		}
		bp += len;
		ntags++;
	}
	char **tag = static_cast<char **>(ClearedArray(static_cast<long>(tlist->count) + ntags, sizeof(char *)));
	if (!tag) {
		return 0;
	}
	if (tlist->tag) {
		memcpy(tag, tlist->tag, tlist->count * sizeof(char *));
		Mem_Free(tlist->tag);
	}
	tlist->tag = tag;
	tlist->offset = tlist->count;
	tlist->count += ntags;
	const int saved = flen;
	unsigned char *bp = buf;
	for (int i = 0; i < ntags; i++) {
		char *s = sgetS0(&bp);
		// An empty name is kept as "", so every tag can be compared and copied.
		tag[tlist->offset + i] = s ? s : static_cast<char *>(ClearedAlloc(1));
	}
	flen = saved;
	return 1;
}

// The (polygon, tag) pairs of a "PTAG" chunk after its type, each given to its polygon by set;
// 0 when a pair overruns the chunk or names a polygon that is not there.
template <typename Set>
static int ReadTagPairs(unsigned char *bp, const unsigned char *end, const lwTagList *tlist, lwPolygonList *plist, Set set) {
	// In locals: the stores could otherwise be taken to change the lists.
	const int poffset = plist->offset, count = plist->count, toffset = tlist->offset;
	lwPolygon *pol = plist->pol;
	while (bp < end) {
		// With room for two long indexes, none can overrun.
		if (end - bp < 8) {
			const int sizeI = VXSize(bp, end);
			const int sizeJ = sizeI ? VXSize(bp + sizeI, end) : 0;
			if (sizeJ == 0) {
				return 0;
			}
		}
		const int i = TakeVX(bp) + poffset;
		const int j = TakeVX(bp) + toffset;
		if (i < 0 || i >= count) {
			return 0;
		}
		set(pol[i], j);
	}
	return 1;
}

int lwGetPolygonTags(zxFile *fp, int cksize, lwTagList *tlist, lwPolygonList *plist) {
	ChunkBytes chunk(fp, cksize);
	unsigned char *buf = chunk.data;
	if (!buf) {
		return 0;
	}
	const unsigned char *end = buf + cksize;
	unsigned char *bp = buf;
	const int saved = flen;
	const unsigned int type = Fits(bp, end, 4) ? sgetU4(&bp) : 0;
	if (type != ID_SURF && type != ID_PART && type != ID_SMGP) {
		flen = saved;
		return cksize >= 4;
	}
	int ok;
	switch (type) {
	case ID_SURF:
		ok = ReadTagPairs(bp, end, tlist, plist, [](lwPolygon &pol, int j) { pol.surf = reinterpret_cast<lwSurface *>(static_cast<intptr_t>(j)); });
		break;
	case ID_PART:
		ok = ReadTagPairs(bp, end, tlist, plist, [](lwPolygon &pol, int j) { pol.part = j; });
		break;
	default:
		ok = ReadTagPairs(bp, end, tlist, plist, [](lwPolygon &pol, int j) { pol.smoothgrp = j; });
		break;
	}
	flen = saved;
	return ok;
}

void lwFreeVMap(lwVMap *vmap) {
	if (!vmap) {
		return;
	}
	Mem_Free(vmap->name);
	Mem_Free(vmap->vindex);
	Mem_Free(vmap->pindex);
	if (vmap->val) {
		Mem_Free(vmap->val[0]);
		Mem_Free(vmap->val);
	}
	Mem_Free(vmap);
}

lwVMap *lwGetVMap(zxFile *fp, int cksize, int ptoffset, int poloffset, int perpoly) {
	ChunkBytes chunk(fp, cksize);
	unsigned char *buf = chunk.data;
	if (!buf) {
		return nullptr;
	}
	const unsigned char *end = buf + cksize;
	lwVMap *vmap = static_cast<lwVMap *>(ClearedAlloc(sizeof(lwVMap)));
	if (!vmap) {
		return nullptr;
	}
	const int saved = flen;
	unsigned char *bp = buf;
	if (!Fits(bp, end, 6) || S0Size(bp + 6, end) == 0) {
		flen = saved;
		lwFreeVMap(vmap);
		return nullptr;
	}
	vmap->perpoly = perpoly;
	vmap->type = sgetU4(&bp);
	vmap->dim = sgetU2(&bp);
	vmap->name = sgetS0(&bp);

	// The entries: a point, a polygon for per-polygon maps, dim values. Read in one pass into
	// arrays with room for as many entries as the bytes hold at the shortest indexes; every
	// entry read is written. At least one pointer: the value block hangs from the first.
	const int dim = vmap->dim;
	const long room = (end - bp) / ((perpoly ? 4 : 2) + 4L * dim);
	vmap->vindex = static_cast<int *>(AllocArray(room, sizeof(int), false));
	if (perpoly) {
		vmap->pindex = static_cast<int *>(AllocArray(room, sizeof(int), false));
	}
	vmap->val = static_cast<float **>(AllocArray(room > 0 ? room : 1, sizeof(float *), false));
	float *block = static_cast<float *>(AllocArray(room * dim, sizeof(float), false));
	if (!vmap->vindex || (perpoly && !vmap->pindex) || !vmap->val || !block) {
		Mem_Free(block);
		flen = saved;
		lwFreeVMap(vmap);
		return nullptr;
	}
	vmap->val[0] = block;
	// In locals, with a cursor of its own: the stores below could otherwise be taken to change
	// the record's fields and bp, whose address was taken.
	int *vindex = vmap->vindex, *pindex = vmap->pindex;
	float **val = vmap->val;
	unsigned char *at = bp;
	int npts = 0;
	auto take = [&] {
		vindex[npts] = TakeVX(at);
		if (perpoly) {
			pindex[npts] = TakeVX(at);
		}
		float *to = block + static_cast<long>(npts) * dim;
		val[npts] = to;
		for (int j = 0; j < dim; j++) {
			to[j] = TakeF4(at);
		}
		npts++;
	};
	// With room for the longest indexes and the values, the entry is not checked.
	const long longest = (perpoly ? 8 : 4) + 4L * dim;
	while (end - at >= longest) {
		take();
	}
	while (at < end) {
		const int size = VXSize(at, end);
		const int polySize = perpoly && size ? VXSize(at + size, end) : 0;
		if (size == 0 || (perpoly && polySize == 0) || !Fits(at + size + polySize, end, dim * 4)) {
			break;
		}
		take();
	}
	if (at != end) {
		flen = saved;
		lwFreeVMap(vmap);
		return nullptr;
	}
	vmap->nverts = npts;
	(void)ptoffset;
	(void)poloffset;
	flen = saved;
	return vmap;
}

// The entries of the per-point maps, counted and placed in compact arrays rather than in the
// point records: carved in point order from one block, as CarveBlock does, and filled in map
// order. count (np + 1 places) holds on entry the entries each point already has, had in
// all, which keep their places; on return first[p] is where point p's entries begin and
// count[p] where the new ones end. 0 at an index past the points, count as far as it got,
// or when the block cannot be made; block stays null without entries.
static int PlacePointVMaps(int np, lwVMap *vmap, long had, int *count, int *first, lwVMapPt *&block) {
	block = nullptr;
	long total = had;
	for (lwVMap *vm = vmap; vm; vm = vm->next) {
		if (vm->perpoly) {
			continue;
		}
		const int n = vm->nverts;
		const int *vindex = vm->vindex;
		for (int i = 0; i < n; i++) {
			const int k = vindex[i];
			if (k < 0 || k >= np) {
				return 0;
			}
			count[k]++;
		}
		total += n;
	}
	if (total == 0) {
		return 1;
	}
	block = static_cast<lwVMapPt *>(AllocArray(total, sizeof(lwVMapPt), false));
	if (!block) {
		return 0;
	}
	int at = 0;
	for (int i = 0; i < np; i++) {
		first[i] = at;
		at += count[i];
		count[i] = first[i];
	}
	first[np] = at;
	for (lwVMap *vm = vmap; vm; vm = vm->next) {
		if (vm->perpoly) {
			continue;
		}
		const int n = vm->nverts;
		const int *vindex = vm->vindex;
		for (int i = 0; i < n; i++) {
			lwVMapPt &to = block[count[vindex[i]]++];
			to.vmap = vm;
			to.index = i;
		}
	}
	return 1;
}

int lwGetPointVMaps(lwPointList *point, lwVMap *vmap) {
	// Placed as PlacePointVMaps places them; the records are then written once.
	const int np = point->count;
	lwPoint *pt = point->pt;
	std::unique_ptr<int[]> count(new int[static_cast<size_t>(np) + 1]);
	std::unique_ptr<int[]> first(new int[static_cast<size_t>(np) + 1]);
	long had = 0;
	for (int i = 0; i < np; i++) {
		count[i] = pt[i].nvmaps;
		had += count[i];
	}
	lwVMapPt *block;
	if (!PlacePointVMaps(np, vmap, had, count.get(), first.get(), block)) {
		// The records keep the counts made so far, as a count in place leaves them.
		for (int i = 0; i < np; i++) {
			pt[i].nvmaps = count[i];
		}
		return 0;
	}
	if (!block) {
		return 1;
	}
	for (int i = 0; i < np; i++) {
		if (first[i + 1] != first[i]) {
			pt[i].vm = block + first[i];
		}
		pt[i].nvmaps = count[i] - first[i];
	}
	return 1;
}

// The first vertex of polygon entry i of a per-polygon map that stands on the entry's point,
// or null; false when the entry's polygon is not in the list.
static bool PolyVMapVertex(lwPolygonList *polygon, const lwVMap *vm, int i, lwPolVert *&pv) {
	pv = nullptr;
	if (vm->pindex[i] < 0 || vm->pindex[i] >= polygon->count) {
		return false;
	}
	lwPolygon *pol = &polygon->pol[vm->pindex[i]];
	for (int j = 0; j < pol->nverts; j++) {
		if (pol->v[j].index == vm->vindex[i]) {
			pv = &pol->v[j];
			break;
		}
	}
	return true;
}

int lwGetPolyVMaps(lwPolygonList *polygon, lwVMap *vmap) {
	// Without per-polygon entries no vertex gets any: the vertices are not walked.
	bool entries = false;
	for (lwVMap *vm = vmap; vm && !entries; vm = vm->next) {
		entries = vm->perpoly && vm->nverts > 0;
	}
	if (!entries) {
		return 1;
	}
	for (int pass = 0; pass < 2; pass++) {
		for (lwVMap *vm = vmap; vm; vm = vm->next) {
			if (!vm->perpoly) {
				continue;
			}
			for (int i = 0; i < vm->nverts; i++) {
				lwPolVert *pv;
				if (!PolyVMapVertex(polygon, vm, i, pv)) {
					return 0;
				}
				if (!pv) {
					continue;
				}
				if (pass == 0) {
					pv->nvmaps++;
				} else {
					pv->vm[pv->nvmaps].vmap = vm;
					pv->vm[pv->nvmaps].index = i;
					pv->nvmaps++;
				}
			}
		}
		if (pass == 1) {
			break;
		}
		if (polygon->count > 0 && !CarveBlock(polygon->pol[0].v, polygon->vcount, &lwPolVert::nvmaps, &lwPolVert::vm)) {
			return 0;
		}
	}
	return 1;
}

// [SECTION] Normals and surfaces of the polygons

static inline void Normalize(float v[3]) {
	const float r = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
	if (r > 0.0f) {
		const float inv = zxMath::InvSqrt(r);
		v[0] *= inv;
		v[1] *= inv;
		v[2] *= inv;
	}
}

// Makes four vectors unit length as Normalize does, through the four-wide inverse square
// root. Each vector is loaded with the field after it, which must not be one of the vectors,
// and stored back with that field's bits as they were; the lengths are summed in the scalar
// order, so the results are the scalar ones.
static inline void NormalizeFour(float *const v[4]) {
	__m128 x = _mm_loadu_ps(v[0]), y = _mm_loadu_ps(v[1]), z = _mm_loadu_ps(v[2]), w = _mm_loadu_ps(v[3]);
	_MM_TRANSPOSE4_PS(x, y, z, w);
	const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
	alignas(16) float lengths[4], inv[4];
	_mm_store_ps(lengths, r);
	zxMath::InvSqrt4(lengths, inv);
	// A zero length leaves the vector as it is, as the scale of 1 does.
	const __m128 positive = _mm_cmpgt_ps(r, _mm_setzero_ps());
	const __m128 scale = _mm_or_ps(_mm_and_ps(positive, _mm_load_ps(inv)), _mm_andnot_ps(positive, _mm_set1_ps(1.0f)));
	x = _mm_mul_ps(x, scale);
	y = _mm_mul_ps(y, scale);
	z = _mm_mul_ps(z, scale);
	_MM_TRANSPOSE4_PS(x, y, z, w);
	_mm_storeu_ps(v[0], x);
	_mm_storeu_ps(v[1], y);
	_mm_storeu_ps(v[2], z);
	_mm_storeu_ps(v[3], w);
}

// Makes the vectors at(0) to at(n - 1) unit length as Normalize does, four at a time; each is
// followed by a field of its record, as NormalizeFour needs.
template <typename At>
static void NormalizeAll(int n, At at) {
	int i = 0;
	for (; i + 4 <= n; i += 4) {
		float *const v[4] = { at(i), at(i + 1), at(i + 2), at(i + 3) };
		NormalizeFour(v);
	}
	for (; i < n; i++) {
		Normalize(at(i));
	}
}

// The cross product of the first edge and the last, not yet of unit length, into out; with
// fewer than 3 vertices the polygon's normal as it stands. Each point's position is loaded
// with the field after it, whose lane is cleared; each lane's products and difference are
// the scalar ones, so the results are too.
static inline void PolyCross(const lwPointList *point, const lwPolygon *pol, float out[3]) {
	if (pol->nverts < 3) {
		if (out != pol->norm) {
			memcpy(out, pol->norm, sizeof(pol->norm));
		}
		return;
	}
	const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
	const __m128 p1 = _mm_loadu_ps(point->pt[pol->v[0].index].pos);
	const __m128 p2 = _mm_loadu_ps(point->pt[pol->v[1].index].pos);
	const __m128 pn = _mm_loadu_ps(point->pt[pol->v[pol->nverts - 1].index].pos);
	const __m128 v1 = _mm_and_ps(_mm_sub_ps(p2, p1), xyz);
	const __m128 v2 = _mm_and_ps(_mm_sub_ps(pn, p1), xyz);
	const __m128 v1yzx = _mm_shuffle_ps(v1, v1, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128 v1zxy = _mm_shuffle_ps(v1, v1, _MM_SHUFFLE(3, 1, 0, 2));
	const __m128 v2yzx = _mm_shuffle_ps(v2, v2, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128 v2zxy = _mm_shuffle_ps(v2, v2, _MM_SHUFFLE(3, 1, 0, 2));
	const __m128 c = _mm_sub_ps(_mm_mul_ps(v1yzx, v2zxy), _mm_mul_ps(v1zxy, v2yzx));
	_mm_storel_pi(reinterpret_cast<__m64 *>(out), c);
	_mm_store_ss(out + 2, _mm_movehl_ps(c, c));
}

static void PolyNormal(const lwPointList *point, lwPolygon *pol) {
	PolyCross(point, pol, pol->norm);
	Normalize(pol->norm);
}

void lwGetPolyNormals(lwPointList *point, lwPolygonList *polygon) {
	for (int i = 0; i < polygon->count; i++) {
		PolyNormal(point, &polygon->pol[i]);
	}
}

// What the vertex normals need of a polygon, packed together: its normal, whether its surface
// smooths, its smoothing group and, when it smooths, the least dot product a neighbour's
// normal needs (the angle between two unit normals is at most the smoothing angle exactly
// when their dot product is at least its cosine, and at pi or more every angle is). A polygon
// that does not smooth has a NaN there, which no cosine is, so the group and the bits of the
// least dot product read as one key tell polygons that smooth alike.
struct PolySmoothing {
	float norm[3];
	int smooths;
	int group;
	float minDot;
};

// Lane i of v in every lane.
template <int i>
static inline __m128 Lane(__m128 v) {
	return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

static inline uint64_t SmoothingKey(const PolySmoothing &in) {
	uint64_t key;
	memcpy(&key, &in.group, sizeof(key));
	return key;
}

// Whether no two of the normals n[0] to n[k - 1], 2 to 8 of them, have a dot product below
// limit (one that is not a number is not below it). The entries from k to 7 repeat n[0], and
// every dot product of the rows is tested, each normal's own among them: those only ever
// make the answer false where a plain test of the pairs would be true, which costs the caller
// its shortcut but never its result. Four products at a time, each summed in the order of the
// plain loop, so a pair's answer is the same.
static bool PairsClose8(const float *const n[8], int k, float limit) {
	// Each normal's four floats are its own three and the field after them, never used.
	__m128 xa = _mm_loadu_ps(n[0]), ya = _mm_loadu_ps(n[1]), za = _mm_loadu_ps(n[2]), wa = _mm_loadu_ps(n[3]);
	_MM_TRANSPOSE4_PS(xa, ya, za, wa);
	const __m128 lim = _mm_set1_ps(limit);
	__m128 fail = _mm_setzero_ps();
	if (k <= 4) {
		for (int g = 0; g + 1 < k; g++) {
			const __m128 gx = _mm_set1_ps(n[g][0]), gy = _mm_set1_ps(n[g][1]), gz = _mm_set1_ps(n[g][2]);
			const __m128 da = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, xa), _mm_mul_ps(gy, ya)), _mm_mul_ps(gz, za));
			fail = _mm_or_ps(fail, _mm_cmplt_ps(da, lim));
		}
		return _mm_movemask_ps(fail) == 0;
	}
	__m128 xb = _mm_loadu_ps(n[4]), yb = _mm_loadu_ps(n[5]), zb = _mm_loadu_ps(n[6]), wb = _mm_loadu_ps(n[7]);
	_MM_TRANSPOSE4_PS(xb, yb, zb, wb);
	// From row 3 on, the first four are the row's own normal or earlier rows' pairs.
	int g = 0;
	for (; g < 3; g++) {
		const __m128 gx = _mm_set1_ps(n[g][0]), gy = _mm_set1_ps(n[g][1]), gz = _mm_set1_ps(n[g][2]);
		const __m128 da = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, xa), _mm_mul_ps(gy, ya)), _mm_mul_ps(gz, za));
		const __m128 db = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, xb), _mm_mul_ps(gy, yb)), _mm_mul_ps(gz, zb));
		fail = _mm_or_ps(fail, _mm_or_ps(_mm_cmplt_ps(da, lim), _mm_cmplt_ps(db, lim)));
	}
	for (; g + 1 < k; g++) {
		const __m128 gx = _mm_set1_ps(n[g][0]), gy = _mm_set1_ps(n[g][1]), gz = _mm_set1_ps(n[g][2]);
		const __m128 db = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, xb), _mm_mul_ps(gy, yb)), _mm_mul_ps(gz, zb));
		fail = _mm_or_ps(fail, _mm_cmplt_ps(db, lim));
	}
	return _mm_movemask_ps(fail) == 0;
}

// The same test for exactly 6 normals, as a point inside a regular triangle mesh has, each
// product summed in the same order: the 15 pairs in four sets of four products (one pair
// twice) rather than eight sets, and no normal with itself.
static bool PairsClose6(const float *const n[6], float limit) {
	__m128 x = _mm_loadu_ps(n[0]), y = _mm_loadu_ps(n[1]), z = _mm_loadu_ps(n[2]), w = _mm_loadu_ps(n[3]);
	_MM_TRANSPOSE4_PS(x, y, z, w);
	const __m128 four = _mm_loadu_ps(n[4]), five = _mm_loadu_ps(n[5]);
	// x4 x5 y4 y5 and z4 z5 with the fields after them.
	const __m128 lo = _mm_unpacklo_ps(four, five), hi = _mm_unpackhi_ps(four, five);
	const __m128 lim = _mm_set1_ps(limit);
	const auto below = [&](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
		const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
		return _mm_cmplt_ps(d, lim);
	};
	// 0 to 3 against 1 2 3 0: the pairs 01 12 23 30.
	__m128 fail = below(x, y, z, _mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 3, 2, 1)), _mm_shuffle_ps(y, y, _MM_SHUFFLE(0, 3, 2, 1)),
						_mm_shuffle_ps(z, z, _MM_SHUFFLE(0, 3, 2, 1)));
	// Against 4 5 4 5 and 5 4 5 4: 04 15 24 35 and 05 14 25 34.
	fail = _mm_or_ps(fail, below(x, y, z, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 0, 1, 0)), _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(3, 2, 3, 2)),
								 _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 0, 1, 0))));
	fail = _mm_or_ps(fail, below(x, y, z, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(0, 1, 0, 1)), _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(2, 3, 2, 3)),
								 _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(0, 1, 0, 1))));
	// 0 1 4 4 against 2 3 5 5: 02 13 45 45.
	fail = _mm_or_ps(fail, below(_mm_shuffle_ps(x, lo, _MM_SHUFFLE(0, 0, 1, 0)), _mm_shuffle_ps(y, lo, _MM_SHUFFLE(2, 2, 1, 0)),
								 _mm_shuffle_ps(z, hi, _MM_SHUFFLE(0, 0, 1, 0)), _mm_shuffle_ps(x, lo, _MM_SHUFFLE(1, 1, 3, 2)),
								 _mm_shuffle_ps(y, lo, _MM_SHUFFLE(3, 3, 3, 2)), _mm_shuffle_ps(z, hi, _MM_SHUFFLE(1, 1, 3, 2))));
	return _mm_movemask_ps(fail) == 0;
}

// Fills the smoothing fields of the records of polygons taken in order, the cosine worked out
// once per run of polygons on one surface.
class SmoothingFiller {
public:
	void Fill(const lwPolygon *pol, PolySmoothing *out) {
		out->group = pol->smoothgrp;
		if (pol->surf != lastSurf || !started) {
			started = true;
			lastSurf = pol->surf;
			const float smooth = pol->surf ? pol->surf->smooth : 0.0f;
			lastSmooths = smooth > 0.0f;
			lastMin = !lastSmooths ? std::numeric_limits<float>::quiet_NaN() : smooth >= zxMath::PI ? -2.0f : cosf(smooth);
		}
		out->smooths = lastSmooths;
		out->minDot = lastMin;
	}

private:
	bool started = false;
	const lwSurface *lastSurf = nullptr;
	int lastSmooths = 0;
	float lastMin = 0.0f;
};

// The vertex normals at a point whose polygons do not all share one sum, written to the
// vertices at the point's list places (pl, k polygons; vertex[g] the vertex at place g), whose
// face normals are in place. A polygon that smooths takes the sum, in the point's polygon
// order, of its own normal and the others of its group close enough to it, made unit length,
// when there is another. A polygon that stands on the point more than once is listed at the
// places after its first too, which take the first's normal.
static void MixedNormals(const int *pl, int k, const PolySmoothing *info, const int *vertex, lwPolVert *verts) {
	bool last = false;
	for (int g = 0; g < k; g++) {
		const int j = pl[g];
		if (g > 0 && pl[g - 1] == j) {
			if (last) {
				memcpy(verts[vertex[g]].norm, verts[vertex[g - 1]].norm, sizeof(float[3]));
			}
			continue;
		}
		last = false;
		const float *own = info[j].norm;
		if (!info[j].smooths) {
			continue;
		}
		const float limit = info[j].minDot;
		const int group = info[j].group;
		float sum[3] = { 0.0f, 0.0f, 0.0f };
		bool summed = false, counted = false;
		for (int h = 0; h < k; h++) {
			const float *o = info[pl[h]].norm;
			const bool take = pl[h] != j && info[pl[h]].group == group && !(own[0] * o[0] + own[1] * o[1] + own[2] * o[2] < limit);
			// A polygon that stands on the point twice is summed once, where it is first listed.
			const bool self = pl[h] == j && !counted;
			counted = counted || self;
			const bool add = take || self;
			sum[0] += add ? o[0] : 0.0f;
			sum[1] += add ? o[1] : 0.0f;
			sum[2] += add ? o[2] : 0.0f;
			summed = summed || take;
		}
		if (summed) {
			Normalize(sum);
			memcpy(verts[vertex[g]].norm, sum, sizeof(sum));
			last = true;
		}
	}
}

// The same for a point of 2 to 8 polygons, every polygon there at once and each in a lane:
// for each polygon h in list order, the dot products of its normal with every polygon's four
// at a time, each summed in the scalar order, choose whether each polygon adds it; the sums are
// made of the same additions in the same order, the normals not taken adding zeros as the
// scalar form does, and made unit length in lanes as NormalizeFour does.
static void MixedNormals8(const int *pl, int k, const PolySmoothing *info, const int *vertex, lwPolVert *verts) {
	int id[8];
	__m128 o[8];
	// Each normal's four floats are its own three and the field after them, cleared.
	const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
	for (int g = 0; g < 8; g++) {
		id[g] = pl[g < k ? g : 0];
		o[g] = _mm_and_ps(_mm_loadu_ps(info[id[g]].norm), xyz);
	}
	const PolySmoothing *in[8];
	for (int g = 0; g < 8; g++) {
		in[g] = &info[id[g]];
	}
	struct Lanes {
		__m128 x, y, z, limit;
		__m128i group, id, lane;
		__m128 sx, sy, sz, taken;
	} rows[2];
	for (int r = 0; r < 2; r++) {
		Lanes &l = rows[r];
		const int b = 4 * r;
		__m128 w;
		l.x = o[b];
		l.y = o[b + 1];
		l.z = o[b + 2];
		w = o[b + 3];
		_MM_TRANSPOSE4_PS(l.x, l.y, l.z, w);
		l.limit = _mm_setr_ps(in[b]->minDot, in[b + 1]->minDot, in[b + 2]->minDot, in[b + 3]->minDot);
		l.group = _mm_setr_epi32(in[b]->group, in[b + 1]->group, in[b + 2]->group, in[b + 3]->group);
		l.id = _mm_setr_epi32(id[b], id[b + 1], id[b + 2], id[b + 3]);
		l.lane = _mm_setr_epi32(b, b + 1, b + 2, b + 3);
		l.sx = l.sy = l.sz = l.taken = _mm_setzero_ps();
	}
	const int nrows = k <= 4 ? 1 : 2;
	for (int h = 0; h < k; h++) {
		const __m128 hx = Lane<0>(o[h]), hy = Lane<1>(o[h]), hz = Lane<2>(o[h]);
		const __m128i hgroup = _mm_set1_epi32(in[h]->group), hid = _mm_set1_epi32(id[h]), hlane = _mm_set1_epi32(h);
		for (int r = 0; r < nrows; r++) {
			Lanes &l = rows[r];
			const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(l.x, hx), _mm_mul_ps(l.y, hy)), _mm_mul_ps(l.z, hz));
			const __m128 alike = _mm_castsi128_ps(_mm_andnot_si128(_mm_cmpeq_epi32(l.id, hid), _mm_cmpeq_epi32(l.group, hgroup)));
			const __m128 take = _mm_andnot_ps(_mm_cmplt_ps(d, l.limit), alike);
			// Its own normal once, where it is first listed: no earlier place lists it.
			const __m128 add = _mm_or_ps(take, _mm_castsi128_ps(_mm_cmpeq_epi32(l.lane, hlane)));
			l.sx = _mm_add_ps(l.sx, _mm_and_ps(add, hx));
			l.sy = _mm_add_ps(l.sy, _mm_and_ps(add, hy));
			l.sz = _mm_add_ps(l.sz, _mm_and_ps(add, hz));
			l.taken = _mm_or_ps(l.taken, take);
		}
	}
	int taken = 0;
	__m128 unit[8];
	for (int r = 0; r < nrows; r++) {
		Lanes &l = rows[r];
		taken |= _mm_movemask_ps(l.taken) << (4 * r);
		const __m128 len = _mm_add_ps(_mm_add_ps(_mm_mul_ps(l.sx, l.sx), _mm_mul_ps(l.sy, l.sy)), _mm_mul_ps(l.sz, l.sz));
		alignas(16) float lengths[4], inv[4];
		_mm_store_ps(lengths, len);
		zxMath::InvSqrt4(lengths, inv);
		// A zero length leaves the sum as it is, as the scale of 1 does.
		const __m128 positive = _mm_cmpgt_ps(len, _mm_setzero_ps());
		const __m128 scale = _mm_or_ps(_mm_and_ps(positive, _mm_load_ps(inv)), _mm_andnot_ps(positive, _mm_set1_ps(1.0f)));
		__m128 x = _mm_mul_ps(l.sx, scale), y = _mm_mul_ps(l.sy, scale), z = _mm_mul_ps(l.sz, scale), w = _mm_setzero_ps();
		_MM_TRANSPOSE4_PS(x, y, z, w);
		unit[4 * r] = x;
		unit[4 * r + 1] = y;
		unit[4 * r + 2] = z;
		unit[4 * r + 3] = w;
	}
	// A place that repeats its polygon takes the result of the first of the run.
	int first = 0;
	for (int g = 0; g < k; g++) {
		first = g > 0 && pl[g - 1] == pl[g] ? first : g;
		if (info[pl[first]].smooths && ((taken >> first) & 1)) {
			float out[4];
			_mm_storeu_ps(out, unit[first]);
			memcpy(verts[vertex[g]].norm, out, sizeof(float[3]));
		}
	}
}

// Whether no two of the k polygons in list pl have normals with a dot product below limit.
static bool PairsClose(const PolySmoothing *info, const int *pl, int k, float limit) {
	for (int g = 0; g < k; g++) {
		const float *a = info[pl[g]].norm;
		for (int h = g + 1; h < k; h++) {
			const float *b = info[pl[h]].norm;
			if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < limit) {
				return false;
			}
		}
	}
	return true;
}

// The vertex normals from each point's polygon list. The points are sorted first, without a
// branch on what a point's normals turn out to be, into those whose vertices keep their
// faces' normals, those where every polygon there smooths, in one group, and every pair is
// close enough for the strictest of them (one sum serves the point), and the others, whose
// normals are made polygon by polygon. Every vertex takes its point's sum or its face's normal
// in one walk over the vertices in their order, and the vertices of the other points whose
// polygons smooth are written over last. corner and owner give each vertex's point and polygon,
// so that walk reads no polygon records; start the first list place of each point and vertOf
// the vertex at each place.
static void VertNormalsFromLists(const lwPointList *point, lwPolygonList *polygon, const PolySmoothing *info, const int *corner,
								 const int *owner, const int *start, const int *vertOf) {
	if (polygon->count == 0) {
		return;
	}
	const int np = point->count;
	// kind is FACE, SHARED or MIXED.
	enum { FACE, SHARED, MIXED };
	struct PointSum {
		float sum[3];
		int kind;
	};
	std::unique_ptr<PointSum[]> sums(new PointSum[static_cast<size_t>(np) + 1]);
	std::unique_ptr<int[]> shared(new int[static_cast<size_t>(np) + 1]);
	std::unique_ptr<int[]> mixed(new int[static_cast<size_t>(np) + 1]);
	int nshared = 0, nmixed = 0;
	// Kept aside: the stores below could otherwise be taken to change the list.
	const lwPoint *const pts = point->pt;
	for (int p = 0; p < np; p++) {
		const lwPoint *pt = &pts[p];
		const int k = pt->npols;
		const int *pl = pt->pol;
		PointSum &to = sums[p];
		to.kind = FACE;
		if (k == 0) {
			continue;
		}
		// The shortcuts need every polygon there to smooth alike, none of them twice (a polygon
		// that stands on the point twice is listed twice in a row) and, for one sum, every pair
		// close enough; any other point is worked out polygon by polygon, which gives the
		// shortcuts' results where they apply too.
		const PolySmoothing &head = info[pl[0]];
		const uint64_t key = SmoothingKey(head);
		bool alike = true, twice = false;
		int prev = -1;
		float sum[3] = { 0.0f, 0.0f, 0.0f };
		const float *n[8];
		for (int g = 0; g < k; g++) {
			const int j = pl[g];
			const PolySmoothing &in = info[j];
			alike = alike && SmoothingKey(in) == key;
			twice = twice || j == prev;
			prev = j;
			sum[0] += in.norm[0];
			sum[1] += in.norm[1];
			sum[2] += in.norm[2];
			if (g < 8) {
				n[g] = in.norm;
			}
		}
		for (int g = k; g < 8; g++) {
			n[g] = n[0];
		}
		// One polygon alone keeps its face normal.
		const bool face = k == 1 || (alike && !head.smooths);
		const bool one = !face && alike && head.smooths && !twice && (k == 6 ? PairsClose6(n, head.minDot) : k <= 8 ? PairsClose8(n, k, head.minDot) : PairsClose(info, pl, k, head.minDot));
		memcpy(to.sum, sum, sizeof(sum));
		to.kind = one ? SHARED : !face ? MIXED : FACE;
		shared[nshared] = p;
		nshared += one;
		mixed[nmixed] = p;
		nmixed += !face && !one;
	}
	NormalizeAll(nshared, [&](int m) { return sums[shared[m]].sum; });
	lwPolVert *verts = polygon->pol[0].v;
	const int vcount = polygon->vcount;
	for (int t = 0; t < vcount; t++) {
		// Chosen by a mask rather than a branch, which the points' kinds would mislead.
		const PointSum &at = sums[corner[t]];
		const uintptr_t face = reinterpret_cast<uintptr_t>(info[owner[t]].norm);
		const uintptr_t mask = static_cast<uintptr_t>(0) - static_cast<uintptr_t>(at.kind == SHARED);
		const float *from = reinterpret_cast<const float *>(face ^ ((face ^ reinterpret_cast<uintptr_t>(at.sum)) & mask));
		memcpy(verts[t].norm, from, sizeof(float[3]));
	}
	// The mixed points' vertices that smooth are written over last.
	for (int m = 0; m < nmixed; m++) {
		const int p = mixed[m];
		const lwPoint *pt = &pts[p];
		if (pt->npols <= 8) {
			MixedNormals8(pt->pol, pt->npols, info, vertOf + start[p], verts);
		} else {
			MixedNormals(pt->pol, pt->npols, info, vertOf + start[p], verts);
		}
	}
}

// What PostProcess writes to the point records in the walk that sets their polygons, for
// the records are too many to stay near: the box when it is still unset, and the entries of
// the per-point maps, placed beforehand; point p's are entries[first[p]] to entries[first[p + 1]].
struct PointExtras {
	bool box = false;
	BoxSpan span;
	const int *first = nullptr;
	lwVMapPt *entries = nullptr;

	void Write(lwPoint *pt, int p) {
		if (box) {
			span.Add(pt->pos);
		}
		if (entries) {
			pt->nvmaps = first[p + 1] - first[p];
			pt->vm = pt->nvmaps ? entries + first[p] : nullptr;
		}
	}
	void Return(PointExtras *to) const {
		if (to) {
			to->span = span;
		}
	}
};

// Each vertex's point and polygon, in vertex order, from a walk over the polygons that checks
// every index against the points; false at the first index past them. visit(i, pol) is called
// for each polygon once its indexes are checked. count[k + 1] counts the vertices on point k.
template <typename Visit>
static bool VertexOwners(const lwPointList *point, lwPolygonList *polygon, int *corner, int *owner, int *count, Visit visit) {
	const int np = point->count;
	// In locals: the stores could otherwise be taken to change the list.
	const int npols = polygon->count, vcount = polygon->vcount;
	lwPolygon *const pols = polygon->pol;
	int t = 0;
	for (int i = 0; i < npols; i++) {
		lwPolygon *pol = &pols[i];
		if (pol->nverts > vcount - t) {
			return false;
		}
		for (int j = 0; j < pol->nverts; j++) {
			const int k = pol->v[j].index;
			if (k < 0 || k >= np) {
				return false;
			}
			count[k + 1]++;
			corner[t] = k;
			owner[t] = i;
			t++;
		}
		visit(i, pol);
	}
	return true;
}

// The polygons of each point, counted first and then filled into one block in point order.
// With normals, each polygon's normal is made in the walk that counts, once its vertices are
// checked, and the vertex normals follow from the lists. Every walk after the first reads
// the compact point and polygon of each vertex rather than the records. With extras, the walk
// that sets the points' lists writes them too, unless 0 is returned first: then no point has
// them.
static int PointPolygons(lwPointList *point, lwPolygonList *polygon, bool normals, PointExtras *extras) {
	const int np = point->count;
	const size_t nv = static_cast<size_t>(polygon->vcount);
	std::unique_ptr<int[]> start(new int[static_cast<size_t>(np) + 1]());
	std::unique_ptr<int[]> corner(new int[nv + 1]);
	std::unique_ptr<int[]> owner(new int[nv + 1]);
	std::unique_ptr<PolySmoothing[]> info;
	if (normals) {
		info.reset(new PolySmoothing[static_cast<size_t>(polygon->count) + 1]);
	}
	SmoothingFiller smoothing;
	const bool checked = VertexOwners(point, polygon, corner.get(), owner.get(), start.get(), [&](int i, lwPolygon *pol) {
		if (normals) {
			PolyCross(point, pol, info[i].norm);
			smoothing.Fill(pol, &info[i]);
		}
	});
	if (!checked) {
		return 0;
	}
	if (normals) {
		const int npols = polygon->count;
		NormalizeAll(npols, [&](int i) { return info[i].norm; });
		lwPolygon *pols = polygon->pol;
		for (int i = 0; i < npols; i++) {
			memcpy(pols[i].norm, info[i].norm, sizeof(info[i].norm));
		}
	}
	for (int p = 0; p < np; p++) {
		start[p + 1] += start[p];
	}
	const long total = start[np];
	lwPoint *const pts = point->pt;
	// A copy in a local, which the stores to the records cannot be taken to change.
	PointExtras more = extras ? *extras : PointExtras();
	if (total == 0) {
		for (int p = 0; p < np; p++) {
			more.Write(&pts[p], p);
		}
		more.Return(extras);
		return 1;
	}
	int *block = static_cast<int *>(AllocArray(total, sizeof(int), false));
	if (!block) {
		return 0;
	}
	// The lists' cursors; the counts are what each has filled.
	std::unique_ptr<int[]> fill(new int[static_cast<size_t>(np)]);
	memcpy(fill.get(), start.get(), static_cast<size_t>(np) * sizeof(int));
	std::unique_ptr<int[]> vertOf(normals ? new int[nv + 1] : nullptr);
	// Four vertices at a time: their cursors are read together and a vertex whose point came
	// earlier in the four counts past it, so the cursors' loads wait on the stores of the
	// last four rather than of the last one.
	size_t t = 0;
	for (; t + 4 <= nv; t += 4) {
		const int k0 = corner[t], k1 = corner[t + 1], k2 = corner[t + 2], k3 = corner[t + 3];
		const int a0 = fill[k0];
		const int a1 = fill[k1] + (k1 == k0);
		const int a2 = fill[k2] + (k2 == k0) + (k2 == k1);
		const int a3 = fill[k3] + (k3 == k0) + (k3 == k1) + (k3 == k2);
		fill[k0] = a0 + 1;
		fill[k1] = a1 + 1;
		fill[k2] = a2 + 1;
		fill[k3] = a3 + 1;
		block[a0] = owner[t];
		block[a1] = owner[t + 1];
		block[a2] = owner[t + 2];
		block[a3] = owner[t + 3];
		if (normals) {
			vertOf[a0] = static_cast<int>(t);
			vertOf[a1] = static_cast<int>(t + 1);
			vertOf[a2] = static_cast<int>(t + 2);
			vertOf[a3] = static_cast<int>(t + 3);
		}
	}
	for (; t < nv; t++) {
		const int at = fill[corner[t]]++;
		block[at] = owner[t];
		if (normals) {
			vertOf[at] = static_cast<int>(t);
		}
	}
	for (int p = 0; p < np; p++) {
		lwPoint *pt = &pts[p];
		pt->npols = start[p + 1] - start[p];
		pt->pol = pt->npols ? block + start[p] : nullptr;
		more.Write(pt, p);
	}
	more.Return(extras);
	if (normals) {
		VertNormalsFromLists(point, polygon, info.get(), corner.get(), owner.get(), start.get(), vertOf.get());
	}
	return 1;
}

int lwGetPointPolygons(lwPointList *point, lwPolygonList *polygon) {
	return PointPolygons(point, polygon, false, nullptr);
}
int lwResolvePolySurfaces(lwPolygonList *polygon, lwTagList *tlist, lwSurface **surf, int *nsurfs) {
	if (tlist->count == 0) {
		// Without tags there is nothing to name a surface: no polygon keeps a tag index.
		for (int i = 0; i < polygon->count; i++) {
			polygon->pol[i].surf = nullptr;
		}
		return 1;
	}
	lwSurface **s = static_cast<lwSurface **>(ClearedAlloc(tlist->count * static_cast<int>(sizeof(lwSurface *))));
	if (!s) {
		return 0;
	}
	for (int i = 0; i < tlist->count; i++) {
		for (lwSurface *st = *surf; st; st = st->next) {
			if (st->name && strcmp(st->name, tlist->tag[i]) == 0) {
				s[i] = st;
				break;
			}
		}
	}
	// In locals: the stores could otherwise be taken to change the lists.
	const int npols = polygon->count, ntags = tlist->count;
	lwPolygon *const pols = polygon->pol;
	for (int i = 0; i < npols; i++) {
		const intptr_t index = reinterpret_cast<intptr_t>(pols[i].surf);
		if (index < 0 || index >= ntags) {
			Mem_Free(s);
			return 0;
		}
		if (!s[index]) {
			s[index] = lwDefaultSurface();
			if (!s[index]) {
				Mem_Free(s);
				return 0;
			}
			s[index]->name = Mem_CopyString(tlist->tag[index]);
			lwListAdd(reinterpret_cast<void **>(surf), s[index]);
			(*nsurfs)++;
		}
		pols[i].surf = s[index];
	}
	Mem_Free(s);
	return 1;
}

void lwGetVertNormals(lwPointList *point, lwPolygonList *polygon) {
	if (polygon->count == 0) {
		return;
	}
	std::unique_ptr<PolySmoothing[]> info(new PolySmoothing[static_cast<size_t>(polygon->count)]);
	const size_t nv = static_cast<size_t>(polygon->vcount);
	std::unique_ptr<int[]> corner(new int[nv + 1]);
	std::unique_ptr<int[]> owner(new int[nv + 1]);
	std::unique_ptr<int[]> count(new int[static_cast<size_t>(point->count) + 1]());
	SmoothingFiller smoothing;
	const bool checked = VertexOwners(point, polygon, corner.get(), owner.get(), count.get(), [&](int i, lwPolygon *pol) {
		memcpy(info[i].norm, pol->norm, sizeof(info[i].norm));
		smoothing.Fill(pol, &info[i]);
	});
	if (!checked) {
		return;
	}
	// The lists are those lwGetPointPolygons makes, in vertex order: each vertex's place
	// follows from the counts.
	for (int p = 0; p < point->count; p++) {
		count[p + 1] += count[p];
	}
	std::unique_ptr<int[]> cursor(new int[static_cast<size_t>(point->count) + 1]);
	memcpy(cursor.get(), count.get(), (static_cast<size_t>(point->count) + 1) * sizeof(int));
	std::unique_ptr<int[]> vertOf(new int[nv + 1]);
	for (size_t t = 0; t < nv; t++) {
		vertOf[cursor[corner[t]]++] = static_cast<int>(t);
	}
	VertNormalsFromLists(point, polygon, info.get(), corner.get(), owner.get(), count.get(), vertOf.get());
}

// [SECTION] Objects

void lwFreeLayer(lwLayer *layer) {
	if (!layer) {
		return;
	}
	Mem_Free(layer->name);
	lwFreePoints(&layer->point);
	// Only per-polygon map entries give vertices map arrays.
	bool vertexMaps = false;
	for (const lwVMap *vm = layer->vmap; vm && !vertexMaps; vm = vm->next) {
		vertexMaps = vm->perpoly && vm->nverts > 0;
	}
	FreePolygons(&layer->polygon, vertexMaps);
	lwListFree(layer->vmap, [](void *node) { lwFreeVMap(static_cast<lwVMap *>(node)); });
	Mem_Free(layer);
}

void lwFreeObject(lwObject *object) {
	if (!object) {
		return;
	}
	lwListFree(object->layer, [](void *node) { lwFreeLayer(static_cast<lwLayer *>(node)); });
	lwListFree(object->env, [](void *node) { lwFreeEnvelope(static_cast<lwEnvelope *>(node)); });
	lwListFree(object->clip, [](void *node) { lwFreeClip(static_cast<lwClip *>(node)); });
	lwListFree(object->surf, [](void *node) { lwFreeSurface(static_cast<lwSurface *>(node)); });
	lwFreeTags(&object->taglist);
	Mem_Free(object);
}

// Boxes, normals, the polygons of each point, surfaces and (LWO2) vertex maps of every layer.
static bool PostProcess(lwObject *object, bool vmaps) {
	for (lwLayer *layer = object->layer; layer; layer = layer->next) {
		lwPointList *point = &layer->point;
		const int np = point->count;
		// The box, the polygons and the map entries of each point are written in one walk over
		// the records; the records come fresh from the reader, without entries.
		PointExtras extras;
		extras.box = BoxUnset(point, layer->bbox);
		std::unique_ptr<int[]> first;
		if (vmaps) {
			std::unique_ptr<int[]> count(new int[static_cast<size_t>(np) + 1]());
			first.reset(new int[static_cast<size_t>(np) + 1]);
			if (!PlacePointVMaps(np, layer->vmap, 0, count.get(), first.get(), extras.entries)) {
				return false;
			}
			extras.first = first.get();
		}
		// The surfaces first, which the smoothing reads; then the polygons of each point and
		// all normals in one walk: listing the polygons checks that every vertex stands on a
		// point of the layer before the normals read through it.
		if (!lwResolvePolySurfaces(&layer->polygon, &object->taglist, &object->surf, &object->nsurfs) ||
			!PointPolygons(point, &layer->polygon, true, &extras)) {
			// No record holds the entries yet.
			Mem_Free(extras.entries);
			return false;
		}
		if (extras.box) {
			extras.span.Store(layer->bbox);
		}
		if (vmaps && !lwGetPolyVMaps(&layer->polygon, layer->vmap)) {
			return false;
		}
	}
	return true;
}

// Reads the form header; 1 with the form's size and type, 0 for a short header, -1 for
// a header of another kind.
static int ReadForm(zxFile *fp, unsigned int &formsize, unsigned int &type) {
	set_flen(0);
	const unsigned int id = getU4(fp);
	formsize = getU4(fp);
	type = getU4(fp);
	if (get_flen() != 12) {
		return 0;
	}
	return id == ID_FORM ? 1 : -1;
}

// Whether the form holds another chunk: the form's size or the file's end stops it.
static bool FormHasMore(zxFile *fp, unsigned int formsize) {
	const long pos = fp->Tell();
	return static_cast<long>(formsize) > pos - 8 && lwBytesLeft(fp) > 0;
}

// Skips a chunk of no interest.
static bool SkipChunk(zxFile *fp, int cksize) {
	set_flen(0);
	skipbytes(fp, cksize);
	return get_flen() != FLEN_ERROR;
}

// Reads a fixed layout of values into a chunk and skips its rest; false when the values run
// past the chunk.
template <typename ReadFn>
static bool ReadFixedChunk(zxFile *fp, int cksize, ReadFn read) {
	set_flen(0);
	read();
	const int rlen = get_flen();
	if (rlen < 0 || rlen > cksize) {
		return false;
	}
	if (rlen < cksize) {
		skipbytes(fp, cksize - rlen);
	}
	return get_flen() != FLEN_ERROR;
}

static bool ReadLWO2Chunk(zxFile *fp, lwObject *object, lwLayer *&layer, unsigned int id, int cksize) {
	switch (id) {
	case ID_LAYR:
		if (object->nlayers > 0) {
			lwLayer *made = static_cast<lwLayer *>(ClearedAlloc(sizeof(lwLayer)));
			if (!made) {
				return false;
			}
			lwListAdd(reinterpret_cast<void **>(&object->layer), made);
			layer = made;
		}
		object->nlayers++;
		return ReadFixedChunk(fp, cksize, [&] {
			layer->index = getU2(fp);
			layer->flags = getU2(fp);
			layer->pivot[0] = getF4(fp);
			layer->pivot[1] = getF4(fp);
			layer->pivot[2] = getF4(fp);
			layer->name = getS0(fp);
			const int rlen = get_flen();
			if (rlen >= 0 && rlen <= cksize - 2) {
				layer->parent = getU2(fp);
			}
		});
	case ID_PNTS:
		return lwGetPoints(fp, cksize, &layer->point);
	case ID_POLS:
		return lwGetPolygons(fp, cksize, &layer->polygon, layer->point.offset);
	case ID_VMAP:
	case ID_VMAD: {
		return lwAppendNode(layer->vmap, layer->nvmaps,
							lwGetVMap(fp, cksize, layer->point.offset, layer->polygon.offset, id == ID_VMAD));
	}
	case ID_PTAG:
		return lwGetPolygonTags(fp, cksize, &object->taglist, &layer->polygon);
	case ID_BBOX:
		return ReadFixedChunk(fp, cksize, [&] {
			for (int i = 0; i < 6; i++) {
				layer->bbox[i] = getF4(fp);
			}
		});
	case ID_TAGS:
		return lwGetTags(fp, cksize, &object->taglist);
	case ID_ENVL:
		return lwAppendNode(object->env, object->nenvs, lwGetEnvelope(fp, cksize));
	case ID_CLIP:
		return lwAppendNode(object->clip, object->nclips, lwGetClip(fp, cksize));
	case ID_SURF:
		return lwAppendNode(object->surf, object->nsurfs, lwGetSurface(fp, cksize));
	default:
		return SkipChunk(fp, cksize);
	}
}

static bool ReadLWOBChunk(zxFile *fp, lwObject *object, lwLayer *layer, unsigned int id, int cksize) {
	switch (id) {
	case ID_PNTS:
		return lwGetPoints(fp, cksize, &layer->point);
	case ID_POLS:
		return lwGetPolygons5(fp, cksize, &layer->polygon, layer->point.offset);
	case ID_SRFS:
		return lwGetTags(fp, cksize, &object->taglist);
	case ID_SURF:
		return lwAppendNode(object->surf, object->nsurfs, lwGetSurface5(fp, cksize, object));
	default:
		return SkipChunk(fp, cksize);
	}
}

// Reads the chunks of an open form into a new object, the file closed on every path;
// null with failID and failpos on failure.
static lwObject *ReadChunks(zxFile *fp, bool lwo2, time_t timeStamp, unsigned int formsize, unsigned int *failID, int *failpos) {
	unsigned int id = ID_FORM;
	lwObject *object = static_cast<lwObject *>(ClearedAlloc(sizeof(lwObject)));
	lwLayer *layer = object ? static_cast<lwLayer *>(ClearedAlloc(sizeof(lwLayer))) : nullptr;
	bool ok = layer != nullptr;
	if (ok) {
		object->layer = layer;
		if (lwo2) {
			object->timeStamp = timeStamp;
		} else {
			object->nlayers = 1;
		}
		set_flen(0);
		id = getU4(fp);
		int cksize = static_cast<int>(getU4(fp));
		ok = get_flen() == 8;
		while (ok) {
			// A size past the file's end is refused before any reader allocates for it.
			if (cksize < 0 || cksize > lwBytesLeft(fp)) {
				ok = false;
				break;
			}
			cksize += cksize & 1;
			ok = lwo2 ? ReadLWO2Chunk(fp, object, layer, id, cksize) : ReadLWOBChunk(fp, object, layer, id, cksize);
			if (!ok || get_flen() == FLEN_ERROR) {
				ok = false;
				break;
			}
			if (!FormHasMore(fp, formsize)) {
				break;
			}
			set_flen(0);
			id = getU4(fp);
			cksize = static_cast<int>(getU4(fp));
			ok = get_flen() == 8;
		}
	}
	if (!ok) {
		if (failID) {
			*failID = id;
		}
		if (failpos) {
			*failpos = fp->Tell();
		}
		fileSystem->CloseFile(fp);
		lwFreeObject(object);
		return nullptr;
	}
	fileSystem->CloseFile(fp);
	if (object->nlayers == 0) {
		object->nlayers = 1;
	}
	if (!PostProcess(object, lwo2)) {
		if (failID) {
			*failID = id;
		}
		lwFreeObject(object);
		return nullptr;
	}
	return object;
}

// The whole file in memory: one read in place of one per chunk header and chunk, and the
// chunks' bytes are then read where they lie. A file that cannot be read whole is read from
// its start as it is. data is the block the returned file reads, to be freed after it.
static zxFile *HoldInMemory(zxFile *fp, char *&data) {
	data = nullptr;
	if (dynamic_cast<zxFile_Memory *>(fp)) {
		return fp;
	}
	const int length = fp->Length();
	data = length > 0 ? static_cast<char *>(Mem_Alloc(length)) : nullptr;
	if (!data || fp->Read(data, length) != length) {
		Mem_Free(data);
		data = nullptr;
		fp->Seek(0, FS_SEEK_SET);
		return fp;
	}
	zxFile *memory = new zxFile_Memory(fp->GetName(), static_cast<const char *>(data), length);
	fileSystem->CloseFile(fp);
	return memory;
}

static lwObject *ReadObject(const char *filename, bool lwo2, unsigned int *failID, int *failpos) {
	zxFile *file = fileSystem->OpenFileRead(filename);
	if (!file) {
		return nullptr;
	}
	const time_t timeStamp = lwo2 ? file->Timestamp() : 0;
	char *data;
	zxFile *fp = HoldInMemory(file, data);
	unsigned int formsize, type;
	const int form = ReadForm(fp, formsize, type);
	if (form > 0 && type == (lwo2 ? ID_LWO2 : ID_LWOB)) {
		lwObject *object = ReadChunks(fp, lwo2, timeStamp, formsize, failID, failpos);
		Mem_Free(data);
		return object;
	}
	fileSystem->CloseFile(fp);
	Mem_Free(data);
	if (form == 0) {
		return nullptr;
	}
	if (lwo2 && form > 0 && type == ID_LWOB) {
		return lwGetObject5(filename, failID, failpos);
	}
	if (failpos) {
		*failpos = 12;
	}
	return nullptr;
}

lwObject *lwGetObject(const char *filename, unsigned int *failID, int *failpos) {
	return ReadObject(filename, true, failID, failpos);
}

lwObject *lwGetObject5(const char *filename, unsigned int *failID, int *failpos) {
	return ReadObject(filename, false, failID, failpos);
}
