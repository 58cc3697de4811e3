// Reverb definitions and map reverb tables.

#include "sound/Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/DeclManager.h"
#include "sound/SoundLocal.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

// [SECTION] Effects

zxSoundEffect::~zxSoundEffect() {
	const zxSoundSystemLocal &s = soundSystemLocal;
	// alloc can leave effect at 0, and the EFX entry points are null where the sound system
	// fetched none, so both are tested before OpenAL is asked. alIsEffect then keeps a name that
	// OpenAL does not know from being deleted.
	if (effect != 0 && s.alIsEffect && s.alDeleteEffects && s.alIsEffect(effect)) {
		s.alDeleteEffects(1, &effect);
	}
	effect = 0;
}

bool zxSoundEffect::alloc() {
	const zxSoundSystemLocal &s = soundSystemLocal;
	if (!s.alGenEffects || !s.alEffecti) {
		common->Warning("zxSoundEffect::alloc: alGenEffects failed: 0x%x", AL_INVALID_OPERATION);
		return false;
	}
	// Drops an error left by earlier OpenAL calls, which the check below would otherwise blame on
	// alGenEffects.
	openal.alGetError();
	s.alGenEffects(1, &effect);
	ALenum e = openal.alGetError();
	if (e != AL_NO_ERROR) {
		common->Warning("zxSoundEffect::alloc: alGenEffects failed: 0x%x", e);
		effect = 0;
		return false;
	}
	s.alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
	e = openal.alGetError();
	if (e != AL_NO_ERROR) {
		common->Warning("zxSoundEffect::alloc: alEffecti failed: 0x%x", e);
		// The generated effect stays in the field: LoadFile deletes the object on false, and the
		// destructor then gives the effect back to OpenAL.
		return false;
	}
	return true;
}

// [SECTION] Reverb definition files

namespace {
enum efxValue_t {
	EFX_IGNORED_INT, // read, not used
	EFX_FLOAT,       // as read
	EFX_SIZE,        // s^3 / 16, clamped to 0..1
	EFX_MILLIBELS,   // an integer gain in millibels, at most limit
	EFX_AIR_HF,      // a float in millibels, clamped to 0.892..1
	EFX_VECTOR,      // three floats
	EFX_FLAGS        // the HF limit bit of one token
};

// One row of the property table. limit counts only for EFX_MILLIBELS and is a gain, not a number
// of millibels; paramName is used only in the text of warnings.
struct efxProperty_t {
	const char *name;
	efxValue_t value;
	ALenum param;
	const char *paramName;
	float limit;
};

// ReadEffect compares a whole token with name, case included, so a name of several words must
// reach it as one quoted token. The limits are gains: 1.0 is reached at 0 mB, 3.16 at about 1000
// mB and 10.0 at 2000 mB.
const efxProperty_t efxProperties[] = {
	{ "environment", EFX_IGNORED_INT, 0, "", 0.0f },
	{ "environment size", EFX_SIZE, AL_EAXREVERB_DENSITY, "AL_EAXREVERB_DENSITY", 0.0f },
	{ "environment diffusion", EFX_FLOAT, AL_EAXREVERB_DIFFUSION, "AL_EAXREVERB_DIFFUSION", 0.0f },
	{ "room", EFX_MILLIBELS, AL_EAXREVERB_GAIN, "AL_EAXREVERB_GAIN", 1.0f },
	{ "room hf", EFX_MILLIBELS, AL_EAXREVERB_GAINHF, "AL_EAXREVERB_GAINHF", 1.0f },
	{ "room lf", EFX_MILLIBELS, AL_EAXREVERB_GAINLF, "AL_EAXREVERB_GAINLF", 1.0f },
	{ "decay time", EFX_FLOAT, AL_EAXREVERB_DECAY_TIME, "AL_EAXREVERB_DECAY_TIME", 0.0f },
	{ "decay hf ratio", EFX_FLOAT, AL_EAXREVERB_DECAY_HFRATIO, "AL_EAXREVERB_DECAY_HFRATIO", 0.0f },
	{ "decay lf ratio", EFX_FLOAT, AL_EAXREVERB_DECAY_LFRATIO, "AL_EAXREVERB_DECAY_LFRATIO", 0.0f },
	{ "reflections", EFX_MILLIBELS, AL_EAXREVERB_REFLECTIONS_GAIN, "AL_EAXREVERB_REFLECTIONS_GAIN", 3.16f },
	{ "reflections delay", EFX_FLOAT, AL_EAXREVERB_REFLECTIONS_DELAY, "AL_EAXREVERB_REFLECTIONS_DELAY", 0.0f },
	{ "reflections pan", EFX_VECTOR, AL_EAXREVERB_REFLECTIONS_PAN, "AL_EAXREVERB_REFLECTIONS_PAN", 0.0f },
	{ "reverb", EFX_MILLIBELS, AL_EAXREVERB_LATE_REVERB_GAIN, "AL_EAXREVERB_LATE_REVERB_GAIN", 10.0f },
	{ "reverb delay", EFX_FLOAT, AL_EAXREVERB_LATE_REVERB_DELAY, "AL_EAXREVERB_LATE_REVERB_DELAY", 0.0f },
	{ "reverb pan", EFX_VECTOR, AL_EAXREVERB_LATE_REVERB_PAN, "AL_EAXREVERB_LATE_REVERB_PAN", 0.0f },
	{ "echo time", EFX_FLOAT, AL_EAXREVERB_ECHO_TIME, "AL_EAXREVERB_ECHO_TIME", 0.0f },
	{ "echo depth", EFX_FLOAT, AL_EAXREVERB_ECHO_DEPTH, "AL_EAXREVERB_ECHO_DEPTH", 0.0f },
	{ "modulation time", EFX_FLOAT, AL_EAXREVERB_MODULATION_TIME, "AL_EAXREVERB_MODULATION_TIME", 0.0f },
	{ "modulation depth", EFX_FLOAT, AL_EAXREVERB_MODULATION_DEPTH, "AL_EAXREVERB_MODULATION_DEPTH", 0.0f },
	{ "air absorption hf", EFX_AIR_HF, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, "AL_EAXREVERB_AIR_ABSORPTION_GAINHF",
	  0.0f },
	{ "hf reference", EFX_FLOAT, AL_EAXREVERB_HFREFERENCE, "AL_EAXREVERB_HFREFERENCE", 0.0f },
	{ "lf reference", EFX_FLOAT, AL_EAXREVERB_LFREFERENCE, "AL_EAXREVERB_LFREFERENCE", 0.0f },
	{ "room rolloff factor", EFX_FLOAT, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, "AL_EAXREVERB_ROOM_ROLLOFF_FACTOR",
	  0.0f },
	{ "flags", EFX_FLAGS, AL_EAXREVERB_DECAY_HFLIMIT, "AL_EAXREVERB_DECAY_HFLIMIT", 0.0f },
};

// 2000 mB are a factor of ten in amplitude: 0 gives 1.0, -1000 gives about 0.316 and -2000 gives
// 0.1.
float MillibelsToGain(float mB) {
	return powf(10.0f, mB / 2000.0f);
}

// Reads one property's values and sets them on the effect; OpenAL's refusals only warn.
void SetProperty(zxLexer &src, const efxProperty_t &p, ALuint effect) {
	const zxSoundSystemLocal &s = soundSystemLocal;
	// alGetError also clears the error it returns, so asking after each property ties a warning to
	// the property that caused it.
	const auto check = [](const char *what) {
		const ALenum e = openal.alGetError();
		if (e != AL_NO_ERROR) {
			common->Warning("%s failed: 0x%x", what, e);
		}
	};
	float value = 0.0f;
	switch (p.value) {
	case EFX_IGNORED_INT:
		src.ParseInt();
		return;
	case EFX_FLOAT:
		value = src.ParseFloat();
		break;
	case EFX_SIZE: {
		const float size = src.ParseFloat();
		// Size 2 gives 8 / 16 = 0.5; from about 2.52 up the density stays at 1.
		value = std::clamp(size * size * size * 0.0625f, 0.0f, 1.0f);
		break;
	}
	case EFX_MILLIBELS:
		value = std::min(MillibelsToGain(static_cast<float>(src.ParseInt())), p.limit);
		break;
	case EFX_AIR_HF:
		// -50 mB gives about 0.944 and passes; -100 mB gives about 0.891 and is raised to 0.892.
		value = std::clamp(MillibelsToGain(src.ParseFloat()), 0.892f, 1.0f);
		break;
	case EFX_VECTOR: {
		float v[3];
		for (float &f : v) {
			f = src.ParseFloat();
		}
		// A failed read leaves v without three real values, so nothing is sent; ReadEffect sees
		// the same error and gives up the definition.
		if (src.HadError()) {
			return;
		}
		s.alEffectfv(effect, p.param, v);
		check(va("alEffectfv(%s, %.3f, %.3f, %.3f)", p.paramName, v[0], v[1], v[2]));
		return;
	}
	case EFX_FLAGS: {
		zxToken token;
		int limit = 0;
		// Only the property's own line is searched: a missing value gives 0 and does not swallow
		// the token on the next line. With a number, 63 has the bit of 32 set and gives 1, while
		// 31 gives 0.
		if (src.ReadTokenOnLine(&token) && token.type == TOKEN_NUMBER) {
			limit = (token.GetIntValue() & 32) ? 1 : 0;
		}
		s.alEffecti(effect, p.param, limit);
		check(va("alEffecti(%s, %d)", p.paramName, limit));
		return;
	}
	}
	if (src.HadError()) {
		return;
	}
	// Values that are no number would only draw OpenAL's refusal; they stay unsent.
	if (!std::isfinite(value)) {
		value = 0.0f;
	}
	s.alEffectf(effect, p.param, value);
	check(va("alEffectf(%s, %.3f)", p.paramName, value));
}
} // namespace

bool zxEFXFile::ReadEffect(zxLexer &src, zxSoundEffect *effect) {
	zxToken token;
	// No token at all is the plain end of the file: false without a reader error, which LoadFile
	// tells apart from a malformed definition with HadError.
	if (!src.ReadToken(&token)) {
		return false;
	}
	if (token != "reverb") {
		src.Error("zxEFXFile::ReadEffect: Unknown effect definition");
		return false;
	}
	zxToken name;
	src.ReadTokenOnLine(&name);
	if (!src.ReadToken(&token) || token != "{") {
		src.Error("zxEFXFile::ReadEffect: { not found, found %s", token.c_str());
		return false;
	}
	openal.alGetError();
	while (true) {
		if (!src.ReadToken(&token)) {
			src.Error("zxEFXFile::ReadEffect: EOF without closing brace");
			return false;
		}
		if (token == "}") {
			// The name is stored only at the closing brace, once the whole definition has been
			// read.
			effect->name = name;
			return true;
		}
		const efxProperty_t *found = nullptr;
		for (const efxProperty_t &p : efxProperties) {
			if (token == p.name) {
				found = &p;
				break;
			}
		}
		if (!found) {
			src.SkipRestOfLine();
			src.Error("zxEFXFile::ReadEffect: Invalid parameter in reverb definition");
			return false;
		}
		SetProperty(src, *found, effect->effect);
		if (src.HadError()) {
			return false;
		}
	}
}

bool zxEFXFile::LoadFile(const char *filename, bool OSPath) {
	// Errors come back as warnings: a malformed file drops itself, not the level load.
	zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NOFATALERRORS);
	src.LoadFile(filename, OSPath);
	if (!src.IsLoaded()) {
		return false;
	}
	const auto fail = [this] {
		Clear();
		return false;
	};
	if (!src.ExpectTokenString("Version")) {
		return fail();
	}
	const int version = src.ParseInt();
	if (src.HadError()) {
		return fail();
	}
	if (version != 1) {
		src.Error("zxEFXFile::LoadFile: Unknown file version");
		return fail();
	}
	while (!src.EndOfFile()) {
		// The OpenAL effect has to exist before the text is read, as SetProperty writes each value
		// straight to it. Append hands the object to effects; on the other paths it is deleted
		// here.
		zxSoundEffect *effect = new zxSoundEffect;
		if (!effect->alloc()) {
			delete effect;
			return fail();
		}
		if (ReadEffect(src, effect)) {
			effects.Append(effect);
			continue;
		}
		delete effect;
		if (src.HadError()) {
			return fail();
		}
		// No token left, though bytes may be (text ends at a zero byte).
		break;
	}
	return true;
}

bool zxEFXFile::FindEffect(const zxStr &name, ALuint *effect) const {
	for (const zxSoundEffect *e : effects) {
		// LoadFile does not look for duplicates: of two effects with one name, the one loaded
		// earlier is found. Without a match *effect keeps the caller's value.
		if (e->name == name) {
			*effect = e->effect;
			return true;
		}
	}
	return false;
}

void zxEFXFile::Clear() {
	effects.DeleteContents(true);
}

// [SECTION] Map reverb tables

zxStr zxMapReverb::GetMapFileName(const char *mapName, const char *) {
	zxStr name = "maps";
	name.AppendPath(mapName);
	name.SetFileExtension(".reverb");
	return name;
}

int zxMapReverb::LoadMap(const char *mapName, const char *filterName) {
	// A table without items gives 0, which differs from the -1 of one that could not be loaded.
	return LoadFile(GetMapFileName(mapName, filterName).c_str()) ? Num() : -1;
}

bool zxMapReverb::LoadFile(const char *filename, bool OSPath) {
	Clear();
	zxLexer src;
	src.LoadFile(filename, OSPath);
	if (!src.IsLoaded()) {
		return false;
	}
	// Set before parsing, because a failed ParseReverb clears the table and the name with it:
	// GetName is empty after a failure.
	fileName = filename;
	src.SetFlags(DECL_LEXER_FLAGS);
	return ParseReverb(src);
}

bool zxMapReverb::ParseReverb(zxLexer &src) {
	// Whatever stands before the first brace is skipped. The items follow as { area name } groups
	// up to the outer closing brace.
	src.SkipUntilString("{");
	zxToken token;
	while (!src.EndOfFile()) {
		if (!src.ReadToken(&token) || !token.Icmp("}")) {
			return true;
		}
		zxReverbItem_s item;
		if (token != "{") {
			Clear();
			return false;
		}
		// ParseItem expects the opening brace itself, so the token goes back.
		src.UnreadToken(&token);
		if (!ParseItem(src, item)) {
			Clear();
			return false;
		}
		items.Append(item);
	}
	return true;
}

bool zxMapReverb::ParseItem(zxLexer &src, zxReverbItem_s &item) {
	zxToken name;
	if (!src.ExpectTokenString("{")) {
		return false;
	}
	item.areaNum = src.ParseInt();
	if (src.HadError() || !src.ExpectAnyToken(&name)) {
		return false;
	}
	item.efxName = name;
	return src.ExpectTokenString("}") != 0;
}

int zxMapReverb::GetAreaIndex(int area) const {
	// The first match counts. ParseReverb appends without asking here, so a file naming an area
	// twice keeps both items, and the later one is not found by area.
	for (int i = 0; i < items.Num(); i++) {
		if (items[i].areaNum == area) {
			return i;
		}
	}
	return -1;
}

bool zxMapReverb::Append(int area, const char *name, bool over) {
	const int index = GetAreaIndex(area);
	if (index >= 0) {
		// Only the name changes, so the item keeps its index.
		if (over) {
			items[index].efxName = name;
			return true;
		}
		common->Warning("Area %d has exists with efx name %s", area, items[index].efxName.c_str());
		return false;
	}
	zxReverbItem_s item;
	item.areaNum = area;
	item.efxName = name;
	items.Append(item);
	return true;
}

void zxMapReverb::Clear() {
	items.Clear();
	fileName = "";
}
