// The file system: the search path over game folders and pk4 archives, reading through it,
// writing below the user's folders, listings over both, and the console commands on them.

#include "framework/FileSystemLocal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include <minizip/unzip.h>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/EventLoop.h"
#include "framework/StandIns.h"
#include "sys/Sys.h"
#include "zxlib/Heap.h"
#include "zxlib/Parser.h"
#include "zxlib/hashing/MD4.h"

// Resolves relative game paths against one linked list of loose folders and opened pk4 archives,
// where the first node that has the file wins. Startup builds that list, OpenFileReadFlags walks
// it for the reading calls, and Shutdown stops the background downloads before it frees the nodes.
// Relative writes take another path: WritePath checks the name and BuildOSPath places it under a
// base folder and gameFolder. Folder listings and known missing files are cached between calls, so
// code that creates or removes files has to drop those caches. An empty search path counts as not
// initialized, and most entry points then stop with a fatal error.
zxFileSystemLocal fileSystemLocal;

// [SECTION] Configuration variables

static zxCVar fs_restrict("fs_restrict", "", CVAR_SYSTEM | CVAR_INIT | CVAR_BOOL, "");
// Any value above 0 reports opens and failed lookups; only a value above 1 also reports the
// conversions in OSPathToRelativePath.
static zxCVar fs_debug("fs_debug", "0", CVAR_SYSTEM | CVAR_INTEGER, "", 0, 2, zxCmdSystem::ArgCompletion_Integer<0, 2>);
static zxCVar fs_copyfiles("fs_copyfiles", "0", CVAR_SYSTEM | CVAR_INIT | CVAR_BOOL,
						   "Copy every file touched to fs_savepath");
// Left empty, this path, fs_savepath and fs_configpath are filled in by Init from the system's own
// folders, and fs_devpath then copies fs_savepath. fs_cdpath gets no such default and is skipped
// while empty.
static zxCVar fs_basepath("fs_basepath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_configpath("fs_configpath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_savepath("fs_savepath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_cdpath("fs_cdpath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_devpath("fs_devpath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_game("fs_game", "", CVAR_SYSTEM | CVAR_INIT | CVAR_SERVERINFO, "mod path");
static zxCVar fs_game_base("fs_game_base", "", CVAR_SYSTEM | CVAR_INIT | CVAR_SERVERINFO,
						   "alternate mod path, searched after the main fs_game path, before the basedir");
// When set, an open that fails is retried against the folder's listing without regard to case,
// BuildOSPath lowers folder names, and ListOSFiles keeps its results in the directory cache.
static zxCVar fs_caseSensitiveOS("fs_caseSensitiveOS", "1", CVAR_SYSTEM | CVAR_BOOL, "");
static zxCVar fs_searchAddons("fs_searchAddons", "0", CVAR_SYSTEM | CVAR_BOOL,
							  "search all addon pk4s ( disables addon functionality )");

static const char *const NOT_INITIALIZED = "Filesystem call made without initialization\n";
static const char *const BASE_GAMEDIR = "base";
// A folder beside "base" that belongs to an anti-cheat tool and is never a mod.
static const char *const ANTI_CHEAT_DIR = "anticheat";
// Archive entries larger than this are left out of the lookups: a whole-file read of one
// would be an allocation that a hostile archive chooses.
static const uint64_t MAX_ENTRY_SIZE = 1u << 30;
// Deflate gives at most 258 bytes for two bits of its stream; the constant covers the end of
// a short stream.
static const uint64_t MAX_DEFLATE_RATIO = 1032;
// Added on top of the ratio: two compressed bytes may claim up to 2 * 1032 + 1024 = 3088 bytes.
static const uint64_t DEFLATE_SLACK = 1024;
// The smallest central-directory record a zip entry can have.
static const uint64_t MIN_CENTRAL_RECORD = 46;
// The last byte is kept for a terminator, so an entry name is cut at 2047 characters.
static const int ZIP_NAME_BUFFER = 2048;

// Relative paths inside the game data never climb out of their folder.
static bool FS_PathClimbs(const char *path) {
	// The test is on the bare character pairs, so a name such as "a..b" is refused too.
	return strstr(path, "..") != nullptr || strstr(path, "::") != nullptr;
}

// Drops one leading separator, so "/maps/a.map" and "maps/a.map" find the same file, and returns
// null for an empty or climbing path. The result points into the argument and lives no longer than
// it does. "//x" comes back as "/x", still absolute, which is why WritePath tests the first
// character again.
const char *FS_LookupPath(const char *path) {
	if (path[0] == '/' || path[0] == '\\') {
		path++;
	}
	return path[0] && !FS_PathClimbs(path) ? path : nullptr;
}

// An entry is looked up only when a whole-file read of it is an allocation the archive's
// own bytes can fill: within the cap, and no larger than its compressed data can give
// (stored: the same size; any other method: what deflate could give at most). Returns why
// an entry is left out, or null.
static const char *FS_EntrySizeProblem(const unz_file_info64 &info) {
	if (info.uncompressed_size > MAX_ENTRY_SIZE) {
		return "more than a read takes";
	}
	// Here 100 deflated bytes may claim at most 100 * 1032 + 1024 = 104224 bytes. Compressed sizes
	// of 1 GiB and more are accepted before the multiplication, which keeps the product well
	// inside 64 bits; the cap above has already bounded the uncompressed size.
	const bool fits = info.compression_method == 0
						  ? info.uncompressed_size == info.compressed_size
						  : info.compressed_size >= MAX_ENTRY_SIZE ||
								info.uncompressed_size <= info.compressed_size * MAX_DEFLATE_RATIO + DEFLATE_SLACK;
	return fits ? nullptr : "more than its data can give";
}

static void FS_LowerPathChars(zxStr &s) {
	for (int i = 0; i < s.Length(); i++) {
		// Plain char may be signed, and 0xC0 would then be negative and miss the second range.
		// Both ranges lie 32 below their lower-case forms.
		const unsigned char c = static_cast<unsigned char>(s[i]);
		if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
			s[i] = static_cast<char>(c + 32);
		}
	}
}

// [SECTION] Directory cache entries

bool zxDEntry::Matches(const char *directory, const char *extension) const {
	// The extension is part of the key: one folder listed for ".pk4" and for "/" takes two cache
	// slots.
	return this->directory.Icmp(directory) == 0 && this->extension.Icmp(extension) == 0;
}

// The entry is itself a list of names, so the base class assignment stores a copy of the listing
// beside its two keys.
void zxDEntry::Init(const char *directory, const char *extension, const zxStrList &list) {
	this->directory = directory;
	this->extension = extension;
	zxList<zxStr>::operator=(list);
}

void zxDEntry::Clear() {
	directory.Clear();
	extension.Clear();
	zxList<zxStr>::Clear();
}

// [SECTION] Manager lifetime

zxFileSystemLocal::zxFileSystemLocal()
	: searchPaths(nullptr), readCount(0), loadCount(0), loadStack(0), addonPaks(nullptr), loadedFileFromDir(false),
	  restartGamePakChecksum(0), gameDLLChecksum(0), gamePakChecksum(0), dir_cache_index(0), dir_cache_count(0) {
	memset(gamePakForOS, 0, sizeof(gamePakForOS));
}

zxFileSystemLocal::~zxFileSystemLocal() {
	for (zxDEntry &e : dir_cache) {
		e.Clear();
	}
	ForgetKnownFolders();
	serverPaks.Clear();
	restartChecksums.Clear();
	addonChecksums.Clear();
	mapDict.Clear();
	gameFolder.Clear();
}

// Order matters here. Startup values are taken first so that the defaults fill only what is still
// empty, and all paths must be settled before Startup builds the search path from them.
void zxFileSystemLocal::Init() {
	static const char *const startupVars[] = { "fs_basepath", "fs_configpath", "fs_savepath", "fs_cdpath",
											   "fs_devpath", "fs_game", "fs_game_base", "fs_copyfiles",
											   "fs_restrict", "fs_searchAddons" };
	for (const char *name : startupVars) {
		common->StartupVariable(name, false);
	}
	zxStr path;
	if (fs_basepath.GetString()[0] == '\0' && Sys_GetPath(PATH_BASE, path)) {
		fs_basepath.SetString(path.c_str());
	}
	if (fs_savepath.GetString()[0] == '\0' && Sys_GetPath(PATH_SAVE, path)) {
		fs_savepath.SetString(path.c_str());
	}
	if (fs_configpath.GetString()[0] == '\0' && Sys_GetPath(PATH_CONFIG, path)) {
		fs_configpath.SetString(path.c_str());
	}
	// Comes after fs_savepath has its final value. When the two are equal, AddGameDirectory sees
	// the same folder a second time and skips it.
	if (fs_devpath.GetString()[0] == '\0') {
		fs_devpath.SetString(fs_savepath.GetString());
	}
	Startup();
	StartBackgroundDownloadThread();
	CheckDefaultConfig();
}

// With a null buffer ReadFile returns just the length: -1 for a missing file, 0 for an empty one.
// Both are fatal, which makes this the test that the search path leads to game data at all.
void zxFileSystemLocal::CheckDefaultConfig() {
	if (ReadFile("default.cfg", nullptr, nullptr) <= 0) {
		common->FatalError("Couldn't load default.cfg");
	}
}

// Shutdown(true) frees the search path but keeps restartChecksums and addonChecksums, which
// Startup then uses to choose and order the archives.
void zxFileSystemLocal::Restart() {
	Shutdown(true);
	Startup();
	StartBackgroundDownloadThread();
	CheckDefaultConfig();
}

// Builds the search path in three stages: add the folders with their archives, split off the
// add-ons not asked for, then match what is left against the server's checksums. The last stage
// needs the final path, since it reorders the nodes and stores pointers to their archives.
void zxFileSystemLocal::Startup() {
	common->Printf("----- Initializing File System -----\n");
	if (restartChecksums.Num()) {
		common->Printf("restarting in pure mode with %d pak files\n", restartChecksums.Num());
	}
	if (addonChecksums.Num()) {
		common->Printf("restarting filesystem with %d addon pak file(s) to include\n", addonChecksums.Num());
	}

	// Each folder added goes to the head of the list, so the order here is the reverse of the
	// search order: fs_game is searched first, then fs_game_base, then "base".
	SetupGameDirectories(BASE_GAMEDIR);
	const char *gameBase = fs_game_base.GetString();
	if (gameBase[0] && zxStr::Icmp(gameBase, BASE_GAMEDIR) != 0) {
		SetupGameDirectories(gameBase);
	}
	const char *game = fs_game.GetString();
	if (game[0] && zxStr::Icmp(game, BASE_GAMEDIR) != 0 && zxStr::Icmp(game, gameBase) != 0) {
		SetupGameDirectories(game);
	}

	// Add-on archives: searched when asked for, else kept aside on the add-on list.
	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (!sp->pack || !sp->pack->addon) {
			continue;
		}
		if (fs_searchAddons.GetBool()) {
			sp->pack->addon_search = true;
			continue;
		}
		// A checksum put on this list, for example by FindFile, brings its add-on into the search
		// path now. The nodes are only marked in this walk; the split waits for the next loop
		// because FollowAddonDependencies is called in the middle of the walk.
		const int index = addonChecksums.FindIndex(sp->pack->checksum);
		if (index != -1) {
			addonChecksums.RemoveIndex(index);
			sp->pack->addon_search = true;
			FollowAddonDependencies(sp->pack);
		}
	}
	// link points at the pointer that holds the current node, so unlinking the head needs no
	// special case. Nodes taken out go to the front of addonPaks, which therefore ends up in
	// reverse order.
	searchpath_t **link = &searchPaths;
	while (*link) {
		searchpath_t *sp = *link;
		if (!sp->pack || !sp->pack->addon) {
			link = &sp->next;
			continue;
		}
		if (sp->pack->addon_search) {
			common->Printf("Addon pk4 %s with checksum 0x%x is on the search list\n", sp->pack->pakFilename.c_str(),
						   sp->pack->checksum);
			link = &sp->next;
			continue;
		}
		*link = sp->next;
		sp->next = addonPaks;
		addonPaks = sp;
		common->Printf("Addon pk4 %s with checksum 0x%x is on addon list\n", sp->pack->pakFilename.c_str(),
					   sp->pack->checksum);
	}
	// Checksums that matched no archive are dropped here, so they do not carry over to a later
	// restart.
	addonChecksums.Clear();

	if (restartChecksums.Num()) {
		// Walk the search path taking the server's archives in its order; an archive met
		// out of order goes to the end so that it comes round again.
		zxList<pack_t *> moved;
		// Suppose the server lists A, B and the path holds B, A. B has index 1 and moves to the
		// end, A then has index 0 and is taken, and B comes round with index 0 and is taken too.
		// The loop ends once every checksum is used up.
		searchpath_t **cursor = &searchPaths;
		bool failed = false;
		int failedChecksum = 0;
		bool atEnd = false;
		while (restartChecksums.Num()) {
			searchpath_t *sp = *cursor;
			if (!sp) {
				// The path ran out while checksums remain, so an archive the server requires is
				// not here.
				failed = true;
				break;
			}
			// Folders and archives the server did not name get -1 and keep their place;
			// OpenFileReadFlags passes over them while serverPaks is filled, unless their files
			// are allowed or their status is PURE_NEVER.
			const int index = sp->pack ? restartChecksums.FindIndex(sp->pack->checksum) : -1;
			if (index == -1) {
				cursor = &sp->next;
				continue;
			}
			if (index == 0) {
				serverPaks.Append(sp->pack);
				restartChecksums.RemoveIndex(0);
				// A match is progress: archives moved earlier may now be next in line, so they
				// must be free to move again.
				moved.Clear();
				cursor = &sp->next;
				continue;
			}
			// The last node cannot be moved further back, and the archive wanted next has not
			// turned up before it.
			if (!sp->next) {
				failed = true;
				atEnd = true;
				failedChecksum = sp->pack->checksum;
				break;
			}
			if (moved.FindIndex(sp->pack) != -1) {
				// Came round again while the same checksum still heads the list.
				failed = true;
				break;
			}
			moved.Append(sp->pack);
			*cursor = sp->next;
			searchpath_t *last = *cursor;
			while (last->next) {
				last = last->next;
			}
			last->next = sp;
			sp->next = nullptr;
		}
		if (failed) {
			if (fs_debug.GetInteger()) {
				if (atEnd) {
					common->Printf("found pure checksum %x at index %d, but the end of search path is reached\n",
								   failedChecksum, restartChecksums.FindIndex(failedChecksum));
				}
				zxStr list;
				for (int i = 0; i < serverPaks.Num(); i++) {
					list += va("%p ", static_cast<void *>(serverPaks[i]));
				}
				common->Printf("%d pure paks - %s \n", serverPaks.Num(), list.c_str());
				list.Clear();
				for (int i = 0; i < restartChecksums.Num(); i++) {
					list += va("%x ", restartChecksums[i]);
				}
				common->Printf("%d paks left - %s\n", restartChecksums.Num(), list.c_str());
			}
			common->FatalError("Failed to restart with pure mode restrictions for server connect");
		}
		gamePakChecksum = restartGamePakChecksum;
	}

	// Shutdown removes these commands, so each Startup has to register them again.
	cmdSystem->AddCommand("dir", Dir_f, CMD_FL_SYSTEM, "lists a folder", zxCmdSystem::ArgCompletion_FileName);
	cmdSystem->AddCommand("dirtree", DirTree_f, CMD_FL_SYSTEM, "lists a folder with subfolders");
	cmdSystem->AddCommand("path", Path_f, CMD_FL_SYSTEM, "lists search paths");
	cmdSystem->AddCommand("touchFile", TouchFile_f, CMD_FL_SYSTEM, "touches a file");
	cmdSystem->AddCommand("touchFileList", TouchFileList_f, CMD_FL_SYSTEM, "touches a list of files");

	Path_f(zxCmdArgs());
}

// The order fixes priority, since later folders are searched first: fs_configpath shadows
// fs_savepath, then fs_devpath, fs_basepath and finally fs_cdpath. Empty paths are skipped.
void zxFileSystemLocal::SetupGameDirectories(const char *gameName) {
	const zxCVar *const bases[] = { &fs_cdpath, &fs_basepath, &fs_devpath, &fs_savepath, &fs_configpath };
	for (const zxCVar *base : bases) {
		if (base->GetString()[0]) {
			AddGameDirectory(base->GetString(), gameName);
		}
	}
}

// Puts the folder at the head of the search path with its archives right behind it, so a loose
// file hides an archived one of the same name from the same folder. A pair of path and folder
// already present changes nothing.
void zxFileSystemLocal::AddGameDirectory(const char *path, const char *dir) {
	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (sp->dir && sp->dir->path.Cmp(path) == 0 && sp->dir->gamedir.Cmp(dir) == 0) {
			return;
		}
	}
	// The folder added last becomes the one relative writes go to, through WritePath and
	// RelativePathToOSPath.
	gameFolder = dir;

	searchpath_t *folder = new searchpath_t;
	folder->pack = nullptr;
	folder->dir = new directory_t;
	folder->dir->path = path;
	folder->dir->gamedir = dir;
	folder->next = searchPaths;
	searchPaths = folder;

	zxStr pakfile = BuildOSPath(path, dir, "");
	if (pakfile.Length()) {
		// BuildOSPath with an empty file name ends in a separator, which is cut off for the
		// listing. The path may also come back empty when it is too long, hence the length test.
		pakfile[pakfile.Length() - 1] = '\0';
		pakfile.CapLength(pakfile.Length() - 1);
	}
	zxStrList pakfiles;
	ListOSFiles(pakfile.c_str(), ".pk4", pakfiles);
	// Sorting ascending and then inserting each archive directly behind the folder reverses them:
	// pak000 and pak001 end as folder, pak001, pak000, so the higher name wins.
	pakfiles.Sort([](const zxStr *a, const zxStr *b) { return zxStr::Icmp(a->c_str(), b->c_str()); });

	for (int i = 0; i < pakfiles.Num(); i++) {
		const zxStr osPath = BuildOSPath(path, dir, pakfiles[i].c_str());
		pack_t *pak = LoadZipFile(osPath.c_str());
		// An archive that cannot be opened or read is passed over and the others still load.
		if (!pak) {
			continue;
		}
		searchpath_t *node = new searchpath_t;
		node->pack = pak;
		node->dir = nullptr;
		node->next = folder->next;
		folder->next = node;
		common->Printf("Loaded pk4 %s with checksum 0x%x\n", pak->pakFilename.c_str(), pak->checksum);
	}
}

// The hash chains link entries inside buildBuffer, so one delete[] releases them all. Pointers to
// the pack, such as those in serverPaks, must be dropped beforehand.
void zxFileSystemLocal::FreePack(pack_t *pak) {
	unzClose(pak->handle);
	delete[] pak->buildBuffer;
	delete pak->addon_info;
	delete pak;
}

// A node holds either a pack or a dir and the other pointer is null; deleting a null dir does
// nothing.
void zxFileSystemLocal::FreeSearchPathNode(searchpath_t *sp) {
	if (sp->pack) {
		FreePack(sp->pack);
	}
	delete sp->dir;
	delete sp;
}

void zxFileSystemLocal::Shutdown(bool reloading) {
	// First: the download thread may be reading from an open archive or file.
	StopBackgroundDownloadThread(reloading);
	gameFolder.Clear();
	// These are bare pointers into the search path, so they have to go before the nodes are freed
	// below.
	serverPaks.Clear();
	// On a reload the checksums stay, because the following Startup still has to act on them.
	if (!reloading) {
		restartChecksums.Clear();
		addonChecksums.Clear();
		// The game archives found belong to the archives about to be freed.
		memset(gamePakForOS, 0, sizeof(gamePakForOS));
	}
	loadedFileFromDir = false;
	gameDLLChecksum = 0;
	gamePakChecksum = 0;
	ClearDirCache();

	for (searchpath_t *lists : { searchPaths, addonPaks }) {
		for (searchpath_t *sp = lists; sp;) {
			// The next pointer is read before the node that holds it is freed.
			searchpath_t *next = sp->next;
			FreeSearchPathNode(sp);
			sp = next;
		}
	}
	// The null head also marks the file system as not running: calls that test searchPaths fail
	// from here until Startup.
	searchPaths = nullptr;
	addonPaks = nullptr;

	if (cmdSystem) {
		cmdSystem->RemoveCommand("path");
		cmdSystem->RemoveCommand("dir");
		cmdSystem->RemoveCommand("dirtree");
		cmdSystem->RemoveCommand("touchFile");
		cmdSystem->RemoveCommand("touchFileList");
	}
	mapDict.Clear();
}

// Runs as a console command and from Startup with empty arguments, so it works on the global
// object rather than on a this pointer. The order printed is the order searched.
void zxFileSystemLocal::Path_f(const zxCmdArgs &args) {
	zxFileSystemLocal &fs = fileSystemLocal;
	const bool developer = cvarSystem->GetCVarBool("developer");
	common->Printf("Current search path:\n");
	for (searchpath_t *sp = fs.searchPaths; sp; sp = sp->next) {
		if (sp->dir) {
			common->Printf("%s/%s\n", sp->dir->path.c_str(), sp->dir->gamedir.c_str());
			continue;
		}
		const pack_t *pak = sp->pack;
		if (developer) {
			common->Printf("%s (%i files - 0x%x %s", pak->pakFilename.c_str(), pak->numfiles, pak->checksum,
						   pak->referenced ? "referenced" : "not referenced");
			common->Printf(pak->addon ? " - addon)\n" : ")\n");
		} else {
			common->Printf("%s (%i files)\n", pak->pakFilename.c_str(), pak->numfiles);
		}
		if (fs.serverPaks.Num()) {
			common->Printf(fs.serverPaks.FindIndex(sp->pack) != -1 ? "    on the pure list\n"
																   : "    not on the pure list\n");
		}
	}
	common->Printf("game DLL: 0x%x in pak: 0x%x\n", fs.gameDLLChecksum, fs.gamePakChecksum);
	for (int i = 0; i < 6; i++) {
		if (fs.gamePakForOS[i]) {
			common->Printf("OS %d - pak 0x%x\n", i, fs.gamePakForOS[i]);
		}
	}
	common->Printf("Addon pk4s:\n");
	for (searchpath_t *sp = fs.addonPaks; sp; sp = sp->next) {
		if (developer) {
			common->Printf("%s (%i files - 0x%x)\n", sp->pack->pakFilename.c_str(), sp->pack->numfiles,
						   sp->pack->checksum);
		} else {
			common->Printf("%s (%i files)\n", sp->pack->pakFilename.c_str(), sp->pack->numfiles);
		}
	}
}

// [SECTION] Archives

int zxFileSystemLocal::HashFileName(const char *fname) {
	// Summing in an unsigned type lets long names wrap around without signed overflow. The final
	// mask only works with a FILE_HASH_SIZE that is a power of two.
	uint32_t hash = 0;
	// Hashing ends at the first dot, so names that differ only by extension share a chain: "a.tga"
	// and "A.dds" both sum to 97 * 119 = 11543. Case and backslashes are folded because
	// FilenameCompare ignores them too; otherwise a matching name could sit in a chain that is not
	// searched.
	for (int i = 0; fname[i] != '\0' && fname[i] != '.'; i++) {
		int letter = static_cast<signed char>(fname[i]);
		if (letter >= 'A' && letter <= 'Z') {
			letter += 'a' - 'A';
		} else if (letter == '\\') {
			letter = '/';
		}
		hash += static_cast<uint32_t>(letter * (i + 119));
	}
	return static_cast<int>(hash & (FILE_HASH_SIZE - 1));
}

// The position is put back afterwards, so an open file can be measured in mid-use. Lengths beyond
// an int are reported as INT_MAX.
int zxFileSystemLocal::DirectFileLength(FILE *o) {
	const long pos = ftell(o);
	fseek(o, 0, SEEK_END);
	const long end = ftell(o);
	fseek(o, pos, SEEK_SET);
	return end > INT_MAX ? INT_MAX : static_cast<int>(end);
}

// Returns a new pack that owns its zip handle and entry table, to be released with FreePack, or
// null when the archive cannot be used. The entries are only catalogued here; their data is read
// later through ReadFileFromZip.
pack_t *zxFileSystemLocal::LoadZipFile(const char *zipfile) {
	FILE *f = OpenOSFile(zipfile, "rb");
	if (!f) {
		return nullptr;
	}
	fseek(f, 0, SEEK_END);
	const long fileLength = ftell(f);
	fclose(f);

	unzFile uf = unzOpen64(zipfile);
	if (!uf) {
		return nullptr;
	}
	unz_global_info64 gi;
	if (unzGetGlobalInfo64(uf, &gi) != UNZ_OK) {
		unzClose(uf);
		return nullptr;
	}
	// The entry count comes from the archive: it must fit an int and the records it claims
	// must fit in the file, or the tables below would be sized by a lie.
	if (gi.number_entry > static_cast<ZPOS64_T>(INT_MAX) ||
		gi.number_entry * MIN_CENTRAL_RECORD > static_cast<ZPOS64_T>(fileLength)) {
		unzClose(uf);
		return nullptr;
	}
	// The count was held to INT_MAX before being multiplied by 46, so that product cannot overflow
	// 64 bits. A file of 1000 bytes may claim 21 entries (966 bytes) but not 22 (1012).
	const int numEntries = static_cast<int>(gi.number_entry);

	pack_t *pack = new pack_t;
	pack->pakFilename = zipfile;
	pack->handle = uf;
	pack->checksum = 0;
	pack->numfiles = numEntries;
	pack->length = fileLength > INT_MAX ? INT_MAX : static_cast<int>(fileLength);
	pack->referenced = false;
	pack->binary = BINARY_UNKNOWN;
	pack->addon = false;
	pack->addon_search = false;
	pack->addon_info = nullptr;
	pack->pureStatus = PURE_UNKNOWN;
	pack->isNew = false;
	memset(pack->hashTable, 0, sizeof(pack->hashTable));
	// Hash chains and callers hold pointers into this array, so it must keep its address and size
	// for the life of the pack.
	pack->buildBuffer = new fileInPack_t[numEntries > 0 ? numEntries : 1];
	// The loop below can stop early, and the entries it never reaches must still be well defined.
	// Their names stay empty, which GetFileList skips.
	for (int i = 0; i < numEntries; i++) {
		pack->buildBuffer[i].pos = 0;
		pack->buildBuffer[i].next = nullptr;
	}

	zxList<uint32_t> crcs;
	// Room for at least one value gives the checksum call a real pointer even when no entry has
	// data.
	crcs.Resize(numEntries > 0 ? numEntries : 1);
	char filename[ZIP_NAME_BUFFER];
	unzGoToFirstFile(uf);
	for (int i = 0; i < numEntries; i++) {
		unz_file_info64 info;
		if (unzGetCurrentFileInfo64(uf, &info, filename, sizeof(filename), nullptr, 0, nullptr, 0) != UNZ_OK) {
			break;
		}
		// minizip fills the whole buffer and leaves no terminator for long names.
		filename[sizeof(filename) - 1] = '\0';
		if (info.uncompressed_size > 0) {
			// Every non-empty entry counts toward the checksum, large or not, so that it
			// stays what other installations compute.
			crcs.Append(static_cast<uint32_t>(info.crc));
		}
		fileInPack_t &entry = pack->buildBuffer[i];
		// This is the entry's place in the central directory, which ReadFileFromZip gives to
		// unzSetOffset64 to reach the entry without scanning.
		entry.pos = unzGetOffset64(uf);
		// An entry left out keeps its empty name and joins no chain, so neither lookups nor
		// listings see it, though it still takes a slot in numfiles.
		if (const char *problem = FS_EntrySizeProblem(info)) {
			common->Warning("%s in %s claims %llu bytes, %s: left out", filename, zipfile,
							static_cast<unsigned long long>(info.uncompressed_size), problem);
		} else {
			entry.name = filename;
			FS_LowerPathChars(entry.name);
			entry.name.BackSlashesToSlashes();
			const int hash = HashFileName(filename);
			// New entries go to the front of the chain, so when an archive holds the same name
			// twice, the later one is found.
			entry.next = pack->hashTable[hash];
			pack->hashTable[hash] = &entry;
		}
		if (unzGoToNextFile(uf) != UNZ_OK) {
			break;
		}
	}

	// Has to wait until the hash table is filled, because the lookup goes through it. The mere
	// presence of the entry makes the archive an add-on; addon_info stays null when the entry is
	// empty.
	if (fileInPack_t *conf = FindInPack(pack, HashFileName("addon.conf"), "addon.conf")) {
		pack->addon = true;
		zxFile_InZip *file = ReadFileFromZip(pack, conf, "addon.conf");
		const int len = file->Length();
		if (len > 0) {
			char *buf = static_cast<char *>(Mem_Alloc(len + 1));
			// A short read is parsed as far as it got, so a damaged description warns
			// instead of handing the parser bytes it never read.
			const int read = file->Read(buf, len);
			buf[read > 0 ? read : 0] = '\0';
			pack->addon_info = ParseAddonDef(buf, read > 0 ? read : 0);
			Mem_Free(buf);
		}
		delete file;
	}

	// Covers the CRCs of the non-empty entries in archive order, four bytes each, so three such
	// entries give 12 bytes. Names play no part, but reordering the entries changes the value that
	// pure mode and add-on matching compare.
	pack->checksum = static_cast<int>(MD4_BlockChecksum(crcs.Ptr(), crcs.Num() * 4));
	return pack;
}

// The hash must come from HashFileName on the same path. FilenameCompare returns true for a
// difference, hence the negation.
fileInPack_t *zxFileSystemLocal::FindInPack(const pack_t *pak, int hash, const char *relativePath) const {
	for (fileInPack_t *e = pak->hashTable[hash]; e; e = e->next) {
		if (!FilenameCompare(e->name.c_str(), relativePath)) {
			return e;
		}
	}
	return nullptr;
}

// Looks through archives only, with neither loose folders nor the pure list considered. The entry
// returned belongs to its pack, and foundInPak is written only on success.
fileInPack_t *zxFileSystemLocal::FindInPacks(const char *relativePath, pack_t **foundInPak) const {
	relativePath = FS_LookupPath(relativePath);
	if (!relativePath) {
		return nullptr;
	}
	const int hash = HashFileName(relativePath);
	for (const searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (sp->pack && sp->pack->hashTable[hash]) {
			if (fileInPack_t *e = FindInPack(sp->pack, hash, relativePath)) {
				if (foundInPak) {
					*foundInPak = sp->pack;
				}
				return e;
			}
		}
	}
	return nullptr;
}

// Each open entry gets a handle of its own, opened afresh on the archive and positioned on
// the entry, so entries read independently of each other and of the archive's handle.
zxFile_InZip *zxFileSystemLocal::ReadFileFromZip(pack_t *pak, fileInPack_t *pakFile, const char *relativePath) {
	unzFile z = unzOpen64(pak->pakFilename.c_str());
	if (!z) {
		common->FatalError("Couldn't reopen %s", pak->pakFilename.c_str());
	}
	unz_file_info64 info;
	char filename[ZIP_NAME_BUFFER];
	// The archive was readable when it was catalogued, so failing to find the entry again means
	// the file has changed or gone, and that is fatal.
	if (unzSetOffset64(z, pakFile->pos) != UNZ_OK ||
		unzGetCurrentFileInfo64(z, &info, filename, sizeof(filename), nullptr, 0, nullptr, 0) != UNZ_OK) {
		unzClose(z);
		common->FatalError("Couldn't get file info for %s in %s, pos %llu", relativePath, pak->pakFilename.c_str(),
						   pakFile->pos);
	}
	unzOpenCurrentFile(z);
	zxFile_InZip *file = new zxFile_InZip();
	file->z = z;
	file->name = relativePath;
	file->fullPath = pak->pakFilename;
	file->fullPath += "/";
	file->fullPath += relativePath;
	file->zipFilePos = pakFile->pos;
	// The lookups hold no entry above 1 GiB, so the size fits an int.
	file->fileSize = static_cast<int>(info.uncompressed_size);
	return file;
}

// Returns the archive's checksum, or 0 when the name is refused or the archive does not load.
int zxFileSystemLocal::AddZipFile(const char *path) {
	// The name comes from a server: it stays a relative name below the save path.
	if (!path || !path[0] || path[0] == '/' || path[0] == '\\' || FS_PathClimbs(path)) {
		common->Warning("AddZipFile %s failed\n", path ? path : "");
		return 0;
	}
	// The game folder is not inserted here, so path has to name it as well.
	zxStr fullpath = fs_savepath.GetString();
	fullpath.AppendPath(path);
	pack_t *pak = LoadZipFile(fullpath.c_str());
	if (!pak) {
		common->Warning("AddZipFile %s failed\n", path);
		return 0;
	}
	pak->isNew = true;
	searchpath_t *node = new searchpath_t;
	node->pack = pak;
	node->dir = nullptr;
	node->next = nullptr;
	// The archive goes to the tail, behind all others, so its files fill gaps but replace nothing
	// already found earlier in the path.
	searchpath_t **link = &searchPaths;
	while (*link) {
		link = &(*link)->next;
	}
	*link = node;
	common->Printf("Appended pk4 %s with checksum 0x%x\n", pak->pakFilename.c_str(), pak->checksum);
	return pak->checksum;
}

// [SECTION] Reading

FILE *zxFileSystemLocal::OpenOSFile(const char *fileName, const char *mode, zxStr *caseSensitiveName) {
	// Opening a folder for reading can succeed on Unix systems, so anything that exists and is not
	// a regular file is turned away first. A path that does not exist passes, since a write mode
	// may create it.
	struct stat st;
	if (stat(fileName, &st) == 0 && !S_ISREG(st.st_mode)) {
		return nullptr;
	}
	FILE *fp = fopen(fileName, mode);
	// The exact name is tried first and is the only try when case correction is off.
	// caseSensitiveName may be filled even though fp is null, so callers must look at the file
	// first.
	if (fp || !fs_caseSensitiveOS.GetBool()) {
		if (caseSensitiveName) {
			*caseSensitiveName = fileName;
			caseSensitiveName->StripPath();
		}
		return fp;
	}
	// With "Wall.tga" asked for and "wall.TGA" on disk, the listing supplies the real spelling and
	// the open is repeated with it. Only the file name can differ this way, as the folder is
	// listed under the name given.
	zxStr folder = fileName;
	folder.StripFilename();
	folder.StripTrailing('/');
	zxStrList list;
	if (ListOSFiles(folder.c_str(), nullptr, list) == -1) {
		return nullptr;
	}
	for (int i = 0; i < list.Num(); i++) {
		zxStr candidate = folder + "/" + list[i];
		if (candidate.Icmp(fileName) != 0) {
			continue;
		}
		fp = fopen(candidate.c_str(), mode);
		if (fp) {
			if (caseSensitiveName) {
				*caseSensitiveName = candidate;
				caseSensitiveName->StripPath();
			}
			if (fs_debug.GetInteger()) {
				common->Printf("zxFileSystemLocal::OpenFileRead: changed %s to %s\n", fileName, candidate.c_str());
			}
			return fp;
		}
		// Another entry may match in a different case, so the loop goes on after a failed open.
		common->Warning("zxFileSystemLocal::OpenFileRead: fs_caseSensitiveOS 1 could not open %s", candidate.c_str());
	}
	return nullptr;
}

// The folder part of an operating-system path as the open for reading splits it; its length,
// 0 when there is none.
static int FolderLength(const char *OSPath) {
	const char *slash = strrchr(OSPath, '/');
	// For "/a/b//c.tga" the last slash is at 5 and the loop steps back over the doubled one to 4,
	// leaving "/a/b". A file directly in the root gives 0, and no folder is tracked for it.
	int length = slash ? static_cast<int>(slash - OSPath) : 0;
	while (length > 0 && OSPath[length - 1] == '/') {
		length--;
	}
	return length;
}

// The length of a file name without its extension.
static int StemLength(const char *name) {
	// "wall.tga" and "wall.dds" both give 4, which is how a search through extensions is
	// recognized as one name.
	const char *dot = strrchr(name, '.');
	return static_cast<int>(dot ? dot - name : strlen(name));
}

// Takes a pointer and a length so that the folder part of a full path can be looked up without
// building a string. The comparison is exact, case included.
knownFolder_t *zxFileSystemLocal::FindKnownFolder(const char *folder, int length) const {
	for (int i = knownFolderIndex.First(zxStr::Hash(folder, length)); i != -1; i = knownFolderIndex.Next(i)) {
		const zxStr &known = knownFolders[i]->folder;
		if (known.Length() == length && strncmp(known.c_str(), folder, static_cast<size_t>(length)) == 0) {
			return knownFolders[i];
		}
	}
	return nullptr;
}

// False means the listing rules the file out and the open can be skipped; true only means the open
// has to be tried. It therefore answers true for each folder it has no listing of.
bool zxFileSystemLocal::LooseFileMayExist(const char *OSPath) {
	const int folderLength = FolderLength(OSPath);
	knownFolder_t *known = folderLength ? FindKnownFolder(OSPath, folderLength) : nullptr;
	if (!known || !known->listed) {
		return true;
	}
	if (!known->exists) {
		// A folder that could not be opened has no listing to keep: it is looked for again
		// once for every other name, so that a folder another program makes is soon seen.
		const char *name = strrchr(OSPath, '/') + 1;
		// A repeat of the name last missed is answered without touching the disk; another name
		// costs one stat of the folder and then becomes the last missed.
		const int stemLength = StemLength(name);
		if (known->lastMissed.Length() == stemLength &&
			strncmp(known->lastMissed.c_str(), name, static_cast<size_t>(stemLength)) == 0) {
			return false;
		}
		struct stat st;
		if (stat(known->folder.c_str(), &st) != 0) {
			known->lastMissed = zxStr(name, 0, stemLength);
			return false;
		}
		// The folder has appeared since, so it goes back to the unlisted state and two misses of
		// one name are needed again before it is listed.
		known->listed = false;
		known->missedOnce = false;
		return true;
	}
	const char *name = strrchr(OSPath, '/') + 1;
	const bool foldCase = fs_caseSensitiveOS.GetBool();
	// The second argument must match the one used when the names were indexed in
	// NoteMissingLooseFile, or the keys would not meet. The chain gives only candidates; the
	// comparison decides.
	for (int i = known->nameIndex.First(known->nameIndex.GenerateKey(name, false)); i != -1;
		 i = known->nameIndex.Next(i)) {
		if (foldCase ? known->names[i].Icmp(name) == 0 : known->names[i].Cmp(name) == 0) {
			return true;
		}
	}
	return false;
}

// Call it after an open has failed. It keeps one record for each folder, and its listing is what
// lets LooseFileMayExist refuse later candidates.
void zxFileSystemLocal::NoteMissingLooseFile(const char *OSPath) {
	const int folderLength = FolderLength(OSPath);
	if (!folderLength) {
		return;
	}
	knownFolder_t *known = FindKnownFolder(OSPath, folderLength);
	if (!known) {
		// At the limit all records are dropped at once. That costs new probes but loses nothing
		// that cannot be learned again.
		if (knownFolders.Num() >= MAX_KNOWN_FOLDERS) {
			ForgetKnownFolders();
		}
		known = new knownFolder_t;
		known->folder = zxStr(OSPath, 0, folderLength);
		knownFolderIndex.Add(zxStr::Hash(known->folder.c_str()), knownFolders.Append(known));
	}
	if (known->listed) {
		return;
	}
	// A single miss lists nothing, so a file another program puts there afterwards is still
	// found. A second candidate of the same name missing too (a search through extensions, or
	// the name asked for again) lists the folder for the rest of the search and the later ones.
	const char *name = strrchr(OSPath, '/') + 1;
	const zxStr stem(name, 0, StemLength(name));
	// If "wall.tga" misses, the stem "wall" is noted. When "wall.dds" misses next, the stem is the
	// same and the folder is listed, so "wall.jpg" can be ruled out without an open. A miss of
	// another stem in between starts the count over.
	if (!known->missedOnce || known->lastMissed.Cmp(stem.c_str()) != 0) {
		known->missedOnce = true;
		known->lastMissed = stem;
		return;
	}
	// Listed apart from the directory cache, whose six listings stay as its users left them.
	known->listed = true;
	known->exists = Sys_ListFiles(known->folder.c_str(), "", known->names) != -1;
	known->nameIndex.Clear(1024, known->names.Num() > 0 ? known->names.Num() : 1);
	// The index stores positions in names, so that list must not be changed without rebuilding the
	// index.
	for (int i = 0; i < known->names.Num(); i++) {
		known->nameIndex.Add(known->nameIndex.GenerateKey(known->names[i].c_str(), false), i);
	}
}

// The index holds positions in knownFolders, so both have to be emptied together. Pointers
// obtained from FindKnownFolder end here.
void zxFileSystemLocal::ForgetKnownFolders() {
	knownFolders.DeleteContents(true);
	knownFolderIndex.Free();
}

// On success path carries the file name as spelled on disk; on failure it is unchanged, and the
// caller can still record the miss under the name it asked for.
FILE *zxFileSystemLocal::OpenOSFileCorrectName(zxStr &path, const char *mode) {
	zxStr caseName;
	FILE *f = OpenOSFile(path.c_str(), mode, &caseName);
	if (f) {
		path.StripFilename();
		path += "/";
		path += caseName;
	}
	return f;
}

// Files a pure server lets clients read from plain folders.
bool zxFileSystemLocal::FileAllowedFromDir(const char *path) const {
	const int l = static_cast<int>(strlen(path));
	auto endsWith = [&](const char *suffix) {
		const int n = static_cast<int>(strlen(suffix));
		return l >= n && strcmp(path + l - n, suffix) == 0;
	};
	auto startsWith = [&](const char *prefix) { return strncmp(path, prefix, strlen(prefix)) == 0; };
	// The two length tests demand at least one character before the suffix, ".dylib" being 6 long
	// and ".scriptcfg" 10. Suffixes and prefixes are compared with case, so ".CFG" does not pass.
	if (endsWith(".cfg") || endsWith(".dat") || endsWith(".dll") || endsWith(".so") ||
		(l > 6 && endsWith(".dylib")) || (l > 10 && endsWith(".scriptcfg"))) {
		return true;
	}
	if (startsWith("savegames") && (endsWith(".tga") || endsWith(".txt") || endsWith(".save"))) {
		return true;
	}
	if ((startsWith("screenshots") || startsWith("maps/game") || startsWith("guis/assets/splash/addon")) &&
		endsWith(".tga")) {
		return true;
	}
	return false;
}

// Walks the search path once and returns the first match as a file for the caller to close, or
// null. The flags choose folders, archives and the add-on list. A null foundInPak result beside a
// valid file means it came from a loose folder.
zxFile *zxFileSystemLocal::OpenFileReadFlags(const char *relativePath, int searchFlags, pack_t **foundInPak,
											 bool allowCopyFiles, const char *gamedir) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	if (!relativePath) {
		common->FatalError("zxFileSystemLocal::OpenFileRead: NULL 'relativePath' parameter passed\n");
	}
	if (foundInPak) {
		*foundInPak = nullptr;
	}
	relativePath = FS_LookupPath(relativePath);
	if (!relativePath) {
		return nullptr;
	}
	// One hash serves all archives in the walk, and an archive whose chain is empty is passed over
	// without a name comparison.
	const int hash = HashFileName(relativePath);
	// Either the variable or a pure server's archive list limits loose files to the kinds
	// FileAllowedFromDir accepts.
	const bool restricted = fs_restrict.GetBool() || serverPaks.Num();

	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (sp->dir) {
			if (!(searchFlags & SEARCH_FOLDERS)) {
				continue;
			}
			if (restricted && !FileAllowedFromDir(relativePath)) {
				continue;
			}
			// gamedir narrows only the loose folders; archives further down are still searched.
			if (gamedir && gamedir[0] && sp->dir->gamedir.Cmp(gamedir) != 0) {
				continue;
			}
			const char *OSPath = BuildOSPath(sp->dir->path.c_str(), sp->dir->gamedir.c_str(), relativePath);
			// An empty path means it was too long to build. The known-folder test comes before the
			// open because the open is the costly part of a miss, with a listing of its own when
			// case is corrected.
			if (!OSPath[0] || !LooseFileMayExist(OSPath)) {
				continue;
			}
			// BuildOSPath returns a shared buffer, so the path is copied before anything else can
			// build another one.
			zxStr netpath = OSPath;
			FILE *fp = OpenOSFileCorrectName(netpath, "rb");
			if (!fp) {
				NoteMissingLooseFile(netpath.c_str()); // the rest of a search through candidates needs no probe
				continue;
			}
			zxFile_Permanent *file = NewDiskFile(fp, relativePath, netpath, FS_MODE_READ_BIT, DirectFileLength(fp), false);
			if (fs_debug.GetInteger()) {
				common->Printf("zxFileSystem::OpenFileRead: %s (found in '%s/%s')\n", relativePath,
							   sp->dir->path.c_str(), sp->dir->gamedir.c_str());
			}
			// Notes once that a loose file outside the allowed kinds was used, since from then on
			// a switch to pure mode needs a restart. Shutdown resets the note.
			if (!loadedFileFromDir && !FileAllowedFromDir(relativePath)) {
				if (restartChecksums.Num()) {
					common->FatalError("'%s' loaded from directory: Failed to restart with pure mode restrictions "
									   "for server connect",
									   relativePath);
				}
				common->DPrintf("filesystem: switching to pure mode will require a restart. '%s' loaded from "
								"directory.\n",
								relativePath);
				loadedFileFromDir = true;
			}
			// Only loose files are copied, and only for callers that allow it. The copy goes to
			// the same game folder under fs_savepath with the file name as it is spelled on disk.
			if (allowCopyFiles && fs_copyfiles.GetBool()) {
				zxStr copypath = BuildOSPath(fs_savepath.GetString(), sp->dir->gamedir.c_str(), relativePath);
				zxStr name = netpath;
				name.StripPath();
				copypath.StripFilename();
				copypath += "/";
				copypath += name;
				CopyFile(netpath.c_str(), copypath.c_str());
			}
			return file;
		}
		// The folder branch above returns or continues in each case, so sp->pack is set from here
		// on.
		if (!(searchFlags & SEARCH_ARCHIVES) || !sp->pack->hashTable[hash]) {
			continue;
		}
		pack_t *pak = sp->pack;
		// Against a pure server an archive must be on its list, except one whose status is
		// PURE_NEVER.
		if (serverPaks.Num() && GetPackStatus(pak) != PURE_NEVER && serverPaks.FindIndex(pak) == -1) {
			continue;
		}
		if (searchFlags & SEARCH_GAME_CODE_ONLY) {
			// LoadZipFile leaves binary at BINARY_UNKNOWN, so the status has to be worked out
			// before it is tested.
			BinaryStatus(pak);
			if (pak->binary == BINARY_NO) {
				continue;
			}
		}
		fileInPack_t *entry = FindInPack(pak, hash, relativePath);
		if (!entry) {
			continue;
		}
		zxFile_InZip *file = ReadFileFromZip(pak, entry, relativePath);
		if (foundInPak) {
			*foundInPak = pak;
		}
		if (!pak->referenced && !(searchFlags & SEARCH_NO_REFERENCE)) {
			if (fs_debug.GetInteger()) {
				common->Printf("zxFileSystem::OpenFileRead: %s -> adding %s to referenced paks\n", relativePath,
							   pak->pakFilename.c_str());
			}
			pak->referenced = true;
		}
		if (fs_debug.GetInteger()) {
			common->Printf("zxFileSystem::OpenFileRead: %s (found in '%s')\n", relativePath, pak->pakFilename.c_str());
		}
		return file;
	}

	// Add-ons outside the search path come last and only on request, so they never hide a file
	// found above. Opening from them does not mark the archive as referenced.
	if (searchFlags & SEARCH_ADDON_LIST) {
		for (searchpath_t *sp = addonPaks; sp; sp = sp->next) {
			fileInPack_t *entry = FindInPack(sp->pack, hash, relativePath);
			if (!entry) {
				continue;
			}
			zxFile_InZip *file = ReadFileFromZip(sp->pack, entry, relativePath);
			if (foundInPak) {
				*foundInPak = sp->pack;
			}
			if (fs_debug.GetInteger()) {
				common->Printf("zxFileSystem::OpenFileRead: %s (found in addon pk4 '%s')\n", relativePath,
							   sp->pack->pakFilename.c_str());
			}
			return file;
		}
	}
	if (fs_debug.GetInteger()) {
		common->Printf("Can't find %s\n", relativePath);
	}
	return nullptr;
}

zxFile *zxFileSystemLocal::OpenFileRead(const char *relativePath, bool allowCopyFiles, const char *gamedir) {
	return OpenFileReadFlags(relativePath, SEARCH_FOLDERS | SEARCH_ARCHIVES, nullptr, allowCopyFiles, gamedir);
}

// Returns the length, or -1 on failure. With a buffer pointer the whole file is loaded with one
// extra zero byte behind it, so text can be parsed as a string, and the caller gives it back with
// FreeFile. With a null buffer only the length and time are looked up.
int zxFileSystemLocal::ReadFile(const char *relativePath, void **buffer, time_t *timestamp) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	if (!relativePath || !relativePath[0]) {
		common->FatalError("zxFileSystemLocal::ReadFile with empty name\n");
	}
	if (timestamp) {
		*timestamp = FILE_NOT_FOUND_TIMESTAMP;
	}
	if (buffer) {
		*buffer = nullptr;
	}

	const char *cfg = strstr(relativePath, ".cfg");
	const bool isConfig = cfg && cfg[4] == '\0';
	// At journal level 2 a config's contents come from the journal and the file itself is not
	// opened. The journal has no names, so configs must be asked for in the order in which they
	// were recorded.
	if (isConfig && eventLoop && eventLoop->JournalLevel() == 2 && buffer) {
		common->DPrintf("Loading %s from journal file.\n", relativePath);
		loadCount++;
		loadStack++;
		int len = 0;
		zxFile *journal = eventLoop->com_journalDataFile;
		if (!journal || journal->Read(&len, sizeof(len)) != sizeof(len) || len < 0) {
			*buffer = nullptr;
			return -1;
		}
		char *buf = static_cast<char *>(Mem_ClearedAlloc(len + 1));
		*buffer = buf;
		if (journal->Read(buf, len) != len) {
			common->FatalError("Read from journalDataFile failed");
		}
		buf[len] = '\0';
		return len;
	}

	// Asking only for the length passes false, so a mere test for existence does not copy the file
	// under fs_copyfiles.
	zxFile *f = OpenFileRead(relativePath, buffer != nullptr);
	if (!f) {
		if (buffer) {
			*buffer = nullptr;
		}
		return -1;
	}
	const int len = f->Length();
	if (timestamp) {
		*timestamp = f->Timestamp();
	}
	if (!buffer) {
		CloseFile(f);
		return len;
	}
	loadCount++;
	loadStack++;
	// Not cleared: the read fills every byte or the buffer is dropped, and clearing a large
	// picture's buffer first is a whole extra pass over it.
	char *buf = static_cast<char *>(Mem_Alloc(len + 1));
	// A file that delivers fewer bytes than it claims (a truncated or corrupt archive
	// entry) is a failed read, not a file padded with zeros.
	const int read = f->Read(buf, len);
	CloseFile(f);
	if (read != len) {
		common->Warning("ReadFile: %s gave %d of its %d bytes", relativePath, read, len);
		// The caller gets no buffer and will not call FreeFile, so the count is taken back here.
		loadStack--;
		Mem_Free(buf);
		return -1;
	}
	buf[len] = '\0';
	*buffer = buf;

	// Level 1 records a length and then the bytes, the layout the level 2 branch reads. This comes
	// after the length check, so a short read is not recorded.
	if (isConfig && eventLoop && eventLoop->JournalLevel() == 1) {
		common->DPrintf("Writing %s to journal file.\n", relativePath);
		if (zxFile *journal = eventLoop->com_journalDataFile) {
			journal->WriteInt(len);
			journal->Write(buf, len);
			journal->Flush();
		}
	}
	return len;
}

// Meant for buffers from ReadFile: it lowers loadStack, which ReadFile raised, and a null buffer
// is fatal.
void zxFileSystemLocal::FreeFile(void *buffer) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	if (!buffer) {
		common->FatalError("zxFileSystemLocal::FreeFile( NULL )");
	}
	loadStack--;
	Mem_Free(buffer);
}

// Finds the file by opening it, so the usual effects apply: the archive is marked as referenced
// and a loose file may be copied. FIND_ADDON means the file exists only in an add-on that is not
// being searched.
findFile_t zxFileSystemLocal::FindFile(const char *path, bool scheduleAddons) {
	pack_t *pak = nullptr;
	zxFile *f = OpenFileReadFlags(path, SEARCH_FOLDERS | SEARCH_ARCHIVES | SEARCH_ADDON_LIST, &pak, true);
	if (!f) {
		return FIND_NO;
	}
	CloseFile(f);
	if (!pak) {
		return FIND_YES;
	}
	// Queues the add-on by checksum, once, for the next Startup to put on the search path.
	if (scheduleAddons && pak->addon && addonChecksums.FindIndex(pak->checksum) == -1) {
		addonChecksums.Append(pak->checksum);
	}
	if (!pak->addon || pak->addon_search) {
		return FIND_YES;
	}
	return FIND_ADDON;
}

void zxFileSystemLocal::CloseFile(zxFile *f) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	delete f;
}

// [SECTION] Map screenshots

void zxFileSystemLocal::FindMapScreenshot(const char *path, char *buf, int len) {
	// For "maps/game/foo.map" the first candidate is "guis/assets/loading/thumbs/foo.tga". buf is
	// output only and ends up with an image name in each case.
	zxStr mapname = path;
	mapname.StripPath();
	mapname.StripFileExtension();
	zxStr::snPrintf(buf, len, "guis/assets/loading/thumbs/%s.tga", mapname.c_str());
	if (ReadFile(buf, nullptr, nullptr) != -1) {
		return;
	}
	// Searches the add-on list alone, since the call above has covered the search path.
	zxFile *file = OpenFileReadFlags(buf, SEARCH_ADDON_LIST);
	if (!file) {
		zxStr::snPrintf(buf, len, "guis/assets/splash/pdtempa");
		return;
	}
	const int flen = file->Length();
	char *data = static_cast<char *>(Mem_Alloc(flen > 0 ? flen : 1));
	const int read = file->Read(data, flen);
	CloseFile(file);
	// An unsearched add-on's image cannot be opened by name later, so it is written out as a loose
	// file. This folder and extension are among those FileAllowedFromDir accepts, so the copy also
	// loads in pure mode.
	zxStr::snPrintf(buf, len, "guis/assets/splash/addon/%s.tga", mapname.c_str());
	WriteFile(buf, data, read, "fs_savepath");
	Mem_Free(data);
}

// [SECTION] Writing

zxFile_Permanent *zxFileSystemLocal::NewDiskFile(FILE *o, const char *name, const char *fullPath, int mode,
												 int fileSize, bool sync) {
	zxFile_Permanent *f = new zxFile_Permanent();
	f->o = o;
	f->name = name;
	f->fullPath = fullPath;
	f->mode = mode;
	f->fileSize = fileSize;
	f->handleSync = sync;
	return f;
}

// basePath is the name of a variable such as "fs_devpath", not a folder. A null name or an empty
// value falls back to fs_savepath.
const char *zxFileSystemLocal::BasePathValue(const char *basePath) const {
	const char *value = basePath ? cvarSystem->GetCVarString(basePath) : "";
	return value[0] ? value : fs_savepath.GetString();
}

// Writes never leave the folder they are meant for: an empty path, one that climbs, and
// one that is still absolute after the leading slash that reads skip are refused.
bool zxFileSystemLocal::WritePath(const char *relativePath, const char *basePath, const char *caller,
								  zxStr &OSPath) {
	// A null path becomes an empty one, which FS_LookupPath refuses. "//etc/x" loses one slash,
	// still begins with one and is refused as well.
	const char *rel = FS_LookupPath(relativePath ? relativePath : "");
	if (!rel || rel[0] == '/' || rel[0] == '\\') {
		common->Warning("%s: refused the path '%s'", caller, relativePath ? relativePath : "");
		return false;
	}
	OSPath = BuildOSPath(BasePathValue(basePath), gameFolder.c_str(), relativePath);
	// BuildOSPath gives an empty string for a path that is too long, and the caller must not open
	// that.
	return !OSPath.IsEmpty();
}

zxFile *zxFileSystemLocal::OpenFileWrite(const char *relativePath, const char *basePath) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	zxStr OSpath;
	if (!WritePath(relativePath, basePath, "OpenFileWrite", OSpath)) {
		return nullptr;
	}
	if (fs_debug.GetInteger()) {
		common->Printf("zxFileSystem::OpenFileWrite: %s\n", OSpath.c_str());
	}
	// The new file would be missing from cached listings and could be ruled out by a known folder,
	// so both caches are dropped.
	ClearDirCache();
	common->DPrintf("writing to: %s\n", OSpath.c_str());
	// fopen does not create folders, so those on the way to the file have to be made first.
	CreateOSPath(OSpath.c_str());
	FILE *fp = OpenOSFile(OSpath.c_str(), "wb");
	if (!fp) {
		return nullptr;
	}
	zxFile_Permanent *f = NewDiskFile(fp, relativePath, OSpath, FS_MODE_WRITE_BIT, 0, false);
	return f;
}

zxFile *zxFileSystemLocal::OpenFileAppend(const char *relativePath, bool sync, const char *basePath) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	zxStr OSpath;
	if (!WritePath(relativePath, basePath, "OpenFileAppend", OSpath)) {
		return nullptr;
	}
	CreateOSPath(OSpath.c_str());
	ForgetKnownFolders(); // the file may be new; the directory cache itself stays
	if (fs_debug.GetInteger()) {
		common->Printf("zxFileSystem::OpenFileAppend: %s\n", OSpath.c_str());
	}
	FILE *fp = OpenOSFile(OSpath.c_str(), "ab");
	if (!fp) {
		return nullptr;
	}
	// An append starts with the length already on disk, whereas OpenFileWrite starts at 0 because
	// "wb" empties the file.
	zxFile_Permanent *f = NewDiskFile(fp, relativePath, OSpath, FS_MODE_WRITE_BIT | FS_MODE_APPEND_BIT, DirectFileLength(fp), sync);
	return f;
}

// The modes differ in their base folder: FS_WRITE goes below fs_savepath, FS_APPEND below
// fs_basepath with sync set.
zxFile *zxFileSystemLocal::OpenFileByMode(const char *relativePath, fsMode_t mode) {
	switch (mode) {
	case FS_READ:
		return OpenFileRead(relativePath, true, nullptr);
	case FS_WRITE:
		return OpenFileWrite(relativePath, "fs_savepath");
	case FS_APPEND:
		return OpenFileAppend(relativePath, true, "fs_basepath");
	default:
		common->FatalError("zxFileSystemLocal::OpenFileByMode: bad mode");
		return nullptr;
	}
}

// The explicit opens take an operating-system path as it is.
zxFile *zxFileSystemLocal::OpenExplicit(const char *OSPath, bool write) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	if (fs_debug.GetInteger()) {
		common->Printf(write ? "zxFileSystem::OpenExplicitFileWrite: %s\n" : "zxFileSystem::OpenExplicitFileRead: %s\n",
					   OSPath);
	}
	if (write) {
		common->DPrintf("writing to: %s\n", OSPath);
		// CreateOSPath makes nothing for a path containing ".."; the open then succeeds only if
		// the folder already exists.
		CreateOSPath(OSPath);
		ForgetKnownFolders();
	} else {
		common->DPrintf("zxFileSystem::OpenExplicitFileRead - reading from: %s\n", OSPath);
	}
	FILE *fp = OpenOSFile(OSPath, write ? "wb" : "rb");
	if (!fp) {
		return nullptr;
	}
	return NewDiskFile(fp, OSPath, OSPath, write ? FS_MODE_WRITE_BIT : FS_MODE_READ_BIT,
					   write ? 0 : DirectFileLength(fp), false);
}

zxFile *zxFileSystemLocal::OpenExplicitFileRead(const char *OSPath) {
	return OpenExplicit(OSPath, false);
}

zxFile *zxFileSystemLocal::OpenExplicitFileWrite(const char *OSPath) {
	return OpenExplicit(OSPath, true);
}

zxFile *zxFileSystemLocal::OpenExplicitFileAppend(const char *OSPath, bool sync) {
	return nullptr;
}

// Returns -1 only when the file cannot be opened. A short write comes back as a smaller count,
// which the caller has to compare with size.
int zxFileSystemLocal::WriteFile(const char *relativePath, const void *buffer, int size, const char *basePath) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	if (!relativePath || !buffer) {
		common->FatalError("zxFileSystemLocal::WriteFile: NULL parameter");
	}
	zxFile *f = OpenFileWrite(relativePath, basePath);
	if (!f) {
		common->Printf("Failed to open %s\n", relativePath);
		return -1;
	}
	const int written = f->Write(buffer, size);
	CloseFile(f);
	return written;
}

void zxFileSystemLocal::RemoveFile(const char *relativePath) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	zxStr OSPath;
	// The variable is tested first because WritePath would replace an empty fs_devpath with
	// fs_savepath. Copies in other folders or in archives stay, so the name may still be found
	// after the removal.
	if (fs_devpath.GetString()[0] && WritePath(relativePath, "fs_devpath", "RemoveFile", OSPath)) {
		remove(OSPath.c_str());
	}
	if (WritePath(relativePath, "fs_savepath", "RemoveFile", OSPath)) {
		remove(OSPath.c_str());
	}
	ClearDirCache();
}

void zxFileSystemLocal::WriteBufferTo(const char *toOSPath, const char *buffer, int len, bool capital) {
	CreateOSPath(toOSPath);
	ForgetKnownFolders();
	FILE *f = OpenOSFile(toOSPath, "wb");
	if (!f) {
		common->Printf("could not create destination file\n");
		return;
	}
	// A length of zero still creates the file and leaves it empty.
	const size_t written = len > 0 ? fwrite(buffer, 1, static_cast<size_t>(len), f) : 0;
	fclose(f);
	if (written != static_cast<size_t>(len > 0 ? len : 0)) {
		common->FatalError(capital ? "Short write in zxFileSystemLocal::CopyFile()\n"
								   : "short write in zxFileSystemLocal::CopyFile()\n");
	}
}

// Copies through memory in one piece. A source that cannot be opened is passed over without an
// error, while a short read or write is fatal.
void zxFileSystemLocal::CopyFile(const char *fromOSPath, const char *toOSPath) {
	common->Printf("copy %s to %s\n", fromOSPath, toOSPath);
	FILE *f = OpenOSFile(fromOSPath, "rb");
	if (!f) {
		return;
	}
	const int len = DirectFileLength(f);
	char *buf = static_cast<char *>(Mem_Alloc(len > 0 ? len : 1));
	const size_t read = len > 0 ? fread(buf, 1, static_cast<size_t>(len), f) : 0;
	fclose(f);
	if (read != static_cast<size_t>(len > 0 ? len : 0)) {
		Mem_Free(buf);
		common->FatalError("short read in zxFileSystemLocal::CopyFile()\n");
	}
	WriteBufferTo(toOSPath, buf, len, false);
	Mem_Free(buf);
}

// Reads through the file object, so the source can also be an archive entry. The length is found
// by seeking to the end, src is left there after the read, and it remains the caller's to close.
void zxFileSystemLocal::CopyFile(zxFile *src, const char *toOSPath) {
	common->Printf("copy %s to %s\n", src->GetName(), toOSPath);
	src->Seek(0, FS_SEEK_END);
	const int len = src->Tell();
	src->Seek(0, FS_SEEK_SET);
	char *buf = static_cast<char *>(Mem_Alloc(len > 0 ? len : 1));
	if (src->Read(buf, len) != len) {
		Mem_Free(buf);
		common->FatalError("Short read in zxFileSystemLocal::CopyFile()\n");
	}
	WriteBufferTo(toOSPath, buf, len, true);
	Mem_Free(buf);
}

zxFile *zxFileSystemLocal::MakeTemporaryFile() {
	// The system deletes this file when it is closed or the program ends, so it has no path to
	// clean up; "<tempfile>" only stands in for a name.
	FILE *f = tmpfile();
	if (!f) {
		common->Warning("zxFileSystem::MakeTemporaryFile failed: %s", strerror(errno));
		return nullptr;
	}
	zxFile_Permanent *file = NewDiskFile(f, "<tempfile>", "<tempfile>", FS_MODE_READ_BIT | FS_MODE_WRITE_BIT, 0, false);
	return file;
}

bool zxFileSystemLocal::PerformingCopyFiles() const {
	return fs_copyfiles.GetInteger() != 0;
}

// [SECTION] Replacing a file whole

zxFileReplacement::zxFileReplacement(zxFileSystem *fs, const char *relativePath, const char *basePath)
	: fs(fs), relativePath(relativePath), basePath(basePath), file(nullptr) {
	// The process id keeps writers in other processes apart, the count those in this one.
	static std::atomic<int> writers{ 0 };
	// For "a.cfg" in process 1234 the first name is "a.cfg.1234-0.tmp". It lies in the same folder
	// as the target, and the atomic counter gives threads in this process different names.
	temporary = va("%s.%d-%d.tmp", relativePath, static_cast<int>(getpid()), writers++);
	if (fs) {
		file = fs->OpenFileWrite(temporary.c_str(), basePath);
	}
}

// Reached with file set only when Commit was not called, so this is the way to abandon a write:
// the temporary file goes and the old file stays as it was.
zxFileReplacement::~zxFileReplacement() {
	if (!file) {
		return;
	}
	fs->CloseFile(file);
	const zxStr temporaryPath = fs->RelativePathToOSPath(temporary.c_str(), basePath.c_str());
	if (!temporaryPath.IsEmpty()) {
		remove(temporaryPath.c_str());
	}
}

// Puts the finished temporary file in place of the target. It works once: file is null afterwards,
// so a second call returns false, as does a commit after a failed open.
bool zxFileReplacement::Commit() {
	if (!file) {
		return false;
	}
	// The length has to be taken while the file is open, and the file closed before the
	// replacement so that buffered data reaches the disk.
	const int length = file->Tell();
	fs->CloseFile(file);
	file = nullptr;
	// Both calls return the same static buffer, so each result is copied into its own string
	// before the next call overwrites it.
	const zxStr temporaryPath = fs->RelativePathToOSPath(temporary.c_str(), basePath.c_str());
	const zxStr path = fs->RelativePathToOSPath(relativePath.c_str(), basePath.c_str());
	if (temporaryPath.IsEmpty()) {
		return false;
	}
	if (path.IsEmpty()) {
		remove(temporaryPath.c_str());
		return false;
	}
	const bool replaced = Sys_ReplaceFile(temporaryPath.c_str(), path.c_str(), length);
	fs->ClearDirCache(); // the file may be new under its own name
	return replaced;
}

// [SECTION] Operating-system paths

// Whether the folder part of game + "/" + relativePath holds an upper-case letter.
static bool FolderPartHasUpper(const char *game, const char *relativePath) {
	const char *lastSlash = strrchr(relativePath, '/');
	if (zxStr::HasUpper(game)) {
		return true;
	}
	// Stops at the last slash, so "maps/Foo.map" needs no fixing while "Maps/foo.map" does.
	for (const char *c = relativePath; c < lastSlash; c++) {
		if (*c >= 'A' && *c <= 'Z') {
			return true;
		}
	}
	return false;
}

// The result is a static buffer that the next call overwrites; copy it to keep it. An empty string
// means the path was too long, so callers test the first character or the length.
const char *zxFileSystemLocal::BuildOSPath(const char *base, const char *game, const char *relativePath) {
	static char OSPath[MAX_OSPATH];
	const bool fixUp = fs_caseSensitiveOS.GetBool() && FolderPartHasUpper(game, relativePath);
	// An argument may be the result of an earlier call and lie in OSPath itself. Building in place
	// would overwrite it while it is being read, so such calls take the slower way through
	// strings.
	auto inResult = [](const char *p) { return p >= OSPath && p < OSPath + MAX_OSPATH; };
	if (!fixUp && !inResult(base) && !inResult(game) && !inResult(relativePath)) {
		// Lookups build a path for every folder of the search path: put it together in place.
		size_t baseLength = strlen(base);
		while (baseLength > 0 && base[baseLength - 1] == '/') {
			baseLength--;
		}
		while (baseLength > 0 && base[baseLength - 1] == '\\') {
			baseLength--;
		}
		const size_t gameLength = strlen(game);
		const size_t relativeLength = strlen(relativePath);
		// "/games", "base" and "maps/a.map" need 6 + 1 + 4 + 1 + 10 = 22 characters. A path that
		// does not fit falls through to the code below, which warns and returns the empty string.
		const size_t length = baseLength + 1 + gameLength + 1 + relativeLength;
		if (length <= static_cast<size_t>(MAX_OSPATH - 1)) {
			char *out = OSPath;
			memcpy(out, base, baseLength);
			out += baseLength;
			*out++ = '/';
			memcpy(out, game, gameLength);
			out += gameLength;
			*out++ = '/';
			memcpy(out, relativePath, relativeLength + 1);
			for (char *c = OSPath; *c; c++) {
				if (*c == '\\') {
					*c = '/';
				}
			}
			return OSPath;
		}
	}
	zxStr newPath;
	zxStr folder = game;
	folder += "/";
	folder += relativePath;
	folder.StripFilename();
	if (fixUp) {
		// Folders are looked for in lower case; the file name keeps its case, which the
		// open for reading corrects against the folder's listing.
		FS_LowerPathChars(folder);
		zxStr fileName = relativePath;
		fileName.StripPath();
		// "Base" with "Maps/Foo.map" becomes base + "/base/maps/Foo.map". The base path itself
		// keeps its case, since it names a real folder outside the game data.
		newPath = base;
		newPath += "/";
		newPath += folder;
		newPath += "/";
		newPath += fileName;
		newPath.BackSlashesToSlashes();
		common->DPrintf("Fixed up to %s\n", newPath.c_str());
	} else {
		zxStr trimmed = base;
		trimmed.StripTrailing('/');
		trimmed.StripTrailing('\\');
		newPath = trimmed;
		newPath += "/";
		newPath += game;
		newPath += "/";
		newPath += relativePath;
		newPath.BackSlashesToSlashes();
	}
	// A cut path would name another file.
	if (newPath.Length() > MAX_OSPATH - 1) {
		common->Warning("BuildOSPath: path of %d characters refused: %.64s...", newPath.Length(), newPath.c_str());
		OSPath[0] = '\0';
		return OSPath;
	}
	zxStr::Copynz(OSPath, newPath.c_str(), sizeof(OSPath));
	return OSPath;
}

void zxFileSystemLocal::CreateOSPath(const char *OSPath) {
	if (FS_PathClimbs(OSPath)) {
		return;
	}
	zxStr path = OSPath;
	// Starting at 1 skips the root slash, which would give an empty folder name. "/a/b/c.txt"
	// makes "/a" and "/a/b"; the part behind the last slash is taken for the file and not created.
	for (int i = 1; i < path.Length(); i++) {
		if (path[i] == '/') {
			// The string is cut at the slash for the call and then restored, so each round sees
			// one folder more. Folders that already exist are simply tried again, as the result is
			// not used.
			path[i] = '\0';
			Sys_Mkdir(path.c_str());
			path[i] = '/';
		}
	}
}

// The first component equal to name that is not at the start and has a separator on both
// sides, or null.
static const char *FS_FindGameComponent(const char *path, const char *name) {
	const size_t len = strlen(name);
	// strstr finds an empty name at each position, so it is ruled out beforehand.
	if (!len) {
		return nullptr;
	}
	// In "/database/base/x" the first hit lies inside "database" and has a letter before it, so
	// the search moves on by one character and accepts the second.
	for (const char *p = strstr(path, name); p; p = strstr(p + 1, name)) {
		if (p > path && (p[-1] == '/' || p[-1] == '\\') && (p[len] == '/' || p[len] == '\\')) {
			return p;
		}
	}
	return nullptr;
}

// Looks for "base" first, then fs_game, then fs_game_base, and returns what follows that folder.
// The result is a static buffer of its own, overwritten by the next call, and empty on failure.
const char *zxFileSystemLocal::OSPathToRelativePath(const char *OSPath) {
	static char relativePath[MAX_OSPATH];
	const char *s = FS_FindGameComponent(OSPath, BASE_GAMEDIR);
	if (!s && fs_game.GetString()[0]) {
		s = FS_FindGameComponent(OSPath, fs_game.GetString());
	}
	if (!s && fs_game_base.GetString()[0]) {
		s = FS_FindGameComponent(OSPath, fs_game_base.GetString());
	}
	const char *rel = nullptr;
	if (s) {
		// A path into an archive is cut behind the archive name: "/x/base/pak0.pk4/maps/a.map"
		// gives "maps/a.map", 5 being the length of ".pk4/". Without an archive, the cut is behind
		// the game folder.
		if (const char *pk4 = strstr(s, ".pk4/")) {
			rel = pk4 + 5;
		} else if (const char *slash = strchr(s, '/')) {
			rel = slash + 1;
		} else if (const char *backslash = strchr(s, '\\')) {
			rel = backslash + 1;
		}
	}
	// A remainder too long for the buffer is refused rather than cut into another name.
	if (!rel || strlen(rel) > MAX_OSPATH - 1) {
		common->Warning("zxFileSystem::OSPathToRelativePath failed on %s", OSPath);
		relativePath[0] = '\0';
		return relativePath;
	}
	zxStr::Copynz(relativePath, rel, sizeof(relativePath));
	if (fs_debug.GetInteger() > 1) {
		common->Printf("zxFileSystem::OSPathToRelativePath: %s becomes %s\n", OSPath, relativePath);
	}
	return relativePath;
}

// Applies none of WritePath's checks, and the result is BuildOSPath's shared buffer.
const char *zxFileSystemLocal::RelativePathToOSPath(const char *relativePath, const char *basePath) {
	return BuildOSPath(BasePathValue(basePath), gameFolder.c_str(), relativePath);
}

void zxFileSystemLocal::ReplaceSeparators(zxStr &path, char sep) {
	for (int i = 0; i < path.Length(); i++) {
		if (path[i] == '/' || path[i] == '\\') {
			path[i] = sep;
		}
	}
}

// Returns true when the names differ, as strcmp does with a non-zero result. Case is ignored, and
// both backslash and colon count as a slash. The loop ends at the common terminator; a shorter
// name differs there.
bool zxFileSystemLocal::FilenameCompare(const char *s1, const char *s2) const {
	int c1, c2;
	do {
		c1 = *s1++;
		c2 = *s2++;
		if (c1 >= 'a' && c1 <= 'z') {
			c1 -= 'a' - 'A';
		}
		if (c2 >= 'a' && c2 <= 'z') {
			c2 -= 'a' - 'A';
		}
		if (c1 == '\\' || c1 == ':') {
			c1 = '/';
		}
		if (c2 == '\\' || c2 == ':') {
			c2 = '/';
		}
		if (c1 != c2) {
			return true;
		}
	} while (c1);
	return false;
}

// [SECTION] Listings

void zxFileSystemLocal::ClearDirCache() {
	dir_cache_index = 0;
	dir_cache_count = 0;
	for (zxDEntry &e : dir_cache) {
		e.Clear();
	}
	ForgetKnownFolders();
}

// Returns the number of names, or -1 when the folder cannot be listed. Cached results do not
// notice changes made by other programs until ClearDirCache runs.
int zxFileSystemLocal::ListOSFiles(const char *directory, const char *extension, zxStrList &list) {
	if (!extension) {
		extension = "";
	}
	if (!fs_caseSensitiveOS.GetBool()) {
		return Sys_ListFiles(directory, extension, list);
	}
	for (int j = 0; j < dir_cache_count; j++) {
		// Goes from the newest slot to the oldest. Adding NUM_DIR_CACHE repairs a negative
		// remainder: with six slots, index 0 and j 0, -1 becomes slot 5.
		const int slot = ((dir_cache_index - 1 - j) % NUM_DIR_CACHE + NUM_DIR_CACHE) % NUM_DIR_CACHE;
		if (dir_cache[slot].Matches(directory, extension)) {
			list = dir_cache[slot];
			return list.Num();
		}
	}
	const int ret = Sys_ListFiles(directory, extension, list);
	// Failures are not cached, so a folder created later is found at the next call.
	if (ret == -1) {
		return -1;
	}
	// The index runs in a ring, so once all slots are in use the oldest listing is replaced.
	dir_cache[dir_cache_index].Init(directory, extension, list);
	dir_cache_index = (dir_cache_index + 1) % NUM_DIR_CACHE;
	if (dir_cache_count < NUM_DIR_CACHE) {
		dir_cache_count++;
	}
	return ret;
}

// ".tga|.dds" gives two entries. An empty string gives one empty extension, which in GetFileList
// matches any name.
void zxFileSystemLocal::GetExtensionList(const char *extension, zxStrList &extensionList) const {
	const char *start = extension;
	for (;;) {
		const char *bar = strchr(start, '|');
		if (!bar) {
			extensionList.Append(zxStr(start));
			return;
		}
		extensionList.Append(zxStr(start, 0, static_cast<int>(bar - start)));
		start = bar + 1;
	}
}

// hashIndex stores positions in list, so the two must be filled together and the list not
// reordered while names are still being added. A name already present keeps its first place.
int zxFileSystemLocal::AddUnique(const char *name, zxStrList &list, zxHashIndex &hashIndex) const {
	const int key = hashIndex.GenerateKey(name, true);
	for (int i = hashIndex.First(key); i >= 0; i = hashIndex.Next(i)) {
		if (list[i].Icmp(name) == 0) {
			return i;
		}
	}
	const int index = list.Append(zxStr(name));
	hashIndex.Add(key, index);
	return index;
}

// Merges one folder's contents from all loose folders and archives into list, going down the
// search path. The list may already hold names from other calls, and the result is its total
// length, not the number added.
int zxFileSystemLocal::GetFileList(const char *relativePath, const zxStrList &extensions, zxStrList &list,
								   zxHashIndex &hashIndex, bool fullRelativePath, const char *gamedir) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	if (!extensions.Num() || !relativePath) {
		return 0;
	}
	// A folder that climbs would list the operating system's folders, not the game's.
	if (FS_PathClimbs(relativePath)) {
		return 0;
	}
	const int pathLength = static_cast<int>(strlen(relativePath));
	// For "maps" the prefix is 5, counting the slash; for the top folder it is 0, so nothing is
	// skipped.
	const int prefixLength = pathLength ? pathLength + 1 : 0;

	auto add = [&](const char *name) {
		if (fullRelativePath) {
			zxStr full = relativePath;
			full += "/";
			full += name;
			AddUnique(full.c_str(), list, hashIndex);
		} else {
			AddUnique(name, list, hashIndex);
		}
	};

	for (searchpath_t *sp = searchPaths; sp; sp = sp->next) {
		if (sp->dir) {
			if (gamedir && gamedir[0] && sp->dir->gamedir.Cmp(gamedir) != 0) {
				continue;
			}
			const zxStr netpath = BuildOSPath(sp->dir->path.c_str(), sp->dir->gamedir.c_str(), relativePath);
			if (netpath.IsEmpty()) {
				continue;
			}
			for (int e = 0; e < extensions.Num(); e++) {
				zxStrList sysFiles;
				ListOSFiles(netpath.c_str(), extensions[e].c_str(), sysFiles);
				// The extension "/" asks for folders, and the system's listing of those can
				// include the folder itself and its parent.
				if (extensions[e] == "/") {
					for (const char *dot : { ".", ".." }) {
						const int at = sysFiles.FindIndex(zxStr(dot));
						if (at != -1) {
							sysFiles.RemoveIndex(at);
						}
					}
				}
				for (int i = 0; i < sysFiles.Num(); i++) {
					add(sysFiles[i].c_str());
				}
			}
			continue;
		}
		const pack_t *pak = sp->pack;
		// The same rule as in OpenFileReadFlags, so archives it would pass over contribute no
		// names.
		if (serverPaks.Num() && GetPackStatus(sp->pack) != PURE_NEVER && serverPaks.FindIndex(sp->pack) == -1) {
			continue;
		}
		for (int i = 0; i < pak->numfiles; i++) {
			const zxStr &name = pak->buildBuffer[i].name;
			// Drops the folder's own entry and the empty names of entries that were left out at
			// loading.
			if (name.Length() <= prefixLength) {
				continue;
			}
			// The slash test keeps "mapsold/x" out of a listing of "maps".
			if (pathLength && (zxStr::Icmpn(name.c_str(), relativePath, pathLength) != 0 || name[pathLength] != '/')) {
				continue;
			}
			const char *remainder = name.c_str() + prefixLength;
			const char *slash = strchr(remainder, '/');
			// Only direct children pass. Below "maps", "game/a.map" is skipped while the folder
			// entry "game/" is kept, so a subfolder is listed only if the archive has an entry for
			// it.
			if (slash && slash[1] != '\0') {
				continue;
			}
			for (int e = 0; e < extensions.Num(); e++) {
				const int extLength = extensions[e].Length();
				if (name.Length() >= extLength && zxStr::Icmp(name.c_str() + name.Length() - extLength,
															  extensions[e].c_str()) == 0) {
					zxStr entry = remainder;
					// Folder entries lose their slash so that they match the names from the
					// operating system and duplicates can be recognized.
					entry.StripTrailing('/');
					add(entry.c_str());
					break;
				}
			}
		}
	}
	return list.Num();
}

zxFileList *zxFileSystemLocal::ListFiles(const char *relativePath, const char *extension, bool sort,
										 bool fullRelativePath, const char *gamedir) {
	return NewFileList(relativePath, extension, sort, false, fullRelativePath, gamedir);
}

// One folder, or with tree the folder and every folder below it (always full relative paths).
zxFileList *zxFileSystemLocal::NewFileList(const char *relativePath, const char *extension, bool sort, bool tree,
										   bool fullRelativePath, const char *gamedir) {
	if (!searchPaths) {
		common->FatalError("%s", NOT_INITIALIZED);
	}
	// This index lives only while the list is being gathered. The sort further down changes the
	// positions it refers to, which does no harm because nothing is added afterwards.
	zxHashIndex hashIndex(4096, 4096);
	zxStrList extensionList;
	zxFileList *fileList = new zxFileList;
	fileList->basePath = relativePath;
	GetExtensionList(extension, extensionList);
	if (tree) {
		fileList->list.SetGranularity(4096);
		GetFileListTree(relativePath, extensionList, fileList->list, hashIndex, gamedir);
	} else {
		GetFileList(relativePath, extensionList, fileList->list, hashIndex, fullRelativePath, gamedir);
	}
	if (sort) {
		zxStrListSortPaths(fileList->list);
	}
	return fileList;
}

// Works from the bottom up: the subfolders' files are added before the folder's own. All levels
// share list and hashIndex, while each has its own list of folders.
int zxFileSystemLocal::GetFileListTree(const char *relativePath, const zxStrList &extensions, zxStrList &list,
									   zxHashIndex &hashIndex, const char *gamedir) {
	zxStrList slash;
	slash.Append(zxStr("/"));
	zxStrList folders;
	zxHashIndex folderHashIndex(1024, 128);
	GetFileList(relativePath, slash, folders, folderHashIndex, true, gamedir);
	for (int i = 0; i < folders.Num(); i++) {
		// Going into the folder itself again would recurse without end.
		if (folders[i][0] == '.' || folders[i].Icmp(relativePath) == 0) {
			continue;
		}
		GetFileListTree(folders[i].c_str(), extensions, list, hashIndex, gamedir);
	}
	GetFileList(relativePath, extensions, list, hashIndex, true, gamedir);
	return list.Num();
}

zxFileList *zxFileSystemLocal::ListFilesTree(const char *relativePath, const char *extension, bool sort,
											 const char *gamedir) {
	return NewFileList(relativePath, extension, sort, true, true, gamedir);
}

void zxFileSystemLocal::FreeFileList(zxFileList *fileList) {
	delete fileList;
}

// Builds two parallel lists, folder names and descriptions, where equal positions belong together.
// The caller releases them with FreeModList.
zxModList *zxFileSystemLocal::ListMods() {
	const zxCVar *const bases[] = { &fs_savepath, &fs_devpath, &fs_basepath, &fs_cdpath };
	zxModList *list = new zxModList;
	for (const zxCVar *base : bases) {
		if (!base->GetString()[0]) {
			continue;
		}
		zxStrList dirs;
		ListOSFiles(base->GetString(), "/", dirs);
		for (const char *skip : { ".", "..", BASE_GAMEDIR, ANTI_CHEAT_DIR }) {
			const int at = dirs.FindIndex(zxStr(skip));
			if (at != -1) {
				dirs.RemoveIndex(at);
			}
		}
		for (int i = 0; i < dirs.Num(); i++) {
			zxStrList pk4s;
			const zxStr folder = BuildOSPath(base->GetString(), dirs[i].c_str(), "");
			// Only a folder with at least one pk4 counts as a mod.
			if (folder.IsEmpty() || ListOSFiles(folder.c_str(), ".pk4", pk4s) <= 0) {
				continue;
			}
			if (list->mods.FindIndex(dirs[i]) == -1) {
				list->mods.Append(dirs[i]);
			}
		}
	}
	list->mods.Sort([](const zxStr *a, const zxStr *b) { return zxStr::Icmp(a->c_str(), b->c_str()); });

	for (int i = 0; i < list->mods.Num(); i++) {
		zxStr description;
		// The first base folder with a readable description.txt supplies the text, its first line
		// up to 255 characters. Without one the folder name is used, so each mod gets exactly one
		// description.
		for (const zxCVar *base : bases) {
			if (!base->GetString()[0]) {
				continue;
			}
			const zxStr path = BuildOSPath(base->GetString(), list->mods[i].c_str(), "description.txt");
			FILE *f = path.IsEmpty() ? nullptr : OpenOSFile(path.c_str(), "r");
			if (!f) {
				continue;
			}
			char line[256];
			if (fgets(line, sizeof(line), f)) {
				description = line;
				fclose(f);
				break;
			}
			common->DWarning("Error reading %s", path.c_str());
			fclose(f);
		}
		list->descriptions.Append(description.IsEmpty() ? list->mods[i] : description);
	}
	// Added after the sort and to both lists in the same way, so their positions still match. The
	// empty name stands for playing without a mod folder.
	list->mods.Insert(zxStr(""));
	list->descriptions.Insert(zxStr("Norv (base game)"));
	return list;
}

void zxFileSystemLocal::FreeModList(zxModList *modList) {
	delete modList;
}

// [SECTION] Listing commands

void zxFileSystemLocal::ListDir(const zxCmdArgs &args, bool tree) {
	const char *command = tree ? "dirtree" : "dir";
	if (args.Argc() < 2 || args.Argc() > 3) {
		common->Printf("usage: %s <directory> [extension]\n", command);
		return;
	}
	zxStr extension;
	if (args.Argc() == 3) {
		extension = args.Argv(2);
		// Only a warning; the listing still runs, with the text matched against the ends of the
		// names.
		if (extension[0] != '.') {
			common->Warning("extension should have a leading dot");
		}
	}
	zxStr relativePath = args.Argv(1);
	relativePath.BackSlashesToSlashes();
	relativePath.StripTrailing('/');
	common->Printf(tree ? "Listing of %s/*%s /s\n" : "Listing of %s/*%s\n", relativePath.c_str(), extension.c_str());
	common->Printf("---------------\n");
	zxFileList *fileList = tree ? ListFilesTree(relativePath.c_str(), extension.c_str(), false)
								: ListFiles(relativePath.c_str(), extension.c_str(), false, false);
	for (int i = 0; i < fileList->GetNumFiles(); i++) {
		common->Printf("%s\n", fileList->GetFile(i));
	}
	common->Printf("%d files\n", fileList->GetNumFiles());
	FreeFileList(fileList);
}

void zxFileSystemLocal::Dir_f(const zxCmdArgs &args) {
	fileSystemLocal.ListDir(args, false);
}

void zxFileSystemLocal::DirTree_f(const zxCmdArgs &args) {
	fileSystemLocal.ListDir(args, true);
}

// Opens the file just for the side effects: its archive becomes referenced, and a loose file is
// copied under fs_copyfiles. A missing file is ignored.
void zxFileSystemLocal::TouchFile(const char *name) {
	zxFile *f = OpenFileReadFlags(name, SEARCH_FOLDERS | SEARCH_ARCHIVES, nullptr, true);
	if (f) {
		CloseFile(f);
	}
}

void zxFileSystemLocal::TouchFile_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("Usage: touchFile <file>\n");
		return;
	}
	fileSystemLocal.TouchFile(args.Argv(1));
}

void zxFileSystemLocal::TouchFileList_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("Usage: touchFileList <filename>\n");
		return;
	}
	void *buffer = nullptr;
	const int len = fileSystemLocal.ReadFile(args.Argv(1), &buffer, nullptr);
	if (!buffer) {
		return;
	}
	zxParser src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS |
				 LEXFL_ALLOWBACKSLASHSTRINGCONCAT);
	src.LoadMemory(static_cast<const char *>(buffer), len, args.Argv(1));
	zxToken token;
	// Each token of the file is taken as one path. The screen is redrawn between files so that a
	// long list shows progress, if there is a session to draw.
	while (src.ReadToken(&token)) {
		common->Printf("%s\n", token.c_str());
		if (session) {
			session->UpdateScreen();
		}
		fileSystemLocal.TouchFile(token.c_str());
	}
	// Released only after the last token, because the parser was given this memory to read from.
	fileSystemLocal.FreeFile(buffer);
}
