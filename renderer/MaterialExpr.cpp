/*
 * Compiles material expression text into three-address operations on numbered float registers, and
 * later runs that list to fill a register array. ParseExpression descends through the priority
 * levels to ParseTerm, and EmitOp either folds a result or appends an operation that writes a new
 * temporary. While parsing, registers and operations live in pd; evaluation and printing read
 * expressionRegisters and ops. Errors share one signal, the MF_DEFAULTED flag, which the parse
 * functions test before going on. If registersAreConstant survives the parse,
 * CheckForConstantRegisters evaluates once and keeps the result.
 */
#include "renderer/Material.h"

#include <cmath>
#include <climits>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclTable.h"

// Material expressions: a recursive-descent compiler into three-address operations over
// float registers, folding constants as it goes, and the evaluator the front end runs per
// surface.
//
// Index of this file
//   [SECTION] Compiler
//   [SECTION] Evaluation
//   [SECTION] Printing

const char *const zxMaterial::opNames[] = {
	"OP_TYPE_ADD", "OP_TYPE_SUBTRACT", "OP_TYPE_MULTIPLY", "OP_TYPE_DIVIDE", "OP_TYPE_MOD", "OP_TYPE_TABLE",
	"OP_TYPE_GT", "OP_TYPE_GE", "OP_TYPE_LT", "OP_TYPE_LE", "OP_TYPE_EQ", "OP_TYPE_NE",
	"OP_TYPE_AND", "OP_TYPE_OR", "OP_TYPE_SOUND", "OP_TYPE_FRAGMENTPROGRAMS"
};

//-----------------------------------------------------------------------------
// [SECTION] Compiler
//-----------------------------------------------------------------------------

int zxMaterial::GetExpressionConstant(float f) {
	// An equal constant is shared, so writing 0.5 twice uses one register. Temporaries are skipped
	// because their slot holds no value at parse time.
	for (int i = EXP_REG_NUM_PREDEFINED; i < numRegisters; i++) {
		if (!pd->registerIsTemporary[i] && pd->shaderRegisters[i] == f) {
			return i;
		}
	}
	if (numRegisters == MAX_EXPRESSION_REGISTERS) {
		common->Warning("GetExpressionConstant: material '%s' hit MAX_EXPRESSION_REGISTERS", GetName());
		SetMaterialFlag(MF_DEFAULTED);
		// Register 0 is a valid index, so callers can go on using the result until they notice the
		// flag.
		return 0;
	}
	pd->registerIsTemporary[numRegisters] = false;
	pd->shaderRegisters[numRegisters] = f;
	return numRegisters++;
}

int zxMaterial::GetExpressionTemporary() {
	if (numRegisters == MAX_EXPRESSION_REGISTERS) {
		common->Warning("GetExpressionTemporary: material '%s' hit MAX_EXPRESSION_REGISTERS", GetName());
		SetMaterialFlag(MF_DEFAULTED);
		return 0;
	}
	// No value is stored: the register gets one when the operation that writes it runs, and the
	// mark keeps EmitOp from folding it.
	pd->registerIsTemporary[numRegisters] = true;
	return numRegisters++;
}

expOp_t *zxMaterial::GetExpressionOp() {
	if (numOps == MAX_EXPRESSION_OPS) {
		common->Warning("GetExpressionOp: material '%s' hit MAX_EXPRESSION_OPS", GetName());
		SetMaterialFlag(MF_DEFAULTED);
		// The material is made default anyway: the caller writes into a record nobody keeps.
		static expOp_t dropped;
		return &dropped;
	}
	// Records are appended in the order they are emitted, which is also the order
	// EvaluateRegisters runs them in.
	return &pd->shaderOps[numOps++];
}

// Returns the register that holds the result, which may be an operand or a shared constant instead
// of a new temporary. For example parm0 * 1 + 0 comes back as parm0 with no operation added. Only
// addition and multiplication fold; 6 / 2 becomes an operation. The predefined registers must be
// marked temporary as well, or time and the parms would fold as constants.
int zxMaterial::EmitOp(int a, int b, expOpType_t opType) {
	const bool constA = !pd->registerIsTemporary[a];
	const bool constB = !pd->registerIsTemporary[b];
	if (opType == OP_TYPE_ADD) {
		if (constA && pd->shaderRegisters[a] == 0.0f) {
			return b;
		}
		if (constB && pd->shaderRegisters[b] == 0.0f) {
			return a;
		}
		if (constA && constB) {
			return GetExpressionConstant(pd->shaderRegisters[a] + pd->shaderRegisters[b]);
		}
	}
	if (opType == OP_TYPE_MULTIPLY) {
		if (constA && pd->shaderRegisters[a] == 1.0f) {
			return b;
		}
		// A constant zero decides the product whatever the other side is, so its own register is
		// the answer.
		if (constA && pd->shaderRegisters[a] == 0.0f) {
			return a;
		}
		if (constB && pd->shaderRegisters[b] == 1.0f) {
			return a;
		}
		if (constB && pd->shaderRegisters[b] == 0.0f) {
			return b;
		}
		if (constA && constB) {
			return GetExpressionConstant(pd->shaderRegisters[a] * pd->shaderRegisters[b]);
		}
	}
	expOp_t *op = GetExpressionOp();
	op->opType = opType;
	op->a = a;
	op->b = b;
	op->c = GetExpressionTemporary();
	return op->c;
}

// Operators group from the right, so each one nests the parse a level deeper: a chain of
// them is bounded like parentheses, or crafted text of folding constants ("1 + 1 + ...")
// would exhaust the stack without ever reaching the operation limit.
int zxMaterial::ParseEmitOp(zxLexer &src, int a, expOpType_t opType, int priority) {
	// Counts the operators whose right side is still being parsed, which is the current nesting
	// and not a total.
	if (++pd->chain > MAX_EXPRESSION_OPS) {
		src.Warning("expression has more than %i operators", MAX_EXPRESSION_OPS);
		SetMaterialFlag(MF_DEFAULTED);
		return 0;
	}
	// Passing the same priority lets the right side take the rest of the chain: 8 - 2 - 1 becomes
	// 8 - (2 - 1), which is 7.
	int b = ParseExpressionPriority(src, priority);
	pd->chain--;
	// After a failure b is just a filler index, so no operation may be built from it.
	if (TestMaterialFlag(MF_DEFAULTED)) {
		return 0;
	}
	return EmitOp(a, b, opType);
}

int zxMaterial::ParseTerm(zxLexer &src) {
	zxToken token;
	src.ReadToken(&token);
	if (token == "(") {
		if (++pd->depth > MAX_EXPRESSION_DEPTH) {
			src.Warning("expression nested deeper than %i parentheses", MAX_EXPRESSION_DEPTH);
			SetMaterialFlag(MF_DEFAULTED);
			return 0;
		}
		int a = ParseExpression(src);
		pd->depth--;
		if (TestMaterialFlag(MF_DEFAULTED)) {
			return 0;
		}
		if (!src.ExpectTokenString(")")) {
			SetMaterialFlag(MF_DEFAULTED);
		}
		return a;
	}
	// The position of a word is the register number returned, so this order has to match the
	// EXP_REG_ values that EvaluateRegisters fills.
	static const char *const registerWords[EXP_REG_NUM_PREDEFINED] = {
		"time", "parm0", "parm1", "parm2", "parm3", "parm4", "parm5", "parm6", "parm7", "parm8", "parm9",
		"parm10", "parm11", "global0", "global1", "global2", "global3", "global4", "global5", "global6", "global7",
		"distance"
	};
	for (int i = 0; i < EXP_REG_NUM_PREDEFINED; i++) {
		if (!token.Icmp(registerWords[i])) {
			// The value changes from surface to surface or frame to frame, so the registers can no
			// longer be computed once and kept.
			pd->registersAreConstant = false;
			return i;
		}
	}
	if (!token.Icmp("fragmentPrograms")) {
		pd->registersAreConstant = false;
		return EmitOp(0, 0, OP_TYPE_FRAGMENTPROGRAMS);
	}
	if (!token.Icmp("sound")) {
		pd->registersAreConstant = false;
		return EmitOp(0, 0, OP_TYPE_SOUND);
	}
	// A minus sign is accepted here just before a number. A negated parm has to be written as 0 -
	// parm0.
	if (token == "-") {
		src.ReadToken(&token);
		if (token.type == TOKEN_NUMBER || token == ".") {
			return GetExpressionConstant(-token.GetFloatValue());
		}
		src.Warning("Bad negative number '%s'", token.c_str());
		SetMaterialFlag(MF_DEFAULTED);
		return 0;
	}
	if (token.type == TOKEN_NUMBER || token == ".") {
		return GetExpressionConstant(token.GetFloatValue());
	}
	// Any other word has to name a table. The operation stores the declaration index in a, where
	// the other operations keep a register.
	const zxDecl *table = declManager->FindType(DECL_TABLE, token.c_str(), false);
	if (!table) {
		src.Warning("Bad term '%s'", token.c_str());
		SetMaterialFlag(MF_DEFAULTED);
		return 0;
	}
	MatchToken(src, "[");
	int b = ParseExpression(src);
	MatchToken(src, "]");
	return EmitOp(table->Index(), b, OP_TYPE_TABLE);
}

int zxMaterial::ParseExpressionPriority(zxLexer &src, int priority) {
	if (TestMaterialFlag(MF_DEFAULTED)) {
		return 0;
	}
	if (priority == 0) {
		return ParseTerm(src);
	}
	// The tighter levels consume their operators first. In 2 * 3 + 4, level 1 folds 2 * 3 to 6 and
	// level 2 then adds 4, giving 10.
	int a = ParseExpressionPriority(src, priority - 1);
	if (TestMaterialFlag(MF_DEFAULTED)) {
		return 0;
	}
	zxToken token;
	if (!src.ReadToken(&token)) {
		return a;
	}
	struct opWord_t {
		int priority;
		const char *word;
		expOpType_t op;
	};
	// A higher number binds more loosely. Both logical operators share level 4, so x && y || z
	// groups as x && (y || z).
	static const opWord_t opWords[] = {
		{ 1, "*", OP_TYPE_MULTIPLY }, { 1, "/", OP_TYPE_DIVIDE }, { 1, "%", OP_TYPE_MOD },
		{ 2, "+", OP_TYPE_ADD }, { 2, "-", OP_TYPE_SUBTRACT },
		{ 3, ">", OP_TYPE_GT }, { 3, ">=", OP_TYPE_GE }, { 3, "<", OP_TYPE_LT }, { 3, "<=", OP_TYPE_LE },
		{ 3, "==", OP_TYPE_EQ }, { 3, "!=", OP_TYPE_NE },
		{ 4, "&&", OP_TYPE_AND }, { 4, "||", OP_TYPE_OR },
	};
	for (const opWord_t &w : opWords) {
		if (w.priority == priority && token == w.word) {
			return ParseEmitOp(src, a, w.op, priority);
		}
	}
	// The token goes back for a looser level to try, or for the caller, such as the comma between
	// two scroll values.
	src.UnreadToken(&token);
	return a;
}

int zxMaterial::ParseExpression(zxLexer &src) {
	// Starts at the loosest level; an operator added to opWords with a higher number would need
	// this raised too.
	return ParseExpressionPriority(src, 4);
}

//-----------------------------------------------------------------------------
// [SECTION] Evaluation
//-----------------------------------------------------------------------------

// The remainder truncates both sides to integers; values past the int range clamp and NaN
// counts as 0, so that no float-to-int conversion is undefined.
static inline int R_ModOperand(float f) {
	// The upper bound is 2 to the 31st because INT_MAX has no exact float. The lower bound itself
	// falls through and still yields INT_MIN.
	if (f > -2147483648.0f && f < 2147483648.0f) {
		return static_cast<int>(f);
	}
	if (f != f) {
		return 0;
	}
	return f > 0 ? INT_MAX : INT_MIN;
}

void zxMaterial::EvaluateRegisters(float *registers, const float shaderParms[MAX_ENTITY_SHADER_PARMS],
								   const viewDef_t *view, zxSoundEmitter *soundEmitter) const {
	if (numRegisters > EXP_REG_NUM_PREDEFINED) {
		// Brings in the constants; temporaries are copied along and overwritten by their
		// operations below. The caller's array must hold numRegisters floats.
		memcpy(registers + EXP_REG_NUM_PREDEFINED, expressionRegisters + EXP_REG_NUM_PREDEFINED,
			   static_cast<size_t>(numRegisters - EXP_REG_NUM_PREDEFINED) * sizeof(float));
	}
	registers[EXP_REG_TIME] = view ? view->floatTime : 0.0f;
	for (int i = 0; i < 12; i++) {
		registers[EXP_REG_PARM0 + i] = shaderParms[i];
	}
	registers[EXP_REG_DISTANCE] = shaderParms[SHADERPARM_DISTANCE];
	for (int i = 0; i < 8; i++) {
		registers[EXP_REG_GLOBAL0 + i] = view ? view->renderView.shaderParms[i] : 0.0f;
	}
	// Locals, since a store into the registers could otherwise alias the members.
	const expOp_t *const end = ops + numOps;
	// One forward pass is enough, since an operand is emitted before the operation that uses it.
	for (const expOp_t *p = ops; p < end; p++) {
		const expOp_t &op = *p;
		// A table operation's a is the table's declaration index, not a register, so each
		// case reads its own operands.
#define A registers[op.a]
#define B registers[op.b]
		float r = 0.0f; // the error below does not return, but the compiler cannot see it
		switch (op.opType) {
			case OP_TYPE_ADD: r = A + B; break;
			case OP_TYPE_SUBTRACT: r = A - B; break;
			case OP_TYPE_MULTIPLY: r = A * B; break;
			case OP_TYPE_DIVIDE: r = A / B; break;
			case OP_TYPE_MOD: {
				// With 7.9 % 2.5 the operands become 7 and 2 and the result is 1. A divisor such
				// as 0.5 truncates to 0 and is replaced by 1, giving 0.
				const int x = R_ModOperand(A);
				int y = R_ModOperand(B);
				if (y == 0) {
					y = 1;
				}
				// INT_MIN % -1 overflows; its remainder is 0.
				r = (y == -1) ? 0.0f : static_cast<float>(x % y);
				break;
			}
			case OP_TYPE_TABLE: {
				const zxDeclTable *table =
					static_cast<const zxDeclTable *>(declManager->DeclByIndex(DECL_TABLE, op.a, true));
				r = table ? table->TableLookup(B) : 0.0f;
				break;
			}
			// Comparisons and logical operations store 1 for true and 0 for false.
			case OP_TYPE_GT: r = A > B; break;
			case OP_TYPE_GE: r = A >= B; break;
			case OP_TYPE_LT: r = A < B; break;
			case OP_TYPE_LE: r = A <= B; break;
			case OP_TYPE_EQ: r = A == B; break;
			case OP_TYPE_NE: r = A != B; break;
			case OP_TYPE_AND: r = (A != 0.0f && B != 0.0f); break;
			case OP_TYPE_OR: r = (A != 0.0f || B != 0.0f); break;
			case OP_TYPE_SOUND: r = soundEmitter ? soundEmitter->CurrentAmplitude() : 0.0f; break;
			case OP_TYPE_FRAGMENTPROGRAMS: {
				r = 0.0f;
				// Yields 1 if the hardware path exists and at least one stage has a fragment
				// program, so a condition can choose between stages.
				if (glConfig.ARBFragmentProgramAvailable) {
					for (int s = 0; s < numStages; s++) {
						if (stages[s].newStage && stages[s].newStage->fragmentProgram > 0) {
							r = 1.0f;
							break;
						}
					}
				}
				break;
			}
			default: common->FatalError("R_EvaluateExpression: bad opcode");
		}
		registers[op.c] = r;
#undef A
#undef B
	}
}

void zxMaterial::CheckForConstantRegisters() {
	if (!pd->registersAreConstant) {
		return;
	}
	// Words that read changing inputs have cleared the flag by now, so zeroed parms and an empty
	// view are enough. ops and expressionRegisters must already be set, since the evaluator reads
	// those and not pd.
	float shaderParms[MAX_ENTITY_SHADER_PARMS] = {};
	viewDef_t viewDef = {};
	constantRegisters = static_cast<float *>(R_ClearedStaticAlloc(numRegisters * static_cast<int>(sizeof(float))));
	EvaluateRegisters(constantRegisters, shaderParms, &viewDef, nullptr);
}

const float *zxMaterial::ConstantRegisters() const {
	// Null tells the caller to run EvaluateRegisters, either because nothing was cached or because
	// the cvar turns the cache off.
	return r_useConstantMaterials.GetBool() ? constantRegisters : nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Printing
//-----------------------------------------------------------------------------

void zxMaterial::Print() const {
	for (int i = EXP_REG_NUM_PREDEFINED; i < numRegisters; i++) {
		common->Printf("register %i: %f\n", i, expressionRegisters[i]);
	}
	common->Printf("\n");
	for (int i = 0; i < numOps; i++) {
		const expOp_t &op = ops[i];
		if (op.opType == OP_TYPE_TABLE) {
			const zxDecl *table = declManager->DeclByIndex(DECL_TABLE, op.a, false);
			common->Printf("%i = %s[ %i ]\n", op.c, table ? table->GetName() : "", op.b);
		} else {
			// The name is found by the operation's number, so opNames must stay in the order of
			// expOpType_t.
			common->Printf("%i = %i %s %i\n", op.c, op.a, opNames[op.opType], op.b);
		}
	}
}
