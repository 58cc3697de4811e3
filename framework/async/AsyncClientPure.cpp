// The network client's pure checks against a server's archive list, the download request
// for missing archives, the server's download answer, and the per-frame downloads.
//
// Everything here comes from a server or a master: a name becomes a path below the save
// folder only when it is a bare archive name in one of our game folders, an address reaches
// the platform's URL opener only as plain http(s), and no failure ends the program.

#include <cstring>
#include <memory>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "sys/Sys.h"
#include "zxlib/LangDict.h"
#include "zxlib/Str.h"

namespace {

const int DOWNLOAD_COPY_BLOCK = 1048576;
const char *const BASE_GAME_FOLDER = "base";

// The key itself comes back when there is no language dictionary, so callers have something to
// print either way. Several callers use the result as a format for va(), so its placeholders must
// fit the arguments passed there.
const char *Text(const char *key) {
	const zxLangDict *lang = common->GetLanguageDict();
	return lang != nullptr ? lang->GetString(key) : key;
}

// Only the word "yes", in any letter case, is consent. A null result from a message box counts as
// a refusal, as does any other text.
bool Answered(const char *answer) {
	return answer != nullptr && zxStr::Icmp(answer, "yes") == 0;
}

bool IsOneOfOurGameFolders(const zxStr &folder) {
	if (folder.IsEmpty()) {
		return false;
	}
	// Both variables are read on each call, so a change of game folder takes effect at once. The
	// comparison below is case-sensitive, unlike the extension test in IsSafeDownloadName.
	const char *const own[] = { BASE_GAME_FOLDER, cvarSystem->GetCVarString("fs_game_base"),
								cvarSystem->GetCVarString("fs_game") };
	for (const char *name : own) {
		if (name[0] && zxStr::Cmp(folder.c_str(), name) == 0) {
			return true;
		}
	}
	return false;
}

} // namespace

// The name is appended to the save folder: only "GAME/NAME.pk4" with GAME one of our game
// folders and NAME a plain file name may become a path.
bool zxAsyncClient::IsSafeDownloadName(const char *name) {
	// The first slash splits the name: "base/extra.pk4" gives the folder "base" and the file
	// "extra.pk4". A name without a slash, or with one at its start, has no folder part and is
	// refused.
	const char *slash = strchr(name, '/');
	if (slash == nullptr || slash == name) {
		return false;
	}
	const zxStr folder(name, 0, static_cast<int>(slash - name));
	const char *file = slash + 1;
	const size_t length = strlen(file);
	// The length test must come before the extension test, because file + length - 4 would point
	// before the file part of a shorter name. It also refuses a bare ".pk4". The search for
	// separators catches a second slash, so "base/sub/extra.pk4" fails.
	if (!IsOneOfOurGameFolders(folder) || length <= 4 || file[0] == '.' || strstr(file, "..") != nullptr ||
		strpbrk(file, "/\\:") != nullptr || zxStr::Icmp(file + length - 4, ".pk4") != 0) {
		return false;
	}
	for (size_t i = 0; i < length; i++) {
		// The cast matters where char is signed: bytes from 0x80 up would be negative there,
		// compare as lower than a space and be refused.
		if (static_cast<unsigned char>(file[i]) < ' ') {
			return false;
		}
	}
	return true;
}

// What a server or master names is handed to the platform's opener: plain web addresses only.
bool zxAsyncClient::IsSafeOpenURL(const char *url) {
	// A string shorter than the prefix cannot match it, so an empty address fails here as well.
	if (zxStr::Icmpn(url, "http://", 7) != 0 && zxStr::Icmpn(url, "https://", 8) != 0) {
		return false;
	}
	for (const char *c = url; *c; c++) {
		const unsigned char u = static_cast<unsigned char>(*c);
		if (u < ' ' || u == 0x7F || u == '"' || u == '\'' || u == '`') {
			return false;
		}
	}
	return true;
}

// Server redirects, update pages and the fallback of a failed update all pass through here. A
// refused address leaves only a warning, and the caller gets no result, so callers carry on in the
// same way either way.
void zxAsyncClient::OpenOutsideURL(const char *url) {
	if (!IsSafeOpenURL(url)) {
		common->Warning("refusing to open address '%s'", url);
		return;
	}
	sys->OpenURL(url, true);
}

// [SECTION] Pure checks

bool zxAsyncClient::ValidatePureServerChecksums(const netadr_t from, const zxBitMsg &msg) {
	netPureServer_t pure;
	// The copy below uses pure.list.num as its length, so nothing of the list may be used unless
	// the read succeeded.
	if (!pure.Read(msg)) {
		common->Warning("MAX_PURE_PAKS ( %d ) exceeded in zxAsyncClient::ProcessPureMessage\n", MAX_PURE_PAKS);
		return false;
	}
	// Zeroed first, so that a list shorter than MAX_PURE_PAKS keeps a 0 behind its last checksum.
	int inChecksums[MAX_PURE_PAKS] = {};
	memcpy(inChecksums, pure.list.checksums, sizeof(int) * static_cast<size_t>(pure.list.num));

	int missingChecksums[MAX_PURE_PAKS] = {};
	int missingGamePak = 0;
	const fsPureReply_t reply =
		fileSystem->SetPureServerChecksums(inChecksums, pure.gameChecksum, missingChecksums, &missingGamePak);
	// The file system's list ends with a 0 within the buffer whatever it filled.
	missingChecksums[MAX_PURE_PAKS - 1] = 0;
	switch (reply) {
	case PURE_OK:
		return true;
	case PURE_RESTART:
		// CMD_EXEC_NOW runs the command before the call returns, so the order counts: the
		// connection is dropped, the state is marked after that, and the server's checksums are
		// stored before the engine reload begins.
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
		clientState = CS_PURERESTART;
		fileSystem->SetRestartChecksums(inChecksums, pure.gameChecksum);
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reloadEngine");
		return false;
	case PURE_NODLL:
		common->Printf(Text("#str_07211"), Sys_NetAdrToString(from));
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
		return false;
	case PURE_MISSING:
		break;
	default:
		return false;
	}

	zxStr checksums;
	int count = 0;
	// The list ends at its first 0, and the last slot was forced to 0 above, so count stays below
	// MAX_PURE_PAKS. Missing 0x1a and 0x2b give the text "0x1a 0x2b " and a count of 2.
	while (count < MAX_PURE_PAKS && missingChecksums[count]) {
		checksums += va("0x%x ", static_cast<unsigned int>(missingChecksums[count]));
		count++;
	}
	// Policy 0 rules out downloads, so the user is told what is missing instead. The message is
	// joined from parts because listed archives and the game-code archive can each be missing
	// without the other.
	if (zxAsyncNetwork::clientDownload.GetInteger() == 0) {
		zxStr message = va(Text("#str_07210"), Sys_NetAdrToString(from));
		if (count) {
			message += va(Text("#str_06751"), count, checksums.c_str());
		}
		if (missingGamePak) {
			message += va(Text("#str_06750"), static_cast<unsigned int>(missingGamePak));
		}
		common->Printf("%s", message.c_str());
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
		session->MessageBox(MSG_OK, message.c_str(), Text("#str_06735"), true);
		return false;
	}
	if (clientState > CS_CONNECTING) {
		// Downloads are asked for while connecting: the check is made again there.
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reconnect");
		return false;
	}
	common->DPrintf("missing %d paks: %s\n", count + (missingGamePak ? 1 : 0), checksums.c_str());
	if (missingGamePak) {
		common->DPrintf("game code pak: 0x%x\n", static_cast<unsigned int>(missingGamePak));
	}
	netDownloadRequest_t request;
	request.challenge = serverChallenge;
	request.clientId = clientId;
	// ProcessDownloadInfoMessage accepts an answer only under this identifier. The call also
	// records the checksums, which the answer's entries are later matched against.
	request.requestId = GetDownloadRequest(missingChecksums, count, missingGamePak);
	request.gameChecksum = missingGamePak;
	// The request's table holds the game-code entry beside the list.
	request.list.num = count < MAX_PURE_PAKS - 1 ? count : MAX_PURE_PAKS - 1;
	memcpy(request.list.checksums, missingChecksums, sizeof(int) * static_cast<size_t>(request.list.num));
	byte data[CLIENT_MAX_PACKET];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	request.Write(out);
	clientPort.SendPacket(from, out.GetData(), out.GetSize());
	// A request that went out is still a failed check: the caller must not report its own list
	// while archives are missing.
	return false;
}

// Slot 0 of dlChecksums belongs to the game-code archive and holds 0 when none is missing; the
// other archives start at slot 1. Entry i of the server's answer is paired with dlChecksums[i], so
// this layout and the loop in ProcessDownloadInfoMessage must change together.
int zxAsyncClient::GetDownloadRequest(const int checksums[], int count, int gamePakChecksum) {
	if (count < 0) {
		count = 0;
	} else if (count > CLIENT_MAX_DL_CHECKSUMS - 1) {
		count = CLIENT_MAX_DL_CHECKSUMS - 1;
	}
	// Only a request still waiting for its answer is the same request: once answered, asking
	// again needs an identifier the answer can match.
	if (dlRequest != -1 && dlChecksums[0] == gamePakChecksum &&
		memcmp(dlChecksums + 1, checksums, sizeof(int) * static_cast<size_t>(count)) == 0) {
		return dlRequest;
	}
	dlChecksums[0] = gamePakChecksum;
	// Clearing the tail keeps checksums of an earlier, longer request from staying behind the new
	// ones.
	memset(dlChecksums + 1, 0, sizeof(int) * (CLIENT_MAX_DL_CHECKSUMS - 1));
	memcpy(dlChecksums + 1, checksums, sizeof(int) * static_cast<size_t>(count));
	// The arithmetic is unsigned so that it wraps instead of overflowing. The mask keeps the
	// identifier within 0 to 32767, so it can never be -1, the mark for no pending request. At 2
	// milliseconds, 2 * 69069 + 1 = 138139, which is masked to 7067.
	dlRequest = static_cast<int>((static_cast<unsigned int>(Milliseconds()) * 69069u + 1u) & 0x7FFFu);
	// Three archives plus a game-code archive give 4, and three archives alone give 3, although
	// slot 0 is reserved in both cases.
	dlCount = count + (gamePakChecksum ? 1 : 0);
	return dlRequest;
}

// The file system's own pure list, as the server expects it back.
static void OwnPureList(netChecksumList_t &list, int &gameChecksum) {
	// The zeroes serve as the end mark for the loop below; a completely filled list ends at
	// MAX_PURE_PAKS instead.
	int checksums[MAX_PURE_PAKS] = {};
	gameChecksum = 0;
	fileSystem->GetPureServerChecksums(checksums, -1, &gameChecksum);
	list.num = 0;
	while (list.num < MAX_PURE_PAKS && checksums[list.num]) {
		list.checksums[list.num] = checksums[list.num];
		list.num++;
	}
}

void zxAsyncClient::ProcessPureMessage(const netadr_t from, const zxBitMsg &msg) {
	// A late or repeated message is dropped before the check, because the check itself can
	// disconnect the client or reload the engine.
	if (clientState != CS_CONNECTING) {
		common->Printf("clientState != CS_CONNECTING, pure msg ignored\n");
		return;
	}
	if (!ValidatePureServerChecksums(from, msg)) {
		return;
	}
	// Reached only when the file system accepted the server's list. The answer is read back from
	// the file system, not copied from the message.
	netPureClient_t answer;
	answer.challenge = serverChallenge;
	answer.clientId = clientId;
	OwnPureList(answer.list, answer.gameChecksum);
	byte data[CLIENT_MAX_PACKET];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	answer.Write(out);
	clientPort.SendPacket(from, out.GetData(), out.GetSize());
}

void zxAsyncClient::ProcessReliableMessagePure(const zxBitMsg &msg) {
	session->SetGUI(nullptr, nullptr);
	// The identifier precedes the checksum list in the message, so it has to be read before
	// ValidatePureServerChecksums continues from there.
	const int serverGameInitId = msg.ReadInt();
	if (serverGameInitId != gameInitId) {
		common->DPrintf("ignoring pure server checksum from an outdated gameInitId (%d)\n", serverGameInitId);
		return;
	}
	if (!ValidatePureServerChecksums(serverAddress, msg)) {
		return;
	}
	if (zxAsyncNetwork::verbose.GetBool()) {
		common->Printf("received new pure server info. ExecuteMapChange and report back\n");
	}
	// The map change comes before the list is collected, so the answer describes the file system
	// as it stands after the change.
	ExecuteMapChange();

	netChecksumList_t list;
	int gameChecksum = 0;
	OwnPureList(list, gameChecksum);
	byte data[CLIENT_MAX_PACKET];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	NetWriteClientReliablePure(out, gameInitId, list, gameChecksum);
	if (!channel.SendReliableMessage(out)) {
		// The server waits for this answer: without it the game cannot go on.
		common->Warning("client->server reliable messages overflow\n");
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
	}
}

// [SECTION] Download answer

void zxAsyncClient::ProcessDownloadInfoMessage(const netadr_t from, const zxBitMsg &msg) {
	const std::unique_ptr<netDownloadInfo_t> read(new netDownloadInfo_t);
	netDownloadInfo_t &info = *read;
	info.Read(msg);
	// An answer that nobody waits for, or that belongs to a replaced request, stops here before it
	// can disconnect the client or open a dialog.
	if (dlRequest == -1 || info.requestId != dlRequest) {
		common->Warning("bad download id from server, ignored");
		return;
	}
	// Cleared before any dialog opens, so a second copy of the same answer is ignored and the next
	// request draws a fresh identifier.
	dlRequest = -1;
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");

	if (info.type == SERVER_DL_REDIRECT) {
		const char *answer = session->MessageBox(MSG_YESNO, va(Text("#str_07217"), info.url), Text("#str_07218"),
												 true, "yes");
		if (Answered(answer)) {
			OpenOutsideURL(info.url);
		}
	}
	if (info.type != SERVER_DL_LIST) {
		session->MessageBox(MSG_OK, Text("#str_07223"), Text("#str_07218"), true);
		return;
	}
	// A queue that still has entries is left as it is; HandleDownloads goes on working from its
	// front.
	if (dlList.Num()) {
		common->Warning("tried to process a download list while already busy downloading things");
		return;
	}

	totalDlSize = 0;
	bool gamePak = false;
	bool allOffered = true;
	int index = 0;
	for (; index < info.numEntries && index < CLIENT_MAX_DL_CHECKSUMS; index++) {
		const netDownloadEntry_t &e = info.entries[index];
		if (e.type == SERVER_PAK_YES) {
			// One refused name drops the whole list, including entries queued in earlier rounds of
			// this loop.
			if (!IsSafeDownloadName(e.name.c_str())) {
				common->Warning("refusing download of unsafe file name '%s'", e.name.c_str());
				dlList.Clear();
				return;
			}
			// Entry 0 stands for the game-code archive, and accepting it needs its own question
			// below, whatever the download policy is.
			if (index == 0) {
				gamePak = true;
			}
			pakDlEntry_t entry;
			entry.filename = e.name;
			entry.url = e.url;
			// A negative size would pull the total down, so it counts as 0.
			entry.size = e.size > 0 ? e.size : 0;
			entry.checksum = dlChecksums[index];
			// Sizes are the server's word: the sum stays within range.
			totalDlSize = entry.size > 0x7FFFFFFF - totalDlSize ? 0x7FFFFFFF : totalDlSize + entry.size;
			dlList.Append(entry);
			common->Printf("download %s from %s ( 0x%x )\n", entry.filename.c_str(), entry.url.c_str(),
						   static_cast<unsigned int>(entry.checksum));
		} else if (e.type == SERVER_PAK_NO) {
			// The entry is queued with no URL set. HandleDownloads takes an empty URL as the sign
			// to skip it.
			pakDlEntry_t entry;
			entry.filename = e.name;
			dlList.Append(entry);
			// Slot 0 is answered even when no game-code archive was asked for; a "no" for it then
			// does not make the offer partial.
			if (index != 0 || dlChecksums[0] != 0) {
				common->Printf("no download offered for %s ( 0x%x )\n", e.name.c_str(),
							   static_cast<unsigned int>(dlChecksums[index]));
				allOffered = false;
			}
		}
	}
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
	if (dlCount > index) {
		common->Printf("%d files were ignored by the server\n", dlCount - index);
		allOffered = false;
	}
	zxStr sizeText;
	sizeText.BestUnit("%.2f", static_cast<float>(totalDlSize), MEASURE_SIZE);
	// A total of 0 means there is nothing to fetch, so the queue, which may hold entries without a
	// URL, is emptied before the user is told.
	if (totalDlSize == 0) {
		dlList.Clear();
		session->MessageBox(MSG_OK, Text("#str_07219"), Text("#str_07218"), true);
		return;
	}

	bool keep = true;
	bool askPartial = !allOffered;
	// Game code is asked about under every policy. Otherwise a complete offer is asked about under
	// policy 1 and accepted silently under policy 2. An incomplete offer leads to the question
	// below instead, so game code in an incomplete offer takes two answers of "yes".
	if (gamePak) {
		keep = Answered(session->MessageBox(MSG_YESNO, Text("#str_07220"), Text("#str_07221"), true, "yes"));
	} else if (allOffered && zxAsyncNetwork::clientDownload.GetInteger() == 1) {
		keep = Answered(session->MessageBox(MSG_YESNO, va(Text("#str_07224"), sizeText.c_str()), Text("#str_07218"),
											true, "yes"));
	}
	if (keep && askPartial) {
		keep = Answered(session->MessageBox(MSG_YESNO, va(Text("#str_07222"), sizeText.c_str()), Text("#str_07218"),
											true, "yes"));
	}
	// An emptied queue is the whole effect of a refusal, since HandleDownloads starts whatever it
	// finds there.
	if (!keep) {
		dlList.Clear();
	}
}

// [SECTION] Downloads

void zxAsyncClient::StartDownload(zxFile *f, const char *url, int total) {
	// All fields are set before BackgroundDownload receives the structure, because the transfer
	// may begin to use it from then on. While completed is false, HandleDownloads starts nothing
	// else.
	backgroundDownload.completed = false;
	backgroundDownload.opcode = DLTYPE_URL;
	backgroundDownload.f = f;
	backgroundDownload.url.status = DL_WAIT;
	backgroundDownload.url.dlnow = 0;
	backgroundDownload.url.dltotal = total;
	backgroundDownload.url.dlerror[0] = '\0';
	backgroundDownload.url.url = url;
	fileSystem->BackgroundDownload(&backgroundDownload);
}

// Copies the finished temporary file to its place in the save folder; false (the partial
// file removed) when a block is read or written short.
bool zxAsyncClient::SaveDownloadedArchive(zxFile *temporary, const char *filename) {
	// This method takes over the temporary file and closes it on every path, so the caller must
	// not close it again.
	const zxStr finalPath = zxStr(cvarSystem->GetCVarString("fs_savepath")) + "/" + filename;
	fileSystem->CreateOSPath(finalPath.c_str());
	zxFile *saved = fileSystem->OpenExplicitFileWrite(finalPath.c_str());
	if (saved == nullptr) {
		common->Warning("could not write %s", finalPath.c_str());
		fileSystem->CloseFile(temporary);
		return false;
	}
	// The download thread wrote the temporary file after it was opened: its size is where
	// its end is now.
	temporary->Seek(0, FS_SEEK_END);
	int remaining = temporary->Tell();
	temporary->Seek(0, FS_SEEK_SET);
	std::unique_ptr<byte[]> block(new byte[DOWNLOAD_COPY_BLOCK]);
	bool ok = true;
	while (remaining > 0) {
		// A file of 2500000 bytes is copied in blocks of 1048576, 1048576 and 402848. An empty
		// file skips the loop and is left to the checksum test in HandleDownloads.
		const int asked = remaining < DOWNLOAD_COPY_BLOCK ? remaining : DOWNLOAD_COPY_BLOCK;
		const int read = temporary->Read(block.get(), asked);
		if (read != asked) {
			common->Warning("short read %d of %d in zxFileSystem::HandleDownload", read, asked);
			ok = false;
			break;
		}
		const int written = saved->Write(block.get(), asked);
		if (written != asked) {
			common->Warning("short write %d of %d in zxFileSystem::HandleDownload", written, asked);
			ok = false;
			break;
		}
		remaining -= asked;
	}
	// Both files are closed before the removal, since some platforms refuse to delete an open
	// file.
	fileSystem->CloseFile(temporary);
	fileSystem->CloseFile(saved);
	if (!ok) {
		fileSystem->RemoveFile(filename);
		return false;
	}
	common->Printf("saved as %s\n", finalPath.c_str());
	return true;
}

void zxAsyncClient::HandleDownloads() {
	// An update query without a reply in time ends here. The user hears of it only if
	// showUpdateMessage was set, and queued archives wait for a later call.
	if (updateState == UPDATE_SENT && clientTime > updateSentTime + CLIENT_UPDATE_WAIT_TIME) {
		updateState = UPDATE_DONE;
		if (showUpdateMessage) {
			session->MessageBox(MSG_OK, Text("#str_04839"), Text("#str_04837"), true);
			showUpdateMessage = false;
		}
		common->DPrintf("No update available\n");
		return;
	}
	if (!backgroundDownload.completed) {
		return;
	}
	// A pending update offer is handled before queued archives.
	if (updateState == UPDATE_READY) {
		HandleUpdateDownload();
		return;
	}
	if (dlList.Num() == 0) {
		return;
	}

	// The titles count the archives that download, not the entries offered none.
	int total = 0;
	for (int i = 0; i < dlList.Num(); i++) {
		total += dlList[i].url.IsEmpty() ? 0 : 1;
	}
	currentDlSize = 0;
	int k = 1;
	// Entries are taken from the front until the queue is empty, which leads to a reconnect so
	// that the pure check runs again with the new archives. A failure clears the queue and returns
	// without reconnecting.
	while (dlList.Num()) {
		if (dlList[0].url.IsEmpty()) {
			dlList.RemoveIndex(0);
			if (dlList.Num() == 0) {
				cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "reconnect\n");
				return;
			}
			continue;
		}
		const pakDlEntry_t entry = dlList[0];
		common->Printf("start download for %s\n", entry.url.c_str());
		zxFile *temporary = fileSystem->MakeTemporaryFile();
		if (temporary == nullptr) {
			common->Warning("could not create temporary file");
			dlList.Clear();
			return;
		}
		StartDownload(temporary, entry.url.c_str(), entry.size);

		zxStr title = va(Text("#str_07213"), entry.filename.c_str());
		if (total > 1) {
			title += va(" (%d/%d)", k, total);
		}
		int start = 0;
		int end = 100;
		// Each archive gets its share of one overall bar: sizes of 100 and 300 give 0 to 25 and
		// then 25 to 100. The test avoids a division by zero, and the sum is made in double so
		// that it cannot overflow.
		if (totalDlSize) {
			start = static_cast<int>(static_cast<double>(currentDlSize) * 100.0 / totalDlSize);
			end = static_cast<int>((static_cast<double>(currentDlSize) + entry.size) * 100.0 / totalDlSize);
		}
		session->DownloadProgressBox(&backgroundDownload, title.c_str(), start, end);
		if (backgroundDownload.url.status != DL_DONE) {
			common->Warning("download failed: %s", entry.url.c_str());
			if (backgroundDownload.url.dlerror[0]) {
				common->Warning("curl error: %s", backgroundDownload.url.dlerror);
			}
			// SaveDownloadedArchive is not reached on this path, so the temporary file has to be
			// closed here.
			fileSystem->CloseFile(temporary);
			session->MessageBox(MSG_OK, Text("#str_07215"), Text("#str_07216"), true);
			dlList.Clear();
			return;
		}
		common->Printf("file downloaded\n");
		if (!SaveDownloadedArchive(temporary, entry.filename.c_str())) {
			session->MessageBox(MSG_OK, Text("#str_07215"), Text("#str_07216"), true);
			dlList.Clear();
			return;
		}
		const int checksum = fileSystem->AddZipFile(entry.filename.c_str());
		// The archive must have the checksum that was requested, and 0 never passes. On a mismatch
		// the saved file is removed again.
		if (checksum == 0 || checksum != entry.checksum) {
			session->MessageBox(MSG_OK,
								va(Text("#str_07214"), static_cast<unsigned int>(checksum),
								   static_cast<unsigned int>(entry.checksum)),
								"Download failed", true);
			fileSystem->RemoveFile(entry.filename.c_str());
			dlList.Clear();
			return;
		}
		currentDlSize = entry.size > 0x7FFFFFFF - currentDlSize ? 0x7FFFFFFF : currentDlSize + entry.size;
		k++;
		dlList.RemoveIndex(0);
		if (dlList.Num() == 0) {
			cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "reconnect\n");
			return;
		}
	}
}

// [SECTION] Update offer

void zxAsyncClient::HandleUpdateDownload() {
	// Every path out of this method leaves updateState at UPDATE_DONE, so HandleDownloads does not
	// repeat the same offer on the next frame.
	const char *answer = session->MessageBox(MSG_YESNO, updateMSG.c_str(), Text("#str_04330"), true, "yes");
	if (!Answered(answer)) {
		updateState = UPDATE_DONE;
		return;
	}
	if (!updateDirectDownload) {
		OpenOutsideURL(updateURL.c_str());
		updateState = UPDATE_DONE;
		return;
	}
	// The master's address names the file written to the save folder: a plain name only.
	updateURL.ExtractFileName(updateFile);
	// The path was already cut off by ExtractFileName, so a forward slash needs no test here. The
	// URL is tested as well because it goes to the downloader and not through OpenOutsideURL.
	if (!IsSafeOpenURL(updateURL.c_str()) || updateFile.IsEmpty() || updateFile[0] == '.' ||
		strpbrk(updateFile.c_str(), "\\:") != nullptr) {
		common->Warning("refusing update download from '%s'", updateURL.c_str());
		updateState = UPDATE_DONE;
		return;
	}
	zxFile *f = fileSystem->OpenFileWrite(updateFile.c_str(), "fs_savepath");
	if (f == nullptr) {
		common->Warning("could not write %s", updateFile.c_str());
		updateState = UPDATE_DONE;
		return;
	}
	dltotal = 0;
	dlnow = 0;
	// The size of an update is not known in advance, so the total starts at 0.
	StartDownload(f, updateURL.c_str(), 0);
	updateState = UPDATE_DLING;
	// The master is told 0 at the start, 1 on success and 2 on failure.
	SendVersionDLUpdate(0);
	session->DownloadProgressBox(&backgroundDownload, va("Downloading %s\n", updateFile.c_str()), 0, 100);
	updateState = UPDATE_DONE;

	if (backgroundDownload.url.status == DL_DONE) {
		SendVersionDLUpdate(1);
		// The path is taken while the file is still open, because f must not be used after
		// CloseFile.
		const zxStr path = f->GetFullPath();
		fileSystem->CloseFile(f);
		answer = session->MessageBox(MSG_YESNO, Text("#str_04331"), Text("#str_04332"), true, "yes");
		if (Answered(answer)) {
			// A downloaded program is never started: the user is shown it.
			zxStr shown = path;
			if (updateMime == DL_FILE_EXEC) {
				shown.StripFilename();
			}
			sys->OpenURL(va("file://%s", shown.c_str()), true);
		} else {
			session->MessageBox(MSG_OK, va(Text("#str_04333"), path.c_str()), Text("#str_04334"), true);
		}
		return;
	}
	if (backgroundDownload.url.dlerror[0]) {
		common->Warning("update download failed. curl error: %s", backgroundDownload.url.dlerror);
	}
	SendVersionDLUpdate(2);
	// The name is copied out first: RemoveFile needs it after the file object is gone.
	const zxStr name = f->GetName();
	fileSystem->CloseFile(f);
	fileSystem->RemoveFile(name.c_str());
	session->MessageBox(MSG_OK, Text("#str_04335"), Text("#str_04336"), true);
	if (!updateFallback.IsEmpty()) {
		OpenOutsideURL(updateFallback.c_str());
	} else {
		common->Printf("no fallback URL\n");
	}
}
