// What the articulated-figure editor asks of our game: the model of a model definition for
// its joint lists, a test entity of a figure, and the entities of a figure rebuilt after an
// edit. Our game has no physics: an entity of a figure carries the figure's name and shows its
// model in the bind pose.

#include "framework/DeclAF.h"
#include "game/GameLocal.h"

namespace {

const char *const AF_TEST_CLASS = "func_articulatedfigure";
// How far ahead of the player a test entity stands.
const float AF_SPAWN_DISTANCE = 80.0f;

const zxDecl *FindFigure(const char *name) {
	if (name == nullptr || declManager == nullptr) {
		return nullptr;
	}
	return declManager->FindType(DECL_AF, name, false);
}

// The figure's model as edited. The figure is the engine's object, whose type information
// the module does not have: the sanitizer's type check cannot see it, the layout is shared.
__attribute__((no_sanitize("vptr"))) zxStr FigureModel(const zxDecl *figure) {
	return reinterpret_cast<const zxDeclAF *>(figure)->model;
}

} // namespace

zxRenderModel *zxGameEditLocal::ANIM_GetModelFromName(const char *modelName) {
	return Game_ModelDefMesh(modelName);
}

bool zxGameEditLocal::AF_SpawnEntity(const char *fileName) {
	const zxDecl *af = FindFigure(fileName);
	if (af == nullptr) {
		common->Warning("AF_SpawnEntity: no articulated figure '%s'", fileName != nullptr ? fileName : "");
		return false;
	}
	zxGameWorld *world = Game_EditWorld();
	const zxGamePlayer *player = world != nullptr ? world->Player(0) : nullptr;
	if (player == nullptr) {
		common->Warning("AF_SpawnEntity: no player to spawn '%s' in front of", af->GetName());
		return false;
	}
	const float yaw = player->viewAngles.yaw;
	const zxVec3 origin = player->origin + zxAngles(0.0f, yaw, 0.0f).ToForward() * AF_SPAWN_DISTANCE;
	zxDict args;
	args.Set("classname", AF_TEST_CLASS);
	args.Set("name", GetUniqueEntityName(AF_TEST_CLASS));
	args.Set("articulatedFigure", af->GetName());
	args.Set("model", FigureModel(af).c_str());
	args.SetVector("origin", origin);
	args.SetFloat("angle", yaw);
	world->AddFigureEntity(args);
	return true;
}

void zxGameEditLocal::AF_UpdateEntities(const char *fileName) {
	const zxDecl *af = FindFigure(fileName);
	zxGameWorld *world = Game_EditWorld();
	if (af == nullptr || world == nullptr) {
		return;
	}
	for (zxGameEntity *ent : world->Entities()) {
		if (zxStr::Icmp(ent->spawnArgs.GetString("articulatedFigure"), af->GetName()) == 0) {
			ent->spawnArgs.Set("model", FigureModel(af).c_str());
			world->UpdateEntity(*ent);
		}
	}
}
