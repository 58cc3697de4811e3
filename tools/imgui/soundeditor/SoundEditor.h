#ifndef NORV_TOOLS_IMGUI_SOUNDEDITOR_SOUNDEDITOR_H
#define NORV_TOOLS_IMGUI_SOUNDEDITOR_SOUNDEDITOR_H

// The sound editor: places and tunes the speakers of the running map through the game's
// editing interface. Choosing a sound shader or wave file plays it at once; the values reach
// the selected speakers only through "Apply" (or a double click), the map file only through
// "Save Map".

#include <utility>
#include <vector>

#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/math/Vector.h"

class zxDict;
class zxEntity;

namespace ImGuiTools {

// The folders of sorted shader names in the order they first occur, each with the indices of
// its names: a name's folder is the text before its last '/', "<root>" when it has none.
std::vector<std::pair<zxStr, std::vector<int>>> SoundShaderFolders(const zxStrList &names);

class SoundEditor {
public:
	static const int MAX_GROUPS = 1024;
	static const int MAX_SPEAKERS = 512;
	static const int MAX_SELECTED = 128;

	static SoundEditor &Instance();
	static void ReInit(const zxDict *spawnArgs, zxEntity *speaker);

	void Init(const zxDict *spawnArgs, zxEntity *speaker);
	void Reset();
	// Loads the speaker values from spawn arguments; nothing without them.
	void Set(const zxDict *spawnArgs);
	// Into the selected speakers and the map; volumeOnly adds fVolume to each one's own volume.
	void ApplyChanges(bool volumeOnly);
	void AddSounds();
	void AddWaves();
	void AddInUseSounds();
	void AddGroups() {}
	void AddSpeakers() {}
	// A new speaker 80 units ahead of the player's eyes; true when it was spawned or mapped.
	bool DropSpeaker(const char *name);
	void DeleteSelectedSpeakers();
	void Draw();
	void Exit();

	void ShowIt(bool show) {
		isShown = show;
		showTool = show;
	}
	bool IsShown() const { return isShown; }

	bool isShown;
	bool showTool;
	zxStr title;
	zxStr strShader;
	zxStr playSound;
	float fVolume, fMin, fMax;
	bool bPlay;
	bool bTriggered, bOmni;
	zxStr strGroup;
	bool bOcclusion;
	float random, wait, shakes;
	bool looping, unclamped;
	zxStrList soundFiles;
	zxStrList soundShaders;
	zxList<const char *> groupsList;
	zxList<const char *> speakersList;
	zxStrList inUseSounds;
	int selectedGroupIndex, selectedSpeakerIndex;
	char shaderBuf[512];
	char groupBuf[512];
	char newSpeakerBuf[256];
	bool autoRefresh, didAutoRefresh;
	char dropErrorBuf[256];
	bool showDropError;
	zxEntity *speakerEntity;
	zxStr entityName;
	zxVec3 entityPos;

private:
	SoundEditor();

	void RefreshLists();
	void DrawDropDialog();
	void DrawShaderTree();
	void DrawWaveList();
	void DrawSpeakersAndGroups();
	void DrawShaderFlags();
	// A shader or wave row was chosen (double: double-clicked).
	void Choose(const char *name, bool isShader, bool doubleClick);
	// The values of the sound shader of that name, when there is one; true then.
	bool TakeShaderParms(const char *name);
	void Play(const char *name);
	void SetDropError(const char *message);
};

} // namespace ImGuiTools

#endif
