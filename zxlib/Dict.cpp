/*
 * Keeps key/value pairs in a list, with a hash index over the keys that stores list positions, so
 * the two must change together. The texts live in two static string pools: a pair holds pointers
 * obtained from them, and dropping a pair has to give both strings back. Lookups ignore the case
 * of keys. On this core rest merging and moving of dictionaries, getters that convert the text on
 * each call, a parser, a checksum, a binary file form and console listings. Init sets up the
 * pools' case rules.
 */
#include "zxlib/Dict.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Common.h"
#include "framework/File.h"
#include "zxlib/Parser.h"
#include "zxlib/hashing/CRC32.h"
#include "zxlib/math/Random.h"

// One pair of pools serves all dictionaries of this module. The address of a key's pool therefore
// tells whether a pair was made here or in another module.
zxStrPool zxDict::globalKeys;
zxStrPool zxDict::globalValues;

namespace {

// Longest text the file form carries: 1022 characters are written, 1023 read back.
const int MAX_FILE_STRING = 1024;
const int MAX_RANDOM_PREFIX = 2048;
// Copy keeps its looked-up indexes on the stack up to this many pairs.
const int COPY_STACK_INDEXES = 256;

int KeyHash(const char *key) {
	// The hash has to agree with the caseless comparison in SameKey: spellings that differ only in
	// case must land in the same chain.
	return zxStr::IHash(key);
}

// Keys of one chain often share all but their last characters (a list's "<name>_item_<i>"
// rows): a length or last letter that differs settles most candidates before Icmp.
bool SameKey(const zxStr &candidate, const char *key, const int length) {
	// length is at least 1, as FindKey and FindKeyIndex refuse empty keys before the search. That
	// makes length - 1 a valid index below.
	if (candidate.Length() != length) {
		return false;
	}
	const char a = candidate[length - 1];
	const char b = key[length - 1];
	// Setting bit 0x20 folds ASCII capitals to small letters: 'A' (0x41) and 'a' (0x61) both give
	// 0x61 and go on to the full comparison. The range test rejects non-letters that differ in
	// that bit alone, such as '@' (0x40) and '`' (0x60).
	if (a != b && ((a | 0x20) != (b | 0x20) || (a | 0x20) < 'a' || (a | 0x20) > 'z')) {
		return false;
	}
	return candidate.Icmp(key) == 0;
}

int FindIndex(const zxList<zxKeyValue> &args, const zxHashIndex &argHash, const char *key) {
	const int length = static_cast<int>(strlen(key));
	const int hash = KeyHash(key);
	// Different keys can share a chain, so each candidate is compared by text. The key's length is
	// measured once for the whole walk.
	for (int i = argHash.First(hash); i != -1; i = argHash.Next(i)) {
		if (SameKey(args[i].GetKey(), key, length)) {
			return i;
		}
	}
	return -1;
}

} // namespace

int KeyCompare(const zxKeyValue *a, const zxKeyValue *b) {
	return zxStr::Cmp(a->GetKey().c_str(), b->GetKey().c_str());
}

//
// [SECTION] Construction and copying
//

zxDict::zxDict() : args(16), argHash(128, 16) {
	argHash.SetGranularity(16);
}

zxDict::zxDict(const zxDict &other) : args(16), argHash(128, 16) {
	argHash.SetGranularity(16);
	*this = other;
}

// Delegating to the default constructor first gives a valid empty dictionary, which the assignment
// needs: it clears this object and then swaps its members into other.
zxDict::zxDict(zxDict &&other) noexcept : zxDict() {
	*this = std::move(other);
}

zxDict::~zxDict() {
	Clear();
}

zxDict &zxDict::operator=(zxDict &&other) noexcept {
	if (this == &other) {
		return *this;
	}
	// Pairs from another module's pools are copied: their strings must go back there.
	if (other.args.Num() && other.args[0].key->GetPool() != &globalKeys) {
		*this = static_cast<const zxDict &>(other);
		return *this;
	}
	// Clearing before the swap releases the old strings and leaves other empty afterwards.
	Clear();
	args.Swap(other.args);
	argHash.Swap(other.argHash);
	return *this;
}

zxDict &zxDict::operator=(const zxDict &other) {
	if (this == &other) {
		return *this;
	}
	Clear();
	// The list assignment copies bare pool pointers that still belong to other. The loop below
	// replaces each with a string from this module's pools; without it, both dictionaries would
	// release the same strings. The index can be copied as it is, since the positions are the
	// same.
	args = other.args;
	argHash = other.argHash;
	for (int i = 0; i < args.Num(); i++) {
		args[i].key = globalKeys.CopyString(args[i].key);
		args[i].value = globalValues.CopyString(args[i].value);
	}
	return *this;
}

void zxDict::SetHashSize(int hashSize) {
	argHash.Clear(hashSize, 16);
	// Only meant for an empty dictionary; a filled one keeps working.
	for (int i = 0; i < args.Num(); i++) {
		// Clear dropped all entries, so each position is entered again under the new table size.
		argHash.Add(KeyHash(args[i].GetKey().c_str()), i);
	}
}

void zxDict::SetGranularity(int granularity) {
	args.SetGranularity(granularity);
	argHash.SetGranularity(granularity);
}

// Does not check for an existing key. The caller must have found it missing, or the dictionary
// would hold the key twice.
void zxDict::AppendCopy(const zxKeyValue &kv) {
	zxKeyValue newkv;
	newkv.key = globalKeys.CopyString(kv.key);
	newkv.value = globalValues.CopyString(kv.value);
	argHash.Add(KeyHash(newkv.GetKey().c_str()), args.Append(newkv));
}

// Merges other into this dictionary: {a 1, b 2} given {b 3, c 4} becomes {a 1, b 3, c 4}. Pairs
// that other lacks stay as they are.
void zxDict::Copy(const zxDict &other) {
	if (this == &other) {
		return;
	}
	const int n = other.args.Num();
	int stackIndexes[COPY_STACK_INDEXES];
	int *found = n <= COPY_STACK_INDEXES ? stackIndexes : new int[n];
	// All lookups come first: appending grows the list the indexes refer to.
	for (int i = 0; i < n; i++) {
		found[i] = args.Num() ? FindKeyIndex(other.args[i].GetKey().c_str()) : -1;
	}
	for (int i = 0; i < n; i++) {
		if (found[i] != -1) {
			const zxPoolStr *oldValue = args[found[i]].value;
			args[found[i]].value = globalValues.CopyString(other.args[i].value);
			globalValues.FreeString(oldValue);
		} else {
			AppendCopy(other.args[i]);
		}
	}
	if (found != stackIndexes) {
		delete[] found;
	}
}

void zxDict::TransferKeyValues(zxDict &other) {
	if (this == &other) {
		return;
	}
	// A plain transfer would leave this dictionary releasing strings into pools they did not come
	// from. Move assignment falls back to copying in that case; here it is fatal.
	if (other.args.Num() && other.args[0].key->GetPool() != &globalKeys) {
		zxLib::common->FatalError("zxDict::TransferKeyValues: can't transfer values across a DLL boundary");
		return;
	}
	Clear();
	const int n = other.args.Num();
	args.SetNum(n);
	for (int i = 0; i < n; i++) {
		args[i] = other.args[i];
	}
	argHash = other.argHash;
	// The strings now belong to this dictionary, so other's list is emptied directly. Calling
	// other.Clear() would release them under their new owner.
	other.args.Clear();
	other.argHash.Free();
}

void zxDict::SetDefaults(const zxDict *dict) {
	for (int i = 0; i < dict->args.Num(); i++) {
		// A key already present keeps its value, the reverse of Copy, where the incoming value
		// wins.
		if (!FindKey(dict->args[i].GetKey().c_str())) {
			AppendCopy(dict->args[i]);
		}
	}
}

void zxDict::Clear() {
	for (int i = 0; i < args.Num(); i++) {
		// The strings go back before the list is emptied, as the list holds the pointers needed to
		// release them.
		globalKeys.FreeString(args[i].key);
		globalValues.FreeString(args[i].value);
	}
	args.Clear();
	argHash.Free();
}

// Empties several dictionaries with one release call per pool. Each dictionary is emptied as soon
// as its pointers are gathered, so one listed twice adds nothing the second time and its strings
// are released once.
void zxDict::ClearMany(zxDict *const *dicts, const int count) {
	int numPairs = 0;
	for (int i = 0; i < count; i++) {
		numPairs += dicts[i]->args.Num();
	}
	zxList<const zxPoolStr *> keys;
	zxList<const zxPoolStr *> values;
	keys.Resize(numPairs);
	values.Resize(numPairs);
	for (int i = 0; i < count; i++) {
		zxDict *d = dicts[i];
		for (int j = 0; j < d->args.Num(); j++) {
			keys.Append(d->args[j].key);
			values.Append(d->args[j].value);
		}
		d->args.Clear();
		d->argHash.Free();
	}
	globalKeys.FreeStrings(keys.Ptr(), keys.Num());
	globalValues.FreeStrings(values.Ptr(), values.Num());
}

size_t zxDict::Allocated() const {
	size_t size = args.Allocated() + (size_t)(argHash.GetHashSize() + argHash.GetIndexSize()) * sizeof(int);
	for (int i = 0; i < args.Num(); i++) {
		size += args[i].Size();
	}
	return size;
}

//
// [SECTION] Pairs
//

void zxDict::Set(const char *key, const char *value) {
	// An empty key is ignored silently here, ahead of the lookup that would print a warning.
	if (!key || !key[0]) {
		return;
	}
	const int i = FindKeyIndex(key);
	if (i != -1) {
		// the new value is taken before the old is released, so an equal text survives
		const zxPoolStr *oldValue = args[i].value;
		args[i].value = globalValues.AllocString(value);
		globalValues.FreeString(oldValue);
	} else {
		zxKeyValue kv;
		kv.key = globalKeys.AllocString(key);
		kv.value = globalValues.AllocString(value);
		// Append returns the new pair's position, which is what the index stores under the key's
		// hash.
		argHash.Add(KeyHash(kv.GetKey().c_str()), args.Append(kv));
	}
}

const zxKeyValue *zxDict::FindKey(const char *key) const {
	if (!key || !key[0]) {
		zxLib::common->DWarning("zxDict::FindKey: empty key");
		return nullptr;
	}
	const int i = FindIndex(args, argHash, key);
	// The pointer leads into the pair list and holds only until a pair is added or removed.
	return i != -1 ? &args[i] : nullptr;
}

int zxDict::FindKeyIndex(const char *key) const {
	if (!key || !key[0]) {
		zxLib::common->DWarning("zxDict::FindKeyIndex: empty key");
		return -1;
	}
	return FindIndex(args, argHash, key);
}

void zxDict::Delete(const char *key) {
	if (!key || !key[0]) {
		return;
	}
	// Hashed before anything is released, and key is not read after the release, so the caller may
	// pass the pair's own key text.
	const int hash = KeyHash(key);
	for (int i = argHash.First(hash); i != -1; i = argHash.Next(i)) {
		if (args[i].GetKey().Icmp(key) == 0) {
			globalKeys.FreeString(args[i].key);
			globalValues.FreeString(args[i].value);
			// List and index are cut at the same position, one right after the other; a lookup in
			// between would follow positions that no longer fit.
			args.RemoveIndex(i);
			argHash.RemoveIndex(hash, i);
			return;
		}
	}
}

const zxKeyValue *zxDict::MatchPrefix(const char *prefix, const zxKeyValue *lastMatch) const {
	const int len = (int)strlen(prefix);
	int start = -1;
	if (lastMatch) {
		if (!args.Num()) {
			return nullptr;
		}
		// The last match is searched for in the list on each call, so walking all matches repeats
		// that search per step. A match at pair 4 resumes at pair 5; without one, start stays -1
		// and the search begins at pair 0.
		start = args.FindIndex(*lastMatch);
		if (start < 1) {
			start = 0;
		}
	}
	for (int i = start + 1; i < args.Num(); i++) {
		if (!args[i].GetKey().Icmpn(prefix, len)) {
			return &args[i];
		}
	}
	return nullptr;
}

const char *zxDict::RandomPrefix(const char *prefix, zxRandom &random) const {
	const char *list[MAX_RANDOM_PREFIX];
	int count = 0;
	// Matches beyond the first 2048 are not candidates. The list holds pointers to the pooled
	// texts, not copies.
	for (const zxKeyValue *kv = MatchPrefix(prefix); kv && count < MAX_RANDOM_PREFIX; kv = MatchPrefix(prefix, kv)) {
		list[count++] = kv->GetValue().c_str();
	}
	if (!count) {
		return "";
	}
	return list[random.RandomInt(count)];
}

//
// [SECTION] Typed getters
//

bool zxDict::GetString(const char *key, const char *defaultString, const char **out) const {
	// Nothing is copied: on a hit the result points at the pooled text, so it must not be kept
	// beyond a change or removal of the pair. On a miss it is the caller's own default.
	const zxKeyValue *kv = FindKey(key);
	if (kv) {
		*out = kv->GetValue().c_str();
		return true;
	}
	*out = defaultString;
	return false;
}

bool zxDict::GetString(const char *key, const char *defaultString, zxStr &out) const {
	const zxKeyValue *kv = FindKey(key);
	if (kv) {
		out = kv->GetValue();
		return true;
	}
	out = defaultString;
	return false;
}

bool zxDict::GetFloat(const char *key, const char *defaultString, float &out) const {
	const char *s;
	// The default is text as well and passes through the same conversion. The return value says
	// whether the key exists, not whether its text was a number: "abc" gives 0 and true.
	const bool found = GetString(key, defaultString ? defaultString : "0", &s);
	out = (float)strtod(s, nullptr);
	return found;
}

bool zxDict::GetInt(const char *key, const char *defaultString, int &out) const {
	const char *s;
	const bool found = GetString(key, defaultString ? defaultString : "0", &s);
	// Base 10 reads up to the first character that is no digit: "12.7" gives 12, "010" gives 10
	// and "0x10" gives 0.
	out = (int)strtol(s, nullptr, 10);
	return found;
}

bool zxDict::GetBool(const char *key, const char *defaultString, bool &out) const {
	const char *s;
	const bool found = GetString(key, defaultString ? defaultString : "0", &s);
	// Only the leading whole number counts, so "2" is true while "true" and "0.5" are both false.
	out = (int)strtol(s, nullptr, 10) != 0;
	return found;
}

bool zxDict::GetVector(const char *key, const char *defaultString, zxVec3 &out) const {
	const char *s;
	const bool found = GetString(key, defaultString ? defaultString : "0 0 0", &s);
	// sscanf leaves components it finds no number for untouched. Zeroed first, "1 2" gives (1, 2,
	// 0) instead of a leftover z; the default's components are not mixed in.
	out.Zero();
	sscanf(s, "%f %f %f", &out.x, &out.y, &out.z);
	return found;
}

bool zxDict::GetVec2(const char *key, const char *defaultString, zxVec2 &out) const {
	const char *s;
	const bool found = GetString(key, defaultString ? defaultString : "0 0", &s);
	out.Zero();
	sscanf(s, "%f %f", &out.x, &out.y);
	return found;
}

bool zxDict::GetVec4(const char *key, const char *defaultString, zxVec4 &out) const {
	const char *s;
	const bool found = GetString(key, defaultString ? defaultString : "0 0 0 0", &s);
	out.Zero();
	sscanf(s, "%f %f %f %f", &out.x, &out.y, &out.z, &out.w);
	return found;
}

bool zxDict::GetAngles(const char *key, const char *defaultString, zxAngles &out) const {
	const char *s;
	const bool found = GetString(key, defaultString ? defaultString : "0 0 0", &s);
	out.Zero();
	sscanf(s, "%f %f %f", &out.pitch, &out.yaw, &out.roll);
	return found;
}

bool zxDict::GetMatrix(const char *key, const char *defaultString, zxMat3 &out) const {
	const char *s;
	const bool found = GetString(key, defaultString ? defaultString : "1 0 0 0 1 0 0 0 1", &s);
	// Starts from the identity for the same reason: a text of three numbers replaces the first row
	// and keeps the other two rows of the identity.
	out = mat3_identity;
	sscanf(s, "%f %f %f %f %f %f %f %f %f", &out[0].x, &out[0].y, &out[0].z, &out[1].x, &out[1].y, &out[1].z,
		   &out[2].x, &out[2].y, &out[2].z);
	return found;
}

//
// [SECTION] Text, checksum, comparison
//

bool zxDict::Parse(zxParser &parser) {
	zxToken token;
	zxToken token2;
	bool errors = false;

	// Pairs already held are not cleared: parsed ones join them, and a key held before the call
	// counts as already defined.
	parser.ExpectTokenString("{");
	parser.ReadToken(&token);
	// Both type and text are tested, so a quoted "}" is taken as a key and does not end the block.
	while (token.type != TOKEN_PUNCTUATION || token != "}") {
		if (token.type != TOKEN_STRING) {
			parser.Error("Expected quoted string, but found '%s'", token.c_str());
		}
		// With errors demoted the parser returns here: stop rather than reuse a stale token.
		if (!parser.ReadToken(&token2)) {
			parser.Error("Unexpected end of file");
			return false;
		}
		// A repeated key is not fatal: the later value replaces the earlier one, parsing goes on,
		// and the result is false at the end. Empty keys skip the lookup and its warning, and Set
		// ignores them.
		if (token.Length() && FindKey(token.c_str())) {
			parser.Warning("'%s' already defined", token.c_str());
			errors = true;
		}
		Set(token.c_str(), token2.c_str());
		if (!parser.ReadToken(&token)) {
			parser.Error("Unexpected end of file");
			return false;
		}
	}
	return !errors;
}

void zxDict::Print() const {
	for (int i = 0; i < args.Num(); i++) {
		zxLib::common->Printf("%s = %s\n", args[i].GetKey().c_str(), args[i].GetValue().c_str());
	}
}

void zxDict::CompareArgs(const zxDict &other) const {
	for (int i = 0; i < args.Num(); i++) {
		// Works in one direction: keys that only other has are not reported. Keys match without
		// regard to case, but values are compared with it.
		const zxKeyValue *kv = other.FindKey(args[i].GetKey().c_str());
		if (kv) {
			if (args[i].GetValue().Cmp(kv->GetValue().c_str()) != 0) {
				zxLib::common->Printf("Key '%s' has different values on dicts. this->key is '%s', other->key is '%s'\n",
									  args[i].GetKey().c_str(), args[i].GetValue().c_str(), kv->GetValue().c_str());
			}
		} else {
			zxLib::common->Printf("Key '%s' (value '%s') does not exist on compared dict.\n", args[i].GetKey().c_str(),
								  args[i].GetValue().c_str());
		}
	}
}

int zxDict::Checksum() const {
	// Sorting a copy makes the sum independent of the order in which pairs were added. The copy
	// holds bare pool pointers without claiming the strings, so nothing is released when it goes.
	// KeyCompare respects case, unlike the lookups.
	zxList<zxKeyValue> sorted = args;
	sorted.Sort(KeyCompare);
	unsigned int crc;
	CRC32_InitChecksum(crc);
	for (int i = 0; i < sorted.Num(); i++) {
		CRC32_UpdateChecksum(crc, sorted[i].GetKey().c_str(), sorted[i].GetKey().Length());
		CRC32_UpdateChecksum(crc, sorted[i].GetValue().c_str(), sorted[i].GetValue().Length());
	}
	CRC32_FinishChecksum(crc);
	return (int)crc;
}

//
// [SECTION] File form: a 32-bit little-endian count, then NUL-terminated key and value
//

void zxDict::WriteToFileHandle(zxFile *f) const {
	// Every length is checked before the first byte goes out, so a refused dictionary
	// leaves nothing half-written behind.
	for (int i = 0; i < args.Num(); i++) {
		if (args[i].GetKey().Length() >= MAX_FILE_STRING - 1 || args[i].GetValue().Length() >= MAX_FILE_STRING - 1) {
			zxLib::common->Error("zxDict::WriteToFileHandle: bad string");
		}
	}
	const int c = LittleInt(args.Num());
	f->Write(&c, sizeof(c));
	for (int i = 0; i < args.Num(); i++) {
		// The + 1 writes the terminator, which is all that separates the strings, as no lengths
		// are stored. One pair "a" = "1" makes a file of 4 + 2 + 2 = 8 bytes.
		f->Write(args[i].GetKey().c_str(), args[i].GetKey().Length() + 1);
		f->Write(args[i].GetValue().c_str(), args[i].GetValue().Length() + 1);
	}
}

namespace {

// One NUL-terminated string, a byte at a time. The file's end inside a string counts as a
// bad string: no byte the file did not deliver is used.
bool ReadFileString(zxFile *f, char (&str)[MAX_FILE_STRING]) {
	for (int len = 0; len < MAX_FILE_STRING; len++) {
		if (f->Read(&str[len], 1) != 1) {
			return false;
		}
		if (str[len] == '\0') {
			return true;
		}
	}
	// All 1024 bytes are filled without a terminator here, so after false the buffer must not be
	// used as a string.
	return false;
}

// ReadDict reports the reason and leaves the reaction to its callers: one raises an error, the
// other returns plain failure.
enum dictRead_t {
	DICT_READ_OK,
	DICT_READ_BAD_COUNT,
	DICT_READ_BAD_STRING
};

// The count is never used to size anything: each pair is read from the file. Within the
// file's length, a count the rest of the file cannot hold (each pair takes at least its two
// zero bytes) is refused before any pair is read.
dictRead_t ReadDict(zxDict &dict, zxFile *f, bool withinLength) {
	char key[MAX_FILE_STRING];
	char value[MAX_FILE_STRING];

	// Cleared before the count is read, so a bad count leaves the dictionary empty just as a bad
	// string does.
	dict.Clear();
	int c = 0;
	if (f->Read(&c, sizeof(c)) != (int)sizeof(c)) {
		return DICT_READ_BAD_COUNT;
	}
	c = LittleInt(c);
	// With 10 bytes left in the file, a count of 5 is accepted and 6 is refused.
	if (withinLength && (c < 0 || c > (f->Length() - f->Tell()) / 2)) {
		return DICT_READ_BAD_COUNT;
	}
	for (int i = 0; i < c; i++) {
		if (!ReadFileString(f, key) || !ReadFileString(f, value)) {
			dict.Clear();
			return DICT_READ_BAD_STRING;
		}
		// A repeated key replaces the earlier value and an empty key is dropped, so fewer than c
		// pairs may result.
		dict.Set(key, value);
	}
	return DICT_READ_OK;
}

} // namespace

void zxDict::ReadFromFileHandle(zxFile *f) {
	// The count is not compared with the file's length here; one that is too large surfaces as a
	// bad string when the file runs out.
	switch (ReadDict(*this, f, false)) {
	case DICT_READ_BAD_COUNT:
		zxLib::common->Error("zxDict::ReadFromFileHandle: bad count");
		break;
	case DICT_READ_BAD_STRING:
		zxLib::common->Error("zxDict::ReadFromFileHandle: bad string");
		break;
	case DICT_READ_OK:
		break;
	}
}

bool zxDict::ReadFromFileHandleWithin(zxFile *f) {
	return ReadDict(*this, f, true) == DICT_READ_OK;
}

//
// [SECTION] Pools and console commands
//

void zxDict::Init() {
	// Agrees with the lookups, which ignore the case of keys. Values keep theirs: "Yes" and "yes"
	// are two texts.
	globalKeys.SetCaseSensitive(false);
	globalValues.SetCaseSensitive(true);
}

void zxDict::Shutdown() {
	// Pairs still held anywhere point into these pools, so dictionaries have to be emptied before
	// this call.
	globalKeys.Clear();
	globalValues.Clear();
}

void zxDict::ShowMemoryUsage_f(const zxCmdArgs &args) {
	// The shift turns bytes into whole kilobytes, rounded down: 2047 bytes print as 1.
	zxLib::common->Printf("%5zd KB in %d keys\n", globalKeys.Size() >> 10, globalKeys.Num());
	zxLib::common->Printf("%5zd KB in %d values\n", globalValues.Size() >> 10, globalValues.Num());
}

namespace {

int PoolStrCompare(const zxPoolStr *const *a, const zxPoolStr *const *b) {
	return zxStr::Icmp((*a)->c_str(), (*b)->c_str());
}

void ListPool(const zxStrPool &pool, const char *what) {
	// Sorting works on a list of pointers, so the pool's own order stays untouched. The comparison
	// ignores case, which puts spellings of the same word next to each other.
	zxList<const zxPoolStr *> list;
	for (int i = 0; i < pool.Num(); i++) {
		list.Append(pool[i]);
	}
	list.Sort(PoolStrCompare);
	for (int i = 0; i < list.Num(); i++) {
		zxLib::common->Printf("%s\n", list[i]->c_str());
	}
	zxLib::common->Printf("%5d %s\n", list.Num(), what);
}

} // namespace

void zxDict::ListKeys_f(const zxCmdArgs &args) {
	ListPool(globalKeys, "keys");
}

void zxDict::ListValues_f(const zxCmdArgs &args) {
	ListPool(globalValues, "values");
}
