// Window variables: binding, text forms, write-through and refresh.

#include "gui/WinVar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/DeclManager.h"
#include "gui/GuiArena.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"

// Moves typed values between a variable's data, its text form and a key of the GUI's state. Set
// and the assignment operators change the data, then WriteThrough stores c_str() under the key. In
// the other direction, Update finds the effective key and ReadState parses the state's text
// without writing back. With a null guiDict the same calls touch no state.
const char *VAR_GUIPREFIX = "gui::";

namespace {
// "%f,%f,..." when the text holds a comma, else blank-separated; unreached components stay.
void ScanFloats(const char *text, float *out, int count, bool allowComma) {
	// sscanf stops at the first mismatch, so with allowComma false "10,20" yields 10 alone.
	const bool comma = allowComma && strchr(text, ',') != nullptr;
	const char *pattern2 = comma ? "%f,%f" : "%f %f";
	const char *pattern4 = comma ? "%f,%f,%f,%f" : "%f %f %f %f";
	if (count == 2) {
		sscanf(text, pattern2, &out[0], &out[1]);
	} else {
		sscanf(text, pattern4, &out[0], &out[1], &out[2], &out[3]);
	}
}
} // namespace

void zxWinVar::SetName(const char *n) {
	// Comes before nameFromArena changes, since FreeName goes by how the old name was made; n must
	// not point into that old name.
	FreeName();
	nameFromArena = n != nullptr && GUI_Loading();
	name = GUI_CopyText(n);
}

void zxWinVar::SetGuiInfo(zxDict *dict, const char *n) {
	guiDict = dict;
	SetName(n);
}

// Neither registers the copy with a window nor reads a value: the CopyFrom methods copy the data
// themselves.
void zxWinVar::CopyBinding(const zxWinVar &other) {
	guiDict = other.guiDict;
	SetName(other.name);
	eval = other.eval;
}

const char *zxWinVar::GetName() const {
	if (name == nullptr) {
		return "";
	}
	// With the name "*slot" and the state holding slot = "ammo", the effective key is "ammo",
	// looked up afresh on each call.
	if (guiDict != nullptr && name[0] == '*') {
		return guiDict->GetString(&name[1]);
	}
	return name;
}

size_t zxWinVar::Size() const {
	return sizeof(zxWinVar) + (name ? strlen(name) : 0);
}

void zxWinVar::Init(const char *text, zxWindow *win) {
	// Cleared first so that Set, when the text is a literal, does not write under an earlier
	// binding.
	guiDict = nullptr;
	// Only the first four characters are compared: "gui:xabc" binds "abc". Longer than
	// the prefix: the two characters after those four are there.
	if (text != nullptr && text[0] == 'g' && text[1] == 'u' && text[2] == 'i' && text[3] == ':' && text[4] != '\0' &&
		text[VAR_GUIPREFIX_LEN] != '\0') {
		guiDict = win != nullptr && win->GetGui() != nullptr ? win->GetGui()->GetStateDict() : nullptr;
		if (guiDict != nullptr) {
			SetName(text + VAR_GUIPREFIX_LEN);
			win->AddUpdateVar(this);
			ReadState(GetName());
			return;
		}
	}
	Set(text != nullptr ? text : "");
}

void zxWinVar::Update() {
	if (name == nullptr || guiDict == nullptr) {
		return;
	}
	// An indirect name whose key is absent keeps the last value; a plain name absent from the
	// state resets to the kind's zero.
	if (name[0] == '*' && guiDict->FindKey(&name[1]) == nullptr) {
		return;
	}
	const char *key = GetName();
	if (key[0] == '\0') {
		return;
	}
	ReadState(key);
}

void zxWinVar::WriteThrough() const {
	if (guiDict == nullptr) {
		return;
	}
	const char *key = GetName();
	if (key[0] != '\0') {
		guiDict->Set(key, c_str());
	}
}

// [SECTION] Bool, integer, float

void zxWinBool::Set(const char *text) {
	// A bound "2" becomes true and is stored back as "1"; "yes" has no leading number and gives
	// false.
	data = atoi(text) != 0;
	WriteThrough();
}

const char *zxWinBool::c_str() const {
	return va("%i", data ? 1 : 0);
}

zxWinBool &zxWinBool::operator=(bool b) {
	data = b;
	WriteThrough();
	return *this;
}

void zxWinBool::ReadState(const char *key) {
	data = atoi(guiDict->GetString(key, "0")) != 0;
}

void zxWinInt::Set(const char *text) {
	data = atoi(text);
	WriteThrough();
}

const char *zxWinInt::c_str() const {
	return va("%i", data);
}

zxWinInt &zxWinInt::operator=(int i) {
	data = i;
	WriteThrough();
	return *this;
}

void zxWinInt::ReadState(const char *key) {
	data = atoi(guiDict->GetString(key, "0"));
}

void zxWinFloat::Set(const char *text) {
	data = static_cast<float>(atof(text));
	WriteThrough();
}

const char *zxWinFloat::c_str() const {
	// Six decimals reach the state: a bound 0.0000001 is stored as "0.000000" and the next Update
	// reads 0.
	return va("%f", data);
}

zxWinFloat &zxWinFloat::operator=(float f) {
	data = f;
	WriteThrough();
	return *this;
}

void zxWinFloat::ReadState(const char *key) {
	data = static_cast<float>(atof(guiDict->GetString(key, "0")));
}

// [SECTION] Vectors and rectangles

void zxWinVec2::Set(const char *text) {
	ScanFloats(text, &data.x, 2, true);
	WriteThrough();
}

zxWinVec2 &zxWinVec2::operator=(const zxVec2 &v) {
	data = v;
	WriteThrough();
	return *this;
}

void zxWinVec2::ReadState(const char *key) {
	// Zeroed because a short text leaves later components alone: "7" over (1, 2) gives (7, 0) here
	// but (7, 2) through Set.
	data.Zero();
	ScanFloats(guiDict->GetString(key), &data.x, 2, false);
}

void zxWinVec4::Set(const char *text) {
	ScanFloats(text, &data.x, 4, true);
	WriteThrough();
}

zxWinVec4 &zxWinVec4::operator=(const zxVec4 &v) {
	data = v;
	WriteThrough();
	return *this;
}

void zxWinVec4::ReadState(const char *key) {
	data.Zero();
	ScanFloats(guiDict->GetString(key), &data.x, 4, false);
}

void zxWinRectangle::Set(const char *text) {
	ScanFloats(text, &data.x, 4, true);
	WriteThrough();
}

const char *zxWinRectangle::c_str() const {
	return zxVec4(data.x, data.y, data.w, data.h).ToString(2);
}

zxWinRectangle &zxWinRectangle::operator=(const zxRectangle &r) {
	data = r;
	WriteThrough();
	return *this;
}

void zxWinRectangle::ReadState(const char *key) {
	data = zxRectangle();
	ScanFloats(guiDict->GetString(key), &data.x, 4, false);
}

// [SECTION] Strings and backgrounds

void zxWinStr::Set(const char *text) {
	data = text;
	WriteThrough();
}

zxWinStr &zxWinStr::operator=(const char *s) {
	data = s;
	WriteThrough();
	return *this;
}

int zxWinStr::Length() {
	if (guiDict != nullptr && name != nullptr) {
		data = guiDict->GetString(GetName());
	}
	return data.Length();
}

void zxWinStr::ReadState(const char *key) {
	data = guiDict->GetString(key);
}

void zxWinBackground::ReadState(const char *key) {
	data = guiDict->GetString(key);
	bgName = data;
}

void zxWinBackground::Set(const char *text) {
	// Assigned before WriteThrough, which stores c_str(), here bgName.
	bgName = text;
	WriteThrough();
	UpdateMaterial();
}

zxWinBackground &zxWinBackground::operator=(const char *s) {
	Set(s);
	return *this;
}

void zxWinBackground::Update() {
	// A copy, because ReadState overwrites bgName; the material is looked up again only when the
	// name changed.
	const zxStr before = bgName;
	zxWinVar::Update();
	if (guiDict != nullptr && bgName != before) {
		UpdateMaterial();
	}
}

// Does nothing until SetMaterialPtr has given a slot; an empty name or a null declManager sets the
// slot to null.
void zxWinBackground::UpdateMaterial() {
	if (mat == nullptr) {
		return;
	}
	*mat = bgName.Length() > 0 && declManager != nullptr ? declManager->FindMaterial(bgName.c_str(), true) : nullptr;
}
