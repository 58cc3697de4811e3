#ifndef NORV_GAME_GAMEWORLD_H
#define NORV_GAME_GAMEWORLD_H

// The running map of our game module: one entity per dictionary of the map file, which does
// nothing but a light's showing its render light, and a player per client, a box that walks,
// jumps and falls through the collision model's world.

#include "framework/GameInterface.h"
#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

class zxRenderWorld;
class zxSoundEmitter;
class zxSoundWorld;
class zxFile;
class zxMapFile;

const int MAX_GAME_CLIENTS = 32;
// Every game frame advances the game time by this much, whatever the session's clock did.
const int GAME_FRAME_MSEC = 16;
// The eyes stand this far above a player's origin.
const float EYE_HEIGHT = 64.0f;
// The class of the entity "testmodel" places; never part of the map.
const char *const GAME_TEST_MODEL_CLASS = "func_testmodel";

// An entity of the map: its class and spawn arguments; a light shows its render light.
struct zxGameEntity {
	zxStr classname;
	zxDict spawnArgs;
	zxVec3 origin = zxVec3(0.0f, 0.0f, 0.0f); // the spawn arguments' "origin", when finite
	int lightDef = -1;                         // the render world's handle of a light's light
	// [SECTION] Entities that show their model (emitters, the test model, figures)
	zxMat3 axis = mat3_identity;
	int modelDef = -1;                         // the render world's handle of the entity's model
	zxList<zxJointMat> joints;                 // a figure's model in its bind pose, for modelDef
	zxSoundEmitter *emitter = nullptr;         // a speaker's, in the game's sound world
	int mapIndex = -1;                         // its place among the map's entities; -1 when spawned later
};

struct zxGamePlayer {
	bool spawned = false;
	bool attackHeld = false;    // BUTTON_ATTACK in the last command
	bool attackPressed = false; // BUTTON_ATTACK in this frame's command and not in the last
	zxVec3 origin = zxVec3(0.0f, 0.0f, 0.0f);
	zxVec3 velocity = zxVec3(0.0f, 0.0f, 0.0f);
	zxAngles viewAngles = zxAngles(0.0f, 0.0f, 0.0f);
	zxAngles spawnAngles = zxAngles(0.0f, 0.0f, 0.0f); // the command's angles turn the player from these
	bool onGround = false;
	bool diedSent = false; // "died" goes to the session once per fall out of the world
	int health = 0;
};

// The light an entity of these spawn arguments makes, a key of empty value counting as
// missing: projected from "light_target", "light_right" and "light_up" (with "light_start",
// default the origin, and "light_end", default the target) when "light_right" is given, else
// a point light of "light_radius", or of "light" on every axis, or of 300; "parallel",
// "light_center", "origin", "rotation", "noshadows", "nospecular", the material "texture"
// (the renderer's default light when missing) and the colour "_color".
void Game_ParseSpawnArgsToRenderLight(const zxDict &args, renderLight_t &light);
// The model ("model", found through the render model manager), origin and colour of a
// spawned entity; the rest of the entity is left as it is.
void Game_ParseSpawnArgsToRenderEntity(const zxDict &args, renderEntity_t &entity);
// The render model of the model definition's "mesh"; null without one.
zxRenderModel *Game_ModelDefMesh(const char *modelDef);

class zxGameWorld {
public:
	zxGameWorld() = default;
	zxGameWorld(const zxGameWorld &) = delete;
	zxGameWorld &operator=(const zxGameWorld &) = delete;
	~zxGameWorld();

	// Reads mapName ("maps/NAME.map"), keeps it for the tools, hands it to the collision
	// model, adds the lights' render lights and starts the speakers in soundWorld; a map that
	// does not read is an error.
	void Load(const char *mapName, zxRenderWorld *renderWorld, zxSoundWorld *soundWorld = nullptr);
	// Frees the entities, their render lights, the players and the map.
	void Clear();
	// At the first info_player_start (or the origin, with a warning).
	void SpawnPlayer(int clientNum);
	void RemovePlayer(int clientNum);
	// One frame of every spawned player, cmds holding one command per client.
	gameReturn_t RunFrame(const usercmd_t *cmds);
	// The server's word on a player, as its snapshot carries it; the player is in game after.
	void SetPlayerState(int clientNum, const zxVec3 &origin, const zxVec3 &velocity, const zxAngles &viewAngles);
	// One frame of one player alone, ahead of the server; nothing for a player not in game.
	void PredictPlayer(int clientNum, const usercmd_t &cmd);
	// The view from the client's eyes into the render world; false when there is none.
	bool Draw(int clientNum);

	// The state a save keeps: the clock, player 0 and each entity's class and origin, with
	// its place among the map's entities or, for one spawned later, its spawn arguments.
	void Save(zxFile *f) const;
	// Over the map just loaded: the map's entities the save no longer held are deleted and
	// those spawned later spawned again. False, leaving the state to be started afresh, when
	// the record is not one of ours or does not read whole. A record of the first version
	// (no entities spawned later) still reads.
	bool Restore(zxFile *f);

	int Time() const { return time; }
	// The geometry CRC of the map last loaded.
	unsigned int MapCRC() const { return mapCRC; }
	int NumEntities() const { return entities.Num(); }
	const zxGamePlayer *Player(int clientNum) const;

	// [SECTION] What the tools reach

	const zxList<zxGameEntity *> &Entities() const { return entities; }
	// ent when it is one of the map's entities now, else null: the tools may hold a pointer
	// past the map it came from.
	zxGameEntity *Live(const void *ent) const;
	zxGameEntity *FindEntity(const char *name) const;
	// Adds or updates the render light of a light from its spawn arguments, and its origin; a
	// speaker starts again with its keys.
	void UpdateEntity(zxGameEntity &ent);
	// Every sound of a speaker's emitter stops.
	void StopSound(zxGameEntity &ent);
	// The light whose origin lies nearest the client's view ray, in front of its eyes and
	// within PICK_RADIUS of the ray; null when none does.
	zxGameEntity *LightInView(int clientNum) const;
	// The map as loaded and since edited; null when none is loaded.
	zxMapFile *Map() const { return map; }
	const char *MapName() const { return mapName.c_str(); }
	zxList<zxGameEntity *> &Selection() { return selection; }
	// A test entity of these spawn arguments (a figure's, the test model), added to the running
	// world.
	zxGameEntity *AddFigureEntity(const zxDict &args);

	// [SECTION] Speakers placed and removed by the sound editor

	// A new entity of these spawn arguments ("classname"), spawned as the map's are; null for
	// a class the game does not spawn.
	zxGameEntity *SpawnEntity(const zxDict &args);
	// Out of the world and the selection, its render light freed.
	void DeleteEntity(zxGameEntity *ent);
	// The entity of that class nearest the client's view ray, as LightInView picks lights.
	zxGameEntity *EntityInView(int clientNum, const char *classname) const;

	// [SECTION] Emitters and the test model
	// Classes whose entities show their "model" in the render world.
	static bool ShowsModel(const zxStr &classname);

	static constexpr float PICK_RADIUS = 24.0f;

private:
	// The render entity of a ShowsModel entity's model; none while the model is missing.
	void UpdateModel(zxGameEntity &ent);
	void MovePlayer(zxGamePlayer &player, const usercmd_t &cmd);
	// Moves along the velocity for one frame, sliding along what it hits.
	void SlideMove(zxGamePlayer &player);
	bool OnGround(const zxGamePlayer &player) const;
	// A figure's entity shows its "model" (a model definition's mesh, else the model of that
	// name) in its bind pose; without one it shows nothing.
	void UpdateFigureModel(zxGameEntity &ent);
	// A speaker plays its "s_shader" from its origin, with its distances, volume and flags,
	// unless "s_waitfortrigger" holds it back.
	void UpdateSpeaker(zxGameEntity &ent);
	// The entity's render light, render entity and sound emitter.
	void FreeHandles(zxGameEntity &ent);
	// A new entity of these spawn arguments in the running world, as spawned after the map.
	zxGameEntity *AddEntity(const zxDict &args);

	zxStr mapName;
	zxList<zxGameEntity *> entities;
	zxList<zxGameEntity *> selection;
	zxMapFile *map = nullptr;
	zxGamePlayer players[MAX_GAME_CLIENTS];
	zxRenderWorld *renderWorld = nullptr;
	zxSoundWorld *soundWorld = nullptr;
	float worldBottom = 0.0f; // the lowest point of the world model
	unsigned int mapCRC = 0;
	int time = 0;
	int frames = 0;
};

#endif
