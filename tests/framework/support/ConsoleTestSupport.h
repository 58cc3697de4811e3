#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_CONSOLETESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_CONSOLETESTSUPPORT_H

// What the console and edit-field tests put in place of the renderer, the declarations and
// the platform's clipboard: a render system that records each 2D call as one line of text
// and a clipboard in memory; materials come from the real declaration manager, which
// makes a default material for any name.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "framework/EditField.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "zxlib/Str.h"
#include "zxlib/math/Vector.h"

// One line per call: the operation, its numbers (floats as %g) and texts; materials by name,
// characters as the character when printable, colours as four numbers.
class zxRecordingRenderSystem : public zxRenderSystem {
public:
	std::vector<std::string> calls;

	bool IsOpenGLRunning() const override { return true; }
	void SetColor(const zxVec4 &c) override { Add(zxStr::Format("SetColor %g %g %g %g", c.x, c.y, c.z, c.w)); }
	void SetColor4(float r, float g, float b, float a) override {
		Add(zxStr::Format("SetColor4 %g %g %g %g", r, g, b, a));
	}
	void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
						const zxMaterial *m) override {
		Add(zxStr::Format("DrawStretchPic %g %g %g %g %g %g %g %g %s", x, y, w, h, s1, t1, s2, t2, Name(m)));
	}
	void DrawSmallChar(int x, int y, int ch, const zxMaterial *m) override {
		if (ch > ' ' && ch < 127) {
			Add(zxStr::Format("DrawSmallChar %d %d %c %s", x, y, ch, Name(m)));
		} else {
			Add(zxStr::Format("DrawSmallChar %d %d #%d %s", x, y, ch, Name(m)));
		}
	}
	void DrawSmallStringExt(int x, int y, const char *s, const zxVec4 &c, bool force, bool shadow, int maxChars,
							const zxMaterial *m) override {
		Add(zxStr::Format("DrawSmallStringExt %d %d [%s] %g %g %g %g %d %d %d %s", x, y, s, c.x, c.y, c.z, c.w,
						  force, shadow, maxChars, Name(m)));
	}
	void DrawBigStringExt(int x, int y, const char *s, const zxVec4 &c, bool force, bool shadow, int maxChars,
						  const zxMaterial *m) override {
		Add(zxStr::Format("DrawBigStringExt %d %d [%s] %g %g %g %g %d %d %d %s", x, y, s, c.x, c.y, c.z, c.w,
						  force, shadow, maxChars, Name(m)));
	}

	// The calls that start with the prefix.
	std::vector<std::string> With(const std::string &prefix) const {
		std::vector<std::string> out;
		for (const std::string &c : calls) {
			if (c.compare(0, prefix.size(), prefix) == 0) {
				out.push_back(c);
			}
		}
		return out;
	}
	bool Has(const std::string &call) const {
		for (const std::string &c : calls) {
			if (c == call) {
				return true;
			}
		}
		return false;
	}

private:
	static const char *Name(const zxMaterial *m) { return m ? m->GetName() : "(null)"; }
	void Add(const zxStr &s) { calls.push_back(s.c_str()); }
};

class zxMemoryClipboard : public zxClipboard {
public:
	std::string text;
	bool holdsText = false;
	int gets = 0;
	int sets = 0;

	void Hold(const std::string &t) {
		text = t;
		holdsText = true;
	}
	char *Get() override {
		gets++;
		return holdsText ? strdup(text.c_str()) : nullptr;
	}
	void Free(char *t) override { free(t); }
	void Set(const char *t) override {
		sets++;
		Hold(t);
	}
};

#endif
