#ifndef NORV_TOOLS_IMGUI_PARTICLEEDITOR_PARTICLEEDITOR_H
#define NORV_TOOLS_IMGUI_PARTICLEEDITOR_PARTICLEEDITOR_H

// The particle editor: every change made in its window goes at once into the stages of the
// loaded particle declaration, so the running game shows it on its next frame; the text goes
// to disk only through "Save". It also shows the particle in the game, drops emitter entities
// in front of the player and moves, recolours and re-models the selected ones, live and in
// the loaded map, through the game's editing interface.

#include "framework/DeclParticle.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"
#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Vector.h"

class zxQuat;

namespace ImGuiTools {

// A float slider kept as an integer position: a value passing through it is rounded down to
// a multiple of its step, (high - low) / (max - min), counted from low.
class RangeSlider {
public:
	RangeSlider() : low(0.0f), high(1.0f), pos(0), min(0), max(1) {}

	void SetValueRange(float low_, float high_) {
		low = low_;
		high = high_;
	}
	void SetRange(int min_, int max_) {
		min = min_;
		max = max_;
	}
	float GetValue() const;
	// Not clamped: a value beyond the range keeps a position beyond it.
	void SetValue(float value);
	// True when the user moved it; the new position is stored then.
	bool Draw(const char *label, float width);

	float low;
	float high;
	int pos;
	int min;
	int max;
};

// The "Name particle" dialog dropping an emitter entity in front of the player.
class ParticleDrop {
public:
	enum state_t { DONE = 0, NAME = 1 };

	ParticleDrop();
	// Nothing without a declaration or while the player is not valid.
	void Start(zxDeclParticle *decl);
	void Draw();

	zxVec3 org;
	zxDict args;
	zxAngles viewAngles;
	zxStr errorText;
	zxStr name;
	state_t state;
};

class ParticleEditor {
public:
	enum {
		TEST_PARTICLE_MODEL = 0,
		TEST_PARTICLE_IMPACT,
		TEST_PARTICLE_MUZZLE,
		TEST_PARTICLE_FLIGHT,
		TEST_PARTICLE_SELECTED
	};
	// Room for the game's selection.
	static const int MAX_SELECTED = 128;

	static ParticleEditor &Instance();

	void Reset();
	void ShowIt(bool show) {
		isShown = show;
		showTool = show;
	}
	bool IsShown() const { return isShown; }
	void Draw();
	void Exit();

	// Through the declaration manager, making no default: a missing name leaves none.
	void SelectParticle(const char *name);
	void SetCurParticle(zxDeclParticle *dp);
	zxDeclParticle *GetCurParticle() const { return curParticle; }
	void SetParticleVisualization(int mode);
	// Edit mode only: the selected entities take the rotation's axis, live and in the map.
	void SetVectorControlUpdate(const zxQuat &rotation);

	void AddStage(bool clone);
	void RemoveStage();
	// What "OK" of "Remove stage?" does.
	void RemoveStageThink();
	void HideStage() { SetStageHidden(true); }
	void ShowStage() { SetStageHidden(false); }
	// The stage of the selected row, or null.
	zxParticleStage *GetCurStage() const;

	void ClearDlgVars();
	void CurStageToDlgVars();
	void DlgVarsToCurStage();
	void UpdateControlInfo();
	void ShowCurrentStage();
	void OnLbnSelchangeListStages();
	void OnBnClickedButtonUpdate();
	void OnCbnSelchangeComboPath();
	void OnBnClickedButtonSave();
	void OnBnClickedButtonSaveParticles();
	void OnBnClickedParticleMode();
	void EnableStageControls();
	void EnableEditControls();
	void ButtonColor();
	void ButtonFadeColor();
	void ButtonEntityColor();
	void SetParticleView();
	void SetSelectedModel(const char *modelName);
	void UpdateSelectedOrigin(float x, float y, float z);
	void UpdateParticleData();
	void OnBtnXup() { UpdateSelectedOrigin(8.0f, 0.0f, 0.0f); }
	void OnBtnXdn() { UpdateSelectedOrigin(-8.0f, 0.0f, 0.0f); }
	void OnBtnYup() { UpdateSelectedOrigin(0.0f, 8.0f, 0.0f); }
	void OnBtnYdn() { UpdateSelectedOrigin(0.0f, -8.0f, 0.0f); }
	void OnBtnZup() { UpdateSelectedOrigin(0.0f, 0.0f, 8.0f); }
	void OnBtnZdn() { UpdateSelectedOrigin(0.0f, 0.0f, -8.0f); }
	void OnBnClickedVesk() {}

	bool showTool;
	bool isShown;
	DeclNewSelect particleNewDlg;
	DeclSelect particleSelectDlg;
	DeclSelect materialSelectDlg;
	zxStr inFileText;
	ColorPicker colorDlg;
	ColorPicker fadeColorDlg;
	ColorPicker entityColorDlg;
	ParticleDrop particleDropDlg;
	zxDeclParticle *curParticle; // the declaration manager's
	bool editControlsEnabled;
	bool stageControlsEnabled;
	bool editRingOffsetEnabled;
	bool editOrientationParm1Enabled;
	bool editOrientationParm2Enabled;
	zxList<zxStr> listStages;
	zxHashIndex listStagesItemData; // row -> stage index
	int listStagesSel;
	RangeSlider sliderBunching;
	RangeSlider sliderFadeIn;
	RangeSlider sliderFadeOut;
	RangeSlider sliderFadeFraction;
	RangeSlider sliderCount;
	RangeSlider sliderTime;
	RangeSlider sliderGravity;
	RangeSlider sliderSpeedFrom;
	RangeSlider sliderSpeedTo;
	RangeSlider sliderRotationFrom;
	RangeSlider sliderRotationTo;
	RangeSlider sliderSizeFrom;
	RangeSlider sliderSizeTo;
	RangeSlider sliderAspectFrom;
	RangeSlider sliderAspectTo;
	// The dialog variables: the current stage as the controls edit it.
	zxStr depthHack;
	zxStr matName;
	int animFrames;
	float animRate;
	zxVec4 color;
	zxVec4 fadeColor;
	float timeOffset;
	float deadTime;
	float offset[3];
	float xSize;
	float ySize;
	float zSize;
	float ringOffset;
	float directionParm;
	int direction;
	int orientation;
	int distribution;
	zxStr customPath;
	zxStr customParms;
	float trails;
	float trailTime;
	float cycles;
	bool worldGravity;
	bool entityColor;
	bool randomDistribution;
	float initialAngle;
	float boundsExpansion;
	zxStr customDesc;
	bool particleMode;
	int visualization;

private:
	ParticleEditor();

	// The selected row's stage hidden or shown, its label telling which.
	void SetStageHidden(bool hidden);

	// A dialog variable's control changed: into the stage and back.
	void Apply();
	// The same, then the enabled states of the kind-dependent fields.
	void ApplyKind();
	void SetSlidersFromStage(const zxParticleStage *stage);
	void DrawStageList();
	void DrawStageControls();
	void DrawDistributionAndDirection();
	void DrawVisualizationAndEntities();
	// A slider bound to a dialog variable; applies the change.
	void Slider(RangeSlider &slider, const char *label, float width);
	// A float field bound to a dialog variable; applies the change.
	void FloatField(const char *label, float *value, float width);
	void RadioValue(const char *label, int *variable, int value);
};

} // namespace ImGuiTools

#endif
