#ifndef NORV_FRAMEWORK_LOCALIZE_H
#define NORV_FRAMEWORK_LOCALIZE_H

// Content tools for the developer's game data: they move the player-visible English texts
// of GUI and map files into the language file "strings/english%.3i.lang" (numbered by
// com_product_lang_ext) and put its "#str_" keys in their place, and two of them only
// list what would move. Nothing here runs during play.
//
// The rewritten GUIs go to the save path; maps are rewritten in the development path,
// each after a ".bak_loc" copy of it. Every write goes through the file system's checks,
// so no name from a listing or the console writes outside those folders.

#include <functional>

#include "zxlib/LangDict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashTable.h"
#include "zxlib/containers/StrList.h"

class zxCmdArgs;
class zxFile;

// Class name -> the spawn keys whose values are localised; the class "all" applies to every
// entity.
typedef zxHashTable<zxStrList> zxMapLocalizeRules;

// The console commands.
void Com_LocalizeGuis_f(const zxCmdArgs &args);
void Com_LocalizeMaps_f(const zxCmdArgs &args);
void Com_LocalizeGuiParmsTest_f(const zxCmdArgs &args);
void Com_LocalizeMapsTest_f(const zxCmdArgs &args);

// Rewrites one GUI file into the save path under the same name; a file that does not read
// is skipped.
void LocalizeGui(const char *fileName, zxLangDict &langDict);
// Localises the spawn-key values a map data file names per map (see ReadMapDataEntries).
void LocalizeMapData(const char *fileName, zxLangDict &langDict);
// Replaces, in every entity of the map, each key of replaceArgs whose value equals the
// pair's value by that value's key, and writes the map back; a map that does not read is
// left alone.
void LocalizeSpecificMapData(const char *fileName, zxLangDict &langDict, const zxLangDict &replaceArgs);
// Localises the values the rules and the "gui_parm" keys select; with writeFile, and
// anything localised, the map is backed up and rewritten. The number of values localised.
int LocalizeMap(const char *mapName, zxLangDict &langDict, zxMapLocalizeRules &listHash, zxStrList &excludeList,
				bool writeFile);
// True while the value holds no key yet.
bool TestMapVal(zxStr &value);
// True when a "gui_parm" value is player text: no key, number, "::", "/" or excluded word.
bool TestGuiParm(const char *parm, const char *value, zxStrList &excludeList);
// Appends dir + "/" + name for the files of dir with the extension ext, those of its
// sub-folders first; each folder's names sorted.
void GetFileList(const char *dir, const char *ext, zxStrList &list);
// Read "map_localize.cfg" and "guiparm_exclude.cfg" when they exist.
void LoadMapLocalizeData(zxMapLocalizeRules &listHash);
void LoadGuiParmExcludeList(zxStrList &list);

// The text-level halves of the readers above, for them and the fuzz targets; name is the
// file name messages give.

// Writes the GUI text to out with the localised values: the value after "text", "choices"
// or a name ending in "::text" becomes its key between quotes. Everything else, white space
// and comments included, is copied as it stands, so the file reads back to the same tokens.
void LocalizeGuiText(const char *text, int length, const char *name, zxLangDict &langDict, zxFile *out);
// Entries of class name, "{", keys, "}"; a class named twice keeps its last entry.
void ParseMapLocalizeData(const char *text, int length, const char *name, zxMapLocalizeRules &listHash);
// Every token is a value never localised.
void ParseGuiParmExcludeList(const char *text, int length, const char *name, zxStrList &list);
// Entries of map name, "{", pairs of spawn key and value, "}"; entry runs once per map.
void ReadMapDataEntries(const char *text, int length, const char *name,
						const std::function<void(const char *mapName, const zxLangDict &replaceArgs)> &entry);

#endif
