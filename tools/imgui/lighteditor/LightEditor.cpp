// The light editor's settings, their reading from and writing to spawn arguments, and its
// window.

#include "tools/imgui/lighteditor/LightEditor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/GameInterface.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "sys/ImGuiHooks.h"
#include "sys/ImGuiReplay.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace ImGuiTools {

// [SECTION] Settings

void LightInfo::Defaults() {
	// origin is not touched here, so the presets, which all start from this method, leave a light
	// where it stands when its type is switched in the window.
	lightType = LIGHT_POINT;
	strTexture.Clear();
	equalRadius = true;
	explicitStartEnd = false;
	lightStart.Zero();
	lightEnd.Zero();
	lightUp.Zero();
	lightRight.Zero();
	lightTarget.Zero();
	lightCenter.Zero();
	color.Set(1.0f, 1.0f, 1.0f);
	lightRadius.Zero();
	castShadows = true;
	skipSpecular = false;
	hasCenter = false;
}

// Everything but colour and origin is reset, including the texture and the shadow and specular
// switches. The colour has to be copied out first because Defaults sets it to white.
void LightInfo::DefaultPoint() {
	const zxVec3 keep = color;
	Defaults();
	color = keep;
	lightRadius.Set(300.0f, 300.0f, 300.0f);
}

void LightInfo::DefaultProjected() {
	const zxVec3 keep = color;
	Defaults();
	color = keep;
	lightType = LIGHT_SPOT;
	lightTarget.Set(0.0f, 0.0f, -256.0f);
	lightUp.Set(0.0f, -128.0f, 0.0f);
	lightRight.Set(-128.0f, 0.0f, 0.0f);
}

void LightInfo::DefaultSun() {
	const zxVec3 keep = color;
	Defaults();
	color = keep;
	lightType = LIGHT_SUN;
	equalRadius = false;
	lightRadius.Set(2048.0f, 2048.0f, 1024.0f);
	// Only a starting value: hasCenter stays false, so ToDict writes an empty "light_center" until
	// the Center box is ticked.
	lightCenter.Set(4.0f, 4.0f, 32.0f);
	hasCenter = false;
}

// hasCenter is only ever set to true here, and a point or sun light leaves explicitStartEnd as it
// was. The object must therefore be freshly defaulted, which Init ensures by calling Reset first.
void LightInfo::FromDict(const zxDict *spawnArgs) {
	origin = spawnArgs->GetVector("origin");
	lightStart.Zero();
	lightEnd.Zero();
	lightUp.Zero();
	lightRight.Zero();
	lightTarget.Zero();
	lightCenter.Zero();
	lightRadius.Zero();

	castShadows = spawnArgs->GetInt("noshadows") == 0;
	skipSpecular = spawnArgs->GetInt("nospecular") != 0;
	strTexture = spawnArgs->GetString("texture");
	const bool parallel = spawnArgs->GetInt("parallel") != 0;

	color = spawnArgs->FindKey("_color") != nullptr ? spawnArgs->GetVector("_color") : zxVec3(1.0f, 1.0f, 1.0f);

	// The presence of "light_right" alone decides that the light is a spot. "parallel" tells sun
	// from point only when that key is absent.
	if (spawnArgs->FindKey("light_right") == nullptr) {
		lightType = parallel ? LIGHT_SUN : LIGHT_POINT;
		if (spawnArgs->FindKey("light_radius") != nullptr) {
			lightRadius = spawnArgs->GetVector("light_radius");
			// An exact comparison: "300 300 300" opens with the single radius field, "300 300 200"
			// with three separate ones.
			equalRadius = lightRadius.x == lightRadius.y && lightRadius.x == lightRadius.z;
		} else {
			// The old single-radius key.
			float radius = spawnArgs->GetFloat("light");
			// A missing key and a stored zero end up the same, as a radius of 300 on each axis.
			if (radius == 0.0f) {
				radius = 300.0f;
			}
			lightRadius.Set(radius, radius, radius);
			equalRadius = true;
		}
		if (spawnArgs->FindKey("light_center") != nullptr) {
			lightCenter = spawnArgs->GetVector("light_center");
			hasCenter = true;
		}
		return;
	}

	lightType = LIGHT_SPOT;
	lightRight = spawnArgs->GetVector("light_right");
	lightTarget = spawnArgs->GetVector("light_target");
	lightUp = spawnArgs->GetVector("light_up");
	if (spawnArgs->FindKey("light_start") != nullptr) {
		explicitStartEnd = true;
		lightStart = spawnArgs->GetVector("light_start");
		// A start without an end takes the target as its end.
		lightEnd = spawnArgs->FindKey("light_end") != nullptr ? spawnArgs->GetVector("light_end") : lightTarget;
	} else {
		explicitStartEnd = false;
		// Without explicit points the start lies a quarter of the way to the target: a target of
		// (0, 0, -256) gives a start of (0, 0, -64) and an end of (0, 0, -256).
		lightStart = lightTarget * 0.25f;
		lightEnd = lightTarget;
	}
}

// Writes the full set of keys whatever the light's kind, so that the result can replace settings
// of another kind. The kind itself is not stored but follows from which keys have a value, as
// FromDict reads it.
void LightInfo::ToDict(zxDict *args) const {
	args->Set("origin", origin.ToString(2));
	// The old radius key would override the one written below.
	args->Set("light", "");
	args->Set("noshadows", castShadows ? "0" : "1");
	args->Set("nospecular", skipSpecular ? "1" : "0");
	args->Set("texture", strTexture.c_str());
	args->Set("_color", color.ToString(4));

	// Keys of the other kinds are emptied, so that a merge into the entity drops them.
	if (lightType == LIGHT_SPOT) {
		args->Set("light_target", lightTarget.ToString(2));
		args->Set("light_up", lightUp.ToString(2));
		args->Set("light_right", lightRight.ToString(2));
		if (explicitStartEnd) {
			args->Set("light_start", lightStart.ToString(2));
			args->Set("light_end", lightEnd.ToString(2));
		} else {
			// Start and end derived by FromDict are not written back; they stay tied to the
			// target.
			args->Set("light_start", "");
			args->Set("light_end", "");
		}
		args->Set("light_radius", "");
		args->Set("light_center", "");
		args->Set("parallel", "");
		return;
	}
	if (equalRadius) {
		// x stands for all three axes, since ticking the equal radius box does not copy it to y
		// and z. A radius of (300, 200, 100) with the box ticked is written as 300 on each axis.
		args->Set("light_radius", zxVec3(lightRadius.x, lightRadius.x, lightRadius.x).ToString(2));
	} else {
		args->Set("light_radius", lightRadius.ToString(2));
	}
	// Unticking Center keeps the vector in memory but empties the key, so ticking it again brings
	// the old value back.
	args->Set("light_center", hasCenter ? lightCenter.ToString(2) : "");
	args->Set("parallel", lightType == LIGHT_SUN ? "1" : "");
	for (const char *key : { "light_target", "light_up", "light_right", "light_start", "light_end" }) {
		args->Set(key, "");
	}
}

// [SECTION] Editor

LightEditor::LightEditor()
	: showTool(false), isShown(false), entityPos(1e30f, 1e30f, 1e30f), lightEntity(nullptr), currentTextureIndex(0),
	  currentTexture(nullptr) {}

LightEditor &LightEditor::Instance() {
	// Built on the first call and shared from then on; the constructor is private, so this is the
	// one way to reach an editor from outside.
	static LightEditor instance;
	return instance;
}

void LightEditor::ReInit(const zxDict *spawnArgs, zxEntity *light) {
	Instance().Init(spawnArgs, light);
}

// textureNames is kept on purpose of reuse: Init scans the materials again only when the list is
// empty. The huge entityPos marks that no position has been read.
void LightEditor::Reset() {
	title = "Light Editor: no Light selected!";
	entityPos.Set(1e30f, 1e30f, 1e30f);
	original.Defaults();
	cur.Defaults();
	lightEntity = nullptr;
	currentTextureIndex = 0;
	currentTexture = nullptr;
}

// Reset comes first, as FromDict relies on defaulted settings. With null spawnArgs the editor
// keeps the title and defaults that Reset gave it.
void LightEditor::Init(const zxDict *spawnArgs, zxEntity *light) {
	Reset();
	if (textureNames.Num() == 0) {
		LoadLightTextures();
	}
	if (spawnArgs != nullptr) {
		original.FromDict(spawnArgs);
		// original stays as read for CancelChanges, while the widgets edit cur.
		cur = original;
		if (gameEdit != nullptr && light != nullptr) {
			gameEdit->EntityGetOrigin(light, entityPos);
		}
		const zxKeyValue *nameKey = spawnArgs->FindKey("name");
		if (nameKey != nullptr) {
			entityName = spawnArgs->GetString("name");
		} else {
			const char *unique = gameEdit != nullptr ? gameEdit->GetUniqueEntityName("light") : nullptr;
			entityName = unique != nullptr ? unique : "";
		}
		// ImGui takes the window's identity from the part after "###", so the window keeps its
		// place and size although name and position in the title differ from light to light.
		title = zxStr::Format("Light Editor: %s at (%s)###LightEditor", entityName.c_str(), entityPos.ToString(2));
		if (!cur.strTexture.IsEmpty()) {
			for (int i = 0; i < textureNames.Num(); i++) {
				if (textureNames[i] == cur.strTexture) {
					// List entry 0 is "<No Texture>", so the names are shifted by one: the first
					// name has index 1. The index must be set before LoadCurrentTexture, which
					// gives no preview for an index below 1.
					currentTextureIndex = i + 1;
					break;
				}
			}
			LoadCurrentTexture();
		}
	}
	lightEntity = light;
}

namespace {

// The preview of a light material: its first stage's image, else its editor image.
zxImage *PreviewImage(const zxMaterial *material) {
	if (material->GetNumStages() > 0 && material->GetStage(0)->texture.image != nullptr) {
		return material->GetStage(0)->texture.image;
	}
	return material->GetEditorImage();
}

} // namespace

// Collects the names of light and fog materials that have a real image to show. The result is
// empty when there is no declaration manager, and then the next Init tries again.
void LightEditor::LoadLightTextures() {
	textureNames.Clear();
	if (declManager == nullptr) {
		return;
	}
	const int count = declManager->GetNumDecls(DECL_MATERIAL);
	for (int i = 0; i < count; i++) {
		const zxDecl *decl = declManager->DeclByIndex(DECL_MATERIAL, i, false);
		if (decl == nullptr) {
			continue;
		}
		zxStr name = decl->GetName();
		name.ToLower();
		// IcmpPrefix returns zero on a match, so a name is skipped only when neither prefix fits.
		if (name.IcmpPrefix("lights/") != 0 && name.IcmpPrefix("fogs/") != 0) {
			continue;
		}
		const zxMaterial *material = declManager->FindMaterial(name.c_str(), false);
		if (material == nullptr) {
			continue;
		}
		zxImage *image = PreviewImage(material);
		if (image == nullptr) {
			continue;
		}
		// The image has to be loaded before the test below, which can tell a defaulted image only
		// after the load was tried.
		if (image->texnum == zxImage::TEXTURE_NOT_LOADED) {
			image->ActuallyLoadImage(true, false);
		}
		if (image == globalImages->defaultImage || image->defaulted) {
			continue;
		}
		textureNames.Append(name);
	}
	// currentTextureIndex is a position in this list, so the order has to be settled before any
	// index is looked up; Init searches only after this call.
	textureNames.Sort();
}

// The material is found by cur.strTexture; the index only tells whether one is chosen. Callers
// must set both before the call. The pointer is cleared first, so a failed lookup leaves no
// preview of the previous texture.
void LightEditor::LoadCurrentTexture() {
	currentTexture = nullptr;
	if (currentTextureIndex < 1 || cur.strTexture.IsEmpty() || declManager == nullptr) {
		return;
	}
	const zxMaterial *material = declManager->FindMaterial(cur.strTexture.c_str(), false);
	if (material != nullptr) {
		currentTexture = PreviewImage(material);
	}
}

// Serves both the combo and ReplayKey. With three names the valid indices are 0 to 3, and index 3
// yields textureNames[2]. The text handed out belongs to the list and is good only while the list
// is unchanged.
bool LightEditor::TextureItemsGetter(void *data, int index, const char **outText) {
	const LightEditor *editor = static_cast<const LightEditor *>(data);
	if (index == 0) {
		*outText = "<No Texture>";
	} else if (index - 1 < editor->textureNames.Num() && index > 0) {
		*outText = editor->textureNames[index - 1].c_str();
	} else {
		*outText = "<Invalid Index!>";
	}
	return true;
}

// Sends the whole set of settings each time, not just the changed one, so the emptied keys from
// ToDict also reach the entity. Without an entity or the game's interface nothing happens.
void LightEditor::Apply(const LightInfo &info) {
	if (lightEntity == nullptr || gameEdit == nullptr) {
		return;
	}
	zxDict dict;
	info.ToDict(&dict);
	gameEdit->EntityChangeSpawnArgs(lightEntity, &dict);
	gameEdit->EntityUpdateChangeableSpawnArgs(lightEntity, nullptr);
}

void LightEditor::TempApplyChanges() {
	Apply(cur);
}

// Puts back every setting as Init read it, whatever number of edits came between. cur keeps the
// edited values; Draw closes the window right after.
void LightEditor::CancelChanges() {
	Apply(original);
}

// Works on the map's copy of the light, found by name. The live entity is not touched, as earlier
// edits reached it through TempApplyChanges.
void LightEditor::SaveChanges() {
	if (gameEdit == nullptr) {
		return;
	}
	zxDict dict;
	cur.ToDict(&dict);
	if (!entityName.IsEmpty()) {
		// A light named by the editor (it had no "name") has no entity in the map to take it.
		if (gameEdit->MapGetEntityDict(entityName.c_str()) != nullptr) {
			gameEdit->MapCopyDictToEntity(entityName.c_str(), &dict);
		} else {
			common->Printf("Light %s is not in the map; its settings were not saved\n", entityName.c_str());
		}
	}
	gameEdit->MapSave(nullptr);
}

namespace {

// ImGui's combo over an item getter, drawing only the rows in view once the list is open: a
// map may hold hundreds of light materials. Its first frame draws every row, as the default
// focus on the chosen one and the list's width need them; later frames keep that width.
bool ClippedCombo(const char *label, int *current, bool (*getter)(void *, int, const char **), void *data,
				  int count) {
	const char *preview = nullptr;
	if (*current >= 0 && *current < count) {
		getter(data, *current, &preview);
	}
	if (!ImGui::BeginCombo(label, preview, ImGuiComboFlags_None)) {
		return false;
	}
	bool changed = false;
	const auto row = [&](int i) {
		// The row number serves as the ID, so rows with the same text stay separate items.
		ImGui::PushID(i);
		const bool selected = i == *current;
		const char *text;
		if (!getter(data, i, &text)) {
			text = "*Unknown item*";
		}
		if (ImGui::Selectable(text, selected)) {
			changed = true;
			*current = i;
		}
		if (selected) {
			ImGui::SetItemDefaultFocus();
		}
		ImGui::PopID();
	};
	ImGuiWindow *list = ImGui::GetCurrentWindow();
	if (list->Appearing) {
		for (int i = 0; i < count; i++) {
			row(i);
		}
	} else {
		// ContentSizeIdeal is a width measured earlier, so the start of the content is added to
		// get a screen position: a start of 100 and a width of 240 give 340.
		const float widest = list->DC.CursorStartPos.x + list->ContentSizeIdeal.x;
		ImGuiListClipper clipper;
		clipper.Begin(count);
		while (clipper.Step()) {
			for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++) {
				row(i);
			}
		}
		// The clipper submits only the visible rows, so without this the list would change its
		// width while scrolling, following the longest name in view.
		list->DC.CursorMaxPos.x = ImMax(list->DC.CursorMaxPos.x, widest);
		list->DC.IdealMaxPos.x = ImMax(list->DC.IdealMaxPos.x, widest);
	}
	ImGui::EndCombo();
	if (changed) {
		// ImGui's own Combo ends the same way, so that item queries after the call see the combo
		// as edited.
		ImGui::MarkItemEdited(GImGui->LastItemData.ID);
	}
	return changed;
}

// The window's widgets, drawn again from the last frame while the light and the window stand
// still and nothing points at them.
zxImGuiReplay l_replay;
// One key object refilled for each call; the reference that ReplayKey returns holds its values
// only until the next call.
zxImGuiReplayKey l_replayKey;

// A titled separator (Dear ImGui 1.86 has none of its own).
void Section(const char *text) {
	ImGui::Spacing();
	ImGui::TextUnformatted(text);
	ImGui::Separator();
}

} // namespace

// Everything the window's widgets show of the editor.
const zxImGuiReplayKey &LightEditor::ReplayKey() const {
	// A value shown by a new widget must be added here too, or the window would go on drawing the
	// old picture after that value changes.
	zxImGuiReplayKey &key = l_replayKey;
	key.Clear();
	key.Add(cur.lightType);
	key.Add(cur.equalRadius);
	key.Add(cur.explicitStartEnd);
	for (const zxVec3 *v : { &cur.lightStart, &cur.lightEnd, &cur.lightUp, &cur.lightRight, &cur.lightTarget,
							 &cur.lightCenter, &cur.color, &cur.lightRadius }) {
		key.Add(*v);
	}
	key.Add(cur.castShadows);
	key.Add(cur.skipSpecular);
	key.Add(cur.hasCenter);
	key.Add(currentTextureIndex);
	key.Add(textureNames.Num());
	const char *preview = "";
	// The upper bound is inclusive because of the extra entry at index 0.
	if (currentTextureIndex >= 0 && currentTextureIndex <= textureNames.Num()) {
		TextureItemsGetter(const_cast<LightEditor *>(this), currentTextureIndex, &preview);
	}
	key.AddText(preview);
	key.Add(currentTexture);
	if (currentTexture != nullptr) {
		// The same image object can be loaded again with another texture or size, which the
		// pointer alone would not reveal.
		key.Add(currentTexture->texnum);
		key.Add(currentTexture->uploadWidth);
		key.Add(currentTexture->uploadHeight);
	}
	return key;
}

// The widgets change cur and raise flags; the game is called only after the window is ended. A
// single frame thus leads to one action at most: save, cancel or apply.
void LightEditor::Draw() {
	bool changed = false;
	bool save = false;
	bool cancel = false;
	// Begin comes first in the condition, as the replay needs an open window. When the replay
	// succeeds no widget runs and all three flags stay false. The close button clears showTool.
	if (ImGui::Begin(title.c_str(), &showTool, ImGuiWindowFlags_None) && !l_replay.Replay(ReplayKey())) {
		Section("Light Volume");
		// The radio buttons work on a copy, so that a switch can be noticed by comparing it with
		// cur before a preset overwrites the settings.
		int type = cur.lightType;
		ImGui::RadioButton("Point Light", &type, LIGHT_POINT);
		ImGui::SameLine();
		ImGui::RadioButton("Spot Light", &type, LIGHT_SPOT);
		if (ImGui::IsItemHovered()) {
			ImGui::SetTooltip("aka Projected Light");
		}
		ImGui::SameLine();
		ImGui::RadioButton("Sun Light", &type, LIGHT_SUN);
		if (ImGui::IsItemHovered()) {
			ImGui::SetTooltip("Parallel Point Light");
		}
		if (type != cur.lightType) {
			if (type == LIGHT_SPOT) {
				cur.DefaultProjected();
			} else if (type == LIGHT_SUN) {
				cur.DefaultSun();
			} else {
				cur.DefaultPoint();
			}
			// The preset has cleared the texture name, so the chosen entry and the preview must
			// follow it.
			currentTextureIndex = 0;
			LoadCurrentTexture();
			changed = true;
		}

		if (cur.lightType == LIGHT_SPOT) {
			changed |= ImGui::DragVec3("Target", cur.lightTarget, 1.0f, 0.0f, 0.0f, "%.1f");
			changed |= ImGui::DragVec3("Right", cur.lightRight, 1.0f, 0.0f, 0.0f, "%.1f");
			changed |= ImGui::DragVec3("Up", cur.lightUp, 1.0f, 0.0f, 0.0f, "%.1f");
			changed |= ImGui::Checkbox("Explicit start/end points", &cur.explicitStartEnd);
			if (cur.explicitStartEnd) {
				changed |= ImGui::DragVec3("Start", cur.lightStart, 1.0f, 0.0f, 0.0f, "%.1f");
				changed |= ImGui::DragVec3("End", cur.lightEnd, 1.0f, 0.0f, 0.0f, "%.1f");
			}
		} else {
			ImGui::PushItemWidth(-1.0f);
			changed |= ImGui::Checkbox("Equilateral Radius", &cur.equalRadius);
			ImGui::TextUnformatted("Radius:");
			if (cur.equalRadius) {
				if (ImGui::DragFloat("##radEquil", &cur.lightRadius.x, 1.0f, 0.0f, 10000.0f, "%.1f")) {
					// y and z follow x, so that unticking the box later shows three equal values.
					cur.lightRadius.y = cur.lightRadius.x;
					cur.lightRadius.z = cur.lightRadius.x;
					changed = true;
				}
			} else {
				changed |= ImGui::DragVec3("##radXYZ", cur.lightRadius, 1.0f, 0.0f, 0.0f, "%.1f");
			}
			changed |= ImGui::Checkbox("Center", &cur.hasCenter);
			if (cur.hasCenter) {
				changed |= ImGui::DragVec3("##centerXYZ", cur.lightCenter, 1.0f, 0.0f, 10000.0f, "%.1f");
			}
			ImGui::PopItemWidth();
		}

		Section("Color & Texturing");
		changed |= ImGui::ColorEdit3("Color", cur.color.ToFloatPtr());
		if (ClippedCombo("Texture", &currentTextureIndex, TextureItemsGetter, this, textureNames.Num() + 1)) {
			if (currentTextureIndex > 0 && currentTextureIndex <= textureNames.Num()) {
				cur.strTexture = textureNames[currentTextureIndex - 1];
			} else {
				cur.strTexture.Clear();
			}
			LoadCurrentTexture();
			changed = true;
		}
		if (currentTexture != nullptr) {
			ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(currentTexture->texnum)),
						 ImVec2(static_cast<float>(currentTexture->uploadWidth),
								static_cast<float>(currentTexture->uploadHeight)));
		}

		Section("Misc Options");
		changed |= ImGui::Checkbox("Cast Shadows", &cur.castShadows);
		changed |= ImGui::Checkbox("Skip Specular", &cur.skipSpecular);

		save = ImGui::Button("Save to .map");
		// Cancel is left out in the frame Save is pressed, so the two are never both set.
		if (!save) {
			ImGui::SameLine();
			cancel = ImGui::Button("Cancel");
		}
		// Has to come after the last widget, so that the recording holds all of them.
		l_replay.Record();
	}
	ImGui::End();

	if (save) {
		SaveChanges();
		showTool = false;
	} else if (cancel) {
		CancelChanges();
		showTool = false;
	} else if (changed) {
		TempApplyChanges();
	}
	// showTool drops on Save, Cancel or the window's close button, and isShown still being true
	// makes Exit run once. The close button neither saves nor restores: the entity keeps the
	// applied edits.
	if (isShown && !showTool) {
		isShown = false;
		Exit();
	}
}

void LightEditor::Exit() {
	showTool = false;
	isShown = false;
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_LightEditor);
	// Only this editor's bit is cleared; other open editors keep theirs.
	com_editors &= ~EDITOR_LIGHT;
	cvarSystem->SetCVarInteger("g_editEntityMode", 0);
}

} // namespace ImGuiTools
