// LightWave surfaces with their textures and shaders, image clips, and envelopes with
// their evaluation. Records are read sub-chunk by sub-chunk (a U4 identifier, a U2 size,
// padded to even); what a sub-chunk's reader leaves is skipped.
//
// Index of this file:
// [SECTION] Sub-chunks and freeing
// [SECTION] Textures and shaders
// [SECTION] Surfaces
// [SECTION] Old surfaces
// [SECTION] Clips
// [SECTION] Envelopes
// [SECTION] Envelope evaluation

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/File.h"
#include "renderer/ModelLWO.h"
#include "zxlib/Heap.h"

// The readers from ModelLWO.h add the bytes they use to a running count, flen, and this value in
// it marks a failed read. Code here zeroes the count, calls several readers in a row and tests
// once at the end, so a set_flen between a read and its test would hide a failure.
static const int FLEN_ERROR = -9999;

// A BEZ2 segment is found within this many halvings; a float parameter has no more to give.
static const int MAX_BEZ2_HALVINGS = 64;

// The results serve as case labels, so LWID_ has to stay a constant expression.
#define ID(a, b, c, d) LWID_(a, b, c, d)

static void *ClearedAlloc(int size) {
	// A request for zero bytes still asks for one, so a null result can be taken as a failed
	// allocation even when a sub-chunk holds zero keys.
	return Mem_ClearedAlloc(size > 0 ? size : 1);
}

// [SECTION] Sub-chunks and freeing

// Reads the sub-chunks of a record from the file position until size bytes from start
// are used: read(id, size) with the running count at 0. False when a header is short, a
// sub-chunk's reader fails or reads past its size.
template <typename ReadFn>
static bool ReadSubChunks(zxFile *fp, int start, int size, ReadFn read) {
	// The count runs on file positions from start, so whatever the caller read after start, such
	// as a name, is part of size. The loop ends as soon as size is reached or passed.
	while (fp->Tell() - start < size) {
		set_flen(0);
		const unsigned int id = getU4(fp);
		int sz = getU2(fp);
		// The identifier takes 4 bytes and the size 2, so another count means that the header
		// could not be read whole.
		if (get_flen() != 6) {
			return false;
		}
		// Readers are given the padded size: a stored 5 becomes 6. Text and data taken up to the
		// end of a sub-chunk therefore include the pad byte.
		sz += sz & 1;
		const int dataStart = fp->Tell();
		// The reader starts with a count of its own, so the six header bytes do not mix with what
		// it reads.
		set_flen(0);
		if (!read(id, sz) || get_flen() == FLEN_ERROR) {
			return false;
		}
		// The bytes used are measured by file position and not by flen, because a reader may
		// itself run ReadSubChunks, which zeroes flen for every inner sub-chunk.
		const int rlen = fp->Tell() - dataStart;
		if (rlen < 0 || rlen > sz) {
			return false;
		}
		// Readers may stop early, and unknown identifiers read nothing at all. Moving to the end
		// of the sub-chunk here is what lets the switches below ignore them.
		if (rlen < sz) {
			skipbytes(fp, sz - rlen);
			if (get_flen() == FLEN_ERROR) {
				return false;
			}
		}
	}
	return true;
}

// The bytes of a sub-chunk that its reader has not used yet.
static int Unread(zxFile *fp, int dataStart, int sz) {
	return sz - (fp->Tell() - dataStart);
}

// Bytes as a zero-terminated text, or null.
static char *GetText(zxFile *fp, int size) {
	// The size comes from the file, so it is held against the bytes left before memory is asked
	// for.
	if (size < 0 || size > lwBytesLeft(fp)) {
		set_flen(FLEN_ERROR);
		return nullptr;
	}
	// The extra byte stays zero from the cleared allocation and ends the text, whatever the last
	// byte read is.
	char *text = static_cast<char *>(ClearedAlloc(size + 1));
	if (size > 0 && fp->Read(text, size) != size) {
		Mem_Free(text);
		set_flen(FLEN_ERROR);
		return nullptr;
	}
	// fp->Read is called directly here, so its bytes are added to the count by hand, as the get
	// functions do for theirs.
	set_flen(get_flen() + size);
	return text;
}

// Takes the three strings or blocks a plug-in owns along with the node. Shaders, clip filters and
// envelope filters all end here, through FreePluginNode when they are in a list.
void lwFreePlugin(lwPlugin *p) {
	if (!p) {
		return;
	}
	Mem_Free(p->ord);
	Mem_Free(p->name);
	Mem_Free(p->data);
	Mem_Free(p);
}

static void FreePluginNode(void *node) {
	lwFreePlugin(static_cast<lwPlugin *>(node));
}

void lwFreeTexture(lwTexture *t) {
	if (!t) {
		return;
	}
	Mem_Free(t->ord);
	// The type tells which part of param holds owned pointers, so it has to agree with the part
	// that was filled. NewTexture sets it before any parameter is read, which lets a half-read
	// texture be freed here too.
	switch (t->type) {
	case ID('I', 'M', 'A', 'P'):
		Mem_Free(t->param.imap.vmap_name);
		break;
	case ID('P', 'R', 'O', 'C'):
		Mem_Free(t->param.proc.name);
		Mem_Free(t->param.proc.data);
		break;
	case ID('G', 'R', 'A', 'D'):
		Mem_Free(t->param.grad.key);
		Mem_Free(t->param.grad.ikey);
		Mem_Free(t->param.grad.paramname);
		Mem_Free(t->param.grad.itemname);
		break;
	default:
		break;
	}
	Mem_Free(t->tmap.ref_object);
	Mem_Free(t);
}

static void FreeTextureNode(void *node) {
	lwFreeTexture(static_cast<lwTexture *>(node));
}

// Frees what the surface owns, including a surface whose reading stopped halfway. Clips and
// envelopes are referred to by index and belong to the object, so they are left alone.
void lwFreeSurface(lwSurface *surf) {
	if (!surf) {
		return;
	}
	Mem_Free(surf->name);
	Mem_Free(surf->srcname);
	lwListFree(surf->shader, FreePluginNode);
	// These ten lists are the ones ChannelList can hand out. A channel added there needs its list
	// freed here as well, or its textures leak.
	lwListFree(surf->color.tex, FreeTextureNode);
	lwListFree(surf->luminosity.tex, FreeTextureNode);
	lwListFree(surf->diffuse.tex, FreeTextureNode);
	lwListFree(surf->specularity.tex, FreeTextureNode);
	lwListFree(surf->glossiness.tex, FreeTextureNode);
	lwListFree(surf->reflection.val.tex, FreeTextureNode);
	lwListFree(surf->transparency.val.tex, FreeTextureNode);
	lwListFree(surf->eta.tex, FreeTextureNode);
	lwListFree(surf->translucency.tex, FreeTextureNode);
	lwListFree(surf->bump.tex, FreeTextureNode);
	Mem_Free(surf);
}

void lwFreeClip(lwClip *clip) {
	if (!clip) {
		return;
	}
	lwListFree(clip->ifilter, FreePluginNode);
	lwListFree(clip->pfilter, FreePluginNode);
	// lwGetClip stores the type before it reads the source, so strings read ahead of a failure are
	// found here. Type 0 matches no case and frees no source strings.
	switch (clip->type) {
	case ID('S', 'T', 'I', 'L'):
		Mem_Free(clip->source.still.name);
		break;
	case ID('I', 'S', 'E', 'Q'):
		Mem_Free(clip->source.seq.prefix);
		Mem_Free(clip->source.seq.suffix);
		break;
	case ID('A', 'N', 'I', 'M'):
		Mem_Free(clip->source.anim.name);
		Mem_Free(clip->source.anim.server);
		Mem_Free(clip->source.anim.data);
		break;
	case ID('X', 'R', 'E', 'F'):
		Mem_Free(clip->source.xref.string);
		break;
	case ID('S', 'T', 'C', 'C'):
		Mem_Free(clip->source.cycle.name);
		break;
	default:
		break;
	}
	Mem_Free(clip);
}

void lwFreeEnvelope(lwEnvelope *env) {
	if (!env) {
		return;
	}
	Mem_Free(env->name);
	// Keys own no further memory, so freeing the node is enough.
	lwListFree(env->key, [](void *node) { Mem_Free(node); });
	lwListFree(env->cfilter, FreePluginNode);
	Mem_Free(env);
}

// A plug-in of a clip or an envelope: name, flags and the rest of the sub-chunk.
static lwPlugin *GetFilter(zxFile *fp, int dataStart, int sz) {
	lwPlugin *p = static_cast<lwPlugin *>(ClearedAlloc(sizeof(lwPlugin)));
	if (!p) {
		return nullptr;
	}
	p->name = getS0(fp);
	p->flags = getU2(fp);
	// What follows the name and flags is the plug-in's own data. With a 30-byte sub-chunk, a name
	// that used 8 bytes and the 2 bytes of flags, 20 are left; a negative rest means the name ran
	// past the end.
	const int rest = Unread(fp, dataStart, sz);
	if (get_flen() == FLEN_ERROR || rest < 0) {
		lwFreePlugin(p);
		return nullptr;
	}
	p->data = getbytes(fp, rest);
	if (!p->data) {
		lwFreePlugin(p);
		return nullptr;
	}
	return p;
}

// [SECTION] Textures and shaders

static int CompareOrd(void *a, void *b) {
	const char *x = static_cast<lwTexture *>(a)->ord;
	const char *y = static_cast<lwTexture *>(b)->ord;
	return strcmp(x ? x : "", y ? y : "");
}

// The same order for shaders; it is a separate function because the node has to be cast to
// lwPlugin to reach its ordinal.
static int ComparePluginOrd(void *a, void *b) {
	const char *x = static_cast<lwPlugin *>(a)->ord;
	const char *y = static_cast<lwPlugin *>(b)->ord;
	return strcmp(x ? x : "", y ? y : "");
}

// The cleared allocation leaves the rest at zero, so only defaults that are not zero are set: unit
// size, full opacity and enabled. A block that lacks those sub-chunks keeps these values.
static lwTexture *NewTexture(unsigned int type) {
	lwTexture *tex = static_cast<lwTexture *>(ClearedAlloc(sizeof(lwTexture)));
	if (!tex) {
		return nullptr;
	}
	tex->type = type;
	tex->tmap.size.val[0] = tex->tmap.size.val[1] = tex->tmap.size.val[2] = 1.0f;
	tex->opacity.val = 1.0f;
	tex->enabled = 1;
	return tex;
}

static void GetVParam(zxFile *fp, lwVParam &p) {
	p.val[0] = getF4(fp);
	p.val[1] = getF4(fp);
	p.val[2] = getF4(fp);
	// The envelope index is of variable length, 2 or 4 bytes, so the size of the parameter is not
	// fixed and cannot be assumed by callers.
	p.eindex = getVX(fp);
}

static void GetEParam(zxFile *fp, lwEParam &p) {
	p.val = getF4(fp);
	p.eindex = getVX(fp);
}

// Reads the block header: the ordinal string first, then sub-chunks that apply to every texture
// type. The position is taken before the ordinal because hsz covers it too.
static int GetTHeader(zxFile *fp, int hsz, lwTexture *tex) {
	const int start = fp->Tell();
	set_flen(0);
	tex->ord = getS0(fp);
	if (get_flen() == FLEN_ERROR) {
		return 0;
	}
	return ReadSubChunks(fp, start, hsz, [&](unsigned int id, int) {
		switch (id) {
		case ID('C', 'H', 'A', 'N'):
			tex->chan = getU4(fp);
			break;
		case ID('O', 'P', 'A', 'C'):
			tex->opac_type = getU2(fp);
			GetEParam(fp, tex->opacity);
			break;
		case ID('E', 'N', 'A', 'B'):
			tex->enabled = getU2(fp);
			break;
		case ID('N', 'E', 'G', 'A'):
			tex->negative = getU2(fp);
			break;
		case ID('A', 'X', 'I', 'S'):
			tex->axis = getU2(fp);
			break;
		default:
			// The bytes are left unread, and ReadSubChunks steps over them.
			break;
		}
		return true;
	});
}

// Reads the mapping shared by the three texture types. It is called from inside another
// ReadSubChunks, with the TMAP sub-chunk's size as its limit.
static bool GetTMap(zxFile *fp, int tmapsz, lwTMap *tmap) {
	return ReadSubChunks(fp, fp->Tell(), tmapsz, [&](unsigned int id, int) {
		switch (id) {
		case ID('S', 'I', 'Z', 'E'):
			GetVParam(fp, tmap->size);
			break;
		case ID('C', 'N', 'T', 'R'):
			GetVParam(fp, tmap->center);
			break;
		case ID('R', 'O', 'T', 'A'):
			GetVParam(fp, tmap->rotate);
			break;
		case ID('F', 'A', 'L', 'L'):
			tmap->fall_type = getU2(fp);
			GetVParam(fp, tmap->falloff);
			break;
		case ID('O', 'R', 'E', 'F'):
			// A sub-chunk may occur twice, so the earlier string is released before the new one
			// takes its place. The same pattern guards the other strings read in these switches.
			Mem_Free(tmap->ref_object);
			tmap->ref_object = getS0(fp);
			break;
		case ID('C', 'S', 'Y', 'S'):
			tmap->coord_sys = getU2(fp);
			break;
		default:
			break;
		}
		return true;
	});
}

// The block's remaining sub-chunks go into param.imap, except TMAP, which fills the tmap that sits
// outside param.
static bool GetImageMap(zxFile *fp, int rsz, lwTexture *tex) {
	lwImageMap &imap = tex->param.imap;
	return ReadSubChunks(fp, fp->Tell(), rsz, [&](unsigned int id, int sz) {
		switch (id) {
		case ID('T', 'M', 'A', 'P'):
			return GetTMap(fp, sz, &tex->tmap);
		case ID('P', 'R', 'O', 'J'):
			imap.projection = getU2(fp);
			break;
		case ID('V', 'M', 'A', 'P'):
			Mem_Free(imap.vmap_name);
			imap.vmap_name = getS0(fp);
			break;
		case ID('A', 'X', 'I', 'S'):
			imap.axis = getU2(fp);
			break;
		case ID('I', 'M', 'A', 'G'):
			imap.cindex = getVX(fp);
			break;
		case ID('W', 'R', 'A', 'P'):
			imap.wrapw_type = getU2(fp);
			imap.wraph_type = getU2(fp);
			break;
		case ID('W', 'R', 'P', 'W'):
			GetEParam(fp, imap.wrapw);
			break;
		case ID('W', 'R', 'P', 'H'):
			GetEParam(fp, imap.wraph);
			break;
		case ID('A', 'A', 'S', 'T'):
			imap.aas_flags = getU2(fp);
			imap.aa_strength = getF4(fp);
			break;
		case ID('P', 'I', 'X', 'B'):
			imap.pblend = getU2(fp);
			break;
		case ID('S', 'T', 'C', 'K'):
			GetEParam(fp, imap.stck);
			break;
		case ID('T', 'A', 'M', 'P'):
			GetEParam(fp, imap.amplitude);
			break;
		default:
			break;
		}
		return true;
	});
}

static bool GetProcedural(zxFile *fp, int rsz, lwTexture *tex) {
	lwProcedural &proc = tex->param.proc;
	return ReadSubChunks(fp, fp->Tell(), rsz, [&](unsigned int id, int sz) {
		const int dataStart = fp->Tell();
		switch (id) {
		case ID('T', 'M', 'A', 'P'):
			return GetTMap(fp, sz, &tex->tmap);
		case ID('A', 'X', 'I', 'S'):
			proc.axis = getU2(fp);
			break;
		// Holds one to three floats, told apart by the size: 4 bytes set value[0] alone and 12
		// bytes set all three. Values that are not in the file stay as they were.
		case ID('V', 'A', 'L', 'U'):
			proc.value[0] = getF4(fp);
			if (sz >= 8) {
				proc.value[1] = getF4(fp);
			}
			if (sz >= 12) {
				proc.value[2] = getF4(fp);
			}
			break;
		case ID('F', 'U', 'N', 'C'): {
			Mem_Free(proc.name);
			Mem_Free(proc.data);
			// Cleared because the reads below can fail before data is set again; lwFreeTexture
			// would otherwise free the old block a second time.
			proc.data = nullptr;
			proc.name = getS0(fp);
			const int rest = Unread(fp, dataStart, sz);
			if (get_flen() == FLEN_ERROR || rest < 0) {
				return false;
			}
			proc.data = getbytes(fp, rest);
			return proc.data != nullptr;
		}
		default:
			break;
		}
		return true;
	});
}

// Fills param.grad. Both key arrays are sized from their sub-chunk's length, since the format
// stores no count.
static bool GetGradient(zxFile *fp, int rsz, lwTexture *tex) {
	lwGradient &grad = tex->param.grad;
	return ReadSubChunks(fp, fp->Tell(), rsz, [&](unsigned int id, int sz) {
		switch (id) {
		case ID('T', 'M', 'A', 'P'):
			return GetTMap(fp, sz, &tex->tmap);
		case ID('P', 'N', 'A', 'M'):
			Mem_Free(grad.paramname);
			grad.paramname = getS0(fp);
			break;
		case ID('I', 'N', 'A', 'M'):
			Mem_Free(grad.itemname);
			grad.itemname = getS0(fp);
			break;
		case ID('G', 'R', 'S', 'T'):
			grad.start = getF4(fp);
			break;
		case ID('G', 'R', 'E', 'N'):
			grad.end = getF4(fp);
			break;
		case ID('G', 'R', 'P', 'T'):
			grad.repeat = getU2(fp);
			break;
		case ID('F', 'K', 'E', 'Y'): {
			// A key is five floats, the value and four for rgba, so 20 bytes: 40 bytes give 2
			// keys. With 50 bytes there are still 2, and the last 10 are skipped.
			const int nkeys = sz / 20;
			if (sz > lwBytesLeft(fp)) {
				return false;
			}
			Mem_Free(grad.key);
			grad.key = static_cast<lwGradKey *>(ClearedAlloc(nkeys * static_cast<int>(sizeof(lwGradKey))));
			if (!grad.key) {
				return false;
			}
			for (int i = 0; i < nkeys; i++) {
				grad.key[i].value = getF4(fp);
				for (int j = 0; j < 4; j++) {
					grad.key[i].rgba[j] = getF4(fp);
				}
			}
			break;
		}
		case ID('I', 'K', 'E', 'Y'): {
			// One 16-bit number per entry, so 12 bytes give 6 entries.
			const int nkeys = sz / 2;
			if (sz > lwBytesLeft(fp)) {
				return false;
			}
			Mem_Free(grad.ikey);
			grad.ikey = static_cast<short *>(ClearedAlloc(nkeys * static_cast<int>(sizeof(short))));
			if (!grad.ikey) {
				return false;
			}
			for (int i = 0; i < nkeys; i++) {
				grad.ikey[i] = static_cast<short>(getU2(fp));
			}
			break;
		}
		default:
			break;
		}
		return true;
	});
}

// Reads a texture block after its type: the U2 header size, the header, then parameters by type up
// to the block's end. The caller owns the result, and null means that everything read so far has
// been freed.
lwTexture *lwGetTexture(zxFile *fp, int bloksz, unsigned int type) {
	lwTexture *tex = NewTexture(type);
	if (!tex) {
		return nullptr;
	}
	// The block began with its four type bytes, just before bloksz.
	const int blockEnd = fp->Tell() + bloksz;
	set_flen(0);
	const int hsz = getU2(fp);
	if (get_flen() != 2 || !GetTHeader(fp, hsz, tex)) {
		lwFreeTexture(tex);
		return nullptr;
	}
	// With a bloksz of 100 and a header of 30 bytes after its 2-byte size, 68 are left for the
	// parameters. A header that claims more than the block makes this negative and fails the
	// texture.
	const int rest = blockEnd - fp->Tell();
	bool ok = rest >= 0;
	if (ok) {
		switch (type) {
		case ID('I', 'M', 'A', 'P'):
			ok = GetImageMap(fp, rest, tex);
			break;
		case ID('P', 'R', 'O', 'C'):
			ok = GetProcedural(fp, rest, tex);
			break;
		case ID('G', 'R', 'A', 'D'):
			ok = GetGradient(fp, rest, tex);
			break;
		default:
			// A type without a reader here still yields a texture with its header fields, and the
			// file position moves to the block's end.
			set_flen(0);
			skipbytes(fp, rest);
			ok = get_flen() != FLEN_ERROR;
			break;
		}
	}
	if (!ok) {
		lwFreeTexture(tex);
		return nullptr;
	}
	// The nested loops left flen at the count of some inner sub-chunk, so it is set to the whole
	// block for the caller.
	set_flen(bloksz);
	return tex;
}

// Reads a shader block in two passes over consecutive bytes: the header with the ordinal and the
// enabled flag, then the body with the plug-in's name and data. The caller owns the result.
lwPlugin *lwGetShader(zxFile *fp, int bloksz) {
	lwPlugin *shdr = static_cast<lwPlugin *>(ClearedAlloc(sizeof(lwPlugin)));
	if (!shdr) {
		return nullptr;
	}
	const int start = fp->Tell();
	set_flen(0);
	const int hsz = getU2(fp);
	const int headerStart = fp->Tell();
	shdr->ord = getS0(fp);
	bool ok = get_flen() != FLEN_ERROR;
	// Counted from the ordinal on, because hsz does not include its own two bytes.
	ok = ok && ReadSubChunks(fp, headerStart, hsz, [&](unsigned int id, int) {
		if (id == ID('E', 'N', 'A', 'B')) {
			shdr->flags = getU2(fp);
		}
		return true;
	});
	// Counted from the block's start again, though reading goes on after the header. With a bloksz
	// of 60 and 16 bytes used by the header and its size, sub-chunks are read for the other 44.
	ok = ok && ReadSubChunks(fp, start, bloksz, [&](unsigned int id, int sz) {
		if (id == ID('F', 'U', 'N', 'C')) {
			const int dataStart = fp->Tell();
			Mem_Free(shdr->name);
			Mem_Free(shdr->data);
			// Cleared before the reads that can fail, so that lwFreePlugin does not free the old
			// data again.
			shdr->data = nullptr;
			shdr->name = getS0(fp);
			const int rest = Unread(fp, dataStart, sz);
			if (get_flen() == FLEN_ERROR || rest < 0) {
				return false;
			}
			shdr->data = getbytes(fp, rest);
			return shdr->data != nullptr;
		}
		return true;
	});
	if (!ok) {
		lwFreePlugin(shdr);
		return nullptr;
	}
	set_flen(bloksz);
	return shdr;
}

// [SECTION] Surfaces

static void SetSurfaceDefaults(lwSurface *surf) {
	// Values for what a surface does not state; fields not set here stay zero. The colour is
	// 200/255 in each component.
	surf->color.rgb[0] = surf->color.rgb[1] = surf->color.rgb[2] = 0.78431f;
	surf->diffuse.val = 1.0f;
	surf->glossiness.val = 0.4f;
	surf->eta.val = 1.0f;
	surf->bump.val = 1.0f;
	surf->sideflags = 1;
}

// Both surface readers start from this, so a sub-chunk that is absent leaves the default in force.
lwSurface *lwDefaultSurface() {
	lwSurface *surf = static_cast<lwSurface *>(ClearedAlloc(sizeof(lwSurface)));
	if (surf) {
		SetSurfaceDefaults(surf);
	}
	return surf;
}

// The texture list of the surface channel, or null for a channel without one.
static lwTexture **ChannelList(lwSurface *surf, unsigned int chan) {
	// Gives the address of the list head rather than the head, since an insert into an empty list,
	// or before its first node, has to change it.
	switch (chan) {
	case ID('C', 'O', 'L', 'R'):
		return &surf->color.tex;
	case ID('L', 'U', 'M', 'I'):
		return &surf->luminosity.tex;
	case ID('D', 'I', 'F', 'F'):
		return &surf->diffuse.tex;
	case ID('S', 'P', 'E', 'C'):
		return &surf->specularity.tex;
	case ID('G', 'L', 'O', 'S'):
		return &surf->glossiness.tex;
	case ID('R', 'E', 'F', 'L'):
		return &surf->reflection.val.tex;
	case ID('T', 'R', 'A', 'N'):
		return &surf->transparency.val.tex;
	case ID('R', 'I', 'N', 'D'):
		return &surf->eta.tex;
	case ID('T', 'R', 'N', 'L'):
		return &surf->translucency.tex;
	case ID('B', 'U', 'M', 'P'):
		return &surf->bump.tex;
	default:
		return nullptr;
	}
}

// The tex member is not touched: textures from BLOK sub-chunks that came earlier must stay in the
// channel's list.
static void GetTParam(zxFile *fp, lwTParam &p) {
	p.val = getF4(fp);
	p.eindex = getVX(fp);
}

// One sub-chunk of an LWO2 surface; false fails the surface.
static bool GetSurfaceSubChunk(zxFile *fp, lwSurface *surf, unsigned int id, int sz) {
	// Channels made of a value and an envelope index that can also carry textures. The table holds
	// pointers into this very surface, so it is built on each call and cannot be static.
	const struct {
		unsigned int id;
		lwTParam *param;
	} textured[] = {
		{ ID('L', 'U', 'M', 'I'), &surf->luminosity }, { ID('D', 'I', 'F', 'F'), &surf->diffuse },
		{ ID('S', 'P', 'E', 'C'), &surf->specularity }, { ID('G', 'L', 'O', 'S'), &surf->glossiness },
		{ ID('R', 'E', 'F', 'L'), &surf->reflection.val }, { ID('T', 'R', 'A', 'N'), &surf->transparency.val },
		{ ID('R', 'I', 'N', 'D'), &surf->eta }, { ID('T', 'R', 'N', 'L'), &surf->translucency },
		{ ID('B', 'U', 'M', 'P'), &surf->bump },
	};
	for (const auto &t : textured) {
		if (t.id == id) {
			GetTParam(fp, *t.param);
			return true;
		}
	}
	// The same layout in the file, but for parameters without a texture list.
	const struct {
		unsigned int id;
		lwEParam *param;
	} enveloped[] = {
		{ ID('C', 'L', 'R', 'H'), &surf->color_hilite }, { ID('C', 'L', 'R', 'F'), &surf->color_filter },
		{ ID('A', 'D', 'T', 'R'), &surf->add_trans }, { ID('S', 'H', 'R', 'P'), &surf->dif_sharp },
		{ ID('G', 'V', 'A', 'L'), &surf->glow },
	};
	for (const auto &e : enveloped) {
		if (e.id == id) {
			GetEParam(fp, *e.param);
			return true;
		}
	}
	switch (id) {
	case ID('C', 'O', 'L', 'R'):
		surf->color.rgb[0] = getF4(fp);
		surf->color.rgb[1] = getF4(fp);
		surf->color.rgb[2] = getF4(fp);
		surf->color.eindex = getVX(fp);
		break;
	case ID('R', 'F', 'O', 'P'):
		surf->reflection.options = getU2(fp);
		break;
	case ID('R', 'I', 'M', 'G'):
		surf->reflection.cindex = getVX(fp);
		break;
	case ID('R', 'S', 'A', 'N'):
		surf->reflection.seam_angle = getF4(fp);
		break;
	case ID('T', 'R', 'O', 'P'):
		surf->transparency.options = getU2(fp);
		break;
	case ID('T', 'I', 'M', 'G'):
		surf->transparency.cindex = getVX(fp);
		break;
	case ID('S', 'M', 'A', 'N'):
		surf->smooth = getF4(fp);
		break;
	case ID('S', 'I', 'D', 'E'):
		surf->sideflags = getU2(fp);
		break;
	case ID('A', 'V', 'A', 'L'):
		surf->alpha = getF4(fp);
		break;
	case ID('A', 'L', 'P', 'H'):
		surf->alpha_mode = getU2(fp);
		surf->alpha = getF4(fp);
		break;
	case ID('L', 'I', 'N', 'E'):
		// The sub-chunk being there turns lines on, even when it is empty. Its fields are optional
		// from the end: 2 bytes hold the flags, 6 add the size, and 8 or more add the size's
		// envelope index.
		surf->line.enabled = 1;
		if (sz > 0) {
			surf->line.flags = getU2(fp);
		}
		if (sz > 5) {
			surf->line.size.val = getF4(fp);
		}
		if (sz > 7) {
			surf->line.size.eindex = getVX(fp);
		}
		break;
	case ID('B', 'L', 'O', 'K'): {
		// The first four bytes name the block's type, which is why the readers below get sz - 4.
		const unsigned int type = getU4(fp);
		if (get_flen() == FLEN_ERROR) {
			return false;
		}
		switch (type) {
		case ID('I', 'M', 'A', 'P'):
		case ID('P', 'R', 'O', 'C'):
		case ID('G', 'R', 'A', 'D'): {
			lwTexture *tex = lwGetTexture(fp, sz - 4, type);
			if (!tex) {
				return false;
			}
			// The channel comes from the block's header. A texture whose header has no CHAN keeps
			// channel 0, which matches no list, so it is dropped without failing the surface.
			lwTexture **list = ChannelList(surf, tex->chan);
			if (!list) {
				lwFreeTexture(tex);
			} else {
				// From here the list owns the texture. Blocks are put in order by ordinal,
				// whatever their order in the file.
				lwListInsert(reinterpret_cast<void **>(list), tex, CompareOrd);
			}
			break;
		}
		case ID('S', 'H', 'D', 'R'): {
			lwPlugin *shdr = lwGetShader(fp, sz - 4);
			if (!shdr) {
				return false;
			}
			lwListInsert(reinterpret_cast<void **>(&surf->shader), shdr, ComparePluginOrd);
			surf->nshaders++;
			break;
		}
		default:
			break;
		}
		break;
	}
	default:
		break;
	}
	return true;
}

// Reads an LWO2 surface: two names, then sub-chunks up to cksize, which covers the names as well.
// The caller owns the result; on failure the partly filled surface is freed and null returned.
lwSurface *lwGetSurface(zxFile *fp, int cksize) {
	lwSurface *surf = lwDefaultSurface();
	if (!surf) {
		return nullptr;
	}
	const int start = fp->Tell();
	set_flen(0);
	surf->name = getS0(fp);
	surf->srcname = getS0(fp);
	const bool ok = get_flen() != FLEN_ERROR &&
					ReadSubChunks(fp, start, cksize, [&](unsigned int id, int sz) {
						return GetSurfaceSubChunk(fp, surf, id, sz);
					});
	if (!ok) {
		lwFreeSurface(surf);
		return nullptr;
	}
	return surf;
}

// [SECTION] Old surfaces

// An LWOB texture from its description: an image map with its projection when the text
// names one, else a procedural named by the whole text (which it keeps).
static lwTexture *GetOldTexture(char *text) {
	// The type is not known yet, so 0 is used until the text has been looked at. The function
	// takes over the text on every path: it is freed or becomes the procedural's name.
	lwTexture *tex = NewTexture(0);
	if (!tex) {
		Mem_Free(text);
		return nullptr;
	}
	if (strstr(text, "Image Map")) {
		tex->type = ID('I', 'M', 'A', 'P');
		static const char *const projections[] = { "Planar", "Cylindrical", "Spherical", "Cubic", "Front" };
		tex->param.imap.projection = 0;
		// The position in the table is the projection number, and the first match wins:
		// "Cylindrical Image Map" gives 1. A text without any of the words stays planar, 0.
		for (int i = 0; i < 5; i++) {
			if (strstr(text, projections[i])) {
				tex->param.imap.projection = i;
				break;
			}
		}
		tex->param.imap.aa_strength = 1.0f;
		tex->param.imap.amplitude.val = 1.0f;
		Mem_Free(text);
	} else {
		tex->type = ID('P', 'R', 'O', 'C');
		tex->param.proc.name = text;
	}
	return tex;
}

// A clip for an LWOB image name, appended to the object's clips; its index.
static int AddOldClip(char *name, lwObject *obj) {
	// Takes over the name: the clip keeps it, or it is freed when there is no clip. Each call adds
	// a clip, even for a name that was seen before.
	lwClip *clip = static_cast<lwClip *>(ClearedAlloc(sizeof(lwClip)));
	if (!clip) {
		Mem_Free(name);
		// Indexes start at 1, so 0 can stand for no clip.
		return 0;
	}
	clip->contrast.val = clip->brightness.val = clip->saturation.val = clip->gamma.val = 1.0f;
	char *seq = name ? strstr(name, "(sequence)") : nullptr;
	if (seq) {
		// The prefix ends one character (the blank) before the word.
		const int cut = static_cast<int>(seq - name) - 1;
		// For "foo (sequence)" the word starts at 4, so the cut is at 3 and "foo" remains. If the
		// name starts with the word, the cut would be -1, and 0 is used instead, giving an empty
		// prefix.
		name[cut > 0 ? cut : 0] = 0;
		clip->type = ID('I', 'S', 'E', 'Q');
		clip->source.seq.prefix = name;
		clip->source.seq.digits = 3;
	} else {
		clip->type = ID('S', 'T', 'I', 'L');
		clip->source.still.name = name;
	}
	obj->nclips++;
	// The index is the count after adding, so the first clip of an object gets 1.
	clip->index = obj->nclips;
	lwListAdd(reinterpret_cast<void **>(&obj->clip), clip);
	return clip->index;
}

// Three linear envelopes moving a texture centre by a velocity; the first one's index.
static int AddOldVelocity(const float pos[3], const float vel[3], lwObject *obj) {
	for (int i = 0; i < 3; i++) {
		lwEnvelope *env = static_cast<lwEnvelope *>(ClearedAlloc(sizeof(lwEnvelope)));
		lwKey *key0 = static_cast<lwKey *>(ClearedAlloc(sizeof(lwKey)));
		lwKey *key1 = static_cast<lwKey *>(ClearedAlloc(sizeof(lwKey)));
		// Ten characters of "Position.X" and the closing zero.
		char *name = static_cast<char *>(ClearedAlloc(11));
		// The four blocks are checked together, so that no envelope enters the object's list
		// without its keys and name.
		if (!env || !key0 || !key1 || !name) {
			Mem_Free(env);
			Mem_Free(key0);
			Mem_Free(key1);
			Mem_Free(name);
			return 0;
		}
		// The keys are linked by hand in both directions, because evaluation follows prev as well
		// as next.
		key0->next = key1;
		key0->value = pos[i];
		key0->time = 0.0f;
		key0->shape = ID('L', 'I', 'N', 'E');
		key1->prev = key0;
		// The velocity is per thirtieth of the key time's unit, so the second key, at time 1, lies
		// 30 steps on: a centre at 2 with velocity 0.1 reaches 5.
		key1->value = pos[i] + vel[i] * 30.0f;
		key1->time = 1.0f;
		key1->shape = ID('L', 'I', 'N', 'E');
		// nenvs is raised only after the loop, hence the i. With 3 envelopes present the new ones
		// get 4, 5 and 6, nenvs becomes 6, and 6 - 2 returns the first, 4.
		env->index = obj->nenvs + i + 1;
		env->type = 0x0301 + i;
		memcpy(name, "Position.X", 11);
		name[9] = static_cast<char>('X' + i);
		env->name = name;
		env->key = key0;
		env->nkeys = 2;
		// Linear at both ends, so the motion goes on at the same rate before time 0 and after time
		// 1.
		env->behavior[0] = env->behavior[1] = BEH_LINEAR;
		lwListAdd(reinterpret_cast<void **>(&obj->env), env);
	}
	obj->nenvs += 3;
	return obj->nenvs - 2;
}

// The texture list an LWOB texture sub-chunk adds to, or null for another sub-chunk.
static lwTexture **OldTextureList(lwSurface *surf, unsigned int id) {
	// Pairs of the texture sub-chunk and the surface channel it belongs to, so that ChannelList
	// stays the one place that maps channels to lists.
	static const unsigned int channels[][2] = {
		{ ID('C', 'T', 'E', 'X'), ID('C', 'O', 'L', 'R') }, { ID('D', 'T', 'E', 'X'), ID('D', 'I', 'F', 'F') },
		{ ID('S', 'T', 'E', 'X'), ID('S', 'P', 'E', 'C') }, { ID('R', 'T', 'E', 'X'), ID('R', 'E', 'F', 'L') },
		{ ID('T', 'T', 'E', 'X'), ID('T', 'R', 'A', 'N') }, { ID('L', 'T', 'E', 'X'), ID('L', 'U', 'M', 'I') },
		{ ID('B', 'T', 'E', 'X'), ID('B', 'U', 'M', 'P') },
	};
	for (const auto &c : channels) {
		if (c[0] == id) {
			return ChannelList(surf, c[1]);
		}
	}
	return nullptr;
}

// One sub-chunk of an LWOB surface. Sub-chunks that qualify a texture are ignored before
// the first texture. False fails the surface.
static bool GetOldSurfaceSubChunk(zxFile *fp, lwSurface *surf, lwObject *obj, lwTexture *&tex, lwPlugin *&shdr,
								  unsigned int id, int sz) {
	// Each texture sub-chunk starts a new texture and makes it the current one. The sub-chunks
	// that follow qualify it until the next one starts, so their order in the file matters.
	if (lwTexture **list = OldTextureList(surf, id)) {
		char *text = GetText(fp, sz);
		if (!text) {
			return false;
		}
		tex = GetOldTexture(text);
		if (!tex) {
			return false;
		}
		// The surface owns the texture from here, and tex is just a borrowed pointer for later
		// sub-chunks. Nodes are added in file order, as these textures have no ordinal.
		lwListAdd(reinterpret_cast<void **>(list), tex);
		return true;
	}
	// The fixed-point and the float form of a value, such as LUMI and VLUM, write the same field,
	// so whichever is read later wins. A fixed 128 gives 0.5.
	const struct {
		unsigned int id;
		float *val;
		bool fixed; // an I2 in 1/256, else an F4
	} scalars[] = {
		{ ID('L', 'U', 'M', 'I'), &surf->luminosity.val, true }, { ID('D', 'I', 'F', 'F'), &surf->diffuse.val, true },
		{ ID('S', 'P', 'E', 'C'), &surf->specularity.val, true }, { ID('R', 'E', 'F', 'L'), &surf->reflection.val.val, true },
		{ ID('T', 'R', 'A', 'N'), &surf->transparency.val.val, true }, { ID('V', 'L', 'U', 'M'), &surf->luminosity.val, false },
		{ ID('V', 'D', 'I', 'F'), &surf->diffuse.val, false }, { ID('V', 'S', 'P', 'C'), &surf->specularity.val, false },
		{ ID('R', 'I', 'N', 'D'), &surf->eta.val, false }, { ID('R', 'S', 'A', 'N'), &surf->reflection.seam_angle, false },
		{ ID('S', 'M', 'A', 'N'), &surf->smooth, false },
	};
	for (const auto &v : scalars) {
		if (v.id == id) {
			*v.val = v.fixed ? getI2(fp) / 256.0f : getF4(fp);
			return true;
		}
	}
	// GetOldTexture makes image maps and procedurals only, so where tex is set and isImage is
	// false, the texture is a procedural.
	const bool isImage = tex && tex->type == ID('I', 'M', 'A', 'P');
	const bool isProc = tex && tex->type == ID('P', 'R', 'O', 'C');
	switch (id) {
	case ID('C', 'O', 'L', 'R'):
		for (int i = 0; i < 3; i++) {
			// Bytes become 0 to 1: 255 gives 1.0. The three bytes are padded to four, and the loop
			// in ReadSubChunks skips the last.
			surf->color.rgb[i] = getU1(fp) / 255.0f;
		}
		break;
	case ID('F', 'L', 'A', 'G'): {
		// A set bit writes its field and a clear bit leaves it as it is. With bit 4 set, an
		// earlier SMAN is replaced, while a later one still takes effect.
		const int flags = getU2(fp);
		if (flags & 4) {
			surf->smooth = 1.56207f;
		}
		if (flags & 8) {
			surf->color_hilite.val = 1.0f;
		}
		if (flags & 16) {
			surf->color_filter.val = 1.0f;
		}
		if (flags & 128) {
			surf->dif_sharp.val = 0.5f;
		}
		if (flags & 256) {
			surf->sideflags = 3;
		}
		if (flags & 512) {
			surf->add_trans.val = 1.0f;
		}
		break;
	}
	case ID('G', 'L', 'O', 'S'):
		// The divisor is 30 times ln 2, so the result is the base-2 logarithm over 30: 64 gives
		// 6/30, or 0.2.
		surf->glossiness.val = logf(static_cast<float>(getU2(fp))) / 20.7944f;
		break;
	case ID('R', 'F', 'L', 'T'):
		surf->reflection.options = getU2(fp);
		break;
	case ID('R', 'I', 'M', 'G'): {
		char *name = getS0(fp);
		if (get_flen() == FLEN_ERROR) {
			return false;
		}
		surf->reflection.cindex = AddOldClip(name, obj);
		// Naming an image also sets the options, so an RFLT read before this is replaced and one
		// read after it wins.
		surf->reflection.options = 3;
		break;
	}
	case ID('S', 'H', 'D', 'R'): {
		lwPlugin *made = static_cast<lwPlugin *>(ClearedAlloc(sizeof(lwPlugin)));
		if (!made) {
			return false;
		}
		// Nothing else is allocated in the node yet, so on failure it can be freed directly.
		made->name = GetText(fp, sz);
		if (!made->name) {
			Mem_Free(made);
			return false;
		}
		lwListAdd(reinterpret_cast<void **>(&surf->shader), made);
		surf->nshaders++;
		// Remembered for SDAT, which carries the data of the shader read last. The list owns the
		// node.
		shdr = made;
		break;
	}
	case ID('S', 'D', 'A', 'T'):
		// Data without a shader fails the surface, unlike the texture sub-chunks, which are passed
		// over when there is no texture.
		if (!shdr) {
			return false;
		}
		Mem_Free(shdr->data);
		shdr->data = getbytes(fp, sz);
		return shdr->data != nullptr;
	case ID('T', 'I', 'M', 'G'): {
		char *name = getS0(fp);
		if (get_flen() == FLEN_ERROR) {
			return false;
		}
		// The name has been read by now and has no owner, so it is freed here. No clip is added in
		// that case.
		if (!tex) {
			Mem_Free(name);
			break;
		}
		// The clip joins the object for a procedural as well, but only an image map has a place
		// for its index.
		const int index = AddOldClip(name, obj);
		if (isImage) {
			tex->param.imap.cindex = index;
		}
		break;
	}
	case ID('T', 'F', 'L', 'G'): {
		const int flags = getU2(fp);
		if (!tex) {
			break;
		}
		// The highest axis bit wins: 4 gives axis 2, otherwise 2 gives axis 1, and with neither
		// the axis is 0. Flags of 6 therefore give 2. It is stored for the texture and again in
		// the parameters of its type.
		const int axis = (flags & 4) ? 2 : ((flags & 2) ? 1 : 0);
		tex->axis = static_cast<short>(axis);
		if (isImage) {
			tex->param.imap.axis = axis;
		} else {
			tex->param.proc.axis = axis;
		}
		if (flags & 8) {
			tex->tmap.coord_sys = 1;
		}
		if (flags & 16) {
			tex->negative = 1;
		}
		if (isImage) {
			if (flags & 32) {
				tex->param.imap.pblend = 1;
			}
			if (flags & 64) {
				tex->param.imap.aa_strength = 1.0f;
				tex->param.imap.aas_flags = 1;
			}
		}
		break;
	}
	case ID('T', 'S', 'I', 'Z'):
	case ID('T', 'C', 'T', 'R'):
	case ID('T', 'F', 'A', 'L'):
	case ID('T', 'V', 'E', 'L'): {
		// The four sub-chunks share one layout of three floats, which is read first and then
		// stored by identifier.
		float v[3];
		for (int i = 0; i < 3; i++) {
			v[i] = getF4(fp);
		}
		if (!tex) {
			break;
		}
		if (id == ID('T', 'S', 'I', 'Z')) {
			memcpy(tex->tmap.size.val, v, sizeof(v));
		} else if (id == ID('T', 'C', 'T', 'R')) {
			memcpy(tex->tmap.center.val, v, sizeof(v));
		} else if (id == ID('T', 'F', 'A', 'L')) {
			memcpy(tex->tmap.falloff.val, v, sizeof(v));
		} else {
			// The envelopes start from the centre known at this moment, so a TCTR has to come
			// before TVEL to be counted in their keys.
			tex->tmap.center.eindex = AddOldVelocity(tex->tmap.center.val, v, obj);
		}
		break;
	}
	case ID('T', 'C', 'L', 'R'): {
		unsigned char rgb[3];
		for (int i = 0; i < 3; i++) {
			rgb[i] = getU1(fp);
		}
		if (isProc) {
			for (int i = 0; i < 3; i++) {
				// TVAL below writes value[0] too, so of a colour and a value for the same texture,
				// the later one holds that slot.
				tex->param.proc.value[i] = rgb[i] / 255.0f;
			}
		}
		break;
	}
	case ID('T', 'V', 'A', 'L'): {
		const float v = getI2(fp) / 256.0f;
		if (isProc) {
			tex->param.proc.value[0] = v;
		}
		break;
	}
	case ID('T', 'A', 'M', 'P'): {
		const float v = getF4(fp);
		if (isImage) {
			tex->param.imap.amplitude.val = v;
		}
		break;
	}
	case ID('T', 'F', 'P', '0'):
	case ID('T', 'F', 'P', '1'): {
		const float v = getF4(fp);
		if (isImage) {
			(id == ID('T', 'F', 'P', '0') ? tex->param.imap.wrapw : tex->param.imap.wraph).val = v;
		}
		break;
	}
	case ID('T', 'A', 'A', 'S'): {
		const float v = getF4(fp);
		if (isImage) {
			tex->param.imap.aa_strength = v;
			tex->param.imap.aas_flags = 1;
		}
		break;
	}
	case ID('T', 'O', 'P', 'C'): {
		const float v = getF4(fp);
		if (tex) {
			tex->opacity.val = v;
		}
		break;
	}
	case ID('T', 'R', 'E', 'F'): {
		char *text = GetText(fp, sz);
		if (!text) {
			return false;
		}
		// The text passes to the texture, or is freed when there is none; nothing else holds it.
		if (tex) {
			Mem_Free(tex->tmap.ref_object);
			tex->tmap.ref_object = text;
		} else {
			Mem_Free(text);
		}
		break;
	}
	default:
		break;
	}
	return true;
}

// Reads an LWOB surface, with one name and no source name. Image names and velocities in it add
// clips and envelopes to obj, which owns them, and these remain there when the surface itself
// fails and is freed.
lwSurface *lwGetSurface5(zxFile *fp, int cksize, lwObject *obj) {
	lwSurface *surf = lwDefaultSurface();
	if (!surf) {
		return nullptr;
	}
	const int start = fp->Tell();
	set_flen(0);
	surf->name = getS0(fp);
	// The current texture and shader, passed by reference so that they last from one sub-chunk to
	// the next. Both point into the surface's lists and are not freed here.
	lwTexture *tex = nullptr;
	lwPlugin *shdr = nullptr;
	const bool ok = get_flen() != FLEN_ERROR &&
					ReadSubChunks(fp, start, cksize, [&](unsigned int id, int sz) {
						return GetOldSurfaceSubChunk(fp, surf, obj, tex, shdr, id, sz);
					});
	if (!ok) {
		lwFreeSurface(surf);
		return nullptr;
	}
	return surf;
}

// [SECTION] Clips

// The clip's source sub-chunk; false fails the clip.
static bool GetClipSource(zxFile *fp, lwClip *clip, int dataStart, int sz) {
	// The type was stored by lwGetClip just before. Strings go straight into the clip, so a
	// failure later on is cleaned up by lwFreeClip.
	switch (clip->type) {
	case ID('S', 'T', 'I', 'L'):
		clip->source.still.name = getS0(fp);
		break;
	case ID('I', 'S', 'E', 'Q'):
		clip->source.seq.digits = getU1(fp);
		clip->source.seq.flags = getU1(fp);
		clip->source.seq.offset = getI2(fp);
		clip->source.seq.start = getI2(fp);
		clip->source.seq.end = getI2(fp);
		clip->source.seq.prefix = getS0(fp);
		clip->source.seq.suffix = getS0(fp);
		break;
	case ID('A', 'N', 'I', 'M'): {
		clip->source.anim.name = getS0(fp);
		clip->source.anim.server = getS0(fp);
		// The server's data has no length of its own; it is what the two strings leave of the
		// sub-chunk.
		const int rest = Unread(fp, dataStart, sz);
		if (get_flen() == FLEN_ERROR || rest < 0) {
			return false;
		}
		clip->source.anim.data = getbytes(fp, rest);
		return clip->source.anim.data != nullptr;
	}
	case ID('X', 'R', 'E', 'F'):
		clip->source.xref.index = getI4(fp);
		clip->source.xref.string = getS0(fp);
		break;
	case ID('S', 'T', 'C', 'C'):
		clip->source.cycle.lo = getI2(fp);
		clip->source.cycle.hi = getI2(fp);
		clip->source.cycle.name = getS0(fp);
		break;
	default:
		// A source this reader does not know keeps no strings.
		clip->type = 0;
		break;
	}
	return true;
}

// Reads an LWO2 clip: its index, one source, then options and filters. The caller owns the result,
// and on failure all of it is freed and null returned.
lwClip *lwGetClip(zxFile *fp, int cksize) {
	lwClip *clip = static_cast<lwClip *>(ClearedAlloc(sizeof(lwClip)));
	if (!clip) {
		return nullptr;
	}
	// Without an option sub-chunk these four stay at 1, while hue and negative stay at zero.
	clip->contrast.val = clip->brightness.val = clip->saturation.val = clip->gamma.val = 1.0f;
	const int start = fp->Tell();
	set_flen(0);
	clip->index = getI4(fp);
	bool ok = get_flen() != FLEN_ERROR;
	// The source is the first sub-chunk; the options follow it.
	bool first = true;
	ok = ok && ReadSubChunks(fp, start, cksize, [&](unsigned int id, int sz) {
		const int dataStart = fp->Tell();
		// The first sub-chunk is taken as the source whatever its identifier, so one of the option
		// identifiers in that place is not read as an option.
		if (first) {
			first = false;
			clip->type = id;
			return GetClipSource(fp, clip, dataStart, sz);
		}
		switch (id) {
		case ID('T', 'I', 'M', 'E'):
			clip->start_time = getF4(fp);
			clip->duration = getF4(fp);
			clip->frame_rate = getF4(fp);
			break;
		case ID('C', 'O', 'N', 'T'):
			GetEParam(fp, clip->contrast);
			break;
		case ID('B', 'R', 'I', 'T'):
			GetEParam(fp, clip->brightness);
			break;
		case ID('S', 'A', 'T', 'R'):
			GetEParam(fp, clip->saturation);
			break;
		case ID('H', 'U', 'E', ' '):
			GetEParam(fp, clip->hue);
			break;
		case ID('G', 'A', 'M', 'M'):
			GetEParam(fp, clip->gamma);
			break;
		case ID('N', 'E', 'G', 'A'):
			clip->negative = getU2(fp);
			break;
		case ID('I', 'F', 'L', 'T'):
		case ID('P', 'F', 'L', 'T'): {
			// Input and pixel filters have the same layout and differ only in the list and count
			// they go to.
			const bool input = id == ID('I', 'F', 'L', 'T');
			return lwAppendNode(input ? clip->ifilter : clip->pfilter, input ? clip->nifilters : clip->npfilters,
								GetFilter(fp, dataStart, sz));
		}
		default:
			break;
		}
		return true;
	});
	if (!ok) {
		lwFreeClip(clip);
		return nullptr;
	}
	return clip;
}

// The record of a list with that index, or null.
template <typename T>
static T *FindIndex(T *list, int index) {
	// Works for any record with next and index. If two records share an index, the one nearer the
	// head is found.
	for (T *node = list; node; node = node->next) {
		if (node->index == index) {
			return node;
		}
	}
	return nullptr;
}

// AddOldClip hands out indexes from 1, so the 0 it returns on failure finds no clip that it made.
lwClip *lwFindClip(lwClip *list, int index) {
	return FindIndex(list, index);
}

// [SECTION] Envelopes

static int CompareKeys(void *a, void *b) {
	const float ta = static_cast<lwKey *>(a)->time;
	const float tb = static_cast<lwKey *>(b)->time;
	// The result is 1 for a later time and 0 otherwise, never negative, so equal times look the
	// same as earlier ones to the insert.
	return ta > tb ? 1 : 0;
}

// Reads an envelope: its index, then its type, name, end behaviours, keys and filters. Keys are
// sorted by time as they arrive, which evalEnvelope depends on. The caller owns the result.
lwEnvelope *lwGetEnvelope(zxFile *fp, int cksize) {
	lwEnvelope *env = static_cast<lwEnvelope *>(ClearedAlloc(sizeof(lwEnvelope)));
	if (!env) {
		return nullptr;
	}
	const int start = fp->Tell();
	set_flen(0);
	env->index = getVX(fp);
	// The key read most recently, which need not be the last one in the sorted list. SPAN
	// describes this key, so it has to follow its KEY.
	lwKey *last = nullptr;
	bool ok = get_flen() != FLEN_ERROR;
	ok = ok && ReadSubChunks(fp, start, cksize, [&](unsigned int id, int sz) {
		const int dataStart = fp->Tell();
		switch (id) {
		case ID('T', 'Y', 'P', 'E'):
			env->type = getU2(fp);
			break;
		case ID('N', 'A', 'M', 'E'):
			Mem_Free(env->name);
			env->name = getS0(fp);
			break;
		case ID('P', 'R', 'E', ' '):
			env->behavior[0] = getU2(fp);
			break;
		case ID('P', 'O', 'S', 'T'):
			env->behavior[1] = getU2(fp);
			break;
		case ID('K', 'E', 'Y', ' '): {
			lwKey *key = static_cast<lwKey *>(ClearedAlloc(sizeof(lwKey)));
			if (!key) {
				return false;
			}
			key->time = getF4(fp);
			key->value = getF4(fp);
			lwListInsert(reinterpret_cast<void **>(&env->key), key, CompareKeys);
			env->nkeys++;
			last = key;
			break;
		}
		case ID('S', 'P', 'A', 'N'): {
			// A shape with no key before it fails the envelope.
			if (!last) {
				return false;
			}
			last->shape = getU4(fp);
			// The shape takes 4 bytes and the rest are floats: a size of 16 gives 3 and a size of
			// 20 gives 4. More than four are cut off to fit f and param.
			int nparams = (sz - 4) / 4;
			if (nparams > 4) {
				nparams = 4;
			}
			// Zeroed so that a TCB shape with fewer than three numbers gets 0 for the others.
			float f[4] = { 0, 0, 0, 0 };
			for (int i = 0; i < nparams; i++) {
				f[i] = getF4(fp);
			}
			switch (last->shape) {
			case ID('T', 'C', 'B', ' '):
				last->tension = f[0];
				last->continuity = f[1];
				last->bias = f[2];
				break;
			case ID('B', 'E', 'Z', '2'):
			case ID('B', 'E', 'Z', 'I'):
			case ID('H', 'E', 'R', 'M'):
				for (int i = 0; i < nparams; i++) {
					last->param[i] = f[i];
				}
				break;
			default:
				break;
			}
			break;
		}
		case ID('C', 'H', 'A', 'N'): {
			return lwAppendNode(env->cfilter, env->ncfilters, GetFilter(fp, dataStart, sz));
		}
		default:
			break;
		}
		return true;
	});
	if (!ok) {
		lwFreeEnvelope(env);
		return nullptr;
	}
	return env;
}

lwEnvelope *lwFindEnvelope(lwEnvelope *list, int index) {
	return FindIndex(list, index);
}

// [SECTION] Envelope evaluation

// Maps t into [lo, hi]; nrange receives the whole ranges moved (negative before lo).
static float Range(float v, float lo, float hi, int *nrange) {
	// For a range of 0 to 2, the value 5 maps to 1 with 2 ranges moved, and -1 maps to 1 with -1.
	const float r = hi - lo;
	// Happens when all keys share one time; it is handled first because the range is a divisor
	// below.
	if (r == 0.0f) {
		if (nrange) {
			*nrange = 0;
		}
		return lo;
	}
	const float v2 = lo + v - r * floorf(v / r);
	if (nrange) {
		// The half rounds to the nearest whole number, as the cast cuts towards zero. For 5 in 0
		// to 2, (1 - 5) / 2 - 0.5 is -2.5, cut to -2, and the changed sign gives 2.
		const float n = v2 > v ? (v2 - v) / r + 0.5f : (v2 - v) / r - 0.5f;
		// Times beyond the integer range count as its end rather than overflow.
		*nrange = n >= 2e9f ? -2000000000 : (n <= -2e9f ? 2000000000 : (std::isnan(n) ? 0 : -static_cast<int>(n)));
	}
	return v2;
}

// Weights of a cubic between two keys: h1 and h2 for the values, h3 for the tangent leaving the
// first key, h4 for the one reaching the second. At t = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
// The second and fourth are worked out first because the others use them.
static void Hermite(float t, float *h1, float *h2, float *h3, float *h4) {
	const float t2 = t * t;
	const float t3 = t * t2;
	*h2 = 3.0f * t2 - t3 - t3;
	*h1 = 1.0f - *h2;
	*h4 = t3 - t2;
	*h3 = *h4 - t2 + t;
}

static float Bezier(float x0, float x1, float x2, float x3, float t) {
	const float c = 3.0f * (x1 - x0);
	const float b = 3.0f * (x2 - x1) - c;
	const float a = x3 - x0 - c - b;
	return ((a * t + b) * t + c) * t + x0;
}

// The curve parameter at which the Bezier of the four times reaches time.
static float BezierTime(float x0, float x1, float x2, float x3, float time, float *t0, float *t1) {
	float t = 0.5f;
	// Halves the interval from t0 to t1 until the curve's time is within 0.0001 of the one sought.
	// This expects times that rise along the curve. For times 0, 1, 2, 3 and a sought time of 1 it
	// tries 0.5, 0.25, 0.375 and so on towards 1/3.
	for (int i = 0; i < MAX_BEZ2_HALVINGS; i++) {
		t = *t0 + (*t1 - *t0) * 0.5f;
		const float v = Bezier(x0, x1, x2, x3, t);
		if (fabsf(time - v) > 0.0001f) {
			if (v > time) {
				*t1 = t;
			} else {
				*t0 = t;
			}
		} else {
			break;
		}
	}
	return t;
}

// The curve is given as times and values over a common parameter, so the parameter is first found
// from the time and then used for the value.
static float Bez2(lwKey *key0, lwKey *key1, float time) {
	// The segment is chosen by key1's shape, so key0 can be of another one. Its control point is
	// then placed a third of the way along: 1 for keys at times 0 and 3.
	const float x = key0->shape == ID('B', 'E', 'Z', '2') ? key0->time + key0->param[2]
														  : key0->time + (key1->time - key0->time) / 3.0f;
	float t0 = 0.0f, t1 = 1.0f;
	// A key's param[0] and param[1] place the control point before it, and param[2] and param[3]
	// the one after it, each as an offset in time and value.
	const float t = BezierTime(key0->time, x, key1->time + key1->param[0], key1->time, time, &t0, &t1);
	const float y = key0->shape == ID('B', 'E', 'Z', '2') ? key0->value + key0->param[3]
														  : key0->value + key0->param[1] / 3.0f;
	return Bezier(key0->value, y, key1->param[1] + key1->value, key1->value, t);
}

// The tangent with which the curve leaves key0, by key0's own shape, expressed as the change in
// value over the whole segment up to key1. Shapes not listed here give 0.
static float Outgoing(lwKey *key0, lwKey *key1) {
	float out = 0.0f;
	switch (key0->shape) {
	case ID('T', 'C', 'B', ' '): {
		// With tension, continuity and bias all 0, a and b are both 1, and the tangent is drawn
		// evenly from the steps before and after the key.
		const float a = (1.0f - key0->tension) * (1.0f + key0->continuity) * (1.0f + key0->bias);
		const float b = (1.0f - key0->tension) * (1.0f - key0->continuity) * (1.0f - key0->bias);
		const float d = key1->value - key0->value;
		if (key0->prev) {
			const float t = (key1->time - key0->time) / (key1->time - key0->prev->time);
			out = t * (a * (key0->value - key0->prev->value) + b * d);
		} else {
			out = b * d;
		}
		break;
	}
	case ID('L', 'I', 'N', 'E'): {
		const float d = key1->value - key0->value;
		if (key0->prev) {
			// The segment's share of the time from the previous key to the next. For keys (0, 0),
			// (1, 2) and (3, 8) as time and value, it is 2/3 and the tangent 2/3 * (2 + 6), about
			// 5.33.
			const float t = (key1->time - key0->time) / (key1->time - key0->prev->time);
			out = t * (key0->value - key0->prev->value + d);
		} else {
			out = d;
		}
		break;
	}
	case ID('B', 'E', 'Z', 'I'):
	case ID('H', 'E', 'R', 'M'):
		out = key0->param[1];
		if (key0->prev) {
			out *= (key1->time - key0->time) / (key1->time - key0->prev->time);
		}
		break;
	case ID('B', 'E', 'Z', '2'):
		// The slope of the control handle times the segment's length: an offset of 0.5 in time and
		// 1 in value over a segment of 2 gives 4.
		out = key0->param[3] * (key1->time - key0->time);
		if (fabsf(key0->param[2]) > 1e-5f) {
			out /= key0->param[2];
		} else {
			// A handle with almost no extent in time would divide by nearly zero. The factor
			// equals 1 / 1e-5, so it joins up with the branch above at the threshold.
			out *= 1e5f;
		}
		break;
	default:
		break;
	}
	return out;
}

// The mirror of Outgoing: the tangent with which the curve arrives at key1, by key1's shape,
// looking at the key after it instead of the one before key0.
static float Incoming(lwKey *key0, lwKey *key1) {
	float in = 0.0f;
	switch (key1->shape) {
	case ID('T', 'C', 'B', ' '): {
		// The signs of continuity are the reverse of those in Outgoing, so a value other than 0
		// makes the arriving and leaving tangents of a key differ.
		const float a = (1.0f - key1->tension) * (1.0f - key1->continuity) * (1.0f + key1->bias);
		const float b = (1.0f - key1->tension) * (1.0f + key1->continuity) * (1.0f - key1->bias);
		const float d = key1->value - key0->value;
		if (key1->next) {
			const float t = (key1->time - key0->time) / (key1->next->time - key0->time);
			in = t * (b * (key1->next->value - key1->value) + a * d);
		} else {
			in = a * d;
		}
		break;
	}
	case ID('L', 'I', 'N', 'E'): {
		const float d = key1->value - key0->value;
		if (key1->next) {
			// For keys (0, 0), (1, 2) and (3, 8) the share is 1/3, so the tangent arriving at the
			// middle key is 1/3 * (6 + 2), about 2.67.
			const float t = (key1->time - key0->time) / (key1->next->time - key0->time);
			in = t * (key1->next->value - key1->value + d);
		} else {
			in = d;
		}
		break;
	}
	case ID('B', 'E', 'Z', 'I'):
	case ID('H', 'E', 'R', 'M'):
		in = key1->param[0];
		if (key1->next) {
			in *= (key1->time - key0->time) / (key1->next->time - key0->time);
		}
		break;
	case ID('B', 'E', 'Z', '2'):
		in = key1->param[1] * (key1->time - key0->time);
		if (fabsf(key1->param[0]) > 1e-5f) {
			in /= key1->param[0];
		} else {
			in *= 1e5f;
		}
		break;
	default:
		break;
	}
	return in;
}

// A time before the first key or after the last, by the behaviour there: true with the value,
// or false with the time mapped into the keys' range and the offset to add.
static bool Outside(int behavior, lwKey *skey, lwKey *ekey, lwKey *end, float &time, float &offset, float &value) {
	int noff;
	// Needs at least two keys, because the linear case uses skey->next and ekey->prev;
	// evalEnvelope returns before this for fewer.
	switch (behavior) {
	case BEH_RESET:
		value = 0.0f;
		return true;
	case BEH_REPEAT:
		time = Range(time, skey->time, ekey->time, nullptr);
		return false;
	case BEH_OSCILLATE:
		time = Range(time, skey->time, ekey->time, &noff);
		// Odd ranges run backwards as the range's length less the mapped time; keys that
		// start after time 0 are then read outside their range.
		if (noff % 2) {
			time = ekey->time - skey->time - time;
		}
		return false;
	case BEH_OFFSET:
		time = Range(time, skey->time, ekey->time, &noff);
		// Each range moved adds the envelope's whole rise. With keys (0, 0) and (2, 10), time 5
		// becomes 1 with 2 ranges, so 20 is added to the value at 1.
		offset = noff * (ekey->value - skey->value);
		return false;
	case BEH_LINEAR:
		// The end key tells the side. Dividing the tangent by the segment's length gives the
		// slope: linear keys (0, 0) and (2, 10) give 5, so time -1 yields -5.
		if (end == skey) {
			value = skey->value + (time - skey->time) * Outgoing(skey, skey->next) / (skey->next->time - skey->time);
		} else {
			value = ekey->value + (time - ekey->time) * Incoming(ekey->prev, ekey) / (ekey->time - ekey->prev->time);
		}
		return true;
	default:
		// Constant, and behaviours this reader does not know, hold the end key's value.
		value = end->value;
		return true;
	}
}

// Brings the time into the keys' range, finds the segment around it and interpolates there. No
// envelope or no keys gives 0, and a single key gives its value at any time, whatever the
// behaviours say.
float evalEnvelope(lwEnvelope *env, float time) {
	lwKey *skey = env ? env->key : nullptr;
	if (!skey) {
		return 0.0f;
	}
	if (!skey->next) {
		return skey->value;
	}
	lwKey *ekey = skey;
	while (ekey->next) {
		ekey = ekey->next;
	}
	float offset = 0.0f;
	// Set by Outside only when it returns true; otherwise time and offset carry its result to the
	// code below.
	float value;
	if (time < skey->time) {
		if (Outside(env->behavior[0], skey, ekey, skey, time, offset, value)) {
			return value;
		}
	} else if (time > ekey->time) {
		if (Outside(env->behavior[1], skey, ekey, ekey, time, offset, value)) {
			return value;
		}
	}

	lwKey *key0 = skey;
	// Stops at the first segment that ends at or after the time, so a time equal to a key's falls
	// in the segment that ends there. This relies on the keys being sorted.
	while (key0->next && time > key0->next->time) {
		key0 = key0->next;
	}
	lwKey *key1 = key0->next;
	// A mapped time a rounding past the last key, or a time that is no number.
	if (!key1 || time == key0->time) {
		return key0->value + offset;
	}
	// Exactly on a key its value is returned as it is, so a stepped segment takes on the new value
	// at the key itself.
	if (time == key1->time) {
		return key1->value + offset;
	}
	// The fraction of the segment covered, from 0 to 1.
	const float t = (time - key0->time) / (key1->time - key0->time);
	// The shape of the key that ends a segment decides how the segment is interpolated.
	switch (key1->shape) {
	case ID('T', 'C', 'B', ' '):
	case ID('B', 'E', 'Z', 'I'):
	case ID('H', 'E', 'R', 'M'): {
		// Outgoing goes by key0's shape, not key1's, so neighbouring keys of different shapes
		// still each supply their own tangent.
		const float out = Outgoing(key0, key1);
		const float in = Incoming(key0, key1);
		float h1, h2, h3, h4;
		Hermite(t, &h1, &h2, &h3, &h4);
		return h1 * key0->value + h2 * key1->value + h3 * out + h4 * in + offset;
	}
	case ID('B', 'E', 'Z', '2'):
		return Bez2(key0, key1, time) + offset;
	case ID('L', 'I', 'N', 'E'):
		return key0->value + t * (key1->value - key0->value) + offset;
	case ID('S', 'T', 'E', 'P'):
		// Holds the earlier key's value over the whole segment up to key1.
		return key0->value + offset;
	default:
		return offset;
	}
}
