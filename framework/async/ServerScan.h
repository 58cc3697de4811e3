#ifndef NORV_FRAMEWORK_ASYNC_SERVERSCAN_H
#define NORV_FRAMEWORK_ASYNC_SERVERSCAN_H

// The client's server scan: LAN broadcasts or a master's address list worked through at most
// 32 information requests at a time, the answers kept in arrival order, an index of them in
// the chosen sort order, the browser filters, and the main menu's list and details.

#include "sys/Net.h"
#include "zxlib/Dict.h"
#include "zxlib/containers/List.h"

class zxUserInterface;
class zxListGUI;

enum serverSort_t {
	SORT_PING = 0,
	SORT_SERVERNAME = 1,
	SORT_PLAYERS = 2,
	SORT_GAMETYPE = 3,
	SORT_MAP = 4,
	SORT_GAME = 5
};

// One answering server.
struct networkServer_t {
	netadr_t adr = {};
	zxDict serverInfo;
	int ping = 0;
	int identifier = 0;
	int clients = 0;
	char nickname[32][32] = {};
	short pings[32] = {};
	int rate[32] = {};
	int OSMask = 0;
	int challenge = 0;
};

// One address of an internet scan.
struct inServer_t {
	netadr_t adr = {};
	int identifier = 0;
	int time = 0;
};

enum scan_state_t {
	IDLE = 0,
	WAIT_ON_INIT = 1,
	LAN_SCAN = 2,
	NET_SCAN = 3
};

class zxServerScan : public zxList<networkServer_t> {
public:
	static const int MAX_PINGREQUESTS = 32;
	static const int REPLY_TIMEOUT = 999;
	static const int INCOMING_TIMEOUT = 1500;
	static const int REFRESH_START = 10000;

	zxServerScan();
	~zxServerScan();
	zxServerScan(const zxServerScan &) = delete;
	zxServerScan &operator=(const zxServerScan &) = delete;

	void SetupLANScan();
	void NetScan();
	void StartServers(bool timeout);
	void AddServer(int identifier, const char *srv);
	// The server's index in the list; 1 for a repeated LAN answer; 0 when dropped.
	int InfoResponse(networkServer_t &server);
	void RunFrame();
	int GetChallenge() const { return challenge; }
	void EmitGetInfo(netadr_t &serv);
	void EndServers();
	void Clear();
	// Takes one server out of the list (later ones move down) and out of the sorted index.
	void RemoveServer(int index);
	void SetState(scan_state_t state);
	scan_state_t GetState() const { return scan_state; }
	// True while an internet scan takes addresses from the master.
	bool WaitsForAddresses() const;
	void SetSorting(serverSort_t sort);
	serverSort_t GetSorting() const { return m_sort; }
	bool IsSortAscending() const { return m_sortAscending; }
	// The server list's indices in the order the list shows them before filtering.
	const zxList<int> &SortedServers() const { return m_sortedServers; }
	void ApplyFilter();
	void GUIConfig(zxUserInterface *pGUI, const char *name);
	void GUIUpdateSelected();
	bool GetBestPing(networkServer_t &serv);
	void Shutdown();

	// The row of the list widget for a server: seven tab-ended columns.
	static zxStr RowText(const networkServer_t &server);
	// The same into row, whose storage serves the next row too.
	static void RowText(const networkServer_t &server, zxStr &row);
	// True when the browser filters hide the server.
	static bool IsFiltered(const networkServer_t &server);

private:
	void LocalClear();
	void ReleaseServers();
	bool IsListed(const netadr_t &adr);
	void SendNextRequest();
	void Sort();
	void GUIAdd(int index, const networkServer_t &server);
	static int Cmp(const int *a, const int *b);

	scan_state_t scan_state = IDLE;
	bool incoming_net = false;
	bool incoming_useTimeout = false;
	int incoming_lastTime = 0;
	int lan_pingtime = -1;
	zxDict net_info;
	zxList<inServer_t> net_servers;
	int cur_info = 0;
	zxUserInterface *m_pGUI = nullptr;
	zxListGUI *listGUI = nullptr;
	serverSort_t m_sort = SORT_PING;
	bool m_sortAscending = true;
	zxList<int> m_sortedServers;
	int challenge = 0;
	int endWaitTime = 0;
	// The listed servers by address, the first `addressed` of them.
	zxHashIndex addressHash{ 1024, 16 };
	int addressed = 0;
	// The row being made for the list widget.
	zxStr rowText;
};

#endif
