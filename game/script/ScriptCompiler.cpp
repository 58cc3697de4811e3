// The script language's compiler: a line at a time into statements over postfix expressions.

#include "game/script/Script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Nested parentheses and unary operators beyond this are refused, so the parser's
// recursion stays bounded whatever a file holds.
static const int MAX_EXPRESSION_DEPTH = 64;

// Whole numbers print without a decimal point, others with up to ten significant digits: 3.0 gives
// "3", a third gives "0.3333333333". Print statements, string joining and the debugger's display
// all go through here, so a change of format shows in all three.
std::string zxScriptValue::ToString() const {
	if (isString) {
		return text;
	}
	char buffer[64];
	// The 1e15 bound keeps "%.0f" well inside the buffer. 1e300 would need 301 digits and be cut
	// short, so it takes the exponent form below.
	if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
		// Negative zero equals 0.0, so it is swapped for plain zero and prints as "0" rather than
		// "-0".
		snprintf(buffer, sizeof(buffer), "%.0f", number == 0.0 ? 0.0 : number);
	} else {
		snprintf(buffer, sizeof(buffer), "%.10g", number);
	}
	return buffer;
}

// Source lines count from 1, so 0 tells the caller that the index names no statement.
int zxProgram::StatementLine(int index) const {
	return index >= 0 && index < NumStatements() ? statements[static_cast<size_t>(index)].line : 0;
}

// codeLines reaches only as far as the last line that emitted a statement, so a line past its end
// is simply not code.
bool zxProgram::IsLineCode(int line) const {
	return line >= 0 && line < static_cast<int>(codeLines.size()) && codeLines[static_cast<size_t>(line)];
}

bool zxProgram::IsReturn(int index) const {
	return index >= 0 && index < NumStatements() && statements[static_cast<size_t>(index)].op == OP_RETURN;
}

// The result points into the functions list. Parse turns it into an index and call frames keep it
// as it is, so the list must not grow once threads run.
const function_t *zxProgram::FindFunction(const char *name) const {
	for (const function_t &f : functions) {
		if (f.name == name) {
			return &f;
		}
	}
	return nullptr;
}

// [SECTION] Tokens

namespace {

enum tokenType_t {
	T_NAME,
	T_NUMBER,
	T_STRING,
	T_PUNCT
};

// text holds a name, a string's contents with its escapes already replaced, or a number's source
// digits. number has a meaning for T_NUMBER alone and stays 0 otherwise.
struct token_t {
	tokenType_t type;
	std::string text;
	double number = 0.0;
};

// These words cannot name a variable, parameter or function. Line compares against its own
// literals, so a new statement word has to be added both here and there.
const char *const KEYWORDS[] = { "var", "function", "end", "if", "else", "while", "return", "print", "wait", "thread" };

bool IsKeyword(const std::string &name) {
	for (const char *k : KEYWORDS) {
		if (name == k) {
			return true;
		}
	}
	return false;
}

// The ranges are plain ASCII, so a byte above 127 starts no name and ends up as an unexpected
// character.
bool IsNameStart(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c) {
	return c >= '0' && c <= '9';
}

// A character as it can be shown in a message.
std::string Shown(char c) {
	// Printable characters stand as they are; a space, control character or byte above 126 becomes
	// a hex escape of four characters, such as \xc3, which fits the buffer.
	char buffer[8];
	const unsigned char u = static_cast<unsigned char>(c);
	snprintf(buffer, sizeof(buffer), u > 32 && u < 127 ? "%c" : "\\x%02x", u);
	return buffer;
}

// The line's tokens up to a comment; false with the error.
bool Tokenize(const char *s, const char *end, std::vector<token_t> &out, std::string &error) {
	// Works on a single line: end is its newline or the end of the text, so no token spans two
	// lines. On failure out holds the tokens read so far, and Parse gives up without using them.
	out.clear();
	while (s < end) {
		const char c = *s;
		if (c == ' ' || c == '\t' || c == '\r') {
			s++;
		} else if (c == '/' && s + 1 < end && s[1] == '/') {
			break;
		} else if (IsNameStart(c)) {
			const char *start = s;
			while (s < end && (IsNameStart(*s) || IsDigit(*s))) {
				s++;
			}
			if (s - start > MAX_NAME_LENGTH) {
				error = "name longer than " + std::to_string(MAX_NAME_LENGTH) + " characters";
				return false;
			}
			out.push_back({ T_NAME, std::string(start, s) });
		} else if (IsDigit(c)) {
			// A number starts with a digit and has no sign or exponent: "5." is read as 5, ".5"
			// fails at the dot, and "1e5" becomes the number 1 followed by the name e5. A minus
			// sign is left to Unary.
			const char *start = s;
			while (s < end && IsDigit(*s)) {
				s++;
			}
			if (s < end && *s == '.') {
				s++;
				while (s < end && IsDigit(*s)) {
					s++;
				}
			}
			token_t t = { T_NUMBER, std::string(start, s) };
			t.number = strtod(t.text.c_str(), nullptr);
			out.push_back(t);
		} else if (c == '"') {
			std::string text;
			s++;
			for (;;) {
				// The line's end comes before the closing quote. A comment mark inside quotes does
				// not cut the string, as this loop takes each character before the comment test
				// sees it.
				if (s >= end) {
					error = "string without its closing quote";
					return false;
				}
				if (*s == '"') {
					s++;
					break;
				}
				if (*s == '\\') {
					// A backslash that is the last character of the line has nothing to escape, so
					// the bound is tested before s[1] is read.
					if (s + 1 >= end || (s[1] != '"' && s[1] != '\\' && s[1] != 'n')) {
						error = "unknown escape in a string (\\\" \\\\ \\n are known)";
						return false;
					}
					text += s[1] == 'n' ? '\n' : s[1];
					s += 2;
					continue;
				}
				text += *s++;
			}
			// The length is measured after escapes are replaced, so a newline escape counts as one
			// character.
			if (text.size() > static_cast<size_t>(MAX_STRING_LENGTH)) {
				error = "string too long";
				return false;
			}
			out.push_back({ T_STRING, text });
		} else {
			static const char *const PAIRS[] = { "<=", ">=", "==", "!=" };
			std::string punct;
			for (const char *p : PAIRS) {
				// Pairs are tried before single characters, otherwise "<=" would be read as "<"
				// and then "=".
				if (s + 1 < end && c == p[0] && s[1] == p[1]) {
					punct = p;
				}
			}
			// strchr also finds the terminating zero of its string, so a zero byte in the source
			// must be excluded by hand.
			if (punct.empty() && strchr("()+-*/%<>=!,", c) != nullptr && c != '\0') {
				punct = std::string(1, c);
			}
			if (punct.empty()) {
				error = "unexpected character '" + Shown(c) + "'";
				return false;
			}
			out.push_back({ T_PUNCT, punct });
			s += punct.size();
		}
	}
	return true;
}

// The type is compared as well as the text, so the string literal "(" is not taken for a
// parenthesis.
bool IsPunct(const token_t &t, const char *text) {
	return t.type == T_PUNCT && t.text == text;
}

} // namespace

// [SECTION] The parser

class zxScriptParser {
public:
	zxScriptParser(zxProgram &p, std::string &e) : program(p), error(e) {}
	bool Parse(const char *text, int length);

private:
	enum blockType_t {
		B_FUNCTION,
		B_IF,
		B_ELSE,
		B_WHILE
	};
	// An open block, innermost last. line is where it was opened, for the message when its 'end'
	// never comes.
	struct block_t {
		blockType_t type;
		int line;
		// The jump to patch (if, else), or the condition (while).
		int statement;
	};
	// A call whose function may be defined further down the file. It is held by statement index
	// and name until Parse has read every line.
	struct pendingCall_t {
		int statement;
		std::string name;
	};

	bool Fail(const std::string &message);
	bool Line(const std::vector<token_t> &tokens);
	bool FunctionHeader(const std::vector<token_t> &tokens);
	bool End();
	// The right side of "=" or a var's: a call statement or a set.
	bool Assign(const std::vector<token_t> &tokens, size_t at, zxProgram::varRef dest);
	// A call at tokens[at] reaching the end of the line.
	bool Call(const std::vector<token_t> &tokens, size_t at, zxProgram::op_t op, zxProgram::varRef dest);
	// An expression of tokens [at, end) into the program's codes.
	bool Expression(const std::vector<token_t> &tokens, size_t at, size_t end, zxProgram::expr &out);
	bool Comparison(int depth);
	bool Sum(int depth);
	bool Product(int depth);
	bool Unary(int depth);
	bool Primary(int depth);
	bool Resolve(const std::string &name, zxProgram::varRef &ref) const;
	int Emit(zxProgram::op_t op);
	bool EvaluateGlobal(const zxProgram::expr &e, zxScriptValue &out);

	zxProgram &program;
	std::string &error;
	int line = 0;
	// The function being filled, or null between functions. While it is set, the bottom entry of
	// blocks is its B_FUNCTION.
	function_t *function = nullptr;
	std::vector<block_t> blocks;
	std::vector<pendingCall_t> calls;
	// The expression being parsed.
	const std::vector<token_t> *toks = nullptr;
	size_t pos = 0;
	size_t limit = 0;
};

// Returns false so that a caller can report and leave in one statement. The position comes from
// the member line, so Parse moves line before reporting something that belongs elsewhere.
bool zxScriptParser::Fail(const std::string &message) {
	error = program.fileName + ":" + std::to_string(line) + ": " + message;
	return false;
}

// Appends a statement and marks its source line as code, which is what lets the debugger break
// there. Callers keep the returned index rather than a reference, since a later push can move the
// list.
int zxScriptParser::Emit(zxProgram::op_t op) {
	zxProgram::statement s;
	s.op = op;
	s.line = line;
	program.statements.push_back(s);
	if (static_cast<size_t>(line) >= program.codeLines.size()) {
		program.codeLines.resize(static_cast<size_t>(line) + 1, false);
	}
	program.codeLines[static_cast<size_t>(line)] = true;
	return program.NumStatements() - 1;
}

// Locals are searched first, so they shadow globals of the same name. Outside a function only
// globals can match. ref is left alone when the name is unknown.
bool zxScriptParser::Resolve(const std::string &name, zxProgram::varRef &ref) const {
	if (function != nullptr) {
		for (size_t i = 0; i < function->locals.size(); i++) {
			if (function->locals[i] == name) {
				ref.global = false;
				ref.index = static_cast<int>(i);
				return true;
			}
		}
	}
	for (size_t i = 0; i < program.globalNames.size(); i++) {
		if (program.globalNames[i] == name) {
			ref.global = true;
			ref.index = static_cast<int>(i);
			return true;
		}
	}
	return false;
}

// Makes one pass over the lines, then ties calls to their functions. Because calls wait for that
// second step, a function may be called above its definition.
bool zxScriptParser::Parse(const char *text, int length) {
	const char *s = text;
	const char *end = text + (length > 0 ? length : 0);
	std::vector<token_t> tokens;
	while (s < end) {
		line++;
		const char *eol = static_cast<const char *>(memchr(s, '\n', static_cast<size_t>(end - s)));
		const char *lineEnd = eol != nullptr ? eol : end;
		std::string message;
		if (!Tokenize(s, lineEnd, tokens, message)) {
			return Fail(message);
		}
		// Blank and comment lines give no tokens and no statement, yet they were counted, so
		// reported lines match the source.
		if (!tokens.empty() && !Line(tokens)) {
			return false;
		}
		s = eol != nullptr ? eol + 1 : end;
	}
	if (!blocks.empty()) {
		// The order must follow blockType_t, which indexes this table.
		static const char *const NAMES[] = { "function", "if", "else", "while" };
		line = blocks.back().line;
		return Fail(std::string("'") + NAMES[blocks.back().type] + "' without its 'end'");
	}
	for (const pendingCall_t &c : calls) {
		zxProgram::statement &st = program.statements[static_cast<size_t>(c.statement)];
		line = st.line;
		const function_t *f = program.FindFunction(c.name.c_str());
		if (f == nullptr) {
			return Fail("unknown function '" + c.name + "'");
		}
		// The interpreter copies numArgs values into the callee's first locals without a check of
		// its own, so the counts must agree here.
		if (f->numParms != st.numArgs) {
			return Fail("'" + c.name + "' takes " + std::to_string(f->numParms) + " arguments, not " +
						std::to_string(st.numArgs));
		}
		// The pointer's distance from the start of the list is the function's index, which the
		// interpreter uses to find it.
		st.target = static_cast<int>(f - program.functions.data());
	}
	return true;
}

// Picks the statement by its first word. The order matters: 'var' and 'function' are handled
// before the test that refuses everything else outside a function.
bool zxScriptParser::Line(const std::vector<token_t> &tokens) {
	const token_t &first = tokens[0];
	const std::string &word = first.type == T_NAME ? first.text : std::string();
	if (word == "function") {
		return FunctionHeader(tokens);
	}
	if (word == "var") {
		if (tokens.size() < 2 || tokens[1].type != T_NAME || IsKeyword(tokens[1].text)) {
			return Fail("'var' wants a name");
		}
		const std::string &name = tokens[1].text;
		// Three tokens means "var x =" with nothing after the sign, which is refused like any
		// other tail.
		if (tokens.size() > 2 && (!IsPunct(tokens[2], "=") || tokens.size() == 3)) {
			return Fail("'var " + name + "' wants '= value' or nothing after it");
		}
		if (function == nullptr) {
			for (const std::string &g : program.globalNames) {
				if (g == name) {
					return Fail("global '" + name + "' is declared twice");
				}
			}
			zxProgram::expr e;
			zxScriptValue value;
			if (tokens.size() > 2) {
				// Global initializers run during compilation, not when a thread starts. The name
				// is added afterwards, so "var a = a" fails as unknown and an initializer can read
				// only globals declared above it.
				if (!Expression(tokens, 3, tokens.size(), e) || !EvaluateGlobal(e, value)) {
					return false;
				}
				// Only the value stays; the codes were for the load.
				program.codes.resize(static_cast<size_t>(e.begin));
			}
			program.globalNames.push_back(name);
			program.globalValues.push_back(value);
			return true;
		}
		// Locals belong to the whole function, not to a block: a name declared inside an 'if' is
		// still taken after its 'end', and declaring it again in another block fails.
		for (const std::string &l : function->locals) {
			if (l == name) {
				return Fail("'" + name + "' is declared twice in '" + function->name + "'");
			}
		}
		// The value is read before the name exists: "var x = x" names a global x.
		zxProgram::varRef dest;
		// The slot the name will get once it is pushed below; Assign must not add locals in
		// between.
		dest.index = static_cast<int>(function->locals.size());
		if (tokens.size() > 2) {
			if (!Assign(tokens, 3, dest)) {
				return false;
			}
		} else {
			// A declaration without a value still emits a set, so one inside a 'while' resets the
			// variable on each pass.
			Emit(zxProgram::OP_SET);
			program.statements.back().dest = dest;
		}
		function->locals.push_back(name);
		return true;
	}
	if (function == nullptr) {
		return Fail("only 'var' and 'function' stand outside a function");
	}
	if (word == "end") {
		if (tokens.size() > 1) {
			return Fail("unexpected '" + tokens[1].text + "' after 'end'");
		}
		return End();
	}
	if (word == "if" || word == "while") {
		// The same opcode opens both blocks: a false condition jumps past the body. The target is
		// unknown until 'else' or 'end' patches it through the index kept in blocks.
		const int at = Emit(zxProgram::OP_JUMP_FALSE);
		zxProgram::expr e;
		if (tokens.size() < 2) {
			return Fail("'" + word + "' wants a condition");
		}
		if (!Expression(tokens, 1, tokens.size(), e)) {
			return false;
		}
		program.statements[static_cast<size_t>(at)].value = e;
		blocks.push_back({ word == "if" ? B_IF : B_WHILE, line, at });
		return true;
	}
	if (word == "else") {
		if (tokens.size() > 1) {
			return Fail("unexpected '" + tokens[1].text + "' after 'else'");
		}
		if (blocks.empty() || blocks.back().type != B_IF) {
			return Fail("'else' without its 'if'");
		}
		// This jump ends the true branch, and the 'if' now lands just after it. With the 'if' at 3
		// and one body statement at 4, the jump is 5 and the target of 3 becomes 6. 'end' later
		// patches statement 5.
		const int jump = Emit(zxProgram::OP_JUMP);
		program.statements[static_cast<size_t>(blocks.back().statement)].target = jump + 1;
		blocks.back() = { B_ELSE, line, jump };
		return true;
	}
	if (word == "return") {
		const int at = Emit(zxProgram::OP_RETURN);
		zxProgram::expr e;
		if (tokens.size() > 1 && !Expression(tokens, 1, tokens.size(), e)) {
			return false;
		}
		program.statements[static_cast<size_t>(at)].value = e;
		return true;
	}
	if (word == "print" || word == "wait") {
		const int at = Emit(word == "print" ? zxProgram::OP_PRINT : zxProgram::OP_WAIT);
		zxProgram::expr e;
		if (tokens.size() < 2) {
			return Fail("'" + word + "' wants a value");
		}
		if (!Expression(tokens, 1, tokens.size(), e)) {
			return false;
		}
		program.statements[static_cast<size_t>(at)].value = e;
		return true;
	}
	if (word == "thread") {
		if (tokens.size() < 2 || tokens[1].type != T_NAME) {
			return Fail("'thread' wants a call: thread name(...)");
		}
		return Call(tokens, 1, zxProgram::OP_THREAD, zxProgram::varRef());
	}
	if (first.type == T_NAME && !IsKeyword(word)) {
		if (tokens.size() > 1 && IsPunct(tokens[1], "(")) {
			return Call(tokens, 0, zxProgram::OP_CALL, zxProgram::varRef());
		}
		if (tokens.size() > 1 && IsPunct(tokens[1], "=")) {
			zxProgram::varRef dest;
			if (!Resolve(word, dest)) {
				return Fail("unknown variable '" + word + "'");
			}
			if (tokens.size() == 2) {
				return Fail("'=' wants a value");
			}
			return Assign(tokens, 2, dest);
		}
	}
	return Fail("'" + first.text + "' starts no statement");
}

// Registers the function and opens its block; the lines that follow are compiled into it until the
// matching 'end'.
bool zxScriptParser::FunctionHeader(const std::vector<token_t> &tokens) {
	if (function != nullptr) {
		return Fail("a function inside a function");
	}
	if (tokens.size() < 4 || tokens[1].type != T_NAME || IsKeyword(tokens[1].text) || !IsPunct(tokens[2], "(") ||
		!IsPunct(tokens.back(), ")")) {
		return Fail("'function' wants name(parameters)");
	}
	const std::string &name = tokens[1].text;
	if (program.FindFunction(name.c_str()) != nullptr) {
		return Fail("function '" + name + "' is defined twice");
	}
	function_t f;
	f.name = name;
	f.line = line;
	f.firstStatement = program.NumStatements();
	const size_t last = tokens.size() - 1;
	// Names at every other token, ',' between.
	for (size_t i = 3; i < last; i += 2) {
		if (tokens[i].type != T_NAME || IsKeyword(tokens[i].text)) {
			return Fail("'" + tokens[i].text + "' is no parameter name");
		}
		for (const std::string &p : f.locals) {
			if (p == tokens[i].text) {
				return Fail("parameter '" + p + "' is named twice");
			}
		}
		f.locals.push_back(tokens[i].text);
		// After a name comes either the closing parenthesis or a comma with another name behind
		// it, so "f(a b)" and "f(a,)" both fail here.
		if (i + 1 < last && (!IsPunct(tokens[i + 1], ",") || i + 2 == last)) {
			return Fail("parameters are separated by ','");
		}
	}
	// Parameters are the first locals, so argument n of a call lands in local n. Later 'var' lines
	// add to locals but not to this count.
	f.numParms = static_cast<int>(f.locals.size());
	// Pointers into the list are taken once the whole file is in.
	program.functions.push_back(f);
	// This pointer holds until the next push to functions, which cannot happen while it is set
	// because nested functions are refused above.
	function = &program.functions.back();
	blocks.push_back({ B_FUNCTION, line, -1 });
	return true;
}

// Closes the innermost block and fills in its jumps. The 'end' of a function or a 'while' emits a
// statement and so counts as a code line; the 'end' of an 'if' or 'else' does not.
bool zxScriptParser::End() {
	if (blocks.empty()) {
		return Fail("'end' without its block");
	}
	const block_t b = blocks.back();
	blocks.pop_back();
	switch (b.type) {
	case B_FUNCTION:
		// Emitted even after an explicit 'return'. It stops execution from running into the next
		// function and gives jumps past a final block a statement to land on.
		Emit(zxProgram::OP_RETURN);
		function = nullptr;
		break;
	case B_IF:
	case B_ELSE:
		// The index of the next statement, which does not exist yet. At the latest the function's
		// closing return takes that place.
		program.statements[static_cast<size_t>(b.statement)].target = program.NumStatements();
		break;
	case B_WHILE: {
		// The back jump goes to the condition itself, so it is evaluated again. With the condition
		// at 5 and a body of 6 and 7, the jump is 8 with target 5, and the condition's target is
		// 9.
		const int jump = Emit(zxProgram::OP_JUMP);
		program.statements[static_cast<size_t>(jump)].target = b.statement;
		program.statements[static_cast<size_t>(b.statement)].target = jump + 1;
		break;
	}
	}
	return true;
}

// A name followed by "(" is taken as a call for the whole right side, so "x = f(1) + 2" is refused
// by Call. Calls exist as statements, not inside expressions.
bool zxScriptParser::Assign(const std::vector<token_t> &tokens, size_t at, zxProgram::varRef dest) {
	if (tokens[at].type == T_NAME && at + 1 < tokens.size() && IsPunct(tokens[at + 1], "(")) {
		return Call(tokens, at, zxProgram::OP_CALL, dest);
	}
	const int s = Emit(zxProgram::OP_SET);
	zxProgram::expr e;
	if (!Expression(tokens, at, tokens.size(), e)) {
		return false;
	}
	program.statements[static_cast<size_t>(s)].dest = dest;
	program.statements[static_cast<size_t>(s)].value = e;
	return true;
}

// Emits the call with its arguments as separate expressions and queues the name for Parse to
// resolve. dest says where the result goes.
bool zxScriptParser::Call(const std::vector<token_t> &tokens, size_t at, zxProgram::op_t op,
						  zxProgram::varRef dest) {
	const std::string &name = tokens[at].text;
	if (IsKeyword(name) || at + 1 >= tokens.size() || !IsPunct(tokens[at + 1], "(") || !IsPunct(tokens.back(), ")")) {
		return Fail("a call is name(arguments) and ends its line");
	}
	const int s = Emit(op);
	// Arguments end at a ',' outside nested parentheses or at the call's closing ')'.
	std::vector<zxProgram::expr> list;
	const size_t close = tokens.size() - 1;
	size_t start = at + 2;
	int nesting = 0;
	// With "f()" the first argument would start at the closing parenthesis, which means no
	// arguments rather than a missing one.
	const bool none = start == close;
	for (size_t i = start; !none && i <= close; i++) {
		const bool punct = tokens[i].type == T_PUNCT;
		if (i < close && punct && tokens[i].text == "(") {
			nesting++;
		} else if (i < close && punct && tokens[i].text == ")") {
			// A ")" before the last token closed the call itself, as in "f(a) + (b)", so the call
			// does not end its line.
			if (--nesting < 0) {
				return Fail("a call is name(arguments) and ends its line");
			}
		} else if (i == close || (punct && tokens[i].text == "," && nesting == 0)) {
			if (nesting != 0) {
				return Fail("unbalanced parentheses");
			}
			// Catches "f(,1)" as well as "f(1,)", where the closing parenthesis arrives with
			// nothing since the comma.
			if (i == start) {
				return Fail("an argument is missing");
			}
			zxProgram::expr e;
			if (!Expression(tokens, start, i, e)) {
				return false;
			}
			list.push_back(e);
			start = i + 1;
		}
	}
	zxProgram::statement &st = program.statements[static_cast<size_t>(s)];
	st.dest = dest;
	// The arguments lie side by side in args, so a start and a count are enough to find them.
	st.firstArg = static_cast<int>(program.args.size());
	st.numArgs = static_cast<int>(list.size());
	program.args.insert(program.args.end(), list.begin(), list.end());
	calls.push_back({ s, name });
	return true;
}

// [SECTION] Expressions

bool zxScriptParser::Expression(const std::vector<token_t> &tokens, size_t at, size_t end, zxProgram::expr &out) {
	// Compiles tokens [at, end) to postfix codes by recursive descent, loosest operator first:
	// Comparison, Sum, Product, Unary, Primary. The cursor lives in members, so one expression
	// must be finished before another begins.
	toks = &tokens;
	pos = at;
	limit = end;
	out.begin = static_cast<int>(program.codes.size());
	if (!Comparison(0)) {
		return false;
	}
	// Tokens left over mean two values without an operator, as in "1 2", or a stray closing
	// parenthesis.
	if (pos != limit) {
		return Fail("unexpected '" + tokens[pos].text + "'");
	}
	out.end = static_cast<int>(program.codes.size());
	return true;
}

bool zxScriptParser::Comparison(int depth) {
	if (!Sum(depth)) {
		return false;
	}
	static const struct {
		const char *text;
		zxProgram::code_t op;
	} OPS[] = {
		{ "<", zxProgram::C_LT },
		{ "<=", zxProgram::C_LE },
		{ ">", zxProgram::C_GT },
		{ ">=", zxProgram::C_GE },
		{ "==", zxProgram::C_EQ },
		{ "!=", zxProgram::C_NE },
	};
	for (const auto &o : OPS) {
		if (pos < limit && IsPunct((*toks)[pos], o.text)) {
			pos++;
			if (!Sum(depth)) {
				return false;
			}
			// An operator is emitted after both operands: "a < b + 1" becomes a, b, 1, add,
			// less-than.
			program.codes.push_back({ o.op, 0 });
			// "a < b < c" is refused here, while "(a < b) == c" passes because the parentheses
			// hide the first comparison.
			if (pos < limit && (*toks)[pos].type == T_PUNCT) {
				for (const auto &again : OPS) {
					if ((*toks)[pos].text == again.text) {
						return Fail("comparisons do not chain: use parentheses");
					}
				}
			}
			break;
		}
	}
	return true;
}

// The loop makes the operators group to the left: "1 - 2 - 3" emits 1, 2, subtract, 3, subtract
// and gives -4.
bool zxScriptParser::Sum(int depth) {
	if (!Product(depth)) {
		return false;
	}
	while (pos < limit && (IsPunct((*toks)[pos], "+") || IsPunct((*toks)[pos], "-"))) {
		const zxProgram::code_t op = (*toks)[pos].text == "+" ? zxProgram::C_ADD : zxProgram::C_SUB;
		pos++;
		if (!Product(depth)) {
			return false;
		}
		program.codes.push_back({ op, 0 });
	}
	return true;
}

bool zxScriptParser::Product(int depth) {
	if (!Unary(depth)) {
		return false;
	}
	while (pos < limit && (IsPunct((*toks)[pos], "*") || IsPunct((*toks)[pos], "/") || IsPunct((*toks)[pos], "%"))) {
		const std::string &t = (*toks)[pos].text;
		zxProgram::code_t op = zxProgram::C_MOD;
		if (t != "%") {
			op = t == "*" ? zxProgram::C_MUL : zxProgram::C_DIV;
		}
		pos++;
		if (!Unary(depth)) {
			return false;
		}
		program.codes.push_back({ op, 0 });
	}
	return true;
}

// Unary operators bind tighter than binary ones, so "!a == b" compares !a with b. Nested operators
// and parentheses both come through here with a larger depth, so this one test bounds the
// recursion.
bool zxScriptParser::Unary(int depth) {
	if (depth > MAX_EXPRESSION_DEPTH) {
		return Fail("expression nested too deeply");
	}
	if (pos < limit && (IsPunct((*toks)[pos], "-") || IsPunct((*toks)[pos], "!"))) {
		const zxProgram::code_t op = (*toks)[pos].text == "-" ? zxProgram::C_NEG : zxProgram::C_NOT;
		pos++;
		if (!Unary(depth + 1)) {
			return false;
		}
		program.codes.push_back({ op, 0 });
		return true;
	}
	return Primary(depth);
}

// Takes one constant, variable or parenthesized expression and moves the cursor past it.
bool zxScriptParser::Primary(int depth) {
	if (pos >= limit) {
		return Fail("a value is missing");
	}
	const token_t &t = (*toks)[pos++];
	switch (t.type) {
	case T_NUMBER:
	case T_STRING: {
		zxScriptValue v;
		v.isString = t.type == T_STRING;
		v.number = t.number;
		v.text = t.text;
		program.constants.push_back(v);
		program.codes.push_back({ zxProgram::C_CONST, static_cast<int>(program.constants.size()) - 1 });
		return true;
	}
	case T_NAME: {
		if (pos < limit && IsPunct((*toks)[pos], "(")) {
			return Fail("a call stands alone on its line or right of '='");
		}
		// Names become slot numbers now, so the interpreter never looks a variable up by name.
		zxProgram::varRef ref;
		if (IsKeyword(t.text) || !Resolve(t.text, ref)) {
			return Fail("unknown variable '" + t.text + "'");
		}
		program.codes.push_back({ ref.global ? zxProgram::C_GLOBAL : zxProgram::C_LOCAL, ref.index });
		return true;
	}
	case T_PUNCT:
		if (t.text == "(") {
			if (!Comparison(depth + 1)) {
				return false;
			}
			if (pos >= limit || !IsPunct((*toks)[pos], ")")) {
				return Fail("')' is missing");
			}
			pos++;
			return true;
		}
		break;
	}
	return Fail("unexpected '" + t.text + "'");
}

// A global's value, from the globals above it.
bool zxScriptParser::EvaluateGlobal(const zxProgram::expr &e, zxScriptValue &out) {
	// Globals are evaluated outside any function, where Resolve yields no locals, so a null locals
	// pointer is enough.
	std::vector<zxScriptValue> stack;
	const char *message = nullptr;
	if (!Script_Evaluate(program, e, nullptr, program.globalValues.data(), stack, out, message)) {
		return Fail(message);
	}
	return true;
}

// Replaces whatever the program held. A null text compiles as an empty one.
bool zxProgram::Compile(const char *name, const char *text, int length, std::string &error) {
	*this = zxProgram();
	fileName = name != nullptr ? name : "";
	zxScriptParser parser(*this, error);
	if (!parser.Parse(text != nullptr ? text : "", text != nullptr ? length : 0)) {
		// A failed compile leaves an empty program that keeps just its file name, so statements
		// with unpatched jumps or calls are never left to run.
		const std::string keep = fileName;
		*this = zxProgram();
		fileName = keep;
		return false;
	}
	return true;
}
