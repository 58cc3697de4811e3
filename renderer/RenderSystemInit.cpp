// The render system's start-up: its 157 settings, its console commands, Init, Shutdown and
// Clear, the level-load bracket, the built-in materials and the hardware gamma ramp.
//
// [SECTION] Settings
// [SECTION] Commands
// [SECTION] Start-up and shutdown
// [SECTION] Gamma ramp

#include <cmath>
#include <cstring>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/StandIns.h"
#include "renderer/Cinematic.h"
#include "renderer/GuiModel.h"
#include "renderer/MegaTexture.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"

// [SECTION] Settings
// Every one registers itself with the variable system; R_InitCvars has nothing to do.

// Plain switches, off by default.
zxCVar r_inhibitFragmentProgram("r_inhibitFragmentProgram", "0", CVAR_RENDERER | CVAR_BOOL, "never use ARB fragment programs, even where offered");
zxCVar r_singleTriangle("r_singleTriangle", "0", CVAR_RENDERER | CVAR_BOOL, "draw one triangle of each primitive");
zxCVar r_checkBounds("r_checkBounds", "0", CVAR_RENDERER | CVAR_BOOL, "check each surface's bounds against its stored ones");
// Waiting for OpenGL stops the program from queueing work ahead of the graphics hardware. That
// makes timings easier to read, at the cost of running the two one after the other.
zxCVar r_finish("r_finish", "0", CVAR_RENDERER | CVAR_BOOL, "wait for OpenGL to finish each frame");
zxCVar r_jitter("r_jitter", "0", CVAR_RENDERER | CVAR_BOOL, "shift the projection by a random fraction of a pixel each frame");
zxCVar r_skipSuppress("r_skipSuppress", "0", CVAR_RENDERER | CVAR_BOOL, "draw what a view would hide from itself");
zxCVar r_skipPostProcess("r_skipPostProcess", "0", CVAR_RENDERER | CVAR_BOOL, "leave out post-process stages");
zxCVar r_skipLightScale("r_skipLightScale", "0", CVAR_RENDERER | CVAR_BOOL, "leave out the scaling after the interactions");
zxCVar r_skipInteractions("r_skipInteractions", "0", CVAR_RENDERER | CVAR_BOOL, "leave out light interactions");
zxCVar r_skipDynamicTextures("r_skipDynamicTextures", "0", CVAR_RENDERER | CVAR_BOOL, "make no dynamic textures");
zxCVar r_skipCopyTexture("r_skipCopyTexture", "0", CVAR_RENDERER | CVAR_BOOL, "render, but copy nothing into textures");
zxCVar r_skipBackEnd("r_skipBackEnd", "0", CVAR_RENDERER | CVAR_BOOL, "run no back end at all");
zxCVar r_skipRender("r_skipRender", "0", CVAR_RENDERER | CVAR_BOOL, "leave out 3D views, keep 2D");
zxCVar r_skipRenderContext("r_skipRenderContext", "0", CVAR_RENDERER | CVAR_BOOL, "draw 3D views without a current context");
zxCVar r_skipTranslucent("r_skipTranslucent", "0", CVAR_RENDERER | CVAR_BOOL, "leave out translucent interactions");
zxCVar r_skipAmbient("r_skipAmbient", "0", CVAR_RENDERER | CVAR_BOOL, "leave out everything but interactions");
zxCVar r_skipBlendLights("r_skipBlendLights", "0", CVAR_RENDERER | CVAR_BOOL, "leave out blend lights");
zxCVar r_skipFogLights("r_skipFogLights", "0", CVAR_RENDERER | CVAR_BOOL, "leave out fog lights");
zxCVar r_skipDeforms("r_skipDeforms", "0", CVAR_RENDERER | CVAR_BOOL, "draw deformed surfaces undeformed");
zxCVar r_skipFrontEnd("r_skipFrontEnd", "0", CVAR_RENDERER | CVAR_BOOL, "do no front-end work; 2D still draws");
zxCVar r_skipUpdates("r_skipUpdates", "0", CVAR_RENDERER | CVAR_BOOL, "ignore entity and light updates");
zxCVar r_skipOverlays("r_skipOverlays", "0", CVAR_RENDERER | CVAR_BOOL, "leave out overlays");
zxCVar r_skipDiffuse("r_skipDiffuse", "0", CVAR_RENDERER | CVAR_BOOL, "draw diffuse maps black");
zxCVar r_skipROQ("r_skipROQ", "0", CVAR_RENDERER | CVAR_BOOL, "decode no RoQ frames");
zxCVar r_usePreciseTriangleInteractions("r_usePreciseTriangleInteractions", "0", CVAR_RENDERER | CVAR_BOOL, "clip ambiguous triangles against the light exactly");
zxCVar r_useEntityScissors("r_useEntityScissors", "0", CVAR_RENDERER | CVAR_BOOL, "give each entity a scissor rectangle");
zxCVar r_frontBuffer("r_frontBuffer", "0", CVAR_RENDERER | CVAR_BOOL, "draw into the front buffer");
zxCVar r_subviewOnly("r_subviewOnly", "0", CVAR_RENDERER | CVAR_BOOL, "draw subviews but not the main view");
zxCVar r_singleArea("r_singleArea", "0", CVAR_RENDERER | CVAR_BOOL, "draw only the area the view is in");
zxCVar r_lightAllBackFaces("r_lightAllBackFaces", "0", CVAR_RENDERER | CVAR_BOOL, "light back faces too");
zxCVar r_showPortals("r_showPortals", "0", CVAR_RENDERER | CVAR_BOOL, "outline portals by whether the view passed them");
zxCVar r_showUnsmoothedTangents("r_showUnsmoothedTangents", "0", CVAR_RENDERER | CVAR_BOOL, "show tangents before smoothing");
zxCVar r_showSilhouette("r_showSilhouette", "0", CVAR_RENDERER | CVAR_BOOL, "highlight the edges that cast shadow planes");
zxCVar r_showVertexColor("r_showVertexColor", "0", CVAR_RENDERER | CVAR_BOOL, "draw triangles in their vertex colours");
zxCVar r_showUpdates("r_showUpdates", "0", CVAR_RENDERER | CVAR_BOOL, "print entity and light updates and references");
zxCVar r_showDemo("r_showDemo", "0", CVAR_RENDERER | CVAR_BOOL, "print render-demo reads and writes");
zxCVar r_showDynamic("r_showDynamic", "0", CVAR_RENDERER | CVAR_BOOL, "print dynamic-surface counts");
zxCVar r_showLightScale("r_showLightScale", "0", CVAR_RENDERER | CVAR_BOOL, "print the light scale in use");
zxCVar r_showDefs("r_showDefs", "0", CVAR_RENDERER | CVAR_BOOL, "print the entity and light definitions in view");
zxCVar r_showIntensity("r_showIntensity", "0", CVAR_RENDERER | CVAR_BOOL, "colour the screen by intensity");
zxCVar r_showSmp("r_showSmp", "0", CVAR_RENDERER | CVAR_BOOL, "show which end of the frame waits");
zxCVar r_showLightScissors("r_showLightScissors", "0", CVAR_RENDERER | CVAR_BOOL, "draw light scissor rectangles");
zxCVar r_showEntityScissors("r_showEntityScissors", "0", CVAR_RENDERER | CVAR_BOOL, "draw entity scissor rectangles");
zxCVar r_showSurfaceInfo("r_showSurfaceInfo", "0", CVAR_RENDERER | CVAR_BOOL, "show the surface and material under the crosshair");
zxCVar r_showMemory("r_showMemory", "0", CVAR_RENDERER | CVAR_BOOL, "print frame memory use");
zxCVar r_showCull("r_showCull", "0", CVAR_RENDERER | CVAR_BOOL, "print culling counts");
zxCVar r_showInteractions("r_showInteractions", "0", CVAR_RENDERER | CVAR_BOOL, "print interaction counts");
zxCVar r_showDepth("r_showDepth", "0", CVAR_RENDERER | CVAR_BOOL, "show the depth buffer");
zxCVar r_showSurfaces("r_showSurfaces", "0", CVAR_RENDERER | CVAR_BOOL, "print surface counts of each view");
zxCVar r_showEdges("r_showEdges", "0", CVAR_RENDERER | CVAR_BOOL, "draw silhouette edges");
zxCVar r_showTexturePolarity("r_showTexturePolarity", "0", CVAR_RENDERER | CVAR_BOOL, "shade triangles by texture polarity");
zxCVar r_showDominantTri("r_showDominantTri", "0", CVAR_RENDERER | CVAR_BOOL, "draw lines to each vertex's dominant triangle");
zxCVar r_showAlloc("r_showAlloc", "0", CVAR_RENDERER | CVAR_BOOL, "print allocation counts");
zxCVar r_lockSurfaces("r_lockSurfaces", "0", CVAR_RENDERER | CVAR_BOOL, "keep the scene as it was composed while the view moves");

// Plain switches, on by default.
zxCVar r_useLightPortalFlow("r_useLightPortalFlow", "1", CVAR_RENDERER | CVAR_BOOL, "find a light's areas through portals");
zxCVar r_useConstantMaterials("r_useConstantMaterials", "1", CVAR_RENDERER | CVAR_BOOL, "use registers computed once for constant materials");
// Vertices split for their texture coordinates still share one position. Treated as separate, an
// edge between two triangles would look open on both sides and count as an outline where the
// surface is closed.
zxCVar r_useSilRemap("r_useSilRemap", "1", CVAR_RENDERER | CVAR_BOOL, "share shadow vertices that differ only in texture coordinates");
zxCVar r_useNodeCommonChildren("r_useNodeCommonChildren", "1", CVAR_RENDERER | CVAR_BOOL, "stop pushing bounds down the area tree early when possible");
zxCVar r_useShadowProjectedCull("r_useShadowProjectedCull", "1", CVAR_RENDERER | CVAR_BOOL, "drop triangles outside the light before shadowing");
zxCVar r_useShadowVertexProgram("r_useShadowVertexProgram", "1", CVAR_RENDERER | CVAR_BOOL, "project shadows in a vertex program");
zxCVar r_useShadowSurfaceScissor("r_useShadowSurfaceScissor", "1", CVAR_RENDERER | CVAR_BOOL, "scissor shadows by their interaction surfaces");
zxCVar r_useInteractionTable("r_useInteractionTable", "1", CVAR_RENDERER | CVAR_BOOL, "keep a table of all entity and light pairs");
zxCVar r_useTurboShadow("r_useTurboShadow", "1", CVAR_RENDERER | CVAR_BOOL, "project dynamic shadows to infinity in w");
zxCVar r_useTwoSidedStencil("r_useTwoSidedStencil", "1", CVAR_RENDERER | CVAR_BOOL, "draw stencil shadows in one pass with two-sided stencil");
zxCVar r_useDeferredTangents("r_useDeferredTangents", "1", CVAR_RENDERER | CVAR_BOOL, "compute tangents after deforms");
zxCVar r_useCachedDynamicModels("r_useCachedDynamicModels", "1", CVAR_RENDERER | CVAR_BOOL, "keep dynamic model snapshots");
// Skipping works as long as the remembered state matches what OpenGL holds. Turning this off shows
// whether a drawing error comes from a state change that bypassed the tracking.
zxCVar r_useStateCaching("r_useStateCaching", "1", CVAR_RENDERER | CVAR_BOOL, "skip OpenGL state changes that change nothing");
// With no far plane, shadow volumes stretched to infinity are not cut open at the back, which
// stencil counting depends on.
zxCVar r_useInfiniteFarZ("r_useInfiniteFarZ", "1", CVAR_RENDERER | CVAR_BOOL, "project without a far plane");
// The check at the end of InitOpenGL does not consult this setting, so an error left by start-up
// is printed even while it is on.
zxCVar r_ignoreGLErrors("r_ignoreGLErrors", "1", CVAR_RENDERER | CVAR_BOOL, "do not print OpenGL errors");
zxCVar r_useLightScissors("r_useLightScissors", "1", CVAR_RENDERER | CVAR_BOOL, "give each light a scissor rectangle");
zxCVar r_useEntityCulling("r_useEntityCulling", "1", CVAR_RENDERER | CVAR_BOOL, "cull entities by their boxes");
zxCVar r_useInteractionCulling("r_useInteractionCulling", "1", CVAR_RENDERER | CVAR_BOOL, "cull interactions");
zxCVar r_useShadowCulling("r_useShadowCulling", "1", CVAR_RENDERER | CVAR_BOOL, "cull shadows of partly visible lights");
zxCVar r_useOptimizedShadows("r_useOptimizedShadows", "1", CVAR_RENDERER | CVAR_BOOL, "use the map compiler's static shadow volumes");
zxCVar r_useScissor("r_useScissor", "1", CVAR_RENDERER | CVAR_BOOL, "scissor by portals and lights");
zxCVar r_useDepthBoundsTest("r_useDepthBoundsTest", "1", CVAR_RENDERER | CVAR_BOOL, "use the depth bounds test for shadows");
zxCVar r_usePortals("r_usePortals", "1", CVAR_RENDERER | CVAR_BOOL, "cull areas through portals");
zxCVar r_orderIndexes("r_orderIndexes", "1", CVAR_RENDERER | CVAR_BOOL, "reorder indexes for vertex reuse");
zxCVar r_useEntityCallbacks("r_useEntityCallbacks", "1", CVAR_RENDERER | CVAR_BOOL, "run entity callbacks when drawn, not when updated");
zxCVar r_debugPolygonFilled("r_debugPolygonFilled", "1", CVAR_RENDERER | CVAR_BOOL, "fill debug polygons");

// Settings with their own type, flags, range or completion.
zxCVar r_multiSamples("r_multiSamples", "0", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "number of antialiasing samples");
// Values of zero and up pick a listed size. -1 is the special case that takes the size from
// r_customWidth and r_customHeight, 720 x 486 unless changed.
zxCVar r_mode("r_mode", "5", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "video mode number");
zxCVar r_displayRefresh("r_displayRefresh", "0", CVAR_RENDERER | CVAR_INTEGER | CVAR_NOCHEAT | CVAR_ARCHIVE, "optional display refresh rate option for vid mode", 0.0f, 500.0f);
zxCVar r_fullscreen("r_fullscreen", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE, "0 = windowed, 1 = full screen");
zxCVar r_fullscreenDesktop("r_fullscreenDesktop", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW, "0: 'real' fullscreen mode 1: keep resolution 'desktop' fullscreen mode");
zxCVar r_customWidth("r_customWidth", "720", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "custom screen width. set r_mode to -1 to activate");
zxCVar r_customHeight("r_customHeight", "486", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "custom screen height. set r_mode to -1 to activate");
// The two numbers before the completion are the range of the value, and the template arguments are
// what completion offers. They are written separately, so a change to one, here 0 to 1, has to be
// made to the other as well.
zxCVar r_useIndexBuffers("r_useIndexBuffers", "0", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "use ARB_vertex_buffer_object for indexes", 0.0f, 1.0f, zxCmdSystem::ArgCompletion_Integer<0, 1>);
// The lower limit stays above zero because a perspective projection with its near plane at 0 loses
// all depth resolution. Moving the plane out gains depth precision but cuts into geometry close to
// the eye.
zxCVar r_znear("r_znear", "3", CVAR_RENDERER | CVAR_FLOAT, "near Z clip plane distance", 0.001f, 200.0f);
// This is the number of vertical blanks to wait for between buffer swaps: 1 ties the frame rate to
// the display, and 0 swaps without waiting.
zxCVar r_swapInterval("r_swapInterval", "1", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "changes the GL swap interval");
// R_BuildGammaRamp raises to the power 1 / gamma, so the lower limit of 0.5 also keeps that
// division finite. Values above 1 lift the dark tones, and values below 1 deepen them.
zxCVar r_gamma("r_gamma", "1", CVAR_RENDERER | CVAR_FLOAT | CVAR_ARCHIVE, "changes gamma tables", 0.5f, 3.0f);
// This is a factor on the table index in R_BuildGammaRamp, applied before gamma. At the upper
// limit of 2, entry 127 reads as 254, while entry 128 and those above it saturate at 255.
zxCVar r_brightness("r_brightness", "1", CVAR_RENDERER | CVAR_FLOAT | CVAR_ARCHIVE, "changes gamma tables", 0.5f, 2.0f);
// This picks between two ways of applying r_gamma and r_brightness. While it is on,
// R_SetColorMappings returns at once and no hardware ramp is built.
zxCVar r_gammaInShader("r_gammaInShader", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW, "Set gamma and brightness in shaders instead using hardware gamma");
zxCVar r_skipNewAmbient("r_skipNewAmbient", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE, "bypasses all vertex/fragment program ambient drawing");
// The one setting here with the cheat flag. It is archived too, so both rules apply to it.
zxCVar r_skipSpecular("r_skipSpecular", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_CHEAT | CVAR_ARCHIVE, "use black for specular1");
zxCVar r_skipBump("r_skipBump", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE, "uses a flat surface instead of the bump map");
zxCVar r_ignore("r_ignore", "0", CVAR_RENDERER, "used for random debugging without defining new vars");
zxCVar r_ignore2("r_ignore2", "0", CVAR_RENDERER, "used for random debugging without defining new vars");
zxCVar r_useCulling("r_useCulling", "2", CVAR_RENDERER | CVAR_INTEGER, "0 = none, 1 = sphere, 2 = sphere + box", 0.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_useLightCulling("r_useLightCulling", "3", CVAR_RENDERER | CVAR_INTEGER, "0 = none, 1 = box, 2 = exact clip of polyhedron faces, 3 = also areas", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_useClippedLightScissors("r_useClippedLightScissors", "1", CVAR_RENDERER | CVAR_INTEGER, "0 = full screen when near clipped, 1 = exact when near clipped, 2 = exact always", 0.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<0, 2>);
// The range reaches below zero, unlike that of the other settings here, so a reader of the value
// has to expect -2 and -1 as well as the two modes the text describes.
zxCVar r_useInteractionScissors("r_useInteractionScissors", "2", CVAR_RENDERER | CVAR_INTEGER, "1 = use a custom scissor rectangle for each shadow interaction, 2 = also crop using portal scissors", -2.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<-2, 2>);
zxCVar r_useFrustumFarDistance("r_useFrustumFarDistance", "0", CVAR_RENDERER | CVAR_FLOAT, "if != 0 force the view frustum far distance to this distance");
// There is no type flag because the value is text that can hold either one number or three colour
// components. Declaring it an integer would lose the 'r g b' form.
zxCVar r_clear("r_clear", "2", CVAR_RENDERER, "force screen clear every frame, 1 = purple, 2 = black, 'r g b' = custom");
zxCVar r_offsetfactor("r_offsetfactor", "0", CVAR_RENDERER | CVAR_FLOAT, "polygon offset parameter");
// In OpenGL's polygon offset the factor scales with the slope of the polygon and the units are a
// constant step. With r_offsetfactor at 0, this value alone sets the shift, and being negative it
// moves depth toward the viewer.
zxCVar r_offsetunits("r_offsetunits", "-600", CVAR_RENDERER | CVAR_FLOAT, "polygon offset parameter");
zxCVar r_shadowPolygonOffset("r_shadowPolygonOffset", "-1", CVAR_RENDERER | CVAR_FLOAT, "bias value added to depth test for stencil shadow drawing");
zxCVar r_shadowPolygonFactor("r_shadowPolygonFactor", "0", CVAR_RENDERER | CVAR_FLOAT, "scale value for stencil shadow drawing");
zxCVar r_skipSubviews("r_skipSubviews", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = don't render any gui elements on surfaces");
zxCVar r_skipGuiShaders("r_skipGuiShaders", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = skip all gui elements on surfaces, 2 = skip drawing but still handle events, 3 = draw but skip events", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_skipParticles("r_skipParticles", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = skip all particle systems", 0.0f, 1.0f, zxCmdSystem::ArgCompletion_Integer<0, 1>);
zxCVar r_shadows("r_shadows", "1", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "enable shadows, 0 = No shadows 1 = Draw Shadows 2 = Draw Shadows + Extra shadows", 0.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_testGamma("r_testGamma", "0", CVAR_RENDERER | CVAR_FLOAT, "if > 0 draw a grid pattern to test gamma levels", 0.0f, 195.0f);
zxCVar r_testGammaBias("r_testGammaBias", "0", CVAR_RENDERER | CVAR_FLOAT, "if > 0 draw a grid pattern to test gamma levels");
zxCVar r_testStepGamma("r_testStepGamma", "0", CVAR_RENDERER | CVAR_FLOAT, "if > 0 draw a grid pattern to test gamma levels");
zxCVar r_lightScale("r_lightScale", "2", CVAR_RENDERER | CVAR_FLOAT, "all light intensities are multiplied by this");
zxCVar r_lightSourceRadius("r_lightSourceRadius", "0", CVAR_RENDERER | CVAR_FLOAT, "for soft-shadow sampling");
zxCVar r_flareSize("r_flareSize", "1", CVAR_RENDERER | CVAR_FLOAT, "scale the flare deforms from the material def");
zxCVar r_useExternalShadows("r_useExternalShadows", "1", CVAR_RENDERER | CVAR_INTEGER, "1 = skip drawing caps when outside the light volume, 2 = force to no caps for testing", 0.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_useCombinerDisplayLists("r_useCombinerDisplayLists", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_NOCHEAT, "put all nvidia register combiner programming in display lists");
zxCVar r_screenFraction("r_screenFraction", "100", CVAR_RENDERER | CVAR_INTEGER, "for testing fill rate, the resolution of the entire screen can be changed");
// In this and the next two settings -1 means no restriction. Zero cannot serve for that, because
// it is a valid index and would select the first item.
zxCVar r_singleLight("r_singleLight", "-1", CVAR_RENDERER | CVAR_INTEGER, "suppress all but one light");
zxCVar r_singleEntity("r_singleEntity", "-1", CVAR_RENDERER | CVAR_INTEGER, "suppress all but one entity");
zxCVar r_singleSurface("r_singleSurface", "-1", CVAR_RENDERER | CVAR_INTEGER, "suppress all but one surface on each entity");
// EndLevelLoad reads this once both managers have finished loading, and then calls RB_ShowImages.
zxCVar r_forceLoadImages("r_forceLoadImages", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE, "draw all images to screen after registration");
// This uses the constructor without limits: completion offers 0 to 2, but nothing in the
// declaration bounds a value that is typed in.
zxCVar r_showTrace("r_showTrace", "0", CVAR_RENDERER | CVAR_INTEGER, "show the intersection of an eye trace with the world", zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_showImages("r_showImages", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = show all images instead of rendering, 2 = show in proportional size", 0.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_showLights("r_showLights", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = just print volumes numbers, highlighting ones covering the view, 2 = also draw planes of each volume, 3 = also draw edges of each volume", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_showShadows("r_showShadows", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = visualize the stencil shadow volumes, 2 = draw filled in", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_showShadowCount("r_showShadowCount", "0", CVAR_RENDERER | CVAR_INTEGER, "colors screen based on shadow volume depth complexity, >= 2 = print overdraw count based on stencil index values, 3 = only show turboshadows, 4 = only show static shadows", 0.0f, 4.0f, zxCmdSystem::ArgCompletion_Integer<0, 4>);
zxCVar r_showInteractionFrustums("r_showInteractionFrustums", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = show a frustum for each interaction, 2 = also draw lines to light origin, 3 = also draw entity bbox", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_showInteractionScissors("r_showInteractionScissors", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = show screen rectangle which contains the interaction frustum, 2 = also draw construction lines", 0.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_showLightCount("r_showLightCount", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = colors surfaces based on light count, 2 = also count everything through walls, 3 = also print overdraw", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_showViewEntitys("r_showViewEntitys", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = displays the bounding boxes of all view models, 2 = print index numbers");
zxCVar r_showTris("r_showTris", "0", CVAR_RENDERER | CVAR_INTEGER, "enables wireframe rendering of the world, 1 = only draw visible ones, 2 = draw all front facing, 3 = draw all", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_showNormals("r_showNormals", "0", CVAR_RENDERER | CVAR_FLOAT, "draws wireframe normals");
zxCVar r_showPrimitives("r_showPrimitives", "0", CVAR_RENDERER | CVAR_INTEGER, "report drawsurf/index/vertex counts");
zxCVar r_showTangentSpace("r_showTangentSpace", "0", CVAR_RENDERER | CVAR_INTEGER, "shade triangles by tangent space, 1 = use 1st tangent vector, 2 = use 2nd tangent vector, 3 = use normal vector", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_showTextureVectors("r_showTextureVectors", "0", CVAR_RENDERER | CVAR_FLOAT, " if > 0 draw each triangles texture (tangent) vectors");
zxCVar r_showOverDraw("r_showOverDraw", "0", CVAR_RENDERER | CVAR_INTEGER, "1 = geometry overdraw, 2 = light interaction overdraw, 3 = geometry and light interaction overdraw", 0.0f, 3.0f, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_showSkel("r_showSkel", "0", CVAR_RENDERER | CVAR_INTEGER, "draw the skeleton when model animates, 1 = draw model with skeleton, 2 = draw skeleton only", 0.0f, 2.0f, zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_jointNameScale("r_jointNameScale", "0.02", CVAR_RENDERER | CVAR_FLOAT, "size of joint names when r_showskel is set to 1");
zxCVar r_jointNameOffset("r_jointNameOffset", "0.5", CVAR_RENDERER | CVAR_FLOAT, "offset of joint names when r_showskel is set to 1");
zxCVar r_debugLineDepthTest("r_debugLineDepthTest", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE, "perform depth test on debug lines");
zxCVar r_debugLineWidth("r_debugLineWidth", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE, "width of debug lines");
// The step divides a full turn, so 120 degrees gives 360 / 120 = 3 lines around the cone and 30
// degrees gives 12. The default is also the upper limit, the coarsest cone there is.
zxCVar r_debugArrowStep("r_debugArrowStep", "120", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE, "step size of arrow cone line rotation in degrees", 0.0f, 120.0f);
// Completion draws on the names of the material declarations, so it offers whatever materials the
// declaration manager knows.
zxCVar r_materialOverride("r_materialOverride", "", CVAR_RENDERER, "overrides all materials", zxCmdSystem::ArgCompletion_Decl<DECL_MATERIAL>);
zxCVar r_debugRenderToTexture("r_debugRenderToTexture", "0", CVAR_RENDERER | CVAR_INTEGER, "");
zxCVar r_scaleMenusTo43("r_scaleMenusTo43", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW, "Scale menus, fullscreen videos and PDA to 4:3 aspect ratio");
// Z-fail counts the shadow volume faces that lie behind the visible surface, so the count stays
// right with the eye inside a shadow. In return the volumes must be closed at both ends.
zxCVar r_useVelmarsReverse("r_useVelmarsReverse", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW, "Use Z-Fail (Velmar's Reverse) when rendering shadows");
// glStencilOpSeparate gives front and back faces their own stencil operations, so both sides of a
// shadow volume can be counted in one pass instead of two with culling switched between them.
zxCVar r_useStencilOpSeparate("r_useStencilOpSeparate", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW, "Use glStencilOpSeparate() (if available) when rendering shadows");
// The values match SShotFormat_t from FORMAT_TGA to FORMAT_JPEG. FORMAT_NONE, the default argument
// of TakeScreenshot, is -1 and not among the choices described here.
zxCVar r_screenshotFormat("r_screenshotFormat", "0", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE | CVAR_NEW, "Screenshot format. 0 = TGA (default), 1 = BMP, 2 = PNG, 3 = JPG");
// The limits of 1 to 100 stand in the description alone. The declaration passes no range, so code
// that reads the value must be ready for numbers outside it.
zxCVar r_screenshotJpgQuality("r_screenshotJpgQuality", "75", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE | CVAR_NEW, "Screenshot quality for JPG images (1-100). Lower value means smaller file but worse quality");
// PNG is lossless, so the level trades time against file size and leaves the pixels as they are.
// As with the JPG quality, the declaration itself sets no limits.
zxCVar r_screenshotPngCompression("r_screenshotPngCompression", "3", CVAR_RENDERER | CVAR_INTEGER | CVAR_ARCHIVE | CVAR_NEW, "Compression level when using PNG screenshots (0-9). Higher levels generate smaller files, but take noticeably longer");
zxCVar r_windowResizable("r_windowResizable", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW, "Allow resizing (and maximizing) the window (needs SDL2; with 2.0.5 or newer it's applied immediately)");
zxCVar r_vidRestartAlwaysFull("r_vidRestartAlwaysFull", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW, "Always do a full vid_restart (ignore 'partial' argument), e.g. when changing window size");
// Whether a context is a debug context is decided when it is created, so a change has no effect on
// the running one and waits for the restart.
zxCVar r_glDebugContext("r_glDebugContext", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_NEW, "Enable OpenGL Debug context - requires vid_restart, needs SDL2");

// [SECTION] Commands

namespace {

// One row of the command table. The rows below fill the fields by position, so adding or
// reordering a field means changing the whole table and the call in R_InitCommands.
struct rendererCommand_t {
	// This points at a string literal, as does the description. Both last as long as the program,
	// so the pointers handed to the command system stay valid after registration.
	const char *name;
	cmdFunction_t function;
	int flags;
	const char *description;
	// Null for a command without argument completion. In the table below only testImage and
	// testVideo supply one.
	argCompletion_t completion;
};

const int R = CMD_FL_RENDERER;
// The same with the cheat flag added. MakeMegaTexture, makeAmbientMap, modulateLights, testImage
// and testVideo use it; the other rows have the renderer flag alone.
const int RC = CMD_FL_RENDERER | CMD_FL_CHEAT;

// Registered in this order; "reloadARBprograms" joins them at each OpenGL start.
const rendererCommand_t rendererCommands[] = {
	{ "MakeMegaTexture", zxMegaTexture::MakeMegaTexture_f, RC, "processes giant images", nullptr },
	{ "sizeUp", R_SizeUp_f, R, "makes the rendered view larger", nullptr },
	{ "sizeDown", R_SizeDown_f, R, "makes the rendered view smaller", nullptr },
	{ "reloadGuis", R_ReloadGuis_f, R, "reloads guis", nullptr },
	{ "listGuis", R_ListGuis_f, R, "lists guis", nullptr },
	{ "touchGui", R_TouchGui_f, R, "touches a gui", nullptr },
	{ "screenshot", R_ScreenShot_f, R, "takes a screenshot", nullptr },
	{ "envshot", R_EnvShot_f, R, "takes an environment shot", nullptr },
	{ "makeAmbientMap", R_MakeAmbientMap_f, RC, "makes an ambient map", nullptr },
	{ "benchmark", R_Benchmark_f, R, "benchmark", nullptr },
	{ "gfxInfo", GfxInfo_f, R, "show graphics info", nullptr },
	{ "modulateLights", R_ModulateLights_f, RC, "modifies shader parms on all lights", nullptr },
	{ "testImage", R_TestImage_f, RC, "displays the given image centered on screen",
	  zxCmdSystem::ArgCompletion_ImageName },
	{ "testVideo", R_TestVideo_f, RC, "displays the given cinematic", zxCmdSystem::ArgCompletion_VideoName },
	{ "reportSurfaceAreas", R_ReportSurfaceAreas_f, R, "lists all used materials sorted by surface area", nullptr },
	{ "reportImageDuplication", R_ReportImageDuplication_f, R, "checks all referenced images for duplications",
	  nullptr },
	{ "regenerateWorld", R_RegenerateWorld_f, R, "regenerates all interactions", nullptr },
	{ "showInteractionMemory", R_ShowInteractionMemory_f, R, "shows memory used by interactions", nullptr },
	{ "showTriSurfMemory", R_ShowTriSurfMemory_f, R, "shows memory used by triangle surfaces", nullptr },
	{ "vid_restart", R_VidRestart_f, R, "restarts renderSystem", nullptr },
	{ "listRenderEntityDefs", R_ListRenderEntityDefs_f, R, "lists the entity defs", nullptr },
	{ "listRenderLightDefs", R_ListRenderLightDefs_f, R, "lists the light defs", nullptr },
	{ "listModes", R_ListModes_f, R, "lists all video modes", nullptr },
	{ "reloadSurface", R_ReloadSurface_f, R, "reloads the decl and images for selected surface", nullptr },
};

} // namespace

// Called from Init, so the command system must be up before the render system. A new command needs
// only a row in the table, as the loop hands over the five fields unchanged.
void R_InitCommands() {
	for (const rendererCommand_t &c : rendererCommands) {
		cmdSystem->AddCommand(c.name, c.function, c.flags, c.description, c.completion);
	}
}

// The settings are global objects whose constructors run before main. The order between source
// files is not fixed by the language, so the constructor of a global object elsewhere must not
// rely on their values.
void R_InitCvars() {
}

// [SECTION] Start-up and shutdown

void R_InitMaterials() {
	// The result is kept in tr as the fallback material, so it has to exist before anything that
	// might need it. This lookup passes false and is checked for null, because a missing default
	// is an error here and not something to paper over.
	tr.defaultMaterial = declManager->FindMaterial("_default", false);
	if (tr.defaultMaterial == nullptr) {
		// There is nothing to fall back on without the default material, so start-up ends here
		// instead of carrying a null pointer into the drawing code.
		common->FatalError("_default material not found");
	}
	// Looked up once so that they are parsed; the light code finds them again by name.
	declManager->FindMaterial("_default", false);
	// The results of these two lookups are dropped and not checked, so unlike "_default" they do
	// not stop the start-up at this point.
	declManager->FindMaterial("lights/defaultPointLight");
	declManager->FindMaterial("lights/defaultProjectedLight");
}

// Brings up the parts that need no OpenGL context; InitOpenGL is a separate step.
// R_InstallServices must have run first, since globalImages is used here. The order matters:
// images come before the materials that name them, and materials before the models that use them.
// A second Init needs a Shutdown in between, or the two GUI models allocated here are lost.
void zxRenderSystemLocal::Init() {
	viewCount = 1;
	// The second component works out to 0.115.
	ambientLightVector.Set(0.5f, 0.5f - 0.385f, 0.8925f, 1.0f);
	// Assigning a fresh value drops whatever an earlier run left behind, so a restart begins from
	// the same back-end state as the first start.
	backEnd = backEndState_t();
	R_InitCommands();
	// Both GUI models belong to the render system and are deleted in Shutdown. Each is cleared
	// right after it is made, so the first 2D drawing finds an empty model.
	guiModel = new zxGuiModel;
	guiModel->Clear();
	demoGuiModel = new zxGuiModel;
	demoGuiModel->Clear();
	R_InitTriSurfData();
	globalImages->Init();
	// The cinematics start here, between the images and the materials that play them.
	zxCinematic::InitCinematic();
	R_InitMaterials();
	renderModelManager->Init();
	origWidth = 0;
	origHeight = 0;
	scopeView = false;
	shuttleView = false;
	// Entries 0, 5 and 10 are where row and column agree in a 4 x 4 matrix stored as 16 numbers: 4
	// * n + n for n = 0, 1 and 2. They are the scale on the x, y and z axes.
	identitySpace.modelMatrix[0] = 1.0f;
	identitySpace.modelMatrix[5] = 1.0f;
	identitySpace.modelMatrix[10] = 1.0f;
}

// Takes things down from users to what they use: worlds, then models, then cinematics, then
// images, then the memory pools, and the OpenGL context last. Moving a step up can leave a later
// one working on data that is already gone.
void zxRenderSystemLocal::Shutdown() {
	common->Printf("zxRenderSystem::Shutdown()\n");
	// Later messages must not set off a screen redraw, because what drawing needs is about to be
	// taken apart.
	common->SetRefreshOnPrint(false);
	// Without OpenGL no image holds a texture.
	if (glConfig.isInitialized) {
		// This has to happen while the context still exists, which is why ShutdownOpenGL, which
		// clears the flag tested above, is the final call of this function.
		globalImages->PurgeAllImages();
	}
	// Nothing else owns the worlds once the render system goes. Their definitions free
	// surfaces and unlink models, so they go while those systems still stand (a tool's
	// private world can outlive the game's).
	worlds.DeleteContents(true);
	renderModelManager->Shutdown();
	// The cinematics stop here, before the images they draw into.
	delete testVideo;
	// Deleting a null pointer does nothing, so no test is needed before the delete. Resetting the
	// pointer keeps a later Shutdown from deleting the same cinematic twice. testImage is just
	// forgotten, not deleted.
	testVideo = nullptr;
	testImage = nullptr;
	zxCinematic::ShutdownCinematic();
	globalImages->Shutdown();
	R_ShutdownFrameData();
	vertexCache.Shutdown();
	R_ShutdownTriSurfData();
	RB_ShutdownDebugTools();
	// These match the two allocations in Init.
	delete guiModel;
	delete demoGuiModel;
	Clear();
	ShutdownOpenGL();
}

// Opens the window and context and then fills in the textures. In a dedicated build the body is
// compiled out and the call does nothing, so callers need no condition of their own.
void zxRenderSystemLocal::InitOpenGL() {
#if !defined(NORV_DEDICATED)
	// A second call while OpenGL runs has no effect. ShutdownOpenGL clears the flag, and that is
	// what lets a restart get past this point.
	if (glConfig.isInitialized) {
		return;
	}
	R_InitOpenGL();
	// Images can be registered by Init before there is a context to hold their textures, so they
	// are loaded once it exists. After a restart the new context starts without the old textures,
	// and the same call restores them.
	globalImages->ReloadAllImages();
	// An error raised by the steps above would otherwise stay pending and be blamed on the first
	// later check. It is reported and start-up goes on.
	const GLenum err = qglGetError();
	if (err != GL_NO_ERROR) {
		common->Printf("glGetError() = 0x%x\n", err);
	}
#endif
}

// This can be called by itself, for a restart, or as the last step of Shutdown. In the second case
// the frame data has already been released once, so R_ShutdownFrameData has to cope with a
// repeated call.
void zxRenderSystemLocal::ShutdownOpenGL() {
	R_ShutdownFrameData();
	// Input starts with the window; without one (a failed start, none asked for, or the
	// dedicated server's inert window) there is none to stop. The window layer copes with
	// having no window.
	if (backEndWindowOpen) {
		// Input depends on the window, so it stops before the window layer closes it.
		R_GLimp.shutdownInput();
	}
	R_GLimp.shutdown();
	// With the flag cleared, a repeated call skips the input step, and the next successful start
	// is what sets it again.
	backEndWindowOpen = false;
	glConfig.isInitialized = false;
}

// Opens a bracket that EndLevelLoad closes. Both managers are told before any level data is
// requested, so that they can tell what the new level uses from what the old one left.
void zxRenderSystemLocal::BeginLevelLoad() {
	renderModelManager->BeginLevelLoad();
	globalImages->BeginLevelLoad();
}

void zxRenderSystemLocal::EndLevelLoad() {
	// Models close their bracket before images do, so an image that a model asks for in its
	// closing step still falls within the image manager's load.
	renderModelManager->EndLevelLoad();
	globalImages->EndLevelLoad();
	if (r_forceLoadImages.GetBool()) {
		// A driver can put off the real upload of a texture until it is first drawn. Drawing the
		// images here moves that cost into the loading time, before play starts.
		RB_ShowImages();
	}
}

// [SECTION] Gamma ramp

void R_BuildGammaRamp(float gamma, float brightness, unsigned short ramp[256]) {
	// Fills 256 entries of 16 bits in two steps: brightness scales the index, then gamma bends the
	// result. The caller provides room for the whole table.
	for (int i = 0; i < 256; i++) {
		// The conversion drops the fraction: with brightness 0.5, entry 101 gives 50.5 and becomes
		// 50.
		int j = static_cast<int>(static_cast<float>(i) * brightness);
		// Brightness above 1 runs past the end of the scale. At 1.5, entry 170 gives exactly 255,
		// and entry 200 gives 300 and is held at 255, so the bright end flattens out instead of
		// wrapping round.
		if (j > 255) {
			j = 255;
		}
		int v;
		if (gamma == 1.0f) {
			// Repeating the byte in both halves is the same as multiplying by 257, which maps 0 to
			// 0 and 255 to exactly 65535. A shift alone would stop at 65280. For example, 128
			// becomes 32896.
			v = (j << 8) | j;
		} else {
			// The index becomes a fraction of 1, is raised to 1 / gamma and scaled to 16 bits,
			// with 0.5 added so that the conversion rounds to nearest. With gamma 2, index 64
			// gives about 0.501 and so 32832, against 16448 with gamma 1. The ends 0 and 255 stay
			// where they are.
			v = static_cast<int>(65535.0f * powf(static_cast<float>(j) / 255.0f, 1.0f / gamma) + 0.5f);
		}
		// Within the declared ranges of r_gamma and r_brightness the result already lies between 0
		// and 65535. The two limits matter to a caller that passes other numbers, since the
		// narrowing below would wrap them.
		if (v < 0) {
			v = 0;
		} else if (v > 65535) {
			v = 65535;
		}
		ramp[i] = static_cast<unsigned short>(v);
	}
}

// Nothing here watches the settings, so a change to r_gamma or r_brightness reaches the hardware
// ramp when this is called again.
void R_SetColorMappings() {
	if (r_gammaInShader.GetBool()) {
		return; // the fragment programs apply it
	}
	unsigned short ramp[256];
	R_BuildGammaRamp(r_gamma.GetFloat(), r_brightness.GetFloat(), ramp);
	// Red, green and blue get the same table, so the correction changes lightness and does not
	// tint grey.
	R_GLimp.setGamma(ramp, ramp, ramp);
}
