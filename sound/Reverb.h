#ifndef NORV_SOUND_REVERB_H
#define NORV_SOUND_REVERB_H

// Reverb definitions (".efx": named EAX reverb effects) and map reverb tables (".reverb":
// render areas to effect names). The effects are made through the EFX entry points the
// sound system fetched; without them nothing is made.

#include "sound/OpenAL.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxLexer;

struct zxSoundEffect {
	zxStr name;
	ALuint effect = 0;

	zxSoundEffect() = default;
	zxSoundEffect(const zxSoundEffect &) = delete;
	zxSoundEffect &operator=(const zxSoundEffect &) = delete;
	// Deletes the OpenAL effect when it is a valid one.
	~zxSoundEffect();
	// Generates the OpenAL effect and makes it an EAX reverb; warns and returns false on an error.
	bool alloc();
};

class zxEFXFile {
public:
	zxEFXFile() { effects.SetGranularity(16); }
	~zxEFXFile() { Clear(); }
	zxEFXFile(const zxEFXFile &) = delete;
	zxEFXFile &operator=(const zxEFXFile &) = delete;

	// Adds the file's effects to those held. A missing file returns false quietly; a
	// malformed one warns with the reader's message, empties the database and returns false.
	bool LoadFile(const char *filename, bool OSPath = false);
	// The first effect named exactly name (with case).
	bool FindEffect(const zxStr &name, ALuint *effect) const;
	void Clear();
	int Num() const { return effects.Num(); }
	const zxSoundEffect *operator[](int index) const { return effects[index]; }

private:
	bool ReadEffect(zxLexer &src, zxSoundEffect *effect);

	zxList<zxSoundEffect *> effects;
};

struct zxReverbItem_s {
	int areaNum = 0;
	zxStr efxName;
};

class zxMapReverb {
public:
	zxMapReverb() { items.SetGranularity(16); }
	virtual ~zxMapReverb() = default;

	// The number of items, -1 when the table cannot be loaded.
	int LoadMap(const char *mapName, const char *filterName = nullptr);
	// "maps/<map>" with the extension ".reverb".
	static zxStr GetMapFileName(const char *mapName, const char *filterName = nullptr);
	// Empties the table first; a malformed file leaves it empty and returns false.
	bool LoadFile(const char *filename, bool OSPath = false);
	int GetAreaIndex(int area) const;
	// Adds {area, name}; an area already held is renamed with over, else warned about.
	bool Append(int area, const char *name, bool over);
	void Clear();
	void Init() { Clear(); }
	int Num() const { return items.Num(); }
	const zxReverbItem_s &operator[](int index) const { return items[index]; }
	const char *GetName() const { return fileName.c_str(); }

private:
	bool ParseReverb(zxLexer &src);
	bool ParseItem(zxLexer &src, zxReverbItem_s &item);

	zxList<zxReverbItem_s> items;
	zxStr fileName;
};

#endif
