// The ASE reader: a hand-written recursive reader over one parser state. Every block hands
// its keywords to a handler, which may read values or a nested block itself.

#include "renderer/ModelASE.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "zxlib/Heap.h"
#include "zxlib/Str.h"

namespace {

// Turns the text of a scene export into a tree of materials, objects and meshes that the caller
// then owns. ASE_Load reads a file and ASE_Parse takes text; both go through ASE_ParseNamed, which
// sets up the state below, runs ASE_ParseTopLevel and wipes the state again. Control then goes
// down block by block, and the current object, mesh and material pointers tell a handler which
// record to fill. Counts have to come before the lists they size, and the face list before the
// texture corners, colours and normals stored in its faces. The state is shared, so two parses
// cannot overlap.
struct ase_t {
	const char *buffer;
	const char *curpos;
	int len;
	char token[1024];
	bool verbose;
	aseModel_t *model;
	aseObject_t *currentObject;
	aseMesh_t *currentMesh;
	aseMaterial_t *currentMaterial;
	int currentFace;
	int currentVertex;
};

ase_t ase;

// The argument is ase.token itself, so the handler's first read overwrites it. Compare it, or
// print it in an error, before reading on.
typedef void (*aseHandler_t)(const char *token);

void VerbosePrintf(const char *fmt, int value) {
	if (ase.verbose) {
		common->Printf(fmt, value);
	}
}

// Bytes 128 to 255 are negative as signed chars, so they separate tokens too.
bool CharIsTokenDelimiter(char c) {
	return static_cast<signed char>(c) <= 32;
}

// A token past the buffer is cut; the rest of it is read and dropped.
bool ASE_GetToken(bool restOfLine) {
	if (ase.buffer == nullptr) {
		return false;
	}
	const char *end = ase.buffer + ase.len;
	if (ase.curpos >= end) {
		return false;
	}
	// Leading delimiters are dropped in both modes. If nothing but delimiters is left, the token
	// comes out empty and the call still returns true.
	while (ase.curpos < end && CharIsTokenDelimiter(*ase.curpos)) {
		ase.curpos++;
	}
	size_t i = 0;
	while (ase.curpos < end) {
		// The delimiter that ends a token is consumed with it. After "\r\n" the '\n' is still
		// there, and the next call skips it.
		const char c = *ase.curpos++;
		if (restOfLine ? (c == '\n' || c == '\r') : CharIsTokenDelimiter(c)) {
			break;
		}
		if (i < sizeof(ase.token) - 1) {
			ase.token[i++] = c;
		}
	}
	ase.token[i] = '\0';
	return true;
}

int ASE_ReadInt() {
	// Trailing text is ignored, so "12:" reads as 12, and a word without a leading number reads as
	// 0.
	ASE_GetToken(false);
	return static_cast<int>(strtol(ase.token, nullptr, 10));
}

// Held to the float range: a value past it would not convert.
float ASE_ToFloat(const char *text) {
	const double value = strtod(text, nullptr);
	// A NaN passes through both comparisons unchanged, so users of the value have to expect one.
	return static_cast<float>(std::max(std::min(value, static_cast<double>(FLT_MAX)), -static_cast<double>(FLT_MAX)));
}

float ASE_ReadFloat() {
	ASE_GetToken(false);
	return ASE_ToFloat(ase.token);
}

void ASE_ParseBracedBlock(aseHandler_t handler) {
	// The depth is local so that a handler can call this again for a nested block: the inner call
	// consumes its own pair of braces and the outer count stays right. In "{ a { b } c }" the
	// handler gets a, b and c while the depth goes 1, 2, 1, 0. A nested block that the handler
	// does not read itself therefore still has its words handed over. Words before the first brace
	// are handed over too, at depth 0.
	int depth = 0;
	while (ASE_GetToken(false)) {
		if (strcmp(ase.token, "{") == 0) {
			depth++;
		} else if (strcmp(ase.token, "}") == 0) {
			if (--depth == 0) {
				return;
			}
			if (depth < 0) {
				common->Error("Unexpected '}'");
			}
		} else if (handler != nullptr) {
			handler(ase.token);
		}
	}
}

void ASE_SkipEnclosingBraces() {
	ASE_ParseBracedBlock(nullptr);
}

void ASE_SkipRestOfLine() {
	ASE_GetToken(true);
}

// Lists are never of zero bytes, so a list that was read always leaves an array behind.
template<class T>
T *ASE_AllocArray(int count) {
	// The product is formed as an int; the limit of ASE_MAX_COUNT, checked in ASE_Recount, keeps
	// it in range.
	return static_cast<T *>(Mem_ClearedAlloc(static_cast<int>(sizeof(T)) * std::max(count, 1)));
}

template<class T>
void ASE_ReplaceArray(T *&array, int count) {
	Mem_Free(array);
	array = ASE_AllocArray<T>(count);
}

// A count announced again after its list keeps the array as long as the count.
template<class T>
void ASE_ResizeArray(T *&array, int oldCount, int newCount) {
	// No list has been read yet, so there is nothing to keep; ASE_ReplaceArray will allocate with
	// the newest count.
	if (array == nullptr) {
		return;
	}
	T *resized = ASE_AllocArray<T>(newCount);
	// Going from 4 entries to 6 keeps all 4, and from 6 to 4 keeps the first 4. The copy is
	// bytewise, so T must be a plain record, and it has to be done before the old array is freed.
	memcpy(resized, array, sizeof(T) * static_cast<size_t>(std::min(oldCount, newCount)));
	Mem_Free(array);
	array = resized;
}

// A count too large to hold, or negative, is refused before anything is allocated.
template<class T>
void ASE_Recount(const char *keyword, T *&array, int &count, const char *verbose) {
	// The new number stays in a local until it has passed the check and the array has been
	// resized, because ASE_ResizeArray still needs the old count. This and the later range checks
	// rely on Error not returning: it raises the exception that ASE_ParseNamed catches.
	const int announced = ASE_ReadInt();
	if (announced < 0 || announced > ASE_MAX_COUNT) {
		common->Error("%s out of range: %i", keyword, announced);
	}
	ASE_ResizeArray(array, count, announced);
	count = announced;
	VerbosePrintf(verbose, count);
}

// A list given again replaces the one before.
template<class T>
void ASE_ReadList(T *&array, int count, int &current, aseHandler_t handler) {
	// The array is made before the block is read, since the handlers write straight into it, and
	// the cursor they advance starts again at 0. Replacing the face array also drops the texture
	// corners, colours and normals held in the old faces.
	ASE_ReplaceArray(array, count);
	current = 0;
	ASE_ParseBracedBlock(handler);
}

// Frees the arrays but not the mesh record, because an object's own mesh is embedded in the object
// while a frame is allocated separately.
void ASE_FreeMeshArrays(aseMesh_t *mesh) {
	Mem_Free(mesh->vertexes);
	Mem_Free(mesh->tvertexes);
	Mem_Free(mesh->cvertexes);
	Mem_Free(mesh->faces);
	mesh->vertexes = nullptr;
	mesh->tvertexes = nullptr;
	mesh->cvertexes = nullptr;
	mesh->faces = nullptr;
}

void ASE_CopyName(char *dest, const char *src) {
	// 128 is the size of the name field in both aseMaterial_t and aseObject_t; the three have to
	// change together.
	zxStr::Copynz(dest, src, 128);
}

// [SECTION] Materials

void ASE_KeyMAP_DIFFUSE(const char *token) {
	aseMaterial_t *material = ase.currentMaterial;
	if (strcmp(token, "*BITMAP") == 0) {
		ASE_GetToken(false);
		// The path is quoted; the first character is the opening quote.
		zxStr path = ase.token;
		// The search starts at 1 to pass over the opening quote. For "maps\a.tga" in quotes the
		// closing quote is at 11, so Left(11) cuts it off, and Right(10) below drops the opening
		// one, leaving maps\a.tga. Without a closing quote only the first character goes.
		const int quote = path.Length() > 1 ? path.Find('"', 1) : -1;
		if (quote > 0) {
			path = path.Left(quote);
		}
		path = path.Length() > 0 ? path.Right(path.Length() - 1) : path;
		path.BackSlashesToSlashes();
		ASE_CopyName(material->name, fileSystem->OSPathToRelativePath(path.c_str()));
	} else if (strcmp(token, "*UVW_U_OFFSET") == 0) {
		material->uOffset = ASE_ReadFloat();
	} else if (strcmp(token, "*UVW_V_OFFSET") == 0) {
		material->vOffset = ASE_ReadFloat();
	} else if (strcmp(token, "*UVW_U_TILING") == 0) {
		material->uTiling = ASE_ReadFloat();
	} else if (strcmp(token, "*UVW_V_TILING") == 0) {
		material->vTiling = ASE_ReadFloat();
	} else if (strcmp(token, "*UVW_ANGLE") == 0) {
		material->angle = ASE_ReadFloat();
	}
}

void ASE_KeyMATERIAL(const char *token) {
	// Other material keywords fall through unread. Blocks nested in the material are walked by the
	// same call, so a *MAP_DIFFUSE further down also fills the current material, and the last
	// value read stands.
	if (strcmp(token, "*MAP_DIFFUSE") == 0) {
		ASE_ParseBracedBlock(ASE_KeyMAP_DIFFUSE);
	}
}

void ASE_KeyMATERIAL_LIST(const char *token) {
	if (strcmp(token, "*MATERIAL_COUNT") == 0) {
		// The announced number is only printed; the list grows as materials arrive.
		ASE_GetToken(false);
		if (ase.verbose) {
			common->Printf("..num materials: %s\n", ase.token);
		}
	} else if (strcmp(token, "*MATERIAL") == 0) {
		VerbosePrintf("..material %d\n", ase.model->materials.Num());
		// The material joins the model before its block is read, so ASE_Free finds it if an error
		// cuts the block short.
		ase.currentMaterial = ASE_NewMaterial();
		ase.model->materials.Append(ase.currentMaterial);
		ASE_ParseBracedBlock(ASE_KeyMATERIAL);
	}
}

// [SECTION] Meshes

// An entry "keyword n x y z" of a list of three values; the entry number is dropped.
zxVec3 &ASE_NextVec3Entry(const char *token, const char *keyword, const char *list, zxVec3 *entries, int count,
						  const char *overflow) {
	if (strcmp(token, keyword) != 0) {
		common->Error("Unknown token '%s' while parsing %s", token, list);
	}
	// Position in the list decides the index, not the number written in the entry.
	ASE_GetToken(false);
	if (ase.currentVertex >= count) {
		common->Error("%s", overflow);
	}
	zxVec3 &v = entries[ase.currentVertex++];
	v.x = ASE_ReadFloat();
	v.y = ASE_ReadFloat();
	v.z = ASE_ReadFloat();
	return v;
}

void ASE_KeyMESH_VERTEX_LIST(const char *token) {
	aseMesh_t *mesh = ase.currentMesh;
	ASE_NextVec3Entry(token, "*MESH_VERTEX", "MESH_VERTEX_LIST", mesh->vertexes, mesh->numVertexes,
					  "ase.currentVertex >= pMesh->numVertexes");
}

// Each value is read as at most 79 characters.
float ASE_ReadShortFloat() {
	ASE_GetToken(false);
	char value[80];
	zxStr::Copynz(value, ase.token, sizeof(value));
	return ASE_ToFloat(value);
}

void ASE_KeyMESH_TVERTLIST(const char *token) {
	aseMesh_t *mesh = ase.currentMesh;
	if (strcmp(token, "*MESH_TVERT") != 0) {
		common->Error("Unknown token '%s' while parsing MESH_TVERTLIST", token);
	}
	ASE_GetToken(false);
	const float u = ASE_ReadShortFloat();
	const float v = ASE_ReadShortFloat();
	// The third texture coordinate is read only to move past it; left unread, it would come back
	// to this handler as an unknown keyword.
	ASE_ReadShortFloat();
	if (ase.currentVertex >= mesh->numTVertexes) {
		common->Error("ase.currentVertex > pMesh->numTVertexes");
	}
	// The vertical coordinate is flipped: 0.25 in the file is stored as 0.75.
	mesh->tvertexes[ase.currentVertex++].Set(u, 1.0f - v);
}

void ASE_KeyMESH_CVERTLIST(const char *token) {
	aseMesh_t *mesh = ase.currentMesh;
	ASE_NextVec3Entry(token, "*MESH_VERTCOL", "MESH_CVERTLIST", mesh->cvertexes, mesh->numCVertexes,
					  "ase.currentVertex > pMesh->numCVertexes");
	// Set by an entry rather than by the list keyword, so an empty list leaves the flag false.
	mesh->colorsParsed = true;
}

// The face whose entry comes next; a list longer than the face count is refused.
aseFace_t &ASE_NextFace(const char *list) {
	aseMesh_t *mesh = ase.currentMesh;
	if (ase.currentFace >= mesh->numFaces) {
		common->Error("%s has more entries than MESH_NUMFACES (%i)", list, mesh->numFaces);
	}
	return mesh->faces[ase.currentFace++];
}

// The file's corners 0, 1, 2 become 0, 2, 1: the engine's facing is the other way round.
void ASE_ReadCorners(int corners[3]) {
	corners[0] = ASE_ReadInt();
	corners[2] = ASE_ReadInt();
	corners[1] = ASE_ReadInt();
}

void ASE_KeyMESH_FACE_LIST(const char *token) {
	if (strcmp(token, "*MESH_FACE") != 0) {
		common->Error("Unknown token '%s' while parsing MESH_FACE_LIST", token);
	}
	aseFace_t &face = ASE_NextFace("MESH_FACE_LIST");
	ASE_GetToken(false);
	int corners[3];
	for (int k = 0; k < 3; k++) {
		// Each corner has a label before its number, which is why ASE_ReadCorners cannot be used
		// here. An entry "0: A: 5 B: 6 C: 7" gives corners 5, 6, 7 and is stored as 5, 7, 6, the
		// same swap as for texture corners and colours, so that all three stay matched by corner.
		ASE_GetToken(false);
		corners[k] = ASE_ReadInt();
	}
	face.vertexNum[0] = corners[0];
	face.vertexNum[1] = corners[2];
	face.vertexNum[2] = corners[1];
	// The words after the third corner are not used. Left in place, they would reach this handler
	// one by one and raise the unknown token error.
	ASE_SkipRestOfLine();
}

void ASE_KeyTFACE_LIST(const char *token) {
	if (strcmp(token, "*MESH_TFACE") != 0) {
		common->Error("Unknown token '%s' in MESH_TFACE", token);
	}
	aseFace_t &face = ASE_NextFace("MESH_TFACELIST");
	ASE_GetToken(false);
	ASE_ReadCorners(face.tVertexNum);
}

void ASE_KeyCFACE_LIST(const char *token) {
	aseMesh_t *mesh = ase.currentMesh;
	if (strcmp(token, "*MESH_CFACE") != 0) {
		common->Error("Unknown token '%s' in MESH_CFACE", token);
	}
	aseFace_t &face = ASE_NextFace("MESH_CFACELIST");
	ASE_GetToken(false);
	int colors[3];
	ASE_ReadCorners(colors);
	for (int k = 0; k < 3; k++) {
		// The colours are copied into the face now rather than kept as indexes, so the colour list
		// must already have been read.
		if (colors[k] < 0 || colors[k] >= mesh->numCVertexes || mesh->cvertexes == nullptr) {
			common->Error("MESH_CFACE colour index out of range: %i", colors[k]);
		}
		const zxVec3 &c = mesh->cvertexes[colors[k]];
		for (int channel = 0; channel < 3; channel++) {
			// Truncated, then the low byte kept; far-off values are held to the int range first.
			const float scaled = std::max(std::min(c[channel] * 255.0f, 2147483520.0f), -2147483520.0f);
			// 0.5 gives 127.5 and is stored as 127; 1.1 gives 280.5, cut to 280, whose low byte is
			// 24. A NaN is not equal to itself and is stored as 0, since converting it to int
			// would be undefined.
			face.vertexColors[k][channel] = static_cast<byte>(scaled == scaled ? static_cast<int>(scaled) : 0);
		}
		// The file's colours have three channels, so alpha is set to full.
		face.vertexColors[k][3] = 255;
	}
}

zxVec3 ASE_TransformNormal(float x, float y, float z) {
	const zxVec3 *rows = ase.currentMesh->transform;
	// Takes the normal from the node's axes to the scene's by summing the rows weighted by x, y
	// and z. With rows[0] = (0, 1, 0), the normal (1, 0, 0) becomes (0, 1, 0). Row 3 is left out
	// because a direction has no position. Scale in the rows changes the length, hence the
	// Normalize. ASE_KeyNODE_TM must have filled the rows first.
	zxVec3 n = rows[0] * x + rows[1] * y + rows[2] * z;
	n.Normalize();
	return n;
}

void ASE_KeyMESH_NORMALS(const char *token) {
	aseMesh_t *mesh = ase.currentMesh;
	mesh->normalsParsed = true;
	if (strcmp(token, "*MESH_FACENORMAL") == 0) {
		const int f = ASE_ReadInt();
		const float x = ASE_ReadFloat();
		const float y = ASE_ReadFloat();
		const float z = ASE_ReadFloat();
		if (f < 0 || f >= mesh->numFaces) {
			common->Error("MESH_NORMALS face index out of range: %i", f);
		}
		// Face normals have to come in face order from 0, without gaps or repeats, because
		// currentFace also tells the vertex normals that follow which face they belong to.
		if (f != ase.currentFace) {
			common->Error("MESH_NORMALS face index != currentFace");
		}
		mesh->faces[ase.currentFace++].faceNormal = ASE_TransformNormal(x, y, z);
	} else if (strcmp(token, "*MESH_VERTEXNORMAL") == 0) {
		const int v = ASE_ReadInt();
		const float x = ASE_ReadFloat();
		const float y = ASE_ReadFloat();
		const float z = ASE_ReadFloat();
		if (v < 0 || v >= mesh->numVertexes) {
			common->Error("MESH_NORMALS vertex index out of range: %i", v);
		}
		if (ase.currentFace < 1) {
			common->Error("MESH_NORMALS vertex normal before any face normal");
		}
		// currentFace has already moved past the face whose normal was read last, so that face is
		// one back.
		aseFace_t &face = mesh->faces[ase.currentFace - 1];
		int corner = 0;
		// The corner is found by vertex number, not by order, since the stored corners are
		// swapped. For a face stored as 5, 7, 6, the normal of vertex 7 goes to corner 1.
		while (corner < 3 && face.vertexNum[corner] != v) {
			corner++;
		}
		if (corner == 3) {
			common->Error("MESH_NORMALS vertex index doesn't match face");
		}
		face.vertexNormals[corner] = ASE_TransformNormal(x, y, z);
	}
}

void ASE_KeyMESH(const char *token) {
	aseMesh_t *mesh = ase.currentMesh;
	if (strcmp(token, "*TIMEVALUE") == 0) {
		mesh->timeValue = ASE_ReadInt();
		VerbosePrintf(".....timevalue: %d\n", mesh->timeValue);
	} else if (strcmp(token, "*MESH_NUMVERTEX") == 0) {
		ASE_Recount("MESH_NUMVERTEX", mesh->vertexes, mesh->numVertexes, ".....num vertexes: %d\n");
	} else if (strcmp(token, "*MESH_NUMTVERTEX") == 0) {
		ASE_Recount("MESH_NUMTVERTEX", mesh->tvertexes, mesh->numTVertexes, ".....num tvertexes: %d\n");
	} else if (strcmp(token, "*MESH_NUMCVERTEX") == 0) {
		ASE_Recount("MESH_NUMCVERTEX", mesh->cvertexes, mesh->numCVertexes, ".....num cvertexes: %d\n");
	} else if (strcmp(token, "*MESH_NUMFACES") == 0) {
		ASE_Recount("MESH_NUMFACES", mesh->faces, mesh->numFaces, ".....num faces: %d\n");
	} else if (strcmp(token, "*MESH_NUMTVFACES") == 0) {
		mesh->numTVFaces = ASE_ReadInt();
		VerbosePrintf(".....num tvfaces: %d\n", mesh->numTVFaces);
		// Texture corners live in the same aseFace_t as the vertex corners, so the two counts must
		// agree, and MESH_NUMFACES has to be announced first. The colour faces below follow the
		// same rule.
		if (mesh->numTVFaces != mesh->numFaces) {
			common->Error("MESH_NUMTVFACES != MESH_NUMFACES");
		}
	} else if (strcmp(token, "*MESH_NUMCVFACES") == 0) {
		mesh->numCVFaces = ASE_ReadInt();
		VerbosePrintf(".....num cvfaces: %d\n", mesh->numCVFaces);
		if (mesh->numCVFaces != mesh->numFaces) {
			common->Error("MESH_NUMCVFACES != MESH_NUMFACES");
		}
	} else if (strcmp(token, "*MESH_VERTEX_LIST") == 0) {
		VerbosePrintf(".....parsing MESH_VERTEX_LIST\n", 0);
		ASE_ReadList(mesh->vertexes, mesh->numVertexes, ase.currentVertex, ASE_KeyMESH_VERTEX_LIST);
	} else if (strcmp(token, "*MESH_TVERTLIST") == 0) {
		VerbosePrintf(".....parsing MESH_TVERTLIST\n", 0);
		ASE_ReadList(mesh->tvertexes, mesh->numTVertexes, ase.currentVertex, ASE_KeyMESH_TVERTLIST);
	} else if (strcmp(token, "*MESH_CVERTLIST") == 0) {
		VerbosePrintf(".....parsing MESH_CVERTLIST\n", 0);
		ASE_ReadList(mesh->cvertexes, mesh->numCVertexes, ase.currentVertex, ASE_KeyMESH_CVERTLIST);
	} else if (strcmp(token, "*MESH_FACE_LIST") == 0) {
		VerbosePrintf(".....parsing MESH_FACE_LIST\n", 0);
		ASE_ReadList(mesh->faces, mesh->numFaces, ase.currentFace, ASE_KeyMESH_FACE_LIST);
	} else if (strcmp(token, "*MESH_TFACELIST") == 0) {
		if (mesh->faces == nullptr) {
			common->Error("*MESH_TFACELIST before *MESH_FACE_LIST");
		}
		VerbosePrintf(".....parsing MESH_TFACE_LIST\n", 0);
		// Only the cursor is reset. ASE_ReadList would replace the array and lose the vertex
		// corners already in it; the colour and normal lists add to the same faces in the same
		// way.
		ase.currentFace = 0;
		ASE_ParseBracedBlock(ASE_KeyTFACE_LIST);
	} else if (strcmp(token, "*MESH_CFACELIST") == 0) {
		if (mesh->faces == nullptr) {
			common->Error("*MESH_CFACELIST before *MESH_FACE_LIST");
		}
		VerbosePrintf(".....parsing MESH_CFACE_LIST\n", 0);
		ase.currentFace = 0;
		ASE_ParseBracedBlock(ASE_KeyCFACE_LIST);
	} else if (strcmp(token, "*MESH_NORMALS") == 0) {
		VerbosePrintf(".....parsing MESH_NORMALS\n", 0);
		ase.currentFace = 0;
		if (mesh->faces == nullptr) {
			// Without faces the normals have nowhere to go.
			common->Warning("*MESH_NORMALS before *MESH_FACE_LIST");
			ASE_SkipEnclosingBraces();
			return;
		}
		ASE_ParseBracedBlock(ASE_KeyMESH_NORMALS);
	}
}

void ASE_KeyMESH_ANIMATION(const char *token) {
	if (strcmp(token, "*MESH") != 0) {
		common->Error("Unknown token '%s' while parsing MESH_ANIMATION", token);
	}
	VerbosePrintf("...found MESH\n", 0);
	aseMesh_t *frame = new aseMesh_t();
	// The object owns the frame from here on, so an error inside the block still gets it freed.
	// currentMesh then moves to the frame, and ASE_KeyMESH fills it just as it fills an object's
	// own mesh.
	ase.currentObject->frames.Append(frame);
	ase.currentMesh = frame;
	ASE_ParseBracedBlock(ASE_KeyMESH);
}

// [SECTION] Objects

void ASE_KeyNODE_TM(const char *token) {
	static const char *const rows[4] = { "*TM_ROW0", "*TM_ROW1", "*TM_ROW2", "*TM_ROW3" };
	// The loop can run on after a match: by then token holds the last number read, which equals
	// none of the row names.
	for (int i = 0; i < 4; i++) {
		if (strcmp(token, rows[i]) == 0) {
			zxVec3 &row = ase.currentObject->mesh.transform[i];
			row.x = ASE_ReadFloat();
			row.y = ASE_ReadFloat();
			row.z = ASE_ReadFloat();
		}
	}
}

void ASE_KeyGEOMOBJECT(const char *token) {
	aseObject_t *object = ase.currentObject;
	if (strcmp(token, "*NODE_NAME") == 0) {
		// The whole rest of the line is taken, so a name with spaces stays in one piece and its
		// quotes are kept.
		ASE_GetToken(true);
		if (ase.verbose) {
			common->Printf(" %s\n", ase.token);
		}
		ASE_CopyName(object->name, ase.token);
	} else if (strcmp(token, "*NODE_PARENT") == 0 || strcmp(token, "*PROP_MOTIONBLUR") == 0 ||
			   strcmp(token, "*PROP_CASTSHADOW") == 0 || strcmp(token, "*PROP_RECVSHADOW") == 0) {
		// A parent's name can hold any words; skipping the line keeps them from being taken for
		// keywords or braces.
		ASE_SkipRestOfLine();
	} else if (strcmp(token, "*NODE_TM") == 0 || strcmp(token, "*TM_ANIMATION") == 0) {
		// Both blocks write the same rows, so if both contain a row, the one read later stands.
		ASE_ParseBracedBlock(ASE_KeyNODE_TM);
	} else if (strcmp(token, "*MESH") == 0) {
		ase.currentMesh = &object->mesh;
		ASE_ParseBracedBlock(ASE_KeyMESH);
	} else if (strcmp(token, "*MATERIAL_REF") == 0) {
		object->materialRef = ASE_ReadInt();
	} else if (strcmp(token, "*MESH_ANIMATION") == 0) {
		VerbosePrintf("..found MESH_ANIMATION\n", 0);
		ASE_ParseBracedBlock(ASE_KeyMESH_ANIMATION);
	}
}

void ASE_ParseGeomObject() {
	if (ase.verbose) {
		// No line end here: ASE_KeyGEOMOBJECT prints the name after it on the same line.
		common->Printf("GEOMOBJECT");
	}
	ase.currentObject = ASE_NewObject();
	// Appended before the block is read, so the model owns the object even if its block fails.
	ase.model->objects.Append(ase.currentObject);
	ASE_ParseBracedBlock(ASE_KeyGEOMOBJECT);
}

void ASE_KeyGROUP(const char *token) {
	// Grouped objects go into the same flat list as the others and the grouping is not recorded.
	// Objects in a group within the group are found too, as the block reader hands on keywords at
	// any depth.
	if (strcmp(token, "*GEOMOBJECT") == 0) {
		ASE_ParseGeomObject();
	}
}

void ASE_ParseTopLevel() {
	while (ASE_GetToken(false)) {
		const char *token = ase.token;
		if (strcmp(token, "*3DSMAX_ASCIIEXPORT") == 0 || strcmp(token, "*COMMENT") == 0) {
			ASE_SkipRestOfLine();
		} else if (strcmp(token, "*SCENE") == 0 || strcmp(token, "*SHAPEOBJECT") == 0 ||
				   strcmp(token, "*CAMERAOBJECT") == 0) {
			// Skipped as a block; otherwise each word inside would be reported as an unknown
			// token.
			ASE_SkipEnclosingBraces();
		} else if (strcmp(token, "*GROUP") == 0) {
			// The group's name stands before the brace and is dropped.
			ASE_GetToken(false);
			ASE_ParseBracedBlock(ASE_KeyGROUP);
		} else if (strcmp(token, "*MATERIAL_LIST") == 0) {
			if (ase.verbose) {
				common->Printf("MATERIAL_LIST\n");
			}
			ASE_ParseBracedBlock(ASE_KeyMATERIAL_LIST);
		} else if (strcmp(token, "*GEOMOBJECT") == 0) {
			ASE_ParseGeomObject();
		} else if (token[0] != '\0') {
			// Whitespace at the end of the text gives one empty token, which is not worth a
			// message.
			common->Printf("Unknown token '%s'\n", token);
		}
	}
}

} // namespace

aseModel_t *ASE_NewModel() {
	aseModel_t *model = new aseModel_t();
	model->materials.Resize(32, 32);
	model->objects.Resize(32, 32);
	return model;
}

aseMaterial_t *ASE_NewMaterial() {
	aseMaterial_t *material = new aseMaterial_t();
	// Tiling is a scale, so its neutral value is 1, while offsets and angle start at 0. A material
	// without the tiling keywords keeps these values.
	material->uTiling = 1.0f;
	material->vTiling = 1.0f;
	return material;
}

aseObject_t *ASE_NewObject() {
	// The parentheses zero the record, so the mesh arrays start as null. The tests for a missing
	// face list and ASE_ResizeArray depend on that.
	aseObject_t *object = new aseObject_t();
	object->frames.Resize(32, 32);
	return object;
}

namespace {

// The line of the read position, for messages.
int ASE_CurrentLine() {
	int line = 1;
	for (const char *c = ase.buffer; c != nullptr && c < ase.curpos; c++) {
		// Counts the line ends already consumed, including one that ended the last token.
		line += *c == '\n';
	}
	return line;
}

// A named file's errors say where they are.
aseModel_t *ASE_ParseNamed(const char *buffer, bool verbose, const char *fileName) {
	memset(&ase, 0, sizeof(ase));
	ase.verbose = verbose;
	ase.buffer = buffer;
	// The length comes from strlen, so the buffer must end in a zero byte, and it has to outlive
	// the parse because the state points into it.
	ase.len = static_cast<int>(strlen(buffer));
	ase.curpos = buffer;
	ase.model = ASE_NewModel();
	// An error abandons the model: nothing read so far is kept.
	try {
		ASE_ParseTopLevel();
	} catch (const zxException &e) {
		// Taken before the wipe below, which clears the buffer and read position it is counted
		// from. The model is freed before the wipe for the same reason.
		const int line = ASE_CurrentLine();
		ASE_Free(ase.model);
		memset(&ase, 0, sizeof(ase));
		if (fileName == nullptr) {
			throw;
		}
		// Raised from inside a handler, so the catch-all below does not see it and the model is
		// freed only once.
		common->Error("%s, line %i: %s", fileName, line, e.error);
	} catch (...) {
		ASE_Free(ase.model);
		memset(&ase, 0, sizeof(ase));
		throw;
	}
	aseModel_t *model = ase.model;
	// Ownership passes to the caller; the wipe leaves no pointers into the model or the text.
	memset(&ase, 0, sizeof(ase));
	return model;
}

} // namespace

aseModel_t *ASE_Parse(const char *buffer, bool verbose) {
	// Without a file name, an error is passed on as it was raised.
	return ASE_ParseNamed(buffer, verbose, nullptr);
}

aseModel_t *ASE_Load(const char *fileName) {
	void *buffer = nullptr;
	time_t timeStamp = 0;
	fileSystem->ReadFile(fileName, &buffer, &timeStamp);
	if (buffer == nullptr) {
		return nullptr;
	}
	aseModel_t *model = nullptr;
	try {
		model = ASE_ParseNamed(static_cast<const char *>(buffer), false, fileName);
	} catch (...) {
		// The file buffer belongs to this function, so it is released on failure as well as on
		// success.
		fileSystem->FreeFile(buffer);
		throw;
	}
	model->timeStamp = timeStamp;
	fileSystem->FreeFile(buffer);
	return model;
}

void ASE_Free(aseModel_t *ase) {
	// The parameter hides the parser state of the same name: in this function ase is the model
	// being freed.
	if (ase == nullptr) {
		return;
	}
	for (int i = 0; i < ase->objects.Num(); i++) {
		aseObject_t *object = ase->objects[i];
		for (int j = 0; j < object->frames.Num(); j++) {
			// Frames need both steps, arrays and then record; the object's own mesh goes with the
			// object, so only its arrays are freed by hand.
			ASE_FreeMeshArrays(object->frames[j]);
			delete object->frames[j];
		}
		object->frames.Clear();
		ASE_FreeMeshArrays(&object->mesh);
		delete object;
	}
	ase->objects.Clear();
	for (int i = 0; i < ase->materials.Num(); i++) {
		delete ase->materials[i];
	}
	ase->materials.Clear();
	delete ase;
}
