// The ASE reader (tokens, blocks, lists and their errors, normals, bitmaps, freeing) and its
// conversion to welded, merged model surfaces, against imported_model_oracle.py.

#include <cmath>
#include <memory>
#include <string>

#include "renderer/Material.h"
#include "renderer/ModelASE.h"
#include "renderer/ModelImport.h"
#include "renderer/ModelStatic.h"
#include "tests/renderer/ImportedModelTest.h"

namespace {

// Freeing runs through the holder's destructor, so a test that a failed ASSERT leaves early, or
// that throws, still releases the parsed tree. unique_ptr doesn't call the deleter for a null
// pointer.
struct aseDeleter {
	void operator()(aseModel_t *ase) const { ASE_Free(ase); }
};
using aseHolder = std::unique_ptr<aseModel_t, aseDeleter>;

// A one-object file around the given mesh keywords.
std::string Object(const std::string &mesh, const std::string &extra = "") {
	// The extra text lands at object level, after the name and before the mesh, so a transform or
	// material reference given there is read before the mesh. It must end in a newline or blank,
	// or its last token runs into *MESH.
	return "*GEOMOBJECT {\n*NODE_NAME \"box\"\n" + extra + "*MESH {\n" + mesh + "}\n}\n";
}

// One face over a right-angled triangle in the z = 0 plane. As a plain character pointer it can't
// be added to a string literal, which is why callers wrap it in std::string before appending more
// mesh keywords.
const char *const TRIANGLE = "*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
							 "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n"
							 "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1\n}\n";

// The node transform real files carry; without it normals have no rows to turn with.
const std::string IDENTITY = "*NODE_TM {\n*TM_ROW0 1 0 0\n*TM_ROW1 0 1 0\n*TM_ROW2 0 0 1\n*TM_ROW3 0 0 0\n}\n";

// Fixture for the reader alone: the tests look at the parsed tree, the printed text and the error
// message, and build no model.
class ASEReader : public zxImportedModelTest {
protected:
	// Reads quietly; the verbose test calls ASE_Parse itself. Callers look at names and arrays
	// after their temporary text is gone, so the tree has to keep its own copies and not point
	// into the text.
	static aseHolder Parse(const std::string &text) { return aseHolder(ASE_Parse(text.c_str(), false)); }
};

// The digit 7 is written \x37 because a plain 7 right after \xa0 would be taken as part of that
// hex escape.
TEST_F(ASEReader, HighBytesSeparateTokensExceptInRestOfLineMode) {
	// 0xA0 between a keyword and its value separates them; a node name keeps blanks and
	// high bytes, as written.
	aseHolder ase = Parse("*GEOMOBJECT {\n*NODE_NAME \"a b\xe9\"\n*MESH {\n*MESH_NUMVERTEX\xa0\x37\n}\n}\n");
	// ASSERT rather than EXPECT, since the next lines index the list and a wrong count would make
	// them read past its end.
	ASSERT_EQ(ase->objects.Num(), 1);
	// The quotes are part of the stored name; an unquoted name, as in the next test, is stored
	// without them.
	EXPECT_STREQ(ase->objects[0]->name, "\"a b\xe9\"");
	EXPECT_EQ(ase->objects[0]->mesh.numVertexes, 7);
	EXPECT_EQ(Printed(), "");
}

TEST_F(ASEReader, BlocksCloseAtTheirBraceOrQuietlyAtTheEnd) {
	// A closing brace where the block's opening one is due is an error, unlike a stray one at the
	// top level, which is reported below as an unknown token and passed over.
	EXPECT_EQ(ErrorOf([] { Parse("*MATERIAL_LIST } {"); }), "Unexpected '}'");
	// The text ends inside the object: what was read is kept.
	aseHolder cut = Parse("*GEOMOBJECT {\n*NODE_NAME box\n*MESH {\n*MESH_NUMVERTEX 3\n");
	// Both the object and its mesh are still open when the text ends, yet the object is already in
	// the list with its count.
	ASSERT_EQ(cut->objects.Num(), 1);
	EXPECT_STREQ(cut->objects[0]->name, "box");
	EXPECT_EQ(cut->objects[0]->mesh.numVertexes, 3);
	// Unknown keywords are reported, and their contents read at the top level.
	aseHolder light = Parse("*LIGHTOBJECT {\n*NODE_NAME \"lamp\"\n}\n" + Object(TRIANGLE));
	EXPECT_EQ(light->objects.Num(), 1);
	// Five tokens give five lines: since *LIGHTOBJECT is unknown, its brace opens no block and
	// *NODE_NAME has no object to name. Reading goes on afterwards, so the box that follows is
	// still found.
	EXPECT_EQ(Printed(), "Unknown token '*LIGHTOBJECT'\nUnknown token '{'\nUnknown token '*NODE_NAME'\n"
						 "Unknown token '\"lamp\"'\nUnknown token '}'\n");
}

// The reader swaps the second and third corner, so a file face 0 1 2 is stored as 0 2 1. Vertex,
// texture and colour indexes must all get the same swap, or a corner would take another corner's
// texture coordinate or colour.
TEST_F(ASEReader, CornersOfAllThreeFaceListsTurnTheSameWay) {
	// The texture and colour face lists come after *MESH_FACE_LIST because they fill in faces that
	// list has created; the other order is refused, as the table in the next test shows.
	aseHolder ase = Parse(Object(std::string(TRIANGLE) +
								 "*MESH_NUMTVERTEX 3\n*MESH_TVERTLIST {\n*MESH_TVERT 0 0.25 0.75 0\n"
								 "*MESH_TVERT 1 1 0 0\n*MESH_TVERT 2 0 1 0\n}\n*MESH_NUMTVFACES 1\n"
								 "*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 2\n}\n"
								 "*MESH_NUMCVERTEX 3\n*MESH_CVERTLIST {\n*MESH_VERTCOL 0 1.0 0.5 0\n"
								 "*MESH_VERTCOL 1 0 0 1\n*MESH_VERTCOL 2 0.5 0.5 0.5\n}\n*MESH_NUMCVFACES 1\n"
								 "*MESH_CFACELIST {\n*MESH_CFACE 0 0 1 2\n}\n"));
	const aseMesh_t &mesh = ase->objects[0]->mesh;
	const aseFace_t &face = mesh.faces[0];
	EXPECT_EQ(face.vertexNum[0], 0);
	EXPECT_EQ(face.vertexNum[1], 2);
	EXPECT_EQ(face.vertexNum[2], 1);
	EXPECT_EQ(face.tVertexNum[1], 2);
	EXPECT_EQ(face.tVertexNum[2], 1);
	// The second texture coordinate is flipped: 0.75 in the file becomes 1 - 0.75 = 0.25, while
	// the first stays 0.25.
	EXPECT_TRUE(mesh.tvertexes[0].Compare(zxVec2(0.25f, 0.25f)));
	EXPECT_TRUE(mesh.colorsParsed);
	// Rows are in stored corner order, so the second row is file colour 2 and the third is file
	// colour 1. Channels are scaled by 255 and truncated: 0.5 gives 127.5 and then 127. Alpha,
	// which the file doesn't give, is 255.
	const byte expected[3][4] = { { 255, 127, 0, 255 }, { 127, 127, 127, 255 }, { 0, 0, 255, 255 } };
	for (int k = 0; k < 3; k++) {
		for (int c = 0; c < 4; c++) {
			EXPECT_EQ(face.vertexColors[k][c], expected[k][c]) << k << " " << c;
		}
	}
}

// Messages are compared whole, so rewording one in the reader breaks its row. A count that was
// never announced is 0, which is why a single *MESH_TVERT or *MESH_VERTCOL is already too many. In
// the last row one colour is announced, so index 0 is valid and the third corner's 1 is the first
// bad value.
TEST_F(ASEReader, CountsAndListsRefuseWhatDoesNotFit) {
	const struct {
		std::string text;
		const char *error;
	} cases[] = {
		{ Object("*MESH_NUMFACES 2\n*MESH_NUMTVFACES 1\n"), "MESH_NUMTVFACES != MESH_NUMFACES" },
		{ Object("*MESH_NUMFACES 2\n*MESH_NUMCVFACES 3\n"), "MESH_NUMCVFACES != MESH_NUMFACES" },
		{ Object("*MESH_TFACELIST {\n}\n"), "*MESH_TFACELIST before *MESH_FACE_LIST" },
		{ Object("*MESH_CFACELIST {\n}\n"), "*MESH_CFACELIST before *MESH_FACE_LIST" },
		{ Object("*MESH_NUMVERTEX 1\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3\n*MESH_VERTEX 1 1 2 3\n}\n"),
		  "ase.currentVertex >= pMesh->numVertexes" },
		{ Object("*MESH_TVERTLIST {\n*MESH_TVERT 0 1 2 3\n}\n"), "ase.currentVertex > pMesh->numTVertexes" },
		{ Object("*MESH_CVERTLIST {\n*MESH_VERTCOL 0 1 2 3\n}\n"), "ase.currentVertex > pMesh->numCVertexes" },
		{ Object("*MESH_NUMVERTEX 1\n*MESH_VERTEX_LIST {\n*MESH_TVERT 0 1 2 3\n}\n"),
		  "Unknown token '*MESH_TVERT' while parsing MESH_VERTEX_LIST" },
		{ Object("*MESH_TVERTLIST {\n*MESH_VERTEX 0\n}\n"), "Unknown token '*MESH_VERTEX' while parsing MESH_TVERTLIST" },
		{ Object("*MESH_CVERTLIST {\nx\n}\n"), "Unknown token 'x' while parsing MESH_CVERTLIST" },
		{ Object("*MESH_FACE_LIST {\nx\n}\n"), "Unknown token 'x' while parsing MESH_FACE_LIST" },
		{ Object(std::string(TRIANGLE) + "*MESH_TFACELIST {\nx\n}\n"), "Unknown token 'x' in MESH_TFACE" },
		{ Object(std::string(TRIANGLE) + "*MESH_CFACELIST {\nx\n}\n"), "Unknown token 'x' in MESH_CFACE" },
		{ "*GEOMOBJECT {\n*MESH_ANIMATION {\n*MESH_VERTEX\n}\n}\n",
		  "Unknown token '*MESH_VERTEX' while parsing MESH_ANIMATION" },
		// Damage past what the format names: refused before anything is read or allocated.
		{ Object("*MESH_NUMVERTEX -4\n"), "MESH_NUMVERTEX out of range: -4" },
		{ Object("*MESH_NUMFACES 99999999\n"), "MESH_NUMFACES out of range: 99999999" },
		{ Object("*MESH_NUMFACES 0\n*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n"),
		  "MESH_FACE_LIST has more entries than MESH_NUMFACES (0)" },
		{ Object(std::string(TRIANGLE) + "*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 2\n*MESH_TFACE 1 0 1 2\n}\n"),
		  "MESH_TFACELIST has more entries than MESH_NUMFACES (1)" },
		{ Object(std::string(TRIANGLE) + "*MESH_NUMCVERTEX 1\n*MESH_CVERTLIST {\n*MESH_VERTCOL 0 1 1 1\n}\n"
										 "*MESH_CFACELIST {\n*MESH_CFACE 0 0 0 1\n}\n"),
		  "MESH_CFACE colour index out of range: 1" },
	};
	for (const auto &c : cases) {
		// All rows fail at the same source line; the trace tells which text was being read.
		SCOPED_TRACE(c.text);
		// Whatever was built before the error is freed (the leak check sees it).
		EXPECT_EQ(ErrorOf([&] { Parse(c.text); }), c.error);
	}
}

// The count goes from 2 to 4 to 5 while three lists arrive, and a list may give fewer entries than
// announced. The array must follow the latest count, and a new list starts again at entry 0.
TEST_F(ASEReader, CountsAnnouncedAgainOrListsGivenTwiceKeepArraysAsLongAsTheirCounts) {
	aseHolder ase = Parse(Object("*MESH_NUMVERTEX 2\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 1 1\n}\n"
								 "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 5 5 5\n*MESH_VERTEX 1 6 6 6\n}\n"
								 "*MESH_NUMVERTEX 4\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 7 7 7\n}\n"
								 "*MESH_NUMVERTEX 5\n"));
	const aseMesh_t &mesh = ase->objects[0]->mesh;
	ASSERT_EQ(mesh.numVertexes, 5);
	// The last list's entry, and cleared entries for the rest of the count.
	EXPECT_TRUE(mesh.vertexes[0].Compare(zxVec3(7, 7, 7)));
	// Entry 4 exists only through the final count of 5, which no list follows, so it shows that
	// the array was lengthened and its new part cleared.
	EXPECT_TRUE(mesh.vertexes[4].Compare(zxVec3(0, 0, 0)));
}

TEST_F(ASEReader, LongTokensAndValuesStayInsideTheirBuffers) {
	const std::string longName(3000, 'n');
	// Zeros after 0.5 don't change the value, so the expected number is the same wherever the
	// reader cuts the token.
	const std::string longValue = "0.5" + std::string(200, '0');
	aseHolder ase = Parse(Object("*MESH_NUMTVERTEX 1\n*MESH_TVERTLIST {\n*MESH_TVERT 0 " + longValue + " " +
									 longValue + " " + longValue + "\n}\n",
								 "*NODE_NAME " + longName + "\n"));
	// The name is cut to 127 characters plus the terminator; the rest of the 3000 is dropped
	// without an error.
	EXPECT_EQ(std::string(ase->objects[0]->name), std::string(127, 'n'));
	EXPECT_TRUE(ase->objects[0]->mesh.tvertexes[0].Compare(zxVec2(0.5f, 0.5f)));
}

// A vertex normal belongs to the face named by the last *MESH_FACENORMAL, and is matched to a
// corner by vertex number, not by position in the list.
TEST_F(ASEReader, NormalsTurnWithTheNodeAndJoinTheLastFace) {
	// The lengths 2, 3 and 4 show that normals are made unit length as well as turned. Vertex 0
	// gets none, so storing by position would put vertex 2's normal at the wrong corner.
	const std::string normals = "*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 0 2\n*MESH_VERTEXNORMAL 2 0 3 0\n"
								"*MESH_VERTEXNORMAL 1 4 0 0\n}\n";
	// The node turns x to y and y to -x.
	const std::string node = "*NODE_TM {\n*TM_ROW0 0 1 0\n*TM_ROW1 -1 0 0\n*TM_ROW2 0 0 1\n*TM_ROW3 5 5 5\n}\n";
	aseHolder ase = Parse(Object(std::string(TRIANGLE) + normals, node));
	const aseMesh_t &mesh = ase->objects[0]->mesh;
	EXPECT_TRUE(mesh.normalsParsed);
	// The translation row is kept but must not affect the normals: directions turn with the first
	// three rows only.
	EXPECT_TRUE(mesh.transform[3].Compare(zxVec3(5, 5, 5)));
	const aseFace_t &face = mesh.faces[0];
	EXPECT_TRUE(face.faceNormal.Compare(zxVec3(0, 0, 1), 1e-4f));
	// Vertex 2 is the second stored corner, vertex 1 the third.
	EXPECT_TRUE(face.vertexNormals[1].Compare(zxVec3(-1, 0, 0), 1e-4f));
	// File normal 4 0 0 for vertex 1 turns to 0 4 0 and is scaled to 0 1 0. Vertex 2's 0 3 0
	// becomes -3 0 0 and then -1 0 0.
	EXPECT_TRUE(face.vertexNormals[2].Compare(zxVec3(0, 1, 0), 1e-4f));

	// The triangle has one face and three vertices, so face 1 and vertex 3 are the first indexes
	// past the end.
	const struct {
		std::string normals;
		const char *error;
	} cases[] = {
		{ "*MESH_FACENORMAL 1 0 0 1\n", "MESH_NORMALS face index out of range: 1" },
		{ "*MESH_FACENORMAL -1 0 0 1\n", "MESH_NORMALS face index out of range: -1" },
		{ "*MESH_VERTEXNORMAL 3 0 0 1\n", "MESH_NORMALS vertex index out of range: 3" },
		{ "*MESH_VERTEXNORMAL 0 0 0 1\n", "MESH_NORMALS vertex normal before any face normal" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.normals);
		EXPECT_EQ(ErrorOf([&] { Parse(Object(std::string(TRIANGLE) + "*MESH_NORMALS {\n" + c.normals + "}\n")); }),
				  c.error);
	}
	// Vertex 0 is in range, but the normal follows face 1, whose corners are 1, 2 and 3, so the
	// error is the mismatch and not the range.
	const std::string mismatch = "*MESH_NUMVERTEX 4\n*MESH_NUMFACES 2\n*MESH_FACE_LIST {\n"
								 "*MESH_FACE 0: A: 0 B: 1 C: 2 x\n*MESH_FACE 1: A: 1 B: 2 C: 3 x\n}\n"
								 "*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 0 1\n*MESH_FACENORMAL 1 0 0 1\n"
								 "*MESH_VERTEXNORMAL 0 0 0 1\n}\n";
	EXPECT_EQ(ErrorOf([&] { Parse(Object(mismatch)); }), "MESH_NORMALS vertex index doesn't match face");
	// Normals that come before the faces are no error: ErrorOf gives an empty string, and a
	// warning is left instead.
	EXPECT_EQ(ErrorOf([&] { Parse(Object("*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 0 1\n}\n")); }), "");
	EXPECT_EQ(Warned(), "*MESH_NORMALS before *MESH_FACE_LIST\n");
}

// The path is cut after the base folder and backslashes become slashes. A quote inside the path
// ends it, and a path without the base folder gives an empty name and a warning.
TEST_F(ASEReader, DiffuseBitmapsBecomeGamePaths) {
	const struct {
		const char *bitmap;
		const char *name;
		bool warns;
	} cases[] = {
		{ "\"C:\\game\\base\\textures\\crate.tga\"", "textures/crate.tga", false },
		{ "\"/data/base/models/a\"b.tga\"", "models/a", false },
		{ "\"/elsewhere/crate.tga\"", "", true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.bitmap);
		// Clears the warnings of the previous row, so that the check at the end of the loop sees
		// this row's alone.
		TestCommon().Reset();
		// The bump map has its own bitmap and a tiling of 9; the material must still end up with
		// the diffuse map's values.
		aseHolder ase = Parse(std::string("*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n"
										  "*MAP_BUMP {\n*BITMAP \"/data/base/bump.tga\"\n*UVW_U_TILING 9\n}\n"
										  "*MAP_DIFFUSE {\n*BITMAP ") +
							  c.bitmap +
							  "\n*UVW_U_OFFSET 0.25\n*UVW_V_OFFSET -0.5\n*UVW_U_TILING 2\n*UVW_V_TILING 3\n"
							  "*UVW_ANGLE 0.5\n}\n}\n}\n");
		ASSERT_EQ(ase->materials.Num(), 1);
		const aseMaterial_t *m = ase->materials[0];
		EXPECT_STREQ(m->name, c.name);
		// Exact comparison works here because 0.25, -0.5, 2, 3 and 0.5 are all exact in binary
		// floating point.
		EXPECT_EQ(m->uOffset, 0.25f);
		EXPECT_EQ(m->vOffset, -0.5f);
		EXPECT_EQ(m->uTiling, 2.0f);
		EXPECT_EQ(m->vTiling, 3.0f);
		EXPECT_EQ(m->angle, 0.5f);
		EXPECT_EQ(!TestCommon().warnings.empty(), c.warns);
	}
}

TEST_F(ASEReader, GroupsAnimationsAndTheRestAreReadOrSkipped) {
	// Object keywords inside the quoted comment and the scene block must not create objects, and
	// the camera's mesh must be skipped with its block. The group is different: its contents are
	// read as if they stood at the top level.
	aseHolder ase = Parse("*3DSMAX_ASCIIEXPORT 200\n*COMMENT \"*GEOMOBJECT {\"\n*SCENE {\n*GEOMOBJECT {\n}\n}\n"
						  "*CAMERAOBJECT {\n*MESH {\n}\n}\n*GROUP \"g\" {\n*MATERIAL_LIST {\n}\n" +
						  Object(TRIANGLE, "*MATERIAL_REF 3\n*MESH_ANIMATION {\n*MESH {\n*TIMEVALUE 160\n"
										   "*MESH_NUMVERTEX 1\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3\n}\n}\n"
										   "*MESH {\n}\n}\n") +
						  "}\n");
	EXPECT_EQ(ase->materials.Num(), 0);
	ASSERT_EQ(ase->objects.Num(), 1);
	const aseObject_t *object = ase->objects[0];
	EXPECT_EQ(object->materialRef, 3);
	// The second animation mesh is empty but still counts as a frame.
	ASSERT_EQ(object->frames.Num(), 2);
	EXPECT_EQ(object->frames[0]->timeValue, 160);
	EXPECT_TRUE(object->frames[0]->vertexes[0].Compare(zxVec3(1, 2, 3)));
	EXPECT_TRUE(object->frames[0]->transform[0].Compare(zxVec3(0, 0, 0)));
	// A frame has its own vertex count; the frame's 1 doesn't replace the object's 3.
	EXPECT_EQ(object->mesh.numVertexes, 3);
	EXPECT_EQ(Printed(), "");
}

TEST_F(ASEReader, VerboseReadingTellsItsProgress) {
	// The joined string is a temporary that lives until the end of this declaration, long enough
	// for the parse.
	aseHolder ase(ASE_Parse(("*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n}\n}\n" + Object(TRIANGLE)).c_str(),
							true));
	EXPECT_EQ(Printed(), "MATERIAL_LIST\n..num materials: 1\n..material 0\nGEOMOBJECT \"box\"\n"
						 ".....num vertexes: 3\n.....num faces: 1\n.....parsing MESH_VERTEX_LIST\n"
						 ".....parsing MESH_FACE_LIST\n");
}

// [SECTION] Conversion

class ASEConvert : public zxImportedModelTest {
protected:
	// Adds three materials to the default ones, each for one rule of the conversion: a plain one
	// that may share a surface, one whose sprite deform keeps its surfaces apart, and one whose
	// renderbump makes the parsed normals ignored.
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/ase.mtr"] = "textures/crate { { map _white } }\n"
									 "textures/screen { deform sprite { map _white } }\n"
									 "textures/bumped {\n\trenderbump -size 64 64 models/x.lwo\n\t{ map _white }\n}\n";
		return files;
	}
	// The model's surfaces, converted from the text without finishing.
	std::unique_ptr<zxRenderModelStatic> Convert(const std::string &text, bool *result = nullptr) {
		std::unique_ptr<zxRenderModelStatic> model(new zxRenderModelStatic);
		// The name given here is the one the conversion puts in its error messages, so the
		// expected texts further down depend on it.
		model->InitEmpty("models/test/inline.ase");
		// The tree is freed when this function returns, while the model lives on, so the surfaces
		// must not point into it.
		aseHolder ase(ASE_Parse(text.c_str(), false));
		const bool converted = model->ConvertASEToModelSurfaces(ase.get());
		if (result) {
			*result = converted;
		}
		return model;
	}
	// Three objects naming materials 0, 1 and 0 of the list.
	static std::string ThreeObjects(const char *m0, const char *m1) {
		// The /x/base/ prefix is removed by the reader's path rule, leaving m0 and m1 as the
		// material names.
		return std::string("*MATERIAL_LIST {\n*MATERIAL 0 {\n*MAP_DIFFUSE {\n*BITMAP \"/x/base/") + m0 +
			   "\"\n}\n}\n*MATERIAL 1 {\n*MAP_DIFFUSE {\n*BITMAP \"/x/base/" + m1 + "\"\n}\n}\n}\n" +
			   Object(TRIANGLE, "*MATERIAL_REF 0\n") + Object(TRIANGLE, "*MATERIAL_REF 1\n") +
			   Object(TRIANGLE, "*MATERIAL_REF 0\n");
	}
};

TEST_F(ASEConvert, WithoutMaterialsEveryObjectJoinsOneDefaultSurface) {
	std::unique_ptr<zxRenderModelStatic> model = Convert(Object(TRIANGLE) + Object(TRIANGLE));
	ASSERT_EQ(model->NumSurfaces(), 1);
	EXPECT_EQ(model->Surface(0)->id, 0);
	EXPECT_EQ(model->Surface(0)->shader, tr.defaultMaterial);
	EXPECT_EQ(model->Surface(0)->geometry->numIndexes, 6);
	// Both triangles have the same corners, yet six vertices remain: joining objects into one
	// surface doesn't weld across them.
	EXPECT_EQ(model->Surface(0)->geometry->numVerts, 6);
	// Without normals the surface asks for them.
	EXPECT_TRUE(model->Surface(0)->geometry->generateNormals);

	// Starts as true, so that the false below must come from the conversion.
	bool converted = true;
	std::unique_ptr<zxRenderModelStatic> empty = Convert("*MATERIAL_LIST {\n}\n", &converted);
	EXPECT_FALSE(converted);
	EXPECT_EQ(empty->NumSurfaces(), 0);
	EXPECT_FALSE(zxRenderModelStatic().ConvertASEToModelSurfaces(nullptr));
}

// With merging on, the first and third object share the crate surface, giving two surfaces.
// Turning merging off, or using the sprite material, leaves one surface per object.
TEST_F(ASEConvert, MaterialsShareSurfacesUnlessDiscreteOrMergingIsOff) {
	const struct {
		const char *merge;
		const char *m0;
		std::vector<std::string> materials; // one per surface, in order
	} cases[] = {
		{ "1", "textures/crate", { "textures/crate", "textures/lid" } },
		{ "0", "textures/crate", { "textures/crate", "textures/lid", "textures/crate" } },
		{ "1", "textures/screen", { "textures/screen", "textures/lid", "textures/screen" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.merge) + " " + c.m0);
		Set(r_mergeModelSurfaces, c.merge);
		std::unique_ptr<zxRenderModelStatic> model = Convert(ThreeObjects(c.m0, "textures/lid"));
		ASSERT_EQ(model->NumSurfaces(), static_cast<int>(c.materials.size()));
		for (int i = 0; i < model->NumSurfaces(); i++) {
			EXPECT_EQ(model->Surface(i)->id, i);
			EXPECT_EQ(model->Surface(i)->shader->GetName(), c.materials[i]);
		}
		// Two surfaces mean that the first holds two triangles, hence 6 indexes; with three
		// surfaces it holds one triangle.
		EXPECT_EQ(model->Surface(0)->geometry->numIndexes, c.materials.size() == 2 ? 6 : 3);
	}
	// A reference outside the list joins the default material's surface.
	std::unique_ptr<zxRenderModelStatic> model = Convert(ThreeObjects("textures/crate", "textures/lid") +
														 Object(TRIANGLE, "*MATERIAL_REF 7\n"));
	// Crate, lid and default make three. This relies on merging still being on from the table's
	// last row; keep that in mind when adding rows.
	ASSERT_EQ(model->NumSurfaces(), 3);
	EXPECT_EQ(model->Surface(2)->shader, tr.defaultMaterial);
}

TEST_F(ASEConvert, WeldingAndTextureTransformsMatchTheReference) {
	const struct {
		const char *slopVertex;
		const char *merge;
	} cases[] = { { "0.01", "1" }, { "0.0005", "0" } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.slopVertex);
		Set(r_slopVertex, c.slopVertex);
		Set(r_mergeModelSurfaces, c.merge);
		std::unique_ptr<zxRenderModelStatic> model(new zxRenderModelStatic);
		model->InitEmpty("models/test/crate.ase");
		ASSERT_TRUE(model->LoadASE("models/test/crate.ase"));
		// The reference program gets the same file and the same slop and merge settings as the
		// loader; a setting changed on one side alone would make the results differ.
		const auto lines = Oracle(std::string("ase ") + Base() + "models/test/crate.ase " + c.slopVertex + " " +
								  r_slopTexCoord.GetString() + " " + r_slopNormal.GetString() + " " + c.merge);
		// Walks the reference output: a line starting with "surface" that has the vertex count in
		// word 2 and the index count in word 3, then a line per vertex, then one line with all the
		// indexes.
		size_t at = 0;
		for (int s = 0; s < model->NumSurfaces(); s++) {
			ASSERT_LT(at, lines.size());
			ASSERT_EQ(lines[at][0], "surface");
			const srfTriangles_t *tri = model->Surface(s)->geometry;
			// The counts steer the walk through the lines, so a mismatch stops the test here
			// before vertices are compared with the wrong lines.
			ASSERT_EQ(tri->numVerts, std::stoi(lines[at][2])) << s;
			ASSERT_EQ(tri->numIndexes, std::stoi(lines[at][3])) << s;
			at++;
			for (int v = 0; v < tri->numVerts; v++, at++) {
				const zxDrawVert &dv = tri->verts[v];
				const auto &l = lines[at];
				EXPECT_NEAR(dv.xyz.x, std::stof(l[1]), 1e-4) << s << " " << v;
				EXPECT_NEAR(dv.xyz.y, std::stof(l[2]), 1e-4) << s << " " << v;
				EXPECT_NEAR(dv.st.x, std::stof(l[4]), 1e-4) << s << " " << v;
				EXPECT_NEAR(dv.st.y, std::stof(l[5]), 1e-4) << s << " " << v;
			}
			for (int i = 0; i < tri->numIndexes; i++) {
				EXPECT_EQ(tri->indexes[i], std::stoi(lines[at][i + 1])) << s << " " << i;
			}
			at++;
		}
		// Leftover lines would mean that the model lacks a surface the reference has.
		EXPECT_EQ(at, lines.size());
	}
}

// The counts fit a slop measured as 1 minus the dot product of the normals. For vertex 0, 0 0.3 1
// against 0 0 1 gives a cosine of 0.958 and a gap of 0.042: above 0.02, so it splits, but below
// 0.1. Vertex 1's gap is 0.005, below both.
TEST_F(ASEConvert, NormalsAndColoursSplitVerticesUnlessTheMaterialIsBumped) {
	// Two faces over the same corners whose normals differ by more than the slop.
	const std::string mesh = "*MESH_NUMVERTEX 3\n*MESH_NUMFACES 2\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n"
							 "*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n*MESH_FACE_LIST {\n"
							 "*MESH_FACE 0: A: 0 B: 1 C: 2 x\n*MESH_FACE 1: A: 0 B: 1 C: 2 x\n}\n"
							 "*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 0 1\n*MESH_VERTEXNORMAL 0 0 0 1\n"
							 "*MESH_VERTEXNORMAL 1 0 0 1\n*MESH_VERTEXNORMAL 2 0 0 1\n*MESH_FACENORMAL 1 0 0 1\n"
							 "*MESH_VERTEXNORMAL 0 0 0.3 1\n*MESH_VERTEXNORMAL 1 0 0.1 1\n"
							 "*MESH_VERTEXNORMAL 2 0 0 1\n}\n";
	const struct {
		const char *material;
		const char *slopNormal;
		int verts;
	} cases[] = {
		{ "textures/crate", "0.02", 4 },  // the steeper corner splits
		{ "textures/crate", "0.1", 3 },   // none splits
		{ "textures/bumped", "0.02", 3 }, // parsed normals ignored
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.material) + " " + c.slopNormal);
		Set(r_slopNormal, c.slopNormal);
		std::unique_ptr<zxRenderModelStatic> model =
			Convert(std::string("*MATERIAL_LIST {\n*MATERIAL 0 {\n*MAP_DIFFUSE {\n*BITMAP \"/x/base/") + c.material +
					"\"\n}\n}\n}\n" + Object(mesh, IDENTITY + "*MATERIAL_REF 0\n"));
		const srfTriangles_t *tri = model->Surface(0)->geometry;
		EXPECT_EQ(tri->numVerts, c.verts);
		EXPECT_EQ(tri->numIndexes, 6);
		EXPECT_EQ(tri->generateNormals, std::string(c.material) == "textures/bumped");
	}
}

// Vertex 3 lies 0.001 from vertex 0, and vertices 4 and 5 equal 1 and 2. A normal load welds the
// three pairs; a fast load keeps even the exact duplicates.
TEST_F(ASEConvert, FastLoadWeldsNothing) {
	const std::string twice = "*MESH_NUMVERTEX 6\n*MESH_NUMFACES 2\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n"
							  "*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n*MESH_VERTEX 3 0 0 0.001\n"
							  "*MESH_VERTEX 4 1 0 0\n*MESH_VERTEX 5 0 1 0\n}\n*MESH_FACE_LIST {\n"
							  "*MESH_FACE 0: A: 0 B: 1 C: 2 x\n*MESH_FACE 1: A: 3 B: 4 C: 5 x\n}\n";
	for (bool fast : { false, true }) {
		std::unique_ptr<zxRenderModelStatic> model(new zxRenderModelStatic);
		model->InitEmpty("models/test/inline.ase");
		// Must be set before the conversion, which is why this test builds its model itself
		// instead of calling Convert.
		model->fastLoad = fast;
		aseHolder ase(ASE_Parse(Object(twice).c_str(), false));
		model->ConvertASEToModelSurfaces(ase.get());
		EXPECT_EQ(model->Surface(0)->geometry->numVerts, fast ? 6 : 3) << fast;
	}
}

TEST_F(ASEConvert, TexCoordsNeedAFullTextureFaceList) {
	// The texture vertex list is there, but no texture face list: s and t stay 0.
	std::unique_ptr<zxRenderModelStatic> model =
		Convert(Object(std::string(TRIANGLE) + "*MESH_NUMTVERTEX 1\n*MESH_TVERTLIST {\n*MESH_TVERT 0 0.5 0.5 0\n}\n"));
	const srfTriangles_t *tri = model->Surface(0)->geometry;
	for (int i = 0; i < tri->numVerts; i++) {
		EXPECT_TRUE(tri->verts[i].st.Compare(zxVec2(0, 0)));
	}
}

// Index 2 with two vertices is the first one past the end. In the last row the vertex indexes are
// fine and texture index 5 of a one-entry list is the error.
TEST_F(ASEConvert, BadIndexesEndTheLoadAndKeepNothingHalfMade) {
	const struct {
		std::string text;
		const char *error;
	} cases[] = {
		{ Object("*MESH_NUMVERTEX 2\n*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n}\n*MESH_FACE_LIST {\n"
				 "*MESH_FACE 0: A: 0 B: 1 C: 2 x\n}\n"),
		  "ConvertASEToModelSurfaces: bad vertex index in ASE file models/test/inline.ase" },
		// Faces announced but never listed name no vertex.
		{ Object("*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n}\n"), "" },
		{ Object(std::string(TRIANGLE) + "*MESH_NUMTVERTEX 1\n*MESH_TVERTLIST {\n*MESH_TVERT 0 0 0 0\n}\n"
										 "*MESH_NUMTVFACES 1\n*MESH_TFACELIST {\n*MESH_TFACE 0 0 0 5\n}\n"),
		  "ConvertASEToModelSurfaces: bad tex coord index in ASE file models/test/inline.ase" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// Inside Convert both the model and the tree are held by smart pointers, so an error
		// thrown from the conversion releases them on its way out.
		EXPECT_EQ(ErrorOf([&] { Convert(c.text); }), c.error);
	}
}

TEST_F(ASEConvert, FilesLoadThroughTheStaticModelAndErrorsNameTheirLine) {
	zxRenderModelStatic model;
	model.InitFromFile("models/test/crate.ase");
	EXPECT_FALSE(model.IsDefaultModel());
	EXPECT_EQ(model.NumSurfaces(), 2);
	EXPECT_GT(model.Timestamp(), 0);

	Script("ase-extra-face");
	zxRenderModelStatic bad;
	// Loading through a file puts the path and line in front of the reader's message; the same
	// error from ASE_Parse on plain text comes without them.
	EXPECT_EQ(ErrorOf([&] { bad.InitFromFile("models/test/bad.ase"); }),
			  "models/test/bad.ase, line 27: MESH_FACE_LIST has more entries than MESH_NUMFACES (1)");
}

} // namespace
