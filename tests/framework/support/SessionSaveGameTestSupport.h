#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONSAVEGAMETESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONSAVEGAMETESTSUPPORT_H

// The saved-game tests' ground: the menu ground over the map "box" with a map definition
// whose name is "#str_box" ("The Box"), a living player, room on the drive, and helpers that
// write and read the files of the save folder.

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/DeclManager.h"
#include "tests/framework/support/SessionMenuTestSupport.h"

namespace zxSaveBytes {

inline std::string Int(int v) {
	return std::string(reinterpret_cast<const char *>(&v), sizeof(v));
}
inline std::string Str(const std::string &s) {
	return Int(static_cast<int>(s.size())) + s;
}
// A dictionary in its file form.
inline std::string Dict(const std::vector<std::pair<std::string, std::string>> &pairs) {
	std::string bytes = Int(static_cast<int>(pairs.size()));
	for (const auto &kv : pairs) {
		bytes += kv.first + '\0' + kv.second + '\0';
	}
	return bytes;
}
// The session's header with client 0's dictionary and 31 empty ones.
inline std::string Header(const std::string &tag, int version, const std::string &map,
						  const std::vector<std::pair<std::string, std::string>> &client0 = {}) {
	std::string bytes = Str(tag) + Int(version) + Str(map) + Dict(client0);
	for (int i = 1; i < 32; i++) {
		bytes += Dict({});
	}
	return bytes;
}

} // namespace zxSaveBytes

class zxSessionSaveGameTest : public zxSessionMenuTest {
protected:
	void SetUp() override {
		zxSessionMenuTest::SetUp();
		saved.Save();
		Restart({ { "maps/box.map", "{ \"classname\" \"worldspawn\" }\n" },
				  { "maps/box.proc", MINIMAL_PROC },
				  { "def/maps.def", "mapDef box { \"name\" \"#str_box\" }\n" } });
		declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
		for (const char *id : { "#str_04311", "#str_04312", "#str_04313", "#str_04314" }) {
			menuCommon.lang.AddKeyVal(id, (std::string("T") + id).c_str());
		}
		menuCommon.lang.AddKeyVal("#str_07178", "QuickSave");
		menuCommon.lang.AddKeyVal("#str_box", "The Box");
		module.persistent.Set("health", "100");
		s.driveFreeSpace = [](const char *) { return 1000; };
	}
	void TearDown() override {
		s.driveFreeSpace = nullptr;
		render.onCaptureToFile = nullptr;
		zxAsyncNetwork::server.active = false;
		module.persistent.Clear();
		module.restores = false;
		saved.Restore();
		zxSessionMenuTest::TearDown();
	}

	void StartMap(bool devmap = true) { s.StartNewGame("box", devmap); }

	std::string Folder() const { return running->fs.Root() + "/save/base/savegames/"; }
	// The names in the save folder, sorted.
	std::vector<std::string> Files() const {
		std::vector<std::string> names;
		std::error_code ec;
		for (const auto &e : std::filesystem::directory_iterator(Folder(), ec)) {
			names.push_back(e.path().filename().string());
		}
		std::sort(names.begin(), names.end());
		return names;
	}
	std::string Saved(const std::string &name) const { return running->fs.Saved("savegames/" + name); }
	// A file of the save folder with its modification time in seconds (0: now).
	void Put(const std::string &name, const std::string &bytes, time_t stamp = 0) {
		std::filesystem::create_directories(Folder());
		const std::string path = Folder() + name;
		std::ofstream(path, std::ios::binary) << bytes;
		if (stamp) {
			const utimbuf times = { stamp, stamp };
			utime(path.c_str(), &times);
		}
		fileSystem->ClearDirCache();
	}

	zxSavedCVars saved{ { "com_numQuicksaves", "com_disableAutoSaves", "fs_savepath", "fs_game", "si_map",
						  "si_gameType" } };
};

#endif
