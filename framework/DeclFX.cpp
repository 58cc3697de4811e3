// Effects.

#include "framework/DeclFX.h"

#include "framework/Common.h"
#include "framework/StandIns.h"
#include "zxlib/Lexer.h"
#include "zxlib/math/Angles.h"

const char *zxDeclFX::DefaultDefinition() const {
	return "{\n\t{\n\t\tduration\t5\n\t\tmodel\t\t_default\n\t}\n}";
}

void zxDeclFX::List() const {
	common->Printf("%s, %d stages\n", GetName(), events.Num());
}

void zxDeclFX::Print() const {
	common->Printf("%d events\n", events.Num());
	static const char *const kinds[] = { "FX_LIGHT",       "FX_PARTICLE", "FX_DECAL",  "FX_MODEL",
										 "FX_SOUND",       "FX_SHAKE",    "FX_ATTACHLIGHT", nullptr,
										 "FX_ATTACHENTITY", "FX_LAUNCH",  "FX_SHOCKWAVE" };
	for (int i = 0; i < events.Num(); i++) {
		const zxFXSingleAction &ex = events[i];
		if (ex.type >= 0 && ex.type <= FX_SHOCKWAVE && kinds[ex.type]) {
			common->Printf("%s %s\n", kinds[ex.type], ex.data.c_str());
		}
	}
}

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

// Three numbers with the two commas between them.
static zxVec3 ParseVector(zxLexer &src) {
	zxVec3 v;
	v.x = src.ParseFloat();
	src.ExpectTokenString(",");
	v.y = src.ParseFloat();
	src.ExpectTokenString(",");
	v.z = src.ParseFloat();
	return v;
}

void zxDeclFX::ParseSingleFXAction(zxLexer &src, zxFXSingleAction &FXAction) {
	zxToken token;
	FXAction = zxFXSingleAction();

	while (src.ReadToken(&token)) {
		if (token == "}") {
			break;
		}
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
		} else if (!token.Icmp("noshadows")) {
			FXAction.noshadows = true;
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
			FXAction.delay = 0.0f;
		} else if (!token.Icmp("delay")) {
			FXAction.delay = src.ParseFloat();
		} else if (!token.Icmp("rotate")) {
			FXAction.rotate = src.ParseFloat();
		} else if (!token.Icmp("duration")) {
			FXAction.duration = src.ParseFloat();
		} else if (!token.Icmp("trackorigin")) {
			FXAction.trackOrigin = src.ParseBool();
		} else if (!token.Icmp("restart")) {
			FXAction.restart = src.ParseFloat();
		} else if (!token.Icmp("fadeIn")) {
			FXAction.fadeInTime = src.ParseFloat();
		} else if (!token.Icmp("fadeOut")) {
			FXAction.fadeOutTime = src.ParseFloat();
		} else if (!token.Icmp("size")) {
			FXAction.size = src.ParseFloat();
		} else if (!token.Icmp("offset")) {
			FXAction.offset = ParseVector(src);
		} else if (!token.Icmp("axis")) {
			zxVec3 v = ParseVector(src);
			v.Normalize();
			FXAction.axis = v.ToMat3();
			FXAction.explicitAxis = true;
		} else if (!token.Icmp("angle")) {
			zxAngles a;
			a[0] = src.ParseFloat();
			src.ExpectTokenString(",");
			a[1] = src.ParseFloat();
			src.ExpectTokenString(",");
			a[2] = src.ParseFloat();
			FXAction.axis = a.ToMat3();
			FXAction.explicitAxis = true;
		} else if (!token.Icmp("uselight")) {
			src.ReadToken(&token);
			FXAction.data = token;
			for (int i = 0; i < events.Num(); i++) {
				if (!events[i].name.Icmp(FXAction.data)) {
					FXAction.sibling = i;
					FXAction.lightColor = events[i].lightColor;
					FXAction.lightRadius = events[i].lightRadius;
				}
			}
			FXAction.type = FX_LIGHT;
			declManager->FindType(DECL_MATERIAL, FXAction.data.c_str(), true);
		} else if (!token.Icmp("attachlight")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_ATTACHLIGHT;
			declManager->FindType(DECL_MATERIAL, FXAction.data.c_str(), true);
		} else if (!token.Icmp("attachentity")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_ATTACHENTITY;
			renderModelManager->FindModel(FXAction.data.c_str());
		} else if (!token.Icmp("launch")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_LAUNCH;
			declManager->FindType(DECL_ENTITYDEF, FXAction.data.c_str(), true);
		} else if (!token.Icmp("useModel")) {
			src.ReadToken(&token);
			FXAction.data = token;
			for (int i = 0; i < events.Num(); i++) {
				if (!events[i].name.Icmp(FXAction.data)) {
					FXAction.sibling = i;
				}
			}
			FXAction.type = FX_MODEL;
			renderModelManager->FindModel(FXAction.data.c_str());
		} else if (!token.Icmp("light")) {
			src.ReadToken(&token);
			FXAction.data = token;
			src.ExpectTokenString(",");
			FXAction.lightColor = ParseVector(src);
			src.ExpectTokenString(",");
			FXAction.lightRadius = src.ParseFloat();
			FXAction.type = FX_LIGHT;
			declManager->FindType(DECL_MATERIAL, FXAction.data.c_str(), true);
		} else if (!token.Icmp("model")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_MODEL;
			renderModelManager->FindModel(FXAction.data.c_str());
		} else if (!token.Icmp("particle")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_PARTICLE;
			renderModelManager->FindModel(FXAction.data.c_str());
		} else if (!token.Icmp("decal")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_DECAL;
			declManager->FindType(DECL_MATERIAL, FXAction.data.c_str(), true);
		} else if (!token.Icmp("particleTrackVelocity")) {
			FXAction.particleTrackVelocity = true;
		} else if (!token.Icmp("sound")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_SOUND;
			declManager->FindType(DECL_SOUND, FXAction.data.c_str(), true);
		} else if (!token.Icmp("ignoreMaster")) {
			FXAction.shakeIgnoreMaster = true;
		} else if (!token.Icmp("shockwave")) {
			src.ReadToken(&token);
			FXAction.data = token;
			FXAction.type = FX_SHOCKWAVE;
			declManager->FindType(DECL_ENTITYDEF, FXAction.data.c_str(), true);
		} else if (!token.Icmp("useAxis")) {
			if (src.ReadTokenOnLine(&token)) {
				ParseUseAxis(token, FXAction);
			}
			src.SkipRestOfLine();
		} else {
			src.Warning("FX File: bad token");
		}
	}
}

bool zxDeclFX::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token;
	src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
	src.SetFlags(DECL_LEXER_FLAGS);
	src.SkipUntilString("{");

	while (src.ReadToken(&token)) {
		if (token == "}") {
			break;
		}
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

	if (src.HadError()) {
		src.Warning("FX decl '%s' had a parse error", GetName());
		return false;
	}
	return true;
}
