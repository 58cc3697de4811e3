// scene_shot SCENE [+set name value]...
//
// Starts the engine as norv does, in a window of r_customWidth x r_customHeight (r_mode -1,
// 640 x 480 unless the command line sets them), makes one render world and runs the scene
// file one line at a time; blank lines and lines starting with "#" are skipped:
//
//   map [NAME]                                   InitFromMap of NAME (the empty world without)
//   light point X Y Z RX RY RZ [MATERIAL]        a point light of radius (RX, RY, RZ)
//   light projected X Y Z TX TY TZ RX RY RZ UX UY UZ [MATERIAL]
//                                                a projected light: target, right, up; its
//                                                falloff starts at the origin, ends at the target
//                                                Either may end with "prelight NAME": the loaded
//                                                model NAME (a map's shadow model) holds its
//                                                precomputed shadows
//   entity MODEL X Y Z [MATERIAL]                an entity of the model (the default cube when
//                                                it cannot be read), the material over all of it
//   view X Y Z YAW PITCH FOVX                    the view of the next shots, over the whole
//                                                virtual screen, its vertical field of view from
//                                                the window's shape
//   set NAME VALUE                               a setting
//   cmd TEXT                                     a console command, run at once
//   shot FILE                                    one frame of the scene, written as a TGA of the
//                                                window's size under the save path
//   shot FILE WIDTH HEIGHT                       a screenshot of the scene of WIDTH x HEIGHT,
//                                                drawn in window-sized tiles when larger
//   dump lights FILE                             per light definition, under the save path:
//                                                "light HANDLE lightProject" 16 floats, "frustum"
//                                                24 floats, "origin" 3 floats (the shadow origin),
//                                                "area N tris VERTS INDEXES"
//   dump areas FILE X Y Z [X Y Z]...             under the save path: "areas N portals P", then
//                                                "point X Y Z AREA" per point (-1 solid)
//   dump interactions FILE                       under the save path, per light and its chain:
//                                                "interaction ENTITY LIGHT STATE LIT SHADOW", the
//                                                state deferred, empty or created, LIT and SHADOW
//                                                the index counts of its built lit triangles and
//                                                its shadow volumes
//   dump shadows FILE                            under the save path, the last shot's shadow
//                                                surfaces of its view's lights: "volume LIGHT
//                                                KIND NUMVERTS NUMINDEXES NOCAPS NOFRONTCAPS
//                                                CAPBITS", KIND prelight, exact, turbo or vertex
//                                                (unmatched when its model surface is not found),
//                                                then "x y z w" per vertex in the surface's own
//                                                space (a vertex volume's doubled cache: 2i the
//                                                model's vertex i with w 1, 2i + 1 with w 0),
//                                                then one line of its indexes
//   portal HANDLE BITS                           SetPortalState of the map portal HANDLE
//   trace X Y Z X Y Z RADIUS                     prints "trace FRACTION PX PY PZ NX NY NZ
//                                                MATERIAL" of the world's trace along the
//                                                segment, nothing skipped ("none" without a
//                                                material; fraction 1 and the end on a miss)
//
// A line it cannot read is named with the file and line on the console and skipped; the
// program then ends with status 1 after the rest of the scene.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/Services.h"
#include "renderer/Material.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"
#include "tests/support/ScriptWords.h"
#include "tests/support/ShotProgram.h"
#include "zxlib/math/Angles.h"

namespace {


class zxSceneShot : public zxScriptRunner {
public:
	zxSceneShot(const char *path) : zxScriptRunner("scene_shot", path) {
		world = renderSystem->AllocRenderWorld();
		memset(&view, 0, sizeof(view));
		view.width = 640;
		view.height = 480;
		view.fov_x = 90.0f;
		view.fov_y = 73.74f;
		view.viewaxis.Identity();
	}
	~zxSceneShot() { renderSystem->FreeRenderWorld(world); }

private:
	const zxMaterial *Material(const words_t &args, int index) {
		return index < args.Argc() ? declManager->FindMaterial(args.Argv(index)) : nullptr;
	}

	bool RunLine(const words_t &line) override {
		// A light's last two words may name its prelight model.
		words_t args = line;
		zxRenderModel *prelight = nullptr;
		if (std::string(args.Argv(0)) == "light" && args.Argc() >= 4 &&
			std::string(args.Argv(args.Argc() - 2)) == "prelight") {
			prelight = renderModelManager->CheckModel(args.Argv(args.Argc() - 1));
			if (prelight == nullptr) {
				return Bad("prelight names no loaded model");
			}
			args.words.resize(args.words.size() - 2);
		}
		const std::string kind = args.Argv(0);
		const int argc = args.Argc();
		float n[12];
		if (kind == "map" && argc <= 2) {
			if (!world->InitFromMap(argc == 2 ? args.Argv(1) : "")) {
				return Bad("the map did not load");
			}
			return true;
		}
		if (kind == "light" && argc >= 2 && std::string(args.Argv(1)) == "point" && (argc == 8 || argc == 9)) {
			if (!Numbers(args, 2, 6, n)) {
				return Bad("light point wants X Y Z RX RY RZ [MATERIAL]");
			}
			renderLight_t rl = Light(n, Material(args, 8));
			rl.pointLight = true;
			rl.lightRadius.Set(n[3], n[4], n[5]);
			rl.prelightModel = prelight;
			world->AddLightDef(&rl);
			return true;
		}
		if (kind == "light" && argc >= 2 && std::string(args.Argv(1)) == "projected" && (argc == 14 || argc == 15)) {
			if (!Numbers(args, 2, 12, n)) {
				return Bad("light projected wants X Y Z TX TY TZ RX RY RZ UX UY UZ [MATERIAL]");
			}
			renderLight_t rl = Light(n, Material(args, 14));
			rl.target.Set(n[3], n[4], n[5]);
			rl.right.Set(n[6], n[7], n[8]);
			rl.up.Set(n[9], n[10], n[11]);
			rl.end = rl.target;
			rl.prelightModel = prelight;
			world->AddLightDef(&rl);
			return true;
		}
		if (kind == "entity" && (argc == 5 || argc == 6)) {
			if (!Numbers(args, 2, 3, n)) {
				return Bad("entity wants MODEL X Y Z [MATERIAL]");
			}
			renderEntity_t re = {};
			// A model that cannot be read is the default cube.
			re.hModel = renderModelManager->FindModel(args.Argv(1));
			re.origin.Set(n[0], n[1], n[2]);
			re.axis.Identity();
			re.customShader = Material(args, 5);
			for (int i = 0; i < 4; i++) {
				re.shaderParms[i] = 1.0f;
			}
			world->AddEntityDef(&re);
			return true;
		}
		if (kind == "view" && argc == 7) {
			if (!Numbers(args, 1, 6, n) || n[5] <= 0.0f || n[5] >= 180.0f) {
				return Bad("view wants X Y Z YAW PITCH FOVX (0 < FOVX < 180)");
			}
			view.vieworg.Set(n[0], n[1], n[2]);
			view.viewaxis = zxAngles(n[4], n[3], 0.0f).ToMat3();
			view.fov_x = n[5];
			const float aspect = static_cast<float>(glConfig.vidHeight) / static_cast<float>(glConfig.vidWidth);
			view.fov_y = 2.0f * RAD2DEG(atanf(tanf(DEG2RAD(n[5]) * 0.5f) * aspect));
			return true;
		}
		if (kind == "set" && argc == 3) {
			cvarSystem->SetCVarString(args.Argv(1), args.Argv(2));
			return true;
		}
		if (kind == "cmd" && argc >= 2) {
			cmdSystem->BufferCommandText(CMD_EXEC_NOW, args.Rest().c_str());
			return true;
		}
		if (kind == "shot" && argc == 2) {
			renderSystem->BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
			world->RenderScene(&view);
			// The view's surfaces live in this frame's memory: kept as text while they stand.
			shadowText = ShadowText();
			renderSystem->CaptureRenderToFile(args.Argv(1));
			renderSystem->EndFrame(nullptr, nullptr);
			return true;
		}
		if (kind == "shot" && argc == 4) {
			if (!Numbers(args, 2, 2, n) || n[0] < 1.0f || n[1] < 1.0f || n[0] > 8192.0f || n[1] > 8192.0f) {
				return Bad("shot wants FILE [WIDTH HEIGHT] (1 to 8192)");
			}
			// The world a screenshot draws is the last one drawn.
			renderSystem->BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
			world->RenderScene(&view);
			renderSystem->EndFrame(nullptr, nullptr);
			renderSystem->TakeScreenshot(static_cast<int>(n[0]), static_cast<int>(n[1]), args.Argv(1), 1, &view,
										 FORMAT_TGA);
			return true;
		}
		if (kind == "dump" && argc == 3 && std::string(args.Argv(1)) == "lights") {
			return DumpLights(args.Argv(2));
		}
		if (kind == "dump" && argc == 3 && std::string(args.Argv(1)) == "interactions") {
			return DumpInteractions(args.Argv(2));
		}
		if (kind == "dump" && argc == 3 && std::string(args.Argv(1)) == "shadows") {
			return DumpShadows(args.Argv(2));
		}
		if (kind == "dump" && argc >= 3 && (argc - 3) % 3 == 0 && std::string(args.Argv(1)) == "areas") {
			return DumpAreas(args);
		}
		if (kind == "portal" && argc == 3) {
			if (!Numbers(args, 1, 2, n) || n[0] < 1 || n[0] > world->NumPortals()) {
				return Bad("portal wants HANDLE BITS of a portal of the map");
			}
			world->SetPortalState(static_cast<int>(n[0]), static_cast<int>(n[1]));
			return true;
		}
		if (kind == "trace" && argc == 8) {
			if (!Numbers(args, 1, 7, n)) {
				return Bad("trace wants X Y Z X Y Z RADIUS");
			}
			modelTrace_t mt;
			world->Trace(mt, zxVec3(n[0], n[1], n[2]), zxVec3(n[3], n[4], n[5]), n[6], false, false);
			common->Printf("trace %g %g %g %g %g %g %g %s\n", mt.fraction, mt.point.x, mt.point.y, mt.point.z,
						   mt.normal.x, mt.normal.y, mt.normal.z, mt.material != nullptr ? mt.material->GetName() : "none");
			return true;
		}
		return Bad("unknown line");
	}

	static renderLight_t Light(const float *origin, const zxMaterial *material) {
		renderLight_t rl = {};
		rl.axis.Identity();
		rl.origin.Set(origin[0], origin[1], origin[2]);
		rl.shader = material;
		for (int i = 0; i < 4; i++) {
			rl.shaderParms[i] = 1.0f;
		}
		return rl;
	}

	bool DumpAreas(const words_t &args) {
		std::vector<float> points(static_cast<size_t>(args.Argc() - 3));
		if (!points.empty() && !Numbers(args, 3, static_cast<int>(points.size()), points.data())) {
			return Bad("dump areas wants FILE and X Y Z per point");
		}
		zxFile *f = fileSystem->OpenFileWrite(args.Argv(2));
		if (f == nullptr) {
			return Bad("the dump cannot be written");
		}
		f->Printf("areas %i portals %i\n", world->NumAreas(), world->NumPortals());
		for (size_t i = 0; i + 2 < points.size(); i += 3) {
			const zxVec3 p(points[i], points[i + 1], points[i + 2]);
			f->Printf("point %.9g %.9g %.9g %i\n", p.x, p.y, p.z, world->PointInArea(p));
		}
		fileSystem->CloseFile(f);
		return true;
	}

	// FILE under the save path, written by one call per light definition.
	bool DumpPerLight(const char *name, const std::function<void(zxFile *, int, const zxRenderLightLocal *)> &write) {
		zxFile *f = fileSystem->OpenFileWrite(name);
		if (f == nullptr) {
			return Bad("the dump cannot be written");
		}
		const zxRenderWorldLocal *local = static_cast<const zxRenderWorldLocal *>(world);
		for (int i = 0; i < local->lightDefs.Num(); i++) {
			if (local->lightDefs[i] != nullptr) {
				write(f, i, local->lightDefs[i]);
			}
		}
		fileSystem->CloseFile(f);
		return true;
	}

	bool DumpInteractions(const char *name) {
		return DumpPerLight(name, [](zxFile *f, int i, const zxRenderLightLocal *light) {
			for (const zxInteraction *inter = light->firstInteraction; inter != nullptr; inter = inter->lightNext) {
				int lit = 0, shadow = 0;
				for (int s = 0; s < inter->numSurfaces; s++) {
					const srfTriangles_t *l = inter->surfaces[s].lightTris;
					if (l != nullptr && l != LIGHT_TRIS_NOT_BUILT) {
						lit += l->numIndexes;
					}
					if (inter->surfaces[s].shadowTris != nullptr) {
						shadow += inter->surfaces[s].shadowTris->numIndexes;
					}
				}
				const char *state = inter->IsDeferred() ? "deferred" : inter->IsEmpty() ? "empty" : "created";
				f->Printf("interaction %i %i %s %i %i\n", inter->entityDef->index, i, state, lit, shadow);
			}
		});
	}

	// The model surface whose doubled cache a vertex volume of the entity and light uses.
	static const srfTriangles_t *VolumeSource(const drawSurf_t *surf, const zxRenderLightLocal *light) {
		for (const zxInteraction *inter = light->firstInteraction; inter != nullptr; inter = inter->lightNext) {
			if (inter->entityDef != surf->space->entityDef) {
				continue;
			}
			for (int s = 0; s < inter->numSurfaces; s++) {
				if (inter->surfaces[s].shadowTris == surf->geo) {
					return inter->surfaces[s].ambientTris;
				}
			}
		}
		return nullptr;
	}

	// The shadow surfaces of the last view's lights, in the form "dump shadows" writes.
	static std::string ShadowText() {
		std::ostringstream out;
		out.precision(9);
		const viewDef_t *last = tr.primaryView;
		for (const viewLight_t *vLight = last != nullptr ? last->viewLights : nullptr; vLight != nullptr;
			 vLight = vLight->next) {
			for (const drawSurf_t *chain : { vLight->globalShadows, vLight->localShadows }) {
				for (const drawSurf_t *surf = chain; surf != nullptr; surf = surf->nextOnLight) {
					const srfTriangles_t *tri = surf->geo;
					const srfTriangles_t *source = nullptr;
					const char *kind = tri->shadowCapPlaneBits == SHADOW_CAP_INFINITE ? "turbo" : "exact";
					if (surf->space->entityDef == nullptr) {
						kind = "prelight";
					} else if (tri->shadowVertexes == nullptr) {
						source = VolumeSource(surf, vLight->lightDef);
						kind = source != nullptr ? "vertex" : "unmatched";
					}
					out << "volume " << vLight->lightDef->index << ' ' << kind << ' ' << tri->numVerts << ' '
						<< tri->numIndexes << ' ' << tri->numShadowIndexesNoCaps << ' '
						<< tri->numShadowIndexesNoFrontCaps << ' ' << tri->shadowCapPlaneBits << '\n';
					for (int v = 0; v < tri->numVerts; v++) {
						zxVec4 p(0.0f, 0.0f, 0.0f, 0.0f);
						if (tri->shadowVertexes != nullptr) {
							p = tri->shadowVertexes[v].xyz;
						} else if (source != nullptr && v / 2 < source->numVerts) {
							const zxVec3 &xyz = source->verts[v / 2].xyz;
							p.Set(xyz.x, xyz.y, xyz.z, (v & 1) != 0 ? 0.0f : 1.0f);
						}
						out << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.w << '\n';
					}
					for (int i = 0; i < tri->numIndexes; i++) {
						out << (i != 0 ? " " : "") << tri->indexes[i];
					}
					out << '\n';
				}
			}
		}
		return out.str();
	}

	bool DumpShadows(const char *name) {
		zxFile *f = fileSystem->OpenFileWrite(name);
		if (f == nullptr) {
			return Bad("the dump cannot be written");
		}
		f->Write(shadowText.data(), static_cast<int>(shadowText.size()));
		fileSystem->CloseFile(f);
		return true;
	}

	bool DumpLights(const char *name) {
		return DumpPerLight(name, [](zxFile *f, int i, const zxRenderLightLocal *light) {
			f->Printf("light %i lightProject", i);
			for (const zxPlane &p : light->lightProject) {
				f->Printf(" %.9g %.9g %.9g %.9g", p[0], p[1], p[2], p[3]);
			}
			f->Printf(" frustum");
			for (const zxPlane &p : light->frustum) {
				f->Printf(" %.9g %.9g %.9g %.9g", p[0], p[1], p[2], p[3]);
			}
			const zxVec3 &o = light->globalLightOrigin;
			const srfTriangles_t *tri = light->frustumTris;
			f->Printf(" origin %.9g %.9g %.9g area %i tris %i %i\n", o.x, o.y, o.z, light->areaNum,
					  tri != nullptr ? tri->numVerts : 0, tri != nullptr ? tri->numIndexes : 0);
		});
	}

	std::string shadowText; // the last shot's shadow surfaces
	zxRenderWorld *world;
	renderView_t view;
};

} // namespace

int main(int argc, char **argv) {
	int status = 0;
	if (!ShotProgram_Start("scene_shot", argc, argv, &status)) {
		return status;
	}
	bool allRead;
	{
		zxSceneShot scene(argv[1]);
		allRead = scene.Run();
	}
	ShotProgram_End(allRead);
}
