// Sound shader declarations: parsing, the listing and the questions the mixer asks.

#include "sound/SoundShader.h"

#include <cstring>

#include "framework/Common.h"
#include "framework/DeclParse.h"
#include "framework/FileSystem.h"
#include "sound/SoundLocal.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

zxSoundShader::zxSoundShader() {
	Init();
}

// Gives the fields their values before any parse. The memset calls rely on parms and the two
// sample lists being plain data.
void zxSoundShader::Init() {
	memset(&parms, 0, sizeof(parms));
	parms.subIndex = -1;
	desc = "<no description>";
	errorDuringParse = false;
	onDemand = false;
	numLeadins = 0;
	numEntries = 0;
	leadinVolume = 0.0f;
	altSound = nullptr;
	speakerMask = 0;
	memset(leadins, 0, sizeof(leadins));
	memset(entries, 0, sizeof(entries));
}

// Builds a shader with one sample named after the shader itself: "sound/door" gets a body holding
// "sound/door.wav". The newline after the generated comment matters, as the opening brace would
// otherwise be part of that comment.
bool zxSoundShader::SetDefaultText() {
	zxStr wavname = GetName();
	wavname.DefaultFileExtension(".wav");
	char generated[2048];
	zxStr::snPrintf(generated, sizeof(generated), "sound %s // IMPLICITLY GENERATED\n{\n%s\n}\n", GetName(),
					wavname.c_str());
	SetText(generated);
	return true;
}

// The one token in this body contains ".wav", so ParseShader takes it as an ordinary sample.
const char *zxSoundShader::DefaultDefinition() const {
	return "{\n\t_default.wav\n}";
}

// Only the counts are reset. The samples come from the sound cache and are not freed here, and the
// stale pointers go unread because the loops over the lists stop at the counts.
void zxSoundShader::FreeData() {
	numLeadins = 0;
	numEntries = 0;
}

// A failed parse does not leave a half-filled shader in use: MakeDefault replaces it and the
// caller gets false.
bool zxSoundShader::Parse(const char *text, const int textLength) {
	zxLexer src;
	Decl_StartBody(src, *this, text, textLength);
	errorDuringParse = false;
	if (!ParseShader(src) || errorDuringParse) {
		MakeDefault();
		return false;
	}
	return true;
}

namespace {
// Pairs a keyword with the bits it sets; used for both the shader flags and the speaker mask.
struct flagKeyword_t {
	const char *name;
	int flag;
};
const flagKeyword_t flagKeywords[] = {
	{ "private", SSF_PRIVATE_SOUND },	   { "antiPrivate", SSF_ANTI_PRIVATE_SOUND },
	{ "no_occlusion", SSF_NO_OCCLUSION },  { "global", SSF_GLOBAL },
	{ "omnidirectional", SSF_OMNIDIRECTIONAL }, { "looping", SSF_LOOPING },
	{ "playonce", SSF_PLAY_ONCE },		   { "unclamped", SSF_UNCLAMPED },
	{ "no_flicker", SSF_NO_FLICKER },	   { "no_dups", SSF_NO_DUPS },
	{ "omniwhenclose", SSF_OMNI_WHEN_CLOSE }, { "NOREVERB", SSF_NOREVERB },
};
// Each value is a separate bit, so keywords add up: mask_left with mask_right gives 1 | 2 = 3. A
// shader with none of them keeps a mask of 0.
const flagKeyword_t maskKeywords[] = {
	{ "mask_center", 4 },	 { "mask_left", 1 },	 { "mask_right", 2 },
	{ "mask_backright", 32 }, { "mask_backleft", 16 }, { "mask_lfe", 8 },
};
// Accepted without effect. Without this list they would reach the unknown-token case and fail the
// whole shader.
const char *const ignoredKeywords[] = { "ordered", "plain", "onDemand", "jawflap", "noportalflow" };

// A voice-over sound of another language, when the file exists.
zxStr LocalizedSound(const zxStr &name) {
	const char *lang = cvarSystem->GetCVarString("sys_lang");
	if (!zxStr::Icmp(lang, "english") || name.Find("sound/vo/", false) < 0) {
		return name;
	}
	zxStr rest = name;
	rest.ToLower();
	if (rest.IcmpPrefix("sound/vo/") == 0) {
		// 9 is the length of "sound/vo/". With the language "french", "sound/vo/a/b.wav" becomes
		// "sound/vo/french/a/b.wav", then the same path with .ogg is tried, and failing both the
		// original name is returned.
		rest = rest.Right(rest.Length() - 9);
	}
	zxStr localized = va("sound/vo/%s/%s", lang, rest.c_str());
	if (fileSystem->ReadFile(localized.c_str(), nullptr) > 0) {
		return localized;
	}
	localized.SetFileExtension(".ogg");
	if (fileSystem->ReadFile(localized.c_str(), nullptr) > 0) {
		return localized;
	}
	return name;
}
} // namespace

bool zxSoundShader::ParseShader(zxLexer &src) {
	zxToken token;
	// A shader can be parsed more than once, so values from an earlier text must not carry over.
	parms.minDistance = 1.0f;
	parms.maxDistance = 10.0f;
	parms.volume = 1.0f;
	parms.shakes = 0.0f;
	parms.soundShaderFlags = 0;
	parms.soundClass = 0;
	parms.subIndex = -1;
	speakerMask = 0;
	altSound = nullptr;
	memset(leadins, 0, sizeof(leadins));
	memset(entries, 0, sizeof(entries));
	numLeadins = 0;
	numEntries = 0;

	int maxSamples = SOUND_MAX_LIST_WAVS_OF_SHADER;
	const int perShader = zxSoundSystemLocal::s_maxSoundsPerShader.GetInteger();
	// The cvar can lower the limit but not raise it, and it is ignored during a build or when out
	// of range.
	if (!cvarSystem->GetCVarBool("com_makingBuild") && perShader >= 1 && perShader <= SOUND_MAX_LIST_WAVS_OF_SHADER) {
		maxSamples = perShader;
	}
	zxSoundCache *cache = soundSystemLocal.soundCache;

	while (src.ReadToken(&token)) {
		if (token == "}") {
			// Checked at the closing brace because shakes and the samples may come in either
			// order.
			if (parms.shakes > 0.0f) {
				CheckShakesAndOgg();
			}
			return true;
		}
		// Can only raise the limit, up to the size of the lists. It must stand before the samples
		// it is meant to admit, since the limit is tested as each one is read.
		if (!token.Icmp("minSamples")) {
			const int n = src.ParseInt();
			if (n > maxSamples) {
				maxSamples = n < SOUND_MAX_LIST_WAVS_OF_SHADER ? n : SOUND_MAX_LIST_WAVS_OF_SHADER;
			}
			continue;
		}
		if (!token.Icmp("description")) {
			src.ReadTokenOnLine(&token);
			desc = token.c_str();
			continue;
		}
		if (!token.Icmp("mindistance")) {
			parms.minDistance = src.ParseFloat();
			continue;
		}
		if (!token.Icmp("maxdistance")) {
			parms.maxDistance = src.ParseFloat();
			continue;
		}
		if (!token.Icmp("shakes")) {
			// The number is optional. In "shakes looping" the second word is put back for the main
			// loop, which then sets its flag, and shakes becomes 1.0; a closing brace is put back
			// the same way.
			src.ExpectAnyToken(&token);
			if (token.type == TOKEN_NUMBER) {
				parms.shakes = token.GetFloatValue();
			} else {
				src.UnreadToken(&token);
				parms.shakes = 1.0f;
			}
			continue;
		}
		// Both numbers are read and dropped, but the comma between them is still required.
		if (!token.Icmp("reverb")) {
			src.ParseFloat();
			if (!src.ExpectTokenString(",")) {
				src.FreeSource();
				return false;
			}
			src.ParseFloat();
			continue;
		}
		if (!token.Icmp("volume")) {
			parms.volume = src.ParseFloat();
			continue;
		}
		if (!token.Icmp("leadinVolume")) {
			leadinVolume = src.ParseFloat();
			continue;
		}
		// The inner loops cannot continue the outer one themselves, so they report a hit through
		// this flag.
		bool matched = false;
		for (const flagKeyword_t &mask : maskKeywords) {
			if (!token.Icmp(mask.name)) {
				speakerMask |= mask.flag;
				matched = true;
				break;
			}
		}
		if (matched) {
			continue;
		}
		if (!token.Icmp("soundClass")) {
			src.ReadToken(&token);
			if (!token.Icmp("SC_MUSIC")) {
				parms.soundClass = SOUNDCLASS_MUSIC;
			} else if (!token.Icmp("SC_VOICE")) {
				parms.soundClass = SOUNDCLASS_VOICE;
			} else if (!token.Icmp("SC_VOICEDUCKER")) {
				parms.soundClass = SOUNDCLASS_VOICEDUCKER;
			} else if (!token.Icmp("SC_AELO")) {
				parms.soundClass = SOUNDCLASS_AELOWALK;
			} else {
				// Other text is read as a number; a word that is not one gives 0, which passes the
				// range check below.
				parms.soundClass = atoi(token.c_str());
			}
			if (parms.soundClass < 0 || parms.soundClass >= SOUND_MAX_CLASSES) {
				src.Warning("SoundClass out of range");
				return false;
			}
			continue;
		}
		if (!token.Icmp("altSound")) {
			if (!src.ReadToken(&token)) {
				src.Warning("Expected a sound shader after altSound");
				return false;
			}
			altSound = declManager->FindSound(token.c_str());
			continue;
		}
		for (const char *ignored : ignoredKeywords) {
			if (!token.Icmp(ignored)) {
				matched = true;
				break;
			}
		}
		if (matched) {
			continue;
		}
		for (const flagKeyword_t &flag : flagKeywords) {
			if (!token.Icmp(flag.name)) {
				parms.soundShaderFlags |= flag.flag;
				matched = true;
				break;
			}
		}
		if (matched) {
			continue;
		}
		if (!token.Icmp("bleep")) {
			src.SkipRestOfLine();
			continue;
		}
		if (!token.Icmpn("subtitle", 8)) {
			// The line number is joined to the keyword, after its 8 letters: "subtitle3" gives 3
			// and a bare "subtitle" gives 0.
			const int line = atoi(token.c_str() + 8);
			const float time = src.ParseFloat();
			src.ReadToken(&token);
			const int index = soundSystemLocal.GetSubtitleIndex(GetName());
			soundSystemLocal.SetSubtitleData(index, line, token.c_str(), time, line);
			parms.subIndex = index;
			src.SkipRestOfLine();
			continue;
		}
		if (!token.Icmp("leadin")) {
			if (!src.ReadToken(&token)) {
				src.Warning("Expected sound after leadin");
				return false;
			}
			// A sample beyond the limit, or any sample when there is no cache, is skipped quietly
			// and the parse goes on.
			if (cache && numLeadins < maxSamples) {
				leadins[numLeadins++] = cache->FindSound(token.c_str(), onDemand);
			}
			continue;
		}
		// Tested after the keywords, so anything left that contains either extension counts as a
		// sample.
		if (token.Find(".wav", false) >= 0 || token.Find(".ogg", false) >= 0) {
			if (cache && numEntries < maxSamples) {
				zxStr name = token.c_str();
				// Slashes are changed first because LocalizedSound looks for "sound/vo/" with
				// forward slashes.
				name.BackSlashesToSlashes();
				name = LocalizedSound(name);
				entries[numEntries++] = cache->FindSound(name, onDemand);
			}
			continue;
		}
		src.Warning("unknown token '%s'", token.c_str());
		return false;
	}
	// The text ran out before the closing brace, which counts as a failure.
	return false;
}

void zxSoundShader::List() const {
	common->Printf("%4i: %s\n", Index(), GetName());
	// Icmp gives 0 for equal strings, so the line is printed only when a real description was set.
	if (desc.Icmp("<no description>")) {
		common->Printf("      description: %s\n", desc.c_str());
	}
	for (int k = 0; k < numLeadins; k++) {
		const zxSoundSample *s = leadins[k];
		// The shift turns bytes into whole kilobytes, rounding down: 5000 bytes show as 4.
		common->Printf("      %5dms %4dKb %s (LEADIN)\n",
					   zxSoundSystemLocal::SamplesToMilliseconds(s->LengthIn44kHzSamples()), s->objectMemSize >> 10,
					   s->name.c_str());
	}
	for (int k = 0; k < numEntries; k++) {
		const zxSoundSample *s = entries[k];
		common->Printf("      %5dms %4dKb %s\n", zxSoundSystemLocal::SamplesToMilliseconds(s->LengthIn44kHzSamples()),
					   s->objectMemSize >> 10, s->name.c_str());
	}
}

// Looks at the main samples only; a lead-in that fell back to the default sound does not count.
bool zxSoundShader::HasDefaultSound() const {
	for (int i = 0; i < numEntries; i++) {
		if (entries[i] && entries[i]->defaultSound) {
			return true;
		}
	}
	return false;
}

// Treats lead-ins and entries as one list, lead-ins first. With 2 lead-ins, index 3 is entry 1. A
// negative index or one past the end gives an empty string. The name belongs to the sample, so the
// pointer must not outlive it.
const char *zxSoundShader::GetSound(int index) const {
	if (index >= 0) {
		if (index < numLeadins) {
			return leadins[index]->name.c_str();
		}
		index -= numLeadins;
		if (index < numEntries) {
			return entries[index]->name.c_str();
		}
	}
	return "";
}

// Warns once for each Ogg sample and returns whether there was one. ParseShader ignores the
// result, so such a shader still loads.
bool zxSoundShader::CheckShakesAndOgg() const {
	bool warned = false;
	const auto check = [&](const zxSoundSample *const *list, int count) {
		for (int i = 0; i < count; i++) {
			if (list[i] && list[i]->objectInfo.wFormatTag == WAVE_FORMAT_TAG_OGG) {
				common->Warning("sound shader '%s' has shakes and uses OGG file '%s'", GetName(),
								list[i]->name.c_str());
				warned = true;
			}
		}
	};
	check(leadins, numLeadins);
	check(entries, numEntries);
	return warned;
}
