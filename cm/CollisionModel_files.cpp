// Collision model files: the models of a map, an entity or a named model cached as text, so
// that an unchanged map loads without rebuilding. Everything read is checked against what
// the file itself holds: counts and memory sizes against its length, vertex and edge
// numbers against their counts, so that a damaged or hostile file ends in a lexer error
// naming the file and line.

#include <cstdlib>
#include <cstring>

#include "cm/CollisionModel_local.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "zxlib/Heap.h"
#include "zxlib/Lexer.h"
#include "zxlib/MapFile.h"

namespace {
// Extension, id and version that both writers put out and LoadCollisionModelFile expects. The
// version is compared as text, so "1.0" does not match "1.00"; a change of layout needs a new
// version, or files in the old layout would be read as if they had the new one.
const char *CM_FILE_EXT = "cm";
const char *CM_FILEID = "CM";
const char *CM_FILEVERSION = "1.00";
const int CM_LEXER_FLAGS = LEXFL_NOSTRINGCONCAT | LEXFL_NODOLLARPRECOMPILE;
// Nodes nest no deeper than this: every walk of the tree recurses per level.
const int MAX_NODE_DEPTH = 1024;
// The fewest characters of the file that one record of each kind takes.
const int MIN_VERTEX_CHARS = 7; // (0 0 0)
// Dividing the file's length by such a minimum caps a count before memory is allocated for it: a
// file of 900 characters can hold at most 100 edges, so a count of 101 is refused.
const int MIN_EDGE_CHARS = 9;   // (0 0) 0 0
const int MIN_PLANE_CHARS = 9;  // (0 0 0) 0
// A counted memory size is at most this many bytes per character of the file.
const int MAX_MEMORY_PER_CHAR = 16;
} // namespace

// Frees the text on each way out of the loader, including an exception thrown in the middle of a
// model.
zxCMFileText::~zxCMFileText() {
	if (buffer) {
		fileSystem->FreeFile(buffer);
	}
}

// Reads the whole file and sets the lexer on the buffer, which this object keeps and frees. length
// is left alone when there is no file system, no file or no data.
bool zxCMFileText::Load(const char *filename, zxLexer &src, int &length) {
	void *data = nullptr;
	const int len = fileSystem ? fileSystem->ReadFile(filename, &data) : -1;
	if (len < 0 || !data) {
		return false;
	}
	buffer = data;
	length = len;
	src.LoadMemory(static_cast<const char *>(data), len, filename);
	return src.IsLoaded() != 0;
}

// [SECTION] writing

namespace {
// A name written in quotes must not hold one, or the file never reads again.
bool QuotedNameOk(const char *name) {
	// The writers have no escape for a quote: in a name such as a"b the string would end after a,
	// and b would be read as the next token.
	return strchr(name, '"') == nullptr;
}
} // namespace

// The total is written ahead of the polygons so that ParsePolygons can reserve one area for them.
// The size is taken from the number of edges. The caller has to raise checkCount first, as
// WriteCollisionModel does before each of its four walks.
int zxCollisionModelManagerLocal::CountPolygonMemory(cm_node_t *node) const {
	int memory = 0;
	auto count = [&memory](cm_polygon_t *p) { memory += CM_PolygonMemory(p->numEdges); };
	CM_ForEachOnce<cm_polygon_t>(node, checkCount, 0, count);
	return memory;
}

int zxCollisionModelManagerLocal::CountBrushMemory(cm_node_t *node) const {
	int memory = 0;
	auto count = [&memory](cm_brush_t *b) { memory += CM_BrushMemory(b->numPlanes); };
	CM_ForEachOnce<cm_brush_t>(node, checkCount, 0, count);
	return memory;
}

// Writes a node, then all of children[0], then all of children[1]. ParseNodes reads in the same
// order, so no marks for the children are needed: a plane type of -1 says that none follow. A root
// split on x at 128 with two leaves becomes three lines, starting with 0, -1 and -1. Going on to
// children[1] in the loop saves recursion on that side.
void zxCollisionModelManagerLocal::WriteNodes(zxFile *fp, cm_node_t *node) {
	while (node) {
		fp->WriteFloatString("\t( %d %f )\n", node->planeType, node->planeDist);
		if (node->planeType == -1) {
			break;
		}
		WriteNodes(fp, node->children[0]);
		node = node->children[1];
	}
}

// The edge numbers keep their sign, which is the direction along the edge. Contents are not
// written, since ParsePolygons takes them from the material named at the end of the record.
void zxCollisionModelManagerLocal::WritePolygons(zxFile *fp, cm_node_t *node) {
	auto write = [fp](cm_polygon_t *p) {
		fp->WriteFloatString("\t%d (", p->numEdges);
		for (int i = 0; i < p->numEdges; i++) {
			fp->WriteFloatString(" %d", p->edges[i]);
		}
		fp->WriteFloatString(" ) ( %f %f %f ) %f", p->plane.Normal()[0], p->plane.Normal()[1], p->plane.Normal()[2],
							 p->plane.Dist());
		fp->WriteFloatString(" ( %f %f %f )", p->bounds[0][0], p->bounds[0][1], p->bounds[0][2]);
		fp->WriteFloatString(" ( %f %f %f )", p->bounds[1][0], p->bounds[1][1], p->bounds[1][2]);
		fp->WriteFloatString(" \"%s\"\n", p->material->GetName());
	};
	CM_ForEachOnce<cm_polygon_t>(node, checkCount, 0, write);
}

// Contents go out as names, which ParseBrushes turns back into bits with ContentsFromString. The
// material is not written, and a brush read back has none.
void zxCollisionModelManagerLocal::WriteBrushes(zxFile *fp, cm_node_t *node) {
	auto write = [fp](cm_brush_t *b) {
		fp->WriteFloatString("\t%d {\n", b->numPlanes);
		for (int i = 0; i < b->numPlanes; i++) {
			fp->WriteFloatString("\t\t( %f %f %f ) %f\n", b->planes[i].Normal()[0], b->planes[i].Normal()[1],
								 b->planes[i].Normal()[2], b->planes[i].Dist());
		}
		fp->WriteFloatString("\t} ( %f %f %f )", b->bounds[0][0], b->bounds[0][1], b->bounds[0][2]);
		fp->WriteFloatString(" ( %f %f %f ) \"%s\"\n", b->bounds[1][0], b->bounds[1][1], b->bounds[1][2],
							 StringFromContents(b->contents));
	};
	CM_ForEachOnce<cm_brush_t>(node, checkCount, 0, write);
}

void zxCollisionModelManagerLocal::WriteCollisionModel(zxFile *fp, cm_model_t *model) {
	fp->WriteFloatString("collisionModel \"%s\" {\n", model->name.c_str());
	fp->WriteFloatString("\tvertices { /* numVertices = */ %d\n", model->numVertices);
	for (int i = 0; i < model->numVertices; i++) {
		const zxVec3 &p = model->vertices[i].p;
		fp->WriteFloatString("\t/* %d */ ( %f %f %f )\n", i, p[0], p[1], p[2]);
	}
	fp->WriteFloatString("\t}\n");
	fp->WriteFloatString("\tedges { /* numEdges = */ %d\n", model->numEdges);
	for (int i = 0; i < model->numEdges; i++) {
		const cm_edge_t &e = model->edges[i];
		fp->WriteFloatString("\t/* %d */ ( %d %d ) %d %d\n", i, e.vertexNum[0], e.vertexNum[1], e.internal, e.numUsers);
	}
	fp->WriteFloatString("\t}\n");
	fp->WriteFloatString("\tnodes {\n");
	WriteNodes(fp, model->node);
	fp->WriteFloatString("\t}\n");
	// Each walk needs a new count, because the one before it used the old value as its mark:
	// counting the memory and writing the polygons are two walks over the same records.
	checkCount++;
	fp->WriteFloatString("\tpolygons /* polygonMemory = */ %d {\n", CountPolygonMemory(model->node));
	checkCount++;
	WritePolygons(fp, model->node);
	fp->WriteFloatString("\t}\n");
	checkCount++;
	fp->WriteFloatString("\tbrushes /* brushMemory = */ %d {\n", CountBrushMemory(model->node));
	checkCount++;
	WriteBrushes(fp, model->node);
	fp->WriteFloatString("\t}\n");
	fp->WriteFloatString("}\n");
}

namespace {
// Every name a model's block writes in quotes: its own and its polygons' materials.
bool ModelNamesOk(const cm_model_t *model, const cm_node_t *node, zxStr &bad) {
	// Stops at the first name that holds a quote and hands it back in bad for the warning. The
	// walk recurses into children[0] and loops on to children[1], as WriteNodes does.
	if (!QuotedNameOk(model->name.c_str())) {
		bad = model->name;
		return false;
	}
	while (node) {
		for (const cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			if (!QuotedNameOk(pref->p->material->GetName())) {
				bad = pref->p->material->GetName();
				return false;
			}
		}
		if (node->planeType == -1) {
			break;
		}
		if (!ModelNamesOk(model, node->children[0], bad)) {
			return false;
		}
		node = node->children[1];
	}
	return true;
}
} // namespace

// Writes the models from firstModel up to but not including lastModel, leaving out empty slots.
// The names of all of them are checked before the file is opened, so a bad name leaves a file
// written earlier as it was.
void zxCollisionModelManagerLocal::WriteCollisionModelsToFile(const char *filename, int firstModel, int lastModel,
															  unsigned int mapFileCRC) {
	zxStr name = filename;
	name.SetFileExtension(CM_FILE_EXT);
	common->Printf("writing %s\n", name.c_str());
	for (int i = firstModel; i < lastModel; i++) {
		zxStr bad;
		if (models[i] && !ModelNamesOk(models[i], models[i]->node, bad)) {
			common->Warning("zxCollisionModelManagerLocal::WriteCollisionModelsToFile: the name '%s' holds a quote, "
							"%s not written",
							bad.c_str(), name.c_str());
			return;
		}
	}
	zxFile *fp = fileSystem->OpenFileWrite(name.c_str(), "fs_devpath");
	if (!fp) {
		common->Warning("zxCollisionModelManagerLocal::WriteCollisionModelsToFile: Error opening file %s\n", name.c_str());
		return;
	}
	fp->WriteFloatString("%s \"%s\"\n\n", CM_FILEID, CM_FILEVERSION);
	// Written unsigned and read back with GetUnsignedIntValue, so that a checksum with the top bit
	// set compares equal after the round trip.
	fp->WriteFloatString("%u\n\n", mapFileCRC);
	for (int i = firstModel; i < lastModel; i++) {
		if (models[i]) {
			WriteCollisionModel(fp, models[i]);
		}
	}
	fileSystem->CloseFile(fp);
}

// Builds a model for one entity, writes it and frees it again; it does not go into the table here.
// Once the model exists, each return has to pass through FreeModel.
bool zxCollisionModelManagerLocal::WriteCollisionModelForMapEntity(const zxMapEntity *mapEnt, const char *filename,
																   const bool testTraceModel) {
	if (!mapEnt || !filename) {
		return false;
	}
	// The scratch data may already belong to a build in progress. It is shut down afterwards just
	// when it did not exist before the call, or that outer build would lose it.
	const bool hadScratch = CM_BuildingScratchExists();
	SetupHash();
	cm_model_t *model = CollisionModelForMapEntity(mapEnt);
	if (!hadScratch) {
		ShutdownHash();
	}
	if (!model) {
		return false;
	}
	// The model takes the name as given, while the file takes the same name with its extension
	// replaced.
	model->name = filename;
	zxStr name = filename;
	name.SetFileExtension(CM_FILE_EXT);
	common->Printf("writing %s\n", name.c_str());
	zxStr bad;
	if (!ModelNamesOk(model, model->node, bad)) {
		common->Warning("zxCollisionModelManagerLocal::WriteCollisionModelForMapEntity: the name '%s' holds a quote, "
						"%s not written",
						bad.c_str(), name.c_str());
		FreeModel(model);
		return false;
	}
	zxFile *fp = fileSystem->OpenFileWrite(name.c_str(), "fs_devpath");
	if (!fp) {
		common->Printf("zxCollisionModelManagerLocal::WriteCollisionModelForMapEntity: Error opening file %s\n",
					   name.c_str());
		FreeModel(model);
		return false;
	}
	fp->WriteFloatString("%s \"%s\"\n\n", CM_FILEID, CM_FILEVERSION);
	// There is no map checksum for a single entity. LoadCollisionModelFile skips the comparison
	// when it is passed 0; passed another checksum, it reports such a file as out of date.
	fp->WriteFloatString("%u\n\n", 0u);
	WriteCollisionModel(fp, model);
	fileSystem->CloseFile(fp);
	if (testTraceModel) {
		// The trace model is dropped at the end of the block: the conversion is run for its own
		// sake and does not change what was written or returned.
		zxTraceModel trm;
		TrmFromModel(model, trm);
	}
	FreeModel(model);
	return true;
}

// [SECTION] reading

namespace {
// The head of a counted section: "{" and a count from 0 to most, in a model that has no
// such section yet.
int ParseSectionCount(zxLexer *src, bool seen, int most, const char *parser, const char *what) {
	// Callers allocate and loop by the number returned, so these checks stand before the return
	// and count on Error leaving the parse by an exception, which ParseCollisionModel catches to
	// clean up.
	src->ExpectTokenString("{");
	const int n = src->ParseInt();
	if (n < 0 || n > most) {
		src->Error("%s: bad number of %s %d", parser, what, n);
	}
	if (seen) {
		src->Error("%s: second %s section", parser, what);
	}
	return n;
}
} // namespace

void zxCollisionModelManagerLocal::ParseVertices(zxLexer *src, cm_model_t *model) {
	const int n = ParseSectionCount(src, model->vertices != nullptr, parseFileLength / MIN_VERTEX_CHARS, "ParseVertices",
									"vertices");
	// The array is made exactly as large as the count, so maximum and number in use start out
	// equal.
	model->maxVertices = model->numVertices = n;
	model->vertices = CM_ResizeArray<cm_vertex_t>(nullptr, 0, n);
	for (int i = 0; i < n; i++) {
		src->Parse1DMatrix(3, model->vertices[i].p.ToFloatPtr());
	}
	src->ExpectTokenString("}");
}

void zxCollisionModelManagerLocal::ParseEdges(zxLexer *src, cm_model_t *model) {
	const int n = ParseSectionCount(src, model->edges != nullptr, parseFileLength / MIN_EDGE_CHARS, "ParseEdges", "edges");
	model->maxEdges = model->numEdges = n;
	model->edges = CM_ResizeArray<cm_edge_t>(nullptr, 0, n);
	for (int i = 0; i < n; i++) {
		cm_edge_t &edge = model->edges[i];
		src->ExpectTokenString("(");
		edge.vertexNum[0] = src->ParseInt();
		edge.vertexNum[1] = src->ParseInt();
		src->ExpectTokenString(")");
		for (int v = 0; v < 2; v++) {
			// DrawEdge and DrawPolygon index the vertices with these numbers unchecked, so this is
			// where they have to be proved. It also means that vertices must come before edges:
			// with no vertices read, each number is out of range.
			if (edge.vertexNum[v] < 0 || edge.vertexNum[v] >= model->numVertices) {
				src->Error("ParseEdges: edge %d has bad vertex number %d", i, edge.vertexNum[v]);
			}
		}
		const int internal = src->ParseInt();
		const int numUsers = src->ParseInt();
		// Both values go into unsigned short fields, so the range is checked while they are still
		// int: a user count of 65536 would otherwise be stored as 0.
		if (internal < 0 || internal > 1 || numUsers < 0 || numUsers > 0xffff) {
			src->Error("ParseEdges: edge %d has bad internal flag %d or user count %d", i, internal, numUsers);
		}
		edge.internal = static_cast<unsigned short>(internal);
		edge.numUsers = static_cast<unsigned short>(numUsers);
		model->numInternalEdges += internal;
	}
	src->ExpectTokenString("}");
}

// Reads one node and, unless it is a leaf, its two subtrees in the order WriteNodes put them out.
// Both children recurse here, so depth grows by one per level on either side and the limit bounds
// the stack.
cm_node_t *zxCollisionModelManagerLocal::ParseNodes(zxLexer *src, cm_model_t *model, cm_node_t *parent, int depth) {
	if (depth > MAX_NODE_DEPTH) {
		src->Error("ParseNodes: nodes nested deeper than %d", MAX_NODE_DEPTH);
	}
	model->numNodes++;
	cm_node_t *node = AllocNode(model, model->numNodes < 8 ? 8 : 256);
	node->brushes = nullptr;
	node->polygons = nullptr;
	node->parent = parent;
	node->planeType = -1;
	src->ExpectTokenString("(");
	const int planeType = src->ParseInt();
	node->planeDist = src->ParseFloat();
	src->ExpectTokenString(")");
	// Apart from -1 for a leaf, the plane type is used as an index into a vector, as in
	// DrawNodePolygons, so 0, 1 and 2 are the values that can stand.
	if (planeType < -1 || planeType > 2) {
		src->Error("ParseNodes: bad plane type %d", planeType);
	}
	if (planeType != -1) {
		// the node stays a leaf until both children are in
		cm_node_t *front = ParseNodes(src, model, node, depth + 1);
		cm_node_t *back = ParseNodes(src, model, node, depth + 1);
		node->children[0] = front;
		node->children[1] = back;
		node->planeType = planeType;
	}
	return node;
}

namespace {
// One allocation of a byte area's header and its bytes.
template<typename Block>
Block *NewByteArea(int size) {
	// Header and bytes are one allocation, so a single free releases both. next starts right
	// behind the header, and bytesRemaining counts the bytes after it, not the header.
	Block *block = static_cast<Block *>(Mem_Alloc(static_cast<int>(sizeof(Block)) + size));
	block->bytesRemaining = size;
	block->next = reinterpret_cast<uint8_t *>(block + 1);
	return block;
}

// A model whose polygons or brushes come before any node gets a leaf to hold them.
cm_node_t *RootForRecords(zxCollisionModelManagerLocal *cm, cm_model_t *model) {
	// Gives later steps a node to work on even if the file had no nodes section;
	// ParseCollisionModel calls it once more after the last section for a model without any
	// records. A leaf made here also causes a later nodes section to be refused.
	if (!model->node) {
		model->node = cm->AllocNode(model, 8);
		model->node->planeType = -1;
		model->numNodes++;
	}
	return model->node;
}
} // namespace

void zxCollisionModelManagerLocal::ParsePolygons(zxLexer *src, cm_model_t *model) {
	zxToken token;
	if (src->CheckTokenType(TOKEN_NUMBER, 0, &token)) {
		const int counted = token.GetIntValue();
		// Dividing the counted size avoids the overflow that multiplying the file's length could
		// bring. For a file of 1000 characters, 16015 / 16 is 1000 and passes, while 16016 / 16 is
		// 1001 and is refused.
		if (counted < 0 || counted / MAX_MEMORY_PER_CHAR > parseFileLength) {
			src->Error("ParsePolygons: bad polygon memory %d", counted);
		}
		if (model->polygonBlock) {
			src->Error("ParsePolygons: second polygons section");
		}
		// room to keep every record 8-byte aligned: at most 4 bytes for each
		model->polygonBlock = NewByteArea<cm_polygonBlock_t>(counted + 4 * (counted / CM_PolygonMemory(3) + 1));
	}
	src->ExpectTokenString("{");
	while (!src->CheckTokenString("}")) {
		const int numEdges = src->ParseInt();
		// The upper limit is the size of the local edges array filled below. A polygon needs three
		// edges, and the estimate of the number of records above relies on that as the smallest
		// size.
		if (numEdges < 3 || numEdges > CM_MAX_POLYGON_EDGES) {
			src->Error("ParsePolygons: polygon with %d edges", numEdges);
		}
		int edges[CM_MAX_POLYGON_EDGES];
		src->ExpectTokenString("(");
		for (int i = 0; i < numEdges; i++) {
			edges[i] = src->ParseInt();
			// the most negative int has no absolute value
			if (edges[i] == 0 || edges[i] < -model->numEdges + 1 || edges[i] >= model->numEdges) {
				src->Error("ParsePolygons: bad edge number %d", edges[i]);
			}
		}
		src->ExpectTokenString(")");
		zxVec3 normal;
		src->Parse1DMatrix(3, normal.ToFloatPtr());
		const float dist = src->ParseFloat();
		zxBounds bounds;
		src->Parse1DMatrix(3, bounds[0].ToFloatPtr());
		src->Parse1DMatrix(3, bounds[1].ToFloatPtr());
		src->ExpectTokenType(TOKEN_STRING, 0, &token);

		// The record is allocated after the whole polygon has been read and checked, so an error
		// halfway through leaves no unfinished polygon in the tree.
		cm_polygon_t *p = AllocPolygon(model, numEdges);
		p->numEdges = numEdges;
		memcpy(p->edges, edges, numEdges * sizeof(int));
		p->plane.SetNormal(normal);
		p->plane.SetDist(dist);
		p->bounds = bounds;
		p->material = declManager->FindMaterial(token.c_str());
		// Contents follow the material as it is now, not as it was when the file was written.
		p->contents = p->material->GetContentFlags();
		p->checkcount = 0;
		// Hangs the polygon into the tree from the root down. The nodes have to be read by now, or
		// the polygon goes into the single leaf that RootForRecords makes.
		R_FilterPolygonIntoTree(model, RootForRecords(this, model), nullptr, p);
	}
}

void zxCollisionModelManagerLocal::ParseBrushes(zxLexer *src, cm_model_t *model) {
	zxToken token;
	if (src->CheckTokenType(TOKEN_NUMBER, 0, &token)) {
		const int counted = token.GetIntValue();
		if (counted < 0 || counted / MAX_MEMORY_PER_CHAR > parseFileLength) {
			src->Error("ParseBrushes: bad brush memory %d", counted);
		}
		if (model->brushBlock) {
			src->Error("ParseBrushes: second brushes section");
		}
		model->brushBlock = NewByteArea<cm_brushBlock_t>(counted + 8);
	}
	src->ExpectTokenString("{");
	zxList<zxPlane> planes;
	while (!src->CheckTokenString("}")) {
		const int numPlanes = src->ParseInt();
		// A brush has no fixed limit on planes, so the length of the file sets one: 900 characters
		// allow at most 100.
		if (numPlanes < 1 || numPlanes > parseFileLength / MIN_PLANE_CHARS) {
			src->Error("ParseBrushes: brush with %d planes", numPlanes);
		}
		// One list is emptied and used again for each brush. The planes wait in it until the
		// record is complete and AllocBrush can be told their number.
		planes.SetNum(0);
		src->ExpectTokenString("{");
		for (int i = 0; i < numPlanes; i++) {
			zxVec3 normal;
			src->Parse1DMatrix(3, normal.ToFloatPtr());
			zxPlane plane;
			plane.SetNormal(normal);
			plane.SetDist(src->ParseFloat());
			planes.Append(plane);
		}
		src->ExpectTokenString("}");
		zxBounds bounds;
		src->Parse1DMatrix(3, bounds[0].ToFloatPtr());
		src->Parse1DMatrix(3, bounds[1].ToFloatPtr());
		src->ExpectAnyToken(&token);
		int contents;
		// Contents may be a number, a minus sign with a number, or names. The lexer gives the
		// minus as a token of its own. Subtracting from 0u avoids signed overflow: 5 becomes -5,
		// and 2147483648 becomes the lowest int, which has no positive counterpart.
		if (token.type == TOKEN_NUMBER) {
			contents = token.GetIntValue();
		} else if (token.type == TOKEN_PUNCTUATION && token == "-") {
			src->ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &token);
			contents = static_cast<int>(0u - token.GetUnsignedIntValue());
		} else {
			contents = ContentsFromString(token.c_str());
		}

		cm_brush_t *b = AllocBrush(model, numPlanes);
		b->numPlanes = numPlanes;
		for (int i = 0; i < numPlanes; i++) {
			b->planes[i] = planes[i];
		}
		b->bounds = bounds;
		b->contents = contents;
		b->checkcount = 0;
		b->primitiveNum = 0;
		b->material = nullptr;
		R_FilterBrushIntoTree(model, RootForRecords(this, model), nullptr, b);
	}
}

// Reads one model, from its name to the closing brace, into the next slot of the table. Sections
// are told apart by their first word. Failures leave by an exception, so a return means that the
// model is complete.
bool zxCollisionModelManagerLocal::ParseCollisionModel(zxLexer *src) {
	if (numModels >= MAX_SUBMODELS) {
		common->Error("LoadModel: no free slots");
	}
	cm_model_t *model = AllocModel();
	const int slot = numModels;
	// The model enters the table before it is filled, so the handler below has to take it out
	// again before freeing it, or the table would keep a pointer to freed memory.
	models[numModels++] = model;
	try {
		zxToken token;
		src->ExpectTokenType(TOKEN_STRING, 0, &token);
		model->name = token;
		src->ExpectTokenString("{");
		while (!src->CheckTokenString("}")) {
			src->ExpectAnyToken(&token);
			if (token == "vertices") {
				ParseVertices(src, model);
			} else if (token == "edges") {
				ParseEdges(src, model);
			} else if (token == "nodes") {
				src->ExpectTokenString("{");
				if (model->node) {
					src->Error("ParseCollisionModel: nodes section after the model's nodes, polygons or brushes");
				}
				model->node = ParseNodes(src, model, nullptr);
				src->ExpectTokenString("}");
			} else if (token == "polygons") {
				ParsePolygons(src, model);
			} else if (token == "brushes") {
				ParseBrushes(src, model);
			} else {
				src->Error("ParseCollisionModel: bad token \"%s\"", token.c_str());
			}
		}
	} catch (...) {
		// the half-read model goes; the ones read before it stay
		models[slot] = nullptr;
		numModels = slot;
		FreeModel(model);
		throw;
	}
	RootForRecords(this, model);
	// Edge normals and the model's bounds and contents are not in the file and are worked out here
	// from the finished tree. The count is raised first so that old marks do not match, and the
	// memory total comes last, when the allocations are done.
	checkCount++;
	CalculateEdgeNormals(model, model->node);
	CM_GetNodeBounds(&model->bounds, model->node);
	model->contents = CM_GetNodeContents(model->node);
	SetUsedMemory(model);
	return true;
}

// Returning false means that nothing was read into the table and the caller has to do without the
// file: it is missing, has another id or version, or belongs to another state of the map. Damage
// further on raises an error instead, and models completed before it stay in the table.
bool zxCollisionModelManagerLocal::LoadCollisionModelFile(const char *name, unsigned int mapFileCRC) {
	zxStr fileName = name;
	fileName.SetFileExtension(CM_FILE_EXT);
	// Declared before src and so destroyed after it: the lexer is gone before its text is freed.
	zxCMFileText text;
	zxLexer src(CM_LEXER_FLAGS);
	// Also sets parseFileLength, from which the section parsers take their limits, so it has to
	// come before any of them runs.
	if (!text.Load(fileName.c_str(), src, parseFileLength)) {
		return false;
	}
	if (!src.ExpectTokenString(CM_FILEID)) {
		return false;
	}
	zxToken token;
	if (!src.ReadToken(&token) || token != CM_FILEVERSION) {
		common->Warning("%s has version %s instead of %s", fileName.c_str(), token.c_str(), CM_FILEVERSION);
		return false;
	}
	if (!src.ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &token)) {
		return false;
	}
	const unsigned int crc = token.GetUnsignedIntValue();
	// A mapFileCRC of 0 accepts a file with any checksum.
	if (mapFileCRC && crc != mapFileCRC) {
		common->Printf("%s is out of date\n", fileName.c_str());
		return false;
	}
	if (!models) {
		// no table to read into
		return false;
	}
	// Models are appended in file order, starting at the current numModels, so models already in
	// the table keep their handles.
	while (src.ReadToken(&token)) {
		if (token == "collisionModel") {
			if (!ParseCollisionModel(&src)) {
				return false;
			}
			continue;
		}
		src.Error("zxCollisionModelManagerLocal::LoadCollisionModelFile: bad token \"%s\"", token.c_str());
	}
	return true;
}
