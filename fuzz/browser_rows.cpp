// Scanned servers drawn by the server browser: the input's first byte chooses the selected
// row, the next byte the filter's length and that many bytes its text; then a run of
// records, each a 16-bit little-endian length and that many bytes of an "infoResponse" body
// (after the scan's challenge) from 127.0.0.N:27719, read by the client into a LAN scan.
// One headless ImGui frame then draws the browser with its table, filter and details. Peers'
// names and maps must neither format nor merge rows, and Dear ImGui must not assert.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <imgui.h>

#include "framework/CVarSystem.h"
#include "framework/Session.h"
#include "framework/Telvo3ServerBrowser.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "fuzz/support/FuzzImGui.h"
#include "fuzz/support/FuzzNetClient.h"
#include "tests/support/NullCmdSystem.h"

namespace {

zxSession inertSession;
zxNullCmdSystem inertCommands;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static bool started = false;
	zxAsyncClient &client = zxAsyncNetwork::client;
	if (!started) {
		started = true;
		FuzzStartLoopbackClient(&inertSession);
		FuzzStartImGui(1600, 900);
	}
	if (size < 2 || size > 64 * 1024) {
		return 0;
	}
	zxCmdSystem *const commands = cmdSystem;
	cmdSystem = &inertCommands;

	zxServerScan &scan = client.serverList;
	scan.Clear();
	scan.SetupLANScan();
	const int selection = data[0];
	size_t at = 1;
	const size_t filterLength = data[at] < sizeof(Telvo3Browser::g_filterBuf) ? data[at] : 0;
	at++;
	const size_t taken = filterLength < size - at ? filterLength : size - at;
	memcpy(Telvo3Browser::g_filterBuf, data + at, taken);
	Telvo3Browser::g_filterBuf[taken] = '\0';
	at += taken;

	static byte buffer[CLIENT_MAX_PACKET];
	for (int sender = 2; at + 2 <= size && sender < 250; sender++) {
		const size_t length = data[at] | (data[at + 1] << 8);
		at += 2;
		const size_t body = length < size - at ? length : size - at;
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		msg.WriteString("infoResponse");
		msg.WriteInt(scan.GetChallenge());
		if (body > static_cast<size_t>(msg.GetRemainingSpace())) {
			break;
		}
		msg.WriteData(data + at, static_cast<int>(body));
		at += body;
		netadr_t from = {};
		from.type = NA_IP;
		from.ip[0] = 127;
		from.ip[3] = static_cast<unsigned char>(sender);
		from.port = 27719;
		msg.BeginReading();
		client.ConnectionlessMessage(from, msg);
	}

	Telvo3Browser::showServerBrowserWindow = true;
	Telvo3Browser::g_selectedServer = scan.Num() > 0 ? selection % scan.Num() : -1;
	ImGui::NewFrame();
	Com_DrawTelvo3ServerBrowser();
	ImGui::Render();

	scan.SetState(IDLE);
	// The dictionaries must not outlive the string pool at exit.
	scan.Clear();
	Telvo3Browser::g_selectedServer = -1;
	cmdSystem = commands;
	return 0;
}
