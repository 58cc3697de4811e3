#ifndef NORV_TESTS_SUPPORT_SESSIONDOUBLE_H
#define NORV_TESTS_SUPPORT_SESSIONDOUBLE_H

// The session as the sound system meets it: a save-game version a test can set (the newest,
// 18, unless it does) and the subtitle calls recorded in order, each as
// "show subtitles: A | B | C" or "hide subtitles". Installed for its lifetime: session and
// the sound system's subtitle outlet point here, and are put back after.

#include <string>
#include <vector>

#include "sound/SoundLocal.h"
#include "tests/support/SaveVersionSession.h"

class zxSessionDouble : public zxSaveVersionSession {
public:
	zxSessionDouble() : savedShow(Snd_ShowSubtitle), savedHide(Snd_HideSubtitle) {
		current = this;
		Snd_ShowSubtitle = Show;
		Snd_HideSubtitle = Hide;
	}
	~zxSessionDouble() override {
		current = nullptr;
		Snd_ShowSubtitle = savedShow;
		Snd_HideSubtitle = savedHide;
	}
	zxSessionDouble(const zxSessionDouble &) = delete;
	zxSessionDouble &operator=(const zxSessionDouble &) = delete;

	// The calls since the last look, which empties the record.
	std::vector<std::string> TakeCalls() {
		std::vector<std::string> taken;
		taken.swap(calls);
		return taken;
	}

	std::vector<std::string> calls;

private:
	static void Show(const zxList<zxStr> &lines) {
		std::string call = "show subtitles: ";
		for (int i = 0; i < lines.Num(); i++) {
			call += (i ? " | " : "") + std::string(lines[i].c_str());
		}
		current->calls.push_back(call);
	}
	static void Hide() { current->calls.push_back("hide subtitles"); }

	static inline zxSessionDouble *current = nullptr;
	void (*savedShow)(const zxList<zxStr> &);
	void (*savedHide)();
};

#endif
