#ifndef NORV_FRAMEWORK_TELVO3SERVERBROWSER_H
#define NORV_FRAMEWORK_TELVO3SERVERBROWSER_H

// The server browser, an ImGui window over the game that lists what the client's scan finds,
// filters and shows it, and joins a server through "connect"; its menu opens the
// create-server and player-setup windows. The dedicated server has the command only, which
// says why nothing opens.

#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxCmdArgs;

// "serverbrowser": opens the browser, closes it while an ImGui window has the focus, and
// otherwise brings it to the front.
void Com_Telvo3ServerBrowser_f(const zxCmdArgs &args);
// Called as the browser's window bit is set or cleared: opening starts a scan.
void Com_OpenCloseTelvo3ServerBrowser(bool open);
// Draws the browser for one ImGui frame.
void Com_DrawTelvo3ServerBrowser();
// The browser menu's other windows: opening loads their state from the variables; each is
// drawn while open and the browser is.
void Com_OpenTelvo3CreateServer();
void Com_OpenTelvo3PlayerSetup();
void Com_DrawTelvo3CreateServer();
void Com_DrawTelvo3PlayerSetup();

struct ImGuiInputTextCallbackData;
// The player name field's filter: no character above 255, at most 40 code points.
int PlayerNameInputTextCallback(ImGuiInputTextCallbackData *data);
// The create-server window's maps: those whose declaration has a non-zero entry under the
// chosen game type.
void RefreshCreateServerMapList();

namespace Telvo3Browser {
// The browser's state a test looks at: the window flags, the selection, the connect dialog's
// address and the filter text, and the time of the last refresh (ImGui seconds).
extern bool showServerBrowserWindow;
extern bool showcreateServerWindow;
extern bool showplayerSetupwindow;
extern double lastMasterServerRefreshTime;
extern int g_selectedServer;
extern char connect_addr[64];
extern char g_filterBuf[128];
// Whether the typed address may go to "connect": host name characters, digits, '.', ':',
// '-' and '_' only.
bool IsConnectAddress(const char *address);
} // namespace Telvo3Browser

struct networkServer_t;
namespace Telvo3Browser {
// The name a server goes by: its si_name, or its address.
const char *ServerName(const networkServer_t &server);
// Whether the filter text occurs in the server's name or map, without regard to case.
bool PassesFilter(const networkServer_t &server);
// si_maxplayers, 0 when missing.
int MaxPlayers(const networkServer_t &server);
// The player setup's data-rate choice (0 24000, 1 32000, 2 16000).
extern int g_playerRateIndex;
// The player setup's name field, UTF-8.
extern char playerNameBuf[128];
// The player setup's models: their numbers, names and portraits, and the one chosen.
extern zxList<int> g_playerModelIndexList;
extern zxList<zxStr> g_playerModelNameList;
extern zxList<zxStr> g_playerModelPortraitList;
extern int g_playerSelectedModelIndex;
// The create-server window's settings and maps (file-system map numbers and names).
extern char g_createServerName[128];
extern int g_createServerGameTypeIndex;
extern zxList<int> g_createServerMapIndexList;
extern zxList<zxStr> g_createServerMapNameList;
extern int g_createServerSelectedMapIndex;
extern int g_createServerMaxPlayers;
extern bool g_createServerTeamDamage;
extern bool g_createServerDedicated;
// "Start Server": the game's variables set, both windows closed, "SpawnServer" queued; nothing
// without a map.
void StartServer();
} // namespace Telvo3Browser

#endif
