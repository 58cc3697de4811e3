/*
 * Implements the game interface with empty bodies and fixed answers, so a host can call it without
 * a map, players or saved state. Results that are pointers come back null, and text buffers handed
 * in for an answer get an empty string where the call has no other way to say that it has none.
 * Both frame calls share one zeroed result.
 */
#ifndef NORV_TESTS_SUPPORT_NULLGAME_H
#define NORV_TESTS_SUPPORT_NULLGAME_H

// A game module that does nothing and answers neutral values, for tests that override the
// few calls they look at.

#include <cstring>

#include "framework/GameInterface.h"
#include "zxlib/Dict.h"

class zxNullGame : public zxGame {
public:
	void Init() override {}
	void Shutdown() override {}
	void SetLocalClient(int) override {}
	// Null here means no dictionary is handed back; the one passed in is not kept.
	const zxDict *SetUserInfo(int, const zxDict &, bool, bool) override { return nullptr; }
	const zxDict *GetUserInfo(int) override { return nullptr; }
	void ThrottleUserInfo() override {}
	void SetServerInfo(const zxDict &) override {}
	// Returns a reference, so it needs an object that outlives the call. Each client number gets
	// the same dictionary, and SetPersistentPlayerInfo does not change it; a test may fill the
	// member directly.
	const zxDict &GetPersistentPlayerInfo(int) override { return persistent; }
	void SetPersistentPlayerInfo(int, const zxDict &) override {}
	void InitFromNewMap(const char *, zxRenderWorld *, zxSoundWorld *, bool, bool, int, int) override {}
	bool InitFromSaveGame(const char *, zxRenderWorld *, zxSoundWorld *, zxFile *, int) override { return false; }
	void SaveGame(zxFile *) override {}
	void MapShutdown() override {}
	void CacheDictionaryMedia(const zxDict *) override {}
	void SpawnPlayer(int) override {}
	gameReturn_t RunFrame(const usercmd_t *, int) override { return Neutral(); }
	bool Draw(int) override { return false; }
	escReply_t HandleESC(zxUserInterface **) override { return ESC_IGNORE; }
	zxUserInterface *StartMenu() override { return nullptr; }
	const char *HandleGuiCommands(const char *) override { return nullptr; }
	void HandleMainMenuCommands(const char *, zxUserInterface *) override {}
	// Lets each client in and leaves the char[1024] buffer unwritten, so a host should read that
	// buffer only after another answer.
	allowReply_t ServerAllowClient(int, const char *, const char *, const char *, char[1024]) override {
		return ALLOW_YES;
	}
	void ServerClientConnect(int, const char *) override {}
	void ServerClientBegin(int) override {}
	void ServerClientDisconnect(int) override {}
	void ServerWriteInitialReliableMessages(int) override {}
	void ServerWriteSnapshot(int, int, zxBitMsg &, byte *, int) override {}
	bool ServerApplySnapshot(int, int) override { return false; }
	void ServerProcessReliableMessage(int, const zxBitMsg &) override {}
	void ClientReadSnapshot(int, int, int, int, int, int, const zxBitMsg &) override {}
	bool ClientApplySnapshot(int, int) override { return false; }
	void ClientProcessReliableMessage(int, const zxBitMsg &) override {}
	gameReturn_t ClientPrediction(int, const usercmd_t *, bool) override { return Neutral(); }
	void SelectTimeGroup(int) override {}
	int GetTimeGroupTime(int) override { return 0; }
	// Ends the string at once, so a caller that reads the buffer finds an empty name and not
	// leftover bytes.
	void GetBestGameType(const char *, const char *, char buf[256]) override { buf[0] = '\0'; }
	void PrintMemInfo(MemInfo_t *) override {}
	void GetClientStats(int, char *data, const int) override { data[0] = '\0'; }
	void SwitchTeam(int, int) override {}
	bool DownloadRequest(const char *, const char *, const char *, char[1024]) override { return false; }
	void GetMapLoadingGUI(char gui[256]) override { gui[0] = '\0'; }
	bool PlayerIsSulwalking() override { return false; }
	unsigned int GetTimePlayed() override { return 0; }
	void ClearTimePlayed() override {}

	// A frame with no session command.
	static gameReturn_t Neutral() {
		gameReturn_t ret;
		// Clears the whole struct, whatever its fields, so a caller never reads an indeterminate
		// value.
		memset(&ret, 0, sizeof(ret));
		return ret;
	}

	zxDict persistent;
};

#endif
