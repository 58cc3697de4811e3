#ifndef NORV_TOOLS_IMGUI_AFEDITOR_AFBODYEDITORS_H
#define NORV_TOOLS_IMGUI_AFEDITOR_AFBODYEDITORS_H

// The editors of one articulated figure's settings, of one body and of one constraint. Each
// edits the declaration in place; Do is true in the frame anything changed.

#include "tools/imgui/util/ImGui_IdWidgets.h"
#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

class zxAFVector;
class zxDeclAF;
class zxDeclAF_Body;
class zxDeclAF_Constraint;

namespace ImGuiTools {

// The joint names of the figure's model in joint order, lower-cased; empty without a model.
void AfJointNames(const zxDeclAF *decl, zxStrList &joints);

class AfBodyEditor {
public:
	AfBodyEditor(zxDeclAF *decl, zxDeclAF_Body *body);
	bool Do();
	bool Position();
	bool PositionProperty();
	bool PitchYawRoll();
	bool CollisionModel();
	bool CollisionModelSize();
	bool InputAfVector(const char *label, zxAFVector *vector);
	void InitJointLists();

	zxDeclAF *decl;
	zxDeclAF_Body *body;
	int comboJoint1 = 0;
	MultiSelectWidget contentWidget;
	zxStr renameBody;
	zxStrList joints;
};

class AfConstraintEditor {
public:
	AfConstraintEditor(zxDeclAF *decl, zxDeclAF_Constraint *constraint);
	bool Do();
	bool InputAfVector(zxAFVector *vector);
	void InitJointLists();

	zxDeclAF *decl;
	zxDeclAF_Constraint *constraint;
	zxStr renameConstraint;
	zxStrList joints;

private:
	bool VectorSection(const char *scope, const char *header, const char *columns, const char *typeLabel,
					   zxAFVector *vector);
};

class AfPropertyEditor {
public:
	explicit AfPropertyEditor(zxDeclAF *decl);
	bool Do();
	void UpdateModelDefList();

	zxDeclAF *decl;
	MultiSelectWidget contentWidget;
	MultiSelectWidget clipMaskWidget;
	int currentModel = 0;
	zxStrList modelDefs;
};

} // namespace ImGuiTools

#endif
