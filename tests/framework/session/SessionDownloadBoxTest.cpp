// The download progress box: its texts as the byte counts and the clock move, and Cancel,
// which tells the download to stop and waits until the download thread is done.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FileSystem.h"
#include "sys/Sys.h"
#include "tests/framework/support/HttpPeer.h"
#include "tests/framework/support/SessionMenuTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

int clockNow = 0;
int Clock() {
	return clockNow;
}

class SessionDownloadBox : public zxSessionMenuTest {
protected:
	void SetUp() override {
		zxSessionMenuTest::SetUp();
		clockNow = 0;
		s.milliseconds = Clock;
		s.SetGUI(other, nullptr);
	}
	void TearDown() override {
		s.milliseconds = nullptr;
		zxSessionMenuTest::TearDown();
	}

	// One frame of a download: the clock and the counts it shows, and the texts expected
	// after it.
	struct step_t {
		int clock;
		int total;
		int now;
		const char *message;
		const char *progress;
	};

	// Runs the box over the steps, one a frame, and completes the download after them.
	void Run(const std::vector<step_t> &steps, int start = 0, int end = 100) {
		backgroundDownload_t bgl;
		int checked = 0;
		menuCommon.frames = 0;
		menuCommon.onFrame = [&](int frame) {
			// The texts of the step before are set by now.
			if (frame >= 2) {
				const step_t &done = steps[frame - 2];
				EXPECT_STREQ(msg->GetStateString("message"), done.message) << frame - 1;
				EXPECT_STREQ(msg->GetStateString("progress", "-"), done.progress) << frame - 1;
				checked++;
			}
			if (frame > static_cast<int>(steps.size())) {
				bgl.completed = true;
				return;
			}
			const step_t &step = steps[frame - 1];
			clockNow = step.clock;
			bgl.url.dltotal = step.total;
			bgl.url.dlnow = step.now;
		};
		s.DownloadProgressBox(&bgl, "Getting", start, end);
		EXPECT_EQ(checked, static_cast<int>(steps.size()));
	}
};

TEST_F(SessionDownloadBox, TheTextsFollowTheCountsAndTheTwoSecondMark) {
	Run({ { 0, 0, 0, "Connecting..", "-" },
		  { 1000, 4096, 1024, "1024.00 B / 4.00 KB", "25" },
		  // At exactly 2000 ms: the long form, but no bandwidth yet.
		  { 2000, 4096, 2048, "2.00 KB / 4.00 KB ( -- KB/s - 2 sec )", "50" },
		  { 2500, 4096, 2048, "2.00 KB / 4.00 KB ( -- KB/s - 2 sec )", "50" },
		  { 4000, 300000000, 150000000, "143.05 MB / 286.10 MB ( 35.8 MB/s - 4 sec )", "50" } });
	EXPECT_STREQ(msg->GetStateString("title"), "Getting");
	EXPECT_STREQ(msg->GetStateString("mid"), "Cancel");
	EXPECT_STREQ(msg->GetStateString("visible_mid"), "1");
	EXPECT_STREQ(msg->GetStateString("visible_left"), "0");
	EXPECT_EQ(s.guiActive, other);
	EXPECT_EQ(s.guiMsgRestore, nullptr);
	// Neither activated nor moved.
	EXPECT_EQ(Calls({ "guis/msg.gui Activate", "guis/msg.gui SetCursor" }), Lines{});
}

TEST_F(SessionDownloadBox, WithoutATotalTheCountAloneThenTheBandwidth) {
	Run({ { 500, 0, 512, "512.00 B", "0" },
		  { 2000, 0, 2048, "2.00 KB - -- KB/s", "0" },
		  { 4000, 0, 8192, "8.00 KB - 2.0 KB/s", "0" } });
}

TEST_F(SessionDownloadBox, ProgressSpansTheRangeGivenWithoutOverflow) {
	Run({ { 100, 2000000000, 1000000000, "953.67 MB / 1.86 GB", "15" },
		  { 200, 2000000000, 1999999999, "1.86 GB / 1.86 GB", "19" },
		  // The download clamps larger counts to this.
		  { 300, 2147483647, 1073741823, "1024.00 MB / 2.00 GB", "14" } },
		10, 20);
}

TEST_F(SessionDownloadBox, CancelAbortsAndWaitsForTheThread) {
	// An earlier box's answer must not run on Cancel: the restart menu would append it.
	s.SetGUI(restartMenu, nullptr);
	s.MessageBox(MSG_OK, "m", "t", false, "exec stale");
	s.StopBox();
	Calls();
	backgroundDownload_t bgl;
	bgl.url.dltotal = 100;
	menuCommon.frames = 0;
	menuCommon.onFrame = [&](int frame) {
		if (frame == 1) {
			msg->queuedCommands.Append("mid");
		}
		if (frame == 2) {
			EXPECT_EQ(bgl.url.status, DL_ABORTING);
			EXPECT_STREQ(msg->GetStateString("title"), "Aborting..");
			EXPECT_STREQ(msg->GetStateString("visible_mid"), "0");
			EXPECT_EQ(s.guiActive, s.guiMsg);
			EXPECT_TRUE(s.msgRunning);
		}
		if (frame == 4) {
			bgl.completed = true;
		}
	};
	s.DownloadProgressBox(&bgl, "Getting");
	EXPECT_EQ(menuCommon.frames, 4);
	EXPECT_EQ(s.guiActive, s.guiRestartMenu);
	EXPECT_EQ(Calls({ "cmd" }), Lines{});
}

// Bounds the waits for the download thread, so that a fault fails instead of hanging.
const int WAIT_MSEC = 60000;

TEST_F(SessionDownloadBox, AgainstThePeerCancelWaitsForTheThreadToFinish) {
	ASSERT_NE(Peer().port, 0) << "the HTTP peer did not start";
	s.milliseconds = nullptr;
	// The peer announces 1000 bytes, sends 10 and then nothing until the client leaves.
	backgroundDownload_t bgl;
	bgl.opcode = DLTYPE_URL;
	bgl.url.url = Peer().Url("/stall").c_str();
	fileSystem->BackgroundDownload(&bgl);
	menuCommon.frames = 0;
	menuCommon.onFrame = [&](int frame) {
		if (frame == 1) {
			for (int waited = 0; bgl.url.dlnow < 10 && waited < WAIT_MSEC; waited += 2) {
				Sys_Sleep(2);
			}
		}
		if (frame == 2) {
			EXPECT_EQ(std::string(msg->GetStateString("message")).rfind("10.00 B / 1000.00 B", 0), 0u)
				<< msg->GetStateString("message");
			EXPECT_STREQ(msg->GetStateString("progress"), "1");
			msg->queuedCommands.Append("mid");
		}
		if (frame == 3) {
			EXPECT_EQ(bgl.url.status, DL_ABORTING);
			EXPECT_STREQ(msg->GetStateString("title"), "Aborting..");
			for (int waited = 0; !bgl.completed && waited < WAIT_MSEC; waited += 2) {
				Sys_Sleep(2);
			}
		}
	};
	s.DownloadProgressBox(&bgl, "Getting");
	EXPECT_TRUE(bgl.completed);
	EXPECT_EQ(menuCommon.frames, 3);
	EXPECT_EQ(s.guiActive, other);
}

TEST_F(SessionDownloadBox, ARefusedBoxReturnsAtOnce) {
	backgroundDownload_t bgl;
	net_serverDedicated.SetInteger(1);
	s.DownloadProgressBox(&bgl, "Getting");
	net_serverDedicated.SetInteger(0);
	EXPECT_EQ(menuCommon.frames, 0);
	EXPECT_EQ(s.guiActive, other);
}

} // namespace
