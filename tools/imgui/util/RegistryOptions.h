#ifndef NORV_TOOLS_IMGUI_UTIL_REGISTRYOPTIONS_H
#define NORV_TOOLS_IMGUI_UTIL_REGISTRYOPTIONS_H

// One group of an editor's per-user settings: string options and a short list of recently
// used files, kept in a text file of the group's name under the save path.

#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Vector.h"

namespace ImGuiTools {

class kqRegistryOptions {
public:
	static const int MAX_MRU_SIZE = 4;

	kqRegistryOptions() {}

	void Init(const char *key) { mBaseKey = key; }

	// False, the old file left whole, when the file cannot be written; reported.
	bool Save();
	// False for a missing, empty or unreadable file and for a broken options block; the
	// options read before the break are kept.
	bool Load();

	void SetFloat(const char *name, float value);
	void SetLong(const char *name, long value);
	void SetBool(const char *name, bool value);
	void SetString(const char *name, const char *value);
	void SetVec4(const char *name, zxVec4 &value);
	float GetFloat(const char *name);
	long GetLong(const char *name);
	bool GetBool(const char *name);
	zxStr GetString(const char *name);
	zxVec4 GetVec4(const char *name);

	// Two lower-case hexadecimal digits per byte.
	void SetBinary(const char *name, const unsigned char *data, int size);
	// Fills only the bytes the value has both digits of.
	void GetBinary(const char *name, unsigned char *data, int size);

	// The file carries names without escapes: one holding a double quote, a backslash or a
	// control character is refused (false) and the list stays as it was.
	bool AddRecentFile(const char *filename);
	zxStr GetRecentFile(int index) const;
	int GetRecentFileCount() const { return mRecentFiles.Num(); }

	// Kept for the editors' calls: nothing is stored, so they keep their default layout.
	void SetWindowPlacement(const char *, void *) {}
	bool GetWindowPlacement(const char *, void *) { return false; }
	void SetColumnWidths(const char *, void *) {}
	void GetColumnWidths(const char *, void *) {}

	// The file's text as Save writes it; options whose key is not a single name are left out.
	zxStr Text() const;
	const zxDict &Values() const { return mValues; }

private:
	zxList<zxStr> mRecentFiles;
	zxDict mValues;
	zxStr mBaseKey;
};

// Whether the key can stand in the file as it is: letters, digits and underscores, not
// starting with a digit.
bool RegistryOptionsKeyIsName(const char *key);

} // namespace ImGuiTools

#endif
