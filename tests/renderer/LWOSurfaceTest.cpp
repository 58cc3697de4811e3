// LightWave surfaces, textures, shaders and clips: every LWO2 sub-chunk and block kind, the
// old format's surfaces with their texture texts, sequences and velocities, and the
// failures that drop a record.

#include <cmath>

#include "tests/renderer/LWOTestSupport.h"

namespace {

using namespace lwotest;

// Runs the LightWave record readers over byte strings built in the test and checks what lands in
// each field. Most tests join sub-chunks with the helpers of lwotest, read the result as a single
// record through a memory file, compare the fields, then free the record themselves. New-format
// surfaces go through lwGetSurface, clips through lwGetClip, and old-format surfaces through
// lwGetSurface5 or a whole object loaded from a fixture. The failure cases expect a null pointer,
// so they leave nothing to free. The byte order and padding all come from the helpers, so a
// record's size is the length of its string.
class LWOSurface : public zxLWOTest {
protected:
	// Reads a record by its reader over a memory file holding just its bytes.
	template <typename Reader>
	static auto Read(const std::string &bytes, Reader read) {
		// The memory file keeps its own copy of the bytes and dies when Read returns. The callers
		// look at names and data after that, so a record must own its strings and not point into
		// the file.
		memFile_t m(bytes);
		// The readers count the bytes they take in a global, so it is zeroed before each record.
		// Several tests read many records in a row, and a count left by the last one would upset
		// the size checks of the next.
		set_flen(0);
		return read(&m.file, static_cast<int>(bytes.size()));
	}
	static lwSurface *Surface(const std::string &subchunks) {
		// A new-format surface opens with two strings, its name and its source name, before any
		// sub-chunk. S0 pads both to even lengths (6 and 8 bytes here), so the sub-chunks begin at
		// offset 14.
		return Read(S0("surf") + S0("source") + subchunks, lwGetSurface);
	}
};

TEST_F(LWOSurface, DefaultsAreTheDocumentedOnes) {
	lwSurface *s = lwDefaultSurface();
	ASSERT_NE(s, nullptr);
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(s->color.rgb[i], 0.78431f, 1e-6);
	}
	EXPECT_FLOAT_EQ(s->diffuse.val, 1.0f);
	EXPECT_FLOAT_EQ(s->glossiness.val, 0.4f);
	EXPECT_FLOAT_EQ(s->eta.val, 1.0f);
	EXPECT_FLOAT_EQ(s->bump.val, 1.0f);
	EXPECT_EQ(s->sideflags, 1);
	EXPECT_FLOAT_EQ(s->smooth, 0.0f);
	EXPECT_FLOAT_EQ(s->specularity.val, 0.0f);
	EXPECT_EQ(s->name, nullptr);
	lwFreeSurface(s);
	// Freeing null must be harmless; the check is only that the call returns.
	lwFreeSurface(nullptr);
}

TEST_F(LWOSurface, EverySurfaceSubChunkReachesItsField) {
	const std::string ev = VX(3);
	// The floats differ from one sub-chunk to the next, 0.5 in LUMI and LINE aside, so a value
	// stored in the wrong field shows up. ZZZZ is a kind the reader does not know: it has to be
	// stepped over by its size without failing the surface.
	lwSurface *s = Surface(
		Sub("COLR", F4s({ 0.1f, 0.2f, 0.3f }) + VX(7)) + Sub("LUMI", F4(0.5f) + ev) + Sub("DIFF", F4(0.6f) + ev) +
		Sub("SPEC", F4(0.7f) + ev) + Sub("GLOS", F4(0.8f) + ev) + Sub("REFL", F4(0.9f) + ev) + Sub("TRAN", F4(0.25f) + ev) +
		Sub("RFOP", U2(2)) + Sub("TROP", U2(3)) + Sub("RIMG", VX(4)) + Sub("TIMG", VX(5)) + Sub("RSAN", F4(1.25f)) +
		Sub("RIND", F4(1.33f) + ev) + Sub("TRNL", F4(0.125f) + ev) + Sub("BUMP", F4(2.0f) + ev) + Sub("SMAN", F4(1.1f)) +
		Sub("SIDE", U2(3)) + Sub("CLRH", F4(0.11f) + ev) + Sub("CLRF", F4(0.12f) + ev) + Sub("ADTR", F4(0.13f) + ev) +
		Sub("SHRP", F4(0.14f) + ev) + Sub("GVAL", F4(0.15f) + ev) + Sub("AVAL", F4(0.16f)) +
		Sub("ALPH", U2(1) + F4(0.17f)) + Sub("LINE", U2(4) + F4(0.5f) + VX(6)) + Sub("ZZZZ", "skipped"));
	ASSERT_NE(s, nullptr);
	EXPECT_STREQ(s->name, "surf");
	EXPECT_STREQ(s->srcname, "source");
	const struct {
		const char *what;
		float got, want;
	} values[] = {
		{ "color r", s->color.rgb[0], 0.1f }, { "color b", s->color.rgb[2], 0.3f },
		{ "luminosity", s->luminosity.val, 0.5f }, { "diffuse", s->diffuse.val, 0.6f },
		{ "specularity", s->specularity.val, 0.7f }, { "glossiness", s->glossiness.val, 0.8f },
		{ "reflection", s->reflection.val.val, 0.9f }, { "transparency", s->transparency.val.val, 0.25f },
		{ "seam angle", s->reflection.seam_angle, 1.25f }, { "eta", s->eta.val, 1.33f },
		{ "translucency", s->translucency.val, 0.125f }, { "bump", s->bump.val, 2.0f }, { "smooth", s->smooth, 1.1f },
		{ "hilite", s->color_hilite.val, 0.11f }, { "filter", s->color_filter.val, 0.12f },
		{ "add trans", s->add_trans.val, 0.13f }, { "sharp", s->dif_sharp.val, 0.14f }, { "glow", s->glow.val, 0.15f },
		{ "alpha", s->alpha, 0.17f }, { "line size", s->line.size.val, 0.5f },
	};
	for (const auto &v : values) {
		// All rows fail on this same line, so the label is what tells which field was wrong.
		EXPECT_FLOAT_EQ(v.got, v.want) << v.what;
	}
	// COLR alone carries envelope 7 while the plain float parameters carry 3, which shows that
	// each index is read from its own sub-chunk.
	EXPECT_EQ(s->color.eindex, 7);
	EXPECT_EQ(s->bump.eindex, 3);
	EXPECT_EQ(s->glow.eindex, 3);
	EXPECT_EQ(s->reflection.options, 2);
	EXPECT_EQ(s->transparency.options, 3);
	EXPECT_EQ(s->reflection.cindex, 4);
	EXPECT_EQ(s->transparency.cindex, 5);
	EXPECT_EQ(s->sideflags, 3);
	EXPECT_EQ(s->alpha_mode, 1);
	// No byte of the sub-chunk holds this value: the presence of LINE turns lines on. The flags
	// are 4 here and 9 below, and both give 1, so it is not taken from the low flag bit.
	EXPECT_EQ(s->line.enabled, 1);
	EXPECT_EQ(s->line.flags, 4);
	EXPECT_EQ(s->line.size.eindex, 6);
	lwFreeSurface(s);

	// A line sub-chunk of 2 bytes holds the flags only.
	s = Surface(Sub("LINE", U2(9)));
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->line.enabled, 1);
	EXPECT_EQ(s->line.flags, 9);
	EXPECT_FLOAT_EQ(s->line.size.val, 0.0f);
	lwFreeSurface(s);
}

// Builds a BLOK sub-chunk: the four-letter type, a 2-byte header size, the header, then the body.
// The size counts the ordinal string and the header's sub-chunks but not itself. With ordinal
// "\x80" (2 bytes padded) and a CHAN of 4 letters (10 bytes) it is 12.
std::string Block(const char *type, const std::string &ord, const std::string &headerSubs, const std::string &body) {
	const std::string header = S0(ord) + headerSubs;
	return Sub("BLOK", std::string(type, 4) + U2(static_cast<int>(header.size())) + header + body);
}

TEST_F(LWOSurface, BlocksBecomeTexturesSortedByOrdAndShaders) {
	const std::string tmap = Sub("TMAP", Sub("SIZE", F4s({ 2, 3, 4 }) + VX(1)) + Sub("CNTR", F4s({ 5, 6, 7 }) + VX(0)) +
											 Sub("ROTA", F4s({ 8, 9, 10 }) + VX(0)) + Sub("FALL", U2(2) + F4s({ 1, 1, 1 }) + VX(0)) +
											 Sub("OREF", S0("ref")) + Sub("CSYS", U2(1)));
	const std::string imap =
		tmap + Sub("PROJ", U2(2)) + Sub("VMAP", S0("uv")) + Sub("AXIS", U2(1)) + Sub("IMAG", VX(3)) + Sub("WRAP", U2(1) + U2(2)) +
		Sub("WRPW", F4(1.5f) + VX(0)) + Sub("WRPH", F4(2.5f) + VX(0)) + Sub("AAST", U2(1) + F4(0.75f)) + Sub("PIXB", U2(1)) +
		Sub("STCK", F4(0.5f) + VX(0)) + Sub("TAMP", F4(3.0f) + VX(0));
	// These go into the block header and describe the texture as a whole. AXIS occurs here with 2
	// and in the image map body with 1, and the two must end up in different fields.
	const std::string opac = Sub("CHAN", "COLR") + Sub("OPAC", U2(1) + F4(0.5f) + VX(2)) + Sub("ENAB", U2(0)) +
							 Sub("NEGA", U2(1)) + Sub("AXIS", U2(2));
	// VALU gives two of the three values, so the last must keep its zero. In FUNC the bytes after
	// the padded name are the plugin's raw data.
	const std::string proc = Sub("AXIS", U2(2)) + Sub("VALU", F4s({ 0.1f, 0.2f })) + Sub("FUNC", S0("Turbulence") + "DATA");
	// FKEY is a run of five floats per key, the position and then four colour components. These
	// ten make key 0 at 0 with colour 1,0,0,1 and key 1 at 1 with colour 0,1,0,1. IKEY has one
	// 2-byte number per key.
	const std::string grad = Sub("PNAM", S0("Slope")) + Sub("INAM", S0("item")) + Sub("GRST", F4(-1)) + Sub("GREN", F4(2)) +
							 Sub("GRPT", U2(1)) + Sub("FKEY", F4s({ 0, 1, 0, 0, 1, 1, 0, 1, 0, 1 })) + Sub("IKEY", U2(7) + U2(8));
	// Written out by hand, with the same layout as Block. The header size is the ordinal's 2 bytes
	// plus 8 for ENAB (4 of id, 2 of size, 2 of data); FUNC lies after the header.
	const std::string shader = std::string("SHDR") + U2(static_cast<int>(S0("\x80").size() + 8)) + S0("\x80") +
							   Sub("ENAB", U2(1)) + Sub("FUNC", S0("Shader") + "xy");
	// The colour blocks come in the file as 0x90 then 0x80, the reverse of their ordinals, so the
	// list is right only if the reader sorts it. The unknown block type WHAT must be passed over
	// without failing the surface.
	lwSurface *s = Surface(Block("IMAP", "\x90", opac, imap) + Block("PROC", "\x80", Sub("CHAN", "COLR"), proc) +
						   Block("GRAD", "\x85", Sub("CHAN", "DIFF"), grad) + Block("IMAP", "\x70", Sub("CHAN", "XXXX"), "") +
						   Sub("BLOK", shader) + Block("WHAT", "\x10", "", ""));
	ASSERT_NE(s, nullptr);

	// Colour textures by ord: the procedural (0x80) before the image map (0x90).
	const lwTexture *first = s->color.tex;
	ASSERT_NE(first, nullptr);
	ASSERT_NE(first->next, nullptr);
	EXPECT_EQ(first->next->next, nullptr) << "the texture of an unknown channel is dropped";
	EXPECT_EQ(first->type, Id("PROC"));
	EXPECT_EQ(first->next->prev, first);
	const lwProcedural &p = first->param.proc;
	EXPECT_EQ(p.axis, 2);
	EXPECT_FLOAT_EQ(p.value[1], 0.2f);
	EXPECT_FLOAT_EQ(p.value[2], 0.0f);
	EXPECT_STREQ(p.name, "Turbulence");
	EXPECT_EQ(memcmp(p.data, "DATA", 4), 0);
	EXPECT_FLOAT_EQ(first->tmap.size.val[2], 1.0f) << "a new texture's size";
	// The procedural has no ENAB, so this is the default; the image map below turns it off
	// explicitly.
	EXPECT_EQ(first->enabled, 1);

	const lwTexture *im = first->next;
	EXPECT_EQ(im->type, Id("IMAP"));
	EXPECT_EQ(im->chan, Id("COLR"));
	EXPECT_EQ(im->opac_type, 1);
	EXPECT_FLOAT_EQ(im->opacity.val, 0.5f);
	EXPECT_EQ(im->opacity.eindex, 2);
	EXPECT_EQ(im->enabled, 0);
	EXPECT_EQ(im->negative, 1);
	EXPECT_EQ(im->axis, 2);
	EXPECT_FLOAT_EQ(im->tmap.size.val[0], 2);
	EXPECT_EQ(im->tmap.size.eindex, 1);
	EXPECT_FLOAT_EQ(im->tmap.center.val[2], 7);
	EXPECT_FLOAT_EQ(im->tmap.rotate.val[1], 9);
	EXPECT_EQ(im->tmap.fall_type, 2);
	EXPECT_STREQ(im->tmap.ref_object, "ref");
	EXPECT_EQ(im->tmap.coord_sys, 1);
	const lwImageMap &m = im->param.imap;
	EXPECT_EQ(m.projection, 2);
	EXPECT_STREQ(m.vmap_name, "uv");
	EXPECT_EQ(m.axis, 1);
	EXPECT_EQ(m.cindex, 3);
	EXPECT_EQ(m.wrapw_type, 1);
	EXPECT_EQ(m.wraph_type, 2);
	EXPECT_FLOAT_EQ(m.wrapw.val, 1.5f);
	EXPECT_FLOAT_EQ(m.wraph.val, 2.5f);
	EXPECT_EQ(m.aas_flags, 1);
	EXPECT_FLOAT_EQ(m.aa_strength, 0.75f);
	EXPECT_EQ(m.pblend, 1);
	EXPECT_FLOAT_EQ(m.stck.val, 0.5f);
	EXPECT_FLOAT_EQ(m.amplitude.val, 3.0f);

	ASSERT_NE(s->diffuse.tex, nullptr);
	const lwGradient &g = s->diffuse.tex->param.grad;
	EXPECT_STREQ(g.paramname, "Slope");
	EXPECT_STREQ(g.itemname, "item");
	EXPECT_FLOAT_EQ(g.start, -1);
	EXPECT_FLOAT_EQ(g.end, 2);
	EXPECT_EQ(g.repeat, 1);
	EXPECT_FLOAT_EQ(g.key[1].value, 1);
	EXPECT_FLOAT_EQ(g.key[0].rgba[0], 1);
	EXPECT_FLOAT_EQ(g.key[1].rgba[1], 1);
	EXPECT_FLOAT_EQ(g.key[1].rgba[2], 0);
	EXPECT_EQ(g.ikey[1], 8);

	ASSERT_EQ(s->nshaders, 1);
	EXPECT_STREQ(s->shader->ord, "\x80");
	EXPECT_EQ(s->shader->flags, 1);
	EXPECT_STREQ(s->shader->name, "Shader");
	EXPECT_EQ(memcmp(s->shader->data, "xy", 2), 0);
	lwFreeSurface(s);
}

TEST_F(LWOSurface, ABrokenSubChunkDropsTheSurface) {
	// The second and third cases start with a good SMAN, so the failure comes when the surface is
	// already partly filled. The block in the fourth claims a 40-byte header with only 2 bytes
	// left.
	const std::string cases[] = {
		Sub("COLR", F4(1)),                          // read past its size
		Sub("SMAN", F4(1)) + "SIDE" + U2(2),         // a sub-chunk whose data is missing
		Sub("SMAN", F4(1)) + "SID",                  // a short header
		Sub("BLOK", "IMAP" + U2(40) + S0("x")),      // a block header past the block
		Sub("BLOK", "IM"),                           // a block without its type
	};
	for (const std::string &c : cases) {
		// The loop variable has to stay a reference: the index in the message is its address less
		// the start of the array, which a copy would make meaningless.
		EXPECT_EQ(Surface(c), nullptr) << &c - cases;
	}
}

TEST_F(LWOSurface, ClipsReadEverySourceAndOption) {
	// Ids are copied as exactly four characters, hence the blank in "HUE "; without it the
	// string's terminating zero would become part of the id. The frame rate is the third float of
	// TIME.
	const std::string options = Sub("TIME", F4s({ 1, 2, 24 })) + Sub("CONT", F4(0.5f) + VX(0)) + Sub("BRIT", F4(0.6f) + VX(0)) +
								Sub("SATR", F4(0.7f) + VX(0)) + Sub("HUE ", F4(0.8f) + VX(1)) + Sub("GAMM", F4(2.2f) + VX(0)) +
								Sub("NEGA", U2(1)) + Sub("IFLT", S0("blur") + U2(3) + "ab") + Sub("PFLT", S0("post") + U2(0));
	// A clip is a 4-byte index, one source sub-chunk, then the options. The offset is signed:
	// U2(-2) writes FF FE, which must come back as -2 and not 65534.
	lwClip *c = Read(U4(5) + Sub("ISEQ", U1(3) + U1(1) + U2(-2) + U2(1) + U2(30) + S0("frames/f") + S0(".tga")) + options,
					 lwGetClip);
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->index, 5);
	EXPECT_EQ(c->type, Id("ISEQ"));
	EXPECT_EQ(c->source.seq.digits, 3);
	EXPECT_EQ(c->source.seq.flags, 1);
	EXPECT_EQ(c->source.seq.offset, -2);
	EXPECT_EQ(c->source.seq.start, 1);
	EXPECT_EQ(c->source.seq.end, 30);
	EXPECT_STREQ(c->source.seq.prefix, "frames/f");
	EXPECT_STREQ(c->source.seq.suffix, ".tga");
	EXPECT_FLOAT_EQ(c->frame_rate, 24);
	EXPECT_FLOAT_EQ(c->contrast.val, 0.5f);
	EXPECT_FLOAT_EQ(c->hue.val, 0.8f);
	EXPECT_EQ(c->hue.eindex, 1);
	EXPECT_FLOAT_EQ(c->gamma.val, 2.2f);
	EXPECT_EQ(c->negative, 1);
	ASSERT_EQ(c->nifilters, 1);
	EXPECT_STREQ(c->ifilter->name, "blur");
	EXPECT_EQ(c->ifilter->flags, 3);
	EXPECT_EQ(memcmp(c->ifilter->data, "ab", 2), 0);
	EXPECT_EQ(c->npfilters, 1);
	EXPECT_EQ(lwFindClip(c, 5), c);
	EXPECT_EQ(lwFindClip(c, 4), nullptr);
	lwFreeClip(c);

	const struct {
		std::string source;
		const char *type;
	} sources[] = {
		{ Sub("STIL", S0("images/a.tga")), "STIL" },
		{ Sub("ANIM", S0("a.avi") + S0("server") + "raw"), "ANIM" },
		{ Sub("XREF", U4(2) + S0("other")), "XREF" },
		{ Sub("STCC", U2(1) + U2(9) + S0("cycle")), "STCC" },
	};
	for (const auto &s : sources) {
		c = Read(U4(1) + s.source, lwGetClip);
		ASSERT_NE(c, nullptr) << s.type;
		EXPECT_EQ(c->type, Id(s.type));
		// None of these records has a BRIT option, so the value must come from the clip's
		// defaults.
		EXPECT_FLOAT_EQ(c->brightness.val, 1.0f) << "the clip defaults";
		lwFreeClip(c);
	}
	// Each source kind keeps its values in its own member of source, which the table above cannot
	// name, so those fields are checked one kind at a time.
	c = Read(U4(1) + Sub("STIL", S0("a")), lwGetClip);
	EXPECT_STREQ(c->source.still.name, "a");
	lwFreeClip(c);
	c = Read(U4(1) + Sub("XREF", U4(2) + S0("other")), lwGetClip);
	EXPECT_EQ(c->source.xref.index, 2);
	EXPECT_STREQ(c->source.xref.string, "other");
	lwFreeClip(c);
	c = Read(U4(1) + Sub("STCC", U2(1) + U2(9) + S0("cycle")), lwGetClip);
	EXPECT_EQ(c->source.cycle.hi, 9);
	EXPECT_STREQ(c->source.cycle.name, "cycle");
	lwFreeClip(c);

	EXPECT_EQ(Read(U4(1) + Sub("STIL", S0("a")) + Sub("TIME", F4(1)), lwGetClip), nullptr) << "a time read past its size";
}

TEST_F(LWOSurface, OldSurfacesReadTheirTextsFlagsAndScaledValues) {
	lwObject *obj = Load(Fixture("old.lwo"));
	ASSERT_NE(obj, nullptr);
	const lwSurface *a = obj->surf;
	ASSERT_NE(a, nullptr);
	EXPECT_STREQ(a->name, "old_a");
	EXPECT_FLOAT_EQ(a->color.rgb[0], 1.0f);
	EXPECT_FLOAT_EQ(a->color.rgb[1], 128 / 255.0f);
	EXPECT_FLOAT_EQ(a->smooth, 1.56207f);
	EXPECT_EQ(a->sideflags, 3);
	EXPECT_FLOAT_EQ(a->diffuse.val, 0.5f);
	EXPECT_NEAR(a->glossiness.val, 0.3333f, 1e-4);

	const lwTexture *t = a->color.tex;
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->type, Id("IMAP"));
	EXPECT_EQ(t->param.imap.projection, 0);
	EXPECT_FLOAT_EQ(t->param.imap.aa_strength, 1.0f);
	EXPECT_FLOAT_EQ(t->param.imap.amplitude.val, 1.0f);
	EXPECT_EQ(t->axis, 2);
	// The old format fills both axis fields with the same value, whereas a new-format block can
	// set them apart.
	EXPECT_EQ(t->param.imap.axis, 2);
	EXPECT_EQ(t->negative, 1);
	EXPECT_FLOAT_EQ(t->tmap.size.val[2], 4);
	EXPECT_FLOAT_EQ(t->tmap.center.val[2], -1);

	// The sequence clip: the text before the blank and the word.
	ASSERT_EQ(obj->nclips, 1);
	// Clips made while reading old surfaces are numbered from 1, so the first has index 1.
	EXPECT_EQ(t->param.imap.cindex, 1);
	EXPECT_EQ(obj->clip->type, Id("ISEQ"));
	EXPECT_STREQ(obj->clip->source.seq.prefix, "images/old");
	EXPECT_EQ(obj->clip->source.seq.digits, 3);

	// The velocity: three linear envelopes from the centre, 30 velocities apart.
	ASSERT_EQ(obj->nenvs, 3);
	// The centre stores just the first index; Y and Z use the two that follow, so the three
	// envelopes must be numbered in a row.
	EXPECT_EQ(t->tmap.center.eindex, 1);
	// For X the second key is 1 + 30 * 0.5 = 16 and the value halfway is 8.5; for Z they are -31
	// and -16. Y does not move, so both its keys are 0.
	const float centre[3] = { 1, 0, -1 }, velocity[3] = { 0.5f, 0, -1 };
	const char *names[3] = { "Position.X", "Position.Y", "Position.Z" };
	int axis = 0;
	// The axis indexes arrays of three, so the loop relies on the count checked above matching the
	// list.
	for (lwEnvelope *e = obj->env; e; e = e->next, axis++) {
		EXPECT_EQ(e->index, axis + 1);
		EXPECT_EQ(e->type, 0x301 + axis);
		EXPECT_STREQ(e->name, names[axis]);
		// Linear behaviour at both ends carries the motion on at the same speed before the first
		// key and after the second.
		EXPECT_EQ(e->behavior[0], BEH_LINEAR);
		EXPECT_EQ(e->behavior[1], BEH_LINEAR);
		ASSERT_EQ(e->nkeys, 2);
		EXPECT_FLOAT_EQ(e->key->value, centre[axis]);
		EXPECT_FLOAT_EQ(e->key->next->time, 1.0f);
		EXPECT_FLOAT_EQ(e->key->next->value, centre[axis] + 30 * velocity[axis]);
		// A key's shape describes the span that ends at it, so the second key is the one that
		// matters.
		EXPECT_EQ(e->key->next->shape, Id("LINE"));
		EXPECT_FLOAT_EQ(evalEnvelope(e, 0.5f), centre[axis] + 15 * velocity[axis]);
	}

	// A text without "Image Map" is a procedural named by the whole text.
	const lwSurface *b = a->next;
	ASSERT_NE(b, nullptr);
	ASSERT_NE(b->diffuse.tex, nullptr);
	EXPECT_EQ(b->diffuse.tex->type, Id("PROC"));
	EXPECT_STREQ(b->diffuse.tex->param.proc.name, "Fractal Noise");
	EXPECT_FLOAT_EQ(b->diffuse.tex->param.proc.value[0], 0.25f) << "TVAL after TCLR";
	// TCLR fills all three values and TVAL then replaces only the first, so the third still holds
	// the colour.
	EXPECT_FLOAT_EQ(b->diffuse.tex->param.proc.value[2], 1.0f);
	lwFreeObject(obj);
}

TEST_F(LWOSurface, OldSurfaceSubChunksCoverProjectionsShadersAndMissingTextures) {
	// The old reader adds the clips it makes to this object, which therefore outlives the single
	// reads and gathers their clips.
	lwObject obj = {};
	// Like Read, but the old reader also takes the object, and an old surface starts with one name
	// only, with no source name.
	const auto read5 = [&](const std::string &subs) {
		const std::string bytes = S0("s") + subs;
		memFile_t m(bytes);
		set_flen(0);
		return lwGetSurface5(&m.file, static_cast<int>(bytes.size()), &obj);
	};
	const struct {
		const char *text;
		int projection;
	} projections[] = { { "Cylindrical Image Map", 1 }, { "Spherical Image Map", 2 }, { "Cubic Image Map", 3 },
						{ "Front Projection Image Map", 4 }, { "Image Map", 0 } };
	for (const auto &p : projections) {
		// BTEX creates the texture on the bump channel, and the sub-chunks after it apply to that
		// latest texture, so BTEX has to come first.
		lwSurface *s = read5(Sub("BTEX", p.text) + Sub("TAMP", F4(2)) + Sub("TFP0", F4(3)) + Sub("TAAS", F4(0.5f)));
		ASSERT_NE(s, nullptr) << p.text;
		ASSERT_NE(s->bump.tex, nullptr);
		EXPECT_EQ(s->bump.tex->param.imap.projection, p.projection) << p.text;
		EXPECT_FLOAT_EQ(s->bump.tex->param.imap.amplitude.val, 2);
		EXPECT_FLOAT_EQ(s->bump.tex->param.imap.wrapw.val, 3);
		EXPECT_FLOAT_EQ(s->bump.tex->param.imap.aa_strength, 0.5f);
		lwFreeSurface(s);
	}
	// Texture sub-chunks before any texture change nothing; values in 1/256.
	lwSurface *s = read5(Sub("TSIZ", F4s({ 1, 2, 3 })) + Sub("TFLG", U2(2)) + Sub("TIMG", S0("x")) + Sub("TREF", "obj") +
						 Sub("LUMI", U2(64)) + Sub("SPEC", U2(-128)) + Sub("VDIF", F4(0.3f)) + Sub("RIMG", S0("env.tga")) +
						 Sub("SHDR", "plug") + Sub("SDAT", "1234") + Sub("FLAG", U2(0x8 | 0x10 | 0x80 | 0x200)));
	ASSERT_NE(s, nullptr);
	EXPECT_FLOAT_EQ(s->luminosity.val, 0.25f);
	EXPECT_FLOAT_EQ(s->specularity.val, -0.5f);
	EXPECT_FLOAT_EQ(s->diffuse.val, 0.3f);
	EXPECT_EQ(s->reflection.options, 3);
	EXPECT_EQ(s->reflection.cindex, 1);
	ASSERT_EQ(s->nshaders, 1);
	EXPECT_STREQ(s->shader->name, "plug");
	EXPECT_EQ(memcmp(s->shader->data, "1234", 4), 0);
	EXPECT_FLOAT_EQ(s->color_hilite.val, 1);
	EXPECT_FLOAT_EQ(s->color_filter.val, 1);
	EXPECT_FLOAT_EQ(s->dif_sharp.val, 0.5f);
	EXPECT_FLOAT_EQ(s->add_trans.val, 1);
	EXPECT_FLOAT_EQ(s->smooth, 0) << "no 0x4 bit";
	EXPECT_EQ(obj.nclips, 1) << "only the reflection image made a clip";
	EXPECT_STREQ(obj.clip->source.still.name, "env.tga");
	lwFreeSurface(s);
	// The clips belong to the object and survive lwFreeSurface. The object is on the stack, so
	// lwFreeObject cannot be used and the list is freed by hand. The object is not reset here, so
	// a read added after this must not make a clip.
	lwListFree(obj.clip, [](void *c) { lwFreeClip(static_cast<lwClip *>(c)); });

	EXPECT_EQ(read5(Sub("SDAT", "12")), nullptr) << "data before any shader";
	// The same failure through a whole file: one bad surface makes the load return no object.
	EXPECT_EQ(Load(Fixture("bad-sdat-first.lwo")), nullptr);
}

} // namespace
