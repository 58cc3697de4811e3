// The particle editor: its sliders, the stage list, the transfer between a stage and the
// controls, the game views of the particle and the entity edits, and its window.

#include "tools/imgui/particleeditor/ParticleEditor.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/GameInterface.h"
#include "renderer/Material.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/ImGuiTools.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Quat.h"

namespace ImGuiTools {

namespace {

const ImVec4 TEXT_RED(1.0f, 0.0f, 0.0f, 1.0f);
// Columns as wide as their contents: the window sizes itself to them.
const ImGuiTableFlags TABLE_FLAGS = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX;
// Used both to open and to begin the popup; ImGui matches the two by this name within the current
// ID scope.
const char *const REMOVE_STAGE_POPUP = "Remove stage?";
const char *const DROP_POPUP = "Name particle";
// The kinds of custom path by their keywords, in the combo's order.
const char *const CUSTOM_PATHS[] = { "standard", "helix", "flies", "spherical", "drip" };

// Truncation toward zero; a value outside an int (or NaN) saturates, since stage values come
// from declaration files.
int TruncToInt(float f) {
	// Floats just below 2^31 lie 128 apart, so 2147483520 is the largest one an int can hold. Both
	// bounds already saturate, which keeps the cast below in range. The negated test also lets NaN
	// in, as it fails the comparison.
	if (!(f > -2147483520.0f)) {
		// Written as a subtraction because 2147483648 does not fit an int and so cannot simply be
		// negated.
		return std::isnan(f) ? 0 : -2147483647 - 1;
	}
	if (f >= 2147483520.0f) {
		return 2147483647;
	}
	return static_cast<int>(f);
}

void SeparatorText(const char *label) {
	ImGui::TextUnformatted(label);
	ImGui::Separator();
}

void Tooltip(const char *text) {
	if (ImGui::IsItemHovered()) {
		ImGui::SetTooltip("%s", text);
	}
}

// The selected entities, as many as the game hands out.
int SelectedEntities(zxEntity *list[ParticleEditor::MAX_SELECTED]) {
	// With no game the count is 0, and callers rely on that: a count above 0 means gameEdit may be
	// used.
	if (gameEdit == nullptr) {
		return 0;
	}
	const int count = gameEdit->GetSelectedEntities(list, ParticleEditor::MAX_SELECTED);
	// Clamped to the array's size, so that a loop up to the count stays inside list.
	return count < 0 ? 0 : (count > ParticleEditor::MAX_SELECTED ? ParticleEditor::MAX_SELECTED : count);
}

// Each selected entity that has spawn arguments, with its map name ("name", empty when
// missing), copied: the entity's arguments may change under the calls of edit.
template<typename Edit>
void ForEachSelected(Edit edit) {
	// The selection is read once into a local list, so edit may change the game's selection
	// without disturbing the loop.
	zxEntity *list[ParticleEditor::MAX_SELECTED];
	const int count = SelectedEntities(list);
	for (int i = 0; i < count; i++) {
		const zxDict *args = gameEdit->EntityGetSpawnArgs(list[i]);
		if (args != nullptr) {
			const zxStr name = args->GetString("name");
			edit(list[i], name.c_str());
		}
	}
}

// The particle's model name: the declaration's name with the extension ".prt".
zxStr ParticleModelName(const zxDeclParticle *dp) {
	zxStr name = dp->GetName();
	name.SetFileExtension(".prt");
	return name;
}

} // namespace

// [SECTION] RangeSlider

float RangeSlider::GetValue() const {
	// With an empty position range the fraction below would divide by zero, so low stands in for
	// it.
	if (max == min) {
		return low;
	}
	// The position's share of min..max is taken of low..high. The count slider, 0 to 4096 over
	// 1024 positions, gives 4096 * 256 / 1024 = 1024 at position 256.
	return low + (high - low) * static_cast<float>(pos - min) / static_cast<float>(max - min);
}

// Keeps only a whole position, so the value is cut to a step. The time slider, 0 to 10 over 200
// positions, turns 1.23 into 24.6, stores 24 and later gives 1.2. A value outside low..high is not
// clamped: gravity 400 on the slider from -300 to 300 becomes position 700 and reads back as 400.
void RangeSlider::SetValue(float value) {
	if (high == low) {
		pos = min;
		return;
	}
	pos = TruncToInt(static_cast<float>(max - min) * (value - low) / (high - low) + static_cast<float>(min));
}

// ImGui changes a local copy in value units; SetValue then snaps it to a position, so the next
// frame shows the stepped value. The part after ## is not displayed but still counts for the ID,
// which keeps it apart from a field with the same label.
bool RangeSlider::Draw(const char *label, float width) {
	ImGui::SetNextItemWidth(width);
	float value = GetValue();
	const zxStr id = zxStr::Format("%s##Slider", label);
	if (ImGui::SliderFloat(id.c_str(), &value, low, high, "%.3f")) {
		SetValue(value);
		return true;
	}
	return false;
}

// [SECTION] ParticleDrop

ParticleDrop::ParticleDrop() : org(0.0f, 0.0f, 0.0f), viewAngles(0.0f, 0.0f, 0.0f), state(DONE) {}

// Prepares the emitter's spawn arguments and asks for a name; nothing is spawned until Draw gets
// the OK. Without a particle, a game or a valid player no box opens. Must run in the same ImGui ID
// scope as Draw, or the popup opened here is not the one Draw begins.
void ParticleDrop::Start(zxDeclParticle *decl) {
	if (decl == nullptr || gameEdit == nullptr || !gameEdit->PlayerIsValid()) {
		return;
	}
	zxVec3 eye(0.0f, 0.0f, 0.0f);
	gameEdit->PlayerGetViewAngles(viewAngles);
	gameEdit->PlayerGetEyePosition(eye);
	// Only the yaw is used, so looking up or down does not change the spot: 80 units ahead of the
	// eye and 1 unit above its height.
	org = eye + zxAngles(0.0f, viewAngles.yaw, 0.0f).ToForward() * 80.0f + zxVec3(0.0f, 0.0f, 1.0f);
	args.Clear();
	args.Set("origin", org.ToString(2));
	args.Set("classname", "func_emitter");
	// Turned half round to face the player: with a view yaw of 90 the emitter gets 270.
	args.Set("angle", va("%f", viewAngles.yaw + 180.0f));
	args.Set("model", ParticleModelName(decl).c_str());
	const char *unique = gameEdit->GetUniqueEntityName("func_emitter");
	// The name offered in the box, which the user may change; null gives an empty field.
	name = unique != nullptr ? unique : "";
	errorText.Clear();
	state = NAME;
	ImGui::OpenPopup(DROP_POPUP);
}

void ParticleDrop::Draw() {
	// The state is tested first, so the popup is begun only between Start and the OK or Cancel
	// that ends it.
	if (state != NAME || !ImGui::BeginPopupModal(DROP_POPUP, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		return;
	}
	ImGui::TextColored(TEXT_RED, "%s", errorText.c_str());
	ImGui::InputTextStr("Name", &name);
	if (ImGui::Button("OK")) {
		// A taken name leaves the box open with the message, and the user can try again. Map
		// entries are edited by entity name, so two entities must not share one.
		if (gameEdit != nullptr && gameEdit->FindEntity(name.c_str()) != nullptr) {
			errorText = "Please choose another name";
		} else {
			ImGui::CloseCurrentPopup();
			// Set before the spawn, so that the game's entity and the map's entry carry the same
			// name; later edits find the map entry by it.
			args.Set("name", name.c_str());
			if (gameEdit != nullptr) {
				zxEntity *ent = gameEdit->SpawnEntityDef(args);
				if (ent != nullptr) {
					gameEdit->EntityUpdateChangeableSpawnArgs(ent, nullptr);
					// Makes the new emitter the only selected entity, so the move buttons and the
					// entity colour act on it next.
					gameEdit->ClearEntitySelection();
					gameEdit->AddSelectedEntity(ent);
				}
				gameEdit->MapAddEntity(&args);
			}
			state = DONE;
		}
	}
	ImGui::SameLine();
	if (ImGui::Button("Cancel")) {
		ImGui::CloseCurrentPopup();
		state = DONE;
	}
	ImGui::EndPopup();
}

// [SECTION] ParticleEditor: state

ParticleEditor::ParticleEditor()
	: showTool(false),
	  isShown(false),
	  particleNewDlg(DECL_PARTICLE, "particles/", ".prt", "New Particle System"),
	  particleSelectDlg(DECL_PARTICLE, "Select Particle System"),
	  materialSelectDlg(DECL_MATERIAL, "Select Material"),
	  colorDlg("Color"),
	  fadeColorDlg("Fade Color"),
	  entityColorDlg("Entity Color"),
	  curParticle(nullptr),
	  editControlsEnabled(false),
	  stageControlsEnabled(true),
	  editRingOffsetEnabled(false),
	  editOrientationParm1Enabled(false),
	  editOrientationParm2Enabled(false),
	  listStagesItemData(1024, 1024),
	  listStagesSel(-1),
	  animFrames(0),
	  animRate(0.0f),
	  color(0.0f, 0.0f, 0.0f, 1.0f),
	  fadeColor(0.0f, 0.0f, 0.0f, 1.0f),
	  timeOffset(0.0f),
	  deadTime(0.0f),
	  offset{ 0.0f, 0.0f, 0.0f },
	  xSize(0.0f),
	  ySize(0.0f),
	  zSize(0.0f),
	  ringOffset(0.0f),
	  directionParm(0.0f),
	  direction(PDIR_OUTWARD),
	  orientation(POR_AIMED),
	  distribution(PDIST_CYLINDER),
	  trails(0.0f),
	  trailTime(0.0f),
	  cycles(0.0f),
	  worldGravity(false),
	  entityColor(false),
	  randomDistribution(true),
	  initialAngle(0.0f),
	  boundsExpansion(0.0f),
	  particleMode(false),
	  visualization(TEST_PARTICLE_MODEL) {
	listStagesItemData.SetGranularity(1024);
}

ParticleEditor &ParticleEditor::Instance() {
	// Never destroyed: the drop's spawn arguments hold strings of the library's pools, which
	// the engine frees at its shutdown, before static objects go.
	static ParticleEditor *editor = new ParticleEditor;
	return *editor;
}

// The sliders get their ranges before UpdateParticleData fills them, because SetValue computes a
// position from the range.
void ParticleEditor::Reset() {
	struct Range {
		RangeSlider *slider;
		float low, high;
		int min, max;
	};
	// Each entry gives a value range and a position range, and their quotient is the step: fades
	// and bunching 1 / 20 = 0.05, count 4096 / 1024 = 4, time 10 / 200 = 0.05, gravity and speed
	// 600 / 600 = 1, rotation 100 / 100 = 1, size and aspect 128 / 256 = 0.5.
	const Range ranges[] = {
		{ &sliderBunching, 0.0f, 1.0f, 0, 20 },		{ &sliderFadeIn, 0.0f, 1.0f, 0, 20 },
		{ &sliderFadeOut, 0.0f, 1.0f, 0, 20 },		{ &sliderFadeFraction, 0.0f, 1.0f, 0, 20 },
		{ &sliderCount, 0.0f, 4096.0f, 0, 1024 },	{ &sliderTime, 0.0f, 10.0f, 0, 200 },
		{ &sliderGravity, -300.0f, 300.0f, 0, 600 }, { &sliderSpeedFrom, -300.0f, 300.0f, 0, 600 },
		{ &sliderSpeedTo, -300.0f, 300.0f, 0, 600 }, { &sliderRotationFrom, 0.0f, 100.0f, 0, 100 },
		{ &sliderRotationTo, 0.0f, 100.0f, 0, 100 }, { &sliderSizeFrom, 0.0f, 128.0f, 0, 256 },
		{ &sliderSizeTo, 0.0f, 128.0f, 0, 256 },	{ &sliderAspectFrom, 0.0f, 128.0f, 0, 256 },
		{ &sliderAspectTo, 0.0f, 128.0f, 0, 256 },
	};
	for (const Range &r : ranges) {
		r.slider->SetValueRange(r.low, r.high);
		r.slider->SetRange(r.min, r.max);
	}
	// 4 is the value OnBnClickedParticleMode writes, so a mode that is already on shows as ticked.
	particleMode = cvarSystem != nullptr && cvarSystem->GetCVarInteger("g_editEntityMode") == 4;
	UpdateParticleData();
	SetParticleView();
	EnableEditControls();
}

// Reached from the File menu and, through Draw, from the window's close box. It undoes the mouse
// release that Draw sets, clears this editor's bit in com_editors while leaving the others, and
// sets the entity edit mode to 0 whatever it was.
void ParticleEditor::Exit() {
	showTool = false;
	isShown = false;
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_ParticleEditor);
	com_editors &= ~EDITOR_PARTICLE;
	if (cvarSystem != nullptr) {
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
}

// If FindType returns null, curParticle becomes null too, and UpdateParticleData then only empties
// the stage list.
void ParticleEditor::SelectParticle(const char *name) {
	if (declManager == nullptr) {
		return;
	}
	const zxDecl *decl = declManager->FindType(DECL_PARTICLE, name, false);
	// The declaration manager's object, edited in place.
	curParticle = const_cast<zxDeclParticle *>(static_cast<const zxDeclParticle *>(decl));
	UpdateParticleData();
}

void ParticleEditor::SetCurParticle(zxDeclParticle *dp) {
	curParticle = dp;
	UpdateParticleData();
}

void ParticleEditor::SetParticleVisualization(int mode) {
	visualization = mode;
	SetParticleView();
}

// [SECTION] Stages

zxParticleStage *ParticleEditor::GetCurStage() const {
	// Null when no particle or row is selected or the stored index is past the stages; callers
	// take that as nothing to edit. The stage belongs to the particle, so the pointer must not be
	// kept across RemoveStageThink, which deletes it.
	if (curParticle == nullptr || listStagesSel < 0) {
		return nullptr;
	}
	// The row number is the hash key and the stage's index its value.
	const int index = listStagesItemData.First(listStagesSel);
	if (index < 0 || index >= curParticle->stages.Num()) {
		return nullptr;
	}
	return curParticle->stages[index];
}

// Rebuilds the list from the particle and goes back to row 0, so it has to run after a stage is
// removed or the particle changes. In a particle without stages row 0 leads to no stage, and
// nothing is loaded into the controls.
void ParticleEditor::UpdateParticleData() {
	listStages.Clear();
	listStagesItemData.Clear();
	listStagesSel = -1;
	if (curParticle == nullptr) {
		return;
	}
	for (int i = 0; i < curParticle->stages.Num(); i++) {
		listStages.Append(zxStr::Format("stage %i", i));
		listStagesItemData.Add(i, i);
	}
	listStagesSel = 0;
	ClearDlgVars();
	if (GetCurStage() != nullptr) {
		CurStageToDlgVars();
		UpdateControlInfo();
	}
	EnableStageControls();
	inFileText = zxStr::Format("%s (%s)", curParticle->GetName(), curParticle->GetFileName());
	SetParticleView();
}

// The new stage is handed to curParticle->stages, where it stays until RemoveStageThink deletes
// it. A clone needs a selected stage to copy; without one the fresh stage is freed and the list
// stays as it was.
void ParticleEditor::AddStage(bool clone) {
	if (curParticle == nullptr) {
		return;
	}
	zxParticleStage *stage = new zxParticleStage;
	if (clone) {
		const zxParticleStage *source = GetCurStage();
		if (source == nullptr) {
			delete stage;
			return;
		}
		*stage = *source;
	} else {
		stage->Default();
	}
	// With stages 0 and 1 present, the new one gets index 2, row 2 and the label "stage 2", and
	// becomes the selected row.
	const int index = curParticle->stages.Append(stage);
	const int row = listStages.Append(zxStr::Format("stage %i", index));
	listStagesItemData.Add(row, index);
	listStagesSel = row;
	// The controls must be loaded from the new stage now; otherwise the next Apply would write the
	// former stage's values into it.
	ClearDlgVars();
	CurStageToDlgVars();
	UpdateControlInfo();
	EnableStageControls();
}

// Only asks; the deletion waits for the OK in DrawStageList. It must be called in the same ID
// scope as that popup's BeginPopupModal, as the "-" button does.
void ParticleEditor::RemoveStage() {
	if (curParticle != nullptr) {
		ImGui::OpenPopup(REMOVE_STAGE_POPUP);
	}
}

void ParticleEditor::RemoveStageThink() {
	if (curParticle == nullptr || listStagesSel < 0) {
		return;
	}
	const int index = listStagesItemData.First(listStagesSel);
	if (index < 0 || index >= curParticle->stages.Num()) {
		return;
	}
	// Deleted before its pointer leaves the list. Later stages then move down by one: with stages
	// 0 to 2, removing 1 turns stage 2 into stage 1. That is why the rows and their indexes are
	// rebuilt instead of patched.
	delete curParticle->stages[index];
	curParticle->stages.RemoveIndex(index);
	UpdateParticleData();
	ShowCurrentStage();
}

// Changes the flag, the row's label, marked with (H) when hidden, and the controls: a hidden stage
// greys them until it is shown again.
void ParticleEditor::SetStageHidden(bool hidden) {
	zxParticleStage *stage = GetCurStage();
	if (stage == nullptr) {
		return;
	}
	stage->hidden = hidden;
	listStages[listStagesSel] = zxStr::Format(hidden ? "stage %i (H) " : "stage %i", listStagesSel);
	EnableStageControls();
}

// [SECTION] Dialog variables

void ParticleEditor::ClearDlgVars() {
	// The same start values as in the constructor. Fields not named here keep theirs until
	// CurStageToDlgVars loads a stage.
	matName.Clear();
	customPath.Clear();
	customParms.Clear();
	customDesc.Clear();
	direction = PDIR_OUTWARD;
	orientation = POR_AIMED;
	distribution = PDIST_CYLINDER;
	offset[0] = offset[1] = offset[2] = 0.0f;
	color.Set(0.0f, 0.0f, 0.0f, 1.0f);
	fadeColor.Set(0.0f, 0.0f, 0.0f, 1.0f);
	worldGravity = false;
	entityColor = false;
	randomDistribution = true;
}

// Each value is cut to its slider's step here, and the next Apply writes the cut value back: a
// fade of 0.33 becomes 20 * 0.33 = 6.6, position 6, and so 0.3.
void ParticleEditor::SetSlidersFromStage(const zxParticleStage *ps) {
	sliderBunching.SetValue(ps->spawnBunching);
	sliderFadeIn.SetValue(ps->fadeInFraction);
	sliderFadeOut.SetValue(ps->fadeOutFraction);
	sliderFadeFraction.SetValue(ps->fadeIndexFraction);
	sliderCount.SetValue(static_cast<float>(ps->totalParticles));
	sliderTime.SetValue(ps->particleLife);
	sliderGravity.SetValue(ps->gravity);
	sliderSpeedFrom.SetValue(ps->speed.from);
	sliderSpeedTo.SetValue(ps->speed.to);
	sliderRotationFrom.SetValue(ps->rotationSpeed.from);
	sliderRotationTo.SetValue(ps->rotationSpeed.to);
	sliderSizeFrom.SetValue(ps->size.from);
	sliderSizeTo.SetValue(ps->size.to);
	sliderAspectFrom.SetValue(ps->aspect.from);
	sliderAspectTo.SetValue(ps->aspect.to);
}

// DlgVarsToCurStage does the reverse. A field added to one needs its line in the other, or Apply
// would write a stale value or lose the new one.
void ParticleEditor::CurStageToDlgVars() {
	if (curParticle == nullptr) {
		return;
	}
	// Depth hack belongs to the whole particle, so it is loaded even when no stage is selected.
	depthHack = va("%.3f", curParticle->depthHack);
	const zxParticleStage *ps = GetCurStage();
	if (ps == nullptr) {
		return;
	}
	matName = ps->material != nullptr ? ps->material->GetName() : "";
	animFrames = ps->animationFrames;
	animRate = ps->animationRate;
	color = ps->color;
	fadeColor = ps->fadeColor;
	timeOffset = ps->timeOffset;
	deadTime = ps->deadTime;
	offset[0] = ps->offset.x;
	offset[1] = ps->offset.y;
	offset[2] = ps->offset.z;
	cycles = ps->cycles;
	worldGravity = ps->worldGravity;
	initialAngle = ps->initialAngle;
	boundsExpansion = ps->boundsExpansion;
	randomDistribution = ps->randomDistribution;
	entityColor = ps->entityColor;
	// The four distribution parameters are the three sizes and the ring offset; DlgVarsToCurStage
	// must keep this order.
	xSize = ps->distributionParms[0];
	ySize = ps->distributionParms[1];
	zSize = ps->distributionParms[2];
	ringOffset = ps->distributionParms[3];
	directionParm = ps->directionParms[0];
	direction = ps->directionType;
	orientation = ps->orientation;
	distribution = ps->distributionType;
	trails = ps->orientationParms[0];
	trailTime = ps->orientationParms[1];
	SetSlidersFromStage(ps);
	customPath = ps->GetCustomPathName();
	customDesc = ps->GetCustomPathDesc();
	customParms.Clear();
	// The standard path shows no parameters. For the others each number gets one decimal and a
	// blank, 12.34 becoming 12.3, in a form that sscanf can read back; 8 is as many as it reads.
	if (ps->customPathType != PPATH_STANDARD) {
		const int count = ps->NumCustomPathParms();
		for (int i = 0; i < count && i < 8; i++) {
			customParms += va("%.1f ", ps->customPathParms[i]);
		}
	}
}

// Writes every control into the stage, not just the one that changed, so the controls must already
// show this very stage.
void ParticleEditor::DlgVarsToCurStage() {
	if (curParticle == nullptr) {
		return;
	}
	// atof gives 0 for text that does not start with a number.
	curParticle->depthHack = static_cast<float>(atof(depthHack.c_str()));
	zxParticleStage *ps = GetCurStage();
	if (ps == nullptr) {
		return;
	}
	// Without a declaration manager the stage keeps the material it has.
	ps->material = declManager != nullptr ? declManager->FindMaterial(matName.c_str()) : ps->material;
	ps->animationFrames = animFrames;
	ps->animationRate = animRate;
	ps->color = color;
	ps->fadeColor = fadeColor;
	ps->timeOffset = timeOffset;
	ps->deadTime = deadTime;
	ps->offset.Set(offset[0], offset[1], offset[2]);
	ps->cycles = cycles;
	ps->worldGravity = worldGravity;
	ps->initialAngle = initialAngle;
	ps->boundsExpansion = boundsExpansion;
	ps->randomDistribution = randomDistribution;
	ps->entityColor = entityColor;
	ps->distributionParms[0] = xSize;
	ps->distributionParms[1] = ySize;
	ps->distributionParms[2] = zSize;
	ps->distributionParms[3] = ringOffset;
	ps->directionParms[0] = directionParm;
	// The radio buttons work on plain ints, so the three kinds are cast back to their enums.
	ps->directionType = static_cast<prtDirection_t>(direction);
	ps->orientation = static_cast<prtOrientation_t>(orientation);
	ps->distributionType = static_cast<prtDistribution_t>(distribution);
	ps->orientationParms[0] = trails;
	ps->orientationParms[1] = trailTime;
	ps->spawnBunching = sliderBunching.GetValue();
	ps->fadeInFraction = sliderFadeIn.GetValue();
	ps->fadeOutFraction = sliderFadeOut.GetValue();
	ps->fadeIndexFraction = sliderFadeFraction.GetValue();
	ps->totalParticles = TruncToInt(sliderCount.GetValue());
	ps->particleLife = sliderTime.GetValue();
	ps->gravity = sliderGravity.GetValue();
	ps->speed.from = sliderSpeedFrom.GetValue();
	ps->speed.to = sliderSpeedTo.GetValue();
	ps->rotationSpeed.from = sliderRotationFrom.GetValue();
	ps->rotationSpeed.to = sliderRotationTo.GetValue();
	ps->size.from = sliderSizeFrom.GetValue();
	ps->size.to = sliderSizeTo.GetValue();
	ps->aspect.from = sliderAspectFrom.GetValue();
	ps->aspect.to = sliderAspectTo.GetValue();
	// Derived from two fields set above, so it has to come after them: a life of 1.5 and a dead
	// time of 0.5 seconds give 2000 ms.
	ps->cycleMsec = TruncToInt((ps->particleLife + ps->deadTime) * 1000.0f);
	// Numbers after the last one read keep their values.
	float *p = ps->customPathParms;
	// Reading stops at the first text that is no number: "8 x 3" changes only the first parameter.
	sscanf(customParms.c_str(), "%f %f %f %f %f %f %f %f", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7]);
	ps->SetCustomPathType(customPath.c_str());
}

// The ring offset is open only for a sphere, and the trail fields only for aimed particles. This
// depends on the dialog variables, so those must be loaded or changed first.
void ParticleEditor::UpdateControlInfo() {
	editRingOffsetEnabled = distribution == PDIST_SPHERE;
	editOrientationParm1Enabled = editOrientationParm2Enabled = orientation == POR_AIMED;
	if (const zxParticleStage *ps = GetCurStage()) {
		SetSlidersFromStage(ps);
	}
}

// Clears first, so that the names, colours and kinds of the former stage do not linger when there
// is no stage to load.
void ParticleEditor::ShowCurrentStage() {
	ClearDlgVars();
	if (GetCurStage() != nullptr) {
		CurStageToDlgVars();
		UpdateControlInfo();
		EnableStageControls();
	}
}

// EnableStageControls is called again for the case without a stage, where ShowCurrentStage skips
// it.
void ParticleEditor::OnLbnSelchangeListStages() {
	ShowCurrentStage();
	EnableStageControls();
}

// The stage is read back at once, so the controls show what it really holds: a depth hack typed as
// "abc" comes back as 0.000, and a new path type brings its own description.
void ParticleEditor::OnBnClickedButtonUpdate() {
	DlgVarsToCurStage();
	CurStageToDlgVars();
}

void ParticleEditor::OnCbnSelchangeComboPath() {
	OnBnClickedButtonUpdate();
	UpdateControlInfo();
}

void ParticleEditor::Apply() {
	OnBnClickedButtonUpdate();
}

// For the kinds on which other fields depend: once the values are stored, UpdateControlInfo opens
// or greys the ring and trail fields to match.
void ParticleEditor::ApplyKind() {
	OnBnClickedButtonUpdate();
	UpdateControlInfo();
}

// No stage counts as enabled; only a hidden one locks the controls.
void ParticleEditor::EnableStageControls() {
	const zxParticleStage *ps = GetCurStage();
	stageControlsEnabled = ps == nullptr || !ps->hidden;
}

void ParticleEditor::EnableEditControls() {
	editControlsEnabled = particleMode;
}

// The check box has already changed particleMode when this runs; the cvar and the entity controls
// follow it. Unticking writes 0, not the mode that was set before.
void ParticleEditor::OnBnClickedParticleMode() {
	if (cvarSystem != nullptr) {
		cvarSystem->SetCVarInteger("g_editEntityMode", particleMode ? 4 : 0);
	}
	EnableEditControls();
}

// [SECTION] Saving and the game's views

void ParticleEditor::OnBnClickedButtonSave() {
	if (curParticle != nullptr && !curParticle->Save()) {
		common->Warning("Particle Editor: %s could not be written", curParticle->GetFileName());
	}
}

void ParticleEditor::OnBnClickedButtonSaveParticles() {
	if (cmdSystem != nullptr) {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "saveParticles");
	}
}

// Runs when the particle or the view mode changes, so that the game follows the editor. Without a
// particle or the engine's command and cvar systems it does nothing.
void ParticleEditor::SetParticleView() {
	if (curParticle == nullptr || cmdSystem == nullptr || cvarSystem == nullptr) {
		return;
	}
	// Sent without a name for every mode, before the mode's own step.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "testmodel");
	const zxStr name = ParticleModelName(curParticle);
	switch (visualization) {
	case TEST_PARTICLE_MODEL: {
		// Quoted: a declaration's name may hold what would end the command.
		zxStr quoted;
		zxCmdSystem::QuoteText(name.c_str(), quoted);
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, va("testmodel %s\n", quoted.c_str()));
		break;
	}
	case TEST_PARTICLE_IMPACT:
	case TEST_PARTICLE_MUZZLE:
	case TEST_PARTICLE_FLIGHT:
		// The mode's own number goes into the cvar, so the game has to use the same values for
		// impact, muzzle and flight.
		cvarSystem->SetCVarInteger("g_testParticle", visualization);
		cvarSystem->SetCVarString("g_testParticleName", name.c_str());
		break;
	case TEST_PARTICLE_SELECTED:
		cvarSystem->SetCVarInteger("g_testParticle", TEST_PARTICLE_FLIGHT);
		SetSelectedModel(name.c_str());
		break;
	default:
		break;
	}
}

// Changes both the live entity and its map entry, which is found by name, so the game and the map
// agree on the model.
void ParticleEditor::SetSelectedModel(const char *modelName) {
	ForEachSelected([modelName](zxEntity *ent, const char *name) {
		gameEdit->EntitySetModel(ent, modelName);
		gameEdit->EntityUpdateVisuals(ent);
		gameEdit->MapSetEntityKeyVal(name, "model", modelName);
	});
}

// The values are an offset from where each entity stands, not a position; the map entry is shifted
// by the same offset.
void ParticleEditor::UpdateSelectedOrigin(float x, float y, float z) {
	const zxVec3 move(x, y, z);
	ForEachSelected([&move](zxEntity *ent, const char *name) {
		gameEdit->EntityTranslate(ent, move);
		gameEdit->EntityUpdateVisuals(ent);
		gameEdit->MapEntityTranslate(name, move);
	});
}

// Works in the edit mode only. The entity gets the full matrix, while the map gets it as text with
// two decimals, made once for all selected entities.
void ParticleEditor::SetVectorControlUpdate(const zxQuat &rotation) {
	if (!particleMode) {
		return;
	}
	const zxMat3 axis = rotation.ToMat3();
	const zxStr text = axis.ToString(2);
	ForEachSelected([&axis, &text](zxEntity *ent, const char *name) {
		gameEdit->EntitySetAxis(ent, axis);
		gameEdit->EntityUpdateVisuals(ent);
		gameEdit->MapSetEntityKeyVal(name, "rotation", text.c_str());
	});
}

// [SECTION] Colour controls

void ParticleEditor::ButtonColor() {
	colorDlg.color = color;
	colorDlg.Button(color);
	Tooltip("Color that the material will be multiplied by");
	ImGui::SameLine();
	ImGui::TextUnformatted("Color");
	// Draw comes first in the test, so the popup is drawn even when there is no stage to take the
	// colour.
	if (colorDlg.Draw() && GetCurStage() != nullptr) {
		color = colorDlg.GetColor();
		// Alpha is held at 1, whatever the picker returns.
		color.w = 1.0f;
		Apply();
	}
}

void ParticleEditor::ButtonFadeColor() {
	fadeColorDlg.color = fadeColor;
	fadeColorDlg.Button(fadeColor);
	Tooltip("Material will be multiplied by the color of a fully faded out particle");
	ImGui::SameLine();
	ImGui::TextUnformatted("Fade Color");
	if (fadeColorDlg.Draw() && GetCurStage() != nullptr) {
		fadeColor = fadeColorDlg.GetColor();
		// As with the main colour, alpha does not come from the picker.
		fadeColor.w = 1.0f;
		Apply();
	}
}

void ParticleEditor::ButtonEntityColor() {
	zxEntity *list[MAX_SELECTED];
	const int count = SelectedEntities(list);
	zxVec4 swatch(0.0f, 0.0f, 0.0f, 1.0f);
	// The swatch shows the first selected entity: its _color, white when it has none, and black
	// when nothing is selected. An accepted colour still goes to the whole selection.
	if (count > 0) {
		const zxDict *args = gameEdit->EntityGetSpawnArgs(list[0]);
		const zxVec3 c = args != nullptr ? args->GetVector("_color", "1 1 1") : zxVec3(1.0f, 1.0f, 1.0f);
		swatch.Set(c.x, c.y, c.z, 1.0f);
	}
	// Its own scope: the stage's check box "Entity Color" has the same label.
	ImGui::PushID("entityColor");
	// While the popup is open its colour is the user's unfinished choice, which the swatch would
	// otherwise overwrite on each frame.
	if (!ImGui::IsPopupOpen(entityColorDlg.label)) {
		entityColorDlg.color = swatch;
	}
	entityColorDlg.Button(swatch);
	ImGui::SameLine();
	ImGui::TextUnformatted("Entity Color");
	const bool accepted = entityColorDlg.Draw();
	// Popped before the early return below, so that the ID stack stays balanced.
	ImGui::PopID();
	if (!accepted || count == 0) {
		return;
	}
	const zxVec3 picked = entityColorDlg.GetColor().ToVec3();
	const zxStr text = zxStr::Format("%f %f %f", picked.x, picked.y, picked.z);
	ForEachSelected([&picked, &text](zxEntity *, const char *name) {
		// Looked up again by name; an entity that the game does not find under its name is
		// skipped.
		zxEntity *ent = gameEdit->FindEntity(name);
		if (ent == nullptr) {
			return;
		}
		gameEdit->EntitySetColor(ent, picked);
		// Carries just the changed key, with the same text as the map entry gets.
		zxDict dict;
		dict.Set("_color", text.c_str());
		gameEdit->EntityChangeSpawnArgs(ent, &dict);
		gameEdit->MapSetEntityKeyVal(name, "_color", text.c_str());
	});
}

// [SECTION] Window

void ParticleEditor::Slider(RangeSlider &slider, const char *label, float width) {
	if (slider.Draw(label, width)) {
		Apply();
	}
}

// InputFloat reports each edit, so the stage follows the typing without a separate confirmation.
void ParticleEditor::FloatField(const char *label, float *value, float width) {
	ImGui::SetNextItemWidth(width);
	if (ImGui::InputFloat(label, value)) {
		Apply();
	}
}

// Takes the variable's address, so that one helper serves distribution, direction and orientation.
// The button is lit when the variable holds its value.
void ParticleEditor::RadioValue(const char *label, int *variable, int value) {
	if (ImGui::RadioButton(label, *variable == value)) {
		*variable = value;
		ApplyKind();
	}
}

void ParticleEditor::DrawStageList() {
	if (ImGui::Button("+")) {
		AddStage(false);
	}
	Tooltip("Add a new generic stage");
	ImGui::SameLine();
	if (ImGui::Button("C")) {
		AddStage(true);
	}
	Tooltip("Clone the selected stage");
	ImGui::SameLine();
	if (ImGui::Button("-")) {
		RemoveStage();
	}
	Tooltip("Remove the selected stage");
	ImGui::SameLine();
	if (ImGui::Button("H")) {
		HideStage();
	}
	Tooltip("Hide the selected stage");
	ImGui::SameLine();
	if (ImGui::Button("S")) {
		ShowStage();
	}
	Tooltip("Show the selected stage");

	if (ImGui::BeginPopupModal(REMOVE_STAGE_POPUP, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		ImGui::TextColored(TEXT_RED, "Are you sure you want to remove this stage?");
		if (ImGui::Button("OK")) {
			ImGui::CloseCurrentPopup();
			// Runs before the list box below, so the rows are already rebuilt when they are drawn.
			RemoveStageThink();
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}

	if (ImGui::BeginListBox("##ListStages", ImVec2(100.0f, 150.0f))) {
		for (int i = 0; i < listStages.Num(); i++) {
			ImGui::PushID(i);
			if (ImGui::Selectable(listStages[i].c_str(), i == listStagesSel)) {
				// The former stage needs no saving here, since the controls write their changes as
				// they are made.
				listStagesSel = i;
				OnLbnSelchangeListStages();
			}
			ImGui::PopID();
		}
		ImGui::EndListBox();
	}
}

void ParticleEditor::DrawStageControls() {
	ImGui::SetNextItemWidth(200.0f);
	if (ImGui::InputTextStr("Material", &matName)) {
		Apply();
	}
	ImGui::SameLine();
	if (ImGui::Button("...###BrowseMaterial")) {
		materialSelectDlg.Start(matName.c_str());
	}
	// Draw has to run on every pass to keep an open dialog on screen; its choice is read only when
	// it returns true.
	if (materialSelectDlg.Draw() && materialSelectDlg.GetDecl() != nullptr) {
		matName = materialSelectDlg.GetDecl()->GetName();
		Apply();
	}
	ImGui::SetNextItemWidth(70.0f);
	// Steps of 0 make ImGui leave out the plus and minus buttons.
	if (ImGui::InputInt("Anim Frames", &animFrames, 0, 0)) {
		Apply();
	}
	FloatField("Anim Rate", &animRate, 70.0f);
	ButtonColor();
	ButtonFadeColor();
	if (ImGui::Checkbox("Entity Color", &entityColor)) {
		Apply();
	}
	Slider(sliderFadeIn, "Fade In %", 150.0f);
	Slider(sliderFadeOut, "Fade Out %", 150.0f);
	Slider(sliderFadeFraction, "Fade Frac", 150.0f);
	Slider(sliderBunching, "Bunching", 150.0f);
}

void ParticleEditor::DrawDistributionAndDirection() {
	// ImGui allows EndTable only after a BeginTable that returned true, hence the plain return.
	if (!ImGui::BeginTable("##DistributionDirection", 2, TABLE_FLAGS)) {
		return;
	}
	ImGui::TableNextColumn();
	SeparatorText("Distribution");
	if (ImGui::BeginTable("##Distribution", 2, TABLE_FLAGS)) {
		ImGui::TableNextColumn();
		RadioValue("Rect", &distribution, PDIST_RECT);
		RadioValue("Cylinder", &distribution, PDIST_CYLINDER);
		RadioValue("Sphere", &distribution, PDIST_SPHERE);
		ImGui::TextUnformatted("Offset");
		ImGui::SetNextItemWidth(100.0f);
		if (ImGui::InputFloat3("###Offset", offset)) {
			Apply();
		}
		ImGui::TableNextColumn();
		FloatField("XSize", &xSize, 70.0f);
		FloatField("YSize", &ySize, 70.0f);
		FloatField("ZSize", &zSize, 70.0f);
		ImGui::BeginDisabled(!editRingOffsetEnabled);
		FloatField("Ring", &ringOffset, 70.0f);
		ImGui::EndDisabled();
		ImGui::EndTable();
	}
	if (ImGui::Checkbox("Random Distribution", &randomDistribution)) {
		Apply();
	}

	ImGui::TableNextColumn();
	SeparatorText("Direction / Orientation");
	if (ImGui::BeginTable("##Direction", 3, TABLE_FLAGS)) {
		ImGui::TableNextRow();
		ImGui::TableNextColumn();
		RadioValue("Cone", &direction, PDIR_CONE);
		RadioValue("Outward", &direction, PDIR_OUTWARD);
		ImGui::TableNextColumn();
		RadioValue("View", &orientation, POR_VIEW);
		Tooltip("Render particle aligned to the viewer");
		ImGui::TableNextColumn();
		RadioValue("Aimed", &orientation, POR_AIMED);
		Tooltip("Stretch every particle along its movement direction, drawing a trail behind particle");
		// The second row puts the parameters under their kinds: Static below Cone and Outward, the
		// axes below View, the trail fields below Aimed.
		ImGui::TableNextRow();
		ImGui::TableNextColumn();
		ImGui::TextUnformatted("Static");
		FloatField("###Static", &directionParm, 70.0f);
		ImGui::TableNextColumn();
		RadioValue("X", &orientation, POR_X);
		RadioValue("Y", &orientation, POR_Y);
		RadioValue("Z", &orientation, POR_Z);
		ImGui::TableNextColumn();
		ImGui::BeginDisabled(!editOrientationParm1Enabled);
		FloatField("Trails", &trails, 70.0f);
		Tooltip("Set to 0 for straight trail. Set to > 0 for curved trails.");
		ImGui::EndDisabled();
		ImGui::BeginDisabled(!editOrientationParm2Enabled);
		FloatField("Time", &trailTime, 70.0f);
		Tooltip("The duration in seconds of the trail");
		ImGui::EndDisabled();
		ImGui::EndTable();
	}
	FloatField("Initial Angle", &initialAngle, 70.0f);
	ImGui::EndTable();
}

void ParticleEditor::DrawVisualizationAndEntities() {
	if (ImGui::BeginTable("##VeskEntities", 2, TABLE_FLAGS)) {
		ImGui::TableNextColumn();
		SeparatorText("Vesk Stuff");
		const struct {
			const char *label;
			const char *tooltip;
		} views[] = {
			{ "T", "Show the selected particle as a testmodel" },
			{ "I", "Show the selected particle on projectile impact" },
			{ "M", "Show the selected particle as muzzle smoke" },
			{ "F", "Show the selected particle as projectile flight smoke" },
			{ "S", "Show the selected particle on the selected entity" },
		};
		// The loop index is passed on as the mode, so the order of the entries above must match
		// the TEST_PARTICLE values.
		for (int i = 0; i < 5; i++) {
			if (i > 0) {
				ImGui::SameLine();
			}
			ImGui::PushID("view");
			if (ImGui::Button(views[i].label)) {
				SetParticleVisualization(i);
			}
			ImGui::PopID();
			Tooltip(views[i].tooltip);
		}
		if (ImGui::Button("Switch to VESK")) {
			OnBnClickedVesk();
		}
		Tooltip("Force focus to VESK");

		ImGui::TableNextColumn();
		SeparatorText("Entity Editing");
		if (ImGui::BeginTable("##EntityEditing", 3, TABLE_FLAGS)) {
			ImGui::TableNextColumn();
			if (ImGui::Checkbox("Edit Mode", &particleMode)) {
				OnBnClickedParticleMode();
			}
			ImGui::BeginDisabled(!editControlsEnabled);
			if (ImGui::Button("Drop")) {
				particleDropDlg.Start(curParticle);
			}
			ImGui::EndDisabled();
			// Where it was opened, but not disabled with the button.
			particleDropDlg.Draw();
			// Begun again for the move buttons, which like Drop work only in the edit mode.
			ImGui::BeginDisabled(!editControlsEnabled);
			ImGui::TableNextColumn();
			if (ImGui::BeginTable("##MoveXY", 3, TABLE_FLAGS)) {
				ImGui::TableNextRow();
				// Columns are chosen by number to lay the buttons out as a cross: Y+ above, X- and
				// X+ at the sides, Y- below.
				ImGui::TableSetColumnIndex(1);
				if (ImGui::Button("Y+")) {
					OnBtnYup();
				}
				ImGui::TableNextRow();
				ImGui::TableSetColumnIndex(0);
				if (ImGui::Button("X-")) {
					OnBtnXdn();
				}
				ImGui::TableSetColumnIndex(2);
				if (ImGui::Button("X+")) {
					OnBtnXup();
				}
				ImGui::TableNextRow();
				ImGui::TableSetColumnIndex(1);
				if (ImGui::Button("Y-")) {
					OnBtnYdn();
				}
				ImGui::EndTable();
			}
			ImGui::TableNextColumn();
			if (ImGui::BeginTable("##MoveZ", 1, TABLE_FLAGS)) {
				ImGui::TableNextColumn();
				if (ImGui::Button("Z+")) {
					OnBtnZup();
				}
				ImGui::TableNextColumn();
				if (ImGui::Button("Z-")) {
					OnBtnZdn();
				}
				ImGui::EndTable();
			}
			ImGui::EndDisabled();
			ImGui::EndTable();
		}
		ImGui::EndTable();
	}
	if (ImGui::Button("Vector")) {
		// No action: the rotation is set through SetVectorControlUpdate.
	}
	ImGui::SameLine();
	ButtonEntityColor();
	ImGui::SameLine(0.0f, 60.0f);
	if (ImGui::Button("Save .MAP")) {
		OnBnClickedButtonSaveParticles();
	}
	Tooltip("Save the current map with any updated particle emitter entities");
}

void ParticleEditor::Draw() {
	// ImGui clears showTool when the close box is clicked, while isShown stays set; the end of
	// this method sees the difference.
	showTool = isShown;
	if (ImGui::Begin("Particle Editor###ParticleEditor", &showTool,
					 ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_AlwaysAutoResize)) {
		// Reached only while the window's contents are drawn, not when it is collapsed.
		impl::SetReleaseToolMouse(true);

		bool openNew = false;
		bool openSelect = false;
		if (ImGui::BeginMenuBar()) {
			if (ImGui::BeginMenu("File")) {
				openNew = ImGui::MenuItem("New", "Ctrl+N");
				openSelect = ImGui::MenuItem("Open..", "Ctrl+O");
				if (ImGui::MenuItem("Save", "Ctrl+S")) {
					OnBnClickedButtonSave();
				}
				ImGui::Separator();
				if (ImGui::MenuItem("Exit")) {
					// Exit only changes state, so the rest of the window is still drawn in this
					// frame.
					Exit();
				}
				ImGui::EndMenu();
			}
			ImGui::EndMenuBar();
		}
		// Opened outside the menu's own scope, so that the window draws them.
		if (openNew) {
			particleNewDlg.Start();
		}
		if (openSelect) {
			particleSelectDlg.Start(nullptr);
		}
		if (particleNewDlg.Draw() && particleNewDlg.GetDecl() != nullptr) {
			SetCurParticle(static_cast<zxDeclParticle *>(particleNewDlg.GetDecl()));
		}
		if (particleSelectDlg.Draw() && particleSelectDlg.GetDecl() != nullptr) {
			// The dialog hands out a const declaration, but the editor changes the particle in
			// place.
			SetCurParticle(const_cast<zxDeclParticle *>(static_cast<const zxDeclParticle *>(particleSelectDlg.GetDecl())));
		}

		ImGui::TextUnformatted(inFileText.IsEmpty() ? "(no file opened)" : inFileText.c_str());
		ImGui::SameLine();
		ImGui::SetNextItemWidth(70.0f);
		// Outside the disabled parts, since depth hack belongs to the particle and may be changed
		// while a hidden stage is selected.
		if (ImGui::InputTextStr("Depth hack", &depthHack)) {
			Apply();
		}

		ImGui::TextUnformatted("Stages");
		if (ImGui::BeginTable("##StagesTable", 2, TABLE_FLAGS)) {
			ImGui::TableNextColumn();
			// Kept out of the disabled part, so that the S button can bring a hidden stage back.
			DrawStageList();
			ImGui::TableNextColumn();
			ImGui::BeginDisabled(!stageControlsEnabled);
			DrawStageControls();
			ImGui::EndDisabled();
			ImGui::EndTable();
		}

		// BeginDisabled is called in either case, with the flag as its argument, so the matching
		// EndDisabled stays right even if a control changes the flag in between.
		ImGui::BeginDisabled(!stageControlsEnabled);
		Slider(sliderCount, "Count", 300.0f);
		Tooltip("How many particles there are (at any moment)");
		Slider(sliderTime, "Time", 300.0f);
		Tooltip("How long one cycle of the effect will last in seconds");
		FloatField("Cycles", &cycles, 50.0f);
		Tooltip("Determines how many times the particle effect will repeat (0 = infinite, 1 = single time)");
		ImGui::SameLine();
		FloatField("Time offset", &timeOffset, 50.0f);
		ImGui::SameLine();
		FloatField("Dead time", &deadTime, 50.0f);
		if (ImGui::Checkbox("World gravity", &worldGravity)) {
			Apply();
		}
		ImGui::SameLine();
		Slider(sliderGravity, "Gravity", 300.0f);

		DrawDistributionAndDirection();

		// The cells fill from left to right, two to a row: speed beside rotation, then size beside
		// aspect.
		if (ImGui::BeginTable("##Motion", 2, TABLE_FLAGS)) {
			ImGui::TableNextColumn();
			Slider(sliderSpeedFrom, "Speed From", 150.0f);
			Slider(sliderSpeedTo, "Speed To", 150.0f);
			ImGui::TableNextColumn();
			Slider(sliderRotationFrom, "Rotation From", 150.0f);
			Slider(sliderRotationTo, "Rotation To", 150.0f);
			ImGui::TableNextColumn();
			Slider(sliderSizeFrom, "Size From", 150.0f);
			Slider(sliderSizeTo, "Size To", 150.0f);
			ImGui::TableNextColumn();
			Slider(sliderAspectFrom, "Aspect From", 150.0f);
			Slider(sliderAspectTo, "Aspect To", 150.0f);
			ImGui::TableNextColumn();
			FloatField("Bounds Expansion", &boundsExpansion, 75.0f);
			ImGui::TableNextColumn();
			ImGui::Text("Desc: %s", customDesc.c_str());
			ImGui::TableNextColumn();
			if (ImGui::BeginCombo("Custom Path", customPath.c_str())) {
				for (const char *path : CUSTOM_PATHS) {
					if (ImGui::Selectable(path, customPath == path)) {
						// The keyword itself is the value: DlgVarsToCurStage hands this text to
						// SetCustomPathType.
						customPath = path;
						OnCbnSelchangeComboPath();
					}
				}
				ImGui::EndCombo();
			}
			ImGui::TableNextColumn();
			if (ImGui::InputTextStr("Parms", &customParms)) {
				Apply();
			}
			ImGui::SameLine();
			if (ImGui::Button("Apply")) {
				OnBnClickedButtonUpdate();
			}
			ImGui::EndTable();
		}
		ImGui::EndDisabled();

		DrawVisualizationAndEntities();
	}
	// ImGui wants an End for each Begin, also when Begin returned false.
	ImGui::End();
	// True only for the close box: Exit from the menu has already cleared isShown, so it is not
	// run twice.
	if (isShown && !showTool) {
		isShown = false;
		Exit();
	}
}

} // namespace ImGuiTools
