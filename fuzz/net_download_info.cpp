// The bytes as the body of a "downloadInfo" answer (its info type first) to the client's
// pending request, every question answered yes, then the client's downloads of what it
// kept: each transfer succeeds with a few bytes and every archive answers the checksum
// asked. The save path is a scratch folder; a file opened for writing anywhere but a plain
// archive name in its game folder, or an address for the platform that is not plain
// http(s), aborts. Nothing may raise an error.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/Session.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "fuzz/support/FuzzNetClient.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/TestFileSystem.h"

namespace {

class zxYesSession : public zxSession {
public:
	const char *MessageBox(msgBoxType_t, const char *, const char *, bool, const char *fire_yes, const char *,
						   bool) override {
		return fire_yes;
	}
	void DownloadProgressBox(backgroundDownload_t *bgl, const char *, int, int) override {
		bgl->url.status = DL_DONE;
		bgl->completed = true;
	}
};

class zxDownloadFiles : public zxTestFileSystem {
public:
	std::string gameFolder;
	void BackgroundDownload(backgroundDownload_t *) override {}
	zxFile *MakeTemporaryFile() override {
		openFiles++;
		return new zxTestMemoryFile("temporary", "PK\x05\x06 archive");
	}
	zxFile *OpenExplicitFileWrite(const char *OSPath) override {
		const std::string path = OSPath;
		FuzzClientCheck(path.compare(0, gameFolder.size(), gameFolder) == 0);
		const std::string name = path.substr(gameFolder.size());
		FuzzClientCheck(!name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
							name[0] != '.');
		openFiles++;
		return new zxTestMemoryFile(name);
	}
	zxFile *OpenFileWrite(const char *, const char *) override {
		FuzzClientCheck(false);
		return nullptr;
	}
	int AddZipFile(const char *) override { return 0x11; }
};

class zxCheckingSys : public zxTestSys {
public:
	void OpenURL(const char *url, bool) override { FuzzClientCheck(zxAsyncClient::IsSafeOpenURL(url)); }
	void StartProcess(const char *, bool) override { FuzzClientCheck(false); }
};

zxYesSession yesSession;
zxNullCmdSystem inertCommands;
zxCheckingSys checkingSys;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static zxDownloadFiles *files = nullptr;
	zxAsyncClient &client = zxAsyncNetwork::client;
	if (!files) {
		FuzzStartCommandLayer(false);
		files = new zxDownloadFiles;
		files->gameFolder = files->Folder() + "/base/";
		client.milliseconds = FuzzClientClock;
		cvarSystem->SetCVarString("fs_savepath", files->Folder().c_str());
		cvarSystem->SetCVarInteger("net_clientDownload", 1);
	}
	if (size > CLIENT_MAX_PACKET - 64) {
		return 0;
	}
	zxFileSystem *const savedFiles = fileSystem;
	zxSession *const savedSession = session;
	zxCmdSystem *const savedCommands = cmdSystem;
	zxSys *const savedSys = sys;
	fileSystem = files;
	session = &yesSession;
	cmdSystem = &inertCommands;
	sys = &checkingSys;

	client.Clear();
	client.dlList.Clear();
	client.clientState = CS_CONNECTING;
	int missing[MAX_PURE_PAKS] = {};
	for (int i = 0; i < 5; i++) {
		missing[i] = 0x11;
	}
	client.GetDownloadRequest(missing, 5, 0x11);

	static byte buffer[CLIENT_MAX_PACKET];
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.WriteInt(client.dlRequest);
	msg.WriteData(data, static_cast<int>(size));
	msg.BeginReading();
	const netadr_t from = {};
	client.ProcessDownloadInfoMessage(from, msg);
	FuzzClientCheck(client.dlList.Num() <= MAX_PURE_PAKS);
	client.HandleDownloads();
	FuzzClientCheck(client.dlList.Num() == 0);
	FuzzClientCheck(files->openFiles == 0);

	client.dlList.Clear();
	fileSystem = savedFiles;
	session = savedSession;
	cmdSystem = savedCommands;
	sys = savedSys;
	return 0;
}
