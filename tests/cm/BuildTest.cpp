// Building collision models from map brushes and patches.

#include "tests/cm/CollisionTestSupport.h"

#include <dirent.h>

#include <algorithm>

namespace cmtest {
namespace {

class CollisionBuild : public CollisionTest {};

int PolygonCount(const cm_model_t *model) {
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
	CollectRecords(model, polygons, brushes);
	return static_cast<int>(polygons.size());
}

TEST_F(CollisionBuild, BoxBrush) {
	const cm_model_t *m = LoadWorld({ Box(zxVec3(-64, -64, -64), zxVec3(64, 64, 64)) });
	ASSERT_NE(m, nullptr);
	EXPECT_STREQ(m->name.c_str(), "worldMap");
	EXPECT_EQ(m->numVertices, 8);
	EXPECT_EQ(m->numEdges, 13); // edge 0 included
	EXPECT_EQ(m->numPolygons, 6);
	EXPECT_EQ(m->numBrushes, 1);
	for (int e = 1; e < m->numEdges; e++) {
		EXPECT_EQ(m->edges[e].numUsers, 2) << e;
		EXPECT_EQ(m->edges[e].internal, 0) << e;
	}
	EXPECT_EQ(m->numSharpEdges, 0);
	EXPECT_EQ(m->node->planeType, -1);
	EXPECT_TRUE(m->bounds.Compare(zxBounds(zxVec3(-64, -64, -64), zxVec3(64, 64, 64))));
	EXPECT_EQ(m->contents, CONTENTS_SOLID);
	EXPECT_EQ(CheckModel(m), "");
	// polygons run counter-clockwise seen from their front
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
	CollectRecords(m, polygons, brushes);
	for (const cm_polygon_t *p : polygons) {
		zxVec3 s0, e0, s1, e1;
		ASSERT_TRUE(cm.GetModelEdge(0, p->edges[0], s0, e0));
		ASSERT_TRUE(cm.GetModelEdge(0, p->edges[1], s1, e1));
		if (p->edges[0] < 0) {
			std::swap(s0, e0);
		}
		if (p->edges[1] < 0) {
			std::swap(s1, e1);
		}
		EXPECT_GT((e0 - s0).Cross(e1 - s1) * p->plane.Normal(), 0.0f);
	}
	// the statistics block of the load
	const std::string printed = Printed();
	EXPECT_NE(printed.find("collision data:\n     1 models\n     8 vertices (0 KB)\n    13 edges (0 KB)\n"
						   "     6 polygons (0 KB)\n     1 brushes (0 KB)\n"),
			  std::string::npos)
		<< printed;
	EXPECT_NE(printed.find("     0 contained polygons removed\n     0 polygons merged\n"), std::string::npos);
	EXPECT_NE(printed.find(" msec to load collision data.\n"), std::string::npos);
}

// Brushes open on a side have windings out to the edge of the world: they are welded as any
// others (two planes facing apart, and a box without its -y plane), and a closed brush beside
// them builds as usual.
TEST_F(CollisionBuild, BrushesOpenOnASideBuild) {
	const std::string apart = Brush({ Side(0, 0, -1, 2, SOLID), Side(0, 0, 1, 5, SOLID) });
	const std::string open = Brush({ Side(1, 0, 0, -2, SOLID), Side(-1, 0, 0, -7, SOLID), Side(0, 1, 0, 2, SOLID),
									 Side(0, 0, 1, 0, SOLID), Side(0, 0, -1, -1, SOLID) });
	const cm_model_t *m = LoadWorld({ open, apart, Box(zxVec3(200, 200, 0), zxVec3(264, 264, 64)) });
	ASSERT_NE(m, nullptr);
	trace_t tr;
	cm.Translation(&tr, zxVec3(232, 232, 200), zxVec3(232, 232, -100), nullptr, mat3_identity, -1, 0, vec3_origin,
				   mat3_identity);
	EXPECT_NEAR(tr.endpos.z, 64.0f, 0.3f) << "the closed box stops a trace";
}

TEST_F(CollisionBuild, BrushContentsAndSides) {
	struct Case {
		const char *what;
		std::vector<std::string> materials; // +x -x +y -y +z -z
		int brushes;
		int polygons;
		int contents;
	};
	const Case cases[] = {
		// only sides 0 to n - 2 give the brush contents: a solid last side alone makes none
		{ "solid last side only", { NONSOLID, NONSOLID, NONSOLID, NONSOLID, NONSOLID, SOLID }, 0, 1, CONTENTS_SOLID },
		{ "solid first side", { SOLID, NONSOLID, NONSOLID, NONSOLID, NONSOLID, NONSOLID }, 1, 1, CONTENTS_SOLID },
		{ "nothing solid", { NONSOLID }, 0, 0, 0 },
		{ "two contents", { SOLID, WATER, SOLID, SOLID, SOLID, SOLID }, 1, 6, CONTENTS_SOLID | CONTENTS_WATER },
		// a two-sided side adds its back polygon
		{ "two-sided side", { TWOSIDED, SOLID, SOLID, SOLID, SOLID, SOLID }, 1, 7, CONTENTS_SOLID },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const cm_model_t *m = LoadWorld({ Box(zxVec3(0, 0, 0), zxVec3(32, 32, 32), c.materials) });
		ASSERT_NE(m, nullptr);
		EXPECT_EQ(m->numBrushes, c.brushes);
		EXPECT_EQ(PolygonCount(m), c.polygons);
		EXPECT_EQ(m->contents, c.contents);
		EXPECT_EQ(CheckModel(m), "");
		cm.FreeMap();
	}
}

TEST_F(CollisionBuild, TouchingBrushesLoseTheirSharedFaces) {
	// same contents: the two touching faces go, and the coplanar faces of the pair merge
	const cm_model_t *m = LoadWorld({ Box(zxVec3(0, 0, 0), zxVec3(32, 32, 32)), Box(zxVec3(32, 0, 0), zxVec3(64, 32, 32)) });
	EXPECT_EQ(PolygonCount(m), 6);
	EXPECT_EQ(m->numRemovedPolys, 2);
	EXPECT_EQ(m->numMergedPolys, 4);
	EXPECT_EQ(m->numVertices, 8);
	EXPECT_EQ(CheckModel(m), "");
	cm.FreeMap();
	// different contents: all faces stay
	m = LoadWorld({ Box(zxVec3(0, 0, 0), zxVec3(32, 32, 32)), Box(zxVec3(32, 0, 0), zxVec3(64, 32, 32), { WATER }) });
	EXPECT_EQ(PolygonCount(m), 12);
	EXPECT_EQ(m->numRemovedPolys, 0);
	EXPECT_EQ(CheckModel(m), "");
}

TEST_F(CollisionBuild, PolygonOnAnotherBrushFace) {
	// a brush face lying on a face of another brush of the same contents, facing the same way,
	// is kept; a patch polygon in the same place is removed
	const std::string base = Box(zxVec3(0, 0, 0), zxVec3(64, 64, 32));
	const cm_model_t *m = LoadWorld({ base, Box(zxVec3(16, 16, 16), zxVec3(48, 48, 32)) });
	EXPECT_EQ(CheckModel(m), "");
	const int withInner = m->numPolygons;
	cm.FreeMap();
	m = LoadWorld({ base, Patch(16, 16, 32, 32, 0, SOLID) });
	EXPECT_EQ(m->numRemovedPolys, 1);
	EXPECT_EQ(PolygonCount(m), 6);
	EXPECT_GT(withInner, 6);
}

TEST_F(CollisionBuild, Patches) {
	struct Case {
		const char *what;
		float bend;
		int polygons;
	};
	// a 3 x 3 flat patch subdivides to cells of one quad each, merged into one; a bent one
	// makes two triangles per cell
	for (const Case &c : { Case{ "flat", 0.0f, 1 }, Case{ "bent", 48.0f, 0 } }) {
		SCOPED_TRACE(c.what);
		cm_model_t *m = LoadWorld({ Patch(0, 0, 0, 64, c.bend, SOLID) });
		ASSERT_NE(m, nullptr);
		EXPECT_EQ(CheckModel(m), "");
		if (c.polygons) {
			EXPECT_EQ(PolygonCount(m), c.polygons);
			EXPECT_EQ(m->numVertices, 4);
		} else {
			// a bent cell makes the triangles p00 p10 p11 and p00 p11 p01
			EXPECT_GE(PolygonCount(m), 8);
			std::vector<const cm_polygon_t *> polygons;
			std::vector<const cm_brush_t *> brushes;
			CollectRecords(m, polygons, brushes);
			int triangles = 0;
			for (const cm_polygon_t *p : polygons) {
				triangles += p->numEdges == 3;
			}
			EXPECT_GE(triangles, 8);
		}
		EXPECT_EQ(m->numBrushes, 0);
		cm.FreeMap();
	}
	// a patch whose material is not solid or skips clipping makes nothing
	for (const char *material : { NONSOLID, SKIPCLIP }) {
		cm_model_t *m = LoadWorld({ Patch(0, 0, 0, 64, 0, material) });
		EXPECT_EQ(PolygonCount(m), 0) << material;
		cm.FreeMap();
	}
}

TEST_F(CollisionBuild, AxialTreeNeedsMoreThanFourBrushes) {
	for (int count : { 4, 5 }) {
		std::vector<std::string> boxes;
		for (int i = 0; i < count; i++) {
			boxes.push_back(Box(zxVec3(i * 128.0f, 0, 0), zxVec3(i * 128.0f + 32, 32, 32)));
		}
		const cm_model_t *m = LoadWorld(boxes);
		EXPECT_EQ(m->node->planeType != -1, count == 5) << count;
		EXPECT_EQ(m->numNodes > 0, count == 5) << count;
		EXPECT_EQ(CheckModel(m), "");
		cm.FreeMap();
	}
}

TEST_F(CollisionBuild, ModelNames) {
	std::unique_ptr<zxMapFile> map = Map("names", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }),
															Entity({ { "classname", "func_static" }, { "name", "door" } },
																   { Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }),
															Entity({ { "name", "mover" }, { "model", "mover_model" } },
																   { Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }),
															Entity({ { "model", "" } }, { Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }),
															Entity({ { "classname", "light" } }, {}) }));
	cm.LoadMap(map.get());
	ASSERT_EQ(cm.GetNumModels(), 4);
	EXPECT_STREQ(cm.GetModelName(0), "worldMap");
	EXPECT_STREQ(cm.GetModelName(1), "door");
	EXPECT_STREQ(cm.GetModelName(2), "mover_model");
	EXPECT_STREQ(cm.GetModelName(3), "unnamed inline model");
	EXPECT_EQ(cm.LoadModel("DOOR", false), 1);
}

TEST_F(CollisionBuild, ProcSolidLeaf) {
	// a room of 256: the box inside stays; the world box outside goes, the inline one stays
	const std::string inside = Box(zxVec3(-32, -32, -32), zxVec3(32, 32, 32));
	const std::string outside = Box(zxVec3(512, 0, 0), zxVec3(576, 64, 64));
	fs.AddFile("maps/room.proc", RoomProc(256));
	std::unique_ptr<zxMapFile> map = Map("room", MapText({ World({ inside, outside }),
														   Entity({ { "model", "outsider" } }, { outside }) }));
	cm.LoadMap(map.get());
	const cm_model_t *world = cm.GetModel(0);
	EXPECT_EQ(PolygonCount(world), 6);
	EXPECT_EQ(world->numRemovedPolys, 6);
	EXPECT_EQ(world->numBrushes, 2);
	EXPECT_EQ(PolygonCount(cm.GetModel(1)), 6);
	EXPECT_EQ(Warnings(), "");
}

TEST_F(CollisionBuild, ProcProblems) {
	struct Case {
		const char *what;
		const char *proc; // null: no file
		const char *warning;
		const char *error;
	};
	const Case cases[] = {
		{ "missing", nullptr, "LoadProcBSP: couldn't load maps/p0.proc", nullptr },
		{ "bad id", "mapProcFile002\n", "LoadProcBSP: bad id 'mapProcFile002' instead of 'mapProcFile003'", nullptr },
		{ "empty", "", "bad id '' instead of", nullptr },
		// the compiler's empty tree: a count of 0 and one node line
		{ "empty tree", "mapProcFile003\nnodes { 0 ( 0 0 0 0 ) 0 0 }\n", nullptr, nullptr },
		{ "no nodes", "mapProcFile003\ninterAreaPortals { 1 2 }\n", nullptr, nullptr },
		{ "bad token", "mapProcFile003\nlights { }\n", nullptr, "proc, line 2: zxCollisionModelManagerLocal::LoadProcBSP: bad token \"lights\"" },
		{ "negative count", "mapProcFile003\nnodes { -1 }\n", nullptr, "line 2: ParseProcNodes: bad numProcNodes" },
		{ "count beyond the file", "mapProcFile003\nnodes { 100000 ( 1 0 0 0 ) 0 0 }\n", nullptr, "ParseProcNodes: bad numProcNodes" },
		{ "child loops back", "mapProcFile003\nnodes { 2\n( 1 0 0 0 ) 1 0\n( 0 1 0 0 ) 1 -1 }\n", nullptr, "line 4: ParseProcNodes: node 1 has bad child 1" },
		{ "child beyond", "mapProcFile003\nnodes { 1\n( 1 0 0 0 ) 5 0 }\n", nullptr, "ParseProcNodes: node 0 has bad child 5" },
		{ "cut short", "mapProcFile003\nnodes { 2\n( 1 0 0 0 ) 1 0\n", nullptr, "maps/p10.proc" },
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		host.Reset();
		// a fresh name for each case: no .cm file of an earlier one is read
		const std::string name = "p" + std::to_string(n++);
		if (c.proc) {
			fs.AddFile("maps/" + name + ".proc", c.proc);
		}
		std::unique_ptr<zxMapFile> map = Map(name, MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
		if (c.error) {
			try {
				cm.LoadMap(map.get());
				ADD_FAILURE() << "no error";
			} catch (const zxException &) {
				ASSERT_FALSE(host.errors.empty());
				EXPECT_NE(host.errors.back().find(c.error), std::string::npos) << host.errors.back();
			}
			// the failed load leaves nothing behind
			EXPECT_FALSE(cm.IsLoaded());
			EXPECT_EQ(cm.GetNumModels(), 0);
			EXPECT_EQ(cm.GetModel(0), nullptr);
		} else {
			cm.LoadMap(map.get());
			EXPECT_EQ(cm.GetNumModels(), 1);
			if (c.warning) {
				EXPECT_NE(Warnings().find(c.warning), std::string::npos) << Warnings();
			} else {
				EXPECT_EQ(Warnings(), "");
			}
		}
		cm.FreeMap();
	}
}

TEST_F(CollisionBuild, MapWithoutEntitiesMakesNothing) {
	std::unique_ptr<zxMapFile> map = Map("empty", "Version 2\n");
	cm.LoadMap(map.get());
	EXPECT_TRUE(cm.IsLoaded());
	EXPECT_EQ(cm.GetNumModels(), 0);
	EXPECT_EQ(Printed().find("collision data"), std::string::npos);
	EXPECT_EQ(fs.DiskFile("maps/empty.cm"), "");
}

// [SECTION] script-made maps

std::vector<std::string> ScriptMaps() {
	std::vector<std::string> names;
	DIR *dir = opendir(NORV_CM_MAPS_DIR "maps");
	if (!dir) {
		return names;
	}
	while (dirent *entry = readdir(dir)) {
		const std::string name = entry->d_name;
		if (name.rfind("script_", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0) {
			names.push_back(name.substr(0, name.size() - 4));
		}
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

// Points on the faces of a brush-only world's brushes, inside each face and clear of the
// other brushes of its contents, lie on a polygon; every polygon vertex lies on a face plane
// of a brush of its material.
void CheckBrushFacesCovered(zxCollisionModelManagerLocal &cm, const zxMapFile &map, const cm_model_t *model) {
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
	CollectRecords(model, polygons, brushes);
	const zxMapEntity *world = map.GetEntity(0);
	struct MapBrush {
		std::vector<zxPlane> planes;
		std::vector<const zxMaterial *> materials;
		int contents;
	};
	std::vector<MapBrush> mapBrushes;
	for (int i = 0; i < world->GetNumPrimitives(); i++) {
		const zxMapBrush *b = static_cast<const zxMapBrush *>(world->GetPrimitive(i));
		MapBrush mb;
		mb.contents = 0;
		for (int s = 0; s < b->GetNumSides(); s++) {
			mb.planes.push_back(b->GetSide(s)->GetPlane());
			mb.materials.push_back(declManager->FindMaterial(b->GetSide(s)->GetMaterial()));
			if (s < b->GetNumSides() - 1) {
				mb.contents |= mb.materials.back()->GetContentFlags();
			}
		}
		mapBrushes.push_back(mb);
	}
	int sampled = 0;
	for (size_t bi = 0; bi < mapBrushes.size(); bi++) {
		const MapBrush &mb = mapBrushes[bi];
		for (size_t s = 0; s < mb.planes.size(); s++) {
			zxWinding w;
			w.BaseForPlane(-mb.planes[s]);
			for (size_t j = 0; j < mb.planes.size() && w.GetNumPoints(); j++) {
				if (j != s) {
					w.ClipInPlace(-mb.planes[j], 0.0f);
				}
			}
			if (w.GetNumPoints() < 3) {
				continue;
			}
			const zxVec3 center = w.GetCenter();
			const int contents = mb.materials[s]->GetContentFlags();
			for (int k = 0; k < w.GetNumPoints(); k++) {
				for (float f : { 0.0f, 0.5f, 0.9f }) {
					const zxVec3 p = center + (w[k].ToVec3() - center) * f;
					// 0.25 inside the face: away from every other side's plane
					bool inside = true;
					for (size_t j = 0; j < mb.planes.size(); j++) {
						if (j != s && mb.planes[j].Distance(p) > -0.25f) {
							inside = false;
						}
					}
					bool clear = true;
					for (size_t oj = 0; oj < mapBrushes.size() && clear; oj++) {
						if (oj == bi || mapBrushes[oj].contents != contents) {
							continue;
						}
						float out = -1e30f;
						for (const zxPlane &pl : mapBrushes[oj].planes) {
							out = std::max(out, pl.Distance(p));
						}
						clear = out > 0.25f;
					}
					if (!inside || !clear) {
						continue;
					}
					sampled++;
					bool onPolygon = false;
					for (const cm_polygon_t *poly : polygons) {
						if (fabsf(poly->plane.Distance(p)) > 0.2f || poly->plane.Normal() * mb.planes[s].Normal() < 0.99f) {
							continue;
						}
						if (cm.PointInsidePolygon(const_cast<cm_model_t *>(model), const_cast<cm_polygon_t *>(poly), p)) {
							onPolygon = true;
							break;
						}
					}
					EXPECT_TRUE(onPolygon) << "brush " << bi << " side " << s << " point " << p.ToString();
				}
			}
		}
	}
	EXPECT_GT(sampled, 0);
	for (const cm_polygon_t *poly : polygons) {
		for (int i = 0; i < poly->numEdges; i++) {
			const cm_edge_t &edge = model->edges[abs(poly->edges[i])];
			const zxVec3 &v = model->vertices[edge.vertexNum[0]].p;
			bool onFace = false;
			for (const MapBrush &mb : mapBrushes) {
				for (size_t s = 0; s < mb.planes.size() && !onFace; s++) {
					onFace = mb.materials[s] == poly->material && fabsf(mb.planes[s].Distance(v)) <= 0.2f;
				}
			}
			EXPECT_TRUE(onFace) << v.ToString();
		}
	}
}

TEST_F(CollisionBuild, ScriptMadeMap) {
	const std::vector<std::string> names = ScriptMaps();
	ASSERT_GE(names.size(), 8u) << "no maps in " NORV_CM_MAPS_DIR;
	for (const std::string &name : names) {
		SCOPED_TRACE(name);
		fs.Clear();
		fs.AddFile("maps/" + name + ".map", ReadDisk(NORV_CM_MAPS_DIR "maps/" + name + ".map"), 5);
		const std::string proc = ReadDisk(NORV_CM_MAPS_DIR "maps/" + name + ".proc");
		if (!proc.empty()) {
			fs.AddFile("maps/" + name + ".proc", proc);
		}
		std::unique_ptr<zxMapFile> map = MapFromFile("maps/" + name + ".map");
		// built, then read back from the written file
		for (int pass = 0; pass < 2; pass++) {
			host.Reset();
			cm.LoadMap(map.get());
			EXPECT_EQ(Printed().find("writing ") != std::string::npos, pass == 0);
			ASSERT_GT(cm.GetNumModels(), 0);
			for (int h = 0; h < cm.GetNumModels(); h++) {
				EXPECT_EQ(CheckModel(cm.GetModel(h)), "") << "model " << h << " pass " << pass;
			}
			if (name.find("brushes") != std::string::npos && pass == 0) {
				CheckBrushFacesCovered(cm, *map, cm.GetModel(0));
			}
			cm.FreeMap();
		}
	}
}

} // namespace
} // namespace cmtest
