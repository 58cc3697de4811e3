// The localisation commands: GUI and map texts into the language file.
//
// Index: [SECTION] Readers, [SECTION] GUIs, [SECTION] Maps, [SECTION] Commands.

#include "framework/Localize.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lexer.h"
#include "zxlib/MapFile.h"

static zxCVar com_localizeMapFolder("com_localizeMapFolder", "maps", CVAR_SYSTEM,
									"folder, below the development path's game folder, whose maps and sub-folders "
									"localizeMaps and the localisation tests go through");

static const int LOCALIZE_LEXER_FLAGS =
	LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS | LEXFL_ALLOWBACKSLASHSTRINGCONCAT;

// Rewritten GUI text goes to the file in pieces of about this size.
static const size_t GUI_OUTPUT_CHUNK = 200000;

// [SECTION] Readers

namespace {

// A file of the game data read whole; empty when it does not read.
class zxWholeFile {
public:
	explicit zxWholeFile(const char *name) { length = fileSystem->ReadFile(name, &buffer); }
	~zxWholeFile() {
		if (buffer) {
			fileSystem->FreeFile(buffer);
		}
	}
	zxWholeFile(const zxWholeFile &) = delete;
	zxWholeFile &operator=(const zxWholeFile &) = delete;

	bool Read() const { return buffer && length >= 0; }
	const char *Text() const { return static_cast<const char *>(buffer); }
	int Length() const { return length; }

private:
	void *buffer = nullptr;
	int length = -1;
};

struct zxFileCloser {
	void operator()(zxFile *f) const { fileSystem->CloseFile(f); }
};
typedef std::unique_ptr<zxFile, zxFileCloser> zxOpenFile;

} // namespace

void ParseMapLocalizeData(const char *text, int length, const char *name, zxMapLocalizeRules &listHash) {
	zxLexer src(LOCALIZE_LEXER_FLAGS);
	src.LoadMemory(text, length, name);
	zxToken className, token;
	while (src.ReadToken(&className)) {
		// The lexer names the file and line; what follows cannot be told apart any more.
		if (!src.ExpectTokenString("{")) {
			break;
		}
		zxStrList keys;
		while (src.ReadToken(&token) && token != "}") {
			keys.Append(token);
		}
		listHash.Set(className.c_str(), keys);
	}
}

void ParseGuiParmExcludeList(const char *text, int length, const char *name, zxStrList &list) {
	zxLexer src(LOCALIZE_LEXER_FLAGS);
	src.LoadMemory(text, length, name);
	zxToken token;
	while (src.ReadToken(&token)) {
		list.Append(token);
	}
}

void ReadMapDataEntries(const char *text, int length, const char *name,
						const std::function<void(const char *mapName, const zxLangDict &replaceArgs)> &entry) {
	zxLexer src(LOCALIZE_LEXER_FLAGS);
	src.LoadMemory(text, length, name);
	zxToken mapName, key, value;
	while (src.ReadToken(&mapName)) {
		if (!src.ExpectTokenString("{")) {
			break;
		}
		zxLangDict replaceArgs;
		while (src.ReadToken(&key) && key != "}") {
			if (!src.ReadToken(&value) || value == "}") {
				break;
			}
			replaceArgs.AddKeyVal(key.c_str(), value.c_str());
		}
		entry(mapName.c_str(), replaceArgs);
	}
}

void LoadMapLocalizeData(zxMapLocalizeRules &listHash) {
	const char *const name = "map_localize.cfg";
	zxWholeFile file(name);
	if (file.Read()) {
		ParseMapLocalizeData(file.Text(), file.Length(), name, listHash);
	}
}

void LoadGuiParmExcludeList(zxStrList &list) {
	const char *const name = "guiparm_exclude.cfg";
	zxWholeFile file(name);
	if (file.Read()) {
		ParseGuiParmExcludeList(file.Text(), file.Length(), name, list);
	}
}

// The language file the commands extend: loaded when it exists, else a new numbering from
// its base number, com_product_lang_ext x 100000. Its name.
static zxStr LoadLocalizeDict(zxLangDict &langDict) {
	// Start-up registers the variable with this default; until it does, the default holds.
	const zxCVar *ext = cvarSystem->Find("com_product_lang_ext");
	const int number = ext ? ext->GetInteger() : 1;
	const zxStr fileName = va("strings/english%.3i.lang", number);
	// A file left empty by a run that added nothing numbers like a missing one, not from 0.
	if (!langDict.Load(fileName.c_str(), true) || langDict.GetNumKeyVals() == 0) {
		// An extension too large for the key numbers would overflow them.
		const long long base = static_cast<long long>(number) * 100000;
		langDict.SetBaseID(base > INT_MAX ? INT_MAX : base < 0 ? 0
															   : static_cast<int>(base));
	}
	return fileName;
}

// [SECTION] GUIs

// A string token as the lexer reads it back: between double quotes, with the characters
// that would end or change it escaped.
static void AppendQuoted(std::string &out, const char *text) {
	out += '"';
	for (const char *p = text; *p; p++) {
		switch (*p) {
		case '\\': out += "\\\\"; break;
		case '"': out += "\\\""; break;
		case '\t': out += "\\t"; break;
		case '\n': out += "\\n"; break;
		case '\r': out += "\\r"; break;
		default: out += *p; break;
		}
	}
	out += '"';
}

static bool IsGuiTextKeyword(const zxToken &token) {
	const int len = token.Length();
	return token.Icmp("text") == 0 || token.Icmp("choices") == 0 ||
		   (len >= 6 && zxStr::Icmp(token.c_str() + len - 6, "::text") == 0);
}

void LocalizeGuiText(const char *text, int length, const char *name, zxLangDict &langDict, zxFile *out) {
	zxLexer src(LOCALIZE_LEXER_FLAGS);
	src.LoadMemory(text, length, name);
	// Grown in steps of its own size: a text built in small steps would be copied whole at each.
	std::string output;
	output.reserve(static_cast<size_t>(length) + static_cast<size_t>(length) / 8 + 64);
	// The text before this offset is in output already.
	int copied = 0;
	zxToken token;
	while (src.ReadToken(&token)) {
		const bool localized = IsGuiTextKeyword(token);
		// A comment's value is taken here so that it is never read as a keyword.
		if (!localized && token.Icmp("comment") != 0) {
			continue;
		}
		if (!src.ReadToken(&token)) {
			break;
		}
		if (!localized) {
			continue;
		}
		const int start = src.GetLastWhiteSpaceEnd();
		const int end = src.GetFileOffset();
		// Written as a string, a value of another kind would be joined to a following
		// backslash and string: such a value stays as it is.
		bool joins = false;
		bool more = true;
		if (token.type != TOKEN_STRING) {
			zxToken next;
			more = src.ReadToken(&next) != 0;
			if (more) {
				joins = next == "\\";
				src.UnreadToken(&next);
			}
		}
		if (!joins) {
			output.append(text + copied, static_cast<size_t>(start - copied));
			AppendQuoted(output, langDict.AddString(token.c_str()));
			copied = end;
		}
		if (!more) {
			break;
		}
		if (output.size() > GUI_OUTPUT_CHUNK) {
			out->Write(output.data(), static_cast<int>(output.size()));
			output.clear();
		}
	}
	// The rest as it stands: what follows the last token, or a part the lexer gave up on.
	output.append(text + copied, static_cast<size_t>(length - copied));
	out->Write(output.data(), static_cast<int>(output.size()));
}

void LocalizeGui(const char *fileName, zxLangDict &langDict) {
	zxWholeFile file(fileName);
	if (!file.Read()) {
		return;
	}
	zxOpenFile out(fileSystem->OpenFileWrite(fileName));
	if (!out) {
		common->Warning("Couldn't write %s", fileName);
		return;
	}
	common->Printf("Processing %s\n", fileName);
	if (session) {
		session->UpdateScreen(true);
	}
	LocalizeGuiText(file.Text(), file.Length(), fileName, langDict, out.get());
}

// [SECTION] Maps

bool TestMapVal(zxStr &value) {
	return value.Find("#str_") < 0;
}

bool TestGuiParm(const char *parm, const char *value, zxStrList &excludeList) {
	const zxStr testVal = value;
	if (testVal.Find("#str_") >= 0 || testVal.IsNumeric() || testVal.Find("::") >= 0 || testVal.Find('/') >= 0) {
		return false;
	}
	return excludeList.FindIndex(testVal) < 0;
}

// Gives each value of the entity that the rules select to localize, in order, and sets the
// key to what it returns: first the keys of the entity's class (where an "info_location"
// with a location localises only that key from there on), then those of "all", then, given
// the exclusion list, the "gui_parm" keys. The number of values given.
typedef std::function<const char *(const char *key, const char *value)> zxLocalizeValue;
static int LocalizeEntity(zxMapEntity *ent, const zxMapLocalizeRules &listHash, zxStrList *excludeList,
						  const zxLocalizeValue &localize) {
	int count = 0;
	auto replace = [&](const zxStr &key, const zxStr &value) {
		ent->epairs.Set(key.c_str(), localize(key.c_str(), value.c_str()));
		count++;
	};

	zxStrList *list = nullptr;
	const zxStr className = ent->epairs.GetString("classname");
	if (listHash.Get(className.c_str(), &list)) {
		const bool isLocation = className.Icmp("info_location") == 0;
		bool hasLocation = false;
		for (int i = 0; i < list->Num(); i++) {
			const zxStr &key = (*list)[i];
			zxStr value = ent->epairs.GetString(key.c_str());
			if (value.IsEmpty()) {
				continue;
			}
			const bool keyIsLocation = key.Icmp("location") == 0;
			if (isLocation && keyIsLocation) {
				hasLocation = true;
			}
			if (TestMapVal(value) && (!hasLocation || keyIsLocation)) {
				replace(key, value);
			}
		}
	}

	if (listHash.Get("all", &list)) {
		for (int i = 0; i < list->Num(); i++) {
			const zxStr &key = (*list)[i];
			zxStr value = ent->epairs.GetString(key.c_str());
			if (!value.IsEmpty() && TestMapVal(value)) {
				replace(key, value);
			}
		}
	}

	if (excludeList) {
		for (int i = 0; i < ent->epairs.GetNumKeyVals(); i++) {
			const zxKeyValue *kv = ent->epairs.GetKeyVal(i);
			const zxStr key = kv->GetKey();
			const zxStr value = kv->GetValue();
			if (key.Icmpn("gui_parm", 8) == 0 && TestGuiParm(key.c_str(), value.c_str(), *excludeList)) {
				replace(key, value);
			}
		}
	}
	return count;
}

// Keeps the development path's copy of the map as ".bak_loc" beside it before it is
// rewritten. False when a copy exists but cannot be written: the map is then not rewritten.
static bool BackUpMap(const char *mapName) {
	zxStr mapFile = mapName;
	mapFile.SetFileExtension(".map");
	zxStr backup = mapFile;
	backup.StripFileExtension();
	backup += ".bak_loc";

	zxOpenFile src(fileSystem->OpenExplicitFileRead(fileSystem->RelativePathToOSPath(mapFile.c_str(), "fs_devpath")));
	if (!src) {
		// Nothing there yet: the map is written there new.
		return true;
	}
	const int length = src->Length();
	std::vector<char> contents(length > 0 ? length : 1);
	if (src->Read(contents.data(), length) != length ||
		fileSystem->WriteFile(backup.c_str(), contents.data(), length, "fs_devpath") != length) {
		common->Warning("Couldn't back up %s as %s, the map is left as it is", mapFile.c_str(), backup.c_str());
		return false;
	}
	return true;
}

int LocalizeMap(const char *mapName, zxLangDict &langDict, zxMapLocalizeRules &listHash, zxStrList &excludeList,
				bool writeFile) {
	common->Printf("Localizing Map '%s'\n", mapName);
	int strCount = 0;
	zxMapFile map;
	// The map itself, never an editor's region file: that is only part of the map.
	if (map.Parse(mapName, true)) {
		const zxLocalizeValue addToDict = [&](const char *, const char *value) { return langDict.AddString(value); };
		for (int i = 0; i < map.GetNumEntities(); i++) {
			strCount += LocalizeEntity(map.GetEntity(i), listHash, &excludeList, addToDict);
		}
		if (writeFile && strCount > 0 && BackUpMap(mapName)) {
			map.Write(mapName, ".map");
		}
	}
	common->Printf("Count: %d\n", strCount);
	return strCount;
}

void LocalizeSpecificMapData(const char *fileName, zxLangDict &langDict, const zxLangDict &replaceArgs) {
	zxMapFile map;
	// A map that does not read is not written: that would leave an empty one in its place.
	if (!map.Parse(fileName, true)) {
		return;
	}
	for (int i = 0; i < map.GetNumEntities(); i++) {
		zxMapEntity *ent = map.GetEntity(i);
		for (int j = 0; j < replaceArgs.GetNumKeyVals(); j++) {
			const zxLangKeyValue *kv = replaceArgs.GetKeyVal(j);
			const char *value = ent->epairs.GetString(kv->key.c_str());
			if (value[0] && kv->value.Cmp(value) == 0) {
				ent->epairs.Set(kv->key.c_str(), langDict.AddString(kv->value.c_str()));
			}
		}
	}
	map.Write(fileName, ".map");
}

void LocalizeMapData(const char *fileName, zxLangDict &langDict) {
	common->SetRefreshOnPrint(true);
	zxWholeFile file(fileName);
	if (file.Read()) {
		common->Printf("Processing %s\n", fileName);
		ReadMapDataEntries(file.Text(), file.Length(), fileName,
						   [&](const char *mapName, const zxLangDict &replaceArgs) {
							   common->Printf("  localizing map %s...\n", mapName);
							   LocalizeSpecificMapData(mapName, langDict, replaceArgs);
						   });
	}
	common->SetRefreshOnPrint(false);
}

void GetFileList(const char *dir, const char *ext, zxStrList &list) {
	// Sorted, so that a run numbers the new keys the same way on every machine.
	zxStrList folders;
	Sys_ListFiles(dir, "/", folders);
	folders.Sort();
	for (int i = 0; i < folders.Num(); i++) {
		if (folders[i] != "." && folders[i] != "..") {
			GetFileList(va("%s/%s", dir, folders[i].c_str()), ext, list);
		}
	}
	zxStrList files;
	Sys_ListFiles(dir, ext, files);
	files.Sort();
	for (int i = 0; i < files.Num(); i++) {
		list.Append(zxStr(dir) + "/" + files[i]);
	}
}

// The operating-system paths of the maps the "all maps" forms go through.
static void ListLocalizeMaps(zxStrList &maps) {
	const zxStr folder = fileSystem->RelativePathToOSPath(com_localizeMapFolder.GetString(), "fs_devpath");
	GetFileList(folder.c_str(), ".map", maps);
}

// [SECTION] Commands

// One line of a test list: the value, the spawn key and the map. Written as it is: a value
// is any length, and a line break inside it is no line end of the list.
static void WriteListLine(zxFile *list, const char *value, const char *key, const char *mapName) {
	if (list) {
		zxStr line = value;
		line += ",";
		line += key;
		line += ",";
		line += mapName;
		line += "\r\n";
		list->Write(line.c_str(), line.Length());
	}
}

void Com_LocalizeGuis_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("Usage: localizeGuis <all | gui>\n");
		return;
	}
	zxLangDict strTable;
	const zxStr fileName = LoadLocalizeDict(strTable);

	if (zxStr::Icmp(args.Argv(1), "all") == 0) {
		const char *game = cvarSystem->GetCVarString("fs_game");
		const struct {
			const char *extension;
			const char *gamedir;
		} kinds[] = {
			{ ".gui", game[0] ? game : nullptr },
			{ ".pd", game[0] ? game : "basexp" },
		};
		for (const auto &kind : kinds) {
			zxFileList *files = fileSystem->ListFilesTree("guis", kind.extension, true, kind.gamedir);
			for (int i = 0; i < files->GetNumFiles(); i++) {
				LocalizeGui(files->GetFile(i), strTable);
			}
			fileSystem->FreeFileList(files);
		}
	} else {
		LocalizeGui(args.Argv(1), strTable);
	}
	strTable.Save(fileName.c_str());
}

void Com_LocalizeMaps_f(const zxCmdArgs &args) {
	if (args.Argc() < 2) {
		common->Printf("Usage: localizeMaps <count | dictupdate | all> <map>\n");
		return;
	}
	bool saveDict, writeMaps;
	if (zxStr::Icmp(args.Argv(1), "count") == 0) {
		saveDict = writeMaps = false;
	} else if (zxStr::Icmp(args.Argv(1), "dictupdate") == 0) {
		saveDict = true;
		writeMaps = false;
	} else if (zxStr::Icmp(args.Argv(1), "all") == 0) {
		saveDict = writeMaps = true;
	} else {
		common->Printf("Invalid Command\n");
		common->Printf("Usage: localizeMaps <count | dictupdate | all>\n");
		return;
	}

	zxLangDict strTable;
	const zxStr fileName = LoadLocalizeDict(strTable);
	common->SetRefreshOnPrint(true);
	zxMapLocalizeRules listHash;
	LoadMapLocalizeData(listHash);
	zxStrList excludeList;
	LoadGuiParmExcludeList(excludeList);

	int count = 0;
	if (args.Argc() > 2) {
		count = LocalizeMap(args.Argv(2), strTable, listHash, excludeList, writeMaps);
	} else {
		zxStrList maps;
		ListLocalizeMaps(maps);
		for (int i = 0; i < maps.Num(); i++) {
			const zxStr mapName = fileSystem->OSPathToRelativePath(maps[i].c_str());
			if (mapName.IsEmpty()) {
				continue;
			}
			const int mapCount = LocalizeMap(mapName.c_str(), strTable, listHash, excludeList, writeMaps);
			count += mapCount;
			// A map that fails to read raises an error that ends the command: the maps
			// rewritten so far must not be left with keys the language file lacks.
			if (writeMaps && mapCount > 0) {
				strTable.Save(fileName.c_str());
			}
		}
	}

	common->Printf("Localize String Count: %d\n", count);
	common->SetRefreshOnPrint(false);
	if (saveDict) {
		strTable.Save(fileName.c_str());
	}
}

// Each map of the map folder for the test lists, by its operating-system path and its
// relative name, read; a map that does not read is passed over.
static void ForEachTestMap(const std::function<void(const char *osPath, const char *mapName, zxMapFile &map)> &test) {
	zxStrList maps;
	ListLocalizeMaps(maps);
	for (int i = 0; i < maps.Num(); i++) {
		const zxStr mapName = fileSystem->OSPathToRelativePath(maps[i].c_str());
		common->Printf("Testing Map '%s'\n", mapName.c_str());
		zxMapFile map;
		if (!mapName.IsEmpty() && map.Parse(mapName.c_str(), true)) {
			test(maps[i].c_str(), mapName.c_str(), map);
		}
	}
}

void Com_LocalizeGuiParmsTest_f(const zxCmdArgs &args) {
	common->SetRefreshOnPrint(true);
	zxOpenFile localizeFile(fileSystem->OpenFileWrite("gui_parm_localize.csv"));
	zxOpenFile noLocalizeFile(fileSystem->OpenFileWrite("gui_parm_nolocalize.csv"));
	zxStrList excludeList;
	LoadGuiParmExcludeList(excludeList);

	ForEachTestMap([&](const char *osPath, const char *, zxMapFile &map) {
		for (int j = 0; j < map.GetNumEntities(); j++) {
			const zxDict &epairs = map.GetEntity(j)->epairs;
			for (int k = 0; k < epairs.GetNumKeyVals(); k++) {
				const zxKeyValue *kv = epairs.GetKeyVal(k);
				if (kv->GetKey().Icmpn("gui_parm", 8) != 0) {
					continue;
				}
				const bool localized = TestGuiParm(kv->GetKey().c_str(), kv->GetValue().c_str(), excludeList);
				WriteListLine(localized ? localizeFile.get() : noLocalizeFile.get(), kv->GetValue().c_str(),
							  kv->GetKey().c_str(), osPath);
			}
		}
	});
	localizeFile.reset();
	noLocalizeFile.reset();
	common->SetRefreshOnPrint(false);
}

void Com_LocalizeMapsTest_f(const zxCmdArgs &args) {
	zxMapLocalizeRules listHash;
	LoadMapLocalizeData(listHash);
	common->SetRefreshOnPrint(true);
	zxOpenFile localizeFile(fileSystem->OpenFileWrite("map_localize.csv"));

	ForEachTestMap([&](const char *, const char *mapName, zxMapFile &map) {
		// The map read here is never written: a listed value is marked as a key so that a
		// later rule skips it, as it would skip the key LocalizeMap put there.
		const zxLocalizeValue list = [&](const char *key, const char *value) {
			WriteListLine(localizeFile.get(), value, key, mapName);
			return "#str_";
		};
		for (int j = 0; j < map.GetNumEntities(); j++) {
			LocalizeEntity(map.GetEntity(j), listHash, nullptr, list);
		}
	});
	localizeFile.reset();
	common->SetRefreshOnPrint(false);
}
