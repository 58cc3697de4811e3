// The sound editor's values, lists, speaker operations through the game and its window.

#include "tools/imgui/soundeditor/SoundEditor.h"

#include <imgui.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "sound/Sound.h"
#include "sound/SoundShader.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/ImGuiTools.h"
#include "zxlib/Dict.h"
#include "zxlib/math/Angles.h"

namespace ImGuiTools {

namespace {

// Gives Sort an order that ignores case; the arguments are pointers to list elements, not the
// strings' text.
int IcmpStr(const zxStr *a, const zxStr *b) {
	return zxStr::Icmp(a->c_str(), b->c_str());
}

// Null stands for a missing declaration manager, an empty name and a name without a shader alike,
// so callers need a single check.
const soundShaderParms_t *ShaderParms(const char *name) {
	if (declManager == nullptr || name == nullptr || name[0] == '\0') {
		return nullptr;
	}
	const zxSoundShader *shader = declManager->FindSound(name, false);
	return shader != nullptr ? shader->GetParms() : nullptr;
}

// A combo over names held by the game; the row rules of groups and speakers alike. True when
// a row was chosen this frame.
bool NameCombo(const char *label, const zxList<const char *> &names, int &row, const zxStr &wanted) {
	// The lists are refilled between frames and may have shrunk, so a row past the end is dropped
	// before names[row] is read. With row 5 and three names, row becomes -1 and the search below
	// may settle on the wanted name; a row still in range takes priority over it.
	if (row >= names.Num()) {
		row = -1;
	}
	if (row < 0 && !wanted.IsEmpty()) {
		for (int i = 0; i < names.Num(); i++) {
			if (zxStr::Icmp(names[i], wanted.c_str()) == 0) {
				row = i;
				break;
			}
		}
	}
	bool chosen = false;
	if (ImGui::BeginCombo(label, row >= 0 ? names[row] : "<none>")) {
		for (int i = 0; i < names.Num(); i++) {
			// The row number serves as ID, so equal names remain separate rows for Dear ImGui.
			ImGui::PushID(i);
			if (ImGui::Selectable(names[i], i == row)) {
				row = i;
				chosen = true;
			}
			ImGui::PopID();
		}
		ImGui::EndCombo();
	}
	return chosen;
}

// A labelled separator: this Dear ImGui has none of its own.
void SeparatorText(const char *label) {
	ImGui::TextUnformatted(label);
	ImGui::Separator();
}

} // namespace

std::vector<std::pair<zxStr, std::vector<int>>> SoundShaderFolders(const zxStrList &names) {
	std::vector<std::pair<zxStr, std::vector<int>>> folders;
	for (int i = 0; i < names.Num(); i++) {
		// The last slash decides, so nested paths are not split further: in "amb/wind/howl" it
		// sits at index 8 and the folder is "amb/wind". A name without a slash gives a negative
		// index.
		const int slash = names[i].Last('/');
		const zxStr folder = slash >= 0 ? names[i].Left(slash) : zxStr("<root>");
		size_t f = 0;
		// A linear search over the vector keeps the folders in order of first occurrence and copes
		// with names of one folder that are not adjacent: "a/b", "a/b/c", "a/d" give folder "a"
		// the indices 0 and 2, and "a/b" the index 1.
		while (f < folders.size() && folders[f].first != folder) {
			f++;
		}
		if (f == folders.size()) {
			folders.emplace_back(folder, std::vector<int>());
		}
		folders[f].second.push_back(i);
	}
	return folders;
}

SoundEditor::SoundEditor() : isShown(false), showTool(false) {
	Reset();
}

SoundEditor &SoundEditor::Instance() {
	static SoundEditor instance;
	return instance;
}

void SoundEditor::ReInit(const zxDict *spawnArgs, zxEntity *speaker) {
	Instance().Init(spawnArgs, speaker);
}

// Restores the values and lists but leaves isShown and showTool alone, so ReInit does not close an
// open window. With autoRefresh on and didAutoRefresh cleared, the next drawn frame fills the
// lists again.
void SoundEditor::Reset() {
	title = "Sound Editor";
	strShader.Clear();
	playSound.Clear();
	strGroup.Clear();
	entityName.Clear();
	fVolume = 0.0f;
	fMin = 1.0f;
	fMax = 10.0f;
	bPlay = true;
	looping = true;
	bTriggered = bOmni = bOcclusion = unclamped = false;
	random = wait = shakes = 0.0f;
	soundFiles.Clear();
	soundShaders.Clear();
	groupsList.Clear();
	speakersList.Clear();
	inUseSounds.Clear();
	selectedGroupIndex = selectedSpeakerIndex = -1;
	shaderBuf[0] = groupBuf[0] = newSpeakerBuf[0] = dropErrorBuf[0] = '\0';
	showDropError = false;
	autoRefresh = true;
	didAutoRefresh = false;
	speakerEntity = nullptr;
	entityPos.Zero();
}

// The order matters: Reset wipes the old speaker, the origin is read before the title that prints
// it, and Set then replaces the defaults. Without spawn arguments the defaults stay and just the
// speaker pointer is kept.
void SoundEditor::Init(const zxDict *spawnArgs, zxEntity *speaker) {
	Reset();
	AddSounds();
	AddWaves();
	speakerEntity = speaker;
	if (spawnArgs == nullptr) {
		return;
	}
	if (gameEdit != nullptr && speaker != nullptr) {
		gameEdit->EntityGetOrigin(speaker, entityPos);
	}
	if (spawnArgs->FindKey("name") != nullptr) {
		entityName = spawnArgs->GetString("name");
	} else {
		const char *unique = gameEdit != nullptr ? gameEdit->GetUniqueEntityName("speaker") : nullptr;
		entityName = unique != nullptr ? unique : "";
	}
	// The part from "###" on is the window's identity, so the title may name another speaker or
	// position and still mean the same window.
	title = zxStr::Format("Sound Editor: %s at (%s)###SoundEditor", entityName.c_str(), entityPos.ToString(2));
	Set(spawnArgs);
	AddInUseSounds();
}

void SoundEditor::Set(const zxDict *spawnArgs) {
	if (spawnArgs == nullptr) {
		return;
	}
	fVolume = spawnArgs->GetFloat("s_volume", "0");
	fMin = spawnArgs->GetFloat("s_mindistance", "1");
	fMax = spawnArgs->GetFloat("s_maxdistance", "10");
	strShader = spawnArgs->GetString("s_shader");
	strGroup = spawnArgs->GetString("soundgroup");
	// An absent key reads as -1 and therefore counts as on, and the same holds for
	// s_waitfortrigger below; absent s_occlusion, s_looping and s_unclamped count as off.
	// ApplyChanges writes an explicit 0 or 1 for these flags, so a flag that is off is still off
	// when loaded again.
	bOmni = spawnArgs->GetInt("s_omni", "-1") != 0;
	bOcclusion = spawnArgs->GetInt("s_occlusion", "0") != 0;
	bTriggered = spawnArgs->GetInt("s_waitfortrigger", "-1") != 0;
	random = spawnArgs->GetFloat("random", "0");
	wait = spawnArgs->GetFloat("wait", "0");
	shakes = spawnArgs->GetFloat("s_shakes", "0");
	looping = spawnArgs->GetInt("s_looping", "0") != 0;
	unclamped = spawnArgs->GetInt("s_unclamped", "0") != 0;
	// The text buffers mirror the strings because InputText edits a plain char array. Longer
	// values are cut to 511 characters plus the terminator here, while strShader and strGroup keep
	// the full text.
	zxStr::Copynz(shaderBuf, strShader.c_str(), sizeof(shaderBuf));
	zxStr::Copynz(groupBuf, strGroup.c_str(), sizeof(groupBuf));
}

void SoundEditor::AddSounds() {
	soundShaders.Clear();
	if (declManager == nullptr) {
		return;
	}
	const int count = declManager->GetNumDecls(DECL_SOUND);
	for (int i = 0; i < count; i++) {
		const zxDecl *decl = declManager->DeclByIndex(DECL_SOUND, i, false);
		if (decl != nullptr) {
			soundShaders.Append(decl->GetName());
		}
	}
	// DrawShaderTree builds its folders from the order of this list, so sorting here also orders
	// the tree.
	soundShaders.Sort(&IcmpStr);
}

void SoundEditor::AddWaves() {
	soundFiles.Clear();
	if (fileSystem == nullptr) {
		return;
	}
	zxFileList *files = fileSystem->ListFilesTree("sound", ".wav|.ogg", true);
	if (files == nullptr) {
		return;
	}
	for (int i = 0; i < files->GetNumFiles(); i++) {
		soundFiles.Append(files->GetFile(i));
	}
	// The file list goes back to the file system on the one path that received it; the sort below
	// works on the editor's own list.
	fileSystem->FreeFileList(files);
	soundFiles.Sort(&IcmpStr);
}

void SoundEditor::AddInUseSounds() {
	inUseSounds.Clear();
	if (gameEdit == nullptr) {
		return;
	}
	const char *names[MAX_SPEAKERS];
	const int count = gameEdit->MapGetEntitiesMatchingClassWithString("speaker", "", names, MAX_SPEAKERS);
	// Bounded by the array as well as by count, so a count above MAX_SPEAKERS can't lead past the
	// end of names.
	for (int i = 0; i < count && i < MAX_SPEAKERS; i++) {
		const zxDict *dict = gameEdit->MapGetEntityDict(names[i]);
		const char *shader = dict != nullptr ? dict->GetString("s_shader") : "";
		// Speakers sharing a shader yield one entry, and speakers without one yield none.
		if (shader[0] != '\0' && inUseSounds.FindIndex(shader) < 0) {
			inUseSounds.Append(shader);
		}
	}
	inUseSounds.Sort(&IcmpStr);
}

// Treats at most MAX_SELECTED entities, writing the map entry first and then updating the live
// entity from it. Entities without spawn arguments or without a map entry are passed over.
void SoundEditor::ApplyChanges(bool volumeOnly) {
	if (gameEdit == nullptr) {
		return;
	}
	zxEntity *selected[MAX_SELECTED];
	const int count = gameEdit->GetSelectedEntities(selected, MAX_SELECTED);
	for (int i = 0; i < count && i < MAX_SELECTED; i++) {
		const zxDict *args = gameEdit->EntityGetSpawnArgs(selected[i]);
		if (args == nullptr) {
			continue;
		}
		// A copy: the writes below may change what the live entity's arguments hold.
		const zxStr name = args->GetString("name");
		const zxDict *mapDict = gameEdit->MapGetEntityDict(name.c_str());
		if (mapDict == nullptr) {
			continue;
		}
		const float ownVolume = mapDict->GetFloat("s_volume", "0");
		// Relative, so repeated use adds up: with a Volume field of 3, a speaker at -5 goes to -2
		// and, applied again, to 1. Speakers of different loudness keep their differences.
		if (volumeOnly) {
			gameEdit->MapSetEntityKeyVal(name.c_str(), "s_volume", va("%f", ownVolume + fVolume));
			gameEdit->MapSetEntityKeyVal(name.c_str(), "s_justVolume", "1");
		} else {
			// The full set writes back the speaker's own map volume, so the Volume field reaches
			// the map through the volume-only branch alone. The remaining values are the same for
			// each selected speaker.
			zxDict dict;
			dict.Set("s_volume", va("%f", ownVolume));
			dict.Set("s_mindistance", va("%f", fMin));
			dict.Set("s_maxdistance", va("%f", fMax));
			dict.Set("s_shader", strShader.c_str());
			dict.Set("soundgroup", strGroup.c_str());
			dict.Set("s_omni", va("%i", bOmni ? 1 : 0));
			dict.Set("s_occlusion", va("%i", bOcclusion ? 1 : 0));
			dict.Set("s_waitfortrigger", va("%i", bTriggered ? 1 : 0));
			dict.Set("s_looping", va("%i", looping ? 1 : 0));
			dict.Set("s_unclamped", va("%i", unclamped ? 1 : 0));
			dict.Set("s_shakes", va("%f", shakes));
			dict.Set("wait", va("%f", wait));
			dict.Set("random", va("%f", random));
			gameEdit->MapCopyDictToEntity(name.c_str(), &dict);
		}
		// The map entry is looked up afresh after the writes, so the live entity is updated from
		// the new values.
		gameEdit->EntityUpdateChangeableSpawnArgs(selected[i], gameEdit->MapGetEntityDict(name.c_str()));
	}
}

bool SoundEditor::DropSpeaker(const char *name) {
	if (gameEdit == nullptr) {
		return false;
	}
	zxAngles view(0.0f, 0.0f, 0.0f);
	zxVec3 eye(0.0f, 0.0f, 0.0f);
	gameEdit->PlayerGetViewAngles(view);
	gameEdit->PlayerGetEyePosition(eye);
	// Only the yaw of the view is used, so looking up or down doesn't move the speaker off the
	// eye's level, apart from the one unit added to its height. With the eye at (0, 0, 64) and yaw
	// 0 facing along +X, the origin is (80, 0, 65).
	const zxVec3 origin = eye + zxAngles(0.0f, view.yaw, 0.0f).ToForward() * 80.0f + zxVec3(0.0f, 0.0f, 1.0f);

	zxStr speakerName;
	// The name passed in comes first, then the dialog's text, then one the game makes up;
	// "speaker" is the last resort if the game returns null.
	if (name != nullptr && name[0] != '\0') {
		speakerName = name;
	} else if (newSpeakerBuf[0] != '\0') {
		speakerName = newSpeakerBuf;
	} else {
		const char *unique = gameEdit->GetUniqueEntityName("speaker");
		speakerName = unique != nullptr ? unique : "speaker";
	}
	zxDict args;
	args.Set("origin", origin.ToString(2));
	args.Set("classname", "speaker");
	// Turns the speaker back towards the player. The sum isn't wrapped: yaw 90 gives 270, yaw 200
	// gives 380.
	args.Set("angle", va("%f", 180.0f + view.yaw));
	args.Set("s_shader", strShader.c_str());
	args.Set("s_looping", "1");
	args.Set("s_shakes", "0");
	args.Set("name", speakerName.c_str());

	zxEntity *ent = gameEdit->SpawnEntityDef(args);
	if (ent != nullptr) {
		gameEdit->EntityUpdateChangeableSpawnArgs(ent, nullptr);
		// The new speaker becomes the whole selection, so a following Apply acts on it and not on
		// the speakers selected before.
		gameEdit->ClearEntitySelection();
		gameEdit->AddSelectedEntity(ent);
	}
	// Runs whether or not the live entity was spawned, so a speaker can exist in the map entry
	// alone and still count as dropped.
	gameEdit->MapAddEntity(&args);
	const zxDict *mapDict = gameEdit->MapGetEntityDict(speakerName.c_str());
	if (mapDict != nullptr) {
		// Shows what the new map entry holds instead of the previous speaker's values; keys the
		// entry lacks fall back to Set's defaults, such as distances 1 and 10.
		Set(mapDict);
		AddInUseSounds();
		return true;
	}
	AddInUseSounds();
	return ent != nullptr;
}

void SoundEditor::DeleteSelectedSpeakers() {
	if (gameEdit == nullptr) {
		return;
	}
	zxEntity *selected[MAX_SELECTED];
	const int count = gameEdit->GetSelectedEntities(selected, MAX_SELECTED);
	// Names first: deleting an entity may change the selection and free its arguments.
	zxStrList names;
	for (int i = 0; i < count && i < MAX_SELECTED; i++) {
		const zxDict *args = gameEdit->EntityGetSpawnArgs(selected[i]);
		if (args != nullptr) {
			names.Append(args->GetString("name"));
		}
	}
	bool deleted = false;
	for (const zxStr &name : names) {
		// Selected entities that the map doesn't hold are left alive. It also skips a name that
		// occurs twice, once its map entry has been removed.
		if (gameEdit->MapGetEntityDict(name.c_str()) == nullptr) {
			continue;
		}
		gameEdit->MapRemoveEntity(name.c_str());
		// Found again by name, because a pointer from the selection may have died with an earlier
		// deletion in this loop. The sound is stopped while the entity still exists.
		if (zxEntity *live = gameEdit->FindEntity(name.c_str())) {
			gameEdit->EntityStopSound(live);
			gameEdit->EntityDelete(live);
			deleted = true;
		}
	}
	if (deleted) {
		AddInUseSounds();
	}
}

// Undoes what keeps the editor active: the window flags, the mouse release, the hook's window, the
// editor bit in com_editors and the game's entity edit mode.
void SoundEditor::Exit() {
	showTool = false;
	isShown = false;
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_SoundEditor);
	com_editors &= ~EDITOR_SOUND;
	if (cvarSystem != nullptr) {
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
}

void SoundEditor::RefreshLists() {
	AddSounds();
	AddWaves();
	AddInUseSounds();
}

// A name without a shader changes no field. Otherwise the speaker's volume, distances, shakes and
// four flags are overwritten, while group, trigger, random and wait stay.
bool SoundEditor::TakeShaderParms(const char *name) {
	const soundShaderParms_t *parms = ShaderParms(name);
	if (parms == nullptr) {
		return false;
	}
	fVolume = parms->volume;
	fMin = parms->minDistance;
	fMax = parms->maxDistance;
	shakes = parms->shakes;
	bOmni = (parms->soundShaderFlags & SSF_OMNIDIRECTIONAL) != 0;
	looping = (parms->soundShaderFlags & SSF_LOOPING) != 0;
	unclamped = (parms->soundShaderFlags & SSF_UNCLAMPED) != 0;
	// Inverted: the shader's bit forbids occlusion, the speaker's value allows it, so a clear bit
	// gives true.
	bOcclusion = (parms->soundShaderFlags & SSF_NO_OCCLUSION) == 0;
	return true;
}

void SoundEditor::Play(const char *name) {
	zxSoundWorld *world = soundSystem != nullptr ? soundSystem->GetPlayingSoundWorld() : nullptr;
	if (world != nullptr && name != nullptr && name[0] != '\0') {
		world->PlayShaderDirectly(name, -1);
	}
}

void SoundEditor::Choose(const char *name, bool isShader, bool doubleClick) {
	// A wave row replaces the text in the Shader field and the sound to play, but strShader, which
	// ApplyChanges writes, keeps the last shader.
	if (isShader) {
		strShader = name;
	}
	playSound = name;
	zxStr::Copynz(shaderBuf, name, sizeof(shaderBuf));
	// TakeShaderParms has to stand first: behind bPlay it would be skipped with playing switched
	// off, and the fields would keep the previous sound's values.
	if (TakeShaderParms(name) && bPlay) {
		Play(playSound.c_str());
	}
	if (doubleClick) {
		Play(!playSound.IsEmpty() ? playSound.c_str() : strShader.c_str());
		ApplyChanges(false);
	}
}

void SoundEditor::SetDropError(const char *message) {
	zxStr::Copynz(dropErrorBuf, message, sizeof(dropErrorBuf));
	showDropError = true;
}

void SoundEditor::DrawDropDialog() {
	const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
								   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysAutoResize;
	// False while the popup is closed; EndPopup may be called only after a true result, hence the
	// early return.
	if (!ImGui::BeginPopupModal("Drop Speaker", nullptr, flags)) {
		return;
	}
	ImGui::TextUnformatted("Enter new speaker name:");
	ImGui::InputText("##dropName", newSpeakerBuf, sizeof(newSpeakerBuf));
	if (showDropError) {
		ImGui::TextColored(ImVec4(1.0f, 0.25f, 0.25f, 1.0f), "%s", dropErrorBuf);
	}
	if (ImGui::Button("OK")) {
		// The empty name is caught here because DropSpeaker would accept it and choose a name
		// itself. The next test looks at both map and live entities, as a name may exist in just
		// one of them. After an error the dialog stays open with the typed text.
		if (newSpeakerBuf[0] == '\0') {
			SetDropError("Name cannot be empty");
		} else if (gameEdit != nullptr &&
				   (gameEdit->MapGetEntityDict(newSpeakerBuf) != nullptr || gameEdit->FindEntity(newSpeakerBuf) != nullptr)) {
			SetDropError("Name already in use");
		} else if (DropSpeaker(newSpeakerBuf)) {
			newSpeakerBuf[0] = '\0';
			showDropError = false;
			ImGui::CloseCurrentPopup();
		} else {
			SetDropError("Failed to spawn speaker (see logs)");
		}
	}
	ImGui::SameLine();
	if (ImGui::Button("Cancel")) {
		showDropError = false;
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
}

void SoundEditor::DrawShaderTree() {
	// Rebuilt in each frame, so the indices fit the current soundShaders even after a refresh.
	const auto folders = SoundShaderFolders(soundShaders);
	for (size_t f = 0; f < folders.size(); f++) {
		if (f > 0) {
			ImGui::Separator();
		}
		// A closed node pushes nothing, so TreePop is called for open ones alone.
		if (!ImGui::TreeNode(folders[f].first.c_str())) {
			continue;
		}
		for (int index : folders[f].second) {
			const char *name = soundShaders[index].c_str();
			ImGui::PushID(index);
			// Without the double-click flag, Selectable would not report the second click, and the
			// query in the call below could not tell it from a single one.
			if (ImGui::Selectable(name, strShader.Icmp(name) == 0, ImGuiSelectableFlags_AllowDoubleClick)) {
				Choose(name, true, ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left));
			}
			ImGui::PopID();
		}
		ImGui::TreePop();
	}
}

void SoundEditor::DrawWaveList() {
	for (int i = 0; i < soundFiles.Num(); i++) {
		// A copy: a double click applies, and the lists may be refilled behind the row.
		const zxStr name = soundFiles[i];
		ImGui::PushID(i);
		// The highlight follows playSound, since choosing a wave leaves strShader unchanged.
		if (ImGui::Selectable(name.c_str(), playSound.Icmp(name.c_str()) == 0, ImGuiSelectableFlags_AllowDoubleClick)) {
			Choose(name.c_str(), false, ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left));
		}
		ImGui::PopID();
	}
}

void SoundEditor::DrawSpeakersAndGroups() {
	// These lists hold bare pointers to the game's strings, so they are collected anew in each
	// frame and not carried over from the last one.
	groupsList.Clear();
	speakersList.Clear();
	if (gameEdit == nullptr) {
		return;
	}
	// Also used for the speaker query further down, so MAX_GROUPS must not fall below
	// MAX_SPEAKERS.
	const char *names[MAX_GROUPS];
	int count = gameEdit->MapGetUniqueMatchingKeyVals("soundgroup", names, MAX_GROUPS);
	for (int i = 0; i < count && i < MAX_GROUPS; i++) {
		groupsList.Append(names[i]);
	}
	if (groupsList.Num() > 0) {
		ImGui::TextUnformatted("Group");
		ImGui::SameLine();
		// Until a row is picked, the combo shows the group that Set loaded. Picking one changes
		// only the editor's value; the speakers get it through Apply.
		if (NameCombo("##Group", groupsList, selectedGroupIndex, strGroup)) {
			strGroup = groupsList[selectedGroupIndex];
			zxStr::Copynz(groupBuf, strGroup.c_str(), sizeof(groupBuf));
		}
	}

	count = gameEdit->MapGetEntitiesMatchingClassWithString("speaker", "", names, MAX_SPEAKERS);
	for (int i = 0; i < count && i < MAX_SPEAKERS; i++) {
		speakersList.Append(names[i]);
	}
	if (speakersList.Num() == 0) {
		return;
	}
	ImGui::TextUnformatted("Speaker");
	ImGui::SameLine();
	if (!NameCombo("##Speaker", speakersList, selectedSpeakerIndex, zxStr())) {
		return;
	}
	const zxStr name = speakersList[selectedSpeakerIndex];
	// Done before the lookup, so choosing a speaker that exists only in the map leaves nothing
	// selected.
	gameEdit->ClearEntitySelection();
	zxEntity *live = gameEdit->FindEntity(name.c_str());
	if (live == nullptr) {
		return;
	}
	gameEdit->AddSelectedEntity(live);
	const zxDict *args = gameEdit->EntityGetSpawnArgs(live);
	if (args == nullptr) {
		return;
	}
	// The speaker's own values are loaded first; if its shader is found, TakeShaderParms then
	// replaces volume, distances, shakes and the flags it covers with the shader's.
	Set(args);
	const char *shader = args->GetString("s_shader");
	if (shader[0] != '\0') {
		strShader = shader;
		playSound = strShader;
		zxStr::Copynz(shaderBuf, strShader.c_str(), sizeof(shaderBuf));
		TakeShaderParms(strShader.c_str());
	}
}

void SoundEditor::DrawShaderFlags() {
	// The speaker's shader takes precedence; the sound last chosen is shown only while there is
	// none.
	const soundShaderParms_t *parms = ShaderParms(!strShader.IsEmpty() ? strShader.c_str() : playSound.c_str());
	if (parms == nullptr) {
		return;
	}
	SeparatorText("Shader Flags");
	const int flags = parms->soundShaderFlags;
	struct Flag {
		const char *label;
		int bit;
	};
	const struct {
		const char *header;
		std::vector<Flag> flags;
	} sections[] = {
		{ "Advanced Flags",
		  { { "Private Sound", SSF_PRIVATE_SOUND },
			{ "Anti-Private Sound", SSF_ANTI_PRIVATE_SOUND },
			{ "Global", SSF_GLOBAL },
			{ "No Flicker", SSF_NO_FLICKER },
			{ "No Duplicates", SSF_NO_DUPS } } },
		{ "Playback Flags",
		  { { "Looping", SSF_LOOPING },
			{ "Play Once", SSF_PLAY_ONCE },
			{ "Omnidirectional", SSF_OMNIDIRECTIONAL },
			{ "Unclamped", SSF_UNCLAMPED } } },
		{ "Propagation Flags", { { "No Occlusion", SSF_NO_OCCLUSION } } },
	};
	// The boxes merely display the shader's bits, and each works on a local that is thrown away.
	// The headers are disabled too and can't be clicked open, which is why they start open.
	ImGui::BeginDisabled();
	for (const auto &section : sections) {
		if (!ImGui::CollapsingHeader(section.header, ImGuiTreeNodeFlags_DefaultOpen)) {
			continue;
		}
		for (const Flag &flag : section.flags) {
			bool set = (flags & flag.bit) != 0;
			ImGui::Checkbox(flag.label, &set);
		}
	}
	ImGui::EndDisabled();
}

void SoundEditor::Draw() {
	// The close box clears showTool through the pointer given to Begin; comparing it with isShown
	// after End reveals the request.
	showTool = isShown;
	if (ImGui::Begin(title.c_str(), &showTool, ImGuiWindowFlags_MenuBar)) {
		bool openDrop = false;
		if (ImGui::BeginMenuBar()) {
			if (ImGui::BeginMenu("File")) {
				if (ImGui::MenuItem("Refresh Lists")) {
					RefreshLists();
				}
				// MenuItem flips the value before it returns true, so the second test sees the new
				// state: switching the option on asks for one refresh, switching it off does
				// nothing.
				if (ImGui::MenuItem("Auto Refresh", nullptr, &autoRefresh) && autoRefresh) {
					didAutoRefresh = false;
				}
				ImGui::Separator();
				if (ImGui::MenuItem("Exit")) {
					// Clears isShown and showTool together, so the test after End doesn't run Exit
					// a second time. The rest of this frame is still drawn.
					Exit();
				}
				ImGui::EndMenu();
			}
			if (ImGui::BeginMenu("Edit")) {
				if (ImGui::MenuItem("Apply")) {
					ApplyChanges(false);
				}
				// Adds the "Volume" field to each selected speaker's own volume.
				if (ImGui::MenuItem("Apply Volume")) {
					ApplyChanges(true);
				}
				if (ImGui::MenuItem("Save Map") && gameEdit != nullptr) {
					gameEdit->MapSave(nullptr);
				}
				ImGui::EndMenu();
			}
			if (ImGui::BeginMenu("Speakers")) {
				if (ImGui::MenuItem("Drop Speaker")) {
					dropErrorBuf[0] = '\0';
					showDropError = false;
					openDrop = true;
				}
				if (ImGui::MenuItem("Delete Selected")) {
					DeleteSelectedSpeakers();
				}
				if (ImGui::MenuItem("Refresh Speakers")) {
					AddInUseSounds();
				}
				ImGui::EndMenu();
			}
			ImGui::EndMenuBar();
		}
		// Happens once per request and before the lists are drawn; reloading in each frame would
		// scan the sound folder each time.
		if (autoRefresh && !didAutoRefresh) {
			RefreshLists();
			didAutoRefresh = true;
		}
		// Delayed until the menus are closed, because a popup's ID depends on the ID stack: opened
		// inside the menu, it would not match the BeginPopupModal call made at window level.
		if (openDrop) {
			ImGui::OpenPopup("Drop Speaker");
		}
		DrawDropDialog();

		SeparatorText("Sound Selection");
		ImGui::Columns(2, "sndcols", true);
		ImGui::TextUnformatted("Sound Shaders");
		if (ImGui::BeginChild("##shaders", ImVec2(0.0f, 220.0f), true)) {
			DrawShaderTree();
		}
		// As with End, Dear ImGui wants EndChild called whatever BeginChild returned.
		ImGui::EndChild();
		ImGui::NextColumn();
		ImGui::TextUnformatted("Wave Files (sound/*)");
		if (ImGui::BeginChild("##waves", ImVec2(0.0f, 220.0f), true)) {
			DrawWaveList();
		}
		ImGui::EndChild();
		ImGui::Columns(1);

		SeparatorText("Properties");
		// Typing sets the shader name only; volume, distances and flags keep their values, unlike
		// after a choice in the tree.
		if (ImGui::InputText("Shader", shaderBuf, sizeof(shaderBuf))) {
			strShader = shaderBuf;
		}
		ImGui::DragFloat("Volume", &fVolume, 0.1f, -1000.0f, 1000.0f, "%.2f");
		ImGui::DragFloat("Min Distance", &fMin, 0.1f, 0.0f, 10000.0f, "%.3f");
		ImGui::DragFloat("Max Distance", &fMax, 0.1f, 0.0f, 10000.0f, "%.3f");

		SeparatorText("Speakers & Groups");
		DrawSpeakersAndGroups();
		DrawShaderFlags();
	}
	ImGui::End();
	// Reached when the close box was used; after the menu's Exit, isShown is already false.
	if (isShown && !showTool) {
		isShown = false;
		Exit();
	}
}

} // namespace ImGuiTools
