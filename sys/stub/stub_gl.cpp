// The dedicated server's OpenGL and window: every entry point exists, does nothing and
// answers a fixed value, so the shared renderer links without libGL and finds no missing
// extension. Out-parameters are left as the caller set them.

#include <GL/gl.h>

#include "sys/GLimp.h"

extern "C" {

// Both arrays are static, so the returned pointer stays valid for the life of the process and a
// caller may keep it. Only GL_EXTENSIONS selects the list; every other name, such as GL_VENDOR or
// GL_VERSION, gets the second array, so the result is never null. The names in the list are
// separated by single spaces, the form in which GL reports them. A name added here also promises
// its functions, which GLimp_ExtensionPointer answers for without looking at the name.
GLAPI const GLubyte *GLAPIENTRY glGetString(GLenum name) {
	static const GLubyte extensions[] =
		"GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_cube_map GL_ARB_texture_env_dot3";
	static const GLubyte empty[] = "";
	return name == GL_EXTENSIONS ? extensions : empty;
}

// Unlike the other glGet calls with an out-parameter, this one writes a result, and it accepts a
// null pointer by returning early.
GLAPI void GLAPIENTRY glGetIntegerv(GLenum pname, GLint *params) {
	if (!params) {
		return;
	}
	// Only the first element is written. GL_MAX_TEXTURE_SIZE gives 1024, 0x84E2 gives 2 and any
	// other name gives 0. A query that has several values in GL, such as GL_VIEWPORT with four,
	// therefore gets 0 in params[0] while params[1] to params[3] keep what the caller had there.
	params[0] = pname == GL_MAX_TEXTURE_SIZE ? 1024 : pname == 0x84E2 ? 2 : 0; // GL_MAX_TEXTURE_UNITS_ARB
}

// The parameter list has to repeat the prototype in gl.h exactly: functions with C linkage cannot
// be overloaded, so a differing list is a compile error and not a second function. GLAPIENTRY must
// stay as well, because it carries the calling convention on platforms that have one for GL.
GLAPI void GLAPIENTRY glAccum(GLenum op, GLfloat value) {}
// State setters like this one record nothing, so a value set here cannot be read back through any
// getter.
GLAPI void GLAPIENTRY glAlphaFunc(GLenum func, GLclampf ref) {}
// Zero is GL_FALSE, which in GL means that at least one texture is not resident. The residences
// array is not filled in to say which one, so a caller must not read it after this answer.
GLAPI GLboolean GLAPIENTRY glAreTexturesResident(GLsizei n, const GLuint *textures, GLboolean *residences) {
	return 0;
}
GLAPI void GLAPIENTRY glArrayElement(GLint i) {}
// No begin/end state is kept. Vertices may arrive without a glBegin, and a missing glEnd has no
// effect on later calls.
GLAPI void GLAPIENTRY glBegin(GLenum mode) {}
// Any number is accepted, including 0 and names that glGenTextures never gave out. The binding is
// not remembered, so asking glGetIntegerv for the bound texture still gives 0.
GLAPI void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {}
// The bitmap is not read, and there is no raster position for xmove and ymove to advance.
GLAPI void GLAPIENTRY glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove, const GLubyte *bitmap) {}
GLAPI void GLAPIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {}
GLAPI void GLAPIENTRY glCallList(GLuint list) {}
// Neither n nor type is checked and the lists array is not followed, so no display list is looked
// up.
GLAPI void GLAPIENTRY glCallLists(GLsizei n, GLenum type, const GLvoid *lists) {}
GLAPI void GLAPIENTRY glClear(GLbitfield mask) {}
GLAPI void GLAPIENTRY glClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {}
GLAPI void GLAPIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {}
GLAPI void GLAPIENTRY glClearDepth(GLclampd depth) {}
GLAPI void GLAPIENTRY glClearIndex(GLfloat c) {}
GLAPI void GLAPIENTRY glClearStencil(GLint s) {}
// The four plane coefficients are not stored, so glGetClipPlane cannot hand them back.
GLAPI void GLAPIENTRY glClipPlane(GLenum plane, const GLdouble *equation) {}
GLAPI void GLAPIENTRY glColor3b(GLbyte red, GLbyte green, GLbyte blue) {}
// The forms ending in v take a pointer but never dereference it, here and in the normal, vertex,
// texture coordinate and raster position families below. The length and lifetime of the array do
// not matter to them.
GLAPI void GLAPIENTRY glColor3bv(const GLbyte *v) {}
GLAPI void GLAPIENTRY glColor3d(GLdouble red, GLdouble green, GLdouble blue) {}
GLAPI void GLAPIENTRY glColor3dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glColor3f(GLfloat red, GLfloat green, GLfloat blue) {}
GLAPI void GLAPIENTRY glColor3fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glColor3i(GLint red, GLint green, GLint blue) {}
GLAPI void GLAPIENTRY glColor3iv(const GLint *v) {}
GLAPI void GLAPIENTRY glColor3s(GLshort red, GLshort green, GLshort blue) {}
GLAPI void GLAPIENTRY glColor3sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glColor3ub(GLubyte red, GLubyte green, GLubyte blue) {}
GLAPI void GLAPIENTRY glColor3ubv(const GLubyte *v) {}
GLAPI void GLAPIENTRY glColor3ui(GLuint red, GLuint green, GLuint blue) {}
GLAPI void GLAPIENTRY glColor3uiv(const GLuint *v) {}
GLAPI void GLAPIENTRY glColor3us(GLushort red, GLushort green, GLushort blue) {}
GLAPI void GLAPIENTRY glColor3usv(const GLushort *v) {}
GLAPI void GLAPIENTRY glColor4b(GLbyte red, GLbyte green, GLbyte blue, GLbyte alpha) {}
GLAPI void GLAPIENTRY glColor4bv(const GLbyte *v) {}
GLAPI void GLAPIENTRY glColor4d(GLdouble red, GLdouble green, GLdouble blue, GLdouble alpha) {}
GLAPI void GLAPIENTRY glColor4dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {}
GLAPI void GLAPIENTRY glColor4fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glColor4i(GLint red, GLint green, GLint blue, GLint alpha) {}
GLAPI void GLAPIENTRY glColor4iv(const GLint *v) {}
GLAPI void GLAPIENTRY glColor4s(GLshort red, GLshort green, GLshort blue, GLshort alpha) {}
GLAPI void GLAPIENTRY glColor4sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {}
GLAPI void GLAPIENTRY glColor4ubv(const GLubyte *v) {}
GLAPI void GLAPIENTRY glColor4ui(GLuint red, GLuint green, GLuint blue, GLuint alpha) {}
GLAPI void GLAPIENTRY glColor4uiv(const GLuint *v) {}
GLAPI void GLAPIENTRY glColor4us(GLushort red, GLushort green, GLushort blue, GLushort alpha) {}
GLAPI void GLAPIENTRY glColor4usv(const GLushort *v) {}
GLAPI void GLAPIENTRY glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {}
GLAPI void GLAPIENTRY glColorMaterial(GLenum face, GLenum mode) {}
// GL reads client arrays at draw time and so needs the memory to live until then. Here the pointer
// is dropped at once and the draw calls never look for it, so the array may be freed right after
// this call.
GLAPI void GLAPIENTRY glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *ptr) {}
GLAPI void GLAPIENTRY glCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {}
GLAPI void GLAPIENTRY glCopyTexImage1D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLint border) {}
// There is no framebuffer to copy from, and no texture level is created or resized.
GLAPI void GLAPIENTRY glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border) {}
GLAPI void GLAPIENTRY glCopyTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLint x, GLint y, GLsizei width) {}
GLAPI void GLAPIENTRY glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height) {}
GLAPI void GLAPIENTRY glCullFace(GLenum mode) {}
GLAPI void GLAPIENTRY glDeleteLists(GLuint list, GLsizei range) {}
// No texture names are registered anywhere, so there is nothing to release. Zeros, repeated names
// and unknown names all pass unnoticed.
GLAPI void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint *textures) {}
GLAPI void GLAPIENTRY glDepthFunc(GLenum func) {}
GLAPI void GLAPIENTRY glDepthMask(GLboolean flag) {}
GLAPI void GLAPIENTRY glDepthRange(GLclampd near_val, GLclampd far_val) {}
GLAPI void GLAPIENTRY glDisable(GLenum cap) {}
GLAPI void GLAPIENTRY glDisableClientState(GLenum cap) {}
// The range from first to first + count is not examined, so a negative or huge count costs no more
// than an empty one.
GLAPI void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {}
GLAPI void GLAPIENTRY glDrawBuffer(GLenum mode) {}
// The indices are not followed, so the cost does not grow with count and an index beyond the
// vertex arrays goes unnoticed.
GLAPI void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices) {}
GLAPI void GLAPIENTRY glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {}
GLAPI void GLAPIENTRY glEdgeFlag(GLboolean flag) {}
GLAPI void GLAPIENTRY glEdgeFlagPointer(GLsizei stride, const GLvoid *ptr) {}
GLAPI void GLAPIENTRY glEdgeFlagv(const GLboolean *flag) {}
// Nothing is switched on: glIsEnabled answers 0 for the same capability straight afterwards. Code
// that saves a capability with glIsEnabled and restores it later will always see it as off.
GLAPI void GLAPIENTRY glEnable(GLenum cap) {}
GLAPI void GLAPIENTRY glEnableClientState(GLenum cap) {}
GLAPI void GLAPIENTRY glEnd(void) {}
// Commands issued since glNewList were not collected, so there is no list to close and glCallList
// has nothing to replay.
GLAPI void GLAPIENTRY glEndList(void) {}
GLAPI void GLAPIENTRY glEvalCoord1d(GLdouble u) {}
GLAPI void GLAPIENTRY glEvalCoord1dv(const GLdouble *u) {}
GLAPI void GLAPIENTRY glEvalCoord1f(GLfloat u) {}
GLAPI void GLAPIENTRY glEvalCoord1fv(const GLfloat *u) {}
GLAPI void GLAPIENTRY glEvalCoord2d(GLdouble u, GLdouble v) {}
GLAPI void GLAPIENTRY glEvalCoord2dv(const GLdouble *u) {}
GLAPI void GLAPIENTRY glEvalCoord2f(GLfloat u, GLfloat v) {}
GLAPI void GLAPIENTRY glEvalCoord2fv(const GLfloat *u) {}
GLAPI void GLAPIENTRY glEvalMesh1(GLenum mode, GLint i1, GLint i2) {}
GLAPI void GLAPIENTRY glEvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) {}
GLAPI void GLAPIENTRY glEvalPoint1(GLint i) {}
GLAPI void GLAPIENTRY glEvalPoint2(GLint i, GLint j) {}
// The buffer is neither kept nor written. This agrees with glRenderMode, which reports that no
// values were stored.
GLAPI void GLAPIENTRY glFeedbackBuffer(GLsizei size, GLenum type, GLfloat *buffer) {}
// With no command queue there is nothing to wait for, so this returns immediately and cannot serve
// as a timing point.
GLAPI void GLAPIENTRY glFinish(void) {}
GLAPI void GLAPIENTRY glFlush(void) {}
GLAPI void GLAPIENTRY glFogf(GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glFogfv(GLenum pname, const GLfloat *params) {}
GLAPI void GLAPIENTRY glFogi(GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glFogiv(GLenum pname, const GLint *params) {}
GLAPI void GLAPIENTRY glFrontFace(GLenum mode) {}
GLAPI void GLAPIENTRY glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val) {}
// In GL a result of 0 means that no block of lists could be reserved, and 0 is never a valid list
// name. Callers get that answer for every range, so a caller that treats 0 as fatal would stop
// here.
GLAPI GLuint GLAPIENTRY glGenLists(GLsizei range) {
	return 0;
}
// No names are written, so the array keeps its earlier contents. Callers that key anything on the
// texture name cannot count on the names being distinct, and should set the array before the call
// if they read it afterwards.
GLAPI void GLAPIENTRY glGenTextures(GLsizei n, GLuint *textures) {}
// In contrast to glGetIntegerv, this has no answer even for common names. A caller must initialise
// its variable first or it will read an indeterminate value.
GLAPI void GLAPIENTRY glGetBooleanv(GLenum pname, GLboolean *params) {}
GLAPI void GLAPIENTRY glGetClipPlane(GLenum plane, GLdouble *equation) {}
GLAPI void GLAPIENTRY glGetDoublev(GLenum pname, GLdouble *params) {}
// Zero is GL_NO_ERROR, so a loop that drains errors until it sees that value ends on its first
// pass. No call in this file can raise an error, whatever its arguments.
GLAPI GLenum GLAPIENTRY glGetError(void) {
	return 0;
}
// A matrix query leaves all sixteen floats as they were, so code that inverts or multiplies the
// result works on the caller's own starting values.
GLAPI void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat *params) {}
GLAPI void GLAPIENTRY glGetLightfv(GLenum light, GLenum pname, GLfloat *params) {}
GLAPI void GLAPIENTRY glGetLightiv(GLenum light, GLenum pname, GLint *params) {}
GLAPI void GLAPIENTRY glGetMapdv(GLenum target, GLenum query, GLdouble *v) {}
GLAPI void GLAPIENTRY glGetMapfv(GLenum target, GLenum query, GLfloat *v) {}
GLAPI void GLAPIENTRY glGetMapiv(GLenum target, GLenum query, GLint *v) {}
GLAPI void GLAPIENTRY glGetMaterialfv(GLenum face, GLenum pname, GLfloat *params) {}
GLAPI void GLAPIENTRY glGetMaterialiv(GLenum face, GLenum pname, GLint *params) {}
GLAPI void GLAPIENTRY glGetPixelMapfv(GLenum map, GLfloat *values) {}
GLAPI void GLAPIENTRY glGetPixelMapuiv(GLenum map, GLuint *values) {}
GLAPI void GLAPIENTRY glGetPixelMapusv(GLenum map, GLushort *values) {}
// The array pointers given to glVertexPointer and its relatives are not kept, so there is none to
// return and the caller's pointer stays unchanged.
GLAPI void GLAPIENTRY glGetPointerv(GLenum pname, GLvoid **params) {}
GLAPI void GLAPIENTRY glGetPolygonStipple(GLubyte *mask) {}
GLAPI void GLAPIENTRY glGetTexEnvfv(GLenum target, GLenum pname, GLfloat *params) {}
GLAPI void GLAPIENTRY glGetTexEnviv(GLenum target, GLenum pname, GLint *params) {}
GLAPI void GLAPIENTRY glGetTexGendv(GLenum coord, GLenum pname, GLdouble *params) {}
GLAPI void GLAPIENTRY glGetTexGenfv(GLenum coord, GLenum pname, GLfloat *params) {}
GLAPI void GLAPIENTRY glGetTexGeniv(GLenum coord, GLenum pname, GLint *params) {}
// No pixels are delivered. A buffer that is to be saved or compared afterwards needs defined
// contents before the call.
GLAPI void GLAPIENTRY glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid *pixels) {}
GLAPI void GLAPIENTRY glGetTexLevelParameterfv(GLenum target, GLint level, GLenum pname, GLfloat *params) {}
// The usual proxy texture test sets up a proxy image and then reads its width here, where 0 means
// refused. That width is not written, so the outcome depends on the value the caller's variable
// held before.
GLAPI void GLAPIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint *params) {}
GLAPI void GLAPIENTRY glGetTexParameterfv(GLenum target, GLenum pname, GLfloat *params) {}
GLAPI void GLAPIENTRY glGetTexParameteriv(GLenum target, GLenum pname, GLint *params) {}
GLAPI void GLAPIENTRY glHint(GLenum target, GLenum mode) {}
GLAPI void GLAPIENTRY glIndexMask(GLuint mask) {}
GLAPI void GLAPIENTRY glIndexPointer(GLenum type, GLsizei stride, const GLvoid *ptr) {}
GLAPI void GLAPIENTRY glIndexd(GLdouble c) {}
GLAPI void GLAPIENTRY glIndexdv(const GLdouble *c) {}
GLAPI void GLAPIENTRY glIndexf(GLfloat c) {}
GLAPI void GLAPIENTRY glIndexfv(const GLfloat *c) {}
GLAPI void GLAPIENTRY glIndexi(GLint c) {}
GLAPI void GLAPIENTRY glIndexiv(const GLint *c) {}
GLAPI void GLAPIENTRY glIndexs(GLshort c) {}
GLAPI void GLAPIENTRY glIndexsv(const GLshort *c) {}
GLAPI void GLAPIENTRY glIndexub(GLubyte c) {}
GLAPI void GLAPIENTRY glIndexubv(const GLubyte *c) {}
GLAPI void GLAPIENTRY glInitNames(void) {}
GLAPI void GLAPIENTRY glInterleavedArrays(GLenum format, GLsizei stride, const GLvoid *pointer) {}
// Zero is GL_FALSE. It is a constant and not a record of glEnable and glDisable, so it does not
// change after either.
GLAPI GLboolean GLAPIENTRY glIsEnabled(GLenum cap) {
	return 0;
}
// This agrees with glGenLists, which never gives out a list.
GLAPI GLboolean GLAPIENTRY glIsList(GLuint list) {
	return 0;
}
// Even a name that was bound or given an image is reported as not being a texture, because neither
// call leaves a trace.
GLAPI GLboolean GLAPIENTRY glIsTexture(GLuint texture) {
	return 0;
}
GLAPI void GLAPIENTRY glLightModelf(GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glLightModelfv(GLenum pname, const GLfloat *params) {}
GLAPI void GLAPIENTRY glLightModeli(GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glLightModeliv(GLenum pname, const GLint *params) {}
GLAPI void GLAPIENTRY glLightf(GLenum light, GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat *params) {}
GLAPI void GLAPIENTRY glLighti(GLenum light, GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glLightiv(GLenum light, GLenum pname, const GLint *params) {}
GLAPI void GLAPIENTRY glLineStipple(GLint factor, GLushort pattern) {}
GLAPI void GLAPIENTRY glLineWidth(GLfloat width) {}
GLAPI void GLAPIENTRY glListBase(GLuint base) {}
// No matrix is held for any mode, so matrix calls may come in any order and glGetFloatv has no
// result of them to report.
GLAPI void GLAPIENTRY glLoadIdentity(void) {}
GLAPI void GLAPIENTRY glLoadMatrixd(const GLdouble *m) {}
GLAPI void GLAPIENTRY glLoadMatrixf(const GLfloat *m) {}
GLAPI void GLAPIENTRY glLoadName(GLuint name) {}
GLAPI void GLAPIENTRY glLogicOp(GLenum opcode) {}
// The control points are not copied and stride and order are not checked. The glEvalCoord and
// glEvalMesh calls therefore have no map to evaluate and produce no vertices.
GLAPI void GLAPIENTRY glMap1d(GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order, const GLdouble *points) {}
GLAPI void GLAPIENTRY glMap1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const GLfloat *points) {}
GLAPI void GLAPIENTRY glMap2d(GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder, GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const GLdouble *points) {}
GLAPI void GLAPIENTRY glMap2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, const GLfloat *points) {}
GLAPI void GLAPIENTRY glMapGrid1d(GLint un, GLdouble u1, GLdouble u2) {}
GLAPI void GLAPIENTRY glMapGrid1f(GLint un, GLfloat u1, GLfloat u2) {}
GLAPI void GLAPIENTRY glMapGrid2d(GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2) {}
GLAPI void GLAPIENTRY glMapGrid2f(GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2) {}
GLAPI void GLAPIENTRY glMaterialf(GLenum face, GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat *params) {}
GLAPI void GLAPIENTRY glMateriali(GLenum face, GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glMaterialiv(GLenum face, GLenum pname, const GLint *params) {}
GLAPI void GLAPIENTRY glMatrixMode(GLenum mode) {}
GLAPI void GLAPIENTRY glMultMatrixd(const GLdouble *m) {}
GLAPI void GLAPIENTRY glMultMatrixf(const GLfloat *m) {}
// List compilation does not start. The commands that follow reach their own empty bodies exactly
// as they would outside a list.
GLAPI void GLAPIENTRY glNewList(GLuint list, GLenum mode) {}
GLAPI void GLAPIENTRY glNormal3b(GLbyte nx, GLbyte ny, GLbyte nz) {}
GLAPI void GLAPIENTRY glNormal3bv(const GLbyte *v) {}
GLAPI void GLAPIENTRY glNormal3d(GLdouble nx, GLdouble ny, GLdouble nz) {}
GLAPI void GLAPIENTRY glNormal3dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz) {}
GLAPI void GLAPIENTRY glNormal3fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glNormal3i(GLint nx, GLint ny, GLint nz) {}
GLAPI void GLAPIENTRY glNormal3iv(const GLint *v) {}
GLAPI void GLAPIENTRY glNormal3s(GLshort nx, GLshort ny, GLshort nz) {}
GLAPI void GLAPIENTRY glNormal3sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glNormalPointer(GLenum type, GLsizei stride, const GLvoid *ptr) {}
GLAPI void GLAPIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val) {}
GLAPI void GLAPIENTRY glPassThrough(GLfloat token) {}
GLAPI void GLAPIENTRY glPixelMapfv(GLenum map, GLsizei mapsize, const GLfloat *values) {}
GLAPI void GLAPIENTRY glPixelMapuiv(GLenum map, GLsizei mapsize, const GLuint *values) {}
GLAPI void GLAPIENTRY glPixelMapusv(GLenum map, GLsizei mapsize, const GLushort *values) {}
// Pack and unpack settings have no effect, as no function here that takes pixels reads or writes
// them.
GLAPI void GLAPIENTRY glPixelStoref(GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glPixelStorei(GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glPixelTransferf(GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glPixelTransferi(GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glPixelZoom(GLfloat xfactor, GLfloat yfactor) {}
GLAPI void GLAPIENTRY glPointSize(GLfloat size) {}
GLAPI void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode) {}
GLAPI void GLAPIENTRY glPolygonOffset(GLfloat factor, GLfloat units) {}
GLAPI void GLAPIENTRY glPolygonStipple(const GLubyte *mask) {}
// There is no attribute stack, so a pop without a push is not an underflow and glGetError stays at
// 0. Unbalanced push and pop pairs in the renderer will not show up on the server.
GLAPI void GLAPIENTRY glPopAttrib(void) {}
GLAPI void GLAPIENTRY glPopClientAttrib(void) {}
GLAPI void GLAPIENTRY glPopMatrix(void) {}
GLAPI void GLAPIENTRY glPopName(void) {}
GLAPI void GLAPIENTRY glPrioritizeTextures(GLsizei n, const GLuint *textures, const GLclampf *priorities) {}
GLAPI void GLAPIENTRY glPushAttrib(GLbitfield mask) {}
GLAPI void GLAPIENTRY glPushClientAttrib(GLbitfield mask) {}
// Depth is not counted either, so nesting beyond the limit of a real matrix stack is not reported.
GLAPI void GLAPIENTRY glPushMatrix(void) {}
GLAPI void GLAPIENTRY glPushName(GLuint name) {}
GLAPI void GLAPIENTRY glRasterPos2d(GLdouble x, GLdouble y) {}
GLAPI void GLAPIENTRY glRasterPos2dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glRasterPos2f(GLfloat x, GLfloat y) {}
GLAPI void GLAPIENTRY glRasterPos2fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glRasterPos2i(GLint x, GLint y) {}
GLAPI void GLAPIENTRY glRasterPos2iv(const GLint *v) {}
GLAPI void GLAPIENTRY glRasterPos2s(GLshort x, GLshort y) {}
GLAPI void GLAPIENTRY glRasterPos2sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glRasterPos3d(GLdouble x, GLdouble y, GLdouble z) {}
GLAPI void GLAPIENTRY glRasterPos3dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glRasterPos3f(GLfloat x, GLfloat y, GLfloat z) {}
GLAPI void GLAPIENTRY glRasterPos3fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glRasterPos3i(GLint x, GLint y, GLint z) {}
GLAPI void GLAPIENTRY glRasterPos3iv(const GLint *v) {}
GLAPI void GLAPIENTRY glRasterPos3s(GLshort x, GLshort y, GLshort z) {}
GLAPI void GLAPIENTRY glRasterPos3sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glRasterPos4d(GLdouble x, GLdouble y, GLdouble z, GLdouble w) {}
GLAPI void GLAPIENTRY glRasterPos4dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glRasterPos4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {}
GLAPI void GLAPIENTRY glRasterPos4fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glRasterPos4i(GLint x, GLint y, GLint z, GLint w) {}
GLAPI void GLAPIENTRY glRasterPos4iv(const GLint *v) {}
GLAPI void GLAPIENTRY glRasterPos4s(GLshort x, GLshort y, GLshort z, GLshort w) {}
GLAPI void GLAPIENTRY glRasterPos4sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glReadBuffer(GLenum mode) {}
// The destination is left alone, so a screenshot taken through this call consists of whatever the
// buffer held before. It has to be allocated and filled by the caller if it is read later.
GLAPI void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid *pixels) {}
GLAPI void GLAPIENTRY glRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {}
GLAPI void GLAPIENTRY glRectdv(const GLdouble *v1, const GLdouble *v2) {}
GLAPI void GLAPIENTRY glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) {}
GLAPI void GLAPIENTRY glRectfv(const GLfloat *v1, const GLfloat *v2) {}
GLAPI void GLAPIENTRY glRecti(GLint x1, GLint y1, GLint x2, GLint y2) {}
GLAPI void GLAPIENTRY glRectiv(const GLint *v1, const GLint *v2) {}
GLAPI void GLAPIENTRY glRects(GLshort x1, GLshort y1, GLshort x2, GLshort y2) {}
GLAPI void GLAPIENTRY glRectsv(const GLshort *v1, const GLshort *v2) {}
// In GL the result is the number of hit records or feedback values gathered in the mode being
// left. Zero means none, which matches the buffers of glSelectBuffer and glFeedbackBuffer staying
// unwritten.
GLAPI GLint GLAPIENTRY glRenderMode(GLenum mode) {
	return 0;
}
GLAPI void GLAPIENTRY glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {}
GLAPI void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {}
GLAPI void GLAPIENTRY glScaled(GLdouble x, GLdouble y, GLdouble z) {}
GLAPI void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) {}
GLAPI void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {}
// The address is not remembered, so the buffer need not outlive the call.
GLAPI void GLAPIENTRY glSelectBuffer(GLsizei size, GLuint *buffer) {}
GLAPI void GLAPIENTRY glShadeModel(GLenum mode) {}
GLAPI void GLAPIENTRY glStencilFunc(GLenum func, GLint ref, GLuint mask) {}
GLAPI void GLAPIENTRY glStencilMask(GLuint mask) {}
GLAPI void GLAPIENTRY glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {}
GLAPI void GLAPIENTRY glTexCoord1d(GLdouble s) {}
GLAPI void GLAPIENTRY glTexCoord1dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glTexCoord1f(GLfloat s) {}
GLAPI void GLAPIENTRY glTexCoord1fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glTexCoord1i(GLint s) {}
GLAPI void GLAPIENTRY glTexCoord1iv(const GLint *v) {}
GLAPI void GLAPIENTRY glTexCoord1s(GLshort s) {}
GLAPI void GLAPIENTRY glTexCoord1sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glTexCoord2d(GLdouble s, GLdouble t) {}
GLAPI void GLAPIENTRY glTexCoord2dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {}
GLAPI void GLAPIENTRY glTexCoord2fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glTexCoord2i(GLint s, GLint t) {}
GLAPI void GLAPIENTRY glTexCoord2iv(const GLint *v) {}
GLAPI void GLAPIENTRY glTexCoord2s(GLshort s, GLshort t) {}
GLAPI void GLAPIENTRY glTexCoord2sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glTexCoord3d(GLdouble s, GLdouble t, GLdouble r) {}
GLAPI void GLAPIENTRY glTexCoord3dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glTexCoord3f(GLfloat s, GLfloat t, GLfloat r) {}
GLAPI void GLAPIENTRY glTexCoord3fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glTexCoord3i(GLint s, GLint t, GLint r) {}
GLAPI void GLAPIENTRY glTexCoord3iv(const GLint *v) {}
GLAPI void GLAPIENTRY glTexCoord3s(GLshort s, GLshort t, GLshort r) {}
GLAPI void GLAPIENTRY glTexCoord3sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glTexCoord4d(GLdouble s, GLdouble t, GLdouble r, GLdouble q) {}
GLAPI void GLAPIENTRY glTexCoord4dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glTexCoord4f(GLfloat s, GLfloat t, GLfloat r, GLfloat q) {}
GLAPI void GLAPIENTRY glTexCoord4fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glTexCoord4i(GLint s, GLint t, GLint r, GLint q) {}
GLAPI void GLAPIENTRY glTexCoord4iv(const GLint *v) {}
GLAPI void GLAPIENTRY glTexCoord4s(GLshort s, GLshort t, GLshort r, GLshort q) {}
GLAPI void GLAPIENTRY glTexCoord4sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *ptr) {}
GLAPI void GLAPIENTRY glTexEnvf(GLenum target, GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glTexEnvfv(GLenum target, GLenum pname, const GLfloat *params) {}
GLAPI void GLAPIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glTexEnviv(GLenum target, GLenum pname, const GLint *params) {}
GLAPI void GLAPIENTRY glTexGend(GLenum coord, GLenum pname, GLdouble param) {}
GLAPI void GLAPIENTRY glTexGendv(GLenum coord, GLenum pname, const GLdouble *params) {}
GLAPI void GLAPIENTRY glTexGenf(GLenum coord, GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glTexGenfv(GLenum coord, GLenum pname, const GLfloat *params) {}
GLAPI void GLAPIENTRY glTexGeni(GLenum coord, GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glTexGeniv(GLenum coord, GLenum pname, const GLint *params) {}
GLAPI void GLAPIENTRY glTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format, GLenum type, const GLvoid *pixels) {}
// The image is neither read nor copied, and the size is not held against the limit that
// glGetIntegerv reports: a width of 2048 passes without an error although the answer there is
// 1024. A null pixels pointer, which in GL reserves a level without filling it, is treated like
// any other.
GLAPI void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid *pixels) {}
GLAPI void GLAPIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param) {}
GLAPI void GLAPIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat *params) {}
GLAPI void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {}
GLAPI void GLAPIENTRY glTexParameteriv(GLenum target, GLenum pname, const GLint *params) {}
GLAPI void GLAPIENTRY glTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLsizei width, GLenum format, GLenum type, const GLvoid *pixels) {}
// The offsets are not compared with the size of an existing level, so updating a texture that
// never had an image is accepted too.
GLAPI void GLAPIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {}
GLAPI void GLAPIENTRY glTranslated(GLdouble x, GLdouble y, GLdouble z) {}
GLAPI void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {}
GLAPI void GLAPIENTRY glVertex2d(GLdouble x, GLdouble y) {}
GLAPI void GLAPIENTRY glVertex2dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) {}
GLAPI void GLAPIENTRY glVertex2fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glVertex2i(GLint x, GLint y) {}
GLAPI void GLAPIENTRY glVertex2iv(const GLint *v) {}
GLAPI void GLAPIENTRY glVertex2s(GLshort x, GLshort y) {}
GLAPI void GLAPIENTRY glVertex2sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glVertex3d(GLdouble x, GLdouble y, GLdouble z) {}
GLAPI void GLAPIENTRY glVertex3dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {}
GLAPI void GLAPIENTRY glVertex3fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glVertex3i(GLint x, GLint y, GLint z) {}
GLAPI void GLAPIENTRY glVertex3iv(const GLint *v) {}
GLAPI void GLAPIENTRY glVertex3s(GLshort x, GLshort y, GLshort z) {}
GLAPI void GLAPIENTRY glVertex3sv(const GLshort *v) {}
GLAPI void GLAPIENTRY glVertex4d(GLdouble x, GLdouble y, GLdouble z, GLdouble w) {}
GLAPI void GLAPIENTRY glVertex4dv(const GLdouble *v) {}
GLAPI void GLAPIENTRY glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {}
GLAPI void GLAPIENTRY glVertex4fv(const GLfloat *v) {}
GLAPI void GLAPIENTRY glVertex4i(GLint x, GLint y, GLint z, GLint w) {}
GLAPI void GLAPIENTRY glVertex4iv(const GLint *v) {}
GLAPI void GLAPIENTRY glVertex4s(GLshort x, GLshort y, GLshort z, GLshort w) {}
GLAPI void GLAPIENTRY glVertex4sv(const GLshort *v) {}
// As with glColorPointer, no reference to the caller's memory remains after the return.
GLAPI void GLAPIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *ptr) {}
// The rectangle is not stored, so a later GL_VIEWPORT query does not return it.
GLAPI void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {}
// This function came into GL after version 1.1. Where gl.h stops at 1.1 there is no prototype to
// check this definition against, and the surrounding extern "C" alone gives it the unmangled name.
GLAPI void GLAPIENTRY glBlendEquation(GLenum mode) {}

} // extern "C"

// Serves as the address of every extension function. It is returned without a cast, so its
// signature has to stay convertible to GLExtension_t.
void StubFunction() {
}

// Reports success without reading parms, so start-up code that tests the result carries on. The
// requested mode is not remembered for GLimp_GetCurState.
bool GLimp_Init(glimpParms_t parms) {
	return true;
}

// Any mode is accepted, whether or not it comes from initialisation, and none is applied.
bool GLimp_SetScreenParms(glimpParms_t parms, bool fromInit) {
	return true;
}

glimpParms_t GLimp_GetCurState(bool checkConsistency) {
	// The empty braces matter: without them, members of plain types would be indeterminate and the
	// copy returned to the caller would carry garbage. The result does not reflect what was passed
	// to GLimp_Init or GLimp_SetScreenParms, and checkConsistency has no window to check against.
	glimpParms_t parms = {};
	return parms;
}

// GLimp_Init acquires nothing, so this may run without it, after it or more than once.
void GLimp_Shutdown() {
}

// Returns without waiting for a display refresh, so it does not pace the caller. A loop that
// relied on the swap to limit its rate would run unthrottled.
void GLimp_SwapBuffers() {
}

// The three ramps are not read or kept, so their length does not matter and they may be temporary.
void GLimp_SetGamma(unsigned short *red, unsigned short *green, unsigned short *blue) {
}

// No earlier ramp was saved by GLimp_SetGamma, so there is nothing to put back.
void GLimp_ResetGamma() {
}

// No context exists to be bound to a thread, so this and GLimp_DeactivateContext need not be
// paired and may be called from any thread.
void GLimp_ActivateContext() {
}

void GLimp_DeactivateContext() {
}

GLExtension_t GLimp_ExtensionPointer(const char *name) {
	// Never null, whatever the name, so a caller that takes null as a missing function finds each
	// one present. All names share one address, which means that pointers to two different
	// extension functions compare equal.
	return StubFunction;
}

// No window holds the mouse or keyboard, so no combination of flags changes anything.
void GLimp_GrabInput(int flags) {
}

// Answers false for every interval, in contrast to GLimp_Init and GLimp_SetScreenParms, which
// answer true. GLimp_SwapBuffers behaves the same whatever was asked for.
bool GLimp_SetSwapInterval(int swapInterval) {
	return false;
}

// False for both values of the argument, since there is no window whose style could change.
bool GLimp_SetWindowResizable(bool enableResizable) {
	return false;
}

// There is no window to measure, so any size the renderer already holds stays as it is.
void GLimp_UpdateWindowSize() {
}
