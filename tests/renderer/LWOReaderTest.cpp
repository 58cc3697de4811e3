// The LightWave object reader: the value readers, the IFF framing and its failures, the
// layers, points, polygons, tags and vertex maps of the script's objects, and their boxes
// and normals against the script's own reading of the same bytes.

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/renderer/LWOGrid.h"
#include "tests/renderer/LWOTestSupport.h"
#include "zxlib/math/Math.h"

namespace {

using namespace lwotest;

class LWOReader : public zxLWOTest {};

enum readerKind_t { I1, U1R, I2, U2R, I4, U4R, VXR, F4R };

TEST_F(LWOReader, ValueReadersReadBigEndianValuesAndCountTheirBytes) {
	const struct {
		readerKind_t kind;
		std::string bytes;
		double value;
		int used;
	} cases[] = {
		{ I1, "\xFF", -1, 1 },
		{ U1R, "\xFF", 255, 1 },
		{ I2, "\xFF\xFE", -2, 2 },
		{ U2R, "\xFF\xFE", 65534, 2 },
		{ I4, "\xFF\xFF\xFF\xFD", -3, 4 },
		{ U4R, "\x12\x34\x56\x78", 0x12345678, 4 },
		{ VXR, "\x12\x34", 0x1234, 2 },
		{ VXR, std::string("\xFF\x01\x02\x03", 4), 0x010203, 4 },
		{ F4R, F4(1.5f), 1.5, 4 },
		{ F4R, std::string("\x00\x00\x00\x01", 4), 0, 4 },  // a denormal
		{ F4R, std::string("\x80\x7F\xFF\xFF", 4), 0, 4 },  // a negative denormal
		{ F4R, std::string("\x00\x80\x00\x00", 4), 1.17549435e-38, 4 }, // the smallest normal stays
	};
	for (const auto &c : cases) {
		const std::string bytes = c.bytes + "tail";
		memFile_t m(bytes);
		set_flen(0);
		double v = 0;
		switch (c.kind) {
		case I1: v = getI1(&m.file); break;
		case U1R: v = getU1(&m.file); break;
		case I2: v = getI2(&m.file); break;
		case U2R: v = getU2(&m.file); break;
		case I4: v = getI4(&m.file); break;
		case U4R: v = getU4(&m.file); break;
		case VXR: v = getVX(&m.file); break;
		case F4R: v = getF4(&m.file); break;
		}
		EXPECT_FLOAT_EQ(static_cast<float>(v), static_cast<float>(c.value)) << "file reader, case " << &c - cases;
		EXPECT_EQ(get_flen(), c.used) << &c - cases;
		EXPECT_EQ(m.file.Tell(), c.used) << &c - cases;

		std::string copy = bytes;
		unsigned char *bp = reinterpret_cast<unsigned char *>(&copy[0]);
		set_flen(0);
		switch (c.kind) {
		case I1: v = sgetI1(&bp); break;
		case U1R: v = sgetU1(&bp); break;
		case I2: v = sgetI2(&bp); break;
		case U2R: v = sgetU2(&bp); break;
		case I4: v = sgetI4(&bp); break;
		case U4R: v = sgetU4(&bp); break;
		case VXR: v = sgetVX(&bp); break;
		case F4R: v = sgetF4(&bp); break;
		}
		EXPECT_FLOAT_EQ(static_cast<float>(v), static_cast<float>(c.value)) << "buffer reader, case " << &c - cases;
		EXPECT_EQ(get_flen(), c.used) << &c - cases;
		EXPECT_EQ(bp - reinterpret_cast<unsigned char *>(&copy[0]), c.used) << &c - cases;
	}
}

TEST_F(LWOReader, StringsArePaddedToEvenLengthsAndEmptyOnesReadAsNull) {
	const struct {
		std::string bytes;
		const char *text;
		int used;
	} cases[] = {
		{ std::string("ab\0\0", 4), "ab", 4 },
		{ std::string("abc\0", 4), "abc", 4 },
		{ std::string("\0\0", 2), nullptr, 2 },
	};
	for (const auto &c : cases) {
		const auto expect = [&](char *s, int used, int flen, const char *reader) {
			EXPECT_EQ(used, c.used) << reader << " " << c.used;
			EXPECT_EQ(flen, c.used) << reader << " " << c.used;
			if (c.text) {
				EXPECT_STREQ(s, c.text) << reader;
			} else {
				EXPECT_EQ(s, nullptr) << reader;
			}
			Mem_Free(s);
		};
		memFile_t m(c.bytes + "next");
		set_flen(0);
		char *s = getS0(&m.file);
		expect(s, m.file.Tell(), get_flen(), "file");

		std::string copy = c.bytes + "next";
		unsigned char *bp = reinterpret_cast<unsigned char *>(&copy[0]);
		set_flen(0);
		s = sgetS0(&bp);
		expect(s, static_cast<int>(bp - reinterpret_cast<unsigned char *>(&copy[0])), get_flen(), "buffer");
	}
}

TEST_F(LWOReader, AReadPastTheEndMarksTheErrorAndLaterReadsReadNothing) {
	// A short value, an index cut after its first byte, a string without its terminator,
	// bytes and a skip past the end.
	const std::string shorts[] = { std::string("\x01", 1), std::string("\xFF\x01", 2), "abc" };
	for (int i = 0; i < 3; i++) {
		memFile_t m(shorts[i]);
		set_flen(0);
		if (i == 0) {
			EXPECT_EQ(getU2(&m.file), 0);
		} else if (i == 1) {
			EXPECT_EQ(getVX(&m.file), 0);
		} else {
			EXPECT_EQ(getS0(&m.file), nullptr);
		}
		EXPECT_EQ(get_flen(), -9999) << i;
	}
	memFile_t m(std::string("\x01\x02\x03\x04", 4));
	set_flen(0);
	EXPECT_EQ(getbytes(&m.file, 5), nullptr);
	EXPECT_EQ(get_flen(), -9999);
	EXPECT_EQ(getU1(&m.file), 0) << "nothing is read after an error";
	EXPECT_EQ(m.file.Tell(), 0);
	set_flen(0);
	skipbytes(&m.file, 5);
	EXPECT_EQ(get_flen(), -9999);
	set_flen(0);
	EXPECT_EQ(getbytes(&m.file, -1), nullptr);
	EXPECT_EQ(get_flen(), -9999);
}

TEST_F(LWOReader, HeaderFailuresSayWhereTheReadStopped) {
	const std::string lwo = Chunk("PNTS", F4s({ 0, 0, 0 }));
	const struct {
		std::string bytes;
		int failpos; // -1: left alone
	} cases[] = {
		{ Fixture("bad-short.lwo"), -1 },
		{ Fixture("bad-notlwo.lwo"), 12 },
		{ "FORX" + U4(16) + "LWO2" + lwo, 12 },
		{ "FORM" + U4(16) + "LWO3" + lwo, 12 },
		// A chunk header cut short.
		{ Form("LWO2", lwo + "PT"), 34 },
	};
	for (const auto &c : cases) {
		unsigned int failID = 7;
		int failpos = -1;
		EXPECT_EQ(Load(c.bytes, &failID, &failpos), nullptr) << &c - cases;
		EXPECT_EQ(failpos, c.failpos) << &c - cases;
	}
	unsigned int failID = 7;
	int failpos = -1;
	EXPECT_EQ(lwGetObject("models/test/missing.lwo", &failID, &failpos), nullptr);
	EXPECT_EQ(failID, 7u);
	EXPECT_EQ(failpos, -1);
}

TEST_F(LWOReader, BrokenObjectsFailWithTheChunkBeingRead) {
	const struct {
		const char *file;
		const char *failID;
	} cases[] = {
		{ "bad-overrun.lwo", "PNTS" },       // a chunk size past the file's end
		{ "bad-point-index.lwo", "SURF" },   // a polygon on a point that is not there
		{ "bad-tag-index.lwo", "SURF" },     // a tag index equal to the tag count
		{ "bad-ptag-polygon.lwo", "PTAG" },  // a tag for a polygon past the list
		{ "bad-vmap-point.lwo", "SURF" },    // a vertex-map entry past the points
		{ "bad-vmad-polygon.lwo", "SURF" },  // a per-polygon entry past the polygons
		{ "bad-span-first.lwo", "ENVL" },    // a curve before any key
		{ "bad-odd-vx.lwo", "POLS" },        // an index cut inside its polygon list
		{ "bad-subchunk-overrun.lwo", "SURF" }, // a colour read past its sub-chunk
	};
	for (const auto &c : cases) {
		unsigned int failID = 0;
		int failpos = -1;
		EXPECT_EQ(Load(Fixture(c.file), &failID, &failpos), nullptr) << c.file;
		EXPECT_EQ(failID, Id(c.failID)) << c.file;
	}
	// A chunk failure gives the file position; a post-processing one leaves it.
	int failpos = -1;
	const std::string overrun = Fixture("bad-overrun.lwo");
	EXPECT_EQ(Load(overrun, nullptr, &failpos), nullptr);
	EXPECT_EQ(failpos, static_cast<int>(overrun.find("PNTS") + 8)) << "just after the chunk's header";
	failpos = -1;
	EXPECT_EQ(Load(Fixture("bad-tag-index.lwo"), nullptr, &failpos), nullptr);
	EXPECT_EQ(failpos, -1);
}

// Expects the box, polygon normals and vertex normals of every layer to match the oracle.
void ExpectGeometryMatchesOracle(const lwObject *obj, const std::string &fixture) {
	std::vector<const lwLayer *> layers;
	for (const lwLayer *l = obj->layer; l; l = l->next) {
		layers.push_back(l);
	}
	int checked = 0;
	for (const auto &w : Oracle(fixture)) {
		if (w.empty() || w[0] == "env") {
			continue;
		}
		const size_t li = std::stoul(w[1]);
		ASSERT_LT(li, layers.size()) << fixture;
		const lwLayer *layer = layers[li];
		if (w[0] == "bbox") {
			for (int i = 0; i < 6; i++) {
				EXPECT_NEAR(layer->bbox[i], std::stof(w[2 + i]), 1e-5) << fixture << " layer " << li;
			}
		} else if (w[0] == "pol") {
			const int p = std::stoi(w[2]);
			ASSERT_LT(p, layer->polygon.count);
			for (int i = 0; i < 3; i++) {
				EXPECT_NEAR(layer->polygon.pol[p].norm[i], std::stof(w[3 + i]), 1e-4) << fixture << " polygon " << p;
			}
		} else if (w[0] == "vert") {
			const int p = std::stoi(w[2]), v = std::stoi(w[3]);
			ASSERT_LT(v, layer->polygon.pol[p].nverts);
			for (int i = 0; i < 3; i++) {
				EXPECT_NEAR(layer->polygon.pol[p].v[v].norm[i], std::stof(w[4 + i]), 1e-4)
					<< fixture << " polygon " << p << " vertex " << v;
			}
		}
		checked++;
	}
	EXPECT_GT(checked, 10) << "the oracle said nothing for " << fixture;
}

TEST_F(LWOReader, TheTwoLayerObjectReadsWhole) {
	lwObject *obj = Load(Fixture("panel.lwo"), nullptr, nullptr, 1234567);
	ASSERT_NE(obj, nullptr);
	EXPECT_EQ(obj->timeStamp, 1234567);
	EXPECT_EQ(obj->nlayers, 2);
	EXPECT_EQ(obj->nenvs, 1);
	EXPECT_EQ(obj->nclips, 1);
	ASSERT_EQ(obj->taglist.count, 2);
	EXPECT_STREQ(obj->taglist.tag[1], "models/other");

	const lwLayer *first = obj->layer;
	ASSERT_NE(first->next, nullptr);
	const lwLayer *second = first->next;
	EXPECT_STREQ(first->name, "panel");
	EXPECT_STREQ(second->name, "second");
	EXPECT_EQ(second->index, 1);
	EXPECT_FLOAT_EQ(second->pivot[0], 10.0f);
	EXPECT_EQ(first->point.count, 6);
	EXPECT_EQ(second->point.count, 3);
	EXPECT_FLOAT_EQ(first->point.pt[5].pos[1], 1.5f);

	// The odd-sized chunk before the polygons was padded: all four polygons read.
	ASSERT_EQ(first->polygon.count, 4);
	const lwPolygon &last = first->polygon.pol[3];
	EXPECT_EQ(last.type, Id("FACE"));
	EXPECT_EQ(last.nverts, 3) << "0x8003 is three vertices";
	EXPECT_EQ(last.flags, 0x8000);
	EXPECT_EQ(last.v[1].index, 5) << "the long index form";
	EXPECT_EQ(last.smoothgrp, 1);
	EXPECT_EQ(first->polygon.pol[0].flags, 0);
	EXPECT_EQ(first->polygon.pol[1].v, first->polygon.pol[0].v + 3) << "the vertices follow each other";

	// Surfaces: the one read, then a default one for the tag without a SURF chunk.
	EXPECT_EQ(obj->nsurfs, 2);
	ASSERT_NE(first->polygon.pol[0].surf, nullptr);
	EXPECT_STREQ(first->polygon.pol[0].surf->name, "models/panel");
	EXPECT_STREQ(first->polygon.pol[2].surf->name, "models/other");
	EXPECT_EQ(first->polygon.pol[2].surf, obj->surf->next);
	EXPECT_FLOAT_EQ(obj->surf->next->diffuse.val, 1.0f);
	EXPECT_EQ(second->polygon.pol[0].surf, obj->surf) << "a polygon without a tag takes tag 0";

	// Vertex maps: a TXUV on every point, and a per-polygon one on polygon 1's point 4.
	ASSERT_EQ(first->nvmaps, 2);
	const lwVMap *txuv = first->vmap;
	const lwVMap *vmad = txuv->next;
	EXPECT_EQ(txuv->type, Id("TXUV"));
	EXPECT_STREQ(txuv->name, "uv");
	EXPECT_EQ(txuv->dim, 2);
	EXPECT_EQ(txuv->nverts, 6);
	EXPECT_EQ(txuv->perpoly, 0);
	EXPECT_EQ(vmad->perpoly, 1);
	EXPECT_EQ(vmad->nverts, 1);
	EXPECT_EQ(vmad->pindex[0], 1);
	EXPECT_FLOAT_EQ(vmad->val[0][1], 0.8f);
	EXPECT_FLOAT_EQ(txuv->val[4][0], 0.5f);
	for (int i = 0; i < 6; i++) {
		ASSERT_EQ(first->point.pt[i].nvmaps, 1) << i;
		EXPECT_EQ(first->point.pt[i].vm[0].vmap, txuv);
		EXPECT_EQ(first->point.pt[i].vm[0].index, i);
	}
	// Polygon 1 is (0, 4, 3): its second vertex stands on point 4.
	const lwPolygon &p1 = first->polygon.pol[1];
	EXPECT_EQ(p1.v[0].nvmaps, 0);
	ASSERT_EQ(p1.v[1].nvmaps, 1);
	EXPECT_EQ(p1.v[1].vm[0].vmap, vmad);
	EXPECT_EQ(first->polygon.pol[0].v[2].nvmaps, 0) << "the entry names polygon 1 only";

	// The polygons of each point, in polygon order.
	ASSERT_EQ(first->point.pt[4].npols, 3);
	EXPECT_EQ(first->point.pt[4].pol[0], 0);
	EXPECT_EQ(first->point.pt[4].pol[1], 1);
	EXPECT_EQ(first->point.pt[4].pol[2], 3);

	ExpectGeometryMatchesOracle(obj, "panel.lwo");
	lwFreeObject(obj);
}

TEST_F(LWOReader, TheOldFormatReadsOneLayerWithSurfaceNumbersAndDetails) {
	lwObject *obj = Load(Fixture("old.lwo"), nullptr, nullptr, 99);
	ASSERT_NE(obj, nullptr);
	EXPECT_EQ(obj->timeStamp, 0) << "old objects keep no time";
	EXPECT_EQ(obj->nlayers, 1);
	EXPECT_EQ(obj->layer->next, nullptr);
	const lwPolygonList &pl = obj->layer->polygon;
	ASSERT_EQ(pl.count, 3) << "the detail polygon follows as an ordinary one";
	EXPECT_EQ(pl.pol[0].type, Id("FACE"));
	EXPECT_STREQ(pl.pol[0].surf->name, "old_a");
	EXPECT_STREQ(pl.pol[1].surf->name, "old_b") << "surface -2 is the second";
	EXPECT_STREQ(pl.pol[2].surf->name, "old_b");
	EXPECT_EQ(pl.pol[2].v[0].index, 1);
	EXPECT_EQ(obj->nsurfs, 2);
	ExpectGeometryMatchesOracle(obj, "old.lwo");
	lwFreeObject(obj);
}

TEST_F(LWOReader, AFormSizePastTheFileEndsTheReadAtTheFilesEnd) {
	lwObject *obj = Load(Fixture("bad-formsize.lwo"));
	ASSERT_NE(obj, nullptr);
	EXPECT_EQ(obj->nlayers, 2);
	EXPECT_EQ(obj->nsurfs, 2);
	lwFreeObject(obj);
}

TEST_F(LWOReader, SmoothingSumsOnlyNeighboursBelowTheAngleInTheSameGroup) {
	// Two triangles folded by 90 degrees along the edge (0, 1): with an angle above 90 degrees
	// the shared vertices take the normalised sum, with 0 or another group the face normals.
	const std::string pts = Chunk("PNTS", F4s({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 }));
	const std::string pols =
		Chunk("POLS", "FACE" + U2(3) + VX(0) + VX(1) + VX(2) + U2(3) + VX(1) + VX(0) + VX(3));
	const struct {
		float angle;
		int group1;
		bool summed;
	} cases[] = {
		{ 1.6f, 0, true },
		{ 1.5f, 0, false },
		{ 0.0f, 0, false },
		{ 1.6f, 1, false },
	};
	for (const auto &c : cases) {
		const std::string bytes =
			Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) + pts + pols +
							 Chunk("PTAG", "SMGP" + VX(1) + VX(c.group1)) +
							 Chunk("SURF", S0("s") + S0("") + Sub("SMAN", F4(c.angle))));
		lwObject *obj = Load(bytes);
		ASSERT_NE(obj, nullptr);
		const lwPolygon &a = obj->layer->polygon.pol[0];
		const float r = 1.0f / std::sqrt(2.0f);
		// Polygon 0 faces +z, polygon 1 faces +y; vertex 0 stands on the shared point 0,
		// vertex 2 on point 2, which only polygon 0 uses.
		EXPECT_NEAR(a.norm[2], 1.0f, 1e-6);
		EXPECT_NEAR(a.v[0].norm[1], c.summed ? r : 0.0f, 1e-5) << c.angle << " " << c.group1;
		EXPECT_NEAR(a.v[0].norm[2], c.summed ? r : 1.0f, 1e-5) << c.angle << " " << c.group1;
		EXPECT_NEAR(a.v[2].norm[2], 1.0f, 1e-5);
		lwFreeObject(obj);
	}
}

TEST_F(LWOReader, SmoothingAtAPointWhereOnlySomePolygonsAreClose) {
	// Three triangles on point 0: A faces +z, B leans 11 degrees from it, C faces +y, far from
	// both. A and B take each other's normal there; C keeps its own, whether its surface
	// smooths or not.
	const std::string pts = Chunk("PNTS", F4s({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0.2f, 0, 0, 1 }));
	const std::string pols = Chunk("POLS", "FACE" + U2(3) + VX(0) + VX(1) + VX(2) + U2(3) + VX(0) + VX(3) + VX(1) +
											   U2(3) + VX(0) + VX(4) + VX(1));
	for (const float cAngle : { 0.0f, 1.0f }) {
		const std::string bytes =
			Form("LWO2", Chunk("TAGS", S0("s") + S0("c")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) + pts +
							 pols + Chunk("PTAG", "SURF" + VX(2) + VX(1)) +
							 Chunk("SURF", S0("s") + S0("") + Sub("SMAN", F4(1.0f))) +
							 Chunk("SURF", S0("c") + S0("") + Sub("SMAN", F4(cAngle))));
		lwObject *obj = Load(bytes);
		ASSERT_NE(obj, nullptr);
		const lwPolygon *pol = obj->layer->polygon.pol;
		float sum[3];
		for (int i = 0; i < 3; i++) {
			sum[i] = pol[0].norm[i] + pol[1].norm[i];
		}
		const float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
		EXPECT_NEAR(pol[1].norm[1] / pol[1].norm[2], 0.2f, 1e-5) << "B leans as built";
		EXPECT_NEAR(pol[2].norm[1], 1.0f, 1e-6) << "C faces +y";
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(pol[0].v[0].norm[i], sum[i] / len, 1e-5) << cAngle;
			EXPECT_NEAR(pol[1].v[0].norm[i], sum[i] / len, 1e-5) << cAngle;
			EXPECT_NEAR(pol[2].v[0].norm[i], pol[2].norm[i], 1e-6) << cAngle;
			EXPECT_NEAR(pol[0].v[2].norm[i], pol[0].norm[i], 1e-6) << "point 2 is A's alone";
		}
		lwFreeObject(obj);
	}
}

TEST_F(LWOReader, SmoothingAtAPointAPolygonStandsOnTwice) {
	// Polygon A names point 0 twice (vertices 0 and 2) and faces +z; triangle B leans 17
	// degrees from it. Point 0 lists A twice, then B: A's two vertices there sum A once with
	// B, B's vertex sums every other listing, so A twice.
	const std::string bytes =
		Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) +
						 Chunk("PNTS", F4s({ 0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0.5f, 0.3f })) +
						 Chunk("POLS", "FACE" + U2(4) + VX(0) + VX(1) + VX(0) + VX(2) + U2(3) + VX(0) + VX(2) + VX(3)) +
						 Chunk("SURF", S0("s") + S0("") + Sub("SMAN", F4(1.0f))));
	lwObject *obj = Load(bytes);
	ASSERT_NE(obj, nullptr);
	const lwPolygon *pol = obj->layer->polygon.pol;
	ASSERT_EQ(obj->layer->point.pt[0].npols, 3);
	EXPECT_NEAR(pol[0].norm[2], 1.0f, 1e-6);
	EXPECT_NEAR(pol[1].norm[0] / pol[1].norm[2], 0.3f, 1e-5) << "B leans as built";
	const auto unit = [](float a, const float *x, float b, const float *y, int i) {
		float s[3];
		for (int c = 0; c < 3; c++) {
			s[c] = a * x[c] + b * y[c];
		}
		return s[i] / std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
	};
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(pol[0].v[0].norm[i], unit(1, pol[0].norm, 1, pol[1].norm, i), 1e-5) << i;
		EXPECT_NEAR(pol[0].v[2].norm[i], unit(1, pol[0].norm, 1, pol[1].norm, i), 1e-5) << i;
		EXPECT_NEAR(pol[1].v[0].norm[i], unit(2, pol[0].norm, 1, pol[1].norm, i), 1e-5) << i;
		EXPECT_NEAR(pol[0].v[1].norm[i], pol[0].norm[i], 1e-6) << "point 1 is A's alone";
	}
	lwFreeObject(obj);
}

TEST_F(LWOReader, SmoothingAtTheTipOfFansOfManyPolygons) {
	// A cone of n triangles around its tip, point 0: shallow, every pair of faces is within
	// the angle and each takes the sum of all; steep, or flat with the last rim point lifted
	// (only the last two faces far from the others), each sums its own with those within the
	// angle of it (the faces taken by dot products against the cosine); with no angle each
	// keeps its own.
	const float pi = 3.14159265f;
	const struct {
		int n;
		float height;
		float angle;
		float lift;
	} cases[] = {
		{ 3, 0.3f, 1.0f, 0 }, { 8, 0.3f, 1.0f, 0 }, { 9, 0.3f, 1.0f, 0 },  { 12, 0.3f, 1.0f, 0 },
		{ 5, 1.5f, 1.0f, 0 }, { 8, 1.5f, 1.0f, 0 }, { 12, 1.5f, 1.0f, 0 }, { 12, 0.3f, 0.0f, 0 },
		{ 6, 0.0f, 1.0f, 2 }, { 8, 0.0f, 1.0f, 2 }, { 12, 0.0f, 1.0f, 2 },
	};
	for (const auto &c : cases) {
		std::string pts = F4s({ 0, 0, c.height }), pols = "FACE";
		for (int i = 0; i < c.n; i++) {
			const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(c.n);
			pts += F4s({ std::cos(a), std::sin(a), i == c.n - 1 ? c.lift : 0.0f });
			pols += U2(3) + VX(0) + VX(1 + i) + VX(1 + (i + 1) % c.n);
		}
		const std::string bytes =
			Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) +
							 Chunk("PNTS", pts) + Chunk("POLS", pols) + Chunk("SURF", S0("s") + S0("") + Sub("SMAN", F4(c.angle))));
		lwObject *obj = Load(bytes);
		ASSERT_NE(obj, nullptr);
		const lwPolygon *pol = obj->layer->polygon.pol;
		ASSERT_EQ(obj->layer->polygon.count, c.n);
		ASSERT_EQ(obj->layer->point.pt[0].npols, c.n);
		int summedAll = 0;
		for (int g = 0; g < c.n; g++) {
			double sum[3] = { 0, 0, 0 };
			int taken = 0;
			for (int h = 0; h < c.n; h++) {
				const float *a = pol[g].norm, *b = pol[h].norm;
				if (c.angle > 0 && a[0] * b[0] + a[1] * b[1] + a[2] * b[2] >= std::cos(c.angle)) {
					for (int i = 0; i < 3; i++) {
						sum[i] += b[i];
					}
					taken++;
				}
			}
			if (taken == 0) {
				for (int i = 0; i < 3; i++) {
					sum[i] = pol[g].norm[i];
				}
			}
			summedAll += taken == c.n;
			const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
			for (int i = 0; i < 3; i++) {
				EXPECT_NEAR(pol[g].v[0].norm[i], sum[i] / len, 1e-5) << c.n << " " << c.height << " " << c.lift << " face " << g;
			}
		}
		// The cases reach each kind of point.
		EXPECT_EQ(summedAll == c.n, c.height < 1 && c.angle > 0 && c.lift == 0) << c.n << " " << c.height << " " << c.lift;
		lwFreeObject(obj);
	}
}

// Normals worked out plainly from their definition, with the engine's inverse square root, as
// the reader's results must be bit for bit: the face's cross product of its first and last
// edges; at a vertex of a smoothing face, its own normal and those of the point's other faces
// in its group within the angle, summed in the point's list order, or the face normal alone.
struct PlainNormals {
	std::vector<std::array<float, 3>> face, vert;
	std::vector<std::vector<int>> lists;
};

void PlainUnit(float v[3]) {
	const float r = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
	if (r > 0.0f) {
		const float inv = zxMath::InvSqrt(r);
		for (int i = 0; i < 3; i++) {
			v[i] *= inv;
		}
	}
}

PlainNormals PlainNormalsOf(const lwLayer *layer) {
	const lwPolygonList &pl = layer->polygon;
	const lwPoint *pt = layer->point.pt;
	PlainNormals out;
	out.lists.resize(static_cast<size_t>(layer->point.count));
	out.face.assign(static_cast<size_t>(pl.count), { 0.0f, 0.0f, 0.0f });
	for (int j = 0; j < pl.count; j++) {
		const lwPolygon &pol = pl.pol[j];
		for (int v = 0; v < pol.nverts; v++) {
			out.lists[static_cast<size_t>(pol.v[v].index)].push_back(j);
		}
		if (pol.nverts < 3) {
			continue;
		}
		const float *p0 = pt[pol.v[0].index].pos, *p1 = pt[pol.v[1].index].pos, *pn = pt[pol.v[pol.nverts - 1].index].pos;
		const float a[3] = { p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2] };
		const float b[3] = { pn[0] - p0[0], pn[1] - p0[1], pn[2] - p0[2] };
		float *n = out.face[static_cast<size_t>(j)].data();
		n[0] = a[1] * b[2] - a[2] * b[1];
		n[1] = a[2] * b[0] - a[0] * b[2];
		n[2] = a[0] * b[1] - a[1] * b[0];
		PlainUnit(n);
	}
	for (int j = 0; j < pl.count; j++) {
		const lwPolygon &pol = pl.pol[j];
		const float *own = out.face[static_cast<size_t>(j)].data();
		const float smooth = pol.surf->smooth;
		const float limit = smooth >= zxMath::PI ? -2.0f : std::cos(smooth);
		for (int v = 0; v < pol.nverts; v++) {
			float sum[3] = { 0.0f, 0.0f, 0.0f };
			bool taken = false, counted = false;
			for (int h : out.lists[static_cast<size_t>(pol.v[v].index)]) {
				const float *o = out.face[static_cast<size_t>(h)].data();
				const bool take = smooth > 0.0f && h != j && pl.pol[h].smoothgrp == pol.smoothgrp &&
								  !(own[0] * o[0] + own[1] * o[1] + own[2] * o[2] < limit);
				const bool self = h == j && !counted;
				counted = counted || self;
				taken = taken || take;
				for (int i = 0; i < 3 && (take || self); i++) {
					sum[i] += o[i];
				}
			}
			if (taken) {
				PlainUnit(sum);
			} else {
				memcpy(sum, own, sizeof(sum));
			}
			out.vert.push_back({ sum[0], sum[1], sum[2] });
		}
	}
	return out;
}

TEST_F(LWOReader, NormalsAndPointListsMatchThePlainWorkingBitForBit) {
	// Random objects: bumpy jittered grids of triangles and quads, fans of up to 14 faces around
	// a point, faces of one and two points, faces on a point twice and faces squeezed flat,
	// over surfaces that never smooth, smooth a little, much or every angle, in two groups.
	const struct {
		unsigned seed;
		int side;
		float bump;
		int fans;
		bool groups;
	} cases[] = {
		{ 1, 6, 0.1f, 0, false }, { 2, 9, 0.6f, 3, false }, { 3, 12, 1.5f, 4, true },
		{ 4, 15, 0.3f, 6, true },  { 5, 20, 3.0f, 8, true },  { 6, 4, 0.0f, 2, true },
	};
	const float angles[4] = { 0.0f, 0.4f, 1.1f, 3.5f };
	for (const auto &c : cases) {
		unsigned state = c.seed * 2654435761u;
		auto next = [&state](int n) {
			state = state * 1664525u + 1013904223u;
			return static_cast<int>((state >> 8) % static_cast<unsigned>(n));
		};
		auto unit = [&next]() { return static_cast<float>(next(1 << 16)) / 65536.0f; };
		const int s = c.side, np = s * s;
		std::string pts, pols = "FACE", surf = "SURF", smgp = "SMGP";
		for (int i = 0; i < np; i++) {
			// Some points repeat their neighbour's position, which squeezes faces flat.
			const bool same = i > 0 && next(9) == 0;
			const float x = static_cast<float>(i % s) + 0.3f * unit(), y = static_cast<float>(i / s) + 0.3f * unit();
			pts += same ? pts.substr(pts.size() - 12) : F4s({ x, y, c.bump * unit() });
		}
		std::vector<std::vector<int>> faces;
		for (int y = 0; y + 1 < s; y++) {
			for (int x = 0; x + 1 < s; x++) {
				const int a = y * s + x, b = a + 1, d = a + s + 1, e = a + s;
				switch (next(6)) {
				case 0:
					faces.push_back({ a, b, d, e });
					break;
				case 1:
					faces.push_back({ a, b, b, d, e });
					break;
				case 2:
					faces.push_back({ a, b });
					faces.push_back({ d });
					break;
				default:
					faces.push_back({ a, b, d });
					faces.push_back({ a, d, e });
				}
			}
		}
		for (int f = 0; f < c.fans; f++) {
			const int tip = next(np), n = 3 + next(12);
			for (int g = 0; g < n; g++) {
				faces.push_back({ tip, next(np), next(np) });
			}
		}
		for (size_t j = 0; j < faces.size(); j++) {
			pols += U2(static_cast<int>(faces[j].size()));
			for (int v : faces[j]) {
				pols += VX(v);
			}
			surf += VX(static_cast<int>(j)) + VX(next(4));
			smgp += VX(static_cast<int>(j)) + VX(c.groups ? next(2) : 0);
		}
		std::string chunks = Chunk("TAGS", S0("a") + S0("b") + S0("c") + S0("d")) +
							 Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) + Chunk("PNTS", pts) + Chunk("POLS", pols) +
							 Chunk("PTAG", surf) + Chunk("PTAG", smgp);
		for (int t = 0; t < 4; t++) {
			chunks += Chunk("SURF", S0(std::string(1, static_cast<char>('a' + t))) + S0("") + Sub("SMAN", F4(angles[t])));
		}
		lwObject *obj = Load(Form("LWO2", chunks));
		ASSERT_NE(obj, nullptr) << c.seed;
		const lwLayer *layer = obj->layer;
		ASSERT_EQ(layer->polygon.count, static_cast<int>(faces.size()));
		const PlainNormals plain = PlainNormalsOf(layer);
		for (int p = 0; p < np; p++) {
			const lwPoint &pt = layer->point.pt[p];
			ASSERT_EQ(std::vector<int>(pt.pol, pt.pol + pt.npols), plain.lists[static_cast<size_t>(p)]) << c.seed << " point " << p;
		}
		size_t t = 0;
		int summed = 0;
		for (int j = 0; j < layer->polygon.count; j++) {
			const lwPolygon &pol = layer->polygon.pol[j];
			EXPECT_EQ(memcmp(pol.norm, plain.face[static_cast<size_t>(j)].data(), sizeof(pol.norm)), 0) << c.seed << " face " << j;
			for (int v = 0; v < pol.nverts; v++, t++) {
				EXPECT_EQ(pol.v[v].index, faces[static_cast<size_t>(j)][static_cast<size_t>(v)]);
				EXPECT_EQ(memcmp(pol.v[v].norm, plain.vert[t].data(), sizeof(pol.v[v].norm)), 0)
					<< c.seed << " face " << j << " vertex " << v;
				summed += memcmp(pol.v[v].norm, pol.norm, sizeof(pol.norm)) != 0;
			}
		}
		// Smoothing was at work, or the test would prove little.
		EXPECT_GT(summed, static_cast<int>(t) / 8) << c.seed;
		lwFreeObject(obj);
	}
}

TEST_F(LWOReader, SmoothingAtSixFacesWhereOnlyOnePairIsFar) {
	// Six faces around a tip, each on two rim points of its own, all tilted a little from the
	// vertical but faces g and h tilted apart past the angle: only those two leave each other
	// out of their sums, whichever pair of the six it is.
	for (int g = 0; g < 6; g++) {
		for (int h = g + 1; h < 6; h++) {
			std::string pts = F4s({ 0, 0, 0 }), pols = "FACE";
			for (int f = 0; f < 6; f++) {
				// The face's normal n leans 0.6 from z (toward x for g, away for h, else toward y);
				// its rim points a and n x a give a x (n x a) along n.
				const float lean = f == g ? 0.6f : f == h ? -0.6f : 0.1f * static_cast<float>(f);
				const bool alongX = f == g || f == h;
				const float n[3] = { alongX ? std::sin(lean) : 0.0f, alongX ? 0.0f : std::sin(lean), std::cos(lean) };
				const float a[3] = { alongX ? 0.0f : 1.0f, alongX ? 1.0f : 0.0f, 0.0f };
				const float b[3] = { n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0] };
				pts += F4s({ a[0], a[1], a[2] }) + F4s({ b[0], b[1], b[2] });
				pols += U2(3) + VX(0) + VX(1 + 2 * f) + VX(2 + 2 * f);
			}
			lwObject *obj = Load(Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) +
												   Chunk("PNTS", pts) + Chunk("POLS", pols) +
												   Chunk("SURF", S0("s") + S0("") + Sub("SMAN", F4(1.0f)))));
			ASSERT_NE(obj, nullptr);
			const lwLayer *layer = obj->layer;
			ASSERT_EQ(layer->point.pt[0].npols, 6);
			const PlainNormals plain = PlainNormalsOf(layer);
			for (int f = 0; f < 6; f++) {
				const lwPolygon &pol = layer->polygon.pol[f];
				EXPECT_EQ(memcmp(pol.v[0].norm, plain.vert[static_cast<size_t>(3 * f)].data(), sizeof(pol.v[0].norm)), 0)
					<< "pair " << g << h << " face " << f;
			}
			// The far pair's faces differ at the tip, as they would not with one sum for all.
			EXPECT_NE(memcmp(layer->polygon.pol[g].v[0].norm, layer->polygon.pol[h].v[0].norm, sizeof(float[3])), 0) << g << h;
			lwFreeObject(obj);
		}
	}
}

TEST_F(LWOReader, TheLayerHelpersGiveWhatTheLoadGave) {
	// The load makes the box, the point lists, the point map entries and the vertex normals in
	// walks of its own; the helpers that make each alone must give the same, bit for bit.
	const int s = 7, np = s * s;
	std::string pts, pols = "FACE", ptag = "SURF", uv = "TXUV" + U2(2) + S0("uv"), weight = "WGHT" + U2(1) + S0("w");
	for (int i = 0; i < np; i++) {
		const int x = i % s, y = i / s;
		pts += F4s({ static_cast<float>(x), static_cast<float>(y), 0.3f * static_cast<float>((x * y) % 5) });
		uv += VX(i) + F4s({ x / float(s), y / float(s) });
		if (i % 3 == 0) {
			weight += VX(np - 1 - i) + F4(static_cast<float>(i));
		}
	}
	int polygons = 0;
	LWOGridTriangles(s, [&](int a, int b, int c) {
		pols += U2(3) + VX(a) + VX(b) + VX(c);
		ptag += VX(polygons++) + VX(0);
	});
	lwObject *obj = Load(Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) +
										  Chunk("PNTS", pts) + Chunk("POLS", pols) + Chunk("PTAG", ptag) + Chunk("VMAP", uv) +
										  Chunk("VMAP", weight) + Chunk("SURF", S0("s") + S0("") + Sub("SMAN", F4(1.0f)))));
	ASSERT_NE(obj, nullptr);
	lwLayer *layer = obj->layer;
	lwPointList *point = &layer->point;
	lwPolygonList *polygon = &layer->polygon;

	float box[6];
	memcpy(box, layer->bbox, sizeof(box));
	memset(layer->bbox, 0, sizeof(layer->bbox));
	lwGetBoundingBox(point, layer->bbox);
	EXPECT_EQ(memcmp(box, layer->bbox, sizeof(box)), 0);

	// Each point's lists and entries as the load left them, then the records emptied.
	std::vector<std::vector<int>> lists(static_cast<size_t>(np));
	std::vector<std::vector<std::pair<const lwVMap *, int>>> entries(static_cast<size_t>(np));
	void *listBlock = nullptr, *entryBlock = nullptr;
	for (int p = 0; p < np; p++) {
		lwPoint &pt = point->pt[p];
		lists[static_cast<size_t>(p)].assign(pt.pol, pt.pol + pt.npols);
		for (int i = 0; i < pt.nvmaps; i++) {
			entries[static_cast<size_t>(p)].push_back({ pt.vm[i].vmap, pt.vm[i].index });
		}
		listBlock = listBlock ? listBlock : pt.pol;
		entryBlock = entryBlock ? entryBlock : pt.vm;
		pt.npols = pt.nvmaps = 0;
		pt.pol = nullptr;
		pt.vm = nullptr;
	}
	ASSERT_NE(listBlock, nullptr);
	ASSERT_NE(entryBlock, nullptr);
	Mem_Free(listBlock);
	Mem_Free(entryBlock);
	ASSERT_EQ(lwGetPointPolygons(point, polygon), 1);
	ASSERT_EQ(lwGetPointVMaps(point, layer->vmap), 1);
	for (int p = 0; p < np; p++) {
		const lwPoint &pt = point->pt[p];
		EXPECT_EQ(std::vector<int>(pt.pol, pt.pol + pt.npols), lists[static_cast<size_t>(p)]) << "point " << p;
		std::vector<std::pair<const lwVMap *, int>> got;
		for (int i = 0; i < pt.nvmaps; i++) {
			got.push_back({ pt.vm[i].vmap, pt.vm[i].index });
		}
		EXPECT_EQ(got, entries[static_cast<size_t>(p)]) << "point " << p;
	}

	std::vector<std::array<float, 3>> normals;
	for (int t = 0; t < polygon->vcount; t++) {
		lwPolVert &v = polygon->pol[0].v[t];
		normals.push_back({ v.norm[0], v.norm[1], v.norm[2] });
		memset(v.norm, 0, sizeof(v.norm));
	}
	lwGetVertNormals(point, polygon);
	for (int t = 0; t < polygon->vcount; t++) {
		EXPECT_EQ(memcmp(polygon->pol[0].v[t].norm, normals[static_cast<size_t>(t)].data(), sizeof(float[3])), 0) << "vertex " << t;
	}
	lwFreeObject(obj);
}

TEST_F(LWOReader, PointMapEntriesFollowTheMapsInOrderFromOneBlock) {
	// Random objects: maps of one to three values over random points in random order, some
	// points named twice by a map and some by none, and maps of two-byte and four-byte indexes.
	const struct {
		unsigned seed;
		int points;
		int maps;
		bool longIndexes;
	} cases[] = { { 1, 7, 1, false }, { 2, 40, 3, false }, { 3, 25, 4, true }, { 4, 1, 2, false }, { 5, 90, 5, true } };
	for (const auto &c : cases) {
		unsigned state = c.seed * 2654435761u;
		auto next = [&state](int n) {
			state = state * 1664525u + 1013904223u;
			return static_cast<int>((state >> 8) % static_cast<unsigned>(n));
		};
		std::string pts;
		for (int i = 0; i < c.points; i++) {
			pts += F4s({ static_cast<float>(i), 0.0f, static_cast<float>(i % 3) });
		}
		// The entries each point should get, as (map, entry) in map order, and each map's values.
		std::vector<std::vector<std::pair<int, int>>> expected(static_cast<size_t>(c.points));
		std::vector<std::vector<std::vector<float>>> values(static_cast<size_t>(c.maps));
		std::string chunks = Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) + Chunk("PNTS", pts);
		const char *types[3] = { "WGHT", "TXUV", "RGB " };
		for (int m = 0; m < c.maps; m++) {
			const int dim = 1 + m % 3;
			std::string body = std::string(types[dim - 1], 4) + U2(dim) + S0("map" + std::to_string(m));
			const int entries = next(2 * c.points + 1);
			for (int e = 0; e < entries; e++) {
				const int point = next(c.points);
				body += c.longIndexes ? U4(0xFF000000u | static_cast<uint32_t>(point)) : VX(point);
				std::vector<float> v;
				for (int d = 0; d < dim; d++) {
					v.push_back(static_cast<float>(next(1000)) / 8.0f);
					body += F4(v.back());
				}
				values[static_cast<size_t>(m)].push_back(v);
				expected[static_cast<size_t>(point)].push_back({ m, e });
			}
			chunks += Chunk("VMAP", body);
		}
		lwObject *obj = Load(Form("LWO2", chunks + Chunk("SURF", S0("s") + S0(""))));
		ASSERT_NE(obj, nullptr) << c.seed;
		const lwLayer *layer = obj->layer;
		ASSERT_EQ(layer->point.count, c.points);
		std::vector<const lwVMap *> maps;
		for (const lwVMap *vm = layer->vmap; vm; vm = vm->next) {
			maps.push_back(vm);
		}
		ASSERT_EQ(maps.size(), static_cast<size_t>(c.maps));
		for (int m = 0; m < c.maps; m++) {
			const lwVMap *vm = maps[static_cast<size_t>(m)];
			ASSERT_EQ(vm->nverts, static_cast<int>(values[static_cast<size_t>(m)].size())) << c.seed;
			for (int e = 0; e < vm->nverts; e++) {
				for (int d = 0; d < vm->dim; d++) {
					EXPECT_EQ(vm->val[e][d], values[static_cast<size_t>(m)][static_cast<size_t>(e)][static_cast<size_t>(d)]) << c.seed;
				}
			}
		}
		// Every point's entries, and the arrays carved one after another in point order.
		const lwVMapPt *carved = nullptr;
		for (int p = 0; p < c.points; p++) {
			const lwPoint &pt = layer->point.pt[p];
			const auto &want = expected[static_cast<size_t>(p)];
			ASSERT_EQ(pt.nvmaps, static_cast<int>(want.size())) << c.seed << " point " << p;
			if (want.empty()) {
				EXPECT_EQ(pt.vm, nullptr) << c.seed << " point " << p;
				continue;
			}
			if (carved) {
				EXPECT_EQ(pt.vm, carved) << c.seed << " point " << p;
			}
			for (size_t i = 0; i < want.size(); i++) {
				EXPECT_EQ(pt.vm[i].vmap, maps[static_cast<size_t>(want[i].first)]) << c.seed << " point " << p;
				EXPECT_EQ(pt.vm[i].index, want[i].second) << c.seed << " point " << p;
			}
			carved = pt.vm + pt.nvmaps;
		}
		lwFreeObject(obj);
	}
}

TEST_F(LWOReader, AMapWhoseLastEntryIsCutFails) {
	// Entries of four-byte indexes and two values, the last one cut at each even length: inside
	// an index, before the values or inside them.
	const std::string head = Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) +
							 Chunk("PNTS", F4s({ 0, 0, 0, 1, 0, 0, 0, 1, 0 })) + Chunk("POLS", "FACE" + U2(3) + VX(0) + VX(1) + VX(2));
	for (const bool perpoly : { false, true }) {
		std::string entry = U4(0xFF000002u) + (perpoly ? U4(0xFF000000u) : "") + F4s({ 0.25f, 0.5f });
		std::string body = std::string("TXUV") + U2(2) + S0("uv");
		for (int e = 0; e < 5; e++) {
			body += entry;
		}
		const char *id = perpoly ? "VMAD" : "VMAP";
		lwObject *whole = Load(Form("LWO2", head + Chunk(id, body + entry)));
		ASSERT_NE(whole, nullptr) << id;
		EXPECT_EQ(whole->layer->vmap->nverts, 6) << id;
		lwFreeObject(whole);
		for (size_t cut = 2; cut < entry.size(); cut += 2) {
			unsigned int failID = 0;
			EXPECT_EQ(Load(Form("LWO2", head + Chunk(id, body + entry.substr(0, cut))), &failID), nullptr) << id << " cut " << cut;
			EXPECT_EQ(failID, Id(id)) << id << " cut " << cut;
		}
	}
}

TEST_F(LWOReader, ListInsertKeepsOrderAndPutsEqualItemsAfter) {
	struct node_t {
		node_t *next, *prev;
		int key, tag;
	};
	node_t nodes[5] = { { nullptr, nullptr, 5, 0 }, { nullptr, nullptr, 1, 1 }, { nullptr, nullptr, 5, 2 },
						{ nullptr, nullptr, 9, 3 }, { nullptr, nullptr, 3, 4 } };
	void *list = nullptr;
	for (node_t &n : nodes) {
		lwListInsert(&list, &n, [](void *a, void *b) {
			return static_cast<node_t *>(a)->key > static_cast<node_t *>(b)->key ? 1 : 0;
		});
	}
	std::string order;
	const node_t *prev = nullptr;
	for (node_t *n = static_cast<node_t *>(list); n; n = n->next) {
		EXPECT_EQ(n->prev, prev);
		order += std::to_string(n->tag);
		prev = n;
	}
	EXPECT_EQ(order, "14023");
}

TEST_F(LWOReader, PolygonListsOfShortTrianglesReadAsAnyOther) {
	// Runs of triangles with 2-byte indexes take a shorter way: lists that are such runs
	// but for one polygon, at the start, inside the 16-byte steps or last, read as before.
	struct face_t {
		int flags;
		std::vector<int> v;
	};
	auto triangles = [](int n) {
		std::vector<face_t> faces;
		for (int i = 0; i < n; i++) {
			faces.push_back({ 0, { i, i + 1, 0xFEFF - i } });
		}
		return faces;
	};
	auto with = [](std::vector<face_t> faces, size_t at, face_t face) {
		faces[at] = face;
		return faces;
	};
	const struct {
		std::vector<face_t> faces;
		const char *what;
	} cases[] = {
		{ triangles(1), "one triangle" },
		{ triangles(2), "one 16-byte step" },
		{ triangles(7), "steps and a last triangle" },
		{ with(triangles(7), 3, { 0xFC00, { 1, 2, 3 } }), "flags in the count word" },
		{ with(triangles(7), 0, { 0, { 0xFF00, 1, 2 } }), "a long index first" },
		{ with(triangles(7), 2, { 0, { 1, 2, 0x12345 } }), "a long index inside" },
		{ with(triangles(7), 6, { 0x8000, { 1, 0xFFFF, 2 } }), "a long index last" },
		{ with(triangles(8), 7, { 0, { 1, 2, 3, 4 } }), "a quad last" },
		{ with(triangles(8), 4, { 0, { 5 } }), "a polygon of one point" },
		{ with(triangles(6), 1, { 0, {} }), "an empty polygon" },
		// Lists whose every 8 bytes start with a count of 3: only a long index, or a polygon
		// other than a triangle in the last 8 bytes, tells them apart.
		{ { { 0, { 0x10005, 6, 3 } }, { 0, { 8, 9, 3 } }, { 0, { 10, 11 } } }, "a long index in a triangle's place" },
		{ with(with(triangles(8), 6, { 0, { 1, 2 } }), 7, { 0, {} }), "two short polygons last" },
	};
	for (const auto &c : cases) {
		std::string bytes = "FACE";
		for (const face_t &f : c.faces) {
			bytes += U2(f.flags | static_cast<int>(f.v.size()));
			for (int v : f.v) {
				bytes += VX(v);
			}
		}
		// After a list read before, whose points the new indexes follow.
		const std::string before = "FACE" + U2(3) + VX(0) + VX(1) + VX(2);
		memFile_t mem(before + bytes);
		lwPolygonList plist = {};
		set_flen(0);
		ASSERT_TRUE(lwGetPolygons(&mem.file, static_cast<int>(before.size()), &plist, 0)) << c.what;
		ASSERT_TRUE(lwGetPolygons(&mem.file, static_cast<int>(bytes.size()), &plist, 7)) << c.what;
		ASSERT_EQ(plist.count, 1 + static_cast<int>(c.faces.size())) << c.what;
		EXPECT_EQ(plist.offset, 1) << c.what;
		EXPECT_EQ(plist.pol[0].v[2].index, 2) << c.what;
		const lwPolVert *next = plist.pol[0].v + 3;
		for (size_t j = 0; j < c.faces.size(); j++) {
			const lwPolygon &pol = plist.pol[j + 1];
			EXPECT_EQ(pol.type, Id("FACE")) << c.what;
			EXPECT_EQ(pol.flags, c.faces[j].flags) << c.what << " polygon " << j;
			ASSERT_EQ(pol.nverts, static_cast<int>(c.faces[j].v.size())) << c.what << " polygon " << j;
			EXPECT_EQ(pol.v, next) << c.what << " polygon " << j;
			EXPECT_EQ(pol.surf, nullptr);
			for (int k = 0; k < pol.nverts; k++) {
				EXPECT_EQ(pol.v[k].index, c.faces[j].v[static_cast<size_t>(k)] + 7) << c.what << " polygon " << j;
				EXPECT_EQ(pol.v[k].nvmaps, 0);
				EXPECT_EQ(pol.v[k].vm, nullptr);
			}
			next += pol.nverts;
		}
		EXPECT_EQ(plist.vcount, static_cast<int>(next - plist.pol[0].v)) << c.what;
		lwFreePolygons(&plist);
	}
	// A count word that makes the third of three triangles long runs past the list: it
	// fails and leaves the list unchanged.
	const std::string broken = "FACE" + U2(3) + VX(0) + VX(1) + VX(2) + U2(3) + VX(0) + VX(1) + VX(2) + U2(0x0103) +
							   VX(0) + VX(1) + VX(2);
	memFile_t mem(broken);
	lwPolygonList plist = {};
	set_flen(0);
	EXPECT_FALSE(lwGetPolygons(&mem.file, static_cast<int>(broken.size()), &plist, 0));
	EXPECT_EQ(plist.count, 0);
	EXPECT_EQ(plist.pol, nullptr);
}

TEST_F(LWOReader, PolygonArraysGrowAndRefuseCountsPastTheAllocator) {
	lwPolygonList plist = {};
	ASSERT_TRUE(lwAllocPolygons(&plist, 2, 5));
	plist.pol[0].nverts = 3;
	plist.pol[1].nverts = 2;
	plist.pol[1].v = plist.pol[0].v + 3;
	plist.pol[1].v[1].index = 42;
	ASSERT_TRUE(lwAllocPolygons(&plist, 1, 4));
	EXPECT_EQ(plist.count, 3);
	EXPECT_EQ(plist.offset, 2);
	EXPECT_EQ(plist.voffset, 5);
	EXPECT_EQ(plist.pol[1].v[1].index, 42) << "old vertices kept, polygons re-pointed";
	EXPECT_EQ(plist.pol[2].v, plist.pol[0].v + 5);
	// Counts whose bytes pass what one allocation holds (a long run of empty polygons in a
	// large chunk) fail and leave the list as it was.
	EXPECT_FALSE(lwAllocPolygons(&plist, 50000000, 0));
	EXPECT_FALSE(lwAllocPolygons(&plist, 0, 70000000));
	EXPECT_EQ(plist.count, 3);
	EXPECT_EQ(plist.offset, 2);
	EXPECT_EQ(plist.pol[1].v[1].index, 42);
	lwFreePolygons(&plist);
	EXPECT_EQ(plist.pol, nullptr);
}

} // namespace
