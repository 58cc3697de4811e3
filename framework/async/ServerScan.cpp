/*
 * Finds game servers on the LAN or from a list of addresses and shows the answers in a sortable,
 * filtered GUI list. Addresses collect in net_servers; RunFrame asks them a few at a time, with
 * net_info holding the requests still unanswered, and InfoResponse turns each accepted answer into
 * an entry of the list the class itself is. m_sortedServers holds indices into that list, so the
 * two must change together. RunFrame has to be called regularly, as it alone times out requests
 * and finishes a scan. Sorting goes through file-level pointers, so only one scan can sort at a
 * time.
 */
#include "framework/async/ServerScan.h"

#include <cstdio>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/Services.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "gui/UserInterface.h"
#include "zxlib/LangDict.h"

namespace {

zxCVar gui_filter_password("gui_filter_password", "0", CVAR_GUI | CVAR_INTEGER | CVAR_ARCHIVE, "Password filter");
zxCVar gui_filter_players("gui_filter_players", "0", CVAR_GUI | CVAR_INTEGER | CVAR_ARCHIVE, "Players filter");
zxCVar gui_filter_gameType("gui_filter_gameType", "0", CVAR_GUI | CVAR_INTEGER | CVAR_ARCHIVE, "Gametype filter");
zxCVar gui_filter_idle("gui_filter_idle", "0", CVAR_GUI | CVAR_INTEGER | CVAR_ARCHIVE, "Idle servers filter");
zxCVar gui_filter_game("gui_filter_game", "0", CVAR_GUI | CVAR_INTEGER | CVAR_ARCHIVE, "Game filter");

// Position plus one is the value of gui_filter_gameType, 0 meaning no filter: 1 is Deathmatch and
// 5 is CTF. The null entry ends the loop in IsFiltered.
const char *const l_gameTypes[] = { "Deathmatch", "Tourney", "Team DM", "Last Man", "CTF", nullptr };

// The scan whose sort column the comparison reads.
const zxServerScan *l_serverScan = nullptr;
// Its servers' texts of the sort column, by server index, while it sorts by one.
const char *const *l_sortTexts = nullptr;

// The bit of this program's platform in a server's OS mask.
const int OS_MASK_THIS_PLATFORM = 4;

// The server information key that flags anti-cheat protection, and its icon.
const char *const ANTI_CHEAT_KEY = "si_antiCheat";
const char *const ANTI_CHEAT_ICON = "mtr_antiCheatIcon";

// The fields GUIUpdateSelected blanks when nothing is selected; a detail it newly sets belongs
// here too, or the last server's text would stay on screen.
const char *const DETAIL_KEYS[] = { "server_name", "server_map", "browser_levelshot", "server_gameType",
									"server_IP", "server_passworded" };

int Now() {
	return zxAsyncNetwork::client.Milliseconds();
}

bool SameAddress(const netadr_t &a, const netadr_t &b) {
	return a.type == b.type && a.port == b.port && memcmp(a.ip, b.ip, sizeof(a.ip)) == 0;
}

// Mixes the fields SameAddress compares, so equal addresses get equal keys. Different ones may
// collide, which is why IsListed still compares the full address.
int AddressKey(const netadr_t &adr) {
	unsigned int k = static_cast<unsigned int>(adr.type);
	for (const unsigned char b : adr.ip) {
		k = k * 31 + b;
	}
	k = (k ^ adr.port) * 0x9e3779b1u;
	return static_cast<int>(k ^ (k >> 16));
}

} // namespace

zxServerScan::zxServerScan() {
	SetGranularity(16);
	LocalClear();
}

zxServerScan::~zxServerScan() {
	// The GUI manager may be gone at exit; the widget is a plain object.
	delete listGUI;
}

// Resets the scan and the widget but leaves the server entries alone; Clear and SetupLANScan pair
// it with ReleaseServers, since the entries would otherwise outlive their sorted indices.
void zxServerScan::LocalClear() {
	scan_state = IDLE;
	incoming_net = false;
	incoming_useTimeout = false;
	lan_pingtime = -1;
	net_info.Clear();
	net_servers.Clear();
	m_sortedServers.Clear();
	cur_info = 0;
	if (listGUI != nullptr) {
		listGUI->Clear();
	}
}

void zxServerScan::RemoveServer(int index) {
	if (index < 0 || index >= Num()) {
		return;
	}
	zxDict *info = &(*this)[index].serverInfo;
	zxDict::ClearMany(&info, 1);
	RemoveIndex(index);
	// Indices above the removed one move down with the list. Removing server 2 turns the order 3,
	// 2, 0 into 2, 0. The walk runs backwards so that taking out an element does not skip its
	// neighbour.
	for (int i = m_sortedServers.Num() - 1; i >= 0; i--) {
		if (m_sortedServers[i] == index) {
			m_sortedServers.RemoveIndex(i);
		} else if (m_sortedServers[i] > index) {
			m_sortedServers[i]--;
		}
	}
	// The address index is built again at the next look.
	addressHash.Clear();
	addressed = 0;
}

void zxServerScan::Clear() {
	LocalClear();
	ReleaseServers();
	zxList<networkServer_t>::Clear();
}

// The servers' strings go back with one batched free, where dictionary by dictionary each
// string losing its last user would renumber the pool. The emptied entries stay allocated.
void zxServerScan::ReleaseServers() {
	zxList<zxDict *> dicts;
	dicts.Resize(Num() > 0 ? Num() : 1);
	for (int i = 0; i < Num(); i++) {
		dicts.Append(&(*this)[i].serverInfo);
	}
	zxDict::ClearMany(dicts.Ptr(), dicts.Num());
	SetNum(0, false);
	addressHash.Clear();
	addressed = 0;
}

// The servers are indexed by address as they are listed; those appended to the list from
// outside are taken in on the next look-up.
bool zxServerScan::IsListed(const netadr_t &adr) {
	// A list shorter than the indexed part means entries went away behind the index, so it is
	// built again from the start.
	if (addressed > Num()) {
		addressHash.Clear();
		addressed = 0;
	}
	for (; addressed < Num(); addressed++) {
		addressHash.Add(AddressKey((*this)[addressed].adr), addressed);
	}
	for (int i = addressHash.First(AddressKey(adr)); i != -1; i = addressHash.Next(i)) {
		if (SameAddress((*this)[i].adr, adr)) {
			return true;
		}
	}
	return false;
}

void zxServerScan::SetupLANScan() {
	LocalClear();
	// A new scan usually lists as many servers as the last: their storage is kept.
	ReleaseServers();
	GUIUpdateSelected();
	// InfoResponse drops answers with another challenge, so late ones to an earlier scan cannot
	// enter this list.
	challenge++;
	scan_state = LAN_SCAN;
	lan_pingtime = Now();
	common->DPrintf("SetupLANScan with challenge %d\n", challenge);
}

void zxServerScan::EmitGetInfo(netadr_t &serv) {
	zxAsyncNetwork::client.GetServerInfo(serv);
}

// Expects cur_info to be below net_servers.Num(), which both callers check. The pending entry maps
// the address text to the index in net_servers, as text that RunFrame and InfoResponse turn back
// with atoi; the send time is kept for the ping and the timeout.
void zxServerScan::SendNextRequest() {
	inServer_t &next = net_servers[cur_info];
	EmitGetInfo(next.adr);
	next.time = Now();
	net_info.Set(Sys_NetAdrToString(next.adr), va("%i", cur_info));
	cur_info++;
}

void zxServerScan::NetScan() {
	zxAsyncClient &client = zxAsyncNetwork::client;
	// With no port yet the scan is put off: RunFrame calls NetScan again after 1000 ms, and the
	// wait repeats if the port is still not ready. The addresses gathered so far are kept.
	if (!client.IsPortInitialized()) {
		client.InitPort();
		scan_state = WAIT_ON_INIT;
		endWaitTime = Now() + 1000;
		return;
	}
	challenge++;
	scan_state = NET_SCAN;
	// LocalClear is not used here, because it would also empty net_servers, the very addresses
	// this scan is about to ask.
	ReleaseServers();
	m_sortedServers.Clear();
	cur_info = 0;
	net_info.Clear();
	if (listGUI != nullptr) {
		listGUI->Clear();
	}
	GUIUpdateSelected();
	common->DPrintf("NetScan with challenge %d\n", challenge);
	while (cur_info < net_servers.Num() && cur_info < MAX_PINGREQUESTS) {
		SendNextRequest();
	}
}

// Announces that addresses will follow, which keeps RunFrame from ending the scan while none is
// pending. With timeout set, that wait ends at incoming_lastTime.
void zxServerScan::StartServers(bool timeout) {
	incoming_net = true;
	incoming_useTimeout = timeout;
	incoming_lastTime = Now() + REFRESH_START;
}

bool zxServerScan::WaitsForAddresses() const {
	return (scan_state == NET_SCAN || scan_state == WAIT_ON_INIT) && incoming_net;
}

void zxServerScan::AddServer(int identifier, const char *srv) {
	incoming_net = true;
	// Each address pushes the deadline out again, even one that fails to parse, so the timeout
	// measures the silence since the last arrival and not the length of the whole list.
	incoming_lastTime = Now() + INCOMING_TIMEOUT;
	inServer_t server;
	if (!Sys_StringToNetAdr(srv, &server.adr, false)) {
		common->DPrintf("zxServerScan::AddServer: failed to parse server %s\n", srv);
		return;
	}
	// An address without a port gets the default one.
	if (server.adr.port == 0) {
		server.adr.port = 27719;
	}
	server.identifier = identifier;
	net_servers.Append(server);
}

// No more addresses will come. Requests may still be open; RunFrame ends the scan once they are
// answered or timed out, and sorts again then.
void zxServerScan::EndServers() {
	incoming_net = false;
	Sort();
	ApplyFilter();
}

void zxServerScan::RunFrame() {
	const int now = Now();
	if (scan_state == IDLE) {
		return;
	}
	if (scan_state == WAIT_ON_INIT) {
		if (now >= endWaitTime) {
			// The state leaves WAIT_ON_INIT before the retry; NetScan then sets either NET_SCAN or
			// a new wait.
			scan_state = IDLE;
			NetScan();
		}
		return;
	}
	const int limit = now - REPLY_TIMEOUT;
	if (scan_state == LAN_SCAN) {
		// A LAN scan has no list of expected answers, so it simply ends once more than
		// REPLY_TIMEOUT has passed since it began.
		if (lan_pingtime < limit) {
			common->Printf("Scanned for servers on the LAN\n");
			scan_state = IDLE;
		}
		return;
	}
	if (scan_state != NET_SCAN) {
		return;
	}
	// The index does not advance after a deletion, as the next pair then takes the deleted one's
	// place.
	for (int i = 0; i < net_info.GetNumKeyVals();) {
		const zxKeyValue *kv = net_info.GetKeyVal(i);
		const int index = atoi(kv->GetValue().c_str());
		if (index >= 0 && index < net_servers.Num() && net_servers[index].time < limit) {
			common->DPrintf("timeout %s\n", kv->GetKey().c_str());
			net_info.Delete(kv->GetKey().c_str());
			continue;
		}
		i++;
	}
	// Answers and timeouts free places among the MAX_PINGREQUESTS pending requests, and this loop
	// fills them with the next addresses.
	while (cur_info < net_servers.Num() && net_info.GetNumKeyVals() < MAX_PINGREQUESTS) {
		SendNextRequest();
	}
	// Tested after the loop above: nothing pending at this point means every known address has
	// been asked, so only addresses still to come can keep the scan open.
	if (net_info.GetNumKeyVals() == 0 && (!incoming_net || (incoming_useTimeout && now > incoming_lastTime))) {
		incoming_net = false;
		Sort();
		ApplyFilter();
		common->Printf("Scanned %d servers.\n", cur_info);
		scan_state = IDLE;
	}
}

int zxServerScan::InfoResponse(networkServer_t &server) {
	if (scan_state == IDLE) {
		return 0;
	}
	if (server.challenge != challenge) {
		common->DPrintf("zxServerScan::InfoResponse - ignoring response from %s, wrong challenge %d.",
						Sys_NetAdrToString(server.adr), server.challenge);
		return 0;
	}
	if (scan_state == NET_SCAN) {
		const char *address = Sys_NetAdrToString(server.adr);
		const zxKeyValue *kv = net_info.FindKey(address);
		if (kv == nullptr) {
			common->DPrintf("zxServerScan::InfoResponse NET_SCAN: reply from unknown %s\n", address);
			return 0;
		}
		const int index = atoi(kv->GetValue().c_str());
		// Taken out at once, so that a second answer from the same address counts as unknown and
		// no server is listed twice for one request.
		net_info.Delete(address);
		if (index < 0 || index >= net_servers.Num()) {
			return 0;
		}
		// Measured from this server's own request, while a LAN answer below is measured from the
		// start of the scan, the one time all of them share.
		server.ping = Now() - net_servers[index].time;
		server.identifier = net_servers[index].identifier;
	} else {
		server.ping = Now() - lan_pingtime;
		server.identifier = 0;
		if (IsListed(server.adr)) {
			common->DPrintf("zxServerScan::InfoResponse LAN_SCAN: duplicate server %s\n",
							Sys_NetAdrToString(server.adr));
			return 1;
		}
	}

	// The readable map name is settled once, on arrival, and stored as si_mapName for the rows,
	// the details and the sorting. Without a declaration for the map its raw name is used.
	const char *map = server.serverInfo.GetString("si_map");
	const zxDeclEntityDef *mapDef =
		declManager != nullptr && declManager->GetNumDeclTypes() > DECL_MAPDEF && map[0] != '\0'
			? static_cast<const zxDeclEntityDef *>(declManager->FindType(DECL_MAPDEF, map, false))
			: nullptr;
	if (mapDef != nullptr) {
		const zxLangDict *lang = common->GetLanguageDict();
		const char *name = mapDef->dict.GetString("name", map);
		server.serverInfo.Set("si_mapName", lang != nullptr ? lang->GetString(name) : name);
	} else {
		server.serverInfo.Set("si_mapName", map);
	}

	// Full at 16 entries it grows to 32, at 64 to 96.
	if (Num() == NumAllocated()) {
		// by half its size: a fixed step would move the big entries every few answers
		Resize(Num() + (Num() / 2 > 16 ? Num() / 2 : 16));
	}
	const int index = Append(server);
	// Goes to the end whatever the sort column; the order is put right by the next Sort, and the
	// rows by ApplyFilter.
	m_sortedServers.Append(index);
	if (listGUI != nullptr && listGUI->IsConfigured() && !IsFiltered(server)) {
		GUIAdd(index, server);
	}
	// The selected row may already carry this index, in which case the details on screen have to
	// be filled from the new entry.
	if (listGUI != nullptr && listGUI->GetSelection(nullptr, 0) == index) {
		GUIUpdateSelected();
	}
	return index;
}

// Going idle also forgets pending requests, addresses and the sorted order; the server entries
// themselves stay. Other states are only stored.
void zxServerScan::SetState(scan_state_t state) {
	scan_state = state;
	if (state == IDLE) {
		incoming_net = false;
		incoming_useTimeout = false;
		net_servers.Clear();
		net_info.Clear();
		m_sortedServers.Clear();
		cur_info = 0;
	}
}

// A key is looked up only when its filter is on.
bool zxServerScan::IsFiltered(const networkServer_t &server) {
	if ((server.OSMask & OS_MASK_THIS_PLATFORM) == 0) {
		return true;
	}
	const zxDict &info = server.serverInfo;
	// 1 keeps only servers with a password, 2 only those without.
	const int password = gui_filter_password.GetInteger();
	const zxKeyValue *kv = password == 1 || password == 2 ? info.FindKey("si_usePass") : nullptr;
	if (kv != nullptr) {
		const bool usesNoPassword = kv->GetValue()[0] == '0';
		if ((password == 1 && usesNoPassword) || (password == 2 && !usesNoPassword)) {
			return true;
		}
	}
	// 1 hides full servers, 2 hides full and empty ones.
	const int players = gui_filter_players.GetInteger();
	kv = players == 1 || players == 2 ? info.FindKey("si_maxPlayers") : nullptr;
	if (kv != nullptr) {
		const int maxPlayers = atoi(kv->GetValue().c_str());
		if ((players == 1 && server.clients == maxPlayers) ||
			(players == 2 && (server.clients == 0 || server.clients == maxPlayers))) {
			return true;
		}
	}
	const int gameType = gui_filter_gameType.GetInteger();
	kv = gameType != 0 ? info.FindKey("si_gameType") : nullptr;
	if (kv != nullptr) {
		// A game type that is not in the table matches no entry and so stays visible under every
		// setting.
		for (int k = 0; l_gameTypes[k] != nullptr; k++) {
			if (zxStr::Icmp(l_gameTypes[k], kv->GetValue().c_str()) == 0) {
				if (k + 1 != gameType) {
					return true;
				}
				break;
			}
		}
	}
	// Here 0 is the setting that hides: idle servers show only when the variable is not 0.
	kv = gui_filter_idle.GetInteger() == 0 ? info.FindKey("si_idleServer") : nullptr;
	if (kv != nullptr && kv->GetValue().Icmp("1") == 0) {
		return true;
	}
	kv = gui_filter_game.GetInteger() == 1 ? info.FindKey("fs_game") : nullptr;
	if (kv != nullptr && kv->GetValue()[0] != '\0') {
		return true;
	}
	return false;
}

zxStr zxServerScan::RowText(const networkServer_t &server) {
	zxStr row;
	RowText(server, row);
	return row;
}

// Tab-separated columns in the order name, anti-cheat icon, game icon, players, ping, game type,
// map. With 3 of 8 players and a ping of 45 the middle reads 3/8, tab, 45; a negative ping shows
// as na. The list widget's columns have to match this order.
void zxServerScan::RowText(const networkServer_t &server, zxStr &row) {
	const zxDict &info = server.serverInfo;
	const char *const columns[] = {
		info.GetString("si_name", "Norv Server"),
		info.GetString(ANTI_CHEAT_KEY)[0] == '1' ? ANTI_CHEAT_ICON : "",
		info.GetString("fs_game")[0] != '\0' ? "mtr_modIcon" : "mtr_norvIcon",
		info.GetString("si_gametype"),
		info.GetString("si_mapName"),
	};
	// Room for the texts, the two numbers and the tabs: the row is allocated once.
	int length = 64;
	for (const char *column : columns) {
		length += static_cast<int>(strlen(column));
	}
	row.Empty();
	row.EnsureAlloced(length, false);
	row += columns[0];
	row += '\t';
	row += columns[1];
	row += '\t';
	row += columns[2];
	row += '\t';
	row += server.clients;
	row += '/';
	row += info.GetInt("si_maxPlayers");
	row += '\t';
	if (server.ping < 0) {
		row += "na";
	} else {
		row += server.ping;
	}
	row += '\t';
	row += columns[3];
	row += '\t';
	row += columns[4];
	row += '\t';
}

// The row's id is the server's index, which GUIUpdateSelected gets back from GetSelection. Callers
// make sure listGUI is set.
void zxServerScan::GUIAdd(int index, const networkServer_t &server) {
	RowText(server, rowText);
	listGUI->Add(index, rowText);
}

void zxServerScan::GUIUpdateSelected() {
	if (m_pGUI == nullptr) {
		return;
	}
	const int selected = listGUI != nullptr ? listGUI->GetSelection(nullptr, 0) : -1;
	if (selected < 0 || selected >= Num()) {
		for (const char *key : DETAIL_KEYS) {
			m_pGUI->SetStateString(key, "");
		}
		for (int i = 1; i <= 8; i++) {
			m_pGUI->SetStateString(va("player%i", i), "");
		}
		return;
	}
	const networkServer_t &server = (*this)[selected];
	const zxDict &info = server.serverInfo;
	m_pGUI->SetStateString("server_name", info.GetString("si_name"));
	// All eight player fields are written each time, the unused ones with an empty text, so no
	// names remain from a server selected before.
	for (int i = 0; i < 8; i++) {
		m_pGUI->SetStateString(va("player%i", i + 1), i < server.clients ? server.nickname[i] : "");
	}
	m_pGUI->SetStateString("server_map", info.GetString("si_mapName"));
	char levelshot[1024] = "";
	if (fileSystem != nullptr) {
		fileSystem->FindMapScreenshot(info.GetString("si_map"), levelshot, sizeof(levelshot));
	}
	m_pGUI->SetStateString("browser_levelshot", levelshot);
	m_pGUI->SetStateString("server_gameType", info.GetString("si_gameType"));
	m_pGUI->SetStateString("server_IP", Sys_NetAdrToString(server.adr));
	m_pGUI->SetStateString("server_passworded", info.GetInt("si_usePass", "0") != 0 ? "PASSWORD REQUIRED" : "");
}

// Rebuilds every row from m_sortedServers, so it is needed after any change of order, direction or
// filter.
void zxServerScan::ApplyFilter() {
	if (listGUI == nullptr) {
		return;
	}
	listGUI->SetStateChanges(false);
	listGUI->Clear();
	const int count = m_sortedServers.Num();
	for (int n = 0; n < count; n++) {
		// The stored order is ascending; descending only walks it from the end. Stored 2, 0, 1 is
		// then listed as 1, 0, 2.
		const int index = m_sortedServers[m_sortAscending ? n : count - 1 - n];
		if (index >= 0 && index < Num() && !IsFiltered((*this)[index])) {
			GUIAdd(index, (*this)[index]);
		}
	}
	GUIUpdateSelected();
	listGUI->SetStateChanges(true);
}

// Usable only from within Sort, which sets the two file-level pointers it reads. The arguments
// point to server indices, not to servers.
int zxServerScan::Cmp(const int *a, const int *b) {
	const networkServer_t &s1 = (*l_serverScan)[*a];
	const networkServer_t &s2 = (*l_serverScan)[*b];
	switch (l_serverScan->m_sort) {
	case SORT_PING:
		return s1.ping < s2.ping ? -1 : (s1.ping > s2.ping ? 1 : 0);
	case SORT_SERVERNAME:
		// Case-sensitive on purpose: Sort has already folded the names to lower case, while the
		// other text columns are compared as they come.
		return zxStr::Cmp(l_sortTexts[*a], l_sortTexts[*b]);
	case SORT_PLAYERS:
		return s1.clients < s2.clients ? -1 : (s1.clients > s2.clients ? 1 : 0);
	case SORT_GAMETYPE:
	case SORT_MAP:
	case SORT_GAME:
		return zxStr::Icmp(l_sortTexts[*a], l_sortTexts[*b]);
	}
	return 0;
}

void zxServerScan::Sort() {
	// Indexed by m_sort, so the order must follow serverSort_t. A null entry marks a column
	// compared by number, for which no texts are made and Cmp reads none.
	static const char *const sortKeys[] = { nullptr, "si_name", nullptr, "si_gameType", "si_mapName", "fs_game" };
	const char *key = m_sort >= 0 && m_sort < static_cast<int>(sizeof(sortKeys) / sizeof(sortKeys[0]))
						  ? sortKeys[m_sort]
						  : nullptr;
	// The compared texts are looked up once per server, not twice per comparison; names are
	// compared as IcmpNoColor compares them, on their folded texts without colour escapes,
	// which are made once per server.
	zxList<const char *> texts;
	zxList<char> plain;
	if (key != nullptr) {
		texts.SetNum(Num());
		for (int i = 0; i < Num(); i++) {
			texts[i] = (*this)[i].serverInfo.GetString(key);
		}
	}
	if (m_sort == SORT_SERVERNAME) {
		int length = 0;
		for (int i = 0; i < Num(); i++) {
			length += static_cast<int>(strlen(texts[i])) + 1;
		}
		// Sized in full before any pointer into it is taken, as growing it later could move the
		// texts. Folding only drops or replaces characters, so the original lengths plus
		// terminators are enough.
		plain.SetNum(length);
		int at = 0;
		for (int i = 0; i < Num(); i++) {
			const char *s = texts[i];
			texts[i] = &plain[at];
			for (;;) {
				while (zxStr::IsColor(s)) {
					s += 2;
				}
				const char c = *s++;
				plain[at++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
				if (c == '\0') {
					break;
				}
			}
		}
	}
	l_serverScan = this;
	l_sortTexts = texts.Ptr();
	m_sortedServers.Sort(Cmp);
	// The texts belong to this call's local lists and the dictionaries, so the pointer must not
	// outlast the sort.
	l_sortTexts = nullptr;
}

void zxServerScan::SetSorting(serverSort_t sort) {
	l_serverScan = this;
	// Choosing the current column again only flips the direction; the stored order stays valid and
	// needs no new sort.
	if (sort == m_sort) {
		m_sortAscending = !m_sortAscending;
	} else {
		m_sort = sort;
		m_sortAscending = true;
		Sort();
	}
	ApplyFilter();
}

// May be called again for another GUI: the widget is allocated once and then only configured anew.
void zxServerScan::GUIConfig(zxUserInterface *pGUI, const char *name) {
	m_pGUI = pGUI;
	if (listGUI == nullptr && uiManager != nullptr) {
		listGUI = uiManager->AllocListGUI();
	}
	if (listGUI != nullptr) {
		listGUI->Config(pGUI, name);
	}
}

bool zxServerScan::GetBestPing(networkServer_t &serv) {
	if (Num() == 0) {
		return false;
	}
	int best = 0;
	for (int i = 1; i < Num(); i++) {
		// Strictly less, so among equal pings the server listed first wins. With an empty list
		// serv is left untouched.
		if ((*this)[i].ping < (*this)[best].ping) {
			best = i;
		}
	}
	serv = (*this)[best];
	return true;
}

void zxServerScan::Shutdown() {
	// With m_pGUI null GUIUpdateSelected returns at once, so nothing is written to a GUI that is
	// going away.
	m_pGUI = nullptr;
	if (listGUI != nullptr) {
		listGUI->Config(nullptr, "");
		if (uiManager != nullptr) {
			uiManager->FreeListGUI(listGUI);
		}
		// Cleared so that the destructor does not delete the widget a second time and a later
		// GUIConfig allocates a new one.
		listGUI = nullptr;
	}
}
