// Beams.

#include "framework/DeclBeam.h"

#include "framework/DeclParse.h"
#include "framework/StandIns.h"
#include "zxlib/Lexer.h"

// Turns the text of a beam declaration into per-strand arrays that share one index. Parse reads
// the global counts, then fills one slot for each braced block, and FreeData puts the slots back
// to empty. A word in a block that is not a setting is looked up in this table, and its position
// is cast to beamCmdTypes_t, so the order here must match that enum: "SplineAdd" sits at 2, the
// value of BEAMCMD_SplineAdd.
const char *Beam_CMD_Type_Str[BEAMCMD_NUM] = {
	"SplineLinearToTarget",
	"SplineArcToTarget",
	"SplineAdd",
	"SplineAddSin",
	"SplineAddSinTime",
	"SplineAddSinTimeScaled",
	"ConvertSplineToNodes",
	"NodeLinearToTarget",
	"NodeElectric",
};

// A reparse starts from nothing, so that commands of the earlier parse are not appended to.
void qvDeclBeam::FreeData() {
	numNodes = 0;
	numBeams = 0;
	// Clears all the slots instead of stopping at numBeams, because Parse fills them by its own
	// count of blocks.
	for (int i = 0; i < MAX_BEAMS; i++) {
		thickness[i] = 0.0f;
		bFlat[i] = false;
		bTaperEndPoints[i] = false;
		shader[i] = nullptr;
		for (int j = 0; j < 2; j++) {
			quadShader[i][j] = nullptr;
			quadSize[i][j] = 0.0f;
		}
		cmds[i].Clear();
	}
}

// "(" x "," y "," z ")".
static zxVec3 ParseBeamVector(zxLexer &src) {
	src.ExpectTokenString("(");
	const zxVec3 v = Decl_ParseCommaVector(src);
	src.ExpectTokenString(")");
	return v;
}

bool qvDeclBeam::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token;
	Decl_StartBody(src, *this, text, textLength);

	int strand = 0;
	while (src.ReadToken(&token)) {
		if (!token.Icmp("}")) {
			break;
		}
		if (token == "numNodes") {
			numNodes = src.ParseInt();
			continue;
		}
		if (token == "numBeams") {
			numBeams = src.ParseInt();
			continue;
		}

		// Any other word opens a strand named by its material.
		const zxStr material = token;
		// Only the name has been read at this point, so the block must be skipped whole or its
		// contents would be taken for strand names.
		if (strand >= MAX_BEAMS) {
			// A warning, not an error: a faulty file must not stop the engine.
			src.Warning("[Ostrel]: beam decl '%s' over(%d)", GetName(), MAX_BEAMS);
			src.SkipBracedSection(true);
			continue;
		}
		if (!src.ExpectTokenString("{")) {
			break;
		}
		while (src.ReadToken(&token)) {
			if (!token.Icmp("}")) {
				break;
			}
			if (!token.Icmp("thickness")) {
				thickness[strand] = static_cast<float>(src.ParseInt());
			} else if (!token.Icmp("taperEnds")) {
				bTaperEndPoints[strand] = src.ParseBool();
			} else if (!token.Icmp("flat")) {
				bFlat[strand] = src.ParseBool();
			} else if (!token.Icmp("quadEndSize")) {
				quadSize[strand][1] = src.ParseFloat();
			} else if (!token.Icmp("quadoriginSize")) {
				quadSize[strand][0] = src.ParseFloat();
			} else if (!token.Icmp("quadEndShader")) {
				src.ReadToken(&token);
				quadShader[strand][1] = declManager->FindMaterial(token.c_str(), true);
			} else if (!token.Icmp("quadoriginShader")) {
				src.ReadToken(&token);
				quadShader[strand][0] = declManager->FindMaterial(token.c_str(), true);
			} else {
				// A search that runs off the end leaves cmd at BEAMCMD_NUM, which marks an unknown
				// word.
				int cmd = 0;
				while (cmd < BEAMCMD_NUM && token.Icmp(Beam_CMD_Type_Str[cmd])) {
					cmd++;
				}
				if (cmd == BEAMCMD_NUM) {
					src.Warning("Invalid or unexpected token %s in decl '%s'\n", token.c_str(), GetName());
					// Drops the operands too, which would otherwise be read as keywords.
					src.SkipRestOfLine();
					continue;
				}
				beamCmd_s c;
				c.type = static_cast<beamCmdTypes_t>(cmd);
				// Commands without a case take no operands. c is fresh each time, so operands that
				// are not read stay zero: SplineAdd leaves phase at 0,0,0.
				switch (c.type) {
				case BEAMCMD_SplineAdd:
					c.index = src.ParseInt();
					c.offset = ParseBeamVector(src);
					break;
				case BEAMCMD_SplineAddSin:
				case BEAMCMD_SplineAddSinTim:
				case BEAMCMD_SplineAddSinTimeScaled:
					c.index = src.ParseInt();
					c.offset = ParseBeamVector(src);
					c.phase = ParseBeamVector(src);
					break;
				case BEAMCMD_NodeElectric: c.offset = ParseBeamVector(src); break;
				default: break;
				}
				cmds[strand].Append(c);
			}
		}
		// Needs the copy in material, since token has been overwritten by the block's contents.
		shader[strand] = declManager->FindMaterial(material.c_str(), true);
		strand++;
	}

	// Done after the loop because numNodes may stand anywhere in the text; 40 becomes 32.
	if (numNodes > MAX_BEAM_NODES) {
		numNodes = MAX_BEAM_NODES;
	}
	return true;
}
