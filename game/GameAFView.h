#ifndef NORV_GAME_GAMEAFVIEW_H
#define NORV_GAME_GAMEAFVIEW_H

// The articulated-figure editor's view settings (af_show*) drawn over the figures' entities,
// and the entities it deletes.

#include "zxlib/math/Matrix.h"

class zxGameWorld;
class zxRenderWorld;

// Through the render world's debug lines and texts, for the next view: each figure's bodies
// (a small box and its name at its origin) and constraints (a line between their bodies'
// origins and its name at the middle), as the settings ask.
void Game_DrawFigures(const zxGameWorld &world, zxRenderWorld *rw, const zxMat3 &viewAxis);
// The selected entities, each deleted as the tools' EntityDelete does.
void Game_DeleteSelected(zxGameWorld &world);

#endif
