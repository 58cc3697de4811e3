// Our game module's map: its entities, its players and their movement through the
// collision model.

#include "game/GameWorld.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cm/CollisionModel.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/File.h"
#include "game/GameAFView.h"
#include "game/GameDecls.h"
#include "renderer/Material.h"
#include "renderer/ModelMD5.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "sound/Sound.h"
#include "zxlib/BitMsg.h"
#include "zxlib/MapFile.h"
#include "zxlib/geometry/TraceModel.h"

namespace {

// The classes of the entities a map makes; the others are passed over.
const char *const knownClasses[] = { "worldspawn", "info_player_start", "light", "func_static", "speaker",
									 "func_emitter" };
const char *const LIGHT_SPAWNCLASS = "zxLight";
const char *const SPEAKER_SPAWNCLASS = "zxSound";

const float WALK_SPEED = 320.0f; // units per second at a full move
const float JUMP_SPEED = 270.0f;
const float GRAVITY = 1066.0f; // units per second squared
const float FRAME_SECONDS = GAME_FRAME_MSEC * 0.001f;
const float GROUND_PROBE = 0.25f;
const float MIN_GROUND_NORMAL_Z = 0.7f; // steeper planes are walls
const int MAX_BUMPS = 4;
// Velocity leaves a hit plane a little, so the next move does not start inside its margin.
const float OVERCLIP = 1.001f;
const float FALL_MARGIN = 64.0f; // below the world's bounds, the player has left the world
const float VIEW_FOV_X = 90.0f;
const int MOVE_MAX = 127;
const int PLAYER_HEALTH = 100;
const int PLAYER_CLIP_MASK = CONTENTS_SOLID | CONTENTS_PLAYERCLIP;
// A sound whose emitter carries the listener's id is heard as its own; no speaker's does.
const int LISTENER_ID = 1;

const zxTraceModel &PlayerTrm() {
	static const zxTraceModel trm(zxBounds(zxVec3(-16.0f, -16.0f, 0.0f), zxVec3(16.0f, 16.0f, 72.0f)));
	return trm;
}

void Trace(trace_t &tr, const zxVec3 &start, const zxVec3 &end) {
	collisionModelManager->Translation(&tr, start, end, &PlayerTrm(), mat3_identity, PLAYER_CLIP_MASK, 0,
									   vec3_origin, mat3_identity);
}

bool IsFinite(const zxVec3 &v) {
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

zxVec3 Clip(const zxVec3 &velocity, const zxVec3 &normal) {
	return velocity - normal * ((velocity * normal) * OVERCLIP);
}

// v to 1/8 unit, in a range an int holds.
int32_t Quantise(float v) {
	if (!std::isfinite(v)) {
		return 0;
	}
	const float q = std::round(v * 8.0f);
	return q > 1e9f ? 1000000000 : (q < -1e9f ? -1000000000 : static_cast<int32_t>(q));
}

// FNV-1a over the little-endian bytes of the value.
void HashInt(uint32_t &hash, int32_t value) {
	const uint32_t u = static_cast<uint32_t>(value);
	for (int i = 0; i < 4; i++) {
		hash ^= (u >> (8 * i)) & 0xff;
		hash *= 16777619u;
	}
}

// The value of key, or null when it is missing or empty: the light editor clears a key by
// writing it empty.
const char *Given(const zxDict &args, const char *key) {
	const char *value = args.GetString(key, "");
	return value[0] != '\0' ? value : nullptr;
}

zxVec3 GivenVector(const zxDict &args, const char *key, const zxVec3 &fallback) {
	return Given(args, key) ? args.GetVector(key) : fallback;
}

} // namespace

void Game_ParseSpawnArgsToRenderLight(const zxDict &args, renderLight_t &light) {
	memset(static_cast<void *>(&light), 0, sizeof(light));
	light.origin = GivenVector(args, "origin", vec3_origin);
	light.axis = Given(args, "rotation") ? args.GetMatrix("rotation") : mat3_identity;
	if (Given(args, "light_right")) {
		light.pointLight = false;
		light.target = GivenVector(args, "light_target", vec3_origin);
		light.right = args.GetVector("light_right");
		light.up = GivenVector(args, "light_up", vec3_origin);
		light.start = GivenVector(args, "light_start", vec3_origin);
		light.end = GivenVector(args, "light_end", light.target);
	} else {
		light.pointLight = true;
		if (Given(args, "light_radius")) {
			light.lightRadius = args.GetVector("light_radius");
		} else {
			// The old single radius; 0 or none is the default size.
			const float radius = Given(args, "light") ? args.GetFloat("light") : 0.0f;
			const float r = radius > 0.0f ? radius : 300.0f;
			light.lightRadius.Set(r, r, r);
		}
		light.lightCenter = GivenVector(args, "light_center", vec3_origin);
	}
	light.parallel = Given(args, "parallel") && args.GetBool("parallel");
	light.noShadows = Given(args, "noshadows") && args.GetBool("noshadows");
	light.noSpecular = Given(args, "nospecular") && args.GetBool("nospecular");
	if (const char *texture = Given(args, "texture")) {
		if (declManager != nullptr) {
			light.shader = declManager->FindMaterial(texture);
		}
	}
	const zxVec3 color = GivenVector(args, "_color", zxVec3(1.0f, 1.0f, 1.0f));
	light.shaderParms[0] = color[0];
	light.shaderParms[1] = color[1];
	light.shaderParms[2] = color[2];
	light.shaderParms[3] = 1.0f;
}

void Game_ParseSpawnArgsToRenderEntity(const zxDict &args, renderEntity_t &entity) {
	const char *model = args.GetString("model", "");
	entity.hModel = model[0] != '\0' && renderModelManager != nullptr ? renderModelManager->FindModel(model) : nullptr;
	entity.origin = args.GetVector("origin", "0 0 0");
	entity.axis = mat3_identity;
	const zxVec3 color = args.GetVector("_color", "1 1 1");
	entity.shaderParms[0] = color[0];
	entity.shaderParms[1] = color[1];
	entity.shaderParms[2] = color[2];
	entity.shaderParms[3] = 1.0f;
}

zxGameWorld::~zxGameWorld() {
	// The render and sound worlds are the session's and may be gone by the time the module
	// unloads.
	renderWorld = nullptr;
	soundWorld = nullptr;
	Clear();
}

// What the tools know our lights and speakers by; the map file does not carry it.
static void SetSpawnClass(zxGameEntity &ent) {
	if (ent.spawnArgs.FindKey("spawnclass") != nullptr) {
		return;
	}
	if (ent.classname == "light") {
		ent.spawnArgs.Set("spawnclass", LIGHT_SPAWNCLASS);
	} else if (ent.classname == "speaker") {
		ent.spawnArgs.Set("spawnclass", SPEAKER_SPAWNCLASS);
	}
}

void zxGameWorld::Load(const char *name, zxRenderWorld *world, zxSoundWorld *sounds) {
	Clear();
	soundWorld = sounds;
	map = new zxMapFile;
	if (!map->Parse(name)) {
		delete map;
		map = nullptr;
		common->Error("couldn't load %s", name);
	}
	mapName = name;
	mapCRC = map->GetGeometryCRC();
	renderWorld = world;
	for (int i = 0; i < map->GetNumEntities(); i++) {
		const zxDict &args = map->GetEntity(i)->epairs;
		const char *classname = args.GetString("classname");
		bool known = false;
		for (const char *c : knownClasses) {
			known = known || zxStr::Cmp(classname, c) == 0;
		}
		if (!known) {
			common->DWarning("%s: entity %d of unknown class '%s' is not spawned", name, i, classname);
			continue;
		}
		zxGameEntity *ent = new zxGameEntity;
		ent->classname = classname;
		ent->spawnArgs = args;
		// A map's unreadable origin stands at the world's.
		const zxVec3 origin = args.GetVector("origin", "0 0 0");
		ent->origin = IsFinite(origin) ? origin : vec3_origin;
		SetSpawnClass(*ent);
		ent->mapIndex = entities.Num();
		entities.Append(ent);
	}
	// The render world, loaded by now, takes the portals the map places with entities.
	if (renderWorld != nullptr) {
		renderWorld->RegisterGamePortals(map);
	}
	for (zxGameEntity *ent : entities) {
		UpdateEntity(*ent);
	}
	worldBottom = 0.0f;
	if (collisionModelManager) {
		collisionModelManager->LoadMap(map);
		zxBounds bounds;
		if (collisionModelManager->GetModelBounds(0, bounds) && std::isfinite(bounds[0].z)) {
			worldBottom = bounds[0].z;
		}
	}
}

void zxGameWorld::Clear() {
	for (zxGameEntity *ent : entities) {
		FreeHandles(*ent);
	}
	selection.Clear();
	entities.DeleteContents(true);
	delete map;
	map = nullptr;
	for (zxGamePlayer &p : players) {
		p = zxGamePlayer();
	}
	mapName.Clear();
	mapCRC = 0;
	renderWorld = nullptr;
	soundWorld = nullptr;
	worldBottom = 0.0f;
	time = 0;
	frames = 0;
}

const zxGamePlayer *zxGameWorld::Player(int clientNum) const {
	if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS || !players[clientNum].spawned) {
		return nullptr;
	}
	return &players[clientNum];
}

void zxGameWorld::RemovePlayer(int clientNum) {
	if (clientNum >= 0 && clientNum < MAX_GAME_CLIENTS) {
		players[clientNum] = zxGamePlayer();
	}
}

void zxGameWorld::SpawnPlayer(int clientNum) {
	if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS) {
		return;
	}
	zxGamePlayer &p = players[clientNum];
	p = zxGamePlayer();
	p.spawned = true;
	p.health = PLAYER_HEALTH;
	const zxGameEntity *start = nullptr;
	for (int i = 0; i < entities.Num() && !start; i++) {
		if (entities[i]->classname == "info_player_start") {
			start = entities[i];
		}
	}
	if (!start) {
		common->Warning("%s has no info_player_start: the player starts at the origin", mapName.c_str());
		return;
	}
	const zxVec3 origin = start->spawnArgs.GetVector("origin", "0 0 0");
	if (IsFinite(origin)) {
		p.origin = origin;
	} else {
		common->Warning("%s: info_player_start has an origin of no finite value: the player starts at the origin",
						mapName.c_str());
	}
	const float yaw = start->spawnArgs.GetFloat("angle", "0");
	p.spawnAngles.Set(0.0f, std::isfinite(yaw) ? yaw : 0.0f, 0.0f);
	p.viewAngles = p.spawnAngles;
}

void zxGameWorld::SetPlayerState(int clientNum, const zxVec3 &origin, const zxVec3 &velocity,
								 const zxAngles &viewAngles) {
	// A state of no finite value would carry into every trace of the prediction.
	const zxVec3 angles(viewAngles.pitch, viewAngles.yaw, viewAngles.roll);
	if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS || !IsFinite(origin) || !IsFinite(velocity) ||
		!IsFinite(angles)) {
		return;
	}
	zxGamePlayer &p = players[clientNum];
	if (!p.spawned) {
		p = zxGamePlayer();
		p.spawned = true;
		p.health = PLAYER_HEALTH;
	}
	p.origin = origin;
	p.velocity = velocity;
	p.viewAngles = viewAngles;
}

void zxGameWorld::PredictPlayer(int clientNum, const usercmd_t &cmd) {
	if (clientNum >= 0 && clientNum < MAX_GAME_CLIENTS && players[clientNum].spawned) {
		MovePlayer(players[clientNum], cmd);
	}
}

gameReturn_t zxGameWorld::RunFrame(const usercmd_t *cmds) {
	gameReturn_t ret;
	memset(&ret, 0, sizeof(ret));
	time += GAME_FRAME_MSEC;
	frames++;
	uint32_t hash = 2166136261u;
	for (int i = 0; i < MAX_GAME_CLIENTS; i++) {
		zxGamePlayer &p = players[i];
		if (!p.spawned) {
			continue;
		}
		usercmd_t none;
		memset(&none, 0, sizeof(none));
		const usercmd_t &cmd = cmds ? cmds[i] : none;
		const bool attack = (cmd.buttons & BUTTON_ATTACK) != 0;
		p.attackPressed = attack && !p.attackHeld;
		p.attackHeld = attack;
		MovePlayer(p, cmd);
		if (!p.diedSent && p.origin.z < worldBottom - FALL_MARGIN) {
			p.diedSent = true;
			zxStr::Copynz(ret.sessionCommand, "died", sizeof(ret.sessionCommand));
		}
		for (const float v : { p.origin.x, p.origin.y, p.origin.z, p.velocity.x, p.velocity.y, p.velocity.z,
							   p.viewAngles.pitch, p.viewAngles.yaw, p.viewAngles.roll }) {
			HashInt(hash, Quantise(v));
		}
	}
	ret.consistencyHash = static_cast<int>(hash);
	if (players[0].spawned) {
		ret.health = players[0].health;
	}
	return ret;
}

bool zxGameWorld::OnGround(const zxGamePlayer &p) const {
	trace_t tr;
	Trace(tr, p.origin, p.origin - zxVec3(0.0f, 0.0f, GROUND_PROBE));
	return tr.fraction < 1.0f && tr.c.normal.z >= MIN_GROUND_NORMAL_Z;
}

void zxGameWorld::MovePlayer(zxGamePlayer &p, const usercmd_t &cmd) {
	p.viewAngles = p.spawnAngles + zxAngles(SHORT2ANGLE(cmd.angles[0]), SHORT2ANGLE(cmd.angles[1]),
											SHORT2ANGLE(cmd.angles[2]));
	if (!collisionModelManager) {
		return;
	}
	// Walking follows the yaw alone: looking down does not slow the player.
	zxVec3 forward, right;
	zxAngles(0.0f, p.viewAngles.yaw, 0.0f).ToVectors(&forward, &right);
	zxVec3 wish = forward * (static_cast<float>(cmd.forwardmove) / MOVE_MAX) +
				  right * (static_cast<float>(cmd.rightmove) / MOVE_MAX);
	wish.z = 0.0f;
	if (wish.LengthSqr() > 1.0f) {
		wish.Normalize();
	}
	p.velocity.x = wish.x * WALK_SPEED;
	p.velocity.y = wish.y * WALK_SPEED;

	p.onGround = OnGround(p);
	if (p.onGround) {
		if (p.velocity.z < 0.0f) {
			p.velocity.z = 0.0f;
		}
		if (cmd.upmove > 0) {
			p.velocity.z = JUMP_SPEED;
			p.onGround = false;
		}
	}
	if (!p.onGround) {
		p.velocity.z -= GRAVITY * FRAME_SECONDS;
	}
	SlideMove(p);
}

void zxGameWorld::SlideMove(zxGamePlayer &p) {
	const zxVec3 primal = p.velocity;
	zxVec3 planes[MAX_BUMPS];
	int numPlanes = 0;
	float timeLeft = FRAME_SECONDS;
	for (int bump = 0; bump < MAX_BUMPS; bump++) {
		trace_t tr;
		Trace(tr, p.origin, p.origin + p.velocity * timeLeft);
		if (IsFinite(tr.endpos)) {
			p.origin = tr.endpos;
		}
		if (tr.fraction >= 1.0f) {
			return;
		}
		timeLeft -= timeLeft * tr.fraction;
		planes[numPlanes++] = tr.c.normal;
		// The first plane whose clip leaves the move out of all the others; with none, two
		// planes leave their crease, and more stop the player.
		bool clipped = false;
		for (int i = 0; i < numPlanes && !clipped; i++) {
			const zxVec3 v = Clip(p.velocity, planes[i]);
			bool leaves = true;
			for (int j = 0; j < numPlanes; j++) {
				leaves = leaves && (j == i || v * planes[j] >= 0.0f);
			}
			if (leaves) {
				p.velocity = v;
				clipped = true;
			}
		}
		if (!clipped) {
			if (numPlanes != 2) {
				p.velocity.Zero();
				return;
			}
			zxVec3 crease = planes[0].Cross(planes[1]);
			crease.Normalize();
			p.velocity = crease * (crease * p.velocity);
		}
		// A velocity turned against the one the frame began with would jitter in a corner.
		if (p.velocity * primal <= 0.0f) {
			p.velocity.Zero();
			return;
		}
	}
}

bool zxGameWorld::Draw(int clientNum) {
	const zxGamePlayer *p = Player(clientNum);
	if (!p || !renderWorld) {
		return false;
	}
	renderView_t view;
	memset(&view, 0, sizeof(view));
	view.width = SCREEN_WIDTH;
	view.height = SCREEN_HEIGHT;
	view.fov_x = VIEW_FOV_X;
	// The same horizontal field on the virtual screen's shape.
	view.fov_y = RAD2DEG(2.0f * atanf(tanf(DEG2RAD(VIEW_FOV_X) * 0.5f) * SCREEN_HEIGHT / SCREEN_WIDTH));
	view.vieworg = p->origin + zxVec3(0.0f, 0.0f, EYE_HEIGHT);
	view.viewaxis = p->viewAngles.ToMat3();
	view.time = time;
	Game_DrawFigures(*this, renderWorld, view.viewaxis);
	renderWorld->RenderScene(&view);
	// The speakers are heard from the eyes that see.
	if (soundWorld != nullptr) {
		soundWorld->PlaceListener(view.vieworg, view.viewaxis, LISTENER_ID, time, "");
	}
	return true;
}

// [SECTION] What the tools reach

zxGameEntity *zxGameWorld::Live(const void *ent) const {
	for (zxGameEntity *e : entities) {
		if (e == ent) {
			return e;
		}
	}
	return nullptr;
}

zxGameEntity *zxGameWorld::FindEntity(const char *name) const {
	if (name == nullptr || name[0] == '\0') {
		return nullptr;
	}
	for (zxGameEntity *e : entities) {
		if (zxStr::Icmp(e->spawnArgs.GetString("name"), name) == 0) {
			return e;
		}
	}
	return nullptr;
}

void zxGameWorld::UpdateEntity(zxGameEntity &ent) {
	const zxVec3 origin = ent.spawnArgs.GetVector("origin", "0 0 0");
	ent.origin = IsFinite(origin) ? origin : vec3_origin;
	if (ShowsModel(ent.classname) && renderWorld != nullptr) {
		UpdateModel(ent);
		return;
	}
	UpdateFigureModel(ent);
	if (ent.classname == "speaker") {
		UpdateSpeaker(ent);
	}
	if (ent.classname != "light" || renderWorld == nullptr) {
		return;
	}
	renderLight_t light;
	Game_ParseSpawnArgsToRenderLight(ent.spawnArgs, light);
	light.origin = ent.origin;
	if (ent.lightDef < 0) {
		ent.lightDef = renderWorld->AddLightDef(&light);
	} else {
		renderWorld->UpdateLightDef(ent.lightDef, &light);
	}
}

bool zxGameWorld::ShowsModel(const zxStr &classname) {
	return classname == "func_emitter" || classname == GAME_TEST_MODEL_CLASS;
}

void zxGameWorld::UpdateModel(zxGameEntity &ent) {
	renderEntity_t re;
	memset(static_cast<void *>(&re), 0, sizeof(re));
	Game_ParseSpawnArgsToRenderEntity(ent.spawnArgs, re);
	re.origin = ent.origin;
	re.axis = ent.axis;
	if (re.hModel == nullptr) {
		if (ent.modelDef >= 0) {
			renderWorld->FreeEntityDef(ent.modelDef);
			ent.modelDef = -1;
		}
		return;
	}
	if (ent.modelDef < 0) {
		ent.modelDef = renderWorld->AddEntityDef(&re);
	} else {
		renderWorld->UpdateEntityDef(ent.modelDef, &re);
	}
}

void zxGameWorld::FreeHandles(zxGameEntity &ent) {
	if (ent.emitter != nullptr && soundWorld != nullptr) {
		ent.emitter->Free(true);
	}
	ent.emitter = nullptr;
	if (renderWorld != nullptr) {
		if (ent.lightDef >= 0) {
			renderWorld->FreeLightDef(ent.lightDef);
		}
		if (ent.modelDef >= 0) {
			renderWorld->FreeEntityDef(ent.modelDef);
		}
	}
	ent.lightDef = -1;
	ent.modelDef = -1;
}

// [SECTION] Figures drawn

zxRenderModel *Game_ModelDefMesh(const char *modelDef) {
	if (modelDef == nullptr || modelDef[0] == '\0' || declManager == nullptr || renderModelManager == nullptr) {
		return nullptr;
	}
	const zxDecl *decl = declManager->FindType(DECL_MODELDEF, modelDef, false);
	if (decl == nullptr) {
		return nullptr;
	}
	const char *mesh = static_cast<const zxDeclModelDef *>(decl)->dict.GetString("mesh");
	return mesh[0] != '\0' ? renderModelManager->FindModel(mesh) : nullptr;
}

void zxGameWorld::UpdateFigureModel(zxGameEntity &ent) {
	if (renderWorld == nullptr || ent.spawnArgs.GetString("articulatedFigure")[0] == '\0') {
		return;
	}
	const char *name = ent.spawnArgs.GetString("model");
	zxRenderModel *model = Game_ModelDefMesh(name);
	if (model == nullptr && name[0] != '\0' && renderModelManager != nullptr) {
		model = renderModelManager->FindModel(name);
	}
	if (model == nullptr) {
		if (ent.modelDef >= 0) {
			renderWorld->FreeEntityDef(ent.modelDef);
			ent.modelDef = -1;
		}
		return;
	}
	// The bind pose: each joint's pose relative to its parent, followed by the parent's.
	const int numJoints = model->NumJoints();
	const zxJointQuat *pose = model->GetDefaultPose();
	const zxMD5Joint *modelJoints = model->GetJoints();
	ent.joints.SetNum(pose != nullptr && modelJoints != nullptr ? numJoints : 0);
	for (int i = 0; i < ent.joints.Num(); i++) {
		ent.joints[i].SetRotation(pose[i].q.ToMat3());
		ent.joints[i].SetTranslation(pose[i].t);
		const int parent = modelJoints[i].parent != nullptr ? static_cast<int>(modelJoints[i].parent - modelJoints) : -1;
		// Parents come first in a model; one that does not is taken as a root.
		if (parent >= 0 && parent < i) {
			ent.joints[i] *= ent.joints[parent];
		}
	}
	renderEntity_t re;
	memset(static_cast<void *>(&re), 0, sizeof(re));
	// "model" names the definition, not a model file the manager should try to load.
	zxDict args = ent.spawnArgs;
	args.Delete("model");
	Game_ParseSpawnArgsToRenderEntity(args, re);
	re.hModel = model;
	re.origin = ent.origin;
	const float yaw = ent.spawnArgs.GetFloat("angle");
	re.axis = zxAngles(0.0f, std::isfinite(yaw) ? yaw : 0.0f, 0.0f).ToMat3();
	re.numJoints = ent.joints.Num();
	re.joints = ent.joints.Num() > 0 ? ent.joints.Ptr() : nullptr;
	re.bounds = model->Bounds(&re);
	if (ent.modelDef < 0) {
		ent.modelDef = renderWorld->AddEntityDef(&re);
	} else {
		renderWorld->UpdateEntityDef(ent.modelDef, &re);
	}
}

zxGameEntity *zxGameWorld::AddEntity(const zxDict &args) {
	zxGameEntity *ent = new zxGameEntity;
	ent->classname = args.GetString("classname");
	ent->spawnArgs = args;
	SetSpawnClass(*ent);
	entities.Append(ent);
	UpdateEntity(*ent);
	return ent;
}

zxGameEntity *zxGameWorld::AddFigureEntity(const zxDict &args) {
	return AddEntity(args);
}

zxGameEntity *zxGameWorld::LightInView(int clientNum) const {
	return EntityInView(clientNum, "light");
}

zxGameEntity *zxGameWorld::EntityInView(int clientNum, const char *classname) const {
	const zxGamePlayer *p = Player(clientNum);
	if (p == nullptr) {
		return nullptr;
	}
	const zxVec3 eye = p->origin + zxVec3(0.0f, 0.0f, EYE_HEIGHT);
	const zxVec3 forward = p->viewAngles.ToForward();
	zxGameEntity *best = nullptr;
	float bestDistance = PICK_RADIUS;
	for (zxGameEntity *e : entities) {
		if (e->classname != classname) {
			continue;
		}
		const zxVec3 toEntity = e->origin - eye;
		const float along = toEntity * forward;
		if (along <= 0.0f) {
			continue;
		}
		const float off = (toEntity - forward * along).Length();
		if (off <= bestDistance) {
			best = e;
			bestDistance = off;
		}
	}
	return best;
}

zxGameEntity *zxGameWorld::SpawnEntity(const zxDict &args) {
	const char *classname = args.GetString("classname");
	bool known = false;
	for (const char *c : knownClasses) {
		known = known || zxStr::Cmp(classname, c) == 0;
	}
	if (!known) {
		common->Warning("entity of unknown class '%s' is not spawned", classname);
		return nullptr;
	}
	return AddEntity(args);
}

void zxGameWorld::DeleteEntity(zxGameEntity *ent) {
	if (Live(ent) == nullptr) {
		return;
	}
	selection.Remove(ent);
	entities.Remove(ent);
	FreeHandles(*ent);
	delete ent;
}

// [SECTION] Saved games

namespace {

const char *const SAVE_TAG = "ngsv";
// 1: each entity's class and origin; 2: each with its place in the map or its spawn arguments.
const int SAVE_VERSION_ENTITIES = 1;
const int SAVE_VERSION = 2;
// An entity's record is at least its name's length and its origin, and from version 2 its
// place in the map.
const int ENTITY_RECORD_MIN = 4 + 12;
const int ENTITY_RECORD_MIN_2 = ENTITY_RECORD_MIN + 4;
// A key and a value, each at least its length.
const int KEY_VALUE_MIN = 8;

bool ReadInt(zxFile *f, int &value) {
	return f->ReadInt(value) == static_cast<int>(sizeof(value));
}

bool ReadFiniteVec3(zxFile *f, zxVec3 &v) {
	return f->ReadVec3(v) == static_cast<int>(sizeof(v)) && IsFinite(v);
}

int BytesLeft(zxFile *f) {
	return f->Length() - f->Tell();
}

struct savedEntity_t {
	zxStr classname;
	zxVec3 origin;
	int mapIndex = -1;
	zxDict spawnArgs; // of an entity spawned after the map
};

bool ReadSpawnArgs(zxFile *f, zxDict &args) {
	int count = 0;
	if (!ReadInt(f, count) || count < 0 || count > BytesLeft(f) / KEY_VALUE_MIN) {
		return false;
	}
	for (int i = 0; i < count; i++) {
		zxStr key, value;
		if (!FS_ReadStringWithin(f, key) || !FS_ReadStringWithin(f, value)) {
			return false;
		}
		args.Set(key.c_str(), value.c_str());
	}
	return true;
}

} // namespace

void zxGameWorld::Save(zxFile *f) const {
	const zxGamePlayer &p = players[0];
	f->WriteString(SAVE_TAG);
	f->WriteInt(SAVE_VERSION);
	f->WriteInt(time);
	f->WriteInt(frames);
	f->WriteVec3(p.origin);
	f->WriteVec3(p.velocity);
	f->WriteVec3(zxVec3(p.viewAngles.pitch, p.viewAngles.yaw, p.viewAngles.roll));
	f->WriteInt(p.health);
	f->WriteInt(entities.Num());
	for (const zxGameEntity *ent : entities) {
		f->WriteString(ent->classname.c_str());
		f->WriteVec3(ent->origin);
		f->WriteInt(ent->mapIndex);
		if (ent->mapIndex < 0) {
			f->WriteInt(ent->spawnArgs.GetNumKeyVals());
			for (int i = 0; i < ent->spawnArgs.GetNumKeyVals(); i++) {
				const zxKeyValue *kv = ent->spawnArgs.GetKeyVal(i);
				f->WriteString(kv->GetKey().c_str());
				f->WriteString(kv->GetValue().c_str());
			}
		}
	}
}

bool zxGameWorld::Restore(zxFile *f) {
	zxStr tag;
	int version = 0;
	if (!FS_ReadStringWithin(f, tag) || tag.Cmp(SAVE_TAG) != 0 || !ReadInt(f, version)) {
		return false;
	}
	if (version != SAVE_VERSION && version != SAVE_VERSION_ENTITIES) {
		common->Warning("saved game: the game's record is of version %d, which this game does not read (it reads %d "
						"and %d)",
						version, SAVE_VERSION_ENTITIES, SAVE_VERSION);
		return false;
	}
	int savedTime = 0;
	int savedFrames = 0;
	zxVec3 origin, velocity, angles;
	int health = 0;
	int count = 0;
	const int recordMin = version == SAVE_VERSION ? ENTITY_RECORD_MIN_2 : ENTITY_RECORD_MIN;
	if (!ReadInt(f, savedTime) || !ReadInt(f, savedFrames) || !ReadFiniteVec3(f, origin) ||
		!ReadFiniteVec3(f, velocity) || !ReadFiniteVec3(f, angles) || !ReadInt(f, health) || !ReadInt(f, count) ||
		count < 0 || count > BytesLeft(f) / recordMin) {
		return false;
	}
	// Read whole before anything changes; the count is bounded by the bytes left.
	zxList<savedEntity_t> saved;
	saved.SetNum(count);
	for (int i = 0; i < count; i++) {
		savedEntity_t &s = saved[i];
		if (!FS_ReadStringWithin(f, s.classname) || !ReadFiniteVec3(f, s.origin)) {
			return false;
		}
		if (version == SAVE_VERSION_ENTITIES) {
			// The map's entities in their order, as far as the map still has them.
			s.mapIndex = i;
		} else if (!ReadInt(f, s.mapIndex) || s.mapIndex < -1 ||
				   (s.mapIndex < 0 && !ReadSpawnArgs(f, s.spawnArgs))) {
			return false;
		}
	}

	time = savedTime;
	frames = savedFrames;
	zxGamePlayer &p = players[0];
	p = zxGamePlayer();
	p.spawned = true;
	p.origin = origin;
	p.velocity = velocity;
	// The restored game's commands turn the player from where it looked.
	p.viewAngles.Set(angles.x, angles.y, angles.z);
	p.spawnAngles = p.viewAngles;
	p.health = health;
	p.diedSent = p.origin.z < worldBottom - FALL_MARGIN;
	// The map's entities take their saved places when the save has the same entity there,
	// keeping the map's spawn arguments; those the save no longer had were deleted before it.
	zxList<bool> kept;
	kept.SetNum(entities.Num());
	for (bool &k : kept) {
		k = version == SAVE_VERSION_ENTITIES;
	}
	const zxList<zxGameEntity *> mapEntities = entities;
	for (const savedEntity_t &s : saved) {
		if (s.mapIndex < 0 || s.mapIndex >= mapEntities.Num()) {
			continue;
		}
		kept[s.mapIndex] = true;
		if (mapEntities[s.mapIndex]->classname == s.classname) {
			mapEntities[s.mapIndex]->origin = s.origin;
		}
	}
	for (int i = 0; i < mapEntities.Num(); i++) {
		if (!kept[i]) {
			DeleteEntity(mapEntities[i]);
		}
	}
	// Those spawned after the map are rebuilt from their spawn arguments, in their order.
	for (const savedEntity_t &s : saved) {
		if (s.mapIndex < 0) {
			AddEntity(s.spawnArgs);
		}
	}
	return true;
}
