// Tree portals: each on its node's plane between the two sides of that node, each leaf closed
// by its portals, the outside node's portals covering the box around the tree, and the
// warning for nodes reaching past the world's edge, once per node.

#include <cmath>

#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

class DmapPortals : public DmapTest {
protected:
	// The world's tree with its portals, nothing further.
	void Portals(const std::string &name) {
		ReleaseRun();
		Load(name);
		uEntity_t *world = &dmapGlobals.uEntities[0];
		world->tree = FaceBSP(MakeStructuralBspFaceList(world->primitives));
		MakeTreePortals(world->tree);
	}
	static bool Below(const node_t *n, const node_t *ancestor) {
		for (; n != nullptr; n = n->parent) {
			if (n == ancestor) {
				return true;
			}
		}
		return false;
	}
};

TEST_F(DmapPortals, PortalsLieOnTheirPlanesAndCloseEveryLeaf) {
	for (const char *name : { "box", "tworooms", "carve" }) {
		AddFixture(name);
		Portals(name);
		tree_t *tree = WorldTree();
		int portals = 0;
		for (node_t *leaf : Leaves(tree->headnode)) {
			zxVec3 sum(0, 0, 0);
			float area = 0;
			for (const uPortal_t *p = leaf->portals; p != nullptr; p = NextPortal(p, leaf)) {
				ASSERT_TRUE(p->nodes[0] == leaf || p->nodes[1] == leaf) << name;
				ASSERT_NE(p->winding, nullptr);
				for (int i = 0; i < p->winding->GetNumPoints(); i++) {
					EXPECT_NEAR(p->plane.Distance((*p->winding)[i].ToVec3()), 0.0f, 0.1f) << name;
				}
				if (p->onnode != nullptr) {
					// from the node's front subtree to its back one
					EXPECT_EQ(p->plane, dmapGlobals.mapPlanes[p->onnode->planenum]) << name;
					EXPECT_TRUE(Below(p->nodes[0], p->onnode->children[0])) << name;
					EXPECT_TRUE(Below(p->nodes[1], p->onnode->children[1])) << name;
				} else {
					EXPECT_EQ(p->nodes[1], &tree->outside_node) << name;
				}
				// the plane faces into nodes[0]: out of the leaf when it is nodes[1]
				const float a = p->winding->GetArea();
				sum += p->plane.Normal() * (p->nodes[1] == leaf ? a : -a);
				area += a;
				portals++;
			}
			EXPECT_GT(area, 0.0f) << name;
			EXPECT_LE(sum.Length(), 1e-3f * area) << name << " leaf at " << leaf->bounds[0].ToString();
		}
		EXPECT_GT(portals, 0);
		ReleaseRun();
	}
}

TEST_F(DmapPortals, TheOutsideNodeHoldsTheSixSidesOfTheBoxAroundTheTree) {
	Portals("box");
	tree_t *tree = WorldTree();
	zxBounds outer = tree->bounds;
	outer[0] -= zxVec3(8, 8, 8);
	outer[1] += zxVec3(8, 8, 8);
	EXPECT_TRUE(outer.Compare(zxBounds(zxVec3(-24, -24, -24), zxVec3(280, 280, 152)), 0.01f));
	float areas[6] = {};
	for (const uPortal_t *p = tree->outside_node.portals; p != nullptr; p = NextPortal(p, &tree->outside_node)) {
		ASSERT_EQ(p->onnode, nullptr);
		ASSERT_EQ(p->nodes[1], &tree->outside_node);
		int axis = 0;
		while (axis < 3 && p->plane.Normal()[axis] == 0) {
			axis++;
		}
		ASSERT_LT(axis, 3);
		const bool max = p->plane.Normal()[axis] < 0;
		// facing into the box, on its side
		EXPECT_FLOAT_EQ(fabsf(p->plane.Normal()[axis]), 1.0f);
		EXPECT_NEAR(p->plane.Dist(), max ? -outer[1][axis] : outer[0][axis], 0.01f);
		areas[axis + (max ? 3 : 0)] += p->winding->GetArea();
	}
	const zxVec3 size = outer[1] - outer[0];
	for (int i = 0; i < 6; i++) {
		const int axis = i % 3;
		EXPECT_NEAR(areas[i], size[(axis + 1) % 3] * size[(axis + 2) % 3], 1.0f) << i;
	}
}

TEST_F(DmapPortals, NodesPastTheWorldsEdgeAreReportedOncePerNode) {
	// a room in the corner of the world: the box around it reaches past the edge on three axes
	std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n";
	const int lo = 130800;
	const int hi = 131072;
	for (int axis = 0; axis < 3; axis++) {
		for (int s = 0; s < 2; s++) {
			zxVec3 mins(lo, lo, lo);
			zxVec3 maxs(hi, hi, hi);
			if (s == 0) {
				maxs[axis] = lo + 16;
			} else {
				mins[axis] = hi - 16;
			}
			text += "{\nbrushDef3\n{\n";
			for (int i = 0; i < 3; i++) {
				zxVec3 n(0, 0, 0);
				n[i] = 1;
				text += " ( " + std::string(n.ToString(0)) + " " + std::to_string(-static_cast<int>(maxs[i])) +
						" ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n";
				text += " ( " + std::string((-n).ToString(0)) + " " + std::to_string(static_cast<int>(mins[i])) +
						" ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n";
			}
			text += "}\n}\n";
		}
	}
	AddMap("corner", text + "}\n");
	Portals("corner");
	int past = 0;
	for (const node_t *n : Nodes(WorldTree()->headnode)) {
		for (int i = 0; i < 3; i++) {
			if (n->bounds[0][i] < -131072 || n->bounds[1][i] > 131072) {
				past++;
				break;
			}
		}
	}
	EXPECT_GT(past, 1);
	int warned = 0;
	for (const std::string &w : host.warnings) {
		warned += w == "node with unbounded volume";
	}
	EXPECT_EQ(warned, past);
}

} // namespace
} // namespace dmaptest
