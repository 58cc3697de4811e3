// The modal message box: questions, notices, waits and prompts, answered by the box's
// buttons; a waiting box runs whole engine frames until it is answered. The same GUI shows
// the progress of a background download.

#include "framework/SessionLocal.h"

#include <cstdint>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "sys/Sys.h"
#include "zxlib/LangDict.h"

namespace {

// Shows one GUI, guiMsg, over whichever GUI is active and puts the earlier one back when the box
// closes. Opening a box stores the active GUI in guiMsgRestore and sets msgRunning;
// HandleMsgCommands undoes both and leaves the answer in msgRetIndex. MessageBox and
// DownloadProgressBox run frames in a loop and learn of the answer through those fields, so the
// button commands must arrive from within GUIFrame. BoxDialogSanityCheck has to pass before any of
// this state is touched.
const char *Lang(const char *key) {
	return common->GetLanguageDict()->GetString(key);
}

void ShowButtons(zxUserInterface *gui, bool mid, bool sides) {
	gui->SetStateString("visible_mid", mid ? "1" : "0");
	gui->SetStateString("visible_left", sides ? "1" : "0");
	gui->SetStateString("visible_right", sides ? "1" : "0");
}

// Also hides the text entry, so a prompt must turn it on after this call.
void ShowPanel(zxUserInterface *gui, bool wait) {
	gui->SetStateString("visible_msgbox", wait ? "0" : "1");
	gui->SetStateString("visible_waitbox", wait ? "1" : "0");
	gui->SetStateString("visible_entry", "0");
}

} // namespace

bool zxSessionLocal::BoxDialogSanityCheck() {
	if (!common->IsInitialized()) {
		common->DPrintf("message box sanity check: !common->IsInitialized()\n");
		return false;
	}
	if (!guiMsg) {
		return false;
	}
	// A second box would overwrite guiMsgRestore and lose the GUI to go back to.
	if (guiMsgRestore) {
		common->DPrintf("message box sanity check: recursed\n");
		return false;
	}
	if (net_serverDedicated.GetInteger() != 0) {
		common->DPrintf("message box sanity check: not compatible with dedicated server\n");
		return false;
	}
	return true;
}

// Returns the command text of the chosen button, or for a prompt the typed text. Null means the
// box was refused, did not wait, was stopped, or was a prompt answered with the right button. The
// pointer is into msgFireBack, so it must be used before another box changes that.
const char *zxSessionLocal::MessageBox(msgBoxType_t type, const char *message, const char *title, bool wait,
									   const char *fire_yes, const char *fire_no, bool network) {
	if (!message) {
		message = "";
	}
	if (!title) {
		title = "";
	}
	common->DPrintf("MessageBox: %s - %s\n", title, message);
	if (!BoxDialogSanityCheck()) {
		return nullptr;
	}

	guiMsg->SetStateString("title", title);
	guiMsg->SetStateString("message", message);
	ShowPanel(guiMsg, type == MSG_WAIT);
	switch (type) {
	case MSG_WAIT:
		break;
	case MSG_OK:
	case MSG_ABORT:
		guiMsg->SetStateString("mid", Lang(type == MSG_OK ? "#str_04339" : "#str_04340"));
		ShowButtons(guiMsg, true, false);
		break;
	case MSG_OKCANCEL:
	case MSG_PROMPT:
		guiMsg->SetStateString("left", Lang("#str_04339"));
		guiMsg->SetStateString("right", Lang("#str_04340"));
		ShowButtons(guiMsg, false, true);
		if (type == MSG_PROMPT) {
			guiMsg->SetStateString("visible_entry", "1");
			guiMsg->HandleNamedEvent("Prompt");
		}
		break;
	case MSG_YESNO:
		guiMsg->SetStateString("left", Lang("#str_04341"));
		guiMsg->SetStateString("right", Lang("#str_04342"));
		ShowButtons(guiMsg, false, true);
		break;
	case MSG_INFO:
		guiMsg->SetStateString("mid", "");
		ShowButtons(guiMsg, false, false);
		break;
	default:
		common->Printf("zxSessionLocal::MessageBox: unknown msg box type\n");
		break;
	}
	msgFireBack[0] = fire_yes ? fire_yes : "";
	msgFireBack[1] = fire_no ? fire_no : "";
	// Stored before guiActive is replaced, or closing the box would lead back to the box itself.
	guiMsgRestore = guiActive;
	guiActive = guiMsg;
	guiMsg->SetCursor(325, 290);
	guiActive->Activate(true, com_frameTime);
	msgRunning = true;
	msgRetIndex = -1;

	if (!wait) {
		return nullptr;
	}
	// Button answers that arrive during the first frame are dropped; "stop" still gets through, as
	// it is handled ahead of this flag.
	msgIgnoreButtons = true;
	common->GUIFrame(true, network);
	msgIgnoreButtons = false;
	while (msgRunning) {
		common->GUIFrame(true, network);
	}
	// Still -1 when the box was closed by "stop" and not by a button.
	if (msgRetIndex < 0) {
		return nullptr;
	}
	if (type == MSG_PROMPT) {
		if (msgRetIndex != 0) {
			return nullptr;
		}
		// The typed text is kept in the member so that the returned pointer outlives this call.
		msgFireBack[0] = guiMsg->GetStateString("str_entry", "");
		return msgFireBack[0].c_str();
	}
	return msgFireBack[msgRetIndex].c_str();
}

void zxSessionLocal::HandleMsgCommands(const char *menuCommand) {
	// Closes the box without dispatching a command: "stop" matches no button name below, so the
	// function returns there.
	if (zxStr::Icmp(menuCommand, "stop") == 0) {
		msgRunning = false;
		guiActive = guiMsgRestore;
		guiMsgRestore = nullptr;
		msgRetIndex = -1;
	}
	if (msgIgnoreButtons) {
		common->DPrintf("MessageBox HandleMsgCommands 1st frame ignore\n");
		return;
	}
	int index;
	// The middle and left buttons share answer 0, as a box shows either the middle one or the left
	// and right pair.
	if (zxStr::Icmp(menuCommand, "mid") == 0 || zxStr::Icmp(menuCommand, "left") == 0) {
		index = 0;
	} else if (zxStr::Icmp(menuCommand, "right") == 0) {
		index = 1;
	} else {
		return;
	}
	msgRunning = false;
	// The earlier GUI is restored before the dispatch, so the command runs against it and a new
	// box is not refused as recursed.
	guiActive = guiMsgRestore;
	guiMsgRestore = nullptr;
	msgRetIndex = index;
	// Copied: the dispatch may open the next box.
	const zxStr answer = msgFireBack[index];
	DispatchCommand(guiActive, answer.c_str(), true);
}

void zxSessionLocal::StopBox() {
	if (guiActive && guiActive == guiMsg) {
		HandleMsgCommands("stop");
	}
}

void zxSessionLocal::DownloadProgressBox(backgroundDownload_t *bgl, const char *title, int progress_start,
										 int progress_end) {
	// The milliseconds member, when set, replaces the system clock.
	int (*const clock)() = milliseconds ? milliseconds : [] { return static_cast<int>(Sys_Milliseconds()); };
	const int startTime = clock();
	if (!BoxDialogSanityCheck()) {
		return;
	}
	ShowPanel(guiMsg, false);
	guiMsg->SetStateString("mid", "Cancel");
	ShowButtons(guiMsg, true, false);
	guiMsg->SetStateString("title", title);
	guiMsg->SetStateString("message", "Connecting..");
	// The Cancel button answers through the answer commands: none of an earlier box's.
	msgFireBack[0].Clear();
	msgFireBack[1].Clear();
	guiMsgRestore = guiActive;
	guiActive = guiMsg;
	msgRunning = true;

	int64_t lastTotal = 0;
	int64_t lastNow = 0;
	while (true) {
		common->GUIFrame(true, false);
		// Completion is the loop's only exit, for a cancelled download too.
		if (bgl->completed) {
			guiActive = guiMsgRestore;
			guiMsgRestore = nullptr;
			return;
		}
		const int64_t total = bgl->url.dltotal;
		const int64_t now = bgl->url.dlnow;
		// The text is rebuilt only when a count has changed.
		if (total != lastTotal || now != lastNow) {
			lastTotal = total;
			lastNow = now;
			const int lapsed = clock() - startTime;
			zxStr sNow, sTotal, sBW, sETA, text;
			sNow.BestUnit("%.2f", static_cast<float>(now), MEASURE_SIZE);
			// No rate is shown for the first two seconds. After that, 500000 bytes in 4000 ms
			// gives 125000 per second.
			if (lapsed > 2000) {
				sBW.BestUnit("%.1f", 1000.0f * static_cast<float>(now) / static_cast<float>(lapsed), MEASURE_BANDWIDTH);
			} else {
				sBW = "-- KB/s";
			}
			// A total of 0 means the size is not known: the text then has no total or estimate,
			// and the division below is avoided.
			if (total) {
				sTotal.BestUnit("%.2f", static_cast<float>(total), MEASURE_SIZE);
				if (lapsed < 2000) {
					text = va("%s / %s", sNow.c_str(), sTotal.c_str());
				} else {
					// Nothing received yet: no estimate to divide by.
					const float eta = now > 0 ? (static_cast<float>(total) / static_cast<float>(now) - 1.0f) *
													static_cast<float>(lapsed) / 1000.0f
											  : 0.0f;
					// With 250 of 1000 bytes after 3000 ms, eta is (4 - 1) * 3 = 9 seconds.
					sETA = va("%.0f sec", eta);
					text = va("%s / %s ( %s - %s )", sNow.c_str(), sTotal.c_str(), sBW.c_str(), sETA.c_str());
				}
				// Maps the download onto the caller's part of the bar. From 50 to 100, with 250 of
				// 1000 bytes, it is 50 + 12 = 62, as the division drops the fraction. The product
				// is 64-bit, so large files do not overflow it.
				const int64_t progress = progress_start + now * (progress_end - progress_start) / total;
				guiMsg->SetStateString("progress", va("%d", static_cast<int>(progress)));
			} else {
				text = lapsed < 2000 ? sNow : zxStr(va("%s - %s", sNow.c_str(), sBW.c_str()));
				guiMsg->SetStateString("progress", "0");
			}
			guiMsg->SetStateString("message", text.c_str());
		}
		// Cancel has closed the box by now. The abort is only requested here, so the box is opened
		// again without its button and the loop goes on until completed is set. Setting msgRunning
		// again keeps this from repeating each frame.
		if (!msgRunning) {
			bgl->url.status = DL_ABORTING;
			guiMsg->SetStateString("title", "Aborting..");
			guiMsg->SetStateString("visible_mid", "0");
			guiMsgRestore = guiActive;
			guiActive = guiMsg;
			msgRunning = true;
		}
	}
}
