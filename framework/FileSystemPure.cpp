// The file system's answers to pure servers (which archives a client may use, in which
// order), the add-on archives and their descriptions, and the search for the game module.

#include <cstdio>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclEntityDef.h"
#include "framework/FileSystemLocal.h"
#include "framework/StandIns.h"
#include "sys/Sys.h"
#include "zxlib/Heap.h"
#include "zxlib/Lexer.h"
#include "zxlib/hashing/MD4.h"

// Decides which archives take part in a pure session and where the game library is loaded from.
// GetPackStatus classes each archive, UpdatePureServerChecksums turns the classes into serverPaks
// in search order, and SetPureServerChecksums reconciles that list with the one a server sent. A
// non-empty serverPaks is the sign of pure mode: FileIsInPAK and FindDLL both narrow their search
// by it. gamePakChecksum links the halves, since the value SetPureServerChecksums adopts is the
// one FindDLL later looks for. The add-on code reads the descriptions, marks the archives they
// depend on and lists their maps after the declared ones.
static const int NUM_OS = 6; // operating-system numbers of "binary.conf"
// The slot of gamePakForOS that UpdateGamePakChecksums requires to be filled before it can
// succeed.
static const int LOCAL_OS = 2;
// Must equal the size of the dllPath array that FindDLL takes, because it bounds the copy into
// that array.
static const int MAX_DLL_PATH = 4096;
static const char *const GAME_MODULE = "gamex86_64";

static int FS_Debug() {
	return cvarSystem->GetCVarInteger("fs_debug");
}

// [SECTION] Pure status

// Files a pure server never checks: an archive made only of these may always be used.
struct pureExclusion_t {
	int nameLen;
	int extLen;
	const char *name;
	const char *ext;
	bool (*func)(const pureExclusion_t &excl, int l, const zxStr &name);
};

// The comparison is strict, so a name that is nothing but the extension does not match. For
// "a.gui" the length 5 exceeds 4 and the tail starts at offset 1. With "/" or "\\" as the
// extension, the rule accepts folder entries.
static bool excludeExtension(const pureExclusion_t &excl, int l, const zxStr &name) {
	return l > excl.extLen && zxStr::Icmp(name.c_str() + l - excl.extLen, excl.ext) == 0;
}

static bool excludeFullName(const pureExclusion_t &excl, int l, const zxStr &name) {
	return l == excl.nameLen && name.Icmp(excl.name) == 0;
}

// Only the prefix length is checked before stepping back by extLen, so a row's extension may be at
// most one character longer than its prefix. The shortest prefix here, "fonts", has 5 characters
// against 4 for ".tga", which keeps the offset inside the name.
static bool excludePathPrefixAndExtension(const pureExclusion_t &excl, int l, const zxStr &name) {
	return l > excl.nameLen && zxStr::Icmp(name.c_str() + l - excl.extLen, excl.ext) == 0 &&
		   name.IcmpnPath(excl.name, excl.nameLen) == 0;
}

// Both loops over this table stop at the row whose func is null, so that row must stay last and
// every other row needs a func. A row must also fill the fields its func reads: ext, name or both.
static pureExclusion_t pureExclusions[] = {
	{ 0, 0, nullptr, "/", excludeExtension },
	{ 0, 0, nullptr, "\\", excludeExtension },
	{ 0, 0, nullptr, ".pda", excludeExtension },
	{ 0, 0, nullptr, ".gui", excludeExtension },
	{ 0, 0, nullptr, ".pd", excludeExtension },
	{ 0, 0, nullptr, ".lang", excludeExtension },
	{ 0, 0, "sound/VO", ".ogg", excludePathPrefixAndExtension },
	{ 0, 0, "sound/VO", ".wav", excludePathPrefixAndExtension },
	{ 0, 0, "sound/speech/intro_welcome.ogg", nullptr, excludeFullName },
	{ 0, 0, "sound/weapons/pistol/fire_empty.wav", nullptr, excludeFullName },
	{ 0, 0, "sound/vocals", ".ogg", excludePathPrefixAndExtension },
	{ 0, 0, "sound/vocals", ".wav", excludePathPrefixAndExtension },
	{ 0, 0, "sound/feedback", ".ogg", excludePathPrefixAndExtension },
	{ 0, 0, "sound/feedback", ".wav", excludePathPrefixAndExtension },
	{ 0, 0, "guis/assets/mainmenu/backdrop.tga", nullptr, excludeFullName },
	{ 0, 0, "sound/levels/menu_ambience.ogg", nullptr, excludeFullName },
	{ 0, 0, "textures/bigchars.tga", nullptr, excludeFullName },
	{ 0, 0, "dds/textures/bigchars.dds", nullptr, excludeFullName },
	{ 0, 0, "fonts", ".tga", excludePathPrefixAndExtension },
	{ 0, 0, "dds/fonts", ".dds", excludePathPrefixAndExtension },
	{ 0, 0, "default.cfg", nullptr, excludeFullName },
	{ 0, 0, "fonts", ".dat", excludePathPrefixAndExtension },
	{ 0, 0, "guis/temp.guied", nullptr, excludeFullName },
	{ 0, 0, nullptr, nullptr, nullptr },
};

// Sets the lengths once, before the table is first used.
static struct zxInitExclusions {
	// Until this runs all lengths are 0 and no rule matches a named file, so no archive with files
	// would count as exempt. Rows may leave name or ext null, which strlen cannot take, hence the
	// tests.
	zxInitExclusions() {
		for (pureExclusion_t *e = pureExclusions; e->func; e++) {
			e->nameLen = e->name ? static_cast<int>(strlen(e->name)) : 0;
			e->extLen = e->ext ? static_cast<int>(strlen(e->ext)) : 0;
		}
	}
} initExclusions;

static bool FS_PureExempt(const zxStr &name) {
	for (const pureExclusion_t *e = pureExclusions; e->func; e++) {
		if (e->func(*e, name.Length(), name)) {
			return true;
		}
	}
	return false;
}

// The answer is worked out once and kept in pak->pureStatus. One file outside the exclusion table
// is enough to make the archive matter; an archive with no files at all ends as PURE_NEVER.
pureStatus_t zxFileSystemLocal::GetPackStatus(pack_t *pak) {
	if (pak->pureStatus != PURE_UNKNOWN) {
		return pak->pureStatus;
	}
	bool exempt = true;
	// The break below leaves only the chain of one bucket, so the outer condition tests exempt as
	// well to end the whole scan.
	for (int i = 0; i < FILE_HASH_SIZE && exempt; i++) {
		for (const fileInPack_t *e = pak->hashTable[i]; e; e = e->next) {
			if (!FS_PureExempt(e->name)) {
				common->DPrintf("pak '%s' candidate for pure: '%s'\n", pak->pakFilename.c_str(), e->name.c_str());
				exempt = false;
				break;
			}
		}
	}
	if (exempt) {
		pak->pureStatus = PURE_NEVER;
	} else {
		// The exemption is tested first, so a "pak" name does not help an archive of exempt files.
		// Otherwise the bare file name decides, ignoring case: base/pak001.pk4 gives PURE_ALWAYS,
		// base/mymap.pk4 gives PURE_NEUTRAL.
		zxStr name = pak->pakFilename;
		name.StripPath();
		pak->pureStatus = name.IcmpPrefix("pak") == 0 ? PURE_ALWAYS : PURE_NEUTRAL;
	}
	return pak->pureStatus;
}

// [SECTION] Pure lists

pack_t *zxFileSystemLocal::GetPackForChecksum(int checksum, bool searchAddons) {
	// Search paths that are plain folders have no pack and are passed over. If two archives share
	// a checksum, the earlier one in search order is returned, and searched archives come before
	// those on the add-on list.
	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (sp->pack && sp->pack->checksum == checksum) {
			return sp->pack;
		}
	}
	if (searchAddons) {
		// Entries of addonPaks are read without a null test, so each must hold a pack.
		for (searchpath_t *sp = addonPaks; sp; sp = sp->next) {
			if (sp->pack->checksum == checksum) {
				return sp->pack;
			}
		}
	}
	return nullptr;
}

// Rebuilds the list from nothing, keeping search order, which is the order SetPureServerChecksums
// compares by.
void zxFileSystemLocal::UpdatePureServerChecksums() {
	serverPaks.Clear();
	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (!sp->pack) {
			continue;
		}
		const pureStatus_t status = GetPackStatus(sp->pack);
		// A neutral archive enters the list only once something has marked it referenced, as
		// FindPakForFileChecksum does on request. The result therefore depends on what was used
		// before this call.
		if (status == PURE_NEVER || (status == PURE_NEUTRAL && !sp->pack->referenced)) {
			continue;
		}
		serverPaks.Append(sp->pack);
		// The list travels as at most MAX_PURE_PAKS - 1 checksums and a terminating 0.
		if (serverPaks.Num() >= MAX_PURE_PAKS) {
			common->FatalError("MAX_PURE_PAKS ( %d ) exceeded\n", MAX_PURE_PAKS);
		}
	}
	if (FS_Debug()) {
		zxStr checksums;
		for (int i = 0; i < serverPaks.Num(); i++) {
			checksums += va("%x ", serverPaks[i]->checksum);
		}
		common->Printf("set pure list - %d paks ( %s)\n", serverPaks.Num(), checksums.c_str());
	}
}

// Writes up to MAX_PURE_PAKS - 1 checksums and then a 0, so the caller's array must have the full
// MAX_PURE_PAKS slots. An empty list gives just the 0.
void zxFileSystemLocal::GetPureServerChecksums(int checksums[MAX_PURE_PAKS], int OS, int *gamePakChecksum) {
	int i = 0;
	for (; i < serverPaks.Num() && i < MAX_PURE_PAKS - 1; i++) {
		checksums[i] = serverPaks[i]->checksum;
	}
	checksums[i] = 0;
	// A negative OS asks for the game archive in use here, read through this-> because the
	// parameter hides the member. OS 2 reads slot 2 of the table, while 6 or more gives 0.
	if (gamePakChecksum) {
		// An operating-system number from the network is only an index when it is one.
		if (OS >= 0) {
			*gamePakChecksum = OS < NUM_OS ? gamePakForOS[OS] : 0;
		} else {
			*gamePakChecksum = this->gamePakChecksum;
		}
	}
}

// Walks the server's list with i as the position in the local one. Archives ahead of the first
// match may still be put in front; after it, any difference means the search order is wrong and a
// restart is needed. With local B C and server A B C, A is inserted at 0 and the lists agree. With
// local A C, B cannot go between them, so the answer is PURE_RESTART if the game code agrees and
// nothing is missing.
fsPureReply_t zxFileSystemLocal::SetPureServerChecksums(const int pureChecksums[MAX_PURE_PAKS],
														int serverGamePakChecksum, int missingChecksums[MAX_PURE_PAKS],
														int *missingGamePakChecksum) {
	char dllName[MAX_OSPATH];
	sys->DLL_GetFileName(GAME_MODULE, dllName, sizeof(dllName));
	const int dllHash = HashFileName(dllName);
	// Both outputs are emptied before the first return, so a caller can read them whatever the
	// reply.
	missingChecksums[0] = 0;
	*missingGamePakChecksum = 0;

	// An empty list means the server is not pure, so the local restriction is lifted too.
	if (pureChecksums[0] == 0) {
		ClearPureChecksums();
		return PURE_OK;
	}
	// A list left by an earlier call is reused; only an empty one is built from the current search
	// paths.
	if (!serverPaks.Num()) {
		UpdatePureServerChecksums();
	}

	const bool debug = FS_Debug() != 0;
	int i = 0;
	int numMissing = 0;
	bool ok = true;
	bool insert = true;
	// The array is read no further than its last slot, whether or not it holds the 0.
	for (int p = 0; p < MAX_PURE_PAKS - 1 && pureChecksums[p]; p++) {
		const int checksum = pureChecksums[p];
		if (i < serverPaks.Num() && serverPaks[i]->checksum == checksum) {
			i++;
			insert = false;
			continue;
		}
		// The add-on list is searched too, so an archive that is present but not in use leads to a
		// restart and not to a download.
		pack_t *pak = GetPackForChecksum(checksum, true);
		if (!pak) {
			// Leaves the last slot free for the 0 that is rewritten after each added checksum.
			if (numMissing < MAX_PURE_PAKS - 1) {
				missingChecksums[numMissing++] = checksum;
				missingChecksums[numMissing] = 0;
			}
			ok = false;
			if (debug) {
				common->Printf("checksum not found - 0x%x\n", checksum);
			}
			continue;
		}
		// This and the isNew test only note that a restart is due. The archive still goes through
		// the placement below, so that the positions of the following checksums are judged
		// correctly.
		if (pak->addon && !pak->addon_search) {
			ok = false;
			if (debug) {
				common->Printf("pak %s checksumed 0x%x is on addon list. Restart required.\n",
							   pak->pakFilename.c_str(), pak->checksum);
			}
		}
		if (pak->isNew) {
			ok = false;
			if (debug) {
				common->Printf("pak %s checksumed 0x%x is a newly downloaded file. Restart required.\n",
							   pak->pakFilename.c_str(), pak->checksum);
			}
		}
		// i moves past the inserted archive, which keeps the server's order among several inserted
		// ones and leaves i on the same local archive as before.
		if (insert) {
			serverPaks.Insert(pak, i);
			if (debug) {
				common->Printf("prepend pak %s checksumed 0x%x at index %d\n", pak->pakFilename.c_str(),
							   pak->checksum, i);
			}
			i++;
			continue;
		}
		// i stays where it is, so the next checksum is compared with the same local archive.
		ok = false;
		if (debug) {
			const int at = serverPaks.FindIndex(pak);
			if (at != -1) {
				common->Printf("pak %s checksumed 0x%x is in the pure list at wrong index. Current index is %d, "
							   "found at %d\n",
							   pak->pakFilename.c_str(), pak->checksum, i, at);
			} else {
				common->Printf("pak %s checksumed 0x%x can't be added to pure list because of search order\n",
							   pak->pakFilename.c_str(), pak->checksum);
			}
		}
	}
	// Whatever the walk did not reach is used here but not by the server, which also calls for a
	// restart.
	for (int j = i; j < serverPaks.Num(); j++) {
		ok = false;
		if (debug) {
			common->Printf("pak %s checksumed 0x%x is an extra reference at the end of local pure list\n",
						   serverPaks[j]->pakFilename.c_str(), serverPaks[j]->checksum);
		}
	}

	// Tested ahead of numMissing, so the reply is PURE_NODLL even when missingChecksums has been
	// filled.
	if (serverGamePakChecksum == 0) {
		return PURE_NODLL;
	}
	// With the same game code on both sides only the media counts. Missing archives come first,
	// because restarting would not supply them.
	if (serverGamePakChecksum == gamePakChecksum) {
		if (numMissing) {
			return PURE_MISSING;
		}
		// Files already read from a folder bypassed the archives, so even a matching list needs a
		// restart.
		if (loadedFileFromDir) {
			if (debug) {
				common->Printf("SetPureServerChecksums: there are files loaded from dir\n");
			}
			return PURE_RESTART;
		}
		return ok ? PURE_OK : PURE_RESTART;
	}
	pack_t *gamePak = GetPackForChecksum(serverGamePakChecksum);
	if (!gamePak) {
		*missingGamePakChecksum = serverGamePakChecksum;
		if (debug) {
			common->Printf("missing the game code pak ( 0x%x )\n", serverGamePakChecksum);
		}
		return PURE_MISSING;
	}
	if (numMissing) {
		return PURE_MISSING;
	}
	if (debug) {
		common->Printf("server's game code pak candidate is '%s' ( 0x%x )\n", gamePak->pakFilename.c_str(),
					   gamePak->checksum);
	}
	// The server's archive is adopted only if it holds the library under this platform's file
	// name. FindDLL uses the stored checksum to pick the archive in pure mode, and the restart
	// brings that library into use.
	if (FindInPack(gamePak, dllHash, dllName)) {
		gamePakChecksum = serverGamePakChecksum;
		return PURE_RESTART;
	}
	common->Warning("media is misconfigured. server claims pak '%s' ( 0x%x ) has media for us, but '%s' is not "
					"found\n",
					gamePak->pakFilename.c_str(), gamePak->checksum, dllName);
	return PURE_NODLL;
}

// Records what the restarted file system should use. Each checksum must already belong to a known
// archive, since an unknown one is a fatal error; call this only when nothing is missing any more.
void zxFileSystemLocal::SetRestartChecksums(const int pureChecksums[MAX_PURE_PAKS], int gamePakChecksum) {
	restartChecksums.Clear();
	for (int p = 0; p < MAX_PURE_PAKS - 1 && pureChecksums[p]; p++) {
		const int checksum = pureChecksums[p];
		pack_t *pak = GetPackForChecksum(checksum, true);
		if (!pak) {
			common->FatalError("SetRestartChecksums failed: no pak for checksum 0x%x\n", checksum);
		}
		// The search keeps an add-on from being listed twice when its checksum was requested
		// before.
		if (pak->addon && addonChecksums.FindIndex(checksum) == -1) {
			addonChecksums.Append(checksum);
		}
		restartChecksums.Append(checksum);
	}
	// The parameter hides the member gamePakChecksum, which stays unchanged here; only the value
	// for the restart is stored.
	restartGamePakChecksum = gamePakChecksum;
}

// Emptying the list ends pure mode for FileIsInPAK and FindDLL. gamePakChecksum is left as it was.
void zxFileSystemLocal::ClearPureChecksums() {
	common->DPrintf("Cleared pure server lock\n");
	serverPaks.Clear();
}

bool zxFileSystemLocal::FileIsInPAK(const char *relativePath) {
	if (!searchPaths) {
		common->FatalError("Filesystem call made without initialization\n");
	}
	if (!relativePath) {
		common->FatalError("zxFileSystemLocal::FileIsInPAK: NULL 'relativePath' parameter passed\n");
	}
	// The looked-up path replaces the given one, so the hash and the name comparison both work on
	// the same form. A null result is answered as not found.
	relativePath = FS_LookupPath(relativePath);
	if (!relativePath) {
		return false;
	}
	const int hash = HashFileName(relativePath);
	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (!sp->pack || !sp->pack->hashTable[hash]) {
			continue;
		}
		// In pure mode an archive outside the list is treated as absent, except one of exempt
		// files only, which stays usable.
		if (serverPaks.Num() && GetPackStatus(sp->pack) != PURE_NEVER && serverPaks.FindIndex(sp->pack) == -1) {
			continue;
		}
		if (FindInPack(sp->pack, hash, relativePath)) {
			return true;
		}
	}
	return false;
}

// [SECTION] File checksums and downloads

int zxFileSystemLocal::GetFileChecksum(zxFile *file) {
	// Measures the file by seeking to its end, then reads it whole from the start. The caller
	// keeps the file, but its earlier read position is lost.
	file->Seek(0, FS_SEEK_END);
	const int len = file->Tell();
	file->Seek(0, FS_SEEK_SET);
	// An empty file still gets a one-byte buffer and is hashed over zero bytes, so it has a
	// checksum like any other.
	char *buf = static_cast<char *>(Mem_Alloc(len > 0 ? len : 1));
	if (len > 0 && file->Read(buf, len) != len) {
		Mem_Free(buf);
		common->FatalError("Short read in zxFileSystemLocal::GetFileChecksum()\n");
	}
	const int checksum = static_cast<int>(MD4_BlockChecksum(buf, len > 0 ? len : 0));
	Mem_Free(buf);
	return checksum;
}

// Finds the archive whose copy of the file has exactly these contents. Each candidate of the right
// name is read in full and hashed, which is costly, and the first match in search order wins. The
// pure list is not consulted.
pack_t *zxFileSystemLocal::FindPakForFileChecksum(const char *relativePath, int checksum, bool reference) {
	relativePath = FS_LookupPath(relativePath);
	if (!relativePath) {
		return nullptr;
	}
	const int hash = HashFileName(relativePath);
	const bool debug = FS_Debug() != 0;
	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (!sp->pack) {
			continue;
		}
		pack_t *pak = sp->pack;
		for (fileInPack_t *e = pak->hashTable[hash]; e; e = e->next) {
			if (FilenameCompare(e->name.c_str(), relativePath)) {
				continue;
			}
			zxFile *file = ReadFileFromZip(pak, e, relativePath);
			const int fileChecksum = GetFileChecksum(file);
			delete file;
			if (fileChecksum == checksum) {
				if (debug) {
					common->Printf("found '%s' with checksum 0x%x in pak '%s'\n", relativePath, checksum,
								   pak->pakFilename.c_str());
				}
				// The mark makes a neutral archive eligible at the next UpdatePureServerChecksums.
				if (reference) {
					pak->referenced = true;
				}
				return pak;
			}
			if (debug) {
				common->Printf("'%s' in pak '%s' has != checksum %x\n", relativePath, pak->pakFilename.c_str(),
							   fileChecksum);
			}
		}
	}
	if (debug) {
		common->Printf("no pak file found for '%s' checksumed %x\n", relativePath, checksum);
	}
	return nullptr;
}

// Looks inside the archive only while the answer is unknown. UpdateGamePakChecksums sets the same
// field anew for every searched archive.
void zxFileSystemLocal::BinaryStatus(pack_t *pak) const {
	if (pak->binary == BINARY_UNKNOWN) {
		pak->binary = FindInPack(pak, HashFileName("binary.conf"), "binary.conf") ? BINARY_YES : BINARY_NO;
	}
}

// Returns the archive's length and writes its path relative to the base folder, or returns 0 when
// it may not be offered. path is written only on success.
int zxFileSystemLocal::ValidateDownloadPakForChecksum(int checksum, char path[MAX_OSPATH], bool isBinary) {
	pack_t *pak = GetPackForChecksum(checksum);
	if (!pak) {
		return 0;
	}
	zxStr name = pak->pakFilename;
	name.StripPath();
	if (strncmp(name.c_str(), "pak", 3) == 0) {
		common->DPrintf("%s is not a donwloadable pak\n", pak->pakFilename.c_str());
		return 0;
	}
	BinaryStatus(pak);
	if ((pak->binary == BINARY_YES) != isBinary) {
		common->DPrintf("%s binary flag mismatch\n", pak->pakFilename.c_str());
		return 0;
	}
	// A client loads the library of a game-code archive: native code is never handed out.
	if (pak->binary == BINARY_YES) {
		common->DPrintf("%s holds game code and is not offered for download\n", pak->pakFilename.c_str());
		return 0;
	}
	// The first setting whose folder contains the archive decides the relative path. With a base
	// of /games/x, the archive /games/x/base/my.pk4 becomes base/my.pk4.
	for (const char *setting : { "fs_savepath", "fs_devpath", "fs_basepath", "fs_cdpath" }) {
		zxStr base = cvarSystem->GetCVarString(setting);
		base.StripTrailing('/');
		if (base.IsEmpty() || pak->pakFilename.Icmpn(base.c_str(), base.Length()) != 0) {
			continue;
		}
		// Only a whole folder of the path begins it: /a/b does not begin /a/bc.
		const char *rest = pak->pakFilename.c_str() + base.Length();
		if (*rest != '/' && *rest != '\\') {
			continue;
		}
		zxStr::Copynz(path, rest + 1, MAX_OSPATH);
		return pak->length;
	}
	common->Warning("zxFileSystem::ValidateDownloadPak: failed to extract relative path for %s",
					pak->pakFilename.c_str());
	return 0;
}

// [SECTION] Game-code archives

int zxFileSystemLocal::ParseBinaryConf(const char *buf, int len) {
	// Faulty text warns and ends the scan; it never stops the engine.
	zxLexer src(buf, len, "binary.conf", LEXFL_NOFATALERRORS);
	zxToken token;
	int mask = 0;
	while (src.ReadToken(&token)) {
		// Anything but a whole number from 0 to NUM_OS - 1 is passed over. The text "0 2 9" sets
		// bits 0 and 2 and gives the mask 5.
		if (token.type == TOKEN_NUMBER && (token.subtype & NUMBER_INTEGER)) {
			const int n = token.GetIntValue();
			if (n >= 0 && n < NUM_OS) {
				mask |= 1 << n;
			}
		}
	}
	return mask;
}

// Fills gamePakForOS from the "binary.conf" of each searched archive. It returns false when the
// local system has no archive, or when the running game code comes from another archive and server
// mods are not allowed.
bool zxFileSystemLocal::UpdateGamePakChecksums() {
	memset(gamePakForOS, 0, sizeof(gamePakForOS));
	const int hash = HashFileName("binary.conf");
	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (!sp->pack) {
			continue;
		}
		pack_t *pak = sp->pack;
		pak->binary = BINARY_NO;
		fileInPack_t *conf = FindInPack(pak, hash, "binary.conf");
		if (!conf) {
			continue;
		}
		pak->binary = BINARY_YES;
		zxFile *file = ReadFileFromZip(pak, conf, "binary.conf");
		const int len = file->Length();
		// The extra byte keeps the request above zero for an empty file; the parser gets the count
		// actually read, not the buffer size.
		char *buf = static_cast<char *>(Mem_Alloc(len + 1));
		const int read = len > 0 ? file->Read(buf, len) : 0;
		delete file;
		const int mask = ParseBinaryConf(buf, read > 0 ? read : 0);
		Mem_Free(buf);
		for (int n = 0; n < NUM_OS; n++) {
			// The first archive in search order to name a system keeps the slot, and 0 stands for
			// a free one.
			if ((mask & (1 << n)) && !gamePakForOS[n]) {
				if (FS_Debug()) {
					common->Printf("Adding game pak checksum for OS %d: %s 0x%x\n", n, pak->pakFilename.c_str(),
								   pak->checksum);
				}
				gamePakForOS[n] = pak->checksum;
			}
		}
	}
	if (!gamePakForOS[LOCAL_OS]) {
		common->Warning("No game code pak reference found for the local OS");
		return false;
	}
	// With mods allowed, the comparison with gamePakChecksum is skipped, but the local system
	// still needed an archive above.
	if (net_serverAllowServerMod.GetBool()) {
		return true;
	}
	if (gamePakForOS[LOCAL_OS] != gamePakChecksum) {
		common->Warning("The current game code doesn't match pak files (net_serverAllowServerMod is off)");
		return false;
	}
	return true;
}

int zxFileSystemLocal::GetOSMask() {
	int mask = 0;
	for (int n = 0; n < NUM_OS; n++) {
		if (gamePakForOS[n]) {
			mask |= 1 << n;
		}
	}
	// With no game archive known the mask is -1, which has every bit set, so no system is ruled
	// out. Archives for systems 0 and 2 give 5.
	return mask ? mask : -1;
}

// [SECTION] Add-on descriptions

addonInfo_t *zxFileSystemLocal::ParseAddonDef(const char *buf, int len) {
	// On success the caller receives a new addonInfo_t to own; errors return null and delete what
	// was built so far. The dependencies must come first, because the search for "mapDef" only
	// moves forward.
	zxLexer src(buf, len, "<addon.conf>", DECL_LEXER_FLAGS);
	zxToken token;
	zxToken token2;
	if (!src.SkipUntilString("addonDef")) {
		src.Warning("ParseAddonDef: no addonDef");
		return nullptr;
	}
	if (!src.ReadToken(&token)) {
		src.Warning("Expected {");
		return nullptr;
	}
	addonInfo_t *info = new addonInfo_t;
	for (;;) {
		if (!src.ReadToken(&token)) {
			delete info;
			return nullptr;
		}
		if (token == "}") {
			break;
		}
		if (token.type != TOKEN_STRING) {
			src.Warning("Expected quoted string, but found '%s'", token.c_str());
			delete info;
			return nullptr;
		}
		unsigned int checksum;
		// The checksum may be written with or without the prefix: "0x1a2b" and "1a2b" both give
		// 6699.
		if (sscanf(token.c_str(), "0x%x", &checksum) != 1 && sscanf(token.c_str(), "%x", &checksum) != 1) {
			src.Warning("Could not parse checksum '%s'", token.c_str());
			delete info;
			return nullptr;
		}
		// Values above 0x7fffffff become negative, in the same signed form that GetPackForChecksum
		// compares.
		info->depends.Append(static_cast<int>(checksum));
	}
	while (src.SkipUntilString("mapDef")) {
		if (!src.ReadToken(&token)) {
			src.Warning("Expected map path");
			delete info;
			return nullptr;
		}
		zxDict *dict = new zxDict;
		dict->Set("path", token.c_str());
		info->mapDecls.Append(dict);
		if (!src.ReadToken(&token)) {
			src.Warning("Expected {");
			delete info;
			return nullptr;
		}
		while (src.ReadToken(&token) && token != "}") {
			if (token.type != TOKEN_STRING) {
				src.Warning("Expected quoted string, but found '%s'", token.c_str());
				delete info;
				return nullptr;
			}
			if (!src.ReadToken(&token2)) {
				src.Warning("Unexpected end of file");
				delete info;
				return nullptr;
			}
			// A repeated key is only warned about and the later value is set. "path" is already
			// present from the map's name, so a "path" inside the block triggers this too.
			if (dict->FindKey(token.c_str())) {
				src.Warning("'%s' already defined", token.c_str());
			}
			dict->Set(token.c_str(), token2.c_str());
		}
	}
	return info;
}

// Marks, depth first, the add-ons this one needs as addon_search. It only sets marks and edits
// addonChecksums; no archive moves between the two lists here. Unknown dependencies are reported
// and skipped.
void zxFileSystemLocal::FollowAddonDependencies(pack_t *pak) {
	if (!pak->addon_info) {
		return;
	}
	const zxList<int> &depends = pak->addon_info->depends;
	for (int i = 0; i < depends.Num(); i++) {
		pack_t *dep = GetPackForChecksum(depends[i], true);
		if (!dep) {
			common->Printf("Addon pk4 %s 0x%x depends on unknown pak 0x%x\n", pak->pakFilename.c_str(),
						   pak->checksum, depends[i]);
			continue;
		}
		// An archive already searched is not followed again, so cycles end.
		if (!dep->addon || dep->addon_search) {
			continue;
		}
		// The archive is marked directly below, so a separate request for its checksum is dropped.
		const int index = addonChecksums.FindIndex(dep->checksum);
		if (index != -1) {
			addonChecksums.RemoveIndex(index);
		}
		// Must be set before the recursive call. If A and B need each other, the second visit
		// finds the mark and stops.
		dep->addon_search = true;
		common->Printf("Addon pk4 %s 0x%x depends on pak %s 0x%x, will be searched\n", pak->pakFilename.c_str(),
					   pak->checksum, dep->pakFilename.c_str(), dep->checksum);
		FollowAddonDependencies(dep);
	}
}

// [SECTION] Maps of add-ons

// The map declarations; none before the declaration manager has registered their type.
static int NumMapDecls() {
	return declManager && declManager->GetNumDeclTypes() > DECL_MAPDEF ? declManager->GetNumDecls(DECL_MAPDEF) : 0;
}

// Counts declarations, then maps of searched add-ons, then maps of the others. GetMapDecl numbers
// maps in that same order, so the two must change together for 0 to GetNumMaps() - 1 to stay
// valid.
int zxFileSystemLocal::GetNumMaps() {
	int num = NumMapDecls();
	for (const searchpath_t *list : { searchPaths, addonPaks }) {
		for (const searchpath_t *sp = list; sp; sp = sp->next) {
			if (sp->pack && sp->pack->addon && sp->pack->addon_info) {
				num += sp->pack->addon_info->mapDecls.Num();
			}
		}
	}
	return num;
}

const zxDict *zxFileSystemLocal::GetMapDecl(int idecl) {
	if (idecl < 0) {
		return nullptr;
	}
	const int numDecls = NumMapDecls();
	if (idecl < numDecls) {
		const zxDeclEntityDef *mapDef =
			static_cast<const zxDeclEntityDef *>(declManager->DeclByIndex(DECL_MAPDEF, idecl, true));
		if (!mapDef) {
			common->Error("zxFileSystemLocal::GetMapDecl %d: not found\n", idecl);
		}
		// The result is built in the member mapDict, so a returned pointer shows the new map after
		// the next successful call. Callers that need two maps at once must copy the first.
		mapDict = mapDef->dict;
		mapDict.Set("path", mapDef->GetName());
		return &mapDict;
	}
	// From here idecl counts within the add-ons and shrinks by each archive's number of maps. With
	// 3 declarations and add-ons of 2 and 4 maps, 6 becomes 3, then 1: the second map of the
	// second add-on.
	idecl -= numDecls;
	for (const searchpath_t *list : { searchPaths, addonPaks }) {
		for (const searchpath_t *sp = list; sp; sp = sp->next) {
			if (!sp->pack || !sp->pack->addon || !sp->pack->addon_info) {
				continue;
			}
			const zxList<zxDict *> &maps = sp->pack->addon_info->mapDecls;
			if (idecl < maps.Num()) {
				mapDict = *maps[idecl];
				return &mapDict;
			}
			idecl -= maps.Num();
		}
	}
	return nullptr;
}

// [SECTION] Game module

bool zxFileSystemLocal::IsGameCodeLocation(const char *OSPath) const {
	auto below = [OSPath](const char *setting) {
		zxStr base = cvarSystem->GetCVarString(setting);
		base.StripTrailing('/');
		// The slash after the base makes it match whole folders: /opt/game covers /opt/game/base
		// but not /opt/game2. An empty setting covers nothing; without that test it would match
		// every absolute path.
		return !base.IsEmpty() && strncmp(OSPath, base.c_str(), base.Length()) == 0 && OSPath[base.Length()] == '/';
	};
	if (!below("fs_basepath") && !below("fs_cdpath")) {
		return false;
	}
	// Downloads and user files land below these; one inside the base path still counts.
	return !below("fs_savepath") && !below("fs_devpath") && !below("fs_configpath");
}

// Copies the library out of its archive under the base path and opens the copy there.
zxFile *zxFileSystemLocal::ExtractDLL(zxFile *inPak, const char *dllName) {
	// Takes over inPak and closes it; the caller must close the returned copy. The copy gives the
	// library a path of its own on disk, which a file inside an archive lacks.
	const zxStr target = RelativePathToOSPath(dllName, "fs_basepath");
	CopyFile(inPak, target.c_str());
	CloseFile(inPak);
	zxFile *copy = target.IsEmpty() ? nullptr : OpenExplicitFileRead(target.c_str());
	if (!copy) {
		common->Error("DLL extraction to fs_basepath failed\n");
	}
	return copy;
}

// Writes the library's path to dllPath, or leaves it empty when none is found. Without a pure list
// the order is the executable's folder, then game-code archives, then loose files in installed
// folders, and the first hit ends the search. With updateChecksum set, gameDLLChecksum and
// gamePakChecksum describe the library chosen.
void zxFileSystemLocal::FindDLL(const char *basename, char dllPath[4096], bool updateChecksum) {
	dllPath[0] = '\0';
	char dllName[MAX_OSPATH];
	sys->DLL_GetFileName(basename, dllName, sizeof(dllName));
	const int hash = HashFileName(dllName);
	zxFile *dllFile = nullptr;
	// Clears both checksums after a failed search, so they do not go on describing a library that
	// was not found.
	auto forget = [&]() {
		if (updateChecksum) {
			gameDLLChecksum = 0;
			gamePakChecksum = 0;
		}
	};

	if (serverPaks.Num()) {
		// A pure server decides the game code: only its game archive is searched.
		pack_t *pak = nullptr;
		for (searchpath_t *sp = searchPaths; sp && !pak; sp = sp->next) {
			// A matching checksum is not enough: the archive must also not be newly downloaded and
			// must lie in an installed folder.
			if (sp->pack && sp->pack->checksum == gamePakChecksum && !sp->pack->isNew &&
				IsGameCodeLocation(sp->pack->pakFilename.c_str())) {
				pak = sp->pack;
			}
		}
		if (!pak) {
			common->Warning("FindDLL in pure mode: game pak not found ( 0x%x )\n", gamePakChecksum);
			forget();
			return;
		}
		fileInPack_t *entry = dllName[0] ? FindInPack(pak, hash, dllName) : nullptr;
		if (!entry) {
			forget();
			return;
		}
		common->Printf("found DLL in game pak file: %s\n", pak->pakFilename.c_str());
		dllFile = ExtractDLL(ReadFileFromZip(pak, entry, dllName), dllName);
		gameDLLChecksum = GetFileChecksum(dllFile);
	} else if (dllName[0]) {
		zxStr exe;
		if (Sys_GetPath(PATH_EXE, exe)) {
			exe.StripFilename();
			exe.AppendPath(dllName);
			if (Sys_IsFile(exe.c_str())) {
				dllFile = OpenExplicitFileRead(exe.c_str());
			}
			if (dllFile && updateChecksum) {
				gameDLLChecksum = GetFileChecksum(dllFile);
				// A library beside the executable belongs to no archive, which 0 records.
				gamePakChecksum = 0;
			}
		}
		// Game-code archives: those that hold "binary.conf", installed, not downloaded.
		for (searchpath_t *sp = searchPaths; sp && !dllFile; sp = sp->next) {
			pack_t *pak = sp->pack;
			if (!pak || !pak->hashTable[hash]) {
				continue;
			}
			BinaryStatus(pak);
			if (pak->binary != BINARY_YES || pak->isNew || !IsGameCodeLocation(pak->pakFilename.c_str())) {
				continue;
			}
			fileInPack_t *entry = FindInPack(pak, hash, dllName);
			if (!entry) {
				continue;
			}
			zxFile *inPak = ReadFileFromZip(pak, entry, dllName);
			common->Printf("found DLL in pak file: %s\n", inPak->GetFullPath());
			dllFile = ExtractDLL(inPak, dllName);
			if (updateChecksum) {
				// By now dllFile is the extracted copy, so the checksum is that of the file that
				// will be loaded.
				gameDLLChecksum = GetFileChecksum(dllFile);
				gamePakChecksum = pak->checksum;
			}
		}
		// Loose libraries of the installed folders.
		for (searchpath_t *sp = searchPaths; sp && !dllFile; sp = sp->next) {
			if (!sp->dir) {
				continue;
			}
			zxStr path = BuildOSPath(sp->dir->path.c_str(), sp->dir->gamedir.c_str(), dllName);
			if (path.IsEmpty() || !IsGameCodeLocation(path.c_str()) || !Sys_IsFile(path.c_str())) {
				continue;
			}
			dllFile = OpenExplicitFileRead(path.c_str());
			if (dllFile && updateChecksum) {
				gameDLLChecksum = GetFileChecksum(dllFile);
				// A loose library is tied to an archive holding an identical copy, if there is
				// one, so that its checksum can stand for the game code. Passing false keeps this
				// lookup from marking the archive as referenced.
				const pack_t *pak = FindPakForFileChecksum(dllName, gameDLLChecksum, false);
				gamePakChecksum = pak ? pak->checksum : 0;
			}
		}
		if (!dllFile) {
			forget();
		}
	} else {
		forget();
	}

	if (dllFile) {
		// A path of 4095 characters still fits with its terminator. A longer one is dropped and
		// not cut short, since a shortened path would name another file.
		if (strlen(dllFile->GetFullPath()) < MAX_DLL_PATH) {
			zxStr::Copynz(dllPath, dllFile->GetFullPath(), MAX_DLL_PATH);
		}
		CloseFile(dllFile);
	}
}
