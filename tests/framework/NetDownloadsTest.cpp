// The server's download answer (redirect, list, none), the questions it leads to, the
// downloads of the accepted list into the save folder, and the update offer's wait.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/framework/support/FileSystemFixture.h"
#include "tests/framework/support/NetDownloadTestSupport.h"

namespace {

// One line of a list answer in plain form, which DeliverList copies into a netDownloadEntry_t.
// Refused entries carry an empty url and size 0.
struct Entry {
	int type;
	std::string name;
	std::string url;
	int size;
};

class NetDownloads : public zxNetDownloadTest {
protected:
	// A list answer to the request id (the current one when -1).
	void DeliverList(const std::vector<Entry> &entries, int id = -1) {
		std::unique_ptr<netDownloadInfo_t> info(new netDownloadInfo_t);
		// Since -1 means the current request, a list cannot be sent with the id -1 itself.
		info->requestId = id == -1 ? client.dlRequest : id;
		info->type = SERVER_DL_LIST;
		for (const Entry &e : entries) {
			// numEntries is both the count and the next free index, so it grows with each entry
			// taken. The caller keeps the list within the entries array.
			netDownloadEntry_t &out = info->entries[info->numEntries++];
			out.type = e.type;
			out.name = e.name.c_str();
			out.url = e.url.c_str();
			out.size = e.size;
		}
		DeliverInfo(*info);
	}
	std::vector<std::string> Names() const {
		// Copies the file names in list order, empty ones included, so a test can check the
		// positions as well as the names.
		std::vector<std::string> names;
		for (int i = 0; i < client.dlList.Num(); i++) {
			names.push_back(client.dlList[i].filename.c_str());
		}
		return names;
	}
	static Entry Yes(const std::string &name, int size) {
		return { SERVER_PAK_YES, name, "http://127.0.0.1:9/" + name, size };
	}
	static Entry No(const std::string &name) { return { SERVER_PAK_NO, name, "", 0 }; }
	// A finished download of the list: every job ends as status says.
	void Downloads(dlStatus_t status, const char *error = "") {
		// The callback runs in place of the progress box and settles the job there. It keeps only
		// the error pointer, so the text must live until the download runs, as the literals passed
		// by the tests do.
		boxes.download = [status, error](backgroundDownload_t *job) {
			job->url.status = status;
			zxStr::Copynz(job->url.dlerror, error, sizeof(job->url.dlerror));
		};
	}
	std::string Saved(const std::string &name) const { return files.DiskFile(name); }
};

TEST_F(NetDownloads, AnAnswerToNoPendingRequestIsIgnored) {
	// The first case has no request pending and answers with id 5. The second has one pending and
	// answers with its id plus 1.
	struct Case {
		bool pending;
		int offset;
	} cases[] = { { false, 0 }, { true, 1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pending);
		client.dlRequest = -1;
		const int id = c.pending ? Request({ 0x11 }) : 5;
		DeliverList({ No(""), Yes("base/a.pk4", 10) }, id + c.offset);
		EXPECT_TRUE(Has("bad download id from server, ignored")) << Printed();
		// The pending request must survive the stray answer, so that the right one can still be
		// taken afterwards.
		EXPECT_EQ(client.dlRequest, c.pending ? id : -1);
		EXPECT_TRUE(commands.Take().empty());
		EXPECT_TRUE(boxes.Take().empty());
		EXPECT_EQ(client.dlList.Num(), 0);
		Clear();
	}
}

TEST_F(NetDownloads, ARedirectOpensOnlyPlainWebAddresses) {
	boxes.answerYes = true;
	// The scheme is compared without regard to case, so HTTPS passes. Other schemes, quotes, a
	// line break and an empty address are refused, since the text is handed to the platform to
	// open.
	struct Case {
		const char *url;
		bool opened;
	} cases[] = {
		{ "http://127.0.0.1/maps/", true },
		{ "HTTPS://example.test/a?b=c", true },
		{ "file:///etc/passwd", false },
		{ "ftp://example.test/", false },
		{ "http://x/\"; touch /tmp/owned; \"", false },
		{ "http://x/' quoted", false },
		{ "http://x/\nsecond line", false },
		{ "", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.url);
		// platform.opened has no Take() here and keeps growing, so each round has to empty it.
		platform.opened.clear();
		Request({ 0x11 });
		netDownloadInfo_t info;
		info.requestId = client.dlRequest;
		info.type = SERVER_DL_REDIRECT;
		zxStr::Copynz(info.url, c.url, sizeof(info.url));
		DeliverInfo(info);
		// The answer uses up the request even when its address is refused.
		EXPECT_EQ(client.dlRequest, -1);
		const std::vector<std::string> shown = boxes.Take();
		// Both boxes come up in each case, refused or not: first the question, then the closing
		// notice. The size is asserted because both elements are read next.
		ASSERT_EQ(shown.size(), 2u);
		EXPECT_EQ(shown[0], "box 3 #str_07217 | #str_07218 wait yes");
		EXPECT_EQ(shown[1], "box 0 #str_07223 | #str_07218 wait");
		EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "0 disconnect" }));
		if (c.opened) {
			EXPECT_EQ(platform.opened, (std::vector<std::string>{ std::string("url ") + c.url + " quit" }));
		} else {
			EXPECT_TRUE(platform.opened.empty());
			EXPECT_TRUE(Has("refusing to open address"));
		}
	}
	boxes.answerYes = false;
	Request({ 0x12 });
	netDownloadInfo_t declined;
	declined.requestId = client.dlRequest;
	declined.type = SERVER_DL_REDIRECT;
	// This address would pass the check above, so an empty platform.opened can only come from the
	// declined question.
	zxStr::Copynz(declined.url, "http://127.0.0.1/", sizeof(declined.url));
	platform.opened.clear();
	DeliverInfo(declined);
	EXPECT_TRUE(platform.opened.empty());
}

TEST_F(NetDownloads, WhatIsOfferedDecidesTheQuestion) {
	// One row per kind of offer: setting is net_clientDownload, missing the archive checksums
	// asked for, game the checksum of the game code or 0 for none, and yes the answer given to a
	// question. kept holds the names left in dlList, and a null printed skips the output check.
	// Setting 2 drops only the plain question: a partial offer and game code still ask.
	struct Case {
		const char *name;
		int setting;
		std::vector<int> missing;
		int game;
		std::vector<Entry> entries;
		bool yes;
		std::vector<std::string> boxes;
		std::vector<std::string> kept;
		const char *printed;
	} cases[] = {
		{ "all offered, asked", 1, { 0x11 }, 0, { No(""), Yes("base/a.pk4", 2048) }, true,
		  { "box 3 #str_07224 | #str_07218 wait yes" }, { "", "base/a.pk4" }, "download base/a.pk4 from http://127.0.0.1:9/base/a.pk4 ( 0x11 )" },
		{ "all offered, declined", 1, { 0x11 }, 0, { No(""), Yes("base/a.pk4", 2048) }, false,
		  { "box 3 #str_07224 | #str_07218 wait yes" }, {}, nullptr },
		{ "all offered, setting 2", 2, { 0x11 }, 0, { No(""), Yes("base/a.pk4", 2048) }, false, {}, { "", "base/a.pk4" }, nullptr },
		{ "one not offered", 2, { 0x11, 0x22 }, 0, { No(""), Yes("base/a.pk4", 10), No("base/b.pk4") }, true,
		  { "box 3 #str_07222 | #str_07218 wait yes" }, { "", "base/a.pk4", "base/b.pk4" }, "no download offered for base/b.pk4 ( 0x22 )" },
		{ "one ignored", 2, { 0x11, 0x22, 0x33 }, 0, { No(""), Yes("base/a.pk4", 10) }, false,
		  { "box 3 #str_07222 | #str_07218 wait yes" }, {}, "1 files were ignored by the server" },
		{ "game code always asks", 2, { 0x11 }, 0x99, { Yes("base/game.pk4", 10), Yes("base/a.pk4", 10) }, false,
		  { "box 3 #str_07220 | #str_07221 wait yes" }, {}, nullptr },
		{ "game code accepted", 2, { 0x11 }, 0x99, { Yes("base/game.pk4", 10), Yes("base/a.pk4", 10) }, true,
		  { "box 3 #str_07220 | #str_07221 wait yes" }, { "base/game.pk4", "base/a.pk4" }, nullptr },
		{ "nothing offered", 1, { 0x11 }, 0, { No(""), No("base/a.pk4") }, true,
		  { "box 0 #str_07219 | #str_07218 wait" }, {}, "no download offered for base/a.pk4 ( 0x11 )" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A list that was accepted but not downloaded makes the client refuse the next one as
		// busy, so the previous row's list has to go first.
		client.dlList.Clear();
		client.dlChecksums[0] = -1; // a new request
		cvarSystem->SetCVarInteger("net_clientDownload", c.setting);
		boxes.answerYes = c.yes;
		Request(c.missing, c.game);
		// Drops what the request printed, so the checks below see only the output of the answer.
		Clear();
		DeliverList(c.entries);
		EXPECT_EQ(boxes.Take(), c.boxes);
		EXPECT_EQ(Names(), c.kept);
		// Both disconnects are expected in each row, whether the question was accepted, declined
		// or never asked.
		EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "0 disconnect", "0 disconnect" }));
		if (c.printed) {
			EXPECT_TRUE(Has(c.printed)) << Printed();
		}
		// The game-code slot's empty entry, when no game code was asked, is no refusal.
		EXPECT_EQ(Has("no download offered for  ( 0x0 )"), false);
	}
}

TEST_F(NetDownloads, AListWhileDownloadingIsRefused) {
	cvarSystem->SetCVarInteger("net_clientDownload", 2);
	Request({ 0x11 });
	DeliverList({ No(""), Yes("base/a.pk4", 10) });
	Request({ 0x22 });
	// HandleDownloads has not run in between, so the first list is still waiting. The new one is
	// turned away as a whole, and nothing of it is merged into the first.
	DeliverList({ No(""), Yes("base/b.pk4", 10) });
	EXPECT_TRUE(Has("tried to process a download list while already busy downloading things"));
	EXPECT_EQ(Names(), (std::vector<std::string>{ "", "base/a.pk4" }));
}

TEST_F(NetDownloads, UnsafeArchiveNamesEmptyTheList) {
	cvarSystem->SetCVarInteger("net_clientDownload", 2);
	const char *const names[] = { "../x.pk4",			"/abs.pk4",		  "a/b/c.pk4",		"base/../../evil.pk4",
								  "../../evil.pk4",		"base/.hidden.pk4", "base/x.zip",		"other/x.pk4",
								  "base/a:b.pk4",		"base/a\\b.pk4",	  "base/sub/x.pk4", "base/.pk4",
								  "base/x\x01y.pk4",	"base/" };
	for (const char *name : names) {
		SCOPED_TRACE(name);
		// The same checksums are asked for in each round, and without this the request would not
		// count as a new one.
		client.dlChecksums[0] = -1;
		Request({ 0x11, 0x22 });
		Clear();
		// An acceptable archive stands before the refused one, so the empty list below shows that
		// a single bad name drops the whole answer and not just its own entry.
		DeliverList({ No(""), Yes("base/ok.pk4", 10), Yes(name, 10) });
		EXPECT_TRUE(Has(std::string("refusing download of unsafe file name '") + name + "'")) << Printed();
		EXPECT_EQ(client.dlList.Num(), 0);
		// The refusal comes before any question, so the player is not asked about a list that is
		// already dropped.
		EXPECT_TRUE(boxes.Take().empty());
	}
	client.dlChecksums[0] = -1;
	Request({ 0x11 });
	// Counterpart to the names above: an ordinary name with a digit and an underscore is kept, so
	// the check does not simply refuse everything.
	DeliverList({ No(""), Yes("base/fine_1.pk4", 10) });
	EXPECT_EQ(Names(), (std::vector<std::string>{ "", "base/fine_1.pk4" }));
}

TEST_F(NetDownloads, ThreeArchivesDownloadOneAfterAnotherAndReconnect) {
	cvarSystem->SetCVarInteger("net_clientDownload", 2);
	Request({ 0x11, 0x22, 0x33 });
	DeliverList({ No(""), Yes("base/a.pk4", 100), Yes("base/b.pk4", 300), Yes("base/c.pk4", 600) });
	boxes.Take();
	commands.Take();
	// The contents are handed out in order, one for each download. The archives map gives the
	// checksum that adding a file reports, and it has to equal the requested one at the same
	// position.
	files.downloads = { "first", "second", "third" };
	files.archives = { { "base/a.pk4", 0x11 }, { "base/b.pk4", 0x22 }, { "base/c.pk4", 0x33 } };
	Downloads(DL_DONE);
	Clear();
	client.HandleDownloads();
	// The ranges are shares of the summed sizes 100 + 300 + 600 = 1000: the first archive ends at
	// 10 percent, the second at 400 of 1000 or 40, the third at 100.
	EXPECT_EQ(boxes.Take(), (std::vector<std::string>{ "progress #str_07213 (1/3) 0..10",
														"progress #str_07213 (2/3) 10..40",
														"progress #str_07213 (3/3) 40..100" }));
	// Each archive is added before the next transfer starts. A failure therefore stops the list
	// with the earlier archives already in place.
	EXPECT_EQ(files.calls, (std::vector<std::string>{ "BackgroundDownload http://127.0.0.1:9/base/a.pk4 100",
													  "AddZipFile base/a.pk4",
													  "BackgroundDownload http://127.0.0.1:9/base/b.pk4 300",
													  "AddZipFile base/b.pk4",
													  "BackgroundDownload http://127.0.0.1:9/base/c.pk4 600",
													  "AddZipFile base/c.pk4" }));
	EXPECT_EQ(Saved("base/a.pk4"), "first");
	EXPECT_EQ(Saved("base/b.pk4"), "second");
	EXPECT_EQ(Saved("base/c.pk4"), "third");
	EXPECT_TRUE(Has("start download for http://127.0.0.1:9/base/b.pk4"));
	EXPECT_TRUE(Has("file downloaded"));
	EXPECT_TRUE(Has("saved as " + files.Folder() + "/base/c.pk4")) << Printed();
	// One reconnect is queued for the whole list, after the last archive.
	EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "2 reconnect\n" }));
	EXPECT_EQ(client.dlList.Num(), 0);
	// Counts the handles still open; the temporary and the saved file must both be closed by now.
	EXPECT_EQ(files.openFiles, 0);
	EXPECT_EQ(client.currentDlSize, 1000);
}

TEST_F(NetDownloads, AnArchiveThatFailsEndsTheList) {
	cvarSystem->SetCVarInteger("net_clientDownload", 2);
	// Each row lets the first archive succeed and breaks the second in its own way. A readLimit of
	// -1 means no limit, temporary false leaves no content for the second download, and an empty
	// box skips the box check. The archive asked for is 0x22, so an answer of 0x23 is a mismatch
	// and 0 stands for a file that is no archive.
	struct Case {
		const char *name;
		dlStatus_t status;
		int checksum; // what the second archive answers
		int readLimit;
		bool temporary;
		std::string box;
		const char *printed;
		bool secondKept;
	} cases[] = {
		{ "checksum mismatch", DL_DONE, 0x23, -1, true, "box 0 #str_07214 | Download failed wait", nullptr, false },
		{ "not an archive", DL_DONE, 0, -1, true, "box 0 #str_07214 | Download failed wait", nullptr, false },
		{ "transfer failed", DL_FAILED, 0x22, -1, true, "box 0 #str_07215 | #str_07216 wait",
		  "curl error: connection refused", false },
		{ "short read", DL_DONE, 0x22, 2, true, "box 0 #str_07215 | #str_07216 wait",
		  "short read 2 of 6 in zxFileSystem::HandleDownload", false },
		{ "no temporary file", DL_DONE, 0x22, -1, false, "", "could not create temporary file", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		client.dlChecksums[0] = -1;
		client.dlList.Clear();
		Request({ 0x11, 0x22, 0x33 });
		DeliverList({ No(""), Yes("base/a.pk4", 10), Yes("base/b.pk4", 10), Yes("base/c.pk4", 10) });
		boxes.Take();
		commands.Take();
		files.calls.clear();
		// The limit set by the previous row's second download would otherwise cut short this row's
		// first one.
		files.readLimit = -1;
		files.downloads = { "first" };
		if (c.temporary) {
			files.downloads.push_back("second");
			files.downloads.push_back("third");
		}
		files.archives = { { "base/a.pk4", 0x11 }, { "base/b.pk4", c.checksum } };
		// Captures the row by reference, so the callback holds only for the round that installs
		// it; the next round replaces it before downloading again.
		boxes.download = [this, &c](backgroundDownload_t *job) {
			// The job is recognised by its address, not by counting calls, so the callback gives
			// the right outcome whichever order the jobs come in.
			const bool second = strstr(job->url.url.c_str(), "b.pk4") != nullptr;
			job->url.status = second ? c.status : DL_DONE;
			zxStr::Copynz(job->url.dlerror, second && c.status != DL_DONE ? "connection refused" : "",
						  sizeof(job->url.dlerror));
			if (second) {
				// Set only once the second job runs, so the first archive is still read in full.
				// With a limit of 2, the six bytes of "second" give "short read 2 of 6".
				files.readLimit = c.readLimit;
			}
		};
		Clear();
		client.HandleDownloads();
		const std::vector<std::string> shown = boxes.Take();
		if (!c.box.empty()) {
			ASSERT_FALSE(shown.empty());
			EXPECT_EQ(shown.back(), c.box);
		}
		if (c.printed) {
			EXPECT_TRUE(Has(c.printed)) << Printed();
		}
		// The first archive was complete and stays. The third is never tried, because the failure
		// ends the list.
		EXPECT_EQ(Saved("base/a.pk4"), "first");
		EXPECT_EQ(Saved("base/b.pk4"), "") << "a failed archive stays behind";
		EXPECT_EQ(Saved("base/c.pk4"), "");
		EXPECT_EQ(client.dlList.Num(), 0);
		EXPECT_TRUE(commands.Take().empty()) << "the client stays disconnected";
		EXPECT_EQ(files.openFiles, 0);
		// The next round saves the same name again. A file left from this one would let its check
		// pass without a new download.
		std::filesystem::remove(files.Folder() + "/base/a.pk4");
	}
}

TEST_F(NetDownloads, EmptyEntriesAreSkippedBeforeDownloading) {
	cvarSystem->SetCVarInteger("net_clientDownload", 2);
	boxes.answerYes = true;
	Request({ 0x11, 0x22 });
	DeliverList({ No(""), No("base/x.pk4"), Yes("base/b.pk4", 10) });
	// The refused archive keeps its place in the list, because names and checksums are matched by
	// position. It is passed over only when the downloads run.
	EXPECT_EQ(Names(), (std::vector<std::string>{ "", "base/x.pk4", "base/b.pk4" }));
	boxes.Take();
	commands.Take();
	files.downloads = { "bytes" };
	files.archives = { { "base/b.pk4", 0x22 } };
	Downloads(DL_DONE);
	client.HandleDownloads();
	// With one real download left there is no (1/1) counter, and the range runs from 0 to 100
	// because entries without an address add nothing to the total.
	EXPECT_EQ(boxes.Take(), (std::vector<std::string>{ "progress #str_07213 0..100" }));
	EXPECT_EQ(Saved("base/b.pk4"), "bytes");
	EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "2 reconnect\n" }));
}

TEST_F(NetDownloads, ABusyJobWaits) {
	cvarSystem->SetCVarInteger("net_clientDownload", 2);
	Request({ 0x11 });
	DeliverList({ No(""), Yes("base/a.pk4", 10) });
	boxes.Take();
	// Marks the shared job as still running. HandleDownloads must then return without a box and
	// leave both entries, the game-code slot and the archive, for a later call.
	client.backgroundDownload.completed = false;
	client.HandleDownloads();
	EXPECT_TRUE(boxes.Take().empty());
	EXPECT_EQ(client.dlList.Num(), 2);
	// No thread works on this job, so nothing else would ever mark it completed.
	client.backgroundDownload.completed = true;
}

TEST_F(NetDownloads, AnUnansweredUpdateCheckTellsOnlyTheMenu) {
	struct Case {
		bool fromMenu;
		std::vector<std::string> boxes;
	} cases[] = { { true, { "box 0 #str_04839 | #str_04837 wait" } }, { false, {} } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fromMenu);
		// The check goes out once only, so the second round needs the state put back. Otherwise
		// SendVersionCheck(false) would refuse and the assertion below would fail.
		client.updateState = UPDATE_NONE;
		client.SendVersionCheck(c.fromMenu);
		ASSERT_EQ(client.updateState, UPDATE_SENT);
		Clear();
		// The wait includes its last moment: at exactly CLIENT_UPDATE_WAIT_TIME the check is still
		// open, and one unit later it is given up.
		client.clientTime += CLIENT_UPDATE_WAIT_TIME;
		client.HandleDownloads();
		EXPECT_EQ(client.updateState, UPDATE_SENT) << "still within the wait";
		client.clientTime += 1;
		client.HandleDownloads();
		// The second call must find the check closed. Without that, the box would come up again on
		// each call and the exact match on boxes would fail.
		client.HandleDownloads();
		EXPECT_EQ(client.updateState, UPDATE_DONE);
		EXPECT_EQ(boxes.Take(), c.boxes);
		EXPECT_TRUE(Has("No update available"));
	}
}

TEST_F(NetDownloads, ADownloadedUpdateIsShownNeverStarted) {
	struct Case {
		dlMime_t mime;
		std::string opened;
	} cases[] = { { DL_FILE_EXEC, "url file://" + files.Folder() + " quit" },
				  { DL_FILE_OPEN, "url file://" + files.Folder() + "/norv-update.run quit" } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mime);
		platform.opened.clear();
		client.updateState = UPDATE_READY;
		client.updateMSG = "a new version";
		client.updateURL = "http://127.0.0.1:9/dl/norv-update.run";
		client.updateDirectDownload = true;
		client.updateMime = c.mime;
		boxes.answerYes = true;
		Downloads(DL_DONE);
		// One call carries the update through the offer, the transfer and the closing question.
		// The expected boxes are listed in that order.
		client.HandleDownloads();
		EXPECT_EQ(client.updateState, UPDATE_DONE);
		EXPECT_EQ(boxes.Take(), (std::vector<std::string>{ "box 3 a new version | #str_04330 wait yes",
															"progress Downloading norv-update.run\n 0..100",
															"box 3 #str_04331 | #str_04332 wait yes" }));
		EXPECT_EQ(platform.opened, (std::vector<std::string>{ c.opened }));
		EXPECT_EQ(files.openFiles, 0);
	}
}

TEST_F(NetDownloads, AFailedUpdateRemovesItsFileAndOffersOnlyAWebFallback) {
	struct Case {
		// The fallback comes with the offer and is opened only if it is a web address: https
		// passes, a file address is refused and an empty one gives a message instead.
		const char *fallback;
		std::vector<std::string> opened;
	} cases[] = { { "https://127.0.0.1/update", { "url https://127.0.0.1/update quit" } },
				  { "file:///tmp/x", {} },
				  { "", {} } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fallback);
		platform.opened.clear();
		files.calls.clear();
		client.updateState = UPDATE_READY;
		client.updateURL = "http://127.0.0.1:9/dl/norv-update.run";
		client.updateDirectDownload = true;
		client.updateFallback = c.fallback;
		boxes.answerYes = true;
		Downloads(DL_FAILED, "timed out");
		Clear();
		client.HandleDownloads();
		EXPECT_TRUE(Has("update download failed. curl error: timed out")) << Printed();
		// Only the last box matters here; the offer and the progress box come before it.
		EXPECT_EQ(boxes.Take().back(), "box 0 #str_04335 | #str_04336 wait");
		EXPECT_EQ(platform.opened, c.opened);
		// The target file was opened before the transfer failed, so it has to be closed and then
		// deleted, or an incomplete update would stay on disk.
		EXPECT_EQ(files.DiskFile("norv-update.run"), "");
		EXPECT_EQ(files.openFiles, 0);
	}
	// The output was last cleared in the final round, whose fallback is empty, so the message
	// belongs to that round.
	EXPECT_TRUE(Has("no fallback URL"));
}

TEST_F(NetDownloads, AnUpdateAddressNeedsAPlainFileName) {
	// In order: no file name after the last slash, a name that begins with a dot, and a scheme
	// that is not for the web.
	const char *const urls[] = { "http://127.0.0.1/dl/", "http://127.0.0.1/dl/.bashrc", "file:///etc/x.run" };
	for (const char *url : urls) {
		SCOPED_TRACE(url);
		client.updateState = UPDATE_READY;
		client.updateURL = url;
		client.updateDirectDownload = true;
		boxes.answerYes = true;
		files.calls.clear();
		client.HandleDownloads();
		EXPECT_EQ(client.updateState, UPDATE_DONE);
		// No call at all means the address is judged before a file is created or a transfer
		// started.
		EXPECT_TRUE(files.calls.empty());
		boxes.Take();
	}
}

} // namespace

namespace {

TEST_F(NetDownloads, AHostileServersEscapingArchiveNameIsRefused) {
	// Unlike the tests above, this one takes the whole exchange through a peer process: Tell() has
	// it send or receive a message, and Pump() lets the client handle what arrived and returns how
	// many packets that was. Each step is asserted because the next depends on the client state it
	// leaves.
	ASSERT_NO_FATAL_FAILURE(ChallengingHostile());
	ASSERT_EQ(Tell("challengeResponse 4660 " + std::to_string(CLIENT_ID) + " - -"), "sent");
	ASSERT_EQ(Pump(), 1);
	ASSERT_EQ(client.clientState, CS_CONNECTING);
	files.reply = PURE_MISSING;
	// The peer writes checksums in hexadecimal without a prefix, so "pureServer 17 0" below names
	// the same archive as 0x17 here, with 0 for no game code.
	files.missing = { 0x17 };
	cvarSystem->SetCVarInteger("net_clientDownload", 2);
	ASSERT_EQ(Tell("pureServer 17 0"), "sent");
	ASSERT_EQ(Pump(), 1);
	EXPECT_EQ(files.given, (std::vector<int>{ 0x17 }));
	const std::string request = Tell("recv downloadRequest");
	ASSERT_EQ(request, "got downloadRequest id=" + std::to_string(client.dlRequest) + " game=0 list=17");
	// The answer has to carry the id of the client's own request, or it would be ignored as stray
	// before the name is ever looked at.
	ASSERT_EQ(Tell("downloadList " + std::to_string(client.dlRequest) + " ../../evil.pk4"), "sent");
	ASSERT_EQ(Pump(), 1);
	EXPECT_TRUE(Has("refusing download of unsafe file name '../../evil.pk4'")) << Printed();
	EXPECT_EQ(client.dlList.Num(), 0);
	// With the list empty this has nothing to do, which the empty files.calls confirms.
	client.HandleDownloads();
	EXPECT_TRUE(files.calls.empty());
	// The two places cover both ways of joining the name: directly to the save folder, and to its
	// base folder, from where two steps up lead only one level above the save folder.
	EXPECT_FALSE(std::filesystem::exists(files.Folder() + "/../../evil.pk4"));
	EXPECT_FALSE(std::filesystem::exists(files.Folder() + "/../evil.pk4"));
}

} // namespace

namespace {

// The master's new-version answer, after its command, to the client's version check made
// at client time 1000.
TEST_F(NetDownloads, ANewVersionIsTakenOnlyWithinTheWaitOfOurCheck) {
	// The wait is counted from updateSentTime and includes its last moment: with the check sent at
	// 1000, an offer at 1000 + CLIENT_UPDATE_WAIT_TIME is taken and one unit later is not. The
	// last two rows arrive at once but have no open check, so the state alone refuses them.
	struct Case {
		clientUpdateState_t state;
		int after;
		bool taken;
	} cases[] = { { UPDATE_SENT, 0, true },
				  { UPDATE_SENT, CLIENT_UPDATE_WAIT_TIME, true },
				  { UPDATE_SENT, CLIENT_UPDATE_WAIT_TIME + 1, false },
				  { UPDATE_NONE, 0, false },
				  { UPDATE_DONE, 0, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.after);
		client.updateState = c.state;
		client.updateSentTime = 1000;
		client.clientTime = 1000 + c.after;
		// Emptied so that an address taken in an earlier row cannot be mistaken for one taken in
		// this row.
		client.updateURL.Clear();
		netNewVersion_t offer;
		zxStr::Copynz(offer.message, "a new version", sizeof(offer.message));
		zxStr::Copynz(offer.url, "http://127.0.0.1/norv.run", sizeof(offer.url));
		byte data[CLIENT_MAX_PACKET];
		zxBitMsg written;
		written.Init(data, sizeof(data));
		offer.Write(written);
		zxBitMsg msg;
		// The written bytes are opened again as a message of exactly that length, as if they had
		// just been received.
		msg.Init(data, written.GetSize());
		msg.SetSize(written.GetSize());
		msg.BeginReading();
		// ProcessVersionMessage expects the read position just behind the command, so the leading
		// short and the command string are read off first.
		msg.ReadShort();
		char command[MAX_CONNECTIONLESS_COMMAND];
		msg.ReadString(command, sizeof(command));
		client.ProcessVersionMessage(serverAdr, msg);
		// A refused offer must leave the state as it was and not close or reopen the check.
		EXPECT_EQ(client.updateState, c.taken ? UPDATE_READY : c.state);
		EXPECT_STREQ(client.updateURL.c_str(), c.taken ? "http://127.0.0.1/norv.run" : "");
	}
}

} // namespace

namespace {

// The session ground's real file system over its scratch folder, a hostile-server peer that
// serves the archives of tests/support/make_pk4s.py over HTTP, and the real download thread
// behind the progress box.
class NetDownloadsOverHttp : public zxNetClientTest {
protected:
	std::string fixtures;
	std::string savePath;

	void SetUp() override {
		// The base goes first: the lines below already use the variable system and the boxes it
		// sets up.
		zxNetClientTest::SetUp();
		fixtures = MakePk4Fixtures("");
		savePath = cvarSystem->GetCVarString("fs_savepath");
		cvarSystem->SetCVarInteger("net_clientDownload", 2);
		// The real transfer runs on its own thread, so the callback polls the job every 2 ms and
		// returns when it is completed. After about 60 seconds of sleeping it gives up, and a
		// stuck transfer then fails the test instead of hanging it.
		boxes.download = [](backgroundDownload_t *job) {
			for (int waited = 0; !job->completed && waited < 60000; waited += 2) {
				Sys_Sleep(2);
			}
		};
	}
	void TearDown() override {
		// The client's list and the download setting would otherwise carry over into later tests;
		// 1 is the variable's default.
		client.dlList.Clear();
		boxes.download = nullptr;
		cvarSystem->SetCVarInteger("net_clientDownload", 1);
		std::error_code ec;
		// The overload with an error code does not throw, so a folder that cannot be removed does
		// not keep the base from cleaning up.
		std::filesystem::remove_all(fixtures, ec);
		zxNetClientTest::TearDown();
	}
};

TEST_F(NetDownloadsOverHttp, AMissingArchiveIsDownloadedAddedAndReconnects) {
	ASSERT_NO_FATAL_FAILURE(ChallengingHostile());
	ASSERT_EQ(Tell("challengeResponse 4660 " + std::to_string(CLIENT_ID) + " - -"), "sent");
	ASSERT_EQ(Pump(), 1);
	ASSERT_EQ(client.clientState, CS_CONNECTING);
	// The peer starts serving the folder and answers with the port it got, which is needed below
	// to build the expected address.
	const std::string http = Tell("http " + fixtures + "/addon");
	int port = 0;
	ASSERT_EQ(sscanf(http.c_str(), "http %d", &port), 1) << http;

	// Game code the client lacks too: the server offers none, so the client asks whether to
	// take the rest.
	boxes.answerYes = true;
	ASSERT_EQ(Tell("pureServer 59e8bb2e 12345678"), "sent");
	ASSERT_EQ(Pump(), 1);
	const std::string request = Tell("recv downloadRequest");
	// The list names only the archive; the game code travels in its own field, since it takes
	// entry 0 of the answer.
	ASSERT_EQ(request,
			  "got downloadRequest id=" + std::to_string(client.dlRequest) + " game=12345678 list=59e8bb2e")
		<< Printed();
	ASSERT_EQ(Tell("downloadList " + std::to_string(client.dlRequest) + " base/addon.pk4"), "sent");
	ASSERT_EQ(Pump(), 1);
	const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/base/addon.pk4";
	EXPECT_TRUE(Has("download base/addon.pk4 from " + url + " ( 0x59e8bb2e )")) << Printed();
	// Drops the disconnects queued by the list answer, so that only the reconnect is left to
	// compare.
	commands.Take();

	client.HandleDownloads();
	EXPECT_TRUE(Has("start download for " + url));
	EXPECT_TRUE(Has("file downloaded"));
	EXPECT_TRUE(Has("saved as " + savePath + "/base/addon.pk4")) << Printed();
	EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "2 reconnect\n" })) << Printed();
	const std::string saved = ReadDisk(savePath + "/base/addon.pk4");
	EXPECT_FALSE(saved.empty());
	// Compares the saved file with the one served, byte for byte, so a cut or altered transfer
	// would show.
	EXPECT_EQ(saved, ReadDisk(fixtures + "/addon/base/addon.pk4"));
	// The file lies inside the downloaded archive. Finding it shows that the archive joined the
	// search path right away, without a restart of the file system.
	EXPECT_NE(fileSystem->FindFile("addonfile.txt"), FIND_NO) << "the archive is not in the search path";
}

} // namespace
