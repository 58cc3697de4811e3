/*
 * Builds and checks collision models for the tests. A test fixture swaps the global file system
 * for an in-memory one, so that maps written or copied into it are parsed and handed to the
 * collision manager. The checker then walks the resulting node tree, gathers each stored polygon
 * and brush once, and recomputes from them what the model claims about itself: edge users, bounds,
 * contents and edge normals. It also verifies that the tree files each record where a query
 * descending to a leaf would meet it. Problems come back as text, one per line, and an empty
 * string means none were found.
 */
#include "tests/cm/CollisionTestSupport.h"


#include "framework/DeclManagerLocal.h"
#include "framework/FileSystem.h"
#include "tests/cm/TestSession.h"
#include "renderer/RenderLocal.h"

namespace cmtest {

namespace {
// Sets are used because one polygon or brush can be referenced from several nodes; each is kept
// once however often the walk meets it.
void Collect(const cm_node_t *node, std::set<const cm_polygon_t *> &polygons, std::set<const cm_brush_t *> &brushes) {
	for (const cm_polygonRef_t *p = node->polygons; p; p = p->next) {
		polygons.insert(p->p);
	}
	for (const cm_brushRef_t *b = node->brushes; b; b = b->next) {
		brushes.insert(b->b);
	}
	if (node->planeType != -1) {
		Collect(node->children[0], polygons, brushes);
		Collect(node->children[1], polygons, brushes);
	}
}

// The leaves of the tree with the box each covers, and the records stored on the way down.
struct Leaf {
	zxBounds region;
	// Untyped pointers, so that polygons and brushes share one set.
	std::set<const void *> reachable;
};

// Region and above are passed by value: each branch extends its own copy, so records met under one
// child never count for its sibling. Child 0 takes the side above the plane: a split at x = 64
// gives it x from 64 up, and child 1 x up to 64.
void Leaves(const cm_node_t *node, zxBounds region, std::set<const void *> above, std::vector<Leaf> &out) {
	for (const cm_polygonRef_t *p = node->polygons; p; p = p->next) {
		above.insert(p->p);
	}
	for (const cm_brushRef_t *b = node->brushes; b; b = b->next) {
		above.insert(b->b);
	}
	if (node->planeType == -1) {
		out.push_back({ region, above });
		return;
	}
	zxBounds front = region, back = region;
	front[0][node->planeType] = node->planeDist;
	back[1][node->planeType] = node->planeDist;
	Leaves(node->children[0], front, above, out);
	Leaves(node->children[1], back, above, out);
}

// Touching is not reaching: a record ending at x = 64 does not reach a region starting there. A
// flat polygon at x = 50 still reaches a region from 0 to 64.
bool Reaches(const zxBounds &record, const zxBounds &region) {
	for (int i = 0; i < 3; i++) {
		if (record[0][i] >= region[1][i] || record[1][i] <= region[0][i]) {
			return false;
		}
	}
	return true;
}
} // namespace

void CollectRecords(const cm_model_t *model, std::vector<const cm_polygon_t *> &polygons,
					std::vector<const cm_brush_t *> &brushes) {
	std::set<const cm_polygon_t *> ps;
	std::set<const cm_brush_t *> bs;
	if (model->node) {
		Collect(model->node, ps, bs);
	}
	// The sets order by address, so the order of the lists can differ between runs.
	polygons.assign(ps.begin(), ps.end());
	brushes.assign(bs.begin(), bs.end());
}

std::string CheckModel(const cm_model_t *model) {
	std::ostringstream fail;
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
	CollectRecords(model, polygons, brushes);

	std::vector<int> users(model->numEdges, 0);
	std::vector<bool> vertexUsed(model->numVertices, false);
	zxBounds bounds;
	bounds.Clear();
	int contents = 0;
	for (const cm_polygon_t *p : polygons) {
		contents |= p->contents;
		bounds.AddBounds(p->bounds);
		if (p->numEdges < 3 || p->numEdges > CM_MAX_POLYGON_EDGES) {
			fail << "polygon with " << p->numEdges << " edges\n";
			// The edges of a skipped polygon are not added to users, so the edge pass below can
			// report them as well.
			continue;
		}
		const zxVec3 &n = p->plane.Normal();
		for (int i = 0; i < p->numEdges; i++) {
			const int e = p->edges[i];
			// Edge numbers carry the direction in their sign, which 0 cannot do, so entry 0 is
			// never valid and the later passes start at 1.
			if (e == 0 || abs(e) >= model->numEdges) {
				fail << "polygon edge number " << e << " out of range\n";
				return fail.str();
			}
			users[abs(e)]++;
			const cm_edge_t &edge = model->edges[abs(e)];
			// A negative number walks the edge backwards: if edge 7 runs from vertex 3 to 5, then
			// -7 starts at 5 and ends at 3.
			const int start = edge.vertexNum[e < 0 ? 1 : 0];
			const int end = edge.vertexNum[e < 0 ? 0 : 1];
			const int next = p->edges[(i + 1) % p->numEdges];
			const int nextStart = model->edges[abs(next)].vertexNum[next < 0 ? 1 : 0];
			if (end != nextStart) {
				fail << "polygon edges do not chain\n";
			}
			const zxVec3 &s = model->vertices[start].p;
			const zxVec3 &d = model->vertices[end].p;
			if (fabsf(p->plane.Distance(s)) > 0.2f) {
				fail << "polygon vertex " << fabsf(p->plane.Distance(s)) << " off its plane\n";
			}
			// convex: every vertex inside every edge
			for (int j = 0; j < p->numEdges; j++) {
				const int f = p->edges[j];
				const zxVec3 &v = model->vertices[model->edges[abs(f)].vertexNum[0]].p;
				// The cross product points out of the polygon but is not normalized, so the
				// tolerance shrinks with edge length: on an edge 64 long, 0.2 allows about 0.003
				// units.
				if ((d - s).Cross(n) * (v - s) > 0.2f) {
					fail << "polygon not convex\n";
					break;
				}
			}
		}
	}
	for (const cm_brush_t *b : brushes) {
		contents |= b->contents;
		bounds.AddBounds(b->bounds);
	}
	// A model without records is expected to have zero bounds, not the inverted ones Clear leaves.
	if (bounds.IsCleared()) {
		bounds.Zero();
	}
	for (int e = 1; e < model->numEdges; e++) {
		const cm_edge_t &edge = model->edges[e];
		if (edge.numUsers != users[e]) {
			fail << "edge " << e << " counts " << edge.numUsers << " users, " << users[e] << " polygons list it\n";
		}
		if (users[e] == 0) {
			fail << "edge " << e << " unused\n";
		}
		for (int v = 0; v < 2; v++) {
			if (edge.vertexNum[v] < 0 || edge.vertexNum[v] >= model->numVertices) {
				fail << "edge vertex out of range\n";
				return fail.str();
			}
			vertexUsed[edge.vertexNum[v]] = true;
		}
	}
	for (int v = 1; v < model->numVertices; v++) {
		if (!vertexUsed[v]) {
			fail << "vertex " << v << " unused\n";
		}
	}
	// edge normals of edges between two polygons
	std::map<int, std::vector<const cm_polygon_t *>> edgePolygons;
	for (const cm_polygon_t *p : polygons) {
		for (int i = 0; i < p->numEdges; i++) {
			edgePolygons[abs(p->edges[i])].push_back(p);
		}
	}
	for (const auto &ep : edgePolygons) {
		if (ep.second.size() != 2 || model->edges[ep.first].numUsers != 2) {
			continue;
		}
		const zxVec3 &normal = model->edges[ep.first].normal;
		const zxVec3 &n1 = ep.second[0]->plane.Normal(), &n2 = ep.second[1]->plane.Normal();
		// A normal whose dot with both planes is 1 is (n1 + n2) / (1 + n1 * n2), which grows
		// without limit as the faces turn against each other. At -0.7 the factor is 1 / 0.3 =
		// 3.3333; past that only the length is checked.
		if (n1 * n2 < -0.7f) {
			if (fabsf(normal.Length() - 3.3333333f) > 1e-3f) {
				fail << "sharp edge normal of length " << normal.Length() << "\n";
			}
		} else if (fabsf(normal * n1 - 1.0f) > 1e-4f || fabsf(normal * n2 - 1.0f) > 1e-4f) {
			fail << "edge " << ep.first << " normal dots " << normal * n1 << " and " << normal * n2 << "\n";
		}
	}
	if (!bounds.Compare(model->bounds, 1e-3f)) {
		fail << "model bounds are not the union of its records\n";
	}
	if (contents != model->contents) {
		fail << "model contents " << model->contents << " are not the union " << contents << "\n";
	}
	// every record is stored at or above every leaf its bounds reach
	if (model->node) {
		std::vector<Leaf> leaves;
		zxBounds everything(zxVec3(-1e30f, -1e30f, -1e30f), zxVec3(1e30f, 1e30f, 1e30f));
		Leaves(model->node, everything, {}, leaves);
		for (const Leaf &leaf : leaves) {
			for (const cm_polygon_t *p : polygons) {
				if (Reaches(p->bounds, leaf.region) && !leaf.reachable.count(p)) {
					fail << "a polygon is missing from a leaf it reaches\n";
					break;
				}
			}
			for (const cm_brush_t *b : brushes) {
				if (Reaches(b->bounds, leaf.region) && !leaf.reachable.count(b)) {
					fail << "a brush is missing from a leaf it reaches\n";
					break;
				}
			}
		}
	}
	return fail.str();
}

void CollisionTest::SetUp() {
	savedFileSystem = fileSystem;
	fileSystem = &fs;
	zxLib::fileSystem = &fs;
	// The materials must be in the file system before the declaration manager starts.
	AddCollisionMaterials(fs);
	declManagerLocal.Init();
	// The models the tests add are the model manager's.
	models.reset(new testsupport::zxModelsWithoutRenderer);
	host.Reset();
}

void CollisionTest::TearDown() {
	cm.FreeMap();
	declManagerLocal.Shutdown();
	models.reset();
	RemoveTestSession();
	fileSystem = savedFileSystem;
	zxLib::fileSystem = &TestFileSystem();
}

void CollisionTest::RestartDecls() {
	declManagerLocal.Shutdown();
	declManagerLocal.Init();
	models->FindDefaultMaterial();
}

std::unique_ptr<zxMapFile> CollisionTest::Map(const std::string &name, const std::string &text, time_t stamp) {
	fs.AddFile("maps/" + name + ".map", text, stamp);
	return MapFromFile("maps/" + name + ".map");
}

// A failed parse is recorded as a test failure, but the map is still returned and is never null.
std::unique_ptr<zxMapFile> CollisionTest::MapFromFile(const std::string &path) {
	std::unique_ptr<zxMapFile> map(new zxMapFile);
	EXPECT_TRUE(map->Parse(path.c_str()));
	return map;
}

// The parsed map is destroyed on return, whereas LoadScriptMap keeps its map in loadedMap.
cm_model_t *CollisionTest::LoadWorld(const std::vector<std::string> &primitives, const std::string &name) {
	// a fresh name each time: no .cm file of an earlier case is read
	std::unique_ptr<zxMapFile> map = Map(name + std::to_string(++mapCount), MapText({ World(primitives) }));
	cm.LoadMap(map.get());
	return cm.GetModel(0);
}

void CollisionTest::LoadScriptMap(const std::string &name) {
	const std::string text = ReadDisk(NORV_CM_MAPS_DIR "maps/" + name + ".map");
	// A fatal assertion leaves only this function; the calling test continues unless it checks for
	// the failure.
	ASSERT_FALSE(text.empty()) << "no map " << name << " in " NORV_CM_MAPS_DIR;
	fs.AddFile("maps/" + name + ".map", text, 5);
	const std::string proc = ReadDisk(NORV_CM_MAPS_DIR "maps/" + name + ".proc");
	if (!proc.empty()) {
		fs.AddFile("maps/" + name + ".proc", proc);
	}
	loadedMap = MapFromFile("maps/" + name + ".map");
	cm.LoadMap(loadedMap.get());
}

std::string CollisionTest::Warnings() const {
	std::string all;
	for (const std::string &w : host.warnings) {
		all += w + "\n";
	}
	return all;
}

} // namespace cmtest
