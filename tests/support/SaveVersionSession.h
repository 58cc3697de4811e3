#ifndef NORV_TESTS_SUPPORT_SAVEVERSIONSESSION_H
#define NORV_TESTS_SUPPORT_SAVEVERSIONSESSION_H

// The session as a saved game's reader meets it: a save-game version a test can set (the
// newest, 18, unless it does). Installed for its lifetime: session points here and is put
// back after.

#include "framework/Session.h"

class zxSaveVersionSession : public zxSession {
public:
	zxSaveVersionSession() : saved(session) { session = this; }
	~zxSaveVersionSession() override { session = saved; }
	zxSaveVersionSession(const zxSaveVersionSession &) = delete;
	zxSaveVersionSession &operator=(const zxSaveVersionSession &) = delete;

	int GetSaveGameVersion() override { return saveGameVersion; }

	int saveGameVersion = 18;

private:
	zxSession *saved;
};

#endif
