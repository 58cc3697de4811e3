// Collision model files: written after a build, read on the next load, checked on reading.

#include "tests/cm/CollisionTestSupport.h"

#include <algorithm>
#include <cstdlib>

namespace cmtest {
namespace {

// Exercises the collision manager's .cm files, from building and writing a map's models to reading
// them back, refusing stale files and reporting malformed ones. A typical test makes a map from
// text, calls LoadMap and checks the printed messages, the file or the models. Before a second
// load of the same map, FreeMap drops the loaded models, since a map still in memory would be
// reused without reading its file, and host.Reset drops old messages so that searches see just the
// load under test. Summary and SortedLines give strings to compare in which the order of polygons
// and brushes does not matter.
class CollisionFile : public CollisionTest {
protected:
	// The world mixes contents and a curved patch, and the door entity adds a second model. The
	// last box ends at x = 432, and OutOfDateAndOtherVersions searches the text for "-432" to move
	// that face, so a change to this box has to be carried over there.
	std::string MixedMap() {
		return MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(64, 64, 16)), Box(zxVec3(0, 0, 16), zxVec3(16, 64, 128), { CLIP }),
								 Box(zxVec3(100, 0, 0), zxVec3(164, 64, 64), { WATER }), Box(zxVec3(200, 0, 0), zxVec3(232, 32, 32)),
								 Box(zxVec3(300, 0, 0), zxVec3(332, 32, 32)), Box(zxVec3(400, 0, 0), zxVec3(432, 32, 32)),
								 Patch(0, 200, 0, 64, 24, SOLID) }),
						 Entity({ { "model", "door" } }, { Box(zxVec3(0, 0, 0), zxVec3(8, 8, 64)) }) });
	}

	// What the models hold, in a form that does not depend on the order of the records.
	std::string Summary() {
		std::ostringstream out;
		for (int h = 0; h < cm.GetNumModels(); h++) {
			const cm_model_t *m = cm.GetModel(h);
			out << m->name.c_str() << " v" << m->numVertices << " e" << m->numEdges << " p" << m->numPolygons << " b"
				<< m->numBrushes << " c" << m->contents << " " << m->bounds[0].ToString(6) << " " << m->bounds[1].ToString(6) << "\n";
			// Vertices and edges are listed in stored order, unsorted, because edges refer to
			// vertices by number and polygons refer to edges by number. A reader that renumbered
			// them would therefore change the summary.
			for (int v = 0; v < m->numVertices; v++) {
				out << m->vertices[v].p.ToString(6) << "\n";
			}
			for (int e = 0; e < m->numEdges; e++) {
				const cm_edge_t &edge = m->edges[e];
				out << edge.vertexNum[0] << " " << edge.vertexNum[1] << " " << edge.internal << " " << edge.numUsers << " "
					<< edge.normal.ToString(4) << "\n";
			}
			std::vector<const cm_polygon_t *> polygons;
			std::vector<const cm_brush_t *> brushes;
			CollectRecords(m, polygons, brushes);
			std::vector<std::string> records;
			for (const cm_polygon_t *p : polygons) {
				std::ostringstream r;
				for (int i = 0; i < p->numEdges; i++) {
					// The sign is kept: a negative number means the polygon walks that edge from
					// its second vertex to its first.
					r << p->edges[i] << " ";
				}
				r << p->plane.ToVec4().ToString(6) << " " << p->contents << " " << p->material->GetName();
				records.push_back(r.str());
			}
			for (const cm_brush_t *b : brushes) {
				std::ostringstream r;
				for (int i = 0; i < b->numPlanes; i++) {
					r << b->planes[i].ToVec4().ToString(6) << " ";
				}
				r << b->contents << " " << b->bounds[0].ToString(6) << b->bounds[1].ToString(6);
				records.push_back(r.str());
			}
			// Polygons and brushes are sorted together as text, since reading a file may link them
			// into the nodes in another order than building did. Sorting per model keeps a record
			// that moved to another model visible as a difference.
			std::sort(records.begin(), records.end());
			for (const std::string &r : records) {
				out << r << "\n";
			}
		}
		return out.str();
	}

	// Splits the text at newlines, sorts the lines and joins them again, so two files are equal
	// when they hold the same lines the same number of times. A missing newline at the end makes
	// no difference.
	static std::string SortedLines(const std::string &text) {
		std::vector<std::string> lines;
		std::istringstream in(text);
		for (std::string line; std::getline(in, line);) {
			lines.push_back(line);
		}
		std::sort(lines.begin(), lines.end());
		std::string out;
		for (const std::string &l : lines) {
			out += l + "\n";
		}
		return out;
	}
};

TEST_F(CollisionFile, WrittenThenRead) {
	std::unique_ptr<zxMapFile> map = Map("mixed", MixedMap());
	cm.LoadMap(map.get());
	EXPECT_NE(Printed().find("writing maps/mixed.cm\n"), std::string::npos);
	// Taken before FreeMap, because the summary is read from the live models and serves as the
	// reference for the second load.
	const std::string built = Summary();
	const std::string written = fs.DiskFile("maps/mixed.cm");
	ASSERT_FALSE(written.empty());
	// The prefix is 11 characters long: 2 for CM, a space, 6 for the quoted version and two
	// newlines.
	EXPECT_EQ(written.compare(0, 11, "CM \"1.00\"\n\n"), 0);
	EXPECT_NE(written.find("\n" + std::to_string(map->GetGeometryCRC()) + "\n\n"), std::string::npos);
	EXPECT_NE(written.find("collisionModel \"door\" {\n"), std::string::npos);
	EXPECT_NE(written.find("\"playerclip\"\n"), std::string::npos);
	for (int h = 0; h < cm.GetNumModels(); h++) {
		EXPECT_EQ(CheckModel(cm.GetModel(h)), "");
	}
	cm.FreeMap();

	host.Reset();
	cm.LoadMap(map.get());
	// Without a "writing" message the models came from the file and were not built again; the
	// equal summary then shows that the file lost nothing the summary prints.
	EXPECT_EQ(Printed().find("writing"), std::string::npos);
	EXPECT_EQ(Summary(), built);
	for (int h = 0; h < cm.GetNumModels(); h++) {
		EXPECT_EQ(CheckModel(cm.GetModel(h)), "");
	}
	// writing what was read gives the same file, up to the order of the records
	cm.WriteCollisionModelsToFile("maps/again", 0, cm.GetNumModels(), map->GetGeometryCRC());
	EXPECT_EQ(SortedLines(fs.DiskFile("maps/again.cm")), SortedLines(written));

	// the file reader of its own agrees
	const std::string command = "python3 " NORV_SOURCE_ROOT "tests/cm/read_cm.py " + fs.Folder() + "/maps/mixed.cm > /dev/null";
	// The script's exit status is the verdict, 0 meaning that it accepted the file. Its normal
	// output is discarded, while its error output still reaches the test log.
	EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(CollisionFile, OutOfDateAndOtherVersions) {
	std::unique_ptr<zxMapFile> map = Map("dated", MixedMap());
	cm.LoadMap(map.get());
	cm.FreeMap();
	const std::string first = fs.DiskFile("maps/dated.cm");

	// a changed brush changes the map's checksum
	std::string moved = MixedMap();
	// Moves the far face of the last box from x = 432 to x = 440. If the text no longer held
	// "-432", find would give npos and replace would throw, so the test cannot go on with an
	// unchanged map.
	moved.replace(moved.find("-432"), 4, "-440");
	// The name stays "dated", so the changed map looks for the file written for the first one and
	// finds a checksum that is not its own.
	std::unique_ptr<zxMapFile> changed = Map("dated", moved);
	host.Reset();
	cm.LoadMap(changed.get());
	EXPECT_NE(Printed().find("maps/dated.cm is out of date\n"), std::string::npos);
	EXPECT_NE(Printed().find("writing maps/dated.cm\n"), std::string::npos);
	EXPECT_NE(fs.DiskFile("maps/dated.cm"), first);
	cm.FreeMap();

	std::string other = fs.DiskFile("maps/dated.cm");
	// This file was just written for the changed map, so its checksum matches and the version
	// alone can cause the refusal.
	other.replace(other.find("\"1.00\""), 6, "\"0.99\"");
	fs.AddDiskFile("maps/dated.cm", other);
	host.Reset();
	cm.LoadMap(changed.get());
	EXPECT_NE(Warnings().find("maps/dated.cm has version 0.99 instead of 1.00"), std::string::npos);
	EXPECT_NE(Printed().find("writing maps/dated.cm\n"), std::string::npos);
}

TEST_F(CollisionFile, HandWrittenForms) {
	std::unique_ptr<zxMapFile> map = Map("base", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	cm.LoadMap(map.get());
	// Edge 0 is a placeholder, and edges 1 to 3 run 0-1, 1-2, 2-0 around the triangle; the two
	// numbers after a vertex pair are the internal flag and the user count. The three brushes give
	// their contents as quoted names, as a plain number and as a minus sign apart from its digit.
	const std::string one = "collisionModel \"models/one.ase\" {\n"
							"\tvertices { 3 ( 0 0 0 ) ( 16 0 0 ) ( 0 16 0 ) }\n"
							"\tedges { 4 ( 0 0 ) 0 0 ( 0 1 ) 0 1 ( 1 2 ) 0 1 ( 2 0 ) 0 1 }\n"
							"\tnodes { ( -1 0 ) }\n"
							"\tpolygons 10 { 3 ( 1 2 3 ) ( 0 0 1 ) 0 ( 0 0 0 ) ( 16 16 0 ) \"textures/cm/water\" }\n"
							"\tbrushes 1 { 1 { ( 0 0 1 ) 0 } ( 0 0 0 ) ( 1 1 1 ) \"solid,playerclip\"\n"
							"\t1 { ( 0 0 1 ) 0 } ( 0 0 0 ) ( 1 1 1 ) 9\n"
							"\t1 { ( 0 0 1 ) 0 } ( 0 0 0 ) ( 1 1 1 ) - 1 }\n"
							"}\n";
	// a checksum above 2^31 matches itself; short memory counts only cost allocations
	fs.AddFile("models/one.cm", "CM \"1.00\"\n4000000000\n" + one);
	// As a signed 32-bit number 4000000000 would become -294967296, so the checksum has to be read
	// and compared as unsigned.
	EXPECT_TRUE(cm.LoadCollisionModelFile("models/one.cm", 4000000000u));
	EXPECT_FALSE(cm.LoadCollisionModelFile("models/one.cm", 4000000001u));
	// The world and one read model: the refused call with 4000000001 added nothing to the table.
	ASSERT_EQ(cm.GetNumModels(), 2);
	const cm_model_t *m = cm.GetModel(1);
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
	CollectRecords(m, polygons, brushes);
	ASSERT_EQ(brushes.size(), 3u);
	for (const cm_brush_t *b : brushes) {
		// Two values are accepted for three brushes, so 9 must give the same bits as the quoted
		// names, and the split "- 1" must give -1.
		EXPECT_TRUE(b->contents == (CONTENTS_SOLID | CONTENTS_PLAYERCLIP) || b->contents == -1) << b->contents;
	}
	EXPECT_EQ(m->contents, -1);
	// A polygon record has no contents field, so the value comes from the material it names.
	EXPECT_EQ(polygons[0]->contents, CONTENTS_WATER);
	// LoadModel finds the file of a render model's name, whatever its checksum
	EXPECT_EQ(cm.LoadModel("models/one.ase", false), 1);
	fs.AddFile("models/two.cm", "CM \"1.00\"\n77\n" + one);
	host.Reset();
	// The file is found by the requested name but holds models/one.ase inside. The warning is
	// about the name, not about checksum 77, and 0 stands for failure because that handle belongs
	// to the world.
	EXPECT_EQ(cm.LoadModel("models/two.ase", false), 0);
	EXPECT_NE(Warnings().find("collision file for 'models/two.ase' contains different model"), std::string::npos);
}

TEST_F(CollisionFile, MalformedFiles) {
	std::unique_ptr<zxMapFile> map = Map("base", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	cm.LoadMap(map.get());
	const std::string head = "CM \"1.00\"\n0\ncollisionModel \"bad\" {\n";
	const std::string verts = "vertices { 3 ( 0 0 0 ) ( 16 0 0 ) ( 0 16 0 ) }\n";
	const std::string edges = "edges { 4 ( 0 0 ) 0 0 ( 0 1 ) 0 1 ( 1 2 ) 0 1 ( 2 0 ) 0 1 }\n";
	const std::string nodes = "nodes { ( -1 0 ) }\n";
	const std::string poly = " ( 0 0 1 ) 0 ( 0 0 0 ) ( 16 16 0 ) \"m\" }\n";
	// A node with plane type 0 splits and is followed by its children, so a run without a leaf of
	// type -1 goes one level down per node. 1100 of them pass the limit of 1024.
	std::string deep = "nodes {";
	for (int i = 0; i < 1100; i++) {
		deep += " ( 0 0 )";
	}
	deep += " }\n";
	struct Case {
		std::string text;
		const char *error;
	};
	// Cases for edge numbers start with valid vertices and edges, so the number under test is the
	// first thing wrong. With 4 edges, 1 to 3 are valid in either direction: 0 is the placeholder,
	// 4 and -4 are one too far, and -2147483648 has no positive counterpart in an int. The count
	// of 64 edges is refused before the list is read, since just two numbers follow it.
	const Case cases[] = {
		{ "XX \"1.00\"\n", "expected 'CM' but found 'XX'" },
		{ "CM \"1.00\" abc\n", "line 1:" },
		{ "CM \"1.00\" 0 model \"x\" { }\n", "LoadCollisionModelFile: bad token \"model\"" },
		{ head + "vertices { -1 }\n}\n", "line 4: ParseVertices: bad number of vertices -1" },
		{ head + "vertices { 100000 ( 0 0 0 ) }\n}\n", "bad number of vertices 100000" },
		{ head + verts + "edges { 2 ( 0 0 ) 0 0 ( 0 3 ) 0 1 }\n}\n", "ParseEdges: edge 1 has bad vertex number 3" },
		{ head + verts + "edges { 1 ( -1 0 ) 0 0 }\n}\n", "bad vertex number -1" },
		{ head + verts + "edges { 1 ( 0 0 ) 7 0 }\n}\n", "bad internal flag 7" },
		{ head + verts + verts + "}\n", "second vertices section" },
		{ head + "nodes { ( 3 0 ) }\n}\n", "ParseNodes: bad plane type 3" },
		{ head + deep + "}\n", "nested deeper than 1024" },
		{ head + verts + edges + "polygons { 3 ( 1 2 0 )" + poly + "}\n", "ParsePolygons: bad edge number 0" },
		{ head + verts + edges + "polygons { 3 ( 1 2 4 )" + poly + "}\n", "bad edge number 4" },
		{ head + verts + edges + "polygons { 3 ( 1 2 -4 )" + poly + "}\n", "bad edge number -4" },
		{ head + verts + edges + "polygons { 3 ( 1 2 -2147483648 )" + poly + "}\n", "bad edge number -2147483648" },
		{ head + verts + edges + "polygons { 2 ( 1 2 )" + poly + "}\n", "polygon with 2 edges" },
		{ head + verts + edges + "polygons { 64 ( 1 2 )" + poly + "}\n", "polygon with 64 edges" },
		{ head + verts + edges + "polygons 2000000000 { }\n}\n", "bad polygon memory 2000000000" },
		{ head + "brushes { 0 { } ( 0 0 0 ) ( 1 1 1 ) 1 }\n}\n", "ParseBrushes: brush with 0 planes" },
		{ head + "brushes -5 { }\n}\n", "expected '{' but found '-'" },
		{ head + verts + edges + "polygons { 3 ( 1 2 3 )" + poly + nodes + "}\n", "nodes section after" },
		{ head + "sideways { }\n}\n", "ParseCollisionModel: bad token \"sideways\"" },
		{ head + verts + edges + "polygons { 3 ( 1 2 3 ) ( 0 0 1 ) 0", "models/bad.cm" },
	};
	for (const Case &c : cases) {
		fs.AddFile("models/bad.cm", c.text);
		// Clears the errors of the previous case, so errors.back() below can come from this load
		// alone.
		host.Reset();
		try {
			cm.LoadModel("models/bad", false);
			ADD_FAILURE() << "no error for " << c.text;
		} catch (const zxException &) {
			ASSERT_FALSE(host.errors.empty());
			EXPECT_NE(host.errors.back().find(c.error), std::string::npos) << host.errors.back();
			// The 19 characters are "file models/bad.cm," including the comma.
			EXPECT_EQ(host.errors.back().compare(0, 19, "file models/bad.cm,"), 0) << host.errors.back();
		}
		// the half-read model is gone
		EXPECT_EQ(cm.GetNumModels(), 1);
	}
}

TEST_F(CollisionFile, MapLoadEndingInAnErrorLeavesNothing) {
	std::unique_ptr<zxMapFile> map = Map("broken", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	fs.AddFile("maps/broken.cm", "CM \"1.00\"\n" + std::to_string(map->GetGeometryCRC()) +
									 "\ncollisionModel \"worldMap\" { vertices { 1 ( 0 0 0 ) }\n}\ncollisionModel \"x\" { edges");
	// The checksum in the file is right, so the load reads on instead of rebuilding. It fails in
	// the second model, after worldMap was complete, and both have to go.
	EXPECT_THROW(cm.LoadMap(map.get()), zxException);
	EXPECT_FALSE(cm.IsLoaded());
	EXPECT_EQ(cm.GetNumModels(), 0);
	// the next load starts clean (the leak checker sees what the first left)
	std::unique_ptr<zxMapFile> next = Map("next", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	cm.LoadMap(next.get());
	EXPECT_EQ(cm.GetNumModels(), 1);
}

TEST_F(CollisionFile, NamesThatCannotBeWritten) {
	std::unique_ptr<zxMapFile> map = Map("quoted", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }),
															 Entity({ { "classname", "func_static" } }, { Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	map->GetEntity(1)->epairs.Set("name", "say \"hi\"");
	cm.LoadMap(map.get());
	// The quote stops the writing, not the load: both models are in the table. Names stand between
	// quotes in the file, where a quote inside would end the string early, so the whole file is
	// left out.
	EXPECT_EQ(cm.GetNumModels(), 2);
	EXPECT_NE(Warnings().find("the name 'say \"hi\"' holds a quote, maps/quoted.cm not written"), std::string::npos) << Warnings();
	EXPECT_EQ(fs.DiskFile("maps/quoted.cm"), "");
}

TEST_F(CollisionFile, OneEntity) {
	std::unique_ptr<zxMapFile> map = Map("ent", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(16, 16, 16)) }),
														  Entity({ { "classname", "light" } }, {}) }));
	// Entity 0 is the world with its one box. No map checksum applies to a single model, so the
	// header holds 0, which LoadModel accepts because it does not compare checksums.
	EXPECT_TRUE(cm.WriteCollisionModelForMapEntity(map->GetEntity(0), "models/crate.ase"));
	EXPECT_NE(Printed().find("writing models/crate.cm\n"), std::string::npos);
	const std::string written = fs.DiskFile("models/crate.cm");
	const std::string header = "CM \"1.00\"\n\n0\n\ncollisionModel \"models/crate.ase\" {\n";
	EXPECT_EQ(written.compare(0, header.size(), header), 0) << written;
	EXPECT_NE(written.find("collisionModel \"models/crate.ase\""), std::string::npos);
	// The light has no brushes or patches, so there is nothing to write.
	EXPECT_FALSE(cm.WriteCollisionModelForMapEntity(map->GetEntity(1), "models/nothing"));
	// the written model is what LoadModel finds for that name
	cm.LoadMap(map.get());
	const cmHandle_t crate = cm.LoadModel("models/crate.ase", false);
	// The world takes handle 0 and the crate the next one. No render model of that name is
	// registered, so the six faces can come from the written file alone.
	EXPECT_EQ(crate, 1);
	EXPECT_EQ(cm.GetModel(crate)->numPolygons, 6);
}

} // namespace
} // namespace cmtest
