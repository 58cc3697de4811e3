/*
 * Holds two lists of OpenGL names, turns them into extern pointer declarations, and declares the
 * calls that fill and empty those pointers. Each list is a macro that applies another macro, X,
 * once per entry, which keeps declaration, definition, fetching and clearing in step. A caller
 * hands a lookup function to QGL_FetchCore, then asks QGL_FetchExtension for single names; neither
 * call needs the other, but a pointer must be fetched before it is called through. After QGL_Clear
 * the pointers have to be fetched again. They are plain globals with no locking, so fetching and
 * clearing must not overlap with calls from other threads.
 */
#ifndef NORV_RENDERER_QGL_H
#define NORV_RENDERER_QGL_H

// Every OpenGL function the renderer calls goes through a process-wide pointer named qgl +
// the OpenGL name, fetched by name when OpenGL starts; nothing links libGL. The types come
// from the system's OpenGL headers, so a pointer cannot disagree with the function it holds.
// Tests swap pointers for counting or fake functions.

#include <GL/gl.h>
#include <GL/glext.h>

// The OpenGL 1.1 interface (glAccum to glViewport) and glBlendEquation: 337 functions, all
// required.
#define NORV_QGL_CORE(X) \
	X(glAccum) \
	X(glAlphaFunc) \
	X(glAreTexturesResident) \
	X(glArrayElement) \
	X(glBegin) \
	X(glBindTexture) \
	X(glBitmap) \
	X(glBlendFunc) \
	X(glCallList) \
	X(glCallLists) \
	X(glClear) \
	X(glClearAccum) \
	X(glClearColor) \
	X(glClearDepth) \
	X(glClearIndex) \
	X(glClearStencil) \
	X(glClipPlane) \
	X(glColor3b) \
	X(glColor3bv) \
	X(glColor3d) \
	X(glColor3dv) \
	X(glColor3f) \
	X(glColor3fv) \
	X(glColor3i) \
	X(glColor3iv) \
	X(glColor3s) \
	X(glColor3sv) \
	X(glColor3ub) \
	X(glColor3ubv) \
	X(glColor3ui) \
	X(glColor3uiv) \
	X(glColor3us) \
	X(glColor3usv) \
	X(glColor4b) \
	X(glColor4bv) \
	X(glColor4d) \
	X(glColor4dv) \
	X(glColor4f) \
	X(glColor4fv) \
	X(glColor4i) \
	X(glColor4iv) \
	X(glColor4s) \
	X(glColor4sv) \
	X(glColor4ub) \
	X(glColor4ubv) \
	X(glColor4ui) \
	X(glColor4uiv) \
	X(glColor4us) \
	X(glColor4usv) \
	X(glColorMask) \
	X(glColorMaterial) \
	X(glColorPointer) \
	X(glCopyPixels) \
	X(glCopyTexImage1D) \
	X(glCopyTexImage2D) \
	X(glCopyTexSubImage1D) \
	X(glCopyTexSubImage2D) \
	X(glCullFace) \
	X(glDeleteLists) \
	X(glDeleteTextures) \
	X(glDepthFunc) \
	X(glDepthMask) \
	X(glDepthRange) \
	X(glDisable) \
	X(glDisableClientState) \
	X(glDrawArrays) \
	X(glDrawBuffer) \
	X(glDrawElements) \
	X(glDrawPixels) \
	X(glEdgeFlag) \
	X(glEdgeFlagPointer) \
	X(glEdgeFlagv) \
	X(glEnable) \
	X(glEnableClientState) \
	X(glEnd) \
	X(glEndList) \
	X(glEvalCoord1d) \
	X(glEvalCoord1dv) \
	X(glEvalCoord1f) \
	X(glEvalCoord1fv) \
	X(glEvalCoord2d) \
	X(glEvalCoord2dv) \
	X(glEvalCoord2f) \
	X(glEvalCoord2fv) \
	X(glEvalMesh1) \
	X(glEvalMesh2) \
	X(glEvalPoint1) \
	X(glEvalPoint2) \
	X(glFeedbackBuffer) \
	X(glFinish) \
	X(glFlush) \
	X(glFogf) \
	X(glFogfv) \
	X(glFogi) \
	X(glFogiv) \
	X(glFrontFace) \
	X(glFrustum) \
	X(glGenLists) \
	X(glGenTextures) \
	X(glGetBooleanv) \
	X(glGetClipPlane) \
	X(glGetDoublev) \
	X(glGetError) \
	X(glGetFloatv) \
	X(glGetIntegerv) \
	X(glGetLightfv) \
	X(glGetLightiv) \
	X(glGetMapdv) \
	X(glGetMapfv) \
	X(glGetMapiv) \
	X(glGetMaterialfv) \
	X(glGetMaterialiv) \
	X(glGetPixelMapfv) \
	X(glGetPixelMapuiv) \
	X(glGetPixelMapusv) \
	X(glGetPointerv) \
	X(glGetPolygonStipple) \
	X(glGetString) \
	X(glGetTexEnvfv) \
	X(glGetTexEnviv) \
	X(glGetTexGendv) \
	X(glGetTexGenfv) \
	X(glGetTexGeniv) \
	X(glGetTexImage) \
	X(glGetTexLevelParameterfv) \
	X(glGetTexLevelParameteriv) \
	X(glGetTexParameterfv) \
	X(glGetTexParameteriv) \
	X(glHint) \
	X(glIndexMask) \
	X(glIndexPointer) \
	X(glIndexd) \
	X(glIndexdv) \
	X(glIndexf) \
	X(glIndexfv) \
	X(glIndexi) \
	X(glIndexiv) \
	X(glIndexs) \
	X(glIndexsv) \
	X(glIndexub) \
	X(glIndexubv) \
	X(glInitNames) \
	X(glInterleavedArrays) \
	X(glIsEnabled) \
	X(glIsList) \
	X(glIsTexture) \
	X(glLightModelf) \
	X(glLightModelfv) \
	X(glLightModeli) \
	X(glLightModeliv) \
	X(glLightf) \
	X(glLightfv) \
	X(glLighti) \
	X(glLightiv) \
	X(glLineStipple) \
	X(glLineWidth) \
	X(glListBase) \
	X(glLoadIdentity) \
	X(glLoadMatrixd) \
	X(glLoadMatrixf) \
	X(glLoadName) \
	X(glLogicOp) \
	X(glMap1d) \
	X(glMap1f) \
	X(glMap2d) \
	X(glMap2f) \
	X(glMapGrid1d) \
	X(glMapGrid1f) \
	X(glMapGrid2d) \
	X(glMapGrid2f) \
	X(glMaterialf) \
	X(glMaterialfv) \
	X(glMateriali) \
	X(glMaterialiv) \
	X(glMatrixMode) \
	X(glMultMatrixd) \
	X(glMultMatrixf) \
	X(glNewList) \
	X(glNormal3b) \
	X(glNormal3bv) \
	X(glNormal3d) \
	X(glNormal3dv) \
	X(glNormal3f) \
	X(glNormal3fv) \
	X(glNormal3i) \
	X(glNormal3iv) \
	X(glNormal3s) \
	X(glNormal3sv) \
	X(glNormalPointer) \
	X(glOrtho) \
	X(glPassThrough) \
	X(glPixelMapfv) \
	X(glPixelMapuiv) \
	X(glPixelMapusv) \
	X(glPixelStoref) \
	X(glPixelStorei) \
	X(glPixelTransferf) \
	X(glPixelTransferi) \
	X(glPixelZoom) \
	X(glPointSize) \
	X(glPolygonMode) \
	X(glPolygonOffset) \
	X(glPolygonStipple) \
	X(glPopAttrib) \
	X(glPopClientAttrib) \
	X(glPopMatrix) \
	X(glPopName) \
	X(glPrioritizeTextures) \
	X(glPushAttrib) \
	X(glPushClientAttrib) \
	X(glPushMatrix) \
	X(glPushName) \
	X(glRasterPos2d) \
	X(glRasterPos2dv) \
	X(glRasterPos2f) \
	X(glRasterPos2fv) \
	X(glRasterPos2i) \
	X(glRasterPos2iv) \
	X(glRasterPos2s) \
	X(glRasterPos2sv) \
	X(glRasterPos3d) \
	X(glRasterPos3dv) \
	X(glRasterPos3f) \
	X(glRasterPos3fv) \
	X(glRasterPos3i) \
	X(glRasterPos3iv) \
	X(glRasterPos3s) \
	X(glRasterPos3sv) \
	X(glRasterPos4d) \
	X(glRasterPos4dv) \
	X(glRasterPos4f) \
	X(glRasterPos4fv) \
	X(glRasterPos4i) \
	X(glRasterPos4iv) \
	X(glRasterPos4s) \
	X(glRasterPos4sv) \
	X(glReadBuffer) \
	X(glReadPixels) \
	X(glRectd) \
	X(glRectdv) \
	X(glRectf) \
	X(glRectfv) \
	X(glRecti) \
	X(glRectiv) \
	X(glRects) \
	X(glRectsv) \
	X(glRenderMode) \
	X(glRotated) \
	X(glRotatef) \
	X(glScaled) \
	X(glScalef) \
	X(glScissor) \
	X(glSelectBuffer) \
	X(glShadeModel) \
	X(glStencilFunc) \
	X(glStencilMask) \
	X(glStencilOp) \
	X(glTexCoord1d) \
	X(glTexCoord1dv) \
	X(glTexCoord1f) \
	X(glTexCoord1fv) \
	X(glTexCoord1i) \
	X(glTexCoord1iv) \
	X(glTexCoord1s) \
	X(glTexCoord1sv) \
	X(glTexCoord2d) \
	X(glTexCoord2dv) \
	X(glTexCoord2f) \
	X(glTexCoord2fv) \
	X(glTexCoord2i) \
	X(glTexCoord2iv) \
	X(glTexCoord2s) \
	X(glTexCoord2sv) \
	X(glTexCoord3d) \
	X(glTexCoord3dv) \
	X(glTexCoord3f) \
	X(glTexCoord3fv) \
	X(glTexCoord3i) \
	X(glTexCoord3iv) \
	X(glTexCoord3s) \
	X(glTexCoord3sv) \
	X(glTexCoord4d) \
	X(glTexCoord4dv) \
	X(glTexCoord4f) \
	X(glTexCoord4fv) \
	X(glTexCoord4i) \
	X(glTexCoord4iv) \
	X(glTexCoord4s) \
	X(glTexCoord4sv) \
	X(glTexCoordPointer) \
	X(glTexEnvf) \
	X(glTexEnvfv) \
	X(glTexEnvi) \
	X(glTexEnviv) \
	X(glTexGend) \
	X(glTexGendv) \
	X(glTexGenf) \
	X(glTexGenfv) \
	X(glTexGeni) \
	X(glTexGeniv) \
	X(glTexImage1D) \
	X(glTexImage2D) \
	X(glTexParameterf) \
	X(glTexParameterfv) \
	X(glTexParameteri) \
	X(glTexParameteriv) \
	X(glTexSubImage1D) \
	X(glTexSubImage2D) \
	X(glTranslated) \
	X(glTranslatef) \
	X(glVertex2d) \
	X(glVertex2dv) \
	X(glVertex2f) \
	X(glVertex2fv) \
	X(glVertex2i) \
	X(glVertex2iv) \
	X(glVertex2s) \
	X(glVertex2sv) \
	X(glVertex3d) \
	X(glVertex3dv) \
	X(glVertex3f) \
	X(glVertex3fv) \
	X(glVertex3i) \
	X(glVertex3iv) \
	X(glVertex3s) \
	X(glVertex3sv) \
	X(glVertex4d) \
	X(glVertex4dv) \
	X(glVertex4f) \
	X(glVertex4fv) \
	X(glVertex4i) \
	X(glVertex4iv) \
	X(glVertex4s) \
	X(glVertex4sv) \
	X(glVertexPointer) \
	X(glViewport) \
	X(glBlendEquation)

// Extension and later-version functions: each stays null while its extension is absent,
// and is called only under its glConfig flag.
#define NORV_QGL_EXTENSIONS(X) \
	X(glMultiTexCoord2fARB, PFNGLMULTITEXCOORD2FARBPROC) \
	X(glMultiTexCoord2fvARB, PFNGLMULTITEXCOORD2FVARBPROC) \
	X(glActiveTextureARB, PFNGLACTIVETEXTUREARBPROC) \
	X(glClientActiveTextureARB, PFNGLCLIENTACTIVETEXTUREARBPROC) \
	X(glCompressedTexImage2DARB, PFNGLCOMPRESSEDTEXIMAGE2DARBPROC) \
	X(glGetCompressedTexImageARB, PFNGLGETCOMPRESSEDTEXIMAGEARBPROC) \
	X(glColorTableEXT, PFNGLCOLORTABLEEXTPROC) \
	X(glTexImage3D, PFNGLTEXIMAGE3DPROC) \
	X(glActiveStencilFaceEXT, PFNGLACTIVESTENCILFACEEXTPROC) \
	X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC) \
	X(glBindBufferARB, PFNGLBINDBUFFERARBPROC) \
	X(glDeleteBuffersARB, PFNGLDELETEBUFFERSARBPROC) \
	X(glGenBuffersARB, PFNGLGENBUFFERSARBPROC) \
	X(glIsBufferARB, PFNGLISBUFFERARBPROC) \
	X(glBufferDataARB, PFNGLBUFFERDATAARBPROC) \
	X(glBufferSubDataARB, PFNGLBUFFERSUBDATAARBPROC) \
	X(glGetBufferSubDataARB, PFNGLGETBUFFERSUBDATAARBPROC) \
	X(glMapBufferARB, PFNGLMAPBUFFERARBPROC) \
	X(glUnmapBufferARB, PFNGLUNMAPBUFFERARBPROC) \
	X(glGetBufferParameterivARB, PFNGLGETBUFFERPARAMETERIVARBPROC) \
	X(glGetBufferPointervARB, PFNGLGETBUFFERPOINTERVARBPROC) \
	X(glVertexAttribPointerARB, PFNGLVERTEXATTRIBPOINTERARBPROC) \
	X(glEnableVertexAttribArrayARB, PFNGLENABLEVERTEXATTRIBARRAYARBPROC) \
	X(glDisableVertexAttribArrayARB, PFNGLDISABLEVERTEXATTRIBARRAYARBPROC) \
	X(glProgramStringARB, PFNGLPROGRAMSTRINGARBPROC) \
	X(glBindProgramARB, PFNGLBINDPROGRAMARBPROC) \
	X(glGenProgramsARB, PFNGLGENPROGRAMSARBPROC) \
	X(glProgramEnvParameter4fvARB, PFNGLPROGRAMENVPARAMETER4FVARBPROC) \
	X(glProgramLocalParameter4fvARB, PFNGLPROGRAMLOCALPARAMETER4FVARBPROC) \
	X(glDepthBoundsEXT, PFNGLDEPTHBOUNDSEXTPROC) \
	X(glDebugMessageCallbackARB, PFNGLDEBUGMESSAGECALLBACKARBPROC)

// For glBegin this expands to extern decltype(&::glBegin) qglBegin; so the pointer takes its whole
// signature, calling convention included, from the header's prototype. The operand of decltype is
// never evaluated, so naming the real function here creates no reference for the linker to
// resolve. The leading :: picks the global function whatever scope surrounds it. A core entry
// therefore needs a prototype visible through the included headers, and a misspelt name fails to
// compile. The extern only declares: the definition in qgl.cpp must use the same decltype form, or
// the two declarations conflict.
#define NORV_QGL_DECLARE_CORE(name) extern decltype(&::name) q##name;
// Extension entries spell out their pointer type because glext.h always supplies the PFN typedefs
// but declares the matching prototypes only when GL_GLEXT_PROTOTYPES is defined, so decltype could
// not be relied on. X(glTexImage3D, PFNGLTEXIMAGE3DPROC) becomes extern PFNGLTEXIMAGE3DPROC
// qglTexImage3D; here. The pairing of name and type is made by hand: the fetch casts whatever
// address it gets to the listed type, so a typedef belonging to another function would still
// compile and then call with the wrong arguments. Check both halves when adding an entry.
#define NORV_QGL_DECLARE_EXTENSION(name, type) extern type q##name;
// The two expansions declare 337 core and 31 extension pointers. To add an extension, one new list
// entry is enough, since qgl.cpp walks the same list to define, fetch and clear it. A new core
// entry also needs QGL_NUM_CORE_FUNCTIONS raised, because a static_assert in qgl.cpp counts the
// list by expanding each entry to +1 and compares the sum with that constant. It also makes the
// function mandatory, as QGL_FetchCore fails on any null. Every entry but a list's last needs its
// trailing backslash, or the macro ends early.
NORV_QGL_CORE(NORV_QGL_DECLARE_CORE)
NORV_QGL_EXTENSIONS(NORV_QGL_DECLARE_EXTENSION)
#undef NORV_QGL_DECLARE_CORE
#undef NORV_QGL_DECLARE_EXTENSION

const int QGL_NUM_CORE_FUNCTIONS = 337;

// Where entry points come from: the window layer's lookup, or a fake in tests.
typedef void (*qglProc_t)();
// Receives the plain OpenGL name, such as "glAccum" without the q, and returns its address, or
// null when it has none. The generic function type is only a carrier: Fetch casts it to the
// pointer's real type before anything calls it. If a source lacks just glAlphaFunc, QGL_FetchCore
// sets qglAccum, stores null in qglAlphaFunc, returns "glAlphaFunc" and leaves the other 335
// pointers as they were. For extensions the source is asked only after the name matches the list.
// No context argument is passed, so a fake that needs state must keep it outside the function.
typedef qglProc_t (*qglPointerSource_t)(const char *name);

// Fetches the 337 core functions in their order; returns the name of the first one the
// source cannot supply (the pointers fetched before it are set), or null when all are.
const char *QGL_FetchCore(qglPointerSource_t source);
// One extension pointer by OpenGL name; false for a name not in the extension list.
bool QGL_FetchExtension(qglPointerSource_t source, const char *name);
// Nulls every pointer, core and extension.
void QGL_Clear();

#endif
