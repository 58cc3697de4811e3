// What the particle editor asks of our game: the test model in front of the player, the
// settings that show a particle on the game's effects, emitters picked, moved, turned,
// recoloured and re-modelled live and in the loaded map, and the map saved with them.

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "game/GameLocal.h"
#include "zxlib/MapFile.h"

namespace {

// How far ahead of the player's eyes the test model stands.
const float TEST_MODEL_DISTANCE = 100.0f;
const char *const EMITTER_CLASS = "func_emitter";
const int EDIT_MODE_PARTICLES = 4;

// Our game has no projectiles or weapons yet to show them on; the editor sets them.
zxCVar g_testParticle("g_testParticle", "0", CVAR_GAME | CVAR_INTEGER,
					  "test particle visualization, set by the particle editor", 0, 3);
zxCVar g_testParticleName("g_testParticleName", "", CVAR_GAME, "name of the test particle");

zxGameEntity *Live(zxEntity *ent) {
	zxGameWorld *world = Game_EditWorld();
	return world != nullptr && ent != nullptr ? world->Live(ent) : nullptr;
}

zxMapEntity *MapEntity(const char *name) {
	zxGameWorld *world = Game_EditWorld();
	if (world == nullptr || world->Map() == nullptr || name == nullptr || name[0] == '\0') {
		return nullptr;
	}
	return world->Map()->FindEntity(name);
}

void RemoveTestModels(zxGameWorld &world) {
	for (int i = world.Entities().Num() - 1; i >= 0; i--) {
		if (world.Entities()[i]->classname == GAME_TEST_MODEL_CLASS) {
			world.DeleteEntity(world.Entities()[i]);
		}
	}
}

// "testmodel" alone removes the test model; "testmodel NAME" puts one of that model in front
// of player 0 in its place.
void TestModel_f(const zxCmdArgs &args) {
	zxGameWorld *world = Game_EditWorld();
	if (world == nullptr) {
		return;
	}
	RemoveTestModels(*world);
	if (args.Argc() < 2) {
		return;
	}
	zxStr model;
	zxCmdSystem::UnquoteText(args.Argv(1), model);
	const zxGamePlayer *player = world->Player(0);
	if (player == nullptr || world->Map() == nullptr) {
		common->Warning("testmodel: no player to put '%s' in front of", model.c_str());
		return;
	}
	const float yaw = player->viewAngles.yaw;
	const zxVec3 origin = player->origin + zxVec3(0.0f, 0.0f, EYE_HEIGHT) +
						  zxAngles(0.0f, yaw, 0.0f).ToForward() * TEST_MODEL_DISTANCE;
	zxDict spawnArgs;
	spawnArgs.Set("classname", GAME_TEST_MODEL_CLASS);
	spawnArgs.Set("name", "testmodel");
	spawnArgs.Set("model", model.c_str());
	spawnArgs.SetVector("origin", origin);
	spawnArgs.SetFloat("angle", yaw + 180.0f);
	world->AddFigureEntity(spawnArgs);
}

// Every emitter's live keys go into its map entity, then the map is saved in its own file.
void SaveParticles_f(const zxCmdArgs &) {
	zxGameWorld *world = Game_EditWorld();
	if (world == nullptr || world->Map() == nullptr) {
		common->Warning("saveParticles: no map is loaded");
		return;
	}
	int count = 0;
	for (const zxGameEntity *ent : world->Entities()) {
		if (ent->classname != EMITTER_CLASS) {
			continue;
		}
		if (zxMapEntity *mapped = MapEntity(ent->spawnArgs.GetString("name"))) {
			Game_MergeSpawnArgs(mapped->epairs, ent->spawnArgs);
			count++;
		}
	}
	if (gameEdit != nullptr && gameEdit->MapSave(nullptr)) {
		common->Printf("saveParticles: %d emitters saved in %s\n", count, world->MapName());
	}
}

} // namespace

void Game_RegisterTestParticleCommands() {
	cmdSystem->AddCommand("testmodel", TestModel_f, CMD_FL_GAME, "puts a test model in front of the player");
	cmdSystem->AddCommand("saveParticles", SaveParticles_f, CMD_FL_GAME,
						  "saves the map with the changed particle emitters");
}

void Game_PickEmitter(zxGameWorld &world) {
	const zxGamePlayer *player = world.Player(0);
	if (cvarSystem->GetCVarInteger("g_editEntityMode") != EDIT_MODE_PARTICLES || player == nullptr ||
		!player->attackPressed) {
		return;
	}
	if (zxGameEntity *emitter = world.EntityInView(0, EMITTER_CLASS)) {
		world.Selection().Clear();
		world.Selection().Append(emitter);
		common->InitTool(EDITOR_PARTICLE, &emitter->spawnArgs);
	}
}

// [SECTION] The editing interface's emitter operations

bool zxGameEditLocal::PlayerIsValid() {
	zxGameWorld *world = Game_EditWorld();
	return world != nullptr && world->Player(0) != nullptr;
}

void zxGameEditLocal::EntitySetModel(zxEntity *ent, const char *model) {
	if (zxGameEntity *e = Live(ent)) {
		e->spawnArgs.Set("model", model != nullptr ? model : "");
	}
}

void zxGameEditLocal::EntityUpdateVisuals(zxEntity *ent) {
	if (zxGameEntity *e = Live(ent)) {
		Game_EditWorld()->UpdateEntity(*e);
	}
}

void zxGameEditLocal::EntityTranslate(zxEntity *ent, const zxVec3 &move) {
	// The spawn arguments carry it: the entity's origin is read from them on every update.
	if (zxGameEntity *e = Live(ent)) {
		e->origin += move;
		e->spawnArgs.SetVector("origin", e->origin);
	}
}

void zxGameEditLocal::EntitySetAxis(zxEntity *ent, const zxMat3 &axis) {
	if (zxGameEntity *e = Live(ent)) {
		e->axis = axis;
	}
}

void zxGameEditLocal::EntitySetColor(zxEntity *ent, const zxVec3 &color) {
	if (zxGameEntity *e = Live(ent)) {
		e->spawnArgs.SetVector("_color", color);
		Game_EditWorld()->UpdateEntity(*e);
	}
}

void zxGameEditLocal::MapSetEntityKeyVal(const char *name, const char *key, const char *value) {
	zxMapEntity *ent = MapEntity(name);
	if (ent != nullptr && key != nullptr && key[0] != '\0') {
		ent->epairs.Set(key, value != nullptr ? value : "");
	}
}

void zxGameEditLocal::MapEntityTranslate(const char *name, const zxVec3 &move) {
	if (zxMapEntity *ent = MapEntity(name)) {
		ent->epairs.SetVector("origin", ent->epairs.GetVector("origin", "0 0 0") + move);
	}
}
