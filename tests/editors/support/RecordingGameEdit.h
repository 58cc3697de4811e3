#ifndef NORV_TESTS_EDITORS_SUPPORT_RECORDINGGAMEEDIT_H
#define NORV_TESTS_EDITORS_SUPPORT_RECORDINGGAMEEDIT_H

// The game's editing interface as the editors' tests see it: one live entity whose spawn
// arguments take every merge, a loaded map of named entities, and a log of the calls.

#include <set>
#include <string>
#include <vector>

#include "framework/GameInterface.h"
#include "zxlib/Dict.h"

class zxRecordingGameEdit : public zxGameEditNone {
public:
	struct Call {
		std::string op;
		std::string name; // the map entity's name, where the call takes one
		zxDict dict;	  // what was handed, where the call takes a dictionary
		int frame;		  // frame counter of the test at the call
	};

	zxDict live;					   // the entity's spawn arguments after every merge
	std::set<std::string> mapEntities; // names of the loaded map's entities
	std::vector<Call> calls;
	zxVec3 origin{ 16.0f, 32.0f, 48.0f };
	const char *uniqueName = "light_7";
	int *frameCounter = nullptr;

	const char *GetUniqueEntityName(const char *) override {
		Log("GetUniqueEntityName", "", nullptr);
		return uniqueName;
	}
	void EntityGetOrigin(zxEntity *, zxVec3 &o) override { o = origin; }
	const zxDict *EntityGetSpawnArgs(zxEntity *) override { return &live; }
	void EntityChangeSpawnArgs(zxEntity *, const zxDict *args) override {
		Log("EntityChangeSpawnArgs", "", args);
		for (int i = 0; i < args->GetNumKeyVals(); i++) {
			const zxKeyValue *kv = args->GetKeyVal(i);
			live.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
		}
	}
	void EntityUpdateChangeableSpawnArgs(zxEntity *, const zxDict *dict) override {
		Log(dict == nullptr ? "EntityUpdateChangeableSpawnArgs(null)" : "EntityUpdateChangeableSpawnArgs", "", dict);
	}
	const zxDict *MapGetEntityDict(const char *name) override {
		static const zxDict someEntity;
		return mapEntities.count(name) != 0 ? &someEntity : nullptr;
	}
	void MapCopyDictToEntity(const char *name, const zxDict *dict) override { Log("MapCopyDictToEntity", name, dict); }
	bool MapSave(const char *path) override {
		Log(path == nullptr ? "MapSave(null)" : "MapSave", path == nullptr ? "" : path, nullptr);
		return true;
	}

	int Count(const std::string &op) const {
		int n = 0;
		for (const Call &c : calls) {
			n += c.op == op ? 1 : 0;
		}
		return n;
	}
	const Call *Last(const std::string &op) const {
		for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
			if (it->op == op) {
				return &*it;
			}
		}
		return nullptr;
	}

private:
	void Log(const char *op, const char *name, const zxDict *dict) {
		Call c;
		c.op = op;
		c.name = name;
		if (dict != nullptr) {
			c.dict = *dict;
		}
		c.frame = frameCounter != nullptr ? *frameCounter : 0;
		calls.push_back(c);
	}
};

#endif
