// Navigation files as text: the writer, the reader with its section readers, and the checks
// that every number read refers to an element that exists, so that the queries can trust
// the lists of any file that loads.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "aas/AASFileLocal.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "zxlib/Lexer.h"

namespace {

const char *const AAS_FILEID = "VeskAAS";
const char *const AAS_FILEVERSION = "1.07";

// Trees deeper than this make traces run out of their stack.
const int MAX_AAS_TREE_DEPTH = 128;

// The fewest characters one element of a section can take in the text ("0(0 0)" holds an
// index and two values): a count beyond what the rest of the text can hold is refused
// before any room is made for it.
int MinElementBytes(int numValues) {
	// One digit for the index, two parentheses, one digit per value and a space between values: 1
	// + 2 + n + (n - 1).
	return 2 * numValues + 2;
}
const int MIN_AREA_BYTES = MinElementBytes(6) + 3; // the reachability count and "{}"
const int MIN_REACH_BYTES = 20;                   // "0 0(0 0 0)(0 0 0)0 0"

bool Finite(const float *v, int n) {
	for (int i = 0; i < n; i++) {
		// Refuses infinities as well as NaN. Comparisons such as < and > with a NaN are false, so
		// a plane or point holding one would give meaningless side tests.
		if (!std::isfinite(v[i])) {
			return false;
		}
	}
	return true;
}

// A signed reference whose magnitude is a valid number below num (0 excluded).
bool ValidRef(int ref, int num) {
	// INT32_MIN has no positive counterpart, so it is ruled out before std::abs sees it. With num
	// 10, 9 and -9 pass while 0, 10 and -10 do not.
	return ref != 0 && ref != INT32_MIN && std::abs(ref) < num;
}

bool InRange(int value, int num) {
	// Unlike ValidRef this lets 0 through, for fields where the placeholder number is a legal
	// value.
	return value >= 0 && value < num;
}

// first and first + count inside a list of num entries.
bool ValidRange(int first, int count, int num) {
	// The sum is made in 64 bits because first 2147483647 with count 1 would overflow an int. With
	// num 10, first 8 takes a count of 2 but not 3; an empty range may start at num itself.
	return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= num;
}

} // namespace

bool Reachability_Write(zxFile *fp, const zxReachability *reach) {
	// The line is left open so that Write can add a special record's block before ending it.
	// fromAreaNum is not written, since the enclosing area implies it. The order of the values
	// must match Reachability_Read.
	fp->WriteFloatString("\t\t%d %d (%f %f %f) (%f %f %f) %d %d", reach->travelType, static_cast<int>(reach->toAreaNum),
						 reach->start.x, reach->start.y, reach->start.z, reach->end.x, reach->end.y, reach->end.z,
						 reach->edgeNum, static_cast<int>(reach->travelTime));
	return true;
}

bool Reachability_Read(zxLexer &src, zxReachability *reach) {
	// Only fills the fields. ParseReachabilities tests the two points, ParseAreas the target area
	// and CheckReferences the edge number.
	reach->travelType = src.ParseInt();
	reach->toAreaNum = static_cast<short>(src.ParseInt());
	src.Parse1DMatrix(3, reach->start.ToFloatPtr());
	src.Parse1DMatrix(3, reach->end.ToFloatPtr());
	reach->edgeNum = src.ParseInt();
	reach->travelTime = static_cast<unsigned short>(src.ParseInt());
	return true;
}

bool Reachability_Special_Write(zxFile *fp, const zxReachability_Special *reach) {
	// Starts with a line break because Reachability_Write leaves its line unfinished.
	fp->WriteFloatString("\n\t\t{\n");
	for (int i = 0; i < reach->dict.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = reach->dict.GetKeyVal(i);
		// Strings are written unescaped: a quote inside one would end it early and leave a
		// file that does not read.
		if (kv->GetKey().Find('"') >= 0 || kv->GetValue().Find('"') >= 0) {
			common->Warning("reachability key '%s' holds a double quote and is not written", kv->GetKey().c_str());
			// Only this pair is dropped; the rest of the dictionary is still written.
			continue;
		}
		fp->WriteFloatString("\t\t\t\"%s\" \"%s\"\n", kv->GetKey().c_str(), kv->GetValue().c_str());
	}
	fp->WriteFloatString("\t\t}\n");
	return true;
}

bool Reachability_Special_Read(zxLexer &src, zxReachability_Special *reach) {
	zxToken key;
	zxToken value;
	if (!src.ExpectTokenString("{")) {
		return false;
	}
	// Takes key and value pairs until the closing brace, so an empty block returns true on the
	// first token. Text that ends before the brace gives false.
	while (src.ReadToken(&key)) {
		if (key == "}") {
			return true;
		}
		src.ExpectTokenType(TOKEN_STRING, 0, &value);
		reach->dict.Set(key.c_str(), value.c_str());
	}
	return false;
}

bool zxAASFileLocal::Write(const zxStr &fileName, unsigned int mapFileCRC) {
	common->Printf("[Write AAS]\n");
	common->Printf("writing %s\n", fileName.c_str());
	// Name and CRC are set before the file is opened, so they stay changed even when the open
	// fails.
	name = fileName;
	crc = mapFileCRC;

	zxFile *fp = fileSystem->OpenFileWrite(fileName.c_str(), "fs_devpath");
	if (fp == nullptr) {
		common->Error("Error opening %s", fileName.c_str());
		return false;
	}

	// Load reads these tokens in this order: the identifier, the quoted version, then the CRC.
	fp->WriteFloatString("%s \"%s\"\n\n", AAS_FILEID, AAS_FILEVERSION);
	// Unsigned on purpose: printed with %d, a CRC of 4000000000 would come out as -294967296.
	fp->WriteFloatString("%u\n\n", mapFileCRC);

	fp->WriteFloatString("settings\n");
	settings.WriteToFile(fp);

	// The sections from here on share one shape, which ParseSection relies on: keyword, count,
	// opening brace, each element as its index and its values in parentheses, closing brace.
	// Changing it here means changing the readers as well.
	fp->WriteFloatString("planes %d {\n", planeList.Num());
	for (int i = 0; i < planeList.Num(); i++) {
		const zxPlane &p = planeList[i];
		fp->WriteFloatString("\t%d ( %f %f %f %f )\n", i, p.Normal().x, p.Normal().y, p.Normal().z, p.Dist());
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("vertices %d {\n", vertices.Num());
	for (int i = 0; i < vertices.Num(); i++) {
		fp->WriteFloatString("\t%d ( %f %f %f )\n", i, vertices[i].x, vertices[i].y, vertices[i].z);
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("edges %d {\n", edges.Num());
	for (int i = 0; i < edges.Num(); i++) {
		fp->WriteFloatString("\t%d ( %d %d )\n", i, edges[i].vertexNum[0], edges[i].vertexNum[1]);
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("edgeIndex %d {\n", edgeIndex.Num());
	for (int i = 0; i < edgeIndex.Num(); i++) {
		fp->WriteFloatString("\t%d ( %d )\n", i, edgeIndex[i]);
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("faces %d {\n", faces.Num());
	for (int i = 0; i < faces.Num(); i++) {
		const aasFace_t &f = faces[i];
		// firstEdge goes before numEdges, the reverse of their order in aasFace_t. ParseFaces
		// takes them by position, so a swap here would still parse but give wrong ranges. Areas
		// and clusters also write the first index before the count.
		fp->WriteFloatString("\t%d ( %d %d %d %d %d %d )\n", i, static_cast<int>(f.planeNum), static_cast<int>(f.flags),
							 static_cast<int>(f.areas[0]), static_cast<int>(f.areas[1]), f.firstEdge, f.numEdges);
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("faceIndex %d {\n", faceIndex.Num());
	for (int i = 0; i < faceIndex.Num(); i++) {
		fp->WriteFloatString("\t%d ( %d )\n", i, faceIndex[i]);
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("areas %d {\n", areas.Num());
	for (int i = 0; i < areas.Num(); i++) {
		const aasArea_t &a = areas[i];
		// The count stands ahead of the records in the text, so the list has to be walked once
		// before it is written. Bounds, centre and travel flags are left out: loading works them
		// out again.
		int num = 0;
		for (const zxReachability *reach = a.reach; reach != nullptr; reach = reach->next) {
			num++;
		}
		fp->WriteFloatString("\t%d ( %d %d %d %d %d %d ) %d {\n", i, static_cast<int>(a.flags),
							 static_cast<int>(a.contents), a.firstFace, a.numFaces, static_cast<int>(a.cluster),
							 static_cast<int>(a.clusterAreaNum), num);
		for (const zxReachability *reach = a.reach; reach != nullptr; reach = reach->next) {
			Reachability_Write(fp, reach);
			if (reach->travelType == TFL_SPECIAL) {
				// The cast relies on the rule that a TFL_SPECIAL record was created as a
				// zxReachability_Special.
				Reachability_Special_Write(fp, static_cast<const zxReachability_Special *>(reach));
			}
			fp->WriteFloatString("\n");
		}
		fp->WriteFloatString("\t}\n");
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("nodes %d {\n", nodes.Num());
	for (int i = 0; i < nodes.Num(); i++) {
		const aasNode_t &n = nodes[i];
		fp->WriteFloatString("\t%d ( %d %d %d )\n", i, static_cast<int>(n.planeNum), n.children[0], n.children[1]);
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("portals %d {\n", portals.Num());
	for (int i = 0; i < portals.Num(); i++) {
		const aasPortal_t &p = portals[i];
		// maxAreaTravelTime is not part of the text; ParsePortals sets it to 0.
		fp->WriteFloatString("\t%d ( %d %d %d %d %d )\n", i, static_cast<int>(p.areaNum), static_cast<int>(p.clusters[0]),
							 static_cast<int>(p.clusters[1]), static_cast<int>(p.clusterAreaNum[0]),
							 static_cast<int>(p.clusterAreaNum[1]));
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("portalIndex %d {\n", portalIndex.Num());
	for (int i = 0; i < portalIndex.Num(); i++) {
		fp->WriteFloatString("\t%d ( %d )\n", i, portalIndex[i]);
	}
	fp->WriteFloatString("}\n");

	fp->WriteFloatString("clusters %d {\n", clusters.Num());
	for (int i = 0; i < clusters.Num(); i++) {
		const aasCluster_t &c = clusters[i];
		fp->WriteFloatString("\t%d ( %d %d %d %d )\n", i, c.numAreas, c.numReachableAreas, c.firstPortal, c.numPortals);
	}
	fp->WriteFloatString("}\n");

	fileSystem->CloseFile(fp);
	common->Printf("done.\n");
	return true;
}

bool zxAASFileLocal::ParseCount(zxLexer &src, const char *section, int minBytes, int &count) {
	count = src.ParseInt();
	// Measured after the count has been read, so it covers just the text that can still hold
	// elements.
	const int64_t room = static_cast<int64_t>(src.GetFileLength()) - src.GetFileOffset();
	// The product is made in 64 bits so that a huge count cannot wrap to a small one. 1000 planes
	// of at least 10 characters need 10000, so with 5000 left the section is refused. A negative
	// count passes and is treated as an empty section by the callers.
	if (count > 0 && static_cast<int64_t>(count) * minBytes > room) {
		src.Error("%s: %d elements cannot fit in the rest of the file", section, count);
		return false;
	}
	return true;
}

// "(", count integers, ")": a missing parenthesis is only reported.
static void ParseIntegers(zxLexer &src, int count, int *values) {
	src.ExpectTokenString("(");
	for (int i = 0; i < count; i++) {
		// Fills count entries in every case, so values must have room for that many.
		values[i] = src.ParseInt();
	}
	src.ExpectTokenString(")");
}

// Reads one section after its keyword: the count, room in the list, the brace, then for each
// element its index and a call of read, and the closing brace. On success read(i) must append
// exactly one element to list, because an element's number is its position there. When read
// returns false the section stops at once, and the elements already appended stay in the list.
template <typename T, typename ReadElement>
static bool ParseSection(zxAASFileLocal &file, zxLexer &src, const char *section, int minBytes, zxList<T> &list,
						 ReadElement read) {
	int count;
	if (!file.ParseCount(src, section, minBytes, count)) {
		return false;
	}
	if (count <= 0) {
		list.Clear();
	} else {
		// Only makes room; the elements themselves arrive through Append in the readers.
		list.Resize(count);
	}
	if (!src.ExpectTokenString("{")) {
		return false;
	}
	for (int i = 0; i < count; i++) {
		// The written index is thrown away and position decides: an edge written first as 5 ( 1 2
		// ) becomes edge 0.
		src.ParseInt(); // the element's index
		if (!read(i)) {
			return false;
		}
	}
	return src.ExpectTokenString("}") != 0;
}

bool zxAASFileLocal::ParseIndex(zxLexer &src, zxList<aasIndex_t> &list) {
	// The list's address picks the name for error messages, so the argument has to be one of these
	// three members; any other list would be reported as portalIndex.
	const char *section = &list == &edgeIndex ? "edgeIndex" : (&list == &faceIndex ? "faceIndex" : "portalIndex");
	return ParseSection(*this, src, section, MinElementBytes(1), list, [&](int) {
		int v;
		ParseIntegers(src, 1, &v);
		// Stored unchecked, as the list it refers to may not have been read yet; CheckReferences
		// tests it at the end.
		list.Append(v);
		return true;
	});
}

bool zxAASFileLocal::ParsePlanes(zxLexer &src) {
	return ParseSection(*this, src, "planes", MinElementBytes(4), planeList, [&](int i) {
		float v[4];
		if (!src.Parse1DMatrix(4, v)) {
			return false;
		}
		if (!Finite(v, 4)) {
			src.Error("planes %d: not a finite number", i);
			return false;
		}
		zxPlane plane;
		plane.SetNormal(zxVec3(v[0], v[1], v[2]));
		plane.SetDist(v[3]);
		// Appended in file order, so plane numbers stay as written and the pairing of n with n ^ 1
		// survives.
		planeList.Append(plane);
		return true;
	});
}

bool zxAASFileLocal::ParseVertices(zxLexer &src) {
	return ParseSection(*this, src, "vertices", MinElementBytes(3), vertices, [&](int i) {
		zxVec3 v;
		if (!src.Parse1DMatrix(3, v.ToFloatPtr())) {
			return false;
		}
		if (!Finite(v.ToFloatPtr(), 3)) {
			src.Error("vertices %d: not a finite number", i);
			return false;
		}
		vertices.Append(v);
		return true;
	});
}

bool zxAASFileLocal::ParseEdges(zxLexer &src) {
	return ParseSection(*this, src, "edges", MinElementBytes(2), edges, [&](int) {
		aasEdge_t edge;
		ParseIntegers(src, 2, edge.vertexNum);
		edges.Append(edge);
		return true;
	});
}

bool zxAASFileLocal::ParseFaces(zxLexer &src) {
	return ParseSection(*this, src, "faces", MinElementBytes(6), faces, [&](int i) {
		int v[6];
		ParseIntegers(src, 6, v);
		// Numbers that do not fit their field would wrap into some other valid number.
		if (!InRange(v[0], 65536) || v[2] < INT16_MIN || v[2] > INT16_MAX || v[3] < INT16_MIN || v[3] > INT16_MAX) {
			src.Error("faces %d: plane or area number out of range", i);
			return false;
		}
		aasFace_t face;
		face.planeNum = static_cast<unsigned short>(v[0]);
		face.flags = static_cast<unsigned short>(v[1]);
		face.areas[0] = static_cast<short>(v[2]);
		face.areas[1] = static_cast<short>(v[3]);
		// Position 4 is the first edge and position 5 the count, as Write puts them.
		face.firstEdge = v[4];
		face.numEdges = v[5];
		faces.Append(face);
		return true;
	});
}

// Reads an area's reachability block. The area must already be in the list with its contents set,
// since this fills areas[areaNum] and derives the travel flags through its number.
bool zxAASFileLocal::ParseReachabilities(zxLexer &src, int areaNum) {
	int count;
	if (!ParseCount(src, "reachabilities", MIN_REACH_BYTES, count)) {
		return false;
	}
	src.ExpectTokenString("{");
	// The reference stays valid because nothing is appended to areas while it is in use.
	aasArea_t &area = areas[areaNum];
	area.reach = nullptr;
	area.rev_reach = nullptr;
	area.travelFlags = AreaContentsTravelFlags(areaNum);
	for (int i = 0; i < count; i++) {
		// Read into a temporary first: the travel type is on the line itself, and it decides which
		// kind of record to allocate.
		zxReachability read = zxReachability();
		Reachability_Read(src, &read);
		zxReachability *reach;
		if (read.travelType == TFL_SPECIAL) {
			zxReachability_Special *special = new zxReachability_Special();
			Reachability_Special_Read(src, special);
			reach = special;
		} else {
			// The empty parentheses zero the fields that CopyBase does not set, such as number,
			// disableCount and areaTravelTimes.
			reach = new zxReachability();
		}
		// Sets travelType, which FreeReachability needs to delete the record as the right type, so
		// it must come before the record is linked.
		reach->CopyBase(read);
		reach->fromAreaNum = static_cast<short>(areaNum);
		// Pushed at the front, so the list runs opposite to the text: records written as A, B, C
		// are linked as C, B, A.
		reach->next = area.reach;
		area.reach = reach;
		// Tested only after linking, so that a refused record already belongs to its area and is
		// freed by DeleteReachabilities.
		if (!Finite(read.start.ToFloatPtr(), 3) || !Finite(read.end.ToFloatPtr(), 3)) {
			src.Error("areas %d: reachability %d: not a finite number", areaNum, i);
			return false;
		}
	}
	src.ExpectTokenString("}");
	return true;
}

bool zxAASFileLocal::ParseAreas(zxLexer &src) {
	const bool read = ParseSection(*this, src, "areas", MIN_AREA_BYTES, areas, [&](int i) {
		int v[6];
		ParseIntegers(src, 6, v);
		aasArea_t area = aasArea_t();
		area.flags = static_cast<unsigned short>(v[0]);
		area.contents = static_cast<unsigned short>(v[1]);
		area.firstFace = v[2];
		area.numFaces = v[3];
		area.cluster = static_cast<short>(v[4]);
		area.clusterAreaNum = static_cast<short>(v[5]);
		// Placeholder values: FinishAreas computes bounds and centre once the references have been
		// checked.
		area.bounds.Zero();
		area.center = vec3_origin;
		area.reach = nullptr;
		area.rev_reach = nullptr;
		// Has to be in the list before ParseReachabilities runs, which works on areas[i].
		areas.Append(area);
		if (!ParseReachabilities(src, i)) {
			return false;
		}
		return true;
	});
	if (!read) {
		return false;
	}
	// The reversed lists index areas by the reachabilities' target: check those first.
	for (int i = 0; i < areas.Num(); i++) {
		// This waits until every area has been read, because a reachability may lead to an area
		// further on: area 2 can name area 7.
		for (const zxReachability *reach = areas[i].reach; reach != nullptr; reach = reach->next) {
			if (!InRange(reach->toAreaNum, areas.Num())) {
				src.Error("areas %d: reachability to area %d out of range", i, static_cast<int>(reach->toAreaNum));
				return false;
			}
		}
	}
	// ParseReachabilities has set each area's rev_reach to null, as the linking requires.
	LinkReversedReachability();
	return true;
}

bool zxAASFileLocal::ParseNodes(zxLexer &src) {
	return ParseSection(*this, src, "nodes", MinElementBytes(3), nodes, [&](int i) {
		int v[3];
		ParseIntegers(src, 3, v);
		// Tested before the cast to unsigned short, where 65537 would become plane 1.
		if (!InRange(v[0], 65536)) {
			src.Error("nodes %d: plane number %d out of range", i, v[0]);
			return false;
		}
		aasNode_t node;
		node.planeNum = static_cast<unsigned short>(v[0]);
		// Children are kept as read; whether they exist can be told only when all nodes and areas
		// are known, in CheckReferences.
		node.children[0] = v[1];
		node.children[1] = v[2];
		nodes.Append(node);
		return true;
	});
}

bool zxAASFileLocal::ParsePortals(zxLexer &src) {
	return ParseSection(*this, src, "portals", MinElementBytes(5), portals, [&](int) {
		int v[5];
		ParseIntegers(src, 5, v);
		aasPortal_t portal;
		portal.areaNum = static_cast<short>(v[0]);
		portal.clusters[0] = static_cast<short>(v[1]);
		portal.clusters[1] = static_cast<short>(v[2]);
		portal.clusterAreaNum[0] = static_cast<short>(v[3]);
		portal.clusterAreaNum[1] = static_cast<short>(v[4]);
		// Not stored in the file; SetPortalMaxTravelTime supplies it later.
		portal.maxAreaTravelTime = 0;
		portals.Append(portal);
		return true;
	});
}

bool zxAASFileLocal::ParseClusters(zxLexer &src) {
	return ParseSection(*this, src, "clusters", MinElementBytes(4), clusters, [&](int) {
		int v[4];
		ParseIntegers(src, 4, v);
		aasCluster_t cluster;
		cluster.numAreas = v[0];
		cluster.numReachableAreas = v[1];
		// The first portal comes before the count in the text, the reverse of the field order in
		// aasCluster_t.
		cluster.firstPortal = v[2];
		cluster.numPortals = v[3];
		clusters.Append(cluster);
		return true;
	});
}

// Runs once all sections are read, because elements name others that may come later in the text:
// faces name areas, portals name clusters. It changes nothing and stops at the first bad number.
// The placeholders at 0 go through the same tests as real elements, apart from the zero edge.
bool zxAASFileLocal::CheckReferences(zxLexer &src) const {
	const int numPlanes = planeList.Num();
	// planeNum is an unsigned short, reaching 65535, and area numbers are shorts, reaching 32767;
	// hence 65536 planes and 32768 areas including number 0.
	if (numPlanes > 65536 || areas.Num() > 32768) {
		src.Error("%d planes and %d areas: more than plane and area numbers can hold", numPlanes, areas.Num());
		return false;
	}
	// Plane n ^ 1 is n reversed: both of a pair must exist.
	auto validPlane = [&](int planeNum) { return (planeNum | 1) < numPlanes; };
	for (int i = 0; i < edges.Num(); i++) {
		// The zero edge stands for no edge; a file may have no vertex for it to name.
		if (i == 0 && edges[0].vertexNum[0] == 0 && edges[0].vertexNum[1] == 0) {
			continue;
		}
		if (!InRange(edges[i].vertexNum[0], vertices.Num()) || !InRange(edges[i].vertexNum[1], vertices.Num())) {
			src.Error("edges %d: vertex number out of range", i);
			return false;
		}
	}
	for (int i = 0; i < edgeIndex.Num(); i++) {
		// Zero is refused here: it cannot carry a direction in its sign, and edge 0 is the
		// placeholder.
		if (!ValidRef(edgeIndex[i], edges.Num())) {
			src.Error("edgeIndex %d: edge %d out of range", i, edgeIndex[i]);
			return false;
		}
	}
	for (int i = 0; i < faces.Num(); i++) {
		const aasFace_t &f = faces[i];
		// validPlane tests the higher number of the pair: with 5 planes, plane 4 needs plane 5 and
		// is refused, while 3 pairs with 2 and passes. Area 0 is allowed on either side of a face.
		if (!validPlane(f.planeNum) || !InRange(f.areas[0], areas.Num()) || !InRange(f.areas[1], areas.Num()) ||
			!ValidRange(f.firstEdge, f.numEdges, edgeIndex.Num())) {
			src.Error("faces %d: plane, area or edge range out of range", i);
			return false;
		}
	}
	for (int i = 0; i < faceIndex.Num(); i++) {
		if (!ValidRef(faceIndex[i], faces.Num())) {
			src.Error("faceIndex %d: face %d out of range", i, faceIndex[i]);
			return false;
		}
	}
	for (int i = 0; i < areas.Num(); i++) {
		if (!ValidRange(areas[i].firstFace, areas[i].numFaces, faceIndex.Num())) {
			src.Error("areas %d: face range out of range", i);
			return false;
		}
		for (const zxReachability *reach = areas[i].reach; reach != nullptr; reach = reach->next) {
			// A plain number, not a signed reference: 0 means no edge and passes, negative values
			// do not.
			if (!InRange(reach->edgeNum, edges.Num())) {
				src.Error("areas %d: reachability edge %d out of range", i, reach->edgeNum);
				return false;
			}
		}
	}
	for (int i = 0; i < nodes.Num(); i++) {
		const aasNode_t &n = nodes[i];
		if (!validPlane(n.planeNum)) {
			src.Error("nodes %d: plane number %d out of range", i, static_cast<int>(n.planeNum));
			return false;
		}
		for (int c = 0; c < 2; c++) {
			// Children are written after their parent: a child numbered at or before its parent
			// could close a cycle.
			const int child = n.children[c];
			// For node 3, child 4 can pass while 3 and 2 cannot. Since numbers grow on each step
			// down, a walk from any node must end. For an area child, INT32_MIN is excluded first
			// because negating it would overflow; 0 is solid.
			const bool valid = child > 0 ? (child > i && child < nodes.Num())
										 : (child == 0 || (child != INT32_MIN && -child < areas.Num()));
			if (!valid) {
				src.Error("nodes %d: child %d out of range", i, child);
				return false;
			}
		}
	}
	for (int i = 0; i < portals.Num(); i++) {
		const aasPortal_t &p = portals[i];
		// Cluster 0 is accepted here, so a portal may have a side without a real cluster.
		if (!InRange(p.areaNum, areas.Num()) || !InRange(p.clusters[0], clusters.Num()) ||
			!InRange(p.clusters[1], clusters.Num())) {
			src.Error("portals %d: area or cluster out of range", i);
			return false;
		}
	}
	for (int i = 0; i < portalIndex.Num(); i++) {
		// These are plain portal numbers without a sign, so negatives fail along with the
		// placeholder 0.
		if (portalIndex[i] <= 0 || portalIndex[i] >= portals.Num()) {
			src.Error("portalIndex %d: portal %d out of range", i, portalIndex[i]);
			return false;
		}
	}
	for (int i = 0; i < clusters.Num(); i++) {
		// A cluster without portals passes with 0 and 0 even when portalIndex is empty.
		if (!ValidRange(clusters[i].firstPortal, clusters[i].numPortals, portalIndex.Num())) {
			src.Error("clusters %d: portal range out of range", i);
			return false;
		}
	}
	return true;
}

bool zxAASFileLocal::Load(const zxStr &fileName, unsigned int mapFileCRC) {
	name = fileName;
	// The caller's CRC is kept, not the one in the file, so after a load with 0 GetCRC returns 0.
	crc = mapFileCRC;
	common->Printf("[Load AAS]\n");
	common->Printf("loading %s\n", name.c_str());

	// Without string escapes the lexer matches the writer, which puts strings out as they are.
	// Joining of adjacent strings must be off, or a reachability's "key" "value" pair would be
	// read as one string.
	zxLexer src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGESCAPECHARS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWPATHNAMES);
	if (!src.LoadFile(name.c_str())) {
		return false;
	}
	zxToken token;
	if (!src.ReadToken(&token) || token != AAS_FILEID) {
		common->Warning("Not an AAS file: '%s'", name.c_str());
		return false;
	}
	// Remembered so that the warning prints the token only when one was actually read.
	const bool hasVersion = src.ReadToken(&token) != 0;
	if (!hasVersion || token != AAS_FILEVERSION) {
		common->Warning("AAS file '%s' has version %s instead of %s", name.c_str(), hasVersion ? token.c_str() : "",
						AAS_FILEVERSION);
		return false;
	}
	// The CRC must be a whole number; a quoted string or a number with a fraction is refused
	// before its value is used.
	if (!src.ReadToken(&token) || token.type != TOKEN_NUMBER || (token.subtype & NUMBER_INTEGER) == 0) {
		common->Warning("AAS file '%s' has no map file CRC", name.c_str());
		return false;
	}
	if (mapFileCRC != 0 && token.GetUnsignedIntValue() != mapFileCRC) {
		common->Warning("AAS file '%s' is out of date", name.c_str());
		return false;
	}

	// A file object loaded twice lets go of its old records first.
	DeleteReachabilities();
	// A failure before this point leaves the old lists in place. After it, a failed load leaves
	// the object partly filled, and its destructor frees the reachabilities read so far.
	Clear();

	static const char *const sectionNames[] = { "settings", "planes", "vertices", "edges", "edgeIndex", "faces",
		"faceIndex", "areas", "nodes", "portals", "portalIndex", "clusters" };
	bool seen[sizeof(sectionNames) / sizeof(sectionNames[0])] = {};
	// Sections may come in any order, and the end of the text ends the loop.
	while (src.ReadToken(&token)) {
		int section = -1;
		for (int i = 0; i < static_cast<int>(sizeof(sectionNames) / sizeof(sectionNames[0])); i++) {
			if (token == sectionNames[i]) {
				section = i;
			}
		}
		if (section < 0) {
			src.Error("zxAASFileLocal::Load: bad token \"%s\"", token.c_str());
			return false;
		}
		// Each reader sizes its list afresh: a second copy of a section would drop records
		// the first one made.
		if (seen[section]) {
			src.Error("zxAASFileLocal::Load: section \"%s\" given twice", token.c_str());
			return false;
		}
		seen[section] = true;
		bool ok = false;
		// The case numbers are positions in sectionNames, so a new name must be added to both in
		// step; clusters, at 11, takes the default branch.
		switch (section) {
		case 0:
			ok = settings.FromParser(src);
			break;
		case 1:
			ok = ParsePlanes(src);
			break;
		case 2:
			ok = ParseVertices(src);
			break;
		case 3:
			ok = ParseEdges(src);
			break;
		case 4:
			ok = ParseIndex(src, edgeIndex);
			break;
		case 5:
			ok = ParseFaces(src);
			break;
		case 6:
			ok = ParseIndex(src, faceIndex);
			break;
		case 7:
			ok = ParseAreas(src);
			break;
		case 8:
			ok = ParseNodes(src);
			break;
		case 9:
			ok = ParsePortals(src);
			break;
		case 10:
			ok = ParseIndex(src, portalIndex);
			break;
		default:
			ok = ParseClusters(src);
			break;
		}
		if (!ok) {
			return false;
		}
	}
	// Must come before FinishAreas and MaxTreeDepth, which follow the numbers just read through
	// the lists.
	if (!CheckReferences(src)) {
		return false;
	}

	FinishAreas();
	const int depth = MaxTreeDepth();
	if (depth > MAX_AAS_TREE_DEPTH) {
		src.Error("zxAASFileLocal::Load: tree depth = %d", depth);
	}
	common->Printf("done.\n");
	return true;
}
