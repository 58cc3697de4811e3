#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_NETDOWNLOADTESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_NETDOWNLOADTESTSUPPORT_H

// The client test ground with a file system whose pure answers the test scripts, whose
// temporary files hold what the "download" brings (the session's progress box plays the
// download thread), whose archives answer a checksum set by the test, with the save path
// at its scratch folder; and a platform that records the addresses and programs it is
// asked to open.

#include <map>
#include <string>
#include <vector>

#include "tests/framework/support/NetClientTestSupport.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

// A temporary file whose reads stop short after the limit's bytes (-1: no limit), the
// limit as it stands when read.
class zxShortTemporaryFile : public zxTestMemoryFile {
public:
	zxShortTemporaryFile(const std::string &contents, const int &readLimit)
		: zxTestMemoryFile("temporary", contents), readLimit(readLimit) {}
	int Read(void *buffer, int len) override {
		if (readLimit >= 0 && len > readLimit) {
			len = readLimit;
		}
		return zxTestMemoryFile::Read(buffer, len);
	}

private:
	const int &readLimit;
};

class zxDownloadFiles : public zxTestFileSystem {
public:
	fsPureReply_t reply = PURE_OK;
	std::vector<int> missing;
	int missingGame = 0;
	std::vector<int> given; // the list the last pure check handed over
	int givenGame = -1;
	std::vector<int> restart;
	int restartGame = -1;
	std::vector<int> own{ 0x51, 0x52 };
	int ownGame = 0x5a;
	// The contents of the next temporary files, in order; none left: no temporary file.
	std::vector<std::string> downloads;
	int readLimit = -1;
	std::map<std::string, int> archives; // file name -> checksum AddZipFile answers
	std::vector<std::string> calls;

	fsPureReply_t SetPureServerChecksums(const int pureChecksums[MAX_PURE_PAKS], int gamePakChecksum,
										 int missingChecksums[MAX_PURE_PAKS], int *missingGamePakChecksum) override {
		given.clear();
		for (int i = 0; i < MAX_PURE_PAKS && pureChecksums[i]; i++) {
			given.push_back(pureChecksums[i]);
		}
		givenGame = gamePakChecksum;
		for (int i = 0; i < MAX_PURE_PAKS; i++) {
			missingChecksums[i] = i < static_cast<int>(missing.size()) ? missing[static_cast<size_t>(i)] : 0;
		}
		*missingGamePakChecksum = missingGame;
		return reply;
	}
	void GetPureServerChecksums(int checksums[MAX_PURE_PAKS], int, int *gamePak) override {
		for (int i = 0; i < MAX_PURE_PAKS; i++) {
			checksums[i] = i < static_cast<int>(own.size()) ? own[static_cast<size_t>(i)] : 0;
		}
		*gamePak = ownGame;
	}
	void SetRestartChecksums(const int pureChecksums[MAX_PURE_PAKS], int gamePakChecksum) override {
		restart.clear();
		for (int i = 0; i < MAX_PURE_PAKS && pureChecksums[i]; i++) {
			restart.push_back(pureChecksums[i]);
		}
		restartGame = gamePakChecksum;
	}
	zxFile *MakeTemporaryFile() override {
		if (downloads.empty()) {
			return nullptr;
		}
		openFiles++;
		zxFile *f = new zxShortTemporaryFile(downloads.front(), readLimit);
		downloads.erase(downloads.begin());
		return f;
	}
	void BackgroundDownload(backgroundDownload_t *job) override {
		calls.push_back("BackgroundDownload " + std::string(job->url.url.c_str()) + " " +
						std::to_string(job->url.dltotal.load()));
	}
	int AddZipFile(const char *path) override {
		calls.push_back(std::string("AddZipFile ") + path);
		const auto it = archives.find(path);
		return it == archives.end() ? 0 : it->second;
	}
	void RemoveFile(const char *relativePath) override {
		calls.push_back(std::string("RemoveFile ") + relativePath);
		zxTestFileSystem::RemoveFile(relativePath);
	}
};

class zxOpeningSys : public zxTestSys {
public:
	std::vector<std::string> opened;
	void OpenURL(const char *url, bool quit) override {
		opened.push_back(std::string("url ") + url + (quit ? " quit" : ""));
	}
	void StartProcess(const char *exeName, bool quit) override {
		opened.push_back(std::string("process ") + exeName + (quit ? " quit" : ""));
	}
};

class zxNetDownloadTest : public zxNetClientTest {
protected:
	zxDownloadFiles files;
	zxOpeningSys platform;

	void SetUp() override {
		zxNetClientTest::SetUp();
		savedFiles = fileSystem;
		savedSys = sys;
		fileSystem = &files;
		sys = &platform;
		savedSavePath = cvarSystem->GetCVarString("fs_savepath");
		cvarSystem->SetCVarString("fs_savepath", files.Folder().c_str());
		cvarSystem->SetCVarInteger("net_clientDownload", 1);
		ASSERT_TRUE(client.InitPort());
		client.serverAddress = serverAdr;
		client.serverChallenge = 0x1234;
		client.clientId = CLIENT_ID;
		client.clientState = CS_CONNECTING;
	}
	void TearDown() override {
		client.dlList.Clear();
		boxes.download = nullptr;
		cvarSystem->SetCVarString("fs_savepath", savedSavePath.c_str());
		cvarSystem->SetCVarInteger("net_clientDownload", 1);
		fileSystem = savedFiles;
		sys = savedSys;
		zxNetClientTest::TearDown();
	}

	// The client's request for these archives (and game code when gamePak is not 0).
	int Request(const std::vector<int> &checksums, int gamePak = 0) {
		int list[MAX_PURE_PAKS] = {};
		for (size_t i = 0; i < checksums.size() && i < MAX_PURE_PAKS; i++) {
			list[i] = checksums[i];
		}
		return client.GetDownloadRequest(list, static_cast<int>(checksums.size()), gamePak);
	}
	void DeliverInfo(const netDownloadInfo_t &info) { Deliver(serverAdr, info); }

private:
	zxFileSystem *savedFiles = nullptr;
	zxSys *savedSys = nullptr;
	std::string savedSavePath;
};

#endif
