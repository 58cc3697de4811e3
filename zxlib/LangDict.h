#ifndef NORV_ZXLIB_LANGDICT_H
#define NORV_ZXLIB_LANGDICT_H

// A language table: string identifiers "#str_" + digits mapped to the texts of one
// language, read from and written to language files. Lookups hash on the identifier's
// number; keys are not unique, the entry added last wins.

#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"

class zxLangKeyValue {
public:
	zxStr key;
	zxStr value;
};

class zxLangDict {
public:
	zxLangDict();
	~zxLangDict();

	void Clear();
	bool Load(const char *fileName, bool clear = true);
	void Save(const char *fileName);

	// The text of an identifier; any other text comes back unchanged.
	const char *GetString(const char *str) const;
	// The identifier under which the text is stored, adding it when new; an excluded text
	// (identifiers, gui names, variables, texts without letters) comes back unchanged.
	const char *AddString(const char *str);
	void AddKeyVal(const char *key, const char *val);

	int GetNumKeyVals() const { return args.Num(); }
	// Null outside 0..GetNumKeyVals()-1.
	const zxLangKeyValue *GetKeyVal(int i) const;

	void SetBaseID(int id) { baseID = id; }

private:
	zxList<zxLangKeyValue> args;
	zxHashIndex hash;
	int baseID;
	// By the hash of the text, so that AddString finds a text without a walk over all.
	zxHashIndex valueHash;
	// The largest key number so far, so that a new key needs no walk over all either.
	long long maxKeyNumber;

	bool ExcludeString(const char *str) const;
	int GetNextId() const;
	int GetHashKey(const char *str) const;
	// Appends the entry to the list and both indexes.
	int Append(const zxLangKeyValue &kv);
};

#endif
