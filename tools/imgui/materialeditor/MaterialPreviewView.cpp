// The material preview: a private render world holding one test model under point lights,
// rendered into the captured image "_currentRender" that the pane shows; and its settings.

#include "tools/imgui/materialeditor/MaterialPreviewView.h"

#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/EventLoop.h"
#include "framework/GameInterface.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/qgl.h"
#include "tools/imgui/materialeditor/MaterialDoc.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "zxlib/Dict.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"
#include "zxlib/bv/Sphere.h"
#include "zxlib/math/Math.h"

namespace ImGuiTools {

namespace {

// Shows a material on a test model and lets the user change the model, lights and shader parms.
// The settings pane keeps its own copy of each value and forwards changes through the preview pane
// to the drawable view, which owns the render world. Drawing the pane only shows the last capture
// and asks for a new one; Render later carries out that request, so the picture comes from an
// earlier render. Lights are matched by index between the two panes, so both lists must add and
// remove entries in step. The position in this table is the model id used throughout.
const char *const testModels[] = {
	"models/materialeditor/cube128.ase",	 "models/materialeditor/box128x64.ase",
	"models/materialeditor/box128x32.ase",	 "models/materialeditor/box64x128.ase",
	"models/materialeditor/box32x128.ase",	 "models/materialeditor/cylinder_v.ase",
	"models/materialeditor/cylinder_h.ase", "models/materialeditor/sphere64.ase",
};

// The settings pane looks for this same name in lower case when it picks the default entry, so the
// two spellings have to change together.
const char *const DEFAULT_LIGHT = "lights/defaultPointLight";

// Expects room for NUM_PARMS floats. Parms 0 to 3 become 1 and the rest 0.
void ResetParms(float *parms) {
	for (int i = 0; i < zxGLDrawableView::NUM_PARMS; i++) {
		parms[i] = i < 4 ? 1.0f : 0.0f;
	}
}

// Limits how far a light moves in one mouse step: a dy of -100 gives 50 units before the clamp and
// 32 after it.
float Clamp32(float v) {
	return v < -32.0f ? -32.0f : (v > 32.0f ? 32.0f : v);
}

// The image's own size, as its file or program makes it (not its texture's).
bool ImageSourceSize(zxImage *image, int &width, int &height) {
	// Cleared first so that a failed read falls through to the uploaded size below.
	width = height = 0;
	// An image made by a generator function is not read from a file, so its size can only come
	// from the upload.
	if (image->generatorFunction == nullptr) {
		byte *pic = nullptr;
		// A plain file is read at its own size; a program's result is what it makes.
		if (image->imgName.Find('(') < 0) {
			R_LoadImage(image->imgName.c_str(), &pic, &width, &height, nullptr, false);
		} else {
			R_LoadImageProgram(image->imgName.c_str(), &pic, &width, &height, nullptr);
		}
		if (pic != nullptr) {
			// The pixels were needed only to learn the size.
			R_StaticFree(pic);
		}
	}
	if (width <= 0 || height <= 0) {
		// The upload size is read from the image after loading, so an image not loaded yet is
		// loaded here. If the size is still zero, the function returns false and the caller keeps
		// its model.
		if (image->texnum == zxImage::TEXTURE_NOT_LOADED) {
			image->ActuallyLoadImage(true, false);
		}
		width = image->uploadWidth;
		height = image->uploadHeight;
	}
	return width > 0 && height > 0;
}

// The model file a model definition names with its "mesh" key; empty when it names none.
zxStr ModelDefMesh(const zxDecl *decl) {
	// One byte more than the text length, for the terminating zero.
	std::vector<char> text(static_cast<size_t>(decl->GetTextLength()) + 1);
	decl->GetText(text.data());
	// The lexer is kept quiet, so a malformed definition yields an empty result instead of error
	// messages.
	zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NOFATALERRORS | LEXFL_NOERRORS | LEXFL_NOWARNINGS);
	src.LoadMemory(text.data(), decl->GetTextLength(), decl->GetFileName(), 1);
	zxToken token;
	int depth = 0;
	// Only a "mesh" key directly inside the outer braces counts. In "{ anim a { mesh x } mesh y }"
	// the first one is at depth 2 and is skipped, so the result is y.
	while (src.ReadToken(&token)) {
		if (token.type == TOKEN_PUNCTUATION && token == "{") {
			depth++;
		} else if (token.type == TOKEN_PUNCTUATION && token == "}") {
			depth--;
		} else if (depth == 1 && token.Icmp("mesh") == 0 && src.ReadToken(&token)) {
			return token;
		}
	}
	return "";
}

// Refers to the item submitted last, so it must directly follow its widget. The "%s" keeps percent
// signs in the text from being read as formats.
void ItemTooltip(const char *text) {
	if (ImGui::IsItemHovered()) {
		ImGui::SetTooltip("%s", text);
	}
}

} // namespace

// Labels in the same order as testModels: the combo's index is passed to setObject unchanged, so
// an entry moved in one table must move in the other.
const char *MaterialPreviewPropViewModelTypes[8] = { "Cube",		 "Box - 2:1",	 "Box - 4:1", "Box - 1:2",
													  "Box - 1:4", "Cylinder - V", "Cylinder - H", "Sphere" };

// [SECTION] Drawable

zxGLDrawable::zxGLDrawable() : scale(1.0f), xOffset(0.0f), yOffset(0.0f), zOffset(0.0f), realTime(0) {}

void zxGLDrawable::draw(int x, int y, int w, int h) {
	qglDepthFunc(GL_ALWAYS);
	qglViewport(x, y, w, h);
	// glClear ignores the viewport and is bounded only by the scissor rectangle, so both are set
	// to the same area.
	qglScissor(x, y, w, h);
	qglClearColor(0.1f, 0.1f, 0.1f, 0.0f);
	qglClear(GL_COLOR_BUFFER_BIT);
	qglBegin(GL_LINE_LOOP);
	qglColor3f(1, 0, 0);
	qglVertex2f(float(x + 3), float(y + 3));
	qglColor3f(0, 1, 0);
	qglVertex2f(float(x + 3), float(h - 3));
	qglColor3f(0, 0, 1);
	qglVertex2f(float(w - 3), float(h - 3));
	qglColor3f(1, 1, 1);
	qglVertex2f(float(w - 3), float(y + 3));
	qglEnd();
}

// [SECTION] Drawable view

zxGLDrawableView::zxGLDrawableView()
	: world(nullptr), worldModel(nullptr), currentRender(nullptr), white(nullptr), material(nullptr), showLights(true),
	  viewOrigin(0, 0, 0), viewRotation(0, 0, 0), viewDistance(-196.0f), modelDefHandle(-1), objectId(0),
	  emptyModel(nullptr), paneWidth(0), paneHeight(0), renderWanted(false) {
	memset(&worldEntity, 0, sizeof(worldEntity));
	ResetParms(globalParms);
	realTime = 16;
}

// Only the model allocated by this view is freed. worldModel may instead point at one returned by
// FindModel. The world goes first, since its entity may still refer to a model.
zxGLDrawableView::~zxGLDrawableView() {
	if (world != nullptr && renderSystem != nullptr) {
		renderSystem->FreeRenderWorld(world);
	}
	if (emptyModel != nullptr && renderModelManager != nullptr) {
		renderModelManager->FreeModel(emptyModel);
	}
}

// Can be called again: the world and the empty model are allocated once, while the world's
// contents are reset on each call.
void zxGLDrawableView::InitWorld() {
	if (world == nullptr && renderSystem != nullptr) {
		world = renderSystem->AllocRenderWorld();
	}
	if (worldModel == nullptr && renderModelManager != nullptr) {
		emptyModel = renderModelManager->AllocModel();
		worldModel = emptyModel;
	}
	if (world != nullptr) {
		world->InitFromMap(nullptr);
	}
	// Once a test model has been chosen, worldModel is no longer the view's own, and emptying it
	// would wipe a model that the manager hands out by name.
	if (worldModel != nullptr && worldModel == emptyModel) {
		worldModel->InitEmpty("GLWorldModel");
	}
	// The new map holds no definitions.
	modelDefHandle = -1;
	// The light handles belonged to the previous contents of the world, so the entries go with
	// them.
	viewLights.Clear();
}

void zxGLDrawableView::ResetView() {
	InitWorld();
	memset(&worldEntity, 0, sizeof(worldEntity));

	zxDict spawnArgs;
	spawnArgs.Set("classname", "func_static");
	spawnArgs.Set("name", spawnArgs.GetString("model"));
	spawnArgs.Set("origin", "0 0 0");
	if (gameEdit != nullptr) {
		gameEdit->ParseSpawnArgsToRenderEntity(&spawnArgs, &worldEntity);
	}
	if (renderModelManager != nullptr) {
		worldModel = renderModelManager->FindModel(testModels[0]);
	}
	// Set after the spawn arguments are parsed, so that the parse cannot overwrite the model,
	// material and axis chosen here.
	worldEntity.hModel = worldModel;
	worldEntity.customShader = material;
	worldEntity.axis = mat3_identity;
	ResetParms(globalParms);
	for (int i = 0; i < 4; i++) {
		worldEntity.shaderParms[i] = 1.0f;
	}
	if (world != nullptr && worldModel != nullptr) {
		// This handle is what UpdateModel checks; until it exists, model and material changes are
		// stored but not sent to the world.
		modelDefHandle = world->AddEntityDef(&worldEntity);
	}
}

void zxGLDrawableView::setMedia(const char *name) {
	currentRender = globalImages != nullptr ? globalImages->currentRenderImage : nullptr;
	white = declManager->FindMaterial("guis/assets/white.tga", true);
	material = declManager->FindMaterial(name, true);
	// A material without stages has nothing to show, so the default material replaces it.
	if (material != nullptr && material->GetNumStages() == 0) {
		material = declManager->FindMaterial("_default", true);
	}
	zxImage *image = material != nullptr && material->GetNumStages() > 0 ? material->GetStage(0)->texture.image : nullptr;
	// An objectId of -1 marks a custom model, which a change of material must not replace.
	if (objectId != -1) {
		int width = 0, height = 0;
		if (image == nullptr) {
			objectId = 0;
		} else if (ImageSourceSize(image, width, height)) {
			// The test model whose front face has the texture's shape; other shapes keep it.
			if (width == height) {
				// The comparisons are exact: 256x128 satisfies width == 2 * height and picks model
				// 1, the 128x64 box, while 300x100 matches none and leaves the model as it was.
				objectId = 0;
			} else if (width == 2 * height) {
				objectId = 1;
			} else if (width == 4 * height) {
				objectId = 2;
			} else if (2 * width == height) {
				objectId = 3;
			} else if (4 * width == height) {
				objectId = 4;
			}
		}
	}
	UpdateModel();
}

// Sends the whole entity state to the world. Setters that change the model, material, origin or
// local parms rely on this call to make the change visible.
void zxGLDrawableView::UpdateModel() {
	if (renderModelManager != nullptr) {
		const char *name =
			objectId == -1 ? customModelName.c_str() : testModels[objectId >= 0 && objectId < 8 ? objectId : 0];
		worldModel = renderModelManager->FindModel(name);
	}
	worldEntity.hModel = worldModel;
	worldEntity.origin = viewOrigin;
	worldEntity.customShader = material;
	worldEntity.axis = mat3_identity;
	if (world != nullptr && modelDefHandle >= 0) {
		world->UpdateEntityDef(modelDefHandle, &worldEntity);
	}
}

// The light setters and Drag write only to the list entry. Its values are copied into the render
// light here, at the start of each Render, so edits show up in the next picture.
void zxGLDrawableView::UpdateLights() {
	if (world == nullptr) {
		return;
	}
	for (int i = 0; i < viewLights.Num(); i++) {
		lightInfo_t &light = viewLights[i];
		light.renderLight.shader = light.shader;
		light.renderLight.shaderParms[0] = light.color.x;
		light.renderLight.shaderParms[1] = light.color.y;
		light.renderLight.shaderParms[2] = light.color.z;
		// The single radius is used on all three axes.
		light.renderLight.lightRadius = zxVec3(light.radius, light.radius, light.radius);
		light.renderLight.origin = light.origin;
		world->UpdateLightDef(light.lightDefHandle, &light.renderLight);
	}
}

void zxGLDrawableView::addLight() {
	const int n = viewLights.Num();
	zxDict spawnArgs;
	spawnArgs.Set("classname", "light");
	spawnArgs.Set("name", va("light_%d", n));
	// Each new light sits 16 units above the one before: light 0 at height 0, light 2 at height
	// 32.
	spawnArgs.Set("origin", va("-128 0 %d", n * 16));
	spawnArgs.Set("light", "300");
	spawnArgs.Set("texture", DEFAULT_LIGHT);
	spawnArgs.Set("_color", va("%f %f %f", 1.0f, 1.0f, 1.0f));

	lightInfo_t light;
	// Zeroed because the branches below may set only some of the fields.
	memset(&light.renderLight, 0, sizeof(light.renderLight));
	if (gameEdit != nullptr) {
		gameEdit->ParseSpawnArgsToRenderLight(&spawnArgs, &light.renderLight);
	} else {
		// Without a game module: what its parse makes of these keys.
		light.renderLight.origin = zxVec3(-128.0f, 0.0f, float(n * 16));
		light.renderLight.lightRadius = zxVec3(300, 300, 300);
		light.renderLight.axis = mat3_identity;
		light.renderLight.pointLight = true;
		light.renderLight.shader = declManager->FindMaterial(DEFAULT_LIGHT, false);
		for (int i = 0; i < 4; i++) {
			light.renderLight.shaderParms[i] = 1.0f;
		}
	}
	// Without a world the handle is -1, which deleteLight checks before freeing.
	light.lightDefHandle = world != nullptr ? world->AddLightDef(&light.renderLight) : -1;
	light.shader = declManager->FindMaterial(DEFAULT_LIGHT, false);
	light.radius = 300.0f;
	light.origin = light.renderLight.origin;
	// Origin and color are read back from the render light, so the first UpdateLights writes the
	// same values again instead of moving or tinting the light.
	light.color = zxVec3(light.renderLight.shaderParms[0], light.renderLight.shaderParms[1],
						 light.renderLight.shaderParms[2]);
	light.allowMove = true;
	viewLights.Append(light);
}

// Frees the definition while the entry still holds its handle. The lights behind it move down one
// index, which the settings pane mirrors by renumbering.
void zxGLDrawableView::deleteLight(int lightId) {
	if (lightId < 0 || lightId >= viewLights.Num()) {
		return;
	}
	if (world != nullptr && viewLights[lightId].lightDefHandle >= 0) {
		world->FreeLightDef(viewLights[lightId].lightDefHandle);
	}
	viewLights.RemoveIndex(lightId);
}

// Needs a refdef that UpdateCamera has filled, because viewaxis turns the numbers towards the
// viewer. Labels count from 1, and sit 5 units up to clear the sphere of radius 4.
void zxGLDrawableView::drawLights(renderView_t *refdef) {
	if (world == nullptr) {
		return;
	}
	for (int i = 0; i < viewLights.Num(); i++) {
		const lightInfo_t &light = viewLights[i];
		const zxVec4 color(light.color.x, light.color.y, light.color.z, 1.0f);
		world->DebugSphere(color, zxSphere(light.origin, 4.0f), 0, true);
		zxVec3 above = light.origin;
		above.z += 5.0f;
		world->DrawText(va("%d", i + 1), above, 0.25f, zxVec4(1, 1, 0, 1), refdef->viewaxis, 1, 0, true);
	}
}

// Places the eye on a line through the world origin and turns it to look back there. With no
// rotation and a distance of -196, forward is (1, 0, 0), the eye is at (-196, 0, 0) and it looks
// along +x. The distance is negative so that the eye lies behind the origin.
void zxGLDrawableView::UpdateCamera(renderView_t *refdef) {
	const zxVec3 forward = viewRotation.ToForward();
	refdef->vieworg = forward * viewDistance;
	refdef->viewaxis = (vec3_origin - refdef->vieworg).ToAngles().ToMat3();
}

float zxGLDrawableView::FovY(int w, int h) {
	if (w <= 0) {
		return 90.0f;
	}
	return RAD2DEG(2.0f * std::atan(float(h) / float(w)));
}

// Has to follow the pane's button with no other item in between, because the picture is placed in
// the last item's rectangle and the position arguments are ignored.
void zxGLDrawableView::draw(int, int, int w, int h) {
	paneWidth = w;
	paneHeight = h;
	renderWanted = material != nullptr;
	// Before the image has a texture there is nothing to show, but the render request above has
	// already been made.
	if (currentRender != nullptr && currentRender->texnum != zxImage::TEXTURE_NOT_LOADED) {
		ImDrawList *list = ImGui::GetWindowDrawList();
		const ImVec2 min = ImGui::GetItemRectMin();
		const ImVec2 max = ImGui::GetItemRectMax();
		list->PushClipRect(min, max, true);
		// The capture is upside down.
		list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(currentRender->texnum)), min, max,
					   ImVec2(0, 1), ImVec2(1, 0));
		list->PopClipRect();
	}
}

void zxGLDrawableView::Render() {
	if (!renderWanted || material == nullptr || world == nullptr || renderSystem == nullptr) {
		return;
	}
	// One request gives one render, so a pane that is no longer drawn costs nothing.
	renderWanted = false;
	UpdateLights();

	renderView_t refdef;
	memset(&refdef, 0, sizeof(refdef));
	UpdateCamera(&refdef);
	for (int i = 0; i < NUM_PARMS; i++) {
		refdef.shaderParms[i] = globalParms[i];
	}
	refdef.fov_x = 90.0f;
	refdef.width = 640;
	refdef.height = 480;
	// The capture is always 640x480 and is stretched over the pane. Using the pane's shape for the
	// angle here cancels that stretch, so a sphere still looks round.
	refdef.fov_y = FovY(paneWidth, paneHeight);
	// The current time lets animated materials run in the preview.
	refdef.time = eventLoop != nullptr ? eventLoop->Milliseconds() : 0;

	// Drawn inside the crop so that the capture holds them, before the game's own view
	// covers that corner; the markers go into this world's own debug queue, so they show
	// here and never in the game's view.
	renderSystem->CropRenderSize(640, 480, true, false);
	renderSystem->SetColor4(0.1f, 0.1f, 0.1f, 1.0f);
	// Fills the background with the dark grey set above, before the scene is drawn over it.
	renderSystem->DrawStretchPic(0, 0, 640, 480, 0, 0, 0, 0, white);
	// Removes the markers of the previous render before new ones are queued; otherwise a hidden or
	// moved light could leave its old marker behind.
	world->DebugClearLines(0);
	if (showLights) {
		drawLights(&refdef);
	}
	world->RenderScene(&refdef);
	// Taken before UnCrop, while the cropped area is still the current one.
	renderSystem->CaptureRenderToImage("_currentRender");
	renderSystem->UnCrop();
}

void zxGLDrawableView::input() {
	const ImGuiIO &io = ImGui::GetIO();
	Drag(io.MouseDelta.x, io.MouseDelta.y, io.MouseDown[0], io.MouseDown[1], io.MouseDown[2], io.KeyAlt);
}

// One button acts at a time: left wins over right, and right over middle. The directions are taken
// from the rotation before this step changes it.
void zxGLDrawableView::Drag(float dx, float dy, bool left, bool right, bool middle, bool alt) {
	zxVec3 forward, rightDir, up;
	viewRotation.ToVectors(&forward, &rightDir, &up);
	if (left && alt) {
		// Dragging down by 10 takes the distance from -196 to -206, which moves the eye away.
		viewDistance -= dy;
	} else if (left) {
		viewRotation.yaw -= dx * 0.5f;
		viewRotation.pitch += dy * 0.5f;
		// Stops just short of straight up or down, where yaw and roll would become ambiguous and
		// the view could flip.
		viewRotation.pitch = viewRotation.pitch < -89.9f ? -89.9f : (viewRotation.pitch > 89.9f ? 89.9f : viewRotation.pitch);
	} else if (right && alt) {
		for (int i = 0; i < viewLights.Num(); i++) {
			if (viewLights[i].allowMove) {
				// Moves lights along the view direction: dragging up by 20 pushes them 10 units
				// away from the eye.
				viewLights[i].origin += forward * Clamp32(-0.5f * dy);
			}
		}
	} else if (right) {
		for (int i = 0; i < viewLights.Num(); i++) {
			if (viewLights[i].allowMove) {
				viewLights[i].origin += rightDir * Clamp32(0.5f * dx) + up * Clamp32(-0.5f * dy);
			}
		}
	} else if (middle) {
		viewOrigin.z -= dy;
		// The model's origin reaches the world only through UpdateModel. The light moves above
		// need no such call, since Render sends the lights each time.
		UpdateModel();
	}
}

// As in the other light setters, an index out of range is ignored.
void zxGLDrawableView::setLightShader(int lightId, const zxStr &shaderName) {
	if (lightId >= 0 && lightId < viewLights.Num()) {
		viewLights[lightId].shader = declManager->FindMaterial(shaderName.c_str(), false);
	}
}

void zxGLDrawableView::setLightColor(int lightId, const zxVec3 &value) {
	if (lightId >= 0 && lightId < viewLights.Num()) {
		viewLights[lightId].color = value;
	}
}

void zxGLDrawableView::setLightRadius(int lightId, float radius) {
	if (lightId >= 0 && lightId < viewLights.Num()) {
		viewLights[lightId].radius = radius;
	}
}

void zxGLDrawableView::setLightAllowMove(int lightId, bool move) {
	if (lightId >= 0 && lightId < viewLights.Num()) {
		viewLights[lightId].allowMove = move;
	}
}

void zxGLDrawableView::setObject(int id) {
	objectId = id;
	UpdateModel();
}

// An empty name leaves custom mode and returns to the cube.
void zxGLDrawableView::setCustomModel(const zxStr &modelName) {
	objectId = modelName.Length() > 0 ? -1 : 0;
	customModelName = modelName;
	UpdateModel();
}

void zxGLDrawableView::setLocalParm(int parmNum, float value) {
	if (parmNum < 0 || parmNum >= NUM_PARMS) {
		return;
	}
	// Local parms belong to the entity and have to be sent on; global parms are read afresh by
	// Render and need only be stored.
	worldEntity.shaderParms[parmNum] = value;
	UpdateModel();
}

void zxGLDrawableView::setGlobalParm(int parmNum, float value) {
	if (parmNum >= 0 && parmNum < NUM_PARMS) {
		globalParms[parmNum] = value;
	}
}

// [SECTION] Preview pane

MaterialPreviewView::MaterialPreviewView() {
	// The entity must be in the world before setMedia runs, because UpdateModel skips the world
	// while there is no handle.
	renderedView.ResetView();
	renderedView.setMedia("_default");
}

void MaterialPreviewView::MV_OnMaterialSelectionChange(MaterialDoc *materialDoc) {
	// Without a document or a render material the previous material stays on show.
	if (materialDoc == nullptr || materialDoc->renderMaterial == nullptr) {
		return;
	}
	currentMaterial = materialDoc->renderMaterial->GetName();
	renderedView.setMedia(currentMaterial.c_str());
}

void MaterialPreviewView::Draw(const ImVec2 &size) {
	ImGui::BeginChild("MaterialPreviewView", size, true);
	const ImVec2 pos = ImGui::GetCursorScreenPos();
	// 1.86 names the overlap flag AllowItemOverlap.
	ImGui::InvisibleButton("###MaterialPreviewRenderedView", size,
						   ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
							   ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_AllowItemOverlap);
	// The button stays active while the mouse is held, so a drag that began in the pane continues
	// outside it.
	if (ImGui::IsItemActive()) {
		renderedView.input();
	}
	renderedView.draw(int(pos.x), int(pos.y), int(size.x), int(size.y));
	if (ImGui::IsWindowFocused()) {
		MaterialEditorSetActiveWindow(ME_WINDOW_PREVIEW);
	}
	ImGui::EndChild();
}

void MaterialPreviewView::OnModelChange(int modelId) { renderedView.setObject(modelId); }
void MaterialPreviewView::OnCustomModelChange(const zxStr &modelName) { renderedView.setCustomModel(modelName); }
void MaterialPreviewView::OnShowLightsChange(bool showLights) { renderedView.setShowLights(showLights); }
void MaterialPreviewView::OnLocalParmChange(int parmNum, float value) { renderedView.setLocalParm(parmNum, value); }
void MaterialPreviewView::OnGlobalParmChange(int parmNum, float value) { renderedView.setGlobalParm(parmNum, value); }
void MaterialPreviewView::OnLightShaderChange(int lightId, const zxStr &shaderName) {
	renderedView.setLightShader(lightId, shaderName);
}
void MaterialPreviewView::OnLightRadiusChange(int lightId, float radius) { renderedView.setLightRadius(lightId, radius); }
void MaterialPreviewView::OnLightColorChange(int lightId, const zxVec3 &color) { renderedView.setLightColor(lightId, color); }
void MaterialPreviewView::OnLightAllowMoveChange(int lightId, bool move) { renderedView.setLightAllowMove(lightId, move); }
// The light is appended, so its index equals the lightNumber that the settings pane gives its new
// entry.
void MaterialPreviewView::OnAddLight() { renderedView.addLight(); }
void MaterialPreviewView::OnDeleteLight(int lightId) { renderedView.deleteLight(lightId); }

// [SECTION] Settings pane

MaterialPreviewPropView::MaterialPreviewPropView()
	: defaultPointLightIndex(-1), modelType(0), showLights(true), customModelSelectDlg(DECL_MODELDEF, "Select Custom Model"),
	  materialPreview(nullptr) {
	// The same starting values as in the drawable view, so the fields match the picture before any
	// edit.
	ResetParms(localParms);
	ResetParms(globalParms);
}

void MaterialPreviewPropView::AddLight() {
	// The list is built on the first use and then kept, so light materials declared later do not
	// appear in it.
	if (lightMaterials.Num() == 0) {
		const int count = declManager->GetNumDecls(DECL_MATERIAL);
		for (int i = 0; i < count; i++) {
			zxStr name = declManager->MaterialByIndex(i, false)->GetName();
			// A to Z only: other bytes are parts of UTF-8 sequences.
			for (int c = 0; c < name.Length(); c++) {
				if (name[c] >= 'A' && name[c] <= 'Z') {
					name[c] = char(name[c] - 'A' + 'a');
				}
			}
			if (name.Cmpn("lights/", 7) != 0 && name.Cmpn("fogs/", 5) != 0) {
				continue;
			}
			if (name == "lights/defaultpointlight") {
				// Taken before the append, so it is the index the name is about to get. It stays
				// -1 if the name is not found, and the combo then shows an empty label.
				defaultPointLightIndex = lightMaterials.Num();
			}
			lightMaterials.Append(name);
		}
	}
	LightData light;
	light.lightNumber = lights.Num();
	light.materialNum = defaultPointLightIndex;
	// These values repeat the ones addLight uses for its new light; nothing sends them across, so
	// they have to agree.
	light.color = zxVec3(1, 1, 1);
	light.radius = 300.0f;
	light.moveable = true;
	lights.Append(light);
	if (materialPreview != nullptr) {
		materialPreview->OnAddLight();
	}
}

void MaterialPreviewPropView::RemoveLight(int h) {
	if (h < 0 || h >= lights.Num()) {
		return;
	}
	if (materialPreview != nullptr) {
		// Called while the entry still exists, because its number is needed.
		materialPreview->OnDeleteLight(lights[h].lightNumber);
	}
	lights.RemoveIndex(h);
	// Closes the gap: after removing light 1 of 0, 1 and 2, the old light 2 becomes 1, as it does
	// in the drawable view.
	for (int i = h; i < lights.Num(); i++) {
		lights[i].lightNumber = i;
	}
}

void MaterialPreviewPropView::Draw(const ImVec2 &size) {
	ImGui::BeginChild("MaterialPreviewPropView", size, true);
	ImGui::SetNextItemOpen(true, ImGuiCond_Once);
	const bool previewOpen = ImGui::TreeNode("#PP", "Preview Properties");
	ItemTooltip("Properties for the preview window.");
	if (previewOpen) {
		if (ImGui::Combo("Model Type", &modelType, MaterialPreviewPropViewModelTypes, 8)) {
			if (materialPreview != nullptr) {
				materialPreview->OnModelChange(modelType);
			}
		}
		ImGui::SetItemDefaultFocus();
		ItemTooltip("Select the type of model on which to preview the material.");
		ImGui::TextUnformatted("Custom Model");
		ImGui::SameLine();
		if (ImGui::InputTextStr("Custom Model", &customModel) && materialPreview != nullptr) {
			materialPreview->OnCustomModelChange(customModel);
		}
		if (ImGui::Button("...###CustomModel")) {
			customModelSelectDlg.Start(customModel.c_str());
		} else {
			ItemTooltip("Specify any model to display the current material.");
		}
		if (customModelSelectDlg.Draw() && customModelSelectDlg.GetDecl() != nullptr) {
			// A model definition stands for the model file of its mesh.
			const zxDecl *decl = customModelSelectDlg.GetDecl();
			const zxStr mesh = ModelDefMesh(decl);
			// If the definition names no mesh, its own name is used as the model name.
			customModel = mesh.IsEmpty() ? zxStr(decl->GetName()) : mesh;
			if (materialPreview != nullptr) {
				materialPreview->OnCustomModelChange(customModel);
			}
		}
		if (ImGui::Checkbox("Show lights", &showLights)) {
			if (materialPreview != nullptr) {
				materialPreview->OnShowLightsChange(showLights);
			}
		} else {
			ItemTooltip("Show the light origin sphere and number in the preview.");
		}
		ImGui::TreePop();
	}

	const bool localOpen = ImGui::TreeNode("#LP", "Local Parms");
	ItemTooltip("Local shaderparms for the model being displayed.");
	if (localOpen) {
		for (int i = 0; i < zxGLDrawableView::NUM_PARMS; i++) {
			if (ImGui::InputFloat(va("parm%d", i), &localParms[i], 0, 0, "%.3f") && materialPreview != nullptr) {
				materialPreview->OnLocalParmChange(i, localParms[i]);
			}
			ItemTooltip("Set the local shaderparm for the model");
		}
		ImGui::TreePop();
	}

	const bool globalOpen = ImGui::TreeNode("#GP", "Global Parms");
	ItemTooltip("Global shaderparms for the renderworld being displayed.");
	if (globalOpen) {
		for (int i = 0; i < zxGLDrawableView::NUM_PARMS; i++) {
			if (ImGui::InputFloat(va("global%d", i), &globalParms[i], 0, 0, "%.3f") && materialPreview != nullptr) {
				materialPreview->OnGlobalParmChange(i, globalParms[i]);
			}
			ItemTooltip("Set the global shaderparm for the renderworld");
		}
		ImGui::TreePop();
	}

	const bool lightsOpen = ImGui::TreeNode("#L", "Lights");
	if (lightsOpen) {
		ImGui::TextUnformatted("Preview Lights");
		ImGui::SameLine();
		if (ImGui::Button("Add Light")) {
			AddLight();
		}
		ItemTooltip("Test the button");
		// The row is only noted here and removed after the loop, so the list does not change while
		// light refers into it.
		int remove = -1;
		for (int i = 0; i < lights.Num(); i++) {
			LightData &light = lights[i];
			// The rows repeat the same labels; the pushed index keeps their ImGui ids apart.
			ImGui::PushID(i);
			if (ImGui::Button("Remove")) {
				remove = i;
			}
			const char *current = light.materialNum >= 0 && light.materialNum < lightMaterials.Num()
									  ? lightMaterials[light.materialNum].c_str()
									  : "";
			if (ImGui::BeginCombo("Shader", current)) {
				for (int m = 0; m < lightMaterials.Num(); m++) {
					if (ImGui::Selectable(lightMaterials[m].c_str(), m == light.materialNum)) {
						light.materialNum = m;
						if (materialPreview != nullptr) {
							// The row index serves as the light number, which holds because
							// RemoveLight renumbers the entries.
							materialPreview->OnLightShaderChange(i, lightMaterials[m]);
						}
					}
				}
				ImGui::EndCombo();
			}
			ItemTooltip("Set the light shader.");
			if (ImGui::ColorEdit3("Color", light.color.ToFloatPtr()) && materialPreview != nullptr) {
				materialPreview->OnLightColorChange(i, light.color);
			}
			ItemTooltip("Color of the light.");
			if (ImGui::DragFloat("Radius", &light.radius, 1.0f, 0.0f, 10000.0f, "%.1f") && materialPreview != nullptr) {
				materialPreview->OnLightRadiusChange(i, light.radius);
			}
			ItemTooltip("Radius of the light.");
			if (ImGui::Checkbox("Move light", &light.moveable) && materialPreview != nullptr) {
				materialPreview->OnLightAllowMoveChange(i, light.moveable);
			}
			ItemTooltip("When checked, allow light to move.");
			ImGui::PopID();
		}
		// When no button was pressed this passes -1, which RemoveLight rejects.
		RemoveLight(remove);
		ImGui::TreePop();
	}
	if (ImGui::IsWindowFocused() && lightsOpen) {
		MaterialEditorSetActiveWindow(ME_WINDOW_PREVIEW_PROP);
	}
	ImGui::EndChild();
}

} // namespace ImGuiTools
