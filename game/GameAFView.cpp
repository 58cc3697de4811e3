// What the articulated-figure editor shows of our game's figures and the command its "Kill"
// runs. Our game has no physics: a figure stands as its declaration places its bodies about
// the entity, and only what that gives (bodies, names, constraints) is drawn.

#include "game/GameAFView.h"

#include "framework/DeclAF.h"
#include "framework/DeclManager.h"
#include "game/GameLocal.h"
#include "renderer/RenderWorld.h"
#include "zxlib/bv/Bounds.h"

namespace {

zxCVar af_showBodies("af_showBodies", "0", CVAR_GAME | CVAR_BOOL, "show bodies");
zxCVar af_showBodyNames("af_showBodyNames", "0", CVAR_GAME | CVAR_BOOL, "show body names");
zxCVar af_showConstraints("af_showConstraints", "0", CVAR_GAME | CVAR_BOOL, "show constraints");
zxCVar af_showConstraintNames("af_showConstraintNames", "0", CVAR_GAME | CVAR_BOOL, "show constraint names");
// Without physics there are no limits, activity, trees or masses to show; the settings are
// kept for the editor's check boxes.
zxCVar af_showLimits("af_showLimits", "0", CVAR_GAME | CVAR_BOOL, "show joint limits");
zxCVar af_showActive("af_showActive", "0", CVAR_GAME | CVAR_BOOL, "show tree-like structures of articulated figures not at rest");
zxCVar af_showTrees("af_showTrees", "0", CVAR_GAME | CVAR_BOOL, "show tree-like structures");
zxCVar af_showMass("af_showMass", "0", CVAR_GAME | CVAR_BOOL, "show the mass of each body");

const zxVec4 BODY_COLOR(0.0f, 1.0f, 0.0f, 1.0f);
const zxVec4 CONSTRAINT_COLOR(1.0f, 0.0f, 0.0f, 1.0f);
const zxVec4 NAME_COLOR(1.0f, 1.0f, 1.0f, 1.0f);
const float BODY_HALF_SIZE = 4.0f;
const float NAME_SCALE = 0.1f;

// The figure of the engine, whose type information the module does not have: the
// sanitizer's type check cannot see it, the layout is shared.
__attribute__((no_sanitize("vptr"))) const zxDeclAF *AsFigure(const zxDecl *decl) {
	return reinterpret_cast<const zxDeclAF *>(decl);
}

__attribute__((no_sanitize("vptr"))) void DrawFigure(const zxDeclAF &af, const zxVec3 &origin, const zxMat3 &axis,
													 zxRenderWorld &rw, const zxMat3 &viewAxis) {
	const auto place = [&](const char *bodyName, zxVec3 &at) {
		for (const zxDeclAF_Body *body : af.bodies) {
			if (body->name.Icmp(bodyName) == 0) {
				at = origin + axis * body->origin.ToVec3();
				return true;
			}
		}
		return false;
	};
	for (const zxDeclAF_Body *body : af.bodies) {
		const zxVec3 at = origin + axis * body->origin.ToVec3();
		if (af_showBodies.GetBool()) {
			rw.DebugBounds(BODY_COLOR, zxBounds(zxVec3(-BODY_HALF_SIZE, -BODY_HALF_SIZE, -BODY_HALF_SIZE),
												zxVec3(BODY_HALF_SIZE, BODY_HALF_SIZE, BODY_HALF_SIZE)),
						   at);
		}
		if (af_showBodyNames.GetBool()) {
			rw.DrawText(body->name.c_str(), at, NAME_SCALE, NAME_COLOR, viewAxis);
		}
	}
	for (const zxDeclAF_Constraint *c : af.constraints) {
		zxVec3 from, to;
		// A constraint to the world, or to a body the figure lacks, has no second end to draw.
		if (!place(c->body1.c_str(), from) || !place(c->body2.c_str(), to)) {
			continue;
		}
		if (af_showConstraints.GetBool()) {
			rw.DebugLine(CONSTRAINT_COLOR, from, to);
		}
		if (af_showConstraintNames.GetBool()) {
			rw.DrawText(c->name.c_str(), (from + to) * 0.5f, NAME_SCALE, NAME_COLOR, viewAxis);
		}
	}
}

} // namespace

void Game_DrawFigures(const zxGameWorld &world, zxRenderWorld *rw, const zxMat3 &viewAxis) {
	if (rw == nullptr || declManager == nullptr ||
		!(af_showBodies.GetBool() || af_showBodyNames.GetBool() || af_showConstraints.GetBool() ||
		  af_showConstraintNames.GetBool())) {
		return;
	}
	for (const zxGameEntity *ent : world.Entities()) {
		const char *name = ent->spawnArgs.GetString("articulatedFigure");
		const zxDecl *decl = name[0] != '\0' ? declManager->FindType(DECL_AF, name, false) : nullptr;
		if (decl != nullptr) {
			const zxMat3 axis = zxAngles(0.0f, ent->spawnArgs.GetFloat("angle"), 0.0f).ToMat3();
			DrawFigure(*AsFigure(decl), ent->origin, axis, *rw, viewAxis);
		}
	}
}

void Game_DeleteSelected(zxGameWorld &world) {
	// Deleting takes each out of the selection: work from a copy.
	const zxList<zxGameEntity *> selected = world.Selection();
	for (zxGameEntity *ent : selected) {
		world.DeleteEntity(ent);
	}
}
