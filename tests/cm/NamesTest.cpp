// Contents names, the model listing and the statistics of models.

#include "tests/cm/CollisionTestSupport.h"

#include "framework/CVarSystem.h"
#include "zxlib/CmdArgs.h"

namespace cmtest {
namespace {

// Checks that contents bits turn into comma-separated names and back, that the cm_drawMask cvar
// offers the same names, and that ListModels and ModelInfo print the expected text. The tests make
// their calls on the fixture's cm or on the manager's static functions. In the listing test,
// host.Reset() comes before the calls whose output is compared, so that text from an earlier call
// or from loading the map does not mix into what Printed() returns.
class CollisionNames : public CollisionTest {};

// Shared with Complete, which has no other way to hand back its strings; a test clears it before
// asking for completions.
std::vector<std::string> completions;
void Complete(const char *s) {
	completions.push_back(s);
}

TEST_F(CollisionNames, BothWays) {
	// All bits are set, but only the named ones come out: 28 names, for bits 0 to 27. That is why
	// the way back expects (1 << 28) - 1 and not -1.
	const std::string all = zxCollisionModelManagerLocal::StringFromContents(-1);
	EXPECT_EQ(all, "solid,opaque,water,playerclip,monsterclip,moveableclip,ikclip,blood,body,projectile,corpse,"
				   "rendermodel,trigger,aas_solid,aas_obstacle,flashlight_trigger,forcefield,aelobridge,areaportal,"
				   "nocsg,block_radiusdamage,shootable,deathvolume,vehicleclip,owner_to_owner,game_portal,"
				   "shootablebyarrow,hunterclip");
	// Case and blanks around a comma do not matter, a leading # is accepted, and an unknown name
	// adds no bit without spoiling its neighbours.
	const struct {
		const char *text;
		int contents;
	} fromText[] = {
		{ all.c_str(), (1 << 28) - 1 },
		{ "none", 0 },
		{ "", 0 },
		{ "solid,unknown,WATER", CONTENTS_SOLID | CONTENTS_WATER },
		{ "Solid , PlayerClip", CONTENTS_SOLID | CONTENTS_PLAYERCLIP },
		{ "#solid", CONTENTS_SOLID },
	};
	for (const auto &c : fromText) {
		EXPECT_EQ(zxCollisionModelManagerLocal::ContentsFromString(c.text), c.contents) << c.text;
	}
	EXPECT_STREQ(zxCollisionModelManagerLocal::StringFromContents(0), "");
	EXPECT_STREQ(cm.ContentsName(CONTENTS_WATER | CONTENTS_HUNTERCLIP), "water,hunterclip");
	// bits the table does not name are left out
	EXPECT_STREQ(cm.ContentsName(1 << 30), "");
}

TEST_F(CollisionNames, DrawMaskTakesTableNames) {
	EXPECT_STREQ(cm_drawMask.GetString(), "none");
	const char **names = cm_drawMask.GetValueStrings();
	ASSERT_NE(names, nullptr);
	int count = 0;
	while (names[count]) {
		count++;
	}
	// The 28 contents names with none in front, which moves each name up by one: water is third in
	// the table and has index 3.
	EXPECT_EQ(count, 29);
	completions.clear();
	zxCmdArgs args("cm_drawMask", false);
	cm_drawMask.GetValueCompletion()(args, Complete);
	ASSERT_EQ(completions.size(), 29u);
	EXPECT_EQ(completions[0], "cm_drawMask none");
	EXPECT_EQ(completions[3], "cm_drawMask water");
}

TEST_F(CollisionNames, ListModelsAndModelInfo) {
	// with no map there is no table: nothing to read
	host.Reset();
	cm.ModelInfo(0);
	cm.ModelInfo(2048);
	EXPECT_EQ(Printed(), "zxCollisionModelManagerLocal::ModelInfo: invalid model\n"
						 "zxCollisionModelManagerLocal::ModelInfo: invalid model handle\n");

	std::unique_ptr<zxMapFile> map = Map("list", MapText({ World({ Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }),
														   Entity({ { "model", "door" } }, { Box(zxVec3(0, 0, 0), zxVec3(8, 8, 8)) }) }));
	cm.LoadMap(map.get());
	host.Reset();
	cm.ListModels();
	EXPECT_EQ(Printed(), "   0:     1 KB   worldMap\n   1:     1 KB   door\n   2 KB in 2 models\n");

	struct Case {
		int handle;
		const char *first; // the first line printed
	};
	// -1 sums up the loaded models, here 8 + 8 = 16 vertices. 5 passes as a handle but has no
	// model behind it, hence the other message.
	const Case cases[] = {
		{ -1, "    16 vertices (0 KB)\n" },
		{ 0, "     8 vertices (0 KB)\n" },
		// the trace-model model's 16 polygons of 16 edges and its brush of 16 planes
		{ 2048, "     0 vertices (0 KB)\n     0 edges (0 KB)\n    16 polygons (1 KB)\n     1 brushes (0 KB)\n" },
		{ 2049, "zxCollisionModelManagerLocal::ModelInfo: invalid model handle\n" },
		{ -2, "zxCollisionModelManagerLocal::ModelInfo: invalid model handle\n" },
		{ 5, "zxCollisionModelManagerLocal::ModelInfo: invalid model\n" },
	};
	for (const Case &c : cases) {
		host.Reset();
		cm.ModelInfo(c.handle);
		// Compares only as many characters as the case gives; the lines after them are free.
		EXPECT_EQ(Printed().compare(0, strlen(c.first), c.first), 0) << c.handle << ":\n"
																	 << Printed();
	}
	host.Reset();
	cm.ModelInfo(0);
	EXPECT_EQ(Printed(), "     8 vertices (0 KB)\n    13 edges (0 KB)\n     6 polygons (0 KB)\n     1 brushes (0 KB)\n"
						 "     0 nodes (0 KB)\n     6 polygon refs (0 KB)\n     1 brush refs (0 KB)\n"
						 "     0 internal edges\n     0 sharp edges\n     0 contained polygons removed\n"
						 "     0 polygons merged\n     1 KB total memory used\n")
		<< Printed();
}

} // namespace
} // namespace cmtest
