// Window expressions: the grammar compiled into operations over the window's register
// file, register allocation with its limits, evaluation, and the registers that tie
// window variables to expression results.

#include <cmath>
#include <cstring>
#include <optional>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/DeclTable.h"
#include "gui/KeywordTable.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "zxlib/LangDict.h"

namespace {
// Main thread only: the marks of the window being parsed, and the evaluation buffer with
// the window that filled it last.
bool registerIsTemporary[MAX_WINDOW_EXPRESSION_REGISTERS];
float regs[MAX_WINDOW_EXPRESSION_REGISTERS];
const zxWindow *lastEval = nullptr;

const char *SourceOf(const zxUserInterfaceLocal *gui) {
	return gui != nullptr ? gui->GetSourceFile() : "";
}

bool NonZero(float v) {
	return v != 0.0f && !std::isnan(v);
}

// Truncation that stays defined for any float.
int TruncToInt(float v) {
	if (std::isnan(v)) {
		return 0;
	}
	if (v >= 2147483647.0f) {
		return 2147483647;
	}
	if (v <= -2147483648.0f) {
		return -2147483647 - 1;
	}
	return static_cast<int>(v);
}
} // namespace

int GUI_TruncToInt(float v) {
	return TruncToInt(v);
}

void GUI_SaveExpressionParseState(bool *saved, int count) {
	if (count > 0) {
		memcpy(saved, registerIsTemporary, static_cast<size_t>(count) * sizeof(bool));
	}
}

void GUI_RestoreExpressionParseState(const bool *saved, int count) {
	if (count > 0) {
		memcpy(registerIsTemporary, saved, static_cast<size_t>(count) * sizeof(bool));
	}
}

void GUI_ForgetEvaluated(const zxWindow *win) {
	if (lastEval == win) {
		lastEval = nullptr;
	}
}

// [SECTION] Register table

const registerVar_t RegisterVars[] = {
	{ "forecolor", zxRegister::VEC4 },	  { "hovercolor", zxRegister::VEC4 },	 { "backcolor", zxRegister::VEC4 },
	{ "bordercolor", zxRegister::VEC4 },  { "rect", zxRegister::RECTANGLE },	 { "matcolor", zxRegister::VEC4 },
	{ "scale", zxRegister::VEC2 },		  { "translate", zxRegister::VEC2 },	 { "rotate", zxRegister::FLOAT },
	{ "textscale", zxRegister::FLOAT },	  { "visible", zxRegister::BOOL },		 { "noevents", zxRegister::BOOL },
	{ "text", zxRegister::STRING },		  { "background", zxRegister::STRING },	 { "runscript", zxRegister::STRING },
	{ "varbackground", zxRegister::STRING }, { "cvar", zxRegister::STRING },	 { "choices", zxRegister::STRING },
	{ "choiceVar", zxRegister::STRING },  { "bind", zxRegister::STRING },		 { "layer", zxRegister::INT },
	{ "pseudoBit", zxRegister::INT },	  { "resetScrollbar", zxRegister::BOOL }, { "writeTop", zxRegister::BOOL },
	{ "anchor", zxRegister::INT },		  { "anchorTo", zxRegister::INT },		 { "anchorFactor", zxRegister::FLOAT },
	{ "modelRotate", zxRegister::VEC4 },  { "modelOrigin", zxRegister::VEC4 },	 { "lightOrigin", zxRegister::VEC4 },
	{ "lightColor", zxRegister::VEC4 },	  { "viewOffset", zxRegister::VEC4 },	 { "hideCursor", zxRegister::BOOL },
	{ "hoverMatColor", zxRegister::VEC4 }, { "focusColor", zxRegister::VEC4 },	 { "trailOffset", zxRegister::FLOAT },
	{ "splineIn", zxRegister::INT },	  { "activeTab", zxRegister::INT }
};
const int NumRegisterVars = static_cast<int>(sizeof(RegisterVars) / sizeof(RegisterVars[0]));

// [SECTION] Registers

const int zxRegister::REGCOUNT[NUMTYPES] = { 4, 1, 1, 1, 0, 2, 3, 4 };

zxRegister::zxRegister(const char *n, int t, bool lastingName)
	: name(lastingName ? n : GUI_CopyText(n)), var(nullptr), ownsName(!lastingName) {
	type = static_cast<signed char>(t);
	enabled = type != STRING;
	regCount = REGCOUNT[type];
	regs[0] = regs[1] = regs[2] = regs[3] = 0;
}

void zxRegister::SetVar(zxWinVar *v) {
	// No variable kind holds three components: such a register never takes part.
	static const int kinds[NUMTYPES] = { WVK_VEC4, WVK_FLOAT, WVK_BOOL, WVK_INT, -1, WVK_VEC2, -1, WVK_RECTANGLE };
	var = v;
	fits = var != nullptr && kinds[type] == var->Kind();
}

void zxRegister::SetToRegs(float *registers) const {
	if (!Active()) {
		return;
	}
	float v[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
	switch (type) {
	case VEC4: {
		const zxVec4 &d = static_cast<zxWinVec4 *>(var)->data;
		v[0] = d.x, v[1] = d.y, v[2] = d.z, v[3] = d.w;
		break;
	}
	case RECTANGLE: {
		const zxRectangle &d = static_cast<zxWinRectangle *>(var)->data;
		v[0] = d.x, v[1] = d.y, v[2] = d.w, v[3] = d.h;
		break;
	}
	case VEC2: {
		const zxVec2 &d = static_cast<zxWinVec2 *>(var)->data;
		v[0] = d.x, v[1] = d.y;
		break;
	}
	case FLOAT:
		v[0] = static_cast<zxWinFloat *>(var)->data;
		break;
	case INT:
		v[0] = static_cast<float>(static_cast<zxWinInt *>(var)->data);
		break;
	case BOOL:
		v[0] = static_cast<zxWinBool *>(var)->data ? 1.0f : 0.0f;
		break;
	default:
		common->FatalError("zxRegister::SetToRegs: bad reg type");
	}
	for (int i = 0; i < regCount; i++) {
		registers[regs[i]] = v[i];
	}
}

void zxRegister::GetFromRegs(const float *registers) {
	if (!Active()) {
		return;
	}
	const float *r = registers;
	// An active register's variable is bound to no state: storing the value is all its
	// assignment would do.
	switch (type) {
	case VEC4:
		static_cast<zxWinVec4 *>(var)->data = zxVec4(r[regs[0]], r[regs[1]], r[regs[2]], r[regs[3]]);
		break;
	case RECTANGLE:
		static_cast<zxWinRectangle *>(var)->data = zxRectangle(r[regs[0]], r[regs[1]], r[regs[2]], r[regs[3]]);
		break;
	case VEC2:
		static_cast<zxWinVec2 *>(var)->data = zxVec2(r[regs[0]], r[regs[1]]);
		break;
	case FLOAT:
		static_cast<zxWinFloat *>(var)->data = r[regs[0]];
		break;
	case INT:
		static_cast<zxWinInt *>(var)->data = TruncToInt(r[regs[0]]);
		break;
	case BOOL:
		static_cast<zxWinBool *>(var)->data = r[regs[0]] != 0.0f;
		break;
	default:
		common->FatalError("zxRegister::GetFromRegs: bad reg type");
	}
}

zxRegisterList::zxRegisterList() {
	regs.SetGranularity(4);
}

void zxRegisterList::Reset() {
	if (heapRegs || GUI_FREE_ARENA_MEMORY) {
		regs.DeleteContents(true);
	} else {
		regs.Clear();
	}
	heapRegs = false;
	transformRegister = false;
	delete regHash;
	regHash = nullptr;
}

zxRegister *zxRegisterList::FindReg(const char *n, bool lastingName) {
	// Most windows hold a few registers: the hash is kept only for those with many.
	if (regs.Num() <= FEW_REGISTERS) {
		for (int i = 0; i < regs.Num(); i++) {
			// Lasting names are the property table's, no two of them alike in any case:
			// two of them match only as the same text.
			const zxRegister *r = regs[i];
			if (lastingName && !r->ownsName ? r->name == n : zxStr::Icmp(r->name, n) == 0) {
				return regs[i];
			}
		}
		return nullptr;
	}
	const int key = regHash->GenerateKey(n, false);
	for (int i = regHash->First(key); i != -1; i = regHash->Next(i)) {
		if (zxStr::Icmp(regs[i]->name, n) == 0) {
			return regs[i];
		}
	}
	return nullptr;
}

bool zxRegisterList::AddReg(const char *n, int type, zxParser *src, zxWindow *win, zxWinVar *var, bool lastingName,
							zxToken *after) {
	zxRegister *reg = FindReg(n, lastingName);
	const bool fresh = reg == nullptr;
	if (fresh) {
		reg = new zxRegister(n, type, lastingName);
		heapRegs = heapRegs || !GUI_Loading();
	}
	reg->SetVar(var);
	// The token after the value is read straight into after when given; n is not read
	// past this point (after may hold the text it points into).
	std::optional<zxToken> own;
	zxToken &next = after != nullptr ? *after : own.emplace();
	bool hasNext = false;
	if (reg->type == zxRegister::STRING) {
		zxToken token;
		if (src->ReadToken(&token)) {
			// Only a new register's text goes through the language dictionary.
			const zxLangDict *lang = fresh && common != nullptr ? common->GetLanguageDict() : nullptr;
			var->Init(lang != nullptr ? lang->GetString(token.c_str()) : token.c_str(), win);
		}
	} else {
		// The token that ends a component is the comma before the next one (checked as
		// ExpectTokenString would, without putting it back and reading it again).
		for (int i = 0; i < reg->regCount; i++) {
			if (i > 0) {
				if (!hasNext) {
					src->ExpectTokenString(",");
				} else if (!GUI_IsChar(next, ',')) {
					src->Error("expected '%s' but found '%s'", ",", next.c_str());
				}
			}
			reg->regs[i] = static_cast<unsigned short>(win->ParseLevel(src, 4, nullptr, 0, next, hasNext));
		}
	}
	if (fresh) {
		const char *const kept = reg->name;
		const char c = kept[0];
		if (((c | 0x20) == 'r' && zxStr::Icmp(kept, "rotate") == 0) ||
			((c | 0x20) == 's' && zxStr::Icmp(kept, "shear") == 0)) {
			transformRegister = true;
		}
		const int index = regs.Append(reg);
		if (index == FEW_REGISTERS) {
			regHash = new zxHashIndex(32, 4);
			regHash->SetGranularity(4);
			for (int i = 0; i < index; i++) {
				regHash->Add(regHash->GenerateKey(regs[i]->name, false), i);
			}
		}
		if (index >= FEW_REGISTERS) {
			regHash->Add(regHash->GenerateKey(kept, false), index);
		}
	}
	if (!hasNext) {
		return false;
	}
	if (after == nullptr) {
		src->UnreadToken(&next);
		return false;
	}
	return true;
}

void zxRegisterList::SetToRegs(float *registers) const {
	for (int i = 0; i < regs.Num(); i++) {
		regs[i]->SetToRegs(registers);
	}
}

void zxRegisterList::GetFromRegs(const float *registers) {
	for (int i = 0; i < regs.Num(); i++) {
		regs[i]->GetFromRegs(registers);
	}
}

void zxWindow::DisableRegister(const char *n) {
	zxRegister *reg = regList.FindReg(n);
	if (reg != nullptr) {
		reg->enabled = false;
	}
}

// [SECTION] Allocation

wexpOp_t *zxWindow::ExpressionOp() {
	if (ops.Num() >= MAX_WINDOW_EXPRESSION_OPS) {
		common->Warning("expressionOp: gui %s hit MAX_EXPRESSION_OPS", SourceOf(gui));
		return nullptr;
	}
	wexpOp_t op = {};
	return &ops[ops.Append(op)];
}

int zxWindow::ExpressionTemporary() {
	if (expressionRegisters.Num() >= MAX_WINDOW_EXPRESSION_REGISTERS) {
		common->Warning("expressionTemporary: gui %s hit MAX_EXPRESSION_REGISTERS", SourceOf(gui));
		return 0;
	}
	return AppendRegister(0.0f, true);
}

int zxWindow::AppendRegister(float value, bool temporary) {
	// Register 0 is the time register, whether a constant or a temporary comes first.
	if (expressionRegisters.Num() == 0) {
		expressionRegisters.Append(-9999999.0f);
	}
	const int index = expressionRegisters.Num();
	registerIsTemporary[index] = temporary;
	expressionRegisters.Append(value);
	return index;
}

int zxWindow::ExpressionConstant(float f) {
	const int num = expressionRegisters.Num();
	const float *stored = num > 0 ? &expressionRegisters[0] : nullptr;
	for (int i = WEXP_REG_NUM_PREDEFINED; i < num; i++) {
		if (!registerIsTemporary[i] && stored[i] == f) {
			return i;
		}
	}
	if (expressionRegisters.Num() >= MAX_WINDOW_EXPRESSION_REGISTERS) {
		common->Warning("expressionConstant: gui %s hit MAX_EXPRESSION_REGISTERS", SourceOf(gui));
		return 0;
	}
	return AppendRegister(f, false);
}

int zxWindow::EmitOp(intptr_t a, intptr_t b, wexpOpType_t opType, wexpOp_t **opp) {
	if (opp != nullptr) {
		*opp = nullptr;
	}
	wexpOp_t *op = ExpressionOp();
	if (op == nullptr) {
		return 0;
	}
	op->opType = opType;
	op->a = a;
	// Operands are registers below the limit, components and the two marks.
	op->b = static_cast<int32_t>(b);
	op->c = ExpressionTemporary();
	if (opp != nullptr) {
		*opp = op;
	}
	return static_cast<int>(op->c);
}

void zxWindow::CheckOperands() {
	const intptr_t n = expressionRegisters.Num();
	auto clamp = [n](auto &r) {
		if (r < 0 || r >= n) {
			r = 0;
		}
	};
	for (int i = 0; i < ops.Num(); i++) {
		wexpOp_t &op = ops[i];
		clamp(op.c);
		clamp(op.d);
		if (op.opType < WOP_TYPE_VAR && op.opType != WOP_TYPE_TABLE) {
			clamp(op.a);
		}
		if (op.b >= 0 || op.opType < WOP_TYPE_VAR) {
			clamp(op.b);
		}
	}
}

// [SECTION] Grammar

int zxWindow::ParseExpression(zxParser *src, zxWinVar *var, intptr_t component) {
	return ParseExpressionPriority(src, 4, var, 0);
}

int zxWindow::ParseEmitOp(zxParser *src, intptr_t a, wexpOpType_t opType, int priority, wexpOp_t **opp) {
	const int b = ParseExpressionPriority(src, priority);
	return EmitOp(a, b, opType, opp);
}

int zxWindow::ParseExpressionPriority(zxParser *src, int priority, zxWinVar *var, intptr_t component) {
	zxToken next;
	bool hasNext = false;
	const int r = ParseLevel(src, priority, var, component, next, hasNext);
	if (hasNext) {
		src->UnreadToken(&next);
	}
	return r;
}

namespace {

struct operator_t {
	const char *text;
	wexpOpType_t op;
};
const operator_t level1[] = { { "*", WOP_TYPE_MULTIPLY }, { "/", WOP_TYPE_DIVIDE }, { "%", WOP_TYPE_MOD } };
const operator_t level2[] = { { "+", WOP_TYPE_ADD }, { "-", WOP_TYPE_SUBTRACT } };
const operator_t level3[] = { { ">", WOP_TYPE_GT },	 { ">=", WOP_TYPE_GE }, { "<", WOP_TYPE_LT },
							  { "<=", WOP_TYPE_LE }, { "==", WOP_TYPE_EQ }, { "!=", WOP_TYPE_NE } };
const operator_t level4[] = { { "&&", WOP_TYPE_AND }, { "||", WOP_TYPE_OR } };
const struct {
	const operator_t *ops;
	int count;
} levels[5] = { { nullptr, 0 }, { level1, 3 }, { level2, 2 }, { level3, 6 }, { level4, 2 } };

// Bit P is set for the first character of one of level P's operators: most tokens after
// an operand start no operator, and are passed up without a comparison.
constexpr unsigned OperatorLevels(char c) {
	switch (c) {
	case '*':
	case '/':
	case '%':
		return 1u << 1;
	case '+':
	case '-':
		return 1u << 2;
	case '>':
	case '<':
	case '=':
	case '!':
		return 1u << 3;
	case '&':
	case '|':
		return 1u << 4;
	default:
		return 0;
	}
}

// Each level hands the token that ended its operand up to the level above instead of
// putting it back, so the token after an operand is read once, not once per level. One
// instance per level, so that the descent to a term is one call rather than four. Every
// level holds one of nesting: the level a descent starts at takes the count of the levels
// below it at once (Counted: the level above took this one's, given back as it ends).
//
// The level a descent starts at reads the term's first token itself: a number followed by
// a token that starts no operator of these levels (most operands) is that constant at
// once; anything else goes down the levels with what was read.
struct termStart_t {
	// Null: the term is the constant in operand, and the token after it is in hand when
	// read (false: reading it failed, which counts as the lowest level's read).
	zxToken *first;
	int operand;
	bool read;
	// The term's first token could not be read.
	bool failed;
};

template<int P>
int ParseLevelBody(zxWindow *win, zxParser *src, zxWinVar *var, intptr_t component, zxToken &token, bool &hasToken,
				   termStart_t *start = nullptr);

// Whether a level from 1 to P might take token as its operator.
template<int P>
bool MayBeOperator(const zxToken &token) {
	const unsigned levels = (2u << P) - 2u;
	return token.Length() <= 2 && ((OperatorLevels(token[0]) & levels) != 0 || (P == 4 && GUI_IsChar(token, '?')));
}

template<int P, bool Counted = false>
int ParseLevelAt(zxWindow *win, zxParser *src, zxWinVar *var, intptr_t component, zxToken &token, bool &hasToken,
				 termStart_t *start = nullptr) {
	hasToken = false;
	if constexpr (P == 0) {
		if (start == nullptr) {
			return win->ParseTerm(src, var, component);
		}
		if (start->failed) {
			return 0;
		}
		if (start->first != nullptr) {
			return win->ParseTermFrom(src, *start->first, var, component);
		}
		hasToken = start->read;
		return start->operand;
	} else if constexpr (Counted) {
		const zxGuiParseDepth::Adopted adopted;
		return ParseLevelBody<P>(win, src, var, component, token, hasToken, start);
	} else {
		const zxGuiParseDepth depth(src, P);
		if (zxGuiParseDepth::Aborted()) {
			zxGuiParseDepth::GiveBack(P - 1);
			return 0;
		}
		zxToken first;
		termStart_t begin = { nullptr, 0, false, false };
		if (!src->ExpectAnyToken(&first)) {
			begin.failed = true;
		} else if (first.type != TOKEN_NUMBER) {
			begin.first = &first;
		} else {
			begin.operand = win->ExpressionConstant(first.GetFloatValue());
			begin.read = src->ReadToken(&token) != 0;
			if (begin.read && !MayBeOperator<P>(token)) {
				zxGuiParseDepth::GiveBack(P - 1);
				hasToken = true;
				return begin.operand;
			}
		}
		return ParseLevelBody<P>(win, src, var, component, token, hasToken, &begin);
	}
}

template<int P>
int ParseLevelBody(zxWindow *win, zxParser *src, zxWinVar *var, intptr_t component, zxToken &token, bool &hasToken,
				   termStart_t *start) {
	hasToken = false;
	const int a = ParseLevelAt<P - 1, true>(win, src, var, component, token, hasToken, start);
	if (zxGuiParseDepth::Aborted()) {
		if (hasToken) {
			src->UnreadToken(&token);
			hasToken = false;
		}
		return a;
	}
	// Below, a read that failed is tried again at every level, as a put-back token would be.
	if (!hasToken) {
		// The constant's level read the token already.
		if (P == 1 && start != nullptr && !start->failed && start->first == nullptr) {
			return a;
		}
		if (!src->ReadToken(&token)) {
			return a;
		}
	}
	hasToken = false;
	// Operators are one or two characters: longer tokens end the operand at once, and two
	// characters decide the rest.
	if (token.Length() <= 2 && (OperatorLevels(token[0]) & (1u << P)) != 0) {
		const char *t = token.c_str();
		for (int i = 0; i < levels[P].count; i++) {
			const char *op = levels[P].ops[i].text;
			if (t[0] == op[0] && t[1] == op[1]) {
				const int b = ParseLevelAt<P>(win, src, nullptr, 0, token, hasToken);
				return win->EmitOp(a, b, levels[P].ops[i].op);
			}
		}
	}
	if constexpr (P == 4) {
		if (GUI_IsChar(token, '?')) {
			const int first = ParseLevelAt<4>(win, src, var, component, token, hasToken);
			int otherwise = WEXP_REG_TIME;
			if (hasToken || src->ReadToken(&token)) {
				hasToken = false;
				if (GUI_IsChar(token, ':')) {
					otherwise = ParseLevelAt<3>(win, src, var, component, token, hasToken);
				} else {
					hasToken = true;
				}
			}
			wexpOp_t *op = nullptr;
			const int r = win->EmitOp(a, first, WOP_TYPE_COND, &op);
			if (op != nullptr) {
				op->d = otherwise;
			}
			return r;
		}
	}
	hasToken = true;
	return a;
}

} // namespace

int zxWindow::ParseLevel(zxParser *src, int priority, zxWinVar *var, intptr_t component, zxToken &token,
						 bool &hasToken) {
	switch (priority) {
	case 0:
		return ParseLevelAt<0>(this, src, var, component, token, hasToken);
	case 1:
		return ParseLevelAt<1>(this, src, var, component, token, hasToken);
	case 2:
		return ParseLevelAt<2>(this, src, var, component, token, hasToken);
	case 3:
		return ParseLevelAt<3>(this, src, var, component, token, hasToken);
	default:
		return ParseLevelAt<4>(this, src, var, component, token, hasToken);
	}
}

int zxWindow::ParseTerm(zxParser *src, zxWinVar *var, intptr_t component) {
	zxToken token;
	if (!src->ExpectAnyToken(&token)) {
		return 0;
	}
	return ParseTermFrom(src, token, var, component);
}

int zxWindow::ParseGroup(zxParser *src, zxWinVar *var, intptr_t component) {
	// The token that ended the group is the closing bracket, checked as ExpectTokenString
	// would check it, without putting it back to be read again.
	zxToken next;
	bool hasNext = false;
	const int r = ParseLevel(src, 4, var, component, next, hasNext);
	if (zxGuiParseDepth::Aborted()) {
		if (hasNext) {
			src->UnreadToken(&next);
		}
	} else if (!hasNext) {
		src->ExpectTokenString(")");
	} else if (!GUI_IsChar(next, ')')) {
		src->Error("expected '%s' but found '%s'", ")", next.c_str());
	}
	return r;
}

int zxWindow::ParseTermFrom(zxParser *src, zxToken &token, zxWinVar *var, intptr_t component) {
	if (GUI_IsChar(token, '(')) {
		return ParseGroup(src, var, component);
	}
	if (token.Length() == 4 && token.Icmp("time") == 0) {
		return WEXP_REG_TIME;
	}
	if (GUI_IsChar(token, '-')) {
		src->ReadToken(&token);
		if (token.type == TOKEN_NUMBER || GUI_IsChar(token, '.')) {
			return ExpressionConstant(token.type == TOKEN_NUMBER ? -token.GetFloatValue() : 0.0f);
		}
		src->Warning("Bad negative number '%s'", token.c_str());
		return 0;
	}
	if (token.type == TOKEN_NUMBER || GUI_IsChar(token, '.')) {
		return ExpressionConstant(token.type == TOKEN_NUMBER ? token.GetFloatValue() : 0.0f);
	}
	// Without a table declared no name is one: most GUIs are spared the lookup per name.
	const zxDecl *table = declManager != nullptr && declManager->GetNumDecls(DECL_TABLE) > 0
							  ? declManager->FindType(DECL_TABLE, token.c_str(), false)
							  : nullptr;
	if (table != nullptr) {
		src->ExpectTokenString("[");
		const int index = ParseExpression(src);
		src->ExpectTokenString("]");
		return EmitOp(table->Index(), index, WOP_TYPE_TABLE);
	}
	const int definedBefore = definedVars.Num();
	zxWinVar *v = var != nullptr ? var : GetWinVarByName(token.c_str(), true);
	if (v == nullptr) {
		// Resolved by FixupParms once the whole tree exists.
		char *copy = GUI_CopyText(token.c_str());
		wexpOp_t *op = nullptr;
		const int r = EmitOp(reinterpret_cast<intptr_t>(copy), -2, WOP_TYPE_VAR, &op);
		if (op == nullptr) {
			GUI_Free(copy);
		} else {
			deferredOps++;
		}
		return r;
	}
	// A variable the lookup made for this name is bound to it already.
	const bool made = var == nullptr && definedVars.Num() == definedBefore + 1 && definedVars[definedBefore] == v;
	if (!made) {
		v->Init(token.c_str(), this);
	}
	const intptr_t a = reinterpret_cast<intptr_t>(v);
	switch (v->Kind()) {
	case WVK_VEC4: {
		zxToken next;
		intptr_t b = component;
		if (src->ReadToken(&next)) {
			if (next == "[") {
				b = ParseExpression(src);
				src->ExpectTokenString("]");
			} else {
				src->UnreadToken(&next);
			}
		}
		return EmitOp(a, b, WOP_TYPE_VAR);
	}
	case WVK_FLOAT:
		return EmitOp(a, component, WOP_TYPE_VARF);
	case WVK_INT:
		return EmitOp(a, component, WOP_TYPE_VARI);
	case WVK_BOOL:
		return EmitOp(a, component, WOP_TYPE_VARB);
	case WVK_STR:
	case WVK_BACKGROUND:
		return EmitOp(a, component, WOP_TYPE_VARS);
	default:
		src->Warning("Var expression not vec4, float or int '%s'", token.c_str());
		return 0;
	}
}

// [SECTION] Evaluation

void zxWindow::EvaluateRegisters(float *registers) {
	const int numRegs = expressionRegisters.Num();
	const float *stored = numRegs > 0 ? &expressionRegisters[0] : nullptr;
	for (int i = WEXP_REG_NUM_PREDEFINED; i < numRegs; i++) {
		registers[i] = stored[i];
	}
	registers[WEXP_REG_TIME] = gui != nullptr ? static_cast<float>(gui->GetTime()) : 0.0f;

	const int numOps = ops.Num();
	const wexpOp_t *list = numOps > 0 ? &ops[0] : nullptr;
	for (int i = 0; i < numOps; i++) {
		const wexpOp_t &op = list[i];
		if (op.b == -2) {
			continue;
		}
		float &out = registers[op.c];
		switch (op.opType) {
		case WOP_TYPE_ADD:
			out = registers[op.a] + registers[op.b];
			break;
		case WOP_TYPE_SUBTRACT:
			out = registers[op.a] - registers[op.b];
			break;
		case WOP_TYPE_MULTIPLY:
			out = registers[op.a] * registers[op.b];
			break;
		case WOP_TYPE_DIVIDE:
			if (registers[op.b] == 0.0f) {
				common->Warning("Divide by zero in window '%s' in %s", name.c_str(), SourceOf(gui));
				out = registers[op.a];
			} else {
				out = registers[op.a] / registers[op.b];
			}
			break;
		case WOP_TYPE_MOD: {
			const int a = TruncToInt(registers[op.a]);
			int b = TruncToInt(registers[op.b]);
			if (b == 0) {
				b = 1;
			}
			// -1 divides everything; INT_MIN % -1 would trap.
			out = b == -1 ? 0.0f : static_cast<float>(a % b);
			break;
		}
		case WOP_TYPE_TABLE: {
			const zxDecl *decl = declManager->DeclByIndex(DECL_TABLE, static_cast<int>(op.a), true);
			out = decl != nullptr ? static_cast<const zxDeclTable *>(decl)->TableLookup(registers[op.b]) : 0.0f;
			break;
		}
		case WOP_TYPE_GT:
			out = registers[op.a] > registers[op.b] ? 1.0f : 0.0f;
			break;
		case WOP_TYPE_GE:
			out = registers[op.a] >= registers[op.b] ? 1.0f : 0.0f;
			break;
		case WOP_TYPE_LT:
			out = registers[op.a] < registers[op.b] ? 1.0f : 0.0f;
			break;
		case WOP_TYPE_LE:
			out = registers[op.a] <= registers[op.b] ? 1.0f : 0.0f;
			break;
		case WOP_TYPE_EQ: {
			const float a = registers[op.a], b = registers[op.b];
			out = (std::isnan(a) || std::isnan(b) || a == b) ? 1.0f : 0.0f;
			break;
		}
		case WOP_TYPE_NE: {
			const float a = registers[op.a], b = registers[op.b];
			out = (!std::isnan(a) && !std::isnan(b) && a != b) ? 1.0f : 0.0f;
			break;
		}
		case WOP_TYPE_AND:
			out = NonZero(registers[op.a]) && NonZero(registers[op.b]) ? 1.0f : 0.0f;
			break;
		case WOP_TYPE_OR:
			out = NonZero(registers[op.a]) || NonZero(registers[op.b]) ? 1.0f : 0.0f;
			break;
		case WOP_TYPE_VAR: {
			const zxWinVar *v = reinterpret_cast<const zxWinVar *>(op.a);
			if (v == nullptr) {
				out = 0.0f;
			} else if (v->Kind() == WVK_VEC4 && op.b >= 0 && registers[op.b] >= 0.0f && registers[op.b] < 4.0f) {
				out = static_cast<const zxWinVec4 *>(v)->data[static_cast<int>(registers[op.b])];
			} else {
				out = v->x();
			}
			break;
		}
		case WOP_TYPE_VARS: {
			const zxWinVar *v = reinterpret_cast<const zxWinVar *>(op.a);
			out = v != nullptr ? static_cast<float>(atof(v->c_str())) : 0.0f;
			break;
		}
		case WOP_TYPE_VARF: {
			const zxWinVar *v = reinterpret_cast<const zxWinVar *>(op.a);
			out = v != nullptr ? static_cast<const zxWinFloat *>(v)->data : 0.0f;
			break;
		}
		case WOP_TYPE_VARI: {
			const zxWinVar *v = reinterpret_cast<const zxWinVar *>(op.a);
			out = v != nullptr ? static_cast<float>(static_cast<const zxWinInt *>(v)->data) : 0.0f;
			break;
		}
		case WOP_TYPE_VARB: {
			const zxWinVar *v = reinterpret_cast<const zxWinVar *>(op.a);
			out = v != nullptr && static_cast<const zxWinBool *>(v)->data ? 1.0f : 0.0f;
			break;
		}
		case WOP_TYPE_COND:
			out = NonZero(registers[op.a]) ? registers[op.b] : registers[op.d];
			break;
		default:
			common->FatalError("R_EvaluateExpression: bad opcode");
		}
	}
}

float zxWindow::EvalRegs(int test, bool force) {
	const bool inRange = test >= 0 && test < MAX_WINDOW_EXPRESSION_REGISTERS;
	if (!force && inRange && lastEval == this) {
		return regs[test];
	}
	lastEval = this;
	if (expressionRegisters.Num() > 0) {
		// Copying the variables into the registers first would change nothing: evaluation
		// starts by filling every register but time from the stored file.
		EvaluateRegisters(regs);
		regList.GetFromRegs(regs);
	}
	return inRange ? regs[test] : 0.0f;
}
