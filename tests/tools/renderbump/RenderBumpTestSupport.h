#ifndef NORV_TESTS_TOOLS_RENDERBUMP_RENDERBUMPTESTSUPPORT_H
#define NORV_TESTS_TOOLS_RENDERBUMP_RENDERBUMPTESTSUPPORT_H

// What the bump-map baker's tests share: ASE text for small models written here, triangle
// surfaces made in memory, and the pixels of the Targa files the command writes.

#include <cstdio>
#include <string>
#include <vector>

#include "renderer/Model.h"
#include "renderer/RenderLocal.h"

namespace rbtest {

struct aseTri_t {
	zxVec3 xyz[3];
	float st[3][2];
};

// One object per entry, each with its own material (the bitmap "C:/game/base/<material>.tga")
// and every corner's normal its face's.
struct aseObject_t {
	std::string material;
	std::vector<aseTri_t> tris;
};

inline std::string Ase(const std::vector<aseObject_t> &objects) {
	std::string out = "*3DSMAX_ASCIIEXPORT\t200\n*MATERIAL_LIST {\n";
	char line[512];
	snprintf(line, sizeof(line), "\t*MATERIAL_COUNT %d\n", static_cast<int>(objects.size()));
	out += line;
	for (size_t m = 0; m < objects.size(); m++) {
		snprintf(line, sizeof(line),
				 "\t*MATERIAL %d {\n\t\t*MATERIAL_NAME \"m%d\"\n\t\t*MAP_DIFFUSE {\n\t\t\t*BITMAP "
				 "\"C:\\game\\base\\%s.tga\"\n\t\t}\n\t}\n",
				 static_cast<int>(m), static_cast<int>(m), objects[m].material.c_str());
		out += line;
	}
	out += "}\n";
	for (size_t m = 0; m < objects.size(); m++) {
		const std::vector<aseTri_t> &tris = objects[m].tris;
		const int n = static_cast<int>(tris.size());
		out += "*GEOMOBJECT {\n\t*NODE_NAME \"o\"\n\t*NODE_TM {\n\t\t*TM_ROW0 1 0 0\n\t\t*TM_ROW1 0 1 0\n"
			   "\t\t*TM_ROW2 0 0 1\n\t\t*TM_ROW3 0 0 0\n\t}\n\t*MESH {\n";
		snprintf(line, sizeof(line), "\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n", n * 3, n);
		out += line;
		for (int t = 0; t < n; t++) {
			for (int k = 0; k < 3; k++) {
				const zxVec3 &v = tris[t].xyz[k];
				snprintf(line, sizeof(line), "\t\t\t*MESH_VERTEX %d %f %f %f\n", t * 3 + k, v.x, v.y, v.z);
				out += line;
			}
		}
		out += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
		for (int t = 0; t < n; t++) {
			snprintf(line, sizeof(line),
					 "\t\t\t*MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0\n", t,
					 t * 3, t * 3 + 1, t * 3 + 2);
			out += line;
		}
		snprintf(line, sizeof(line), "\t\t}\n\t\t*MESH_NUMTVERTEX %d\n\t\t*MESH_TVERTLIST {\n", n * 3);
		out += line;
		for (int t = 0; t < n; t++) {
			for (int k = 0; k < 3; k++) {
				snprintf(line, sizeof(line), "\t\t\t*MESH_TVERT %d %f %f 0\n", t * 3 + k, tris[t].st[k][0],
						 tris[t].st[k][1]);
				out += line;
			}
		}
		snprintf(line, sizeof(line), "\t\t}\n\t\t*MESH_NUMTVFACES %d\n\t\t*MESH_TFACELIST {\n", n);
		out += line;
		for (int t = 0; t < n; t++) {
			snprintf(line, sizeof(line), "\t\t\t*MESH_TFACE %d %d %d %d\n", t, t * 3, t * 3 + 1, t * 3 + 2);
			out += line;
		}
		// Each corner gets its face's normal: counter-clockwise corners in the file face the
		// viewer.
		out += "\t\t}\n\t\t*MESH_NORMALS {\n";
		for (int t = 0; t < n; t++) {
			const zxVec3 *v = tris[t].xyz;
			zxVec3 fn = (v[1] - v[0]).Cross(v[2] - v[0]);
			fn.Normalize();
			snprintf(line, sizeof(line), "\t\t\t*MESH_FACENORMAL %d %f %f %f\n", t, fn.x, fn.y, fn.z);
			out += line;
			for (int k = 0; k < 3; k++) {
				snprintf(line, sizeof(line), "\t\t\t\t*MESH_VERTEXNORMAL %d %f %f %f\n", t * 3 + k, fn.x, fn.y, fn.z);
				out += line;
			}
		}
		out += "\t\t}\n\t}\n";
		snprintf(line, sizeof(line), "\t*MATERIAL_REF %d\n}\n", static_cast<int>(m));
		out += line;
	}
	return out;
}

// The square x0..x1, y0..y1 at height z as two triangles facing +z (the reader turns the
// file's counter-clockwise corners into the engine's order); texture coordinates s0..s1
// across x and t0..t1 across y.
inline std::vector<aseTri_t> Quad(float x0, float y0, float x1, float y1, float z, float s0 = 0, float t0 = 0,
								  float s1 = 1, float t1 = 1) {
	aseTri_t a = { { zxVec3(x0, y0, z), zxVec3(x1, y0, z), zxVec3(x1, y1, z) }, { { s0, t0 }, { s1, t0 }, { s1, t1 } } };
	aseTri_t b = { { zxVec3(x0, y0, z), zxVec3(x1, y1, z), zxVec3(x0, y1, z) }, { { s0, t0 }, { s1, t1 }, { s0, t1 } } };
	return { a, b };
}

// A closed box facing outward, so that the hash has an extent on every axis.
inline std::vector<aseTri_t> Box(const zxVec3 &lo, const zxVec3 &hi) {
	std::vector<aseTri_t> tris;
	const auto add = [&tris](const zxVec3 &a, const zxVec3 &b, const zxVec3 &c, const zxVec3 &d) {
		tris.push_back(aseTri_t{ { a, b, c }, { { 0, 0 }, { 1, 0 }, { 1, 1 } } });
		tris.push_back(aseTri_t{ { a, c, d }, { { 0, 0 }, { 1, 1 }, { 0, 1 } } });
	};
	const zxVec3 p[8] = { zxVec3(lo.x, lo.y, lo.z), zxVec3(hi.x, lo.y, lo.z), zxVec3(hi.x, hi.y, lo.z),
						  zxVec3(lo.x, hi.y, lo.z), zxVec3(lo.x, lo.y, hi.z), zxVec3(hi.x, lo.y, hi.z),
						  zxVec3(hi.x, hi.y, hi.z), zxVec3(lo.x, hi.y, hi.z) };
	add(p[4], p[5], p[6], p[7]); // top
	add(p[3], p[2], p[1], p[0]); // bottom
	add(p[0], p[1], p[5], p[4]);
	add(p[1], p[2], p[6], p[5]);
	add(p[2], p[3], p[7], p[6]);
	add(p[3], p[0], p[4], p[7]);
	return tris;
}

// A triangle surface in memory with the given corners, one triangle per three, every vertex
// normal n and colour c, face planes derived.
inline srfTriangles_t *Surface(const std::vector<zxVec3> &corners, const std::vector<zxVec3> &normals,
							   const std::vector<dword> &colors) {
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	const int n = static_cast<int>(corners.size());
	R_AllocStaticTriSurfVerts(tri, n);
	R_AllocStaticTriSurfIndexes(tri, n);
	for (int i = 0; i < n; i++) {
		tri->verts[i].Clear();
		tri->verts[i].xyz = corners[i];
		tri->verts[i].normal = normals[i / 3];
		tri->verts[i].SetColor(colors[i / 3]);
		tri->indexes[i] = static_cast<glIndex_t>(i);
	}
	tri->numVerts = tri->numIndexes = n;
	R_BoundTriSurf(tri);
	R_DeriveFacePlanes(tri);
	return tri;
}

struct tgaImage_t {
	int width = 0, height = 0;
	int descriptor = 0;
	std::vector<unsigned char> rgba;
	const unsigned char *At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A 32-bit uncompressed Targa as R, G, B, A rows from the top; width 0 when it is not one.
inline tgaImage_t ReadTga(const std::string &file) {
	tgaImage_t img;
	if (file.size() < 18 || file[2] != 2 || static_cast<unsigned char>(file[16]) != 32) {
		return img;
	}
	const auto u8 = [&file](size_t i) { return static_cast<int>(static_cast<unsigned char>(file[i])); };
	const int w = u8(12) | u8(13) << 8, h = u8(14) | u8(15) << 8;
	if (file.size() != 18 + static_cast<size_t>(w) * h * 4) {
		return img;
	}
	img.width = w;
	img.height = h;
	img.descriptor = u8(17);
	img.rgba.resize(static_cast<size_t>(w) * h * 4);
	for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) {
		img.rgba[i * 4 + 0] = static_cast<unsigned char>(file[18 + i * 4 + 2]);
		img.rgba[i * 4 + 1] = static_cast<unsigned char>(file[18 + i * 4 + 1]);
		img.rgba[i * 4 + 2] = static_cast<unsigned char>(file[18 + i * 4 + 0]);
		img.rgba[i * 4 + 3] = static_cast<unsigned char>(file[18 + i * 4 + 3]);
	}
	return img;
}

} // namespace rbtest

#endif
