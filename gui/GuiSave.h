#ifndef NORV_GUI_GUISAVE_H
#define NORV_GUI_GUISAVE_H

// What the GUI's saved-game records share: little-endian values without padding, strings
// as a signed 32-bit length and their bytes, and a reader that remembers a short read, so
// that a record ending early stops the load instead of leaving fields half filled.

#include <cstdint>
#include <cstring>

#include "framework/File.h"
#include "zxlib/Str.h"

// The first saved-game versions with the window's hideCursor and with the anchors.
const int GUI_SAVE_VERSION_HIDECURSOR = 17;
const int GUI_SAVE_VERSION_ANCHORS = 18;

// The session's saved-game version; the newest without a session.
int GUI_SaveGameVersion();

// A stored length the file can hold: not negative, at most FS_MAX_READ_STRING and, when
// the file knows its length, at most the bytes left.
inline bool GUI_SavedLengthFits(zxFile *f, long long len) {
	if (len < 0 || len > FS_MAX_READ_STRING) {
		return false;
	}
	const int length = f->Length();
	return length <= 0 || len <= length - f->Tell();
}

// A count of records of at least minBytes each that the file can hold.
inline bool GUI_SavedCountFits(zxFile *f, int count, int minBytes) {
	if (count < 0) {
		return false;
	}
	const int length = f->Length();
	return length <= 0 ? count <= FS_MAX_READ_STRING : static_cast<long long>(count) * minBytes <= length - f->Tell();
}

inline void GUI_WriteSavedString(zxFile *f, const char *s, int len) {
	f->WriteInt(len);
	if (len > 0) {
		f->Write(s, len);
	}
}

// The length read (-1 for one the file cannot hold, with the warning and nothing more
// read); s holds the bytes of a positive length and is left alone otherwise. ok is cleared
// when the file ends early.
int GUI_ReadSavedString(zxFile *f, zxStr &s, bool &ok);

// A stored string as a text: empty for a length of 0 or less and for a refused one. False
// when the file ends early.
inline bool GUI_ReadSavedText(zxFile *f, zxStr &s) {
	bool ok = true;
	if (GUI_ReadSavedString(f, s, ok) <= 0) {
		s.Clear();
	}
	return ok;
}

// Fixed-size fields gathered in one buffer and handed to the file at once: a record is
// hundreds of small values, and each through the file's virtual calls costs more.
class zxSaveOut {
public:
	explicit zxSaveOut(zxFile *f) : f(f) {}
	~zxSaveOut() { Flush(); }
	zxSaveOut(const zxSaveOut &) = delete;
	zxSaveOut &operator=(const zxSaveOut &) = delete;
	template<class T>
	void Put(const T &v) {
		if (used + sizeof(T) > sizeof(buffer)) {
			Flush();
		}
		memcpy(buffer + used, &v, sizeof(T));
		used += sizeof(T);
	}
	void Floats(const float *v, int n) {
		for (int i = 0; i < n; i++) {
			Put(v[i]);
		}
	}
	void Flush() {
		if (used > 0) {
			f->Write(buffer, static_cast<int>(used));
			used = 0;
		}
	}
	zxFile *File() {
		Flush();
		return f;
	}

private:
	zxFile *f;
	size_t used = 0;
	unsigned char buffer[256];
};

// Reads a block of fixed-size fields at once and hands them out in order; a short read
// leaves zeros and clears ok.
class zxSaveIn {
public:
	zxSaveIn(zxFile *f, int size) : ok(size <= static_cast<int>(sizeof(buffer))) {
		if (ok) {
			ok = f->Read(buffer, size) == size;
			if (!ok) {
				memset(buffer, 0, sizeof(buffer));
			}
		}
	}
	template<class T>
	T Get() {
		T v;
		memcpy(&v, buffer + at, sizeof(T));
		at += sizeof(T);
		return v;
	}
	bool ok;

private:
	size_t at = 0;
	unsigned char buffer[256] = {};
};

// One fixed-size value; false (value untouched) on a short read.
template<class T>
inline bool GUI_ReadSaved(zxFile *f, T &v) {
	T read;
	if (f->Read(&read, sizeof(T)) != static_cast<int>(sizeof(T))) {
		return false;
	}
	v = read;
	return true;
}

#endif
