#ifndef NORV_ZXLIB_DICT_H
#define NORV_ZXLIB_DICT_H

// zxDict: an ordered set of key/value text pairs with case-insensitive keys. Every text
// lives in one of two process-wide pools (keys case-insensitive, values exact), so a text
// held by many dictionaries is stored once. Typed getters parse the text on demand.
//
// The game module receives dictionaries from the engine and reads them with its own copy
// of this code: the layouts below are fixed, and every operation that takes strings from
// another dictionary pools them again unless they already belong to this module's pools.

#include <cstddef>

#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrPool.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

class zxFile;
class zxParser;
class zxRandom;
class zxCmdArgs;
struct zxDictLayout;

class zxKeyValue {
	friend class zxDict;
	friend struct zxDictLayout;

public:
	zxKeyValue() : key(nullptr), value(nullptr) {}

	const zxStr &GetKey() const { return *key; }
	const zxStr &GetValue() const { return *value; }

	size_t Allocated() const { return key->Allocated() + value->Allocated(); }
	size_t Size() const { return sizeof(*this) + key->Size() + value->Size(); }

	bool operator==(const zxKeyValue &kv) const { return key == kv.key && value == kv.value; }

private:
	const zxPoolStr *key;
	const zxPoolStr *value;
};

class zxDict {
	friend struct zxDictLayout;

public:
	zxDict();
	zxDict(const zxDict &other);
	// Takes the pairs without touching reference counts; other is left empty.
	zxDict(zxDict &&other) noexcept;
	~zxDict();

	zxDict &operator=(const zxDict &other);
	zxDict &operator=(zxDict &&other) noexcept;

	// Bucket count for an empty dictionary; a filled one is rehashed.
	void SetHashSize(int hashSize);
	void SetGranularity(int granularity);

	// Merges: every pair of other is set here.
	void Copy(const zxDict &other);
	// Moves the pairs of other here without touching reference counts.
	void TransferKeyValues(zxDict &other);
	// Adds the pairs of dict whose keys are absent here.
	void SetDefaults(const zxDict *dict);
	void Clear();
	// Clear on each dictionary, with one pass over each pool for all their strings.
	static void ClearMany(zxDict *const *dicts, int count);
	void Print() const;

	size_t Allocated() const;
	size_t Size() const { return sizeof(*this) + Allocated(); }

	void Set(const char *key, const char *value);
	void SetFloat(const char *key, float val);
	void SetInt(const char *key, int val);
	void SetBool(const char *key, bool val);
	void SetVector(const char *key, const zxVec3 &val);
	void SetVec2(const char *key, const zxVec2 &val);
	void SetVec4(const char *key, const zxVec4 &val);
	void SetAngles(const char *key, const zxAngles &val);
	void SetMatrix(const char *key, const zxMat3 &val);

	const char *GetString(const char *key, const char *defaultString = "") const;
	float GetFloat(const char *key, const char *defaultString = "0") const;
	int GetInt(const char *key, const char *defaultString = "0") const;
	bool GetBool(const char *key, const char *defaultString = "0") const;
	zxVec3 GetVector(const char *key, const char *defaultString = nullptr) const;
	zxVec2 GetVec2(const char *key, const char *defaultString = nullptr) const;
	zxVec4 GetVec4(const char *key, const char *defaultString = nullptr) const;
	zxAngles GetAngles(const char *key, const char *defaultString = nullptr) const;
	zxMat3 GetMatrix(const char *key, const char *defaultString = nullptr) const;

	// These tell whether the key exists; out receives the parsed key text or default text.
	bool GetString(const char *key, const char *defaultString, const char **out) const;
	bool GetString(const char *key, const char *defaultString, zxStr &out) const;
	bool GetFloat(const char *key, const char *defaultString, float &out) const;
	bool GetInt(const char *key, const char *defaultString, int &out) const;
	bool GetBool(const char *key, const char *defaultString, bool &out) const;
	bool GetVector(const char *key, const char *defaultString, zxVec3 &out) const;
	bool GetVec2(const char *key, const char *defaultString, zxVec2 &out) const;
	bool GetVec4(const char *key, const char *defaultString, zxVec4 &out) const;
	bool GetAngles(const char *key, const char *defaultString, zxAngles &out) const;
	bool GetMatrix(const char *key, const char *defaultString, zxMat3 &out) const;

	int GetNumKeyVals() const { return args.Num(); }
	const zxKeyValue *GetKeyVal(int index) const;
	const zxKeyValue *FindKey(const char *key) const;
	// -1 when absent, also for a NULL or empty key.
	int FindKeyIndex(const char *key) const;
	void Delete(const char *key);
	// The next pair after lastMatch (from the first when NULL) whose key starts with prefix.
	const zxKeyValue *MatchPrefix(const char *prefix, const zxKeyValue *lastMatch = nullptr) const;
	const char *RandomPrefix(const char *prefix, zxRandom &random) const;

	// A braced list of quoted pairs; false when a key was given twice.
	bool Parse(zxParser &parser);
	void CompareArgs(const zxDict &other) const;
	// CRC-32 over the pairs sorted by key: independent of insertion order.
	int Checksum() const;

	void WriteToFileHandle(zxFile *f) const;
	void ReadFromFileHandle(zxFile *f);
	// For files from elsewhere: false, the dictionary empty, when the count is more than the
	// rest of the file could hold or the file ends inside it; nothing is reported.
	bool ReadFromFileHandleWithin(zxFile *f);

	static void Init();
	static void Shutdown();

	static void ShowMemoryUsage_f(const zxCmdArgs &args);
	static void ListKeys_f(const zxCmdArgs &args);
	static void ListValues_f(const zxCmdArgs &args);

	static zxStrPool globalKeys;
	static zxStrPool globalValues;

private:
	zxList<zxKeyValue> args;
	zxHashIndex argHash;

	void AppendCopy(const zxKeyValue &kv);
};

// Orders pairs by their key texts, case-sensitively.
int KeyCompare(const zxKeyValue *a, const zxKeyValue *b);

struct zxDictLayout {
	static_assert(sizeof(zxKeyValue) == 16, "zxKeyValue layout");
	static_assert(offsetof(zxKeyValue, key) == 0, "zxKeyValue layout");
	static_assert(offsetof(zxKeyValue, value) == 8, "zxKeyValue layout");
	static_assert(sizeof(zxDict) == 72, "zxDict layout");
	static_assert(offsetof(zxDict, args) == 0, "zxDict layout");
	static_assert(offsetof(zxDict, argHash) == 24, "zxDict layout");
};

inline void zxDict::SetFloat(const char *key, float val) {
	Set(key, va("%f", val));
}

inline void zxDict::SetInt(const char *key, int val) {
	Set(key, va("%i", val));
}

inline void zxDict::SetBool(const char *key, bool val) {
	Set(key, va("%i", val ? 1 : 0));
}

inline void zxDict::SetVector(const char *key, const zxVec3 &val) {
	Set(key, val.ToString());
}

inline void zxDict::SetVec2(const char *key, const zxVec2 &val) {
	Set(key, val.ToString());
}

inline void zxDict::SetVec4(const char *key, const zxVec4 &val) {
	Set(key, val.ToString());
}

inline void zxDict::SetAngles(const char *key, const zxAngles &val) {
	Set(key, val.ToString());
}

inline void zxDict::SetMatrix(const char *key, const zxMat3 &val) {
	Set(key, val.ToString());
}

inline const char *zxDict::GetString(const char *key, const char *defaultString) const {
	const zxKeyValue *kv = FindKey(key);
	return kv ? kv->GetValue().c_str() : defaultString;
}

inline float zxDict::GetFloat(const char *key, const char *defaultString) const {
	float f;
	GetFloat(key, defaultString, f);
	return f;
}

inline int zxDict::GetInt(const char *key, const char *defaultString) const {
	int i;
	GetInt(key, defaultString, i);
	return i;
}

inline bool zxDict::GetBool(const char *key, const char *defaultString) const {
	bool b;
	GetBool(key, defaultString, b);
	return b;
}

inline zxVec3 zxDict::GetVector(const char *key, const char *defaultString) const {
	zxVec3 out;
	GetVector(key, defaultString, out);
	return out;
}

inline zxVec2 zxDict::GetVec2(const char *key, const char *defaultString) const {
	zxVec2 out;
	GetVec2(key, defaultString, out);
	return out;
}

inline zxVec4 zxDict::GetVec4(const char *key, const char *defaultString) const {
	zxVec4 out;
	GetVec4(key, defaultString, out);
	return out;
}

inline zxAngles zxDict::GetAngles(const char *key, const char *defaultString) const {
	zxAngles out;
	GetAngles(key, defaultString, out);
	return out;
}

inline zxMat3 zxDict::GetMatrix(const char *key, const char *defaultString) const {
	zxMat3 out;
	GetMatrix(key, defaultString, out);
	return out;
}

inline const zxKeyValue *zxDict::GetKeyVal(int index) const {
	if (index >= 0 && index < args.Num()) {
		return &args[index];
	}
	return nullptr;
}

#endif
