// Portals the game places with map entities: each names a camera target, takes a handle after
// the map's own portals and a record in its source area that floods and connectivity skip.

#include <cstring>

#include "framework/Common.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManager.h"
#include "renderer/RenderLocal.h"
#include "zxlib/Lib.h"
#include "zxlib/MapFile.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Angles.h"

namespace {

// Finds the map entities whose definition has the spawnclass qvPortal and links each one's area to
// that of its camera target. RegisterGamePortals removes the records of an earlier run, measures
// the entities, then grows doublePortals once and fills the new slots. Entry i of gamePortalInfos,
// slot numMapInterAreaPortals + i and handle slot + 1 belong together; the lookups and the debug
// drawing rely on this. The areas and the map's own portals must be in place first, since
// measuring asks for the area of a point and the handles count on from the map's.
zxStr TwoDecimals(const zxVec3 &v) { return va("%.2f %.2f %.2f", v.x, v.y, v.z); }

// Holds a measured portal until the total is known; info.handle is set only at registration.
struct gamePortalSource_t {
	gamePortalInfo_t info;
	zxVec3 points[4];
};

// The measured portal of a map entity; false when it is not one or is invalid.
bool MeasureGamePortal(const zxRenderWorldLocal *world, zxMapFile *mapFile, const zxMapEntity *entity,
					   gamePortalSource_t &out) {
	const zxDict &args = entity->epairs;
	const zxDecl *decl = declManager->FindType(DECL_ENTITYDEF, args.GetString("classname"), false);
	const zxDeclEntityDef *def = static_cast<const zxDeclEntityDef *>(decl);
	if (def == nullptr) {
		return false;
	}
	const zxDict &cls = def->dict;
	if (zxStr::Icmp(cls.GetString("spawnclass"), "qvPortal") != 0) {
		return false;
	}
	const char *targetName = args.GetString("cameraTarget");
	const zxMapEntity *target = targetName[0] != '\0' ? mapFile->FindEntity(targetName) : nullptr;
	if (target == nullptr) {
		return false;
	}
	const zxVec3 src = args.GetVector("origin", "0 0 0");
	const zxVec3 dst = target->epairs.GetVector("origin", "0 0 0");
	const int srcArea = world->PointInArea(src);
	const int dstArea = world->PointInArea(dst);
	if (srcArea < 0 || dstArea < 0) {
		return false;
	}
	const char *name = args.GetString("name");

	zxBounds bounds;
	bounds.Clear();
	if (cls.FindKey("mins") != nullptr && cls.FindKey("maxs") != nullptr) {
		bounds[0] = cls.GetVector("mins", "0 0 0");
		bounds[1] = cls.GetVector("maxs", "0 0 0");
		if (bounds[0].x > bounds[1].x || bounds[0].y > bounds[1].y || bounds[0].z > bounds[1].z) {
			common->Printf("Invalid bounds '%s'-'%s' on entity '%s'\n", TwoDecimals(bounds[0]).c_str(),
						   TwoDecimals(bounds[1]).c_str(), name);
			return false;
		}
	} else if (cls.FindKey("size") != nullptr) {
		const zxVec3 size = cls.GetVector("size", "0 0 0");
		if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
			common->Printf("Invalid size '%s' on entity '%s'\n", TwoDecimals(size).c_str(), name);
			return false;
		}
		// The box is centred in x and y and stands on the origin: size 8 64 96 gives -4 -32 0 to 4
		// 32 96.
		bounds[0].Set(-size.x * 0.5f, -size.y * 0.5f, 0.0f);
		bounds[1].Set(size.x * 0.5f, size.y * 0.5f, size.z);
	} else {
		bounds[0] = cls.GetVector("mins", "0 0 0");
		if (cls.FindKey("maxs") != nullptr) {
			bounds[1] = cls.GetVector("maxs", "0 0 0");
		}
	}

	zxMat3 axis;
	if (!args.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis)) {
		const float angle = args.GetFloat("angle");
		zxAngles angles(0, 0, 0);
		// -1 and -2 are codes rather than yaws: they pitch by -90 or 90 and leave the pitch and
		// roll keys unread.
		if (angle == -1.0f) {
			angles.pitch = -90.0f;
		} else if (angle == -2.0f) {
			angles.pitch = 90.0f;
		} else {
			angles.Set(args.GetFloat("pitch"), angle, args.GetFloat("roll"));
		}
		axis = angles.ToMat3();
	}
	// Flattened to a quad in the plane of its smallest x.
	const float x = bounds[0].x;
	// The corners run round the rim, and their order decides which way the normal from GetPlane
	// faces.
	const zxVec3 local[4] = { zxVec3(x, bounds[0].y, bounds[0].z), zxVec3(x, bounds[1].y, bounds[0].z),
							  zxVec3(x, bounds[1].y, bounds[1].z), zxVec3(x, bounds[0].y, bounds[1].z) };
	for (int i = 0; i < 4; i++) {
		// The rows of axis are the entity's own axes, so each corner is turned first and then
		// moved to the entity's origin.
		out.points[i] = src + axis[0] * local[i].x + axis[1] * local[i].y + axis[2] * local[i].z;
	}
	out.info.name = name;
	out.info.srcArea = srcArea;
	out.info.dstArea = dstArea;
	out.info.src = src;
	out.info.dst = dst;
	return true;
}

} // namespace

// Empties only the list of names and points; slots and area records stay until RegisterGamePortals
// removes them.
void zxRenderWorldLocal::ClearGamePortalInfos() { gamePortalInfos.Clear(); }

void zxRenderWorldLocal::RegisterGamePortals(zxMapFile *mapFile) {
	ClearGamePortalInfos();
	// Registering again replaces the game portals of the last time.
	for (int a = 0; a < numPortalAreas; a++) {
		// Holding the address of the link lets the first record of an area be removed like the
		// others; after a removal link stays put, as it already leads to the next record.
		for (portal_t **link = &portalAreas[a].portals; *link != nullptr;) {
			portal_t *p = *link;
			if (!p->isGamePortal) {
				link = &p->next;
				continue;
			}
			*link = p->next;
			// The record owns its winding, which has to go first because R_StaticFree gets only
			// the record.
			delete p->w;
			R_StaticFree(p);
		}
	}
	if (numInterAreaPortals > numMapInterAreaPortals) {
		// The old slots still point at the records freed above.
		memset(&doublePortals[numMapInterAreaPortals], 0,
			   (numInterAreaPortals - numMapInterAreaPortals) * sizeof(*doublePortals));
		numInterAreaPortals = numMapInterAreaPortals;
	}
	// Measuring comes first because the array is grown once, by the final count.
	zxList<gamePortalSource_t> sources;
	for (int i = 0; i < mapFile->GetNumEntities(); i++) {
		gamePortalSource_t source;
		if (MeasureGamePortal(this, mapFile, mapFile->GetEntity(i), source)) {
			sources.Append(source);
		}
	}
	const int count = sources.Num();
	common->Printf("%d game portals found.\n", count);
	if (count == 0) {
		return;
	}
	// Without portals of the map there is no range to put game portals after.
	if (numInterAreaPortals > 0) {
		doublePortal_t *grown = static_cast<doublePortal_t *>(
			R_ClearedStaticAlloc((numInterAreaPortals + count) * static_cast<int>(sizeof(*grown))));
		memcpy(grown, doublePortals, numInterAreaPortals * sizeof(*grown));
		// Every record still points into the old array until here.
		for (int a = 0; a < numPortalAreas; a++) {
			for (portal_t *p = portalAreas[a].portals; p != nullptr; p = p->next) {
				// The index in the old array carries over, so this must be done before that array
				// is freed: a record at slot 5 goes to grown + 5.
				p->doublePortal = grown + (p->doublePortal - doublePortals);
			}
		}
		R_StaticFree(doublePortals);
		doublePortals = grown;
		numInterAreaPortals += count;

		gamePortalInfos.Resize(count);
		for (int i = 0; i < count; i++) {
			gamePortalSource_t &s = sources[i];
			// With 10 map portals the first game portal takes slot 10 and handle 11; counting from
			// 1 keeps handle 0 free for no portal.
			const int slot = numMapInterAreaPortals + i;
			s.info.handle = slot + 1;
			gamePortalInfos.Append(s.info);
			zxWinding *w = new zxWinding(s.points, 4);
			portal_t *p = static_cast<portal_t *>(R_ClearedStaticAlloc(sizeof(*p)));
			p->intoArea = s.info.dstArea;
			p->doublePortal = &doublePortals[slot];
			p->w = w;
			p->isGamePortal = true;
			w->GetPlane(p->plane);
			p->next = portalAreas[s.info.srcArea].portals;
			portalAreas[s.info.srcArea].portals = p;
			// Only the source area gets a record, so the other end of the slot stays null and the
			// portal leads one way.
			doublePortals[slot].portals[0] = p;
		}
	}
	common->Printf("Finished adding game portals\n");
}

qhandle_t zxRenderWorldLocal::FindGamePortal(const char *name) {
	for (int i = 0; i < gamePortalInfos.Num(); i++) {
		// Case is ignored, and of several portals with one name the first in map order is found.
		if (gamePortalInfos[i].name.Icmp(name) == 0) {
			return numMapInterAreaPortals + i + 1;
		}
	}
	return 0;
}

bool zxRenderWorldLocal::IsGamePortal(qhandle_t handle) {
	// With 10 map portals and 3 game portals, handles 11 to 13 pass.
	return handle - 1 >= numMapInterAreaPortals && handle - 1 < numInterAreaPortals;
}

const gamePortalInfo_t *zxRenderWorldLocal::GamePortalInfo(qhandle_t handle, const char *what) {
	const int index = handle - 1 - numMapInterAreaPortals;
	// The second test matters after ClearGamePortalInfos, when slots still count as game portals
	// but the list is empty.
	if (!IsGamePortal(handle) || index >= gamePortalInfos.Num()) {
		common->Error("%s handle out of range: handle=%d, portals: map=%d, game=%d, all=%d\n", what, handle,
					  numMapInterAreaPortals, gamePortalInfos.Num(), numInterAreaPortals);
	}
	return &gamePortalInfos[index];
}

zxVec3 zxRenderWorldLocal::GetGamePortalSrc(qhandle_t handle) { return GamePortalInfo(handle, "GetGamePortalSrc")->src; }

zxVec3 zxRenderWorldLocal::GetGamePortalDst(qhandle_t handle) { return GamePortalInfo(handle, "GetGamePortalDst")->dst; }

void zxRenderWorldLocal::DrawGamePortals(int mode, const zxMat3 &viewAxis) {
	if (mode == 0) {
		return;
	}
	const zxVec3 up = tr.primaryView != nullptr ? tr.primaryView->renderView.viewaxis[2] : viewAxis[2];
	for (int a = 0; a < numPortalAreas; a++) {
		if (portalAreas[a].viewCount != tr.viewCount) {
			continue;
		}
		for (const portal_t *p = portalAreas[a].portals; p != nullptr; p = p->next) {
			if (!p->isGamePortal || p->w == nullptr) {
				continue;
			}
			const int slot = static_cast<int>(p->doublePortal - doublePortals);
			if (slot < numMapInterAreaPortals || slot >= numInterAreaPortals) {
				continue;
			}
			const qhandle_t handle = slot + 1;
			const int index = slot - numMapInterAreaPortals;
			// A positive mode picks one handle, a negative mode shows all.
			if ((mode > 0 && handle != mode) || index >= gamePortalInfos.Num()) {
				continue;
			}
			// Green when the area the portal leads into is in the current view too, red when not.
			const zxVec4 color = portalAreas[p->intoArea].viewCount == tr.viewCount ? zxVec4(0, 1, 0, 1)
																					  : zxVec4(1, 0, 0, 1);
			const zxWinding &w = *p->w;
			for (int j = 0; j < w.GetNumPoints(); j++) {
				DebugLine(color, w[j].ToVec3(), w[(j + 1) % w.GetNumPoints()].ToVec3(), 0, false);
			}
			const gamePortalInfo_t &info = gamePortalInfos[index];
			DebugArrow(color, info.src, info.dst, 10, 0);

			zxStr text;
			const int bits = p->doublePortal->blockingBits;
			const char *names[] = { "PS_BLOCK_VIEW ", "PS_BLOCK_LOCATION ", "PS_BLOCK_AIR ", "PS_BLOCK_SOUND " };
			for (int b = 0; b < 4; b++) {
				// Bit b picks names[b]: blockingBits 5 gives PS_BLOCK_VIEW PS_BLOCK_AIR.
				if (bits & (1 << b)) {
					text += names[b];
				}
			}
			if (text.Length() == 0) {
				text = "PS_BLOCK_NONE";
			} else {
				text.StripTrailing(' ');
			}
			zxBounds wb;
			w.GetBounds(wb);
			zxVec3 origin = w.GetCenter() + up * 6.0f;
			// The height is taken from the top of the quad instead of its centre: top 128 and an
			// up.z of 1 put the text at 134.
			origin.z = wb[1].z + up.z * 6.0f;
			DrawText(text.c_str(), origin, 0.25f, color, viewAxis, 1, 0, false);
		}
	}
}
