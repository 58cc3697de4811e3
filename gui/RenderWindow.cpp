// The render window: its private world, the light and model built from spawn arguments
// through the game module, the looping animation and the view of the window's rectangle.

#include "gui/RenderWindow.h"

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "gui/ButtonWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "renderer/Model.h"
#include "renderer/RenderSystem.h"
#include "zxlib/Dict.h"
#include "zxlib/Heap.h"
#include "zxlib/math/Angles.h"
#include "zxlib/geometry/JointTransform.h"

// Each Draw runs in a fixed order: PreRender rebuilds the scene if needsRender is set, Render
// copies the current window variables into the light and entity, and then the view is filled in
// and the scene rendered. The handles lightDef and modelDef link the first two steps: -1 means
// nothing was added, and Render skips that part. The animation is looked up in the first Render
// that has a model, because its joint count comes from that model. After that only the frame time
// changes from draw to draw.
zxRenderWindow::zxRenderWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

zxRenderWindow::~zxRenderWindow() {
	// The world goes back to the render system that allocated it, while the joints are the
	// window's own block from Mem_Alloc16 and need the matching Mem_Free16.
	if (renderSystem != nullptr && world != nullptr) {
		renderSystem->FreeRenderWorld(world);
	}
	if (worldEntity.joints != nullptr) {
		Mem_Free16(worldEntity.joints);
	}
}

void zxRenderWindow::CommonInit() {
	world = renderSystem != nullptr ? renderSystem->AllocRenderWorld() : nullptr;
	// Zeroing comes first because later code tests these fields: a null joints pointer makes
	// BuildAnimation allocate, and a null hModel makes Render stop after the light.
	memset(static_cast<void *>(&refdef), 0, sizeof(refdef));
	memset(static_cast<void *>(&worldEntity), 0, sizeof(worldEntity));
	memset(static_cast<void *>(&rLight), 0, sizeof(rLight));
	modelAnim = nullptr;
	worldModelDef = -1;
	lightDef = -1;
	modelDef = -1;
	lightOrigin = zxVec4(-128.0f, 0.0f, 0.0f, 1.0f);
	lightColor = zxVec4(1.0f, 1.0f, 1.0f, 1.0f);
	modelOrigin = zxVec4(0.0f, 0.0f, 0.0f, 0.0f);
	modelRotate = zxVec4(0.0f, 0.0f, 0.0f, 0.0f);
	viewOffset = zxVec4(-128.0f, 0.0f, 0.0f, 1.0f);
	// Set from the start, so the first Draw builds the scene without the GUI asking for it.
	needsRender = true;
	animLength = 0;
	animEndTime = -1;
	updateAnimation = true;
}

zxWinVar *zxRenderWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	struct named_t {
		const char *name;
		zxWinVar *var;
	};
	const named_t vars[] = { { "model", &modelName },		 { "anim", &animName },
							 { "lightOrigin", &lightOrigin }, { "lightColor", &lightColor },
							 { "modelOrigin", &modelOrigin }, { "modelRotate", &modelRotate },
							 { "viewOffset", &viewOffset },	 { "needsRender", &needsRender } };
	for (const named_t &v : vars) {
		if (zxStr::Icmp(n, v.name) == 0) {
			return v.var;
		}
	}
	return zxWindow::GetWinVarByName(n, fixup, owner);
}

bool zxRenderWindow::ParseInternalVar(const char *n, zxParser *src) {
	// Only these three are parsed here as bound variables. Comparing the looked-up address keeps
	// the name matching in GetWinVarByName, so both paths ignore case alike.
	zxWinVar *const bindable[] = { &modelName, &animName, &needsRender };
	for (zxWinVar *v : bindable) {
		if (GetWinVarByName(n) == v) {
			return GUI_ParseKindVar(this, v, src);
		}
	}
	if (zxStr::Icmp(n, "animClass") == 0) {
		ParseString(src, animClass);
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

void zxRenderWindow::PreRender() {
	if (!needsRender.data) {
		return;
	}
	if (world != nullptr) {
		world->InitFromMap("");
	}
	// Old handles are dropped before anything is added. If the game module or the model is absent,
	// they stay -1 and Render leaves the missing part alone.
	lightDef = -1;
	modelDef = -1;
	zxDict spawnArgs;
	const zxVec4 &lo = lightOrigin.data;
	const zxVec4 &lc = lightColor.data;
	spawnArgs.Set("classname", "light");
	spawnArgs.Set("name", "light_1");
	// The text keeps two decimals, so 10.126 is passed as 10.13. Render puts the exact lightOrigin
	// into rLight before the scene is drawn.
	spawnArgs.Set("origin", va("%.2f %.2f %.2f", lo.x, lo.y, lo.z));
	spawnArgs.Set("_color", va("%.2f %.2f %.2f", lc.x, lc.y, lc.z));
	// Without the game module the world stays empty.
	if (gameEdit != nullptr && world != nullptr) {
		gameEdit->ParseSpawnArgsToRenderLight(&spawnArgs, &rLight);
		lightDef = world->AddLightDef(&rLight);
	}
	if (modelName.Length() == 0) {
		common->Warning("Window '%s' in gui '%s': no model set", GetName(),
						gui != nullptr ? gui->GetSourceFile() : "");
	}
	// The joints stay with the window: the animation is looked up only once.
	const int numJoints = worldEntity.numJoints;
	zxJointMat *const joints = worldEntity.joints;
	memset(static_cast<void *>(&worldEntity), 0, sizeof(worldEntity));
	worldEntity.numJoints = numJoints;
	worldEntity.joints = joints;
	spawnArgs.Clear();
	const zxVec4 &mo = modelOrigin.data;
	spawnArgs.Set("classname", "func_static");
	spawnArgs.Set("model", modelName.c_str());
	// modelOrigin is read only here. Unlike the light's variables and modelRotate, which Render
	// reads at each draw, a changed origin shows only after needsRender is set again.
	spawnArgs.Set("origin", va("%.2f %.2f %.2f %.2f", mo.x, mo.y, mo.z, mo.w));
	if (gameEdit != nullptr && world != nullptr) {
		gameEdit->ParseSpawnArgsToRenderEntity(&spawnArgs, &worldEntity);
		if (worldEntity.hModel != nullptr) {
			worldEntity.axis = modelRotate.data.ToVec3().ToMat3();
			for (int i = 0; i < 4; i++) {
				worldEntity.shaderParms[i] = 1.0f;
			}
			modelDef = world->AddEntityDef(&worldEntity);
		}
	}
	needsRender = false;
}

void zxRenderWindow::BuildAnimation(int time) {
	if (!updateAnimation) {
		return;
	}
	animName.Update();
	if (animName.Length() > 0 && animClass.Length() > 0 && gameEdit != nullptr) {
		// The joints are allocated once and kept across rebuilds. hModel can be used without a
		// test because Render returns earlier when it is null.
		if (worldEntity.joints == nullptr) {
			worldEntity.numJoints = worldEntity.hModel->NumJoints();
			worldEntity.joints = static_cast<zxJointMat *>(
				Mem_Alloc16(static_cast<int>(worldEntity.numJoints * sizeof(zxJointMat))));
		}
		modelAnim = gameEdit->ANIM_GetAnimFromEntityDef(animClass.c_str(), animName.c_str());
		if (modelAnim != nullptr) {
			animLength = gameEdit->ANIM_GetLength(modelAnim);
			animEndTime = time + animLength;
		}
	}
	// Cleared even when no animation was found, so a failed lookup is not repeated at every draw.
	updateAnimation = false;
}

void zxRenderWindow::Render(int time) {
	if (world == nullptr) {
		return;
	}
	rLight.origin = lightOrigin.data.ToVec3();
	for (int i = 0; i < 3; i++) {
		rLight.shaderParms[i] = lightColor.data[i];
	}
	if (lightDef >= 0) {
		world->UpdateLightDef(lightDef, &rLight);
	}
	if (worldEntity.hModel == nullptr || modelDef < 0) {
		return;
	}
	BuildAnimation(time);
	if (modelAnim != nullptr && gameEdit != nullptr) {
		int frameTime;
		// With a length of 1000 first seen at time 5000, the end is 6000. At 5300 the frame time
		// is 1000 - (6000 - 5300) = 300, and at 6000 it is 1000. At 6001 the loop starts again at
		// frame time 0 with its end at 7001.
		if (time > animEndTime) {
			animEndTime = time + animLength;
			frameTime = 0;
		} else {
			frameTime = animLength - (animEndTime - time);
		}
		gameEdit->ANIM_CreateAnimFrame(worldEntity.hModel, modelAnim, worldEntity.numJoints, worldEntity.joints,
									   frameTime, vec3_origin, false);
	}
	worldEntity.axis = zxAngles(modelRotate.data.ToVec3()).ToMat3();
	world->UpdateEntityDef(modelDef, &worldEntity);
}

void zxRenderWindow::Draw(int time, float, float) {
	PreRender();
	Render(time);
	memset(static_cast<void *>(&refdef), 0, sizeof(refdef));
	// The axes stay at identity, so viewOffset moves the eye but never turns it.
	refdef.vieworg = viewOffset.data.ToVec3();
	refdef.viewaxis.Identity();
	for (int i = 0; i < 4; i++) {
		refdef.shaderParms[i] = 1.0f;
	}
	float x = drawRect.x;
	float y = drawRect.y;
	float w = drawRect.w;
	float h = drawRect.h;
	if (dc != nullptr) {
		zxVec2 scale, offset;
		dc->GetMenuScaleFix(scale, offset);
		// Only these local copies are adjusted to the screen. drawRect keeps its GUI coordinates,
		// which the field of view below still uses.
		if (offset.x != 0.0f || offset.y != 0.0f || dc->AdjustsCoords()) {
			dc->AdjustCoords(&x, &y, &w, &h);
		}
	}
	refdef.x = GUI_TruncToInt(x);
	refdef.y = GUI_TruncToInt(y);
	refdef.width = GUI_TruncToInt(w);
	refdef.height = GUI_TruncToInt(h);
	refdef.fov_x = 90.0f;
	// With 90 degrees across, half the width equals the viewing distance, so the vertical angle
	// follows from h / w alone. A 200 by 100 window gives 2 * atan(0.5), about 53.1 degrees, and a
	// square one gives 90.
	refdef.fov_y = 2.0f * atanf(drawRect.h / drawRect.w) * 57.295776f;
	refdef.time = gui != nullptr ? gui->GetTime() : time;
	// An empty window has no view to render (and no field of view).
	if (world != nullptr && drawRect.w > 0.0f && drawRect.h > 0.0f) {
		world->RenderScene(&refdef);
	}
}
