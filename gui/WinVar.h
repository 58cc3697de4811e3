#ifndef NORV_GUI_WINVAR_H
#define NORV_GUI_WINVAR_H

// Typed window variables: each holds one value, converts it to and from text, and can be
// bound to a key of its GUI's state ("gui::key"), so that whoever sets the state drives the
// window and whatever the window sets shows in the state. The numeric texts live in the
// rotating buffer of va(): valid only until several more are made.

#include <cstddef>

class zxFile;

#include "gui/GuiArena.h"
#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/math/Rectangle.h"
#include "zxlib/math/Vector.h"

class zxWindow;
class zxMaterial;

// The binding prefix and its length.
extern const char *VAR_GUIPREFIX;
const int VAR_GUIPREFIX_LEN = 5;

enum winVarKind_t : unsigned char { WVK_BOOL, WVK_INT, WVK_FLOAT, WVK_VEC2, WVK_VEC4, WVK_RECTANGLE, WVK_STR, WVK_BACKGROUND };

class zxWinVar {
public:
	NORV_GUI_ARENA_OBJECT
	explicit zxWinVar(winVarKind_t kind) : kind(kind) {}
	virtual ~zxWinVar() { FreeName(); }
	zxWinVar(const zxWinVar &) = delete;

	// Binds a "gui:" name to the state of win's GUI (reading the value from it), or else
	// parses the name as a literal value.
	virtual void Init(const char *name, zxWindow *win);
	virtual void Set(const char *text) = 0;
	// Re-reads a bound variable from its state key; never writes the state.
	virtual void Update();
	virtual const char *c_str() const = 0;
	virtual size_t Size() const;
	// The value as one float, as expressions read it.
	virtual float x() const = 0;
	// Saved games (WindowSave.cpp): the eval byte, then the value; the name and binding
	// come from the file. Reading is false when the file ends early.
	virtual void WriteToSaveGame(zxFile *f) const = 0;
	virtual bool ReadFromSaveGame(zxFile *f) = 0;

	void SetGuiInfo(zxDict *dict, const char *name);
	// The effective key: "*key" names the key whose value is the key.
	const char *GetName() const;
	void SetName(const char *name);
	zxDict *GetDict() const { return guiDict; }
	void SetEval(bool b) { eval = b; }
	bool GetEval() const { return eval; }
	winVarKind_t Kind() const { return kind; }

protected:
	// Copies the binding, the name and the evaluation flag (a simple window takes over a
	// parsed window's variables so).
	void CopyBinding(const zxWinVar &other);
	// Reads the value from the state under key (missing: the kind's zero).
	virtual void ReadState(const char *key) = 0;
	// A bound variable stores its text under its key.
	void WriteThrough() const;

	zxDict *guiDict = nullptr;
	char *name = nullptr;
	bool eval = true;
	const winVarKind_t kind;

private:
	// A name copied during a load goes with its arena: freeing it reads its cold header
	// for nothing (the sanitizer builds still mark it dead).
	void FreeName() {
		if (name != nullptr && (!nameFromArena || GUI_FREE_ARENA_MEMORY)) {
			GUI_Free(name);
		}
	}
	bool nameFromArena = false;
};

class zxWinBool : public zxWinVar {
public:
	zxWinBool() : zxWinVar(WVK_BOOL) {}
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	const char *c_str() const override;
	float x() const override { return data ? 1.0f : 0.0f; }
	zxWinBool &operator=(bool b);
	void CopyFrom(const zxWinBool &o) {
		CopyBinding(o);
		data = o.data;
	}
	operator bool() const { return data; }
	bool data = false;

protected:
	void ReadState(const char *key) override;
};

class zxWinInt : public zxWinVar {
public:
	zxWinInt() : zxWinVar(WVK_INT) {}
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	const char *c_str() const override;
	// Integers read as 0 in expressions.
	float x() const override { return 0.0f; }
	zxWinInt &operator=(int i);
	void CopyFrom(const zxWinInt &o) {
		CopyBinding(o);
		data = o.data;
	}
	operator int() const { return data; }
	int data = 0;

protected:
	void ReadState(const char *key) override;
};

class zxWinFloat : public zxWinVar {
public:
	zxWinFloat() : zxWinVar(WVK_FLOAT) {}
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	const char *c_str() const override;
	float x() const override { return data; }
	zxWinFloat &operator=(float f);
	void CopyFrom(const zxWinFloat &o) {
		CopyBinding(o);
		data = o.data;
	}
	operator float() const { return data; }
	float data = 0.0f;

protected:
	void ReadState(const char *key) override;
};

class zxWinVec2 : public zxWinVar {
public:
	zxWinVec2() : zxWinVar(WVK_VEC2) { data.Zero(); }
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	const char *c_str() const override { return data.ToString(2); }
	float x() const override { return data.x; }
	zxWinVec2 &operator=(const zxVec2 &v);
	void CopyFrom(const zxWinVec2 &o) {
		CopyBinding(o);
		data = o.data;
	}
	zxVec2 data;

protected:
	void ReadState(const char *key) override;
};

class zxWinVec4 : public zxWinVar {
public:
	zxWinVec4() : zxWinVar(WVK_VEC4) { data.Zero(); }
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	const char *c_str() const override { return data.ToString(2); }
	float x() const override { return data.x; }
	zxWinVec4 &operator=(const zxVec4 &v);
	void CopyFrom(const zxWinVec4 &o) {
		CopyBinding(o);
		data = o.data;
	}
	zxVec4 data;

protected:
	void ReadState(const char *key) override;
};

class zxWinRectangle : public zxWinVar {
public:
	zxWinRectangle() : zxWinVar(WVK_RECTANGLE) {}
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	const char *c_str() const override;
	float x() const override { return data.x; }
	zxWinRectangle &operator=(const zxRectangle &r);
	void CopyFrom(const zxWinRectangle &o) {
		CopyBinding(o);
		data = o.data;
	}
	zxRectangle data;

protected:
	void ReadState(const char *key) override;
};

class zxWinStr : public zxWinVar {
public:
	zxWinStr() : zxWinVar(WVK_STR) {}
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	const char *c_str() const override { return data.c_str(); }
	size_t Size() const override { return zxWinVar::Size() + data.Allocated(); }
	float x() const override { return data.Length() > 0 ? 1.0f : 0.0f; }
	zxWinStr &operator=(const char *s);
	void CopyFrom(const zxWinStr &o) {
		CopyBinding(o);
		data = o.data;
	}
	// Re-reads a bound text first.
	int Length();
	zxStr data;

protected:
	explicit zxWinStr(winVarKind_t k) : zxWinVar(k) {}
	void ReadState(const char *key) override;
};

// A material name; keeps the window's material slot pointing at the material it names.
// The inherited text is set only by binding (and read by x()); c_str is the material name.
class zxWinBackground : public zxWinStr {
public:
	zxWinBackground() : zxWinStr(WVK_BACKGROUND) {}
	void Set(const char *text) override;
	void WriteToSaveGame(zxFile *f) const override;
	bool ReadFromSaveGame(zxFile *f) override;
	void Update() override;
	const char *c_str() const override { return bgName.c_str(); }
	size_t Size() const override { return zxWinStr::Size() + bgName.Allocated(); }
	zxWinBackground &operator=(const char *s);
	void CopyFrom(const zxWinBackground &o) {
		zxWinStr::CopyFrom(o);
		bgName = o.bgName;
	}
	void SetMaterialPtr(const zxMaterial **slot) { mat = slot; }
	zxStr bgName;

protected:
	void ReadState(const char *key) override;

private:
	void UpdateMaterial();
	const zxMaterial **mat = nullptr;
};

#endif
