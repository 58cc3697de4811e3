// Effects.

#include "framework/DeclFX.h"

#include "framework/Common.h"
#include "framework/DeclParse.h"
#include "renderer/ModelManager.h"
#include "zxlib/Lexer.h"
#include "zxlib/math/Angles.h"

// Turns the text of an effect into events, a list of actions in the order written. Parse reads the
// outer block and hands each inner block to ParseSingleFXAction, which tries three keyword tables
// and then a chain of keywords with their own syntax. Media named by an action are looked up
// during the parse through FindMedia. An action can refer back to an earlier one by its index in
// events, so the order of the list carries meaning.
const char *zxDeclFX::DefaultDefinition() const {
	return "{\n\t{\n\t\tduration\t5\n\t\tmodel\t\t_default\n\t}\n}";
}

void zxDeclFX::List() const {
	common->Printf("%s, %d stages\n", GetName(), events.Num());
}

void zxDeclFX::Print() const {
	common->Printf("%d events\n", events.Num());
	// Indexed by the action's type, so the order must follow the FX_ values. A type with a null
	// entry prints nothing, and the range test below has to grow together with the table.
	static const char *const kinds[] = { "FX_LIGHT", "FX_PARTICLE", "FX_DECAL", "FX_MODEL",
										 "FX_SOUND", "FX_SHAKE", "FX_ATTACHLIGHT", nullptr,
										 "FX_ATTACHENTITY", "FX_LAUNCH", "FX_SHOCKWAVE" };
	for (int i = 0; i < events.Num(); i++) {
		const zxFXSingleAction &ex = events[i];
		if (ex.type >= 0 && ex.type <= FX_SHOCKWAVE && kinds[ex.type]) {
			common->Printf("%s %s\n", kinds[ex.type], ex.data.c_str());
		}
	}
}

// An unknown name leaves useAxis as it was, without a warning.
void zxDeclFX::ParseUseAxis(zxStr &text, zxFXSingleAction &action) const {
	static const struct {
		const char *name;
		fxAxis axis;
	} names[] = { { "current", AXIS_CURRENT },
				  { "normal", AXIS_NORMAL },
				  { "bounce", AXIS_BOUNCE },
				  { "incoming", AXIS_INCOMING },
				  { "customlocal", AXIS_CUSTOMLOCAL } };
	for (const auto &n : names) {
		if (!text.Icmp(n.name)) {
			action.useAxis = n.axis;
			return;
		}
	}
}

namespace {

enum fxMedia_t { MEDIA_MATERIAL,
				 MEDIA_SOUND,
				 MEDIA_ENTITYDEF,
				 MEDIA_MODEL };

// Makes sure the media an action names exist (declarations) or are loaded (models).
void FindMedia(fxMedia_t media, const char *name) {
	// The results are dropped, as the action keeps only the name; the lookup is made for its
	// effect on the managers.
	switch (media) {
	case MEDIA_MATERIAL: declManager->FindType(DECL_MATERIAL, name, true); break;
	case MEDIA_SOUND: declManager->FindType(DECL_SOUND, name, true); break;
	case MEDIA_ENTITYDEF: declManager->FindType(DECL_ENTITYDEF, name, true); break;
	case MEDIA_MODEL:
		// No models where the framework runs without the renderer.
		if (renderModelManager) {
			renderModelManager->FindModel(name);
		}
		break;
	}
}

// The keywords followed by the name of the media that the action uses.
const struct {
	const char *keyword;
	int kind;
	fxMedia_t media;
} namedMediaKeywords[] = {
	{ "attachlight", FX_ATTACHLIGHT, MEDIA_MATERIAL },
	{ "attachentity", FX_ATTACHENTITY, MEDIA_MODEL },
	{ "launch", FX_LAUNCH, MEDIA_ENTITYDEF },
	{ "model", FX_MODEL, MEDIA_MODEL },
	{ "particle", FX_PARTICLE, MEDIA_MODEL },
	{ "decal", FX_DECAL, MEDIA_MATERIAL },
	{ "sound", FX_SOUND, MEDIA_SOUND },
	{ "shockwave", FX_SHOCKWAVE, MEDIA_ENTITYDEF },
};

// The keywords followed by one number.
const struct {
	const char *keyword;
	// A pointer to member lets one loop fill whichever field the row names, so a new keyword with
	// a single number needs only a new row.
	float zxFXSingleAction::*field;
} numberKeywords[] = {
	{ "delay", &zxFXSingleAction::delay },
	{ "rotate", &zxFXSingleAction::rotate },
	{ "duration", &zxFXSingleAction::duration },
	{ "restart", &zxFXSingleAction::restart },
	{ "fadeIn", &zxFXSingleAction::fadeInTime },
	{ "fadeOut", &zxFXSingleAction::fadeOutTime },
	{ "size", &zxFXSingleAction::size },
};

// The keywords that set a flag and take nothing.
const struct {
	const char *keyword;
	bool zxFXSingleAction::*field;
} flagKeywords[] = {
	{ "noshadows", &zxFXSingleAction::noshadows },
	{ "particleTrackVelocity", &zxFXSingleAction::particleTrackVelocity },
	{ "ignoreMaster", &zxFXSingleAction::shakeIgnoreMaster },
};

} // namespace

// Expects the opening brace to be consumed already and reads through the closing one. An action
// has one type and one data, so a later media keyword in the same block replaces an earlier one.
// The action joins events only after this returns, so it cannot find itself by name.
void zxDeclFX::ParseSingleFXAction(zxLexer &src, zxFXSingleAction &FXAction) {
	zxToken token;
	FXAction = zxFXSingleAction();

	while (src.ReadToken(&token)) {
		if (token == "}") {
			break;
		}
		// After a media match token holds the media name, no longer the keyword. Without this flag
		// a sound called "size" would be matched again as a number keyword and swallow the next
		// token.
		bool known = false;
		for (const auto &k : namedMediaKeywords) {
			if (!token.Icmp(k.keyword)) {
				src.ReadToken(&token);
				FXAction.data = token;
				FXAction.type = k.kind;
				FindMedia(k.media, FXAction.data.c_str());
				known = true;
				break;
			}
		}
		for (const auto &k : numberKeywords) {
			if (!known && !token.Icmp(k.keyword)) {
				FXAction.*k.field = src.ParseFloat();
				known = true;
			}
		}
		for (const auto &k : flagKeywords) {
			if (!known && !token.Icmp(k.keyword)) {
				FXAction.*k.field = true;
				known = true;
			}
		}
		if (known) {
			continue;
		}

		// Takes five values in fixed order: "shake 1,2,3,1,4" gives time 1, amplitude 2, distance
		// 3, falloff true and impulse 4.
		if (!token.Icmp("shake")) {
			FXAction.type = FX_SHAKE;
			FXAction.shakeTime = src.ParseFloat();
			src.ExpectTokenString(",");
			FXAction.shakeAmplitude = src.ParseFloat();
			src.ExpectTokenString(",");
			FXAction.shakeDistance = src.ParseFloat();
			src.ExpectTokenString(",");
			FXAction.shakeFalloff = src.ParseBool();
			src.ExpectTokenString(",");
			FXAction.shakeImpulse = src.ParseFloat();
		} else if (!token.Icmp("name")) {
			src.ReadToken(&token);
			FXAction.name = token;
		} else if (!token.Icmp("fire")) {
			src.ReadToken(&token);
			FXAction.fire = token;
		} else if (!token.Icmp("random")) {
			FXAction.random1 = src.ParseFloat();
			src.ExpectTokenString(",");
			FXAction.random2 = src.ParseFloat();
			// Order matters here: "delay 2" before "random 1,3" is reset to 0, while a delay
			// written after it stays.
			FXAction.delay = 0.0f;
		} else if (!token.Icmp("trackorigin")) {
			FXAction.trackOrigin = src.ParseBool();
		} else if (!token.Icmp("offset")) {
			FXAction.offset = Decl_ParseCommaVector(src);
		} else if (!token.Icmp("axis")) {
			zxVec3 v = Decl_ParseCommaVector(src);
			// ToMat3 builds the axes from a unit direction, so the written length must not count:
			// 0,0,2 becomes 0,0,1. Both axis and angle write the same matrix, and the later one in
			// the block wins.
			v.Normalize();
			FXAction.axis = v.ToMat3();
			FXAction.explicitAxis = true;
		} else if (!token.Icmp("angle")) {
			const zxVec3 v = Decl_ParseCommaVector(src);
			FXAction.axis = zxAngles(v.x, v.y, v.z).ToMat3();
			FXAction.explicitAxis = true;
		} else if (!token.Icmp("uselight") || !token.Icmp("useModel")) {
			// Remembered now because the next read overwrites token.
			const bool light = !token.Icmp("uselight");
			src.ReadToken(&token);
			FXAction.data = token;
			// The last earlier action of that name wins.
			for (int i = 0; i < events.Num(); i++) {
				// There is no break, so with matching actions at 0 and 2 sibling ends as 2. Colour
				// and radius are copied at once, which is why the light referred to must come
				// earlier in the text.
				if (!events[i].name.Icmp(FXAction.data)) {
					FXAction.sibling = i;
					if (light) {
						FXAction.lightColor = events[i].lightColor;
						FXAction.lightRadius = events[i].lightRadius;
					}
				}
			}
			FXAction.type = light ? FX_LIGHT : FX_MODEL;
			FindMedia(light ? MEDIA_MATERIAL : MEDIA_MODEL, FXAction.data.c_str());
		} else if (!token.Icmp("light")) {
			// The material, a colour and a radius: "light flash, 1,0.5,0, 200" gives colour
			// 1,0.5,0 and radius 200.
			src.ReadToken(&token);
			FXAction.data = token;
			src.ExpectTokenString(",");
			FXAction.lightColor = Decl_ParseCommaVector(src);
			src.ExpectTokenString(",");
			FXAction.lightRadius = src.ParseFloat();
			FXAction.type = FX_LIGHT;
			FindMedia(MEDIA_MATERIAL, FXAction.data.c_str());
		} else if (!token.Icmp("useAxis")) {
			// Reading is confined to the line so that a missing name does not swallow the keyword
			// on the next one.
			if (src.ReadTokenOnLine(&token)) {
				ParseUseAxis(token, FXAction);
			}
			src.SkipRestOfLine();
		} else {
			// Reading goes on with the next token, so an unknown keyword followed by a number
			// warns twice.
			src.Warning("FX File: bad token");
		}
	}
}

bool zxDeclFX::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token;
	Decl_StartBody(src, *this, text, textLength);

	while (src.ReadToken(&token)) {
		if (token == "}") {
			break;
		}
		// The joint belongs to the whole effect, not to one action; a repeated bindto replaces it.
		if (!token.Icmp("bindto")) {
			src.ReadToken(&token);
			joint = token;
			continue;
		}
		if (token == "{") {
			zxFXSingleAction action;
			ParseSingleFXAction(src, action);
			events.Append(action);
			continue;
		}
	}

	// The lexer is shared with ParseSingleFXAction, so this one test also covers errors raised
	// inside the actions. Actions read up to then stay in events.
	if (src.HadError()) {
		src.Warning("FX decl '%s' had a parse error", GetName());
		return false;
	}
	return true;
}
