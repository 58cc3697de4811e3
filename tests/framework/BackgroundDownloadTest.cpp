// The file system's background thread against a real HTTP peer (download_peer.py on
// Python's http.server, started once per program at a free port): block reads of disk
// files and archive entries, downloads and their failures, cancelling, the queue order,
// and stopping the thread in the middle of a stalled transfer.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "framework/FileSystemLocal.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/framework/support/HttpPeer.h"
#include "tests/support/ScratchFileSystem.h"

// The limits of one transfer, lowered by the tests.
struct zxBackgroundDownloadTestAccess {
	static long long &MaxBytes() { return fileSystemLocal.downloadMaxBytes; }
	static long &LowSpeedTime() { return fileSystemLocal.downloadLowSpeedTime; }
	static bool CurlStarted() { return fileSystemLocal.curlStarted; }
};

namespace {

using Access = zxBackgroundDownloadTestAccess;

// The bytes the peer serves.
unsigned char Content(size_t i) {
	return static_cast<unsigned char>(((i & 0xffff) * 131 + ((i & 0xffff) >> 8)) & 0xff);
}

std::string Contents(size_t n, size_t from = 0) {
	std::string s(n, '\0');
	for (size_t i = 0; i < n; i++) {
		s[i] = static_cast<char>(Content(from + i));
	}
	return s;
}

// Bounds on the waits only, so that a fault fails the test instead of hanging it.
const int WAIT_MSEC = 60000;

bool Await(const backgroundDownload_t &bgl) {
	for (int waited = 0; !bgl.completed && waited < WAIT_MSEC; waited += 2) {
		Sys_Sleep(2);
	}
	return bgl.completed;
}

// Until the transfer has taken its first bytes.
bool AwaitBytes(const backgroundDownload_t &bgl) {
	for (int waited = 0; waited < WAIT_MSEC; waited += 2) {
		if (bgl.url.status == DL_INPROGRESS && bgl.url.dlnow > 0) {
			return true;
		}
		Sys_Sleep(2);
	}
	return false;
}

void SetUrl(backgroundDownload_t &bgl, const std::string &url, zxFile *f = nullptr) {
	bgl.opcode = DLTYPE_URL;
	bgl.f = f;
	bgl.url.url = url.c_str();
}

class BackgroundDownloadTest : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		ASSERT_NE(Peer().port, 0) << "the HTTP peer did not start";
		files = new zxScratchFileSystem;
	}
	void TearDown() override {
		delete files;
		Access::MaxBytes() = 1LL << 30;
		Access::LowSpeedTime() = 60;
		zxFrameworkTest::TearDown();
	}
	// A file below the save path's game folder, opened as a caller does for a name a
	// server gave.
	zxFile *Target(const char *name) { return fileSystem->OpenFileWrite(name); }

	zxScratchFileSystem *files = nullptr;
};

} // namespace

// [SECTION] The thread and its queue

TEST_F(BackgroundDownloadTest, StartingTwiceKeepsOneThread) {
	EXPECT_TRUE(Access::CurlStarted());
	fileSystemLocal.StartBackgroundDownloadThread();
	EXPECT_NE(Printed().find("background thread already running\n"), std::string::npos) << Printed();
	// libcurl stays up over a restart and ends with the file system.
	fileSystem->Restart();
	EXPECT_TRUE(Access::CurlStarted());
	// A second thread would have taken the record of the first, leaving it registered.
	fileSystemLocal.Shutdown(false);
	EXPECT_FALSE(Access::CurlStarted());
	testing::internal::CaptureStdout();
	RestartTestThreads();
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.find("still running"), std::string::npos) << out;
	fileSystemLocal.Init();
}

TEST_F(BackgroundDownloadTest, RequestsQueuedWhileBusyAreServedNewestFirst) {
	files->Add("blocks.bin", Contents(4096));
	zxFile *disk = fileSystem->OpenFileRead("blocks.bin");
	ASSERT_NE(disk, nullptr);
	char buffer[64] = {};

	backgroundDownload_t busy, older, newer;
	SetUrl(busy, Peer().Url("/stall"));
	fileSystem->BackgroundDownload(&busy);
	ASSERT_TRUE(AwaitBytes(busy));
	older.opcode = DLTYPE_FILE;
	older.f = disk;
	older.file.position = 1000;
	older.file.length = sizeof(buffer);
	older.file.buffer = buffer;
	fileSystem->BackgroundDownload(&older);
	SetUrl(newer, Peer().Url("/stall"));
	fileSystem->BackgroundDownload(&newer);

	busy.url.status = DL_ABORTING;
	ASSERT_TRUE(Await(busy));
	// The newer request stalls in its turn: the older one must still be waiting.
	ASSERT_TRUE(AwaitBytes(newer));
	EXPECT_FALSE(older.completed);
	newer.url.status = DL_ABORTING;
	ASSERT_TRUE(Await(newer));
	ASSERT_TRUE(Await(older));
	EXPECT_EQ(std::string(buffer, sizeof(buffer)), Contents(sizeof(buffer), 1000));
	fileSystem->CloseFile(disk);
}

TEST_F(BackgroundDownloadTest, ArchiveEntriesAreReadInsideTheCall) {
	const std::string loose = files->Add("zipped/data.bin", Contents(100000));
	const std::string pk4 = files->Root() + "/base/blocks.pk4";
	const std::string cmd = "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], \"w\", "
							"zipfile.ZIP_DEFLATED); z.write(sys.argv[2], \"inzip/data.bin\"); z.close()' '" +
							pk4 + "' '" + loose + "'";
	ASSERT_EQ(system(cmd.c_str()), 0);
	fileSystem->Restart();
	zxFile *entry = fileSystem->OpenFileRead("inzip/data.bin");
	ASSERT_NE(entry, nullptr);
	ASSERT_EQ(dynamic_cast<zxFile_Permanent *>(entry), nullptr);

	std::vector<char> buffer(5000);
	// Forward, then backward, as the image loader reads its blocks.
	for (int position : { 70000, 123 }) {
		backgroundDownload_t bgl;
		bgl.opcode = DLTYPE_FILE;
		bgl.f = entry;
		bgl.file.position = position;
		bgl.file.length = static_cast<int>(buffer.size());
		bgl.file.buffer = buffer.data();
		fileSystem->BackgroundDownload(&bgl);
		EXPECT_TRUE(bgl.completed);
		EXPECT_EQ(std::string(buffer.data(), buffer.size()), Contents(buffer.size(), position)) << position;
	}
	fileSystem->CloseFile(entry);
}

// [SECTION] Downloads

TEST_F(BackgroundDownloadTest, DownloadsEndWithTheServersBytesOrLibcurlsError) {
	Access::MaxBytes() = 1 << 20;
	Access::LowSpeedTime() = 1;
	struct Case {
		const char *path; // on the peer, or a whole URL
		dlStatus_t status;
		int code;
		int bytes; // the file holds Contents(bytes)
		int most;  // for a failure: the file holds no more than this
	};
	const Case cases[] = {
		{ "/file/300000", DL_DONE, CURLE_OK, 300000, 0 },
		{ "/file/0", DL_DONE, CURLE_OK, 0, 0 },
		{ "/redirect/5000", DL_DONE, CURLE_OK, 5000, 0 },
		{ "/missing", DL_FAILED, CURLE_HTTP_RETURNED_ERROR, 0, 0 },
		// Only http and https, also where a redirect points.
		{ "/tofile", DL_FAILED, CURLE_UNSUPPORTED_PROTOCOL, 0, 0 },
		{ "file:///etc/hostname", DL_FAILED, CURLE_UNSUPPORTED_PROTOCOL, 0, 0 },
		// Past the size cap with and without an announced length.
		{ "/bigknown/5000000", DL_FAILED, CURLE_FILESIZE_EXCEEDED, 0, 0 },
		{ "/big/5000000", DL_FAILED, CURLE_FILESIZE_EXCEEDED, 0, 1 << 20 },
		// Too slow for too long.
		{ "/stall", DL_FAILED, CURLE_OPERATION_TIMEDOUT, 0, 10 },
	};
	int n = 0;
	int failures = 0;
	testing::internal::CaptureStdout();
	for (const Case &c : cases) {
		const std::string name = "downloads/case" + std::to_string(n++) + ".pk4";
		zxFile *f = Target(name.c_str());
		ASSERT_NE(f, nullptr);
		backgroundDownload_t bgl;
		SetUrl(bgl, c.path[0] == '/' ? Peer().Url(c.path) : c.path, f);
		fileSystem->BackgroundDownload(&bgl);
		ASSERT_TRUE(Await(bgl)) << c.path;
		fileSystem->CloseFile(f);
		const std::string saved = files->Saved(name);

		EXPECT_EQ(bgl.url.status.load(), c.status) << c.path;
		EXPECT_EQ(bgl.url.dlstatus, c.code) << c.path;
		if (c.status == DL_DONE) {
			EXPECT_EQ(bgl.url.dltotal.load(), c.bytes) << c.path;
			EXPECT_EQ(bgl.url.dlnow.load(), c.bytes) << c.path;
			EXPECT_TRUE(saved == Contents(c.bytes)) << c.path << ": " << saved.size() << " bytes";
			EXPECT_STREQ(bgl.url.dlerror, "") << c.path;
		} else {
			failures++;
			EXPECT_NE(bgl.url.dlerror[0], '\0') << c.path;
			EXPECT_LE(saved.size(), static_cast<size_t>(c.most)) << c.path;
			EXPECT_TRUE(saved == Contents(saved.size())) << c.path;
		}
	}
	// Each failure is reported once, on the platform's print, with libcurl's text.
	const std::string out = testing::internal::GetCapturedStdout();
	int reported = 0;
	for (size_t at = out.find("curl_easy_perform failed: "); at != std::string::npos;
		 at = out.find("curl_easy_perform failed: ", at + 1)) {
		reported++;
	}
	EXPECT_EQ(reported, failures) << out;
	EXPECT_NE(out.find("curl_easy_perform failed: The requested URL returned error: 404\n"), std::string::npos) << out;
}

TEST_F(BackgroundDownloadTest, WithoutAFileTheDataIsDropped) {
	backgroundDownload_t bgl;
	SetUrl(bgl, Peer().Url("/file/3000"));
	fileSystem->BackgroundDownload(&bgl);
	ASSERT_TRUE(Await(bgl));
	EXPECT_EQ(bgl.url.status.load(), DL_DONE);
	EXPECT_EQ(bgl.url.dlnow.load(), 3000);
	std::error_code ec;
	for (const auto &e : std::filesystem::recursive_directory_iterator(files->Root() + "/save", ec)) {
		EXPECT_FALSE(e.is_regular_file()) << e.path();
	}
}

TEST_F(BackgroundDownloadTest, TargetsNamedByAServerStayBelowTheSavePath) {
	for (const char *name : { "../escape.pk4", "downloads/../../escape.pk4", "a::b.pk4", "//tmp/escape.pk4" }) {
		EXPECT_EQ(Target(name), nullptr) << name;
	}
	// One leading slash still names a path below the save path's game folder.
	zxFile *f = Target("/tmp/escape.pk4");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(std::string(f->GetFullPath()).rfind(files->Root() + "/save/base/", 0), 0u) << f->GetFullPath();
	fileSystem->CloseFile(f);
}

// [SECTION] Cancelling and stopping

TEST_F(BackgroundDownloadTest, CancelledDownloadsFailWithTheAbortCode) {
	// Cancelled during the transfer, and while still queued behind another.
	backgroundDownload_t running, queued, busy;
	SetUrl(running, Peer().Url("/stall"));
	fileSystem->BackgroundDownload(&running);
	ASSERT_TRUE(AwaitBytes(running));
	running.url.status = DL_ABORTING;
	ASSERT_TRUE(Await(running));

	SetUrl(busy, Peer().Url("/stall"));
	fileSystem->BackgroundDownload(&busy);
	ASSERT_TRUE(AwaitBytes(busy));
	SetUrl(queued, Peer().Url("/stall"));
	fileSystem->BackgroundDownload(&queued);
	queued.url.status = DL_ABORTING;
	busy.url.status = DL_ABORTING;
	ASSERT_TRUE(Await(busy));
	ASSERT_TRUE(Await(queued));

	for (const backgroundDownload_t *bgl : { &running, &queued }) {
		EXPECT_EQ(bgl->url.status.load(), DL_FAILED);
		EXPECT_EQ(bgl->url.dlstatus, CURLE_ABORTED_BY_CALLBACK);
		EXPECT_NE(bgl->url.dlerror[0], '\0');
	}
}

TEST_F(BackgroundDownloadTest, ShutdownEndsAStalledTransfer) {
	// No low-speed limit would end it within the test's time.
	Access::LowSpeedTime() = 3600;
	backgroundDownload_t bgl;
	SetUrl(bgl, Peer().Url("/stall"));
	fileSystem->BackgroundDownload(&bgl);
	ASSERT_TRUE(AwaitBytes(bgl));
	fileSystem->Restart();
	EXPECT_TRUE(bgl.completed);
	EXPECT_EQ(bgl.url.status.load(), DL_FAILED);
	EXPECT_EQ(bgl.url.dlstatus, CURLE_ABORTED_BY_CALLBACK);

	backgroundDownload_t again;
	SetUrl(again, Peer().Url("/stall"));
	fileSystem->BackgroundDownload(&again);
	ASSERT_TRUE(AwaitBytes(again));
	fileSystem->Shutdown(false);
	EXPECT_TRUE(again.completed);
	EXPECT_EQ(again.url.status.load(), DL_FAILED);
	fileSystem->Init();
}
