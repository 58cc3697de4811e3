// The editors of an articulated figure's settings, bodies and constraints.

#include "tools/imgui/afeditor/AfBodyEditors.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "framework/DeclAF.h"
#include "framework/DeclManager.h"
#include "framework/GameInterface.h"
#include "renderer/Model.h"

namespace ImGuiTools {

namespace {

// Draws the forms that edit an articulated figure, one of its bodies or one of its constraints
// directly in the declaration, and reports in the same frame whether a value changed. The editors
// hold raw pointers into the figure without owning it, and keep only widget state of their own,
// such as joint names, a half-typed new name and the selectors of content bits. Do draws its
// sections in order, and the sections share the combo and vector helpers. Their results are joined
// with |= and not ||, because a skipped call would leave its widget out of that frame.
const char *const modelTypeNames[] = { "none", "box", "octahedron", "dedecahedron", "cylinder",
									   "cone", "bone", "polygon", "polygonvolume", "custom" };
// A name's index is the value EnumCombo stores, so the order must follow the field's enum. These
// are the first three entries of vectorKindNames, which lets VectorEditor serve positions and
// constraint vectors alike.
const char *const positionKindNames[] = { "coordinates", "joint", "bone center" };
const char *const vectorKindNames[] = { "coordinates", "joint", "bone center", "bone direction" };
const char *const jointModNames[] = { "axis", "origin", "both" };
const char *const constraintTypeNames[] = { "Invalid", "Fixed", "Ball and Socket Joint", "Universal Joint",
											"Hinge", "Slider", "Spring" };
// The index is stored in the constraint's limit, so index 0 has to be LIMIT_CONE and index 1
// LIMIT_PYRAMID for the matching angle field to appear below the combo.
const char *const limitTypeNames[] = { "cone", "pyramid" };

const char *const hingeLimitHelp =
	"Specifies a V-shaped limit.\nThe first angle specifies the center of the V-shaped limit.\nThe angle which "
	"specifies the width of the V-shaped limit follows.\nThe V-shape is attached to body2. Next a shaft is specified "
	"which\nis attached to body1 and is constrained to always stay within the V-shape.\nThe orientation of this shaft "
	"is specified with the third angle.";

const char *const totalMassHelp =
	"The total mass of the articulated figure.\nIf the total mass is set to a value greater than\nzero then the mass "
	"of each body is scaled such that\nthe total mass of the articulated figure equals the given mass.";

// A combo over fixed names on an integer; a value outside them shows an empty preview.
template<typename T> bool EnumCombo(const char *label, T &value, const char *const *names, int count) {
	// Taken once before the loop, so a choice made in this frame does not move the highlight until
	// the next one. The count passed in must equal the length of names: it bounds both the preview
	// and the loop.
	const int current = static_cast<int>(value);
	bool changed = false;
	if (ImGui::BeginCombo(label, current >= 0 && current < count ? names[current] : "")) {
		for (int i = 0; i < count; i++) {
			const bool selected = i == current;
			if (ImGui::Selectable(names[i], selected)) {
				// Also reports a change when the entry already selected is clicked again.
				value = static_cast<T>(i);
				changed = true;
			}
			if (selected) {
				ImGui::SetItemDefaultFocus();
			}
		}
		ImGui::EndCombo();
	}
	return changed;
}

// A combo over names that stores the chosen one in value.
bool NameCombo(const char *label, zxStr &value, int count, const char *(*nameAt)(const void *, int), const void *data) {
	// Unlike EnumCombo, the preview is the stored text itself, so a name that is missing from the
	// list is still shown and stays until another one is picked.
	bool changed = false;
	if (ImGui::BeginCombo(label, value.c_str())) {
		for (int i = 0; i < count; i++) {
			const char *name = nameAt(data, i);
			const bool selected = value.Cmp(name) == 0;
			if (ImGui::Selectable(name, selected)) {
				value = name;
				changed = true;
			}
			if (selected) {
				ImGui::SetItemDefaultFocus();
			}
		}
		ImGui::EndCombo();
	}
	return changed;
}

// The list travels through NameCombo as an untyped pointer, so this getter may only be paired with
// a zxStrList; BodyAt likewise expects the declaration.
const char *JointAt(const void *data, int i) {
	return (*static_cast<const zxStrList *>(data))[i].c_str();
}

const char *BodyAt(const void *data, int i) {
	return static_cast<const zxDeclAF *>(data)->bodies[i]->name.c_str();
}

bool JointCombo(const char *label, zxStr &value, const zxStrList &joints) {
	return NameCombo(label, value, joints.Num(), JointAt, &joints);
}

bool BodyCombo(const char *label, zxStr &value, const zxDeclAF *decl) {
	return NameCombo(label, value, decl->bodies.Num(), BodyAt, decl);
}

// The vector editor of bodies and constraints, by the vector's kind.
bool VectorEditor(zxAFVector *vector, const zxStrList &joints) {
	// Only the fields of the current kind are shown, and switching the kind resets nothing. joint1
	// serves three kinds: a joint chosen under "joint" is still there as "Joint 1" after a switch
	// to "bone center".
	switch (vector->type) {
	case zxAFVector::VEC_COORDS:
		// ToVec3 gives access to the vector's own floats, so dragging edits the declaration in
		// place. A minimum equal to the maximum, here 0 and 0, means no limits to ImGui.
		return ImGui::DragFloat3("Coordinates", vector->ToVec3().ToFloatPtr(), 1.0f, 0.0f, 0.0f, "%.3f");
	case zxAFVector::VEC_JOINT:
		return JointCombo("Joint", vector->joint1, joints);
	case zxAFVector::VEC_BONECENTER:
	case zxAFVector::VEC_BONEDIR: {
		bool changed = JointCombo("Joint 1", vector->joint1, joints);
		changed |= JointCombo("Joint 2", vector->joint2, joints);
		return changed;
	}
	default:
		ImGui::TextUnformatted("*Unknown Type*");
		return false;
	}
}

bool Header(const char *label) {
	return ImGui::CollapsingHeader(label, ImGuiTreeNodeFlags_DefaultOpen);
}

// "##rename" and "Rename": renames through rename(old, new) and empties the field.
template<typename Rename> bool RenameField(zxStr &text, const zxStr &current, Rename rename) {
	ImGui::InputTextStr("##rename", &text);
	ImGui::SameLine();
	// Typing alone is not a change; only the button with a non-empty field renames.
	if (!ImGui::Button("Rename") || text.IsEmpty()) {
		return false;
	}
	// A copy is needed because current refers to the element's own name, which the rename replaces
	// while the old name is still in use.
	const zxStr oldName = current;
	rename(oldName.c_str(), text.c_str());
	text.Clear();
	return true;
}

} // namespace

// Appends to joints and does not empty it first. Without the game interface, a figure or its
// model, the list is left as it was.
void AfJointNames(const zxDeclAF *decl, zxStrList &joints) {
	if (gameEdit == nullptr || decl == nullptr) {
		return;
	}
	zxRenderModel *model = gameEdit->ANIM_GetModelFromName(decl->model.c_str());
	if (model == nullptr) {
		return;
	}
	for (int i = 0; i < model->NumJoints(); i++) {
		const char *name = model->GetJointName(i);
		// A joint without a name still gets an entry, an empty one, so that list index and joint
		// index stay equal.
		zxStr lower = name != nullptr ? name : "";
		// ASCII only: joint names may be UTF-8, whose bytes above 127 must stay as they are.
		for (int c = 0; c < lower.Length(); c++) {
			// Adds 32 to the 26 capital letters only: 'A' (65) becomes 'a' (97), while digits and
			// underscores pass unchanged.
			if (lower[c] >= 'A' && lower[c] <= 'Z') {
				lower[c] = static_cast<char>(lower[c] + ('a' - 'A'));
			}
		}
		joints.Append(lower);
	}
}

// [SECTION] Body

AfBodyEditor::AfBodyEditor(zxDeclAF *decl_, zxDeclAF_Body *body_)
	: decl(decl_), body(body_), contentWidget(MakePhysicsContentsSelector()) {
	// Shown as the body is, so that the selector never hides set bits.
	contentWidget.UpdateWithBitFlags(body->contents);
	InitJointLists();
}

// The constructor calls this while joints is still empty, so the appended names are the whole
// list.
void AfBodyEditor::InitJointLists() {
	AfJointNames(decl, joints);
}

// Edits the three coordinates whatever the vector's kind is, without the choice of kind that
// constraint vectors get.
bool AfBodyEditor::InputAfVector(const char *label, zxAFVector *vector) {
	return ImGui::DragFloat3(label, vector->ToVec3().ToFloatPtr(), 1.0f, 0.0f, 0.0f, "%.3f");
}

// The case numbers are indices into modelTypeNames: 4 and 5 are cylinder and cone, which add a
// side count, and 6 is bone, which adds a width. A change to that table must be repeated here.
bool AfBodyEditor::CollisionModelSize() {
	bool changed = false;
	auto minMax = [&] {
		// For every shape that can be edited, v1 holds the minimum corner and v2 the maximum;
		// nothing here keeps them in order.
		changed |= ImGui::DragFloat3("min", body->v1.ToVec3().ToFloatPtr(), 1.0f, 0.0f, 0.0f, "%.3f");
		changed |= ImGui::DragFloat3("max", body->v2.ToVec3().ToFloatPtr(), 1.0f, 0.0f, 0.0f, "%.3f");
	};
	const ImVec4 red(1.0f, 0.0f, 0.0f, 1.0f);
	switch (body->modelType) {
	case 0:
		ImGui::TextUnformatted("Provide a valid model type.");
		break;
	case 1:
	case 2:
	case 3:
		minMax();
		ImGui::NewLine();
		break;
	case 4:
	case 5:
		minMax();
		changed |= ImGui::InputInt("Sides", &body->numSides, 1, 100);
		break;
	case 6:
		minMax();
		changed |= ImGui::DragFloat("Width", &body->width, 1.0f, 0.0f, 0.0f, "%.3f");
		break;
	case 7:
		ImGui::TextColored(red, "Polygon models are not supported :(");
		break;
	case 8:
		ImGui::TextColored(red, "Polygon Volume models are not supported :(");
		break;
	case 9:
		ImGui::TextColored(red, "Custom models are not supported :(");
		break;
	default:
		break;
	}
	return changed;
}

bool AfBodyEditor::CollisionModel() {
	if (!Header("Collision Model")) {
		return false;
	}
	bool changed = false;
	ImGui::PushID("CollisionModel");
	ImGui::Columns(2, "collisonColumns2", true);
	// Drawn before the size fields so that they follow a new type at once: choosing "cylinder"
	// stores 4, and the right column shows "Sides" in the same frame.
	changed |= EnumCombo("Model Type", body->modelType, modelTypeNames, 10);
	changed |= ImGui::DragFloat("Density", &body->density, 1.0f, 0.0f, 0.0f, "%.3f");
	ImGui::NextColumn();
	changed |= CollisionModelSize();
	ImGui::Columns(1);
	ImGui::PopID();
	return changed;
}

bool AfBodyEditor::PositionProperty() {
	// Three kinds only: a bone direction set in the text shows an empty preview.
	bool changed = EnumCombo("Type", body->origin.type, positionKindNames, 3);
	// Moves to the second column that Position opened, so this method has to be called between its
	// two Columns calls.
	ImGui::NextColumn();
	changed |= VectorEditor(&body->origin, joints);
	return changed;
}

bool AfBodyEditor::PitchYawRoll() {
	bool changed = false;
	// Pushes three widths that together fill one normal item. Each field is followed by one
	// PopItemWidth, and the stack is balanced only if there are exactly three.
	ImGui::PushMultiItemsWidths(3, ImGui::CalcItemWidth());
	// The visible label is part of the number format, since "##p" shows none; dragging stays
	// within 0 to 360.
	changed |= ImGui::DragFloat("##p", &body->angles.pitch, 1.0f, 0.0f, 360.0f, "pitch: %.3f");
	ImGui::PopItemWidth();
	ImGui::SameLine();
	changed |= ImGui::DragFloat("##y", &body->angles.yaw, 1.0f, 0.0f, 360.0f, "yaw: %.3f");
	ImGui::PopItemWidth();
	ImGui::SameLine();
	changed |= ImGui::DragFloat("##r", &body->angles.roll, 1.0f, 0.0f, 360.0f, "roll: %.3f");
	ImGui::PopItemWidth();
	return changed;
}

bool AfBodyEditor::Position() {
	if (!Header("Position")) {
		return false;
	}
	ImGui::Columns(2, "positionColumns2", true);
	bool changed = PositionProperty();
	// Back to one column, so that the three angles share the full width.
	ImGui::Columns(1);
	changed |= PitchYawRoll();
	return changed;
}

bool AfBodyEditor::Do() {
	bool changed = false;
	// Keeps the widget IDs of different bodies apart. The ID comes from the name, so after a
	// rename the headers are new to ImGui and start open again.
	ImGui::PushID(body->name.c_str());
	changed |= RenameField(renameBody, body->name,
						   [this](const char *oldName, const char *newName) { decl->RenameBody(oldName, newName); });
	changed |= CollisionModel();
	changed |= Position();
	if (Header("Collision Detection")) {
		changed |= ImGui::Checkbox("Self Collision", &body->selfCollision);
		// The selector keeps its own state, which the constructor matched to the bits; from then
		// on clicks write through to body->contents.
		changed |= DoMultiSelect(&contentWidget, &body->contents);
	}
	if (Header("Friction")) {
		changed |= ImGui::DragFloat("Linear", &body->linearFriction, 1.0f, 0.0f, 0.0f, "%.3f");
		changed |= ImGui::DragFloat("Angular", &body->angularFriction, 1.0f, 0.0f, 0.0f, "%.3f");
		changed |= ImGui::DragFloat("Contact", &body->contactFriction, 1.0f, 0.0f, 0.0f, "%.3f");
		changed |= InputAfVector("Friction Direction", &body->frictionDirection);
		changed |= InputAfVector("Motor Direction", &body->contactMotorDirection);
	}
	if (Header("Joints")) {
		// The index is checked before it is used, as the list is empty when the figure's model
		// cannot be found.
		if (ImGui::Combo("Modified Joint", &comboJoint1, StringListItemGetter, &joints, joints.Num()) &&
			comboJoint1 >= 0 && comboJoint1 < joints.Num()) {
			body->jointName = joints[comboJoint1];
			changed = true;
		}
		changed |= EnumCombo("Modify", body->jointMod, jointModNames, 3);
		changed |= ImGui::InputTextStr("Contained Joints", &body->containedJoints);
	}
	ImGui::PopID();
	return changed;
}

// [SECTION] Constraint

AfConstraintEditor::AfConstraintEditor(zxDeclAF *decl_, zxDeclAF_Constraint *constraint_)
	: decl(decl_), constraint(constraint_) {
	InitJointLists();
}

void AfConstraintEditor::InitJointLists() {
	// Emptied first because AfJointNames appends; a second call therefore replaces the names
	// instead of doubling them.
	joints.Clear();
	AfJointNames(decl, joints);
}

bool AfConstraintEditor::InputAfVector(zxAFVector *vector) {
	return VectorEditor(vector, joints);
}

bool AfConstraintEditor::VectorSection(const char *scope, const char *header, const char *columns,
									   const char *typeLabel, zxAFVector *vector) {
	bool changed = false;
	// The sections reuse labels such as "Type" and "Joint 1", which would share one ID without
	// this scope. The pop lies outside the header's block, so that a collapsed section is balanced
	// too.
	ImGui::PushID(scope);
	if (Header(header)) {
		ImGui::Columns(2, columns, true);
		changed |= EnumCombo(typeLabel, vector->type, vectorKindNames, 4);
		ImGui::NextColumn();
		changed |= InputAfVector(vector);
		ImGui::Columns(1);
	}
	ImGui::PopID();
	return changed;
}

bool AfConstraintEditor::Do() {
	bool changed = false;
	zxDeclAF_Constraint *c = constraint;
	ImGui::PushID(c->name.c_str());
	changed |= RenameField(renameConstraint, c->name, [this](const char *oldName, const char *newName) {
		decl->RenameConstraint(oldName, newName);
	});

	if (Header("General")) {
		ImGui::Columns(2, "constraintGeneral2", true);
		// Chosen first because the type decides what follows: picking "Spring" brings up the
		// spring constants and the second anchor in the same frame.
		changed |= EnumCombo("Type##General", c->type, constraintTypeNames, 7);
		changed |= ImGui::DragFloat("Friction##Friction", &c->friction, 1.0f, 0.0f, 0.0f, "%.3f");
		if (c->type == DECLAF_CONSTRAINT_SPRING) {
			changed |= ImGui::DragFloat("Stretch", &c->stretch, 1.0f, 0.0f, 0.0f, "%.3f");
			HelpMarker("Spring constant when the spring is stretched");
			// The table holds pointers into the constraint and is rebuilt each frame, so the loop
			// edits the live values.
			const struct {
				const char *label;
				float *value;
				const char *help;
			} fields[] = {
				{ "Compress", &c->compress, "Spring constant when the spring is compressed" },
				{ "Damping", &c->damping, "Spring damping" },
				{ "Length", &c->restLength, "Rest length of the spring" },
				{ "Min Length", &c->minLength, "Minimum length of the spring" },
				{ "Max Length", &c->maxLength, "Maximum length of the spring" },
			};
			for (const auto &f : fields) {
				changed |= ImGui::DragFloat(f.label, f.value, 0.001f, 0.0f, 1.0f, "%.3f");
				HelpMarker(f.help);
			}
		}
		ImGui::NextColumn();
		changed |= BodyCombo("Body 1", c->body1, decl);
		changed |= BodyCombo("Body 2", c->body2, decl);
		ImGui::Columns(1);
	}

	changed |= VectorSection("Anchor1", "Anchor", "anchorColumn2", "Type##anchor", &c->anchor);
	if (c->type == DECLAF_CONSTRAINT_SPRING) {
		changed |= VectorSection("Anchor2", "Anchor2", "anchorColumn2", "Type##anchor", &c->anchor2);
	}
	if (c->type == DECLAF_CONSTRAINT_UNIVERSALJOINT) {
		changed |= VectorSection("Shaft 1", "Shaft 1", "shaft12", "Type", &c->shaft[0]);
		changed |= VectorSection("Shaft 2", "Shaft 2", "shaft22", "Type", &c->shaft[1]);
	}
	// A hinge stores the three angles of its V-shape in limitAngles, the same array that holds the
	// cone or pyramid angles of other types. A change of type keeps the numbers and gives them
	// another meaning.
	if (c->type != DECLAF_CONSTRAINT_HINGE) {
		ImGui::PushID("LimitType");
		if (Header("Limit Type")) {
			ImGui::Columns(2, "limit2", true);
			// Only cone and pyramid can be chosen; "none" shows as an empty preview.
			changed |= EnumCombo("Type", c->limit, limitTypeNames, 2);
			ImGui::NextColumn();
			if (c->limit == zxDeclAF_Constraint::LIMIT_CONE) {
				// A speed of 0 lets ImGui derive it from the range, by default a hundredth of it
				// per pixel: (360 + 359) / 100 is about 7.2.
				changed |= ImGui::DragFloat3("Cone##Limit", c->limitAngles, 0.0f, -359.0f, 360.0f, "%.3f");
			} else if (c->limit == zxDeclAF_Constraint::LIMIT_PYRAMID) {
				changed |= ImGui::DragFloat3("Pyramid##Limit", c->limitAngles, 0.0f, -359.0f, 360.0f, "%.3f");
			}
			ImGui::Columns(1);
		}
		ImGui::PopID();
		changed |= VectorSection("LimitO", "Limit Orientation", "limitOrientation2", "Type", &c->limitAxis);
	} else if (Header("Limit Orientation")) {
		changed |= ImGui::DragFloat3("Limit Angles", c->limitAngles, 1.0f, 0.0f, 0.0f, "%.3f");
		HelpMarker(hingeLimitHelp);
	}
	ImGui::PopID();
	return changed;
}

// [SECTION] Properties

AfPropertyEditor::AfPropertyEditor(zxDeclAF *decl_)
	: decl(decl_), contentWidget(MakePhysicsContentsSelector()), clipMaskWidget(MakePhysicsContentsSelector()) {
	contentWidget.UpdateWithBitFlags(decl->contents);
	clipMaskWidget.UpdateWithBitFlags(decl->clipMask);
	UpdateModelDefList();
}

// Rebuilds the names and finds the figure's present model among them. Without a match currentModel
// stays 0, which alters only the combo, as decl->model is written when the user picks an entry.
void AfPropertyEditor::UpdateModelDefList() {
	modelDefs.Clear();
	currentModel = 0;
	if (declManager == nullptr) {
		return;
	}
	const int num = declManager->GetNumDecls(DECL_MODELDEF);
	for (int i = 0; i < num; i++) {
		const zxDecl *d = declManager->DeclByIndex(DECL_MODELDEF, i, false);
		if (d == nullptr) {
			continue;
		}
		if (decl->model.Cmp(d->GetName()) == 0) {
			// The position in modelDefs, not i, because null declarations are skipped: with one
			// skipped before it, the model at i = 5 gets index 4.
			currentModel = modelDefs.Num();
		}
		modelDefs.Append(d->GetName());
	}
}

bool AfPropertyEditor::Do() {
	bool changed = false;
	if (Header("MD5")) {
		if (ImGui::Combo("Models", &currentModel, StringListItemGetter, &modelDefs, modelDefs.Num()) &&
			currentModel >= 0 && currentModel < modelDefs.Num()) {
			decl->model = modelDefs[currentModel];
			changed = true;
		}
		changed |= ImGui::InputTextStr("Skin", &decl->skin, ImGuiInputTextFlags_CharsNoBlank);
	}
	if (Header("Default Collision Detection")) {
		changed |= ImGui::Checkbox("Self Collision", &decl->selfCollision);
		// EndListBox belongs only to a BeginListBox that returned true, so it stays inside the
		// condition.
		if (ImGui::BeginListBox("Contents")) {
			changed |= DoMultiSelect(&contentWidget, &decl->contents);
			ImGui::EndListBox();
		}
		if (ImGui::BeginListBox("Clip Mask")) {
			changed |= DoMultiSelect(&clipMaskWidget, &decl->clipMask);
			ImGui::EndListBox();
		}
	}
	if (Header("Default Friction")) {
		const struct {
			const char *label;
			float *value;
		} frictions[] = { { "Linear", &decl->defaultLinearFriction },
						  { "Angular", &decl->defaultAngularFriction },
						  { "Contact", &decl->defaultContactFriction },
						  { "Constraint", &decl->defaultConstraintFriction } };
		for (const auto &f : frictions) {
			changed |= ImGui::DragFloat(f.label, f.value, 0.01f, -100000.0f, 100000.0f, "%.2f");
		}
	}
	if (Header("Mass")) {
		// The buttons step by 1, or by 50 with Ctrl held, and the value is shown without decimals.
		changed |= ImGui::InputFloat("Total Mass", &decl->totalMass, 1.0f, 50.0f, "%.0f");
		HelpMarker(totalMassHelp);
	}
	if (Header("Suspend Speed")) {
		changed |= ImGui::InputFloat2("Linear Velocity", decl->suspendVelocity.ToFloatPtr(), "%.0f");
		changed |= ImGui::InputFloat2("Linear Acceleration", decl->suspendAcceleration.ToFloatPtr(), "%.0f");
	}
	return changed;
}

} // namespace ImGuiTools
