#ifndef NORV_GUI_RENDERWINDOW_H
#define NORV_GUI_RENDERWINDOW_H

// A window that shows one model lit by one light, rendered through a render world of its
// own into the window's rectangle, optionally looping one animation. Model, animation and
// light are window variables; setting "needsRender" rebuilds the scene at the next draw.

#include "gui/Window.h"
#include "renderer/RenderWorld.h"

class zxMD5Anim;

class zxRenderWindow : public zxWindow {
public:
	zxRenderWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	~zxRenderWindow() override;
	size_t Allocated() override { return zxWindow::Allocated(); }
	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	void PostParse() override { zxWindow::PostParse(); }
	void Draw(int time, float x, float y) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	void Render(int time);
	void PreRender();
	void BuildAnimation(int time);

	renderView_t refdef;
	zxRenderWorld *world;
	renderEntity_t worldEntity;
	renderLight_t rLight;
	const zxMD5Anim *modelAnim;
	qhandle_t worldModelDef;
	qhandle_t lightDef;
	qhandle_t modelDef;
	zxWinStr modelName;
	zxWinStr animName;
	zxStr animClass;
	zxWinVec4 lightOrigin;
	zxWinVec4 lightColor;
	zxWinVec4 modelOrigin;
	zxWinVec4 modelRotate;
	zxWinVec4 viewOffset;
	zxWinBool needsRender;
	int animLength;
	int animEndTime;
	bool updateAnimation;

private:
	void CommonInit();
};

#endif
