// Console commands: the registry, the 64 KB command buffer with its three modes, the
// built-in buffer commands and the reusable argument completion functions.

#include "framework/CmdSystem.h"
#include "framework/ServicesLocal.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "zxlib/Heap.h"
#include "zxlib/Lib.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

struct commandDef_t {
	commandDef_t *next;
	char *name;
	cmdFunction_t function;
	argCompletion_t argCompletion;
	int flags;
	char *description;
};

class zxCmdSystemLocal : public zxCmdSystem {
public:
	static const int MAX_CMD_BUFFER = 0x10000;
	// Text that exec and vstr produce, nested inside the line that produced it, may go this
	// deep without a frame passing; deeper is a file or variable that runs itself.
	static const int MAX_EXEC_NESTING = 64;
	// What exec and vstr may produce for one run of the buffer: files or variables that run
	// others twice each would otherwise double at every level of nesting.
	static const int MAX_RUN_TEXTS = 1024;
	static const int MAX_RUN_TEXT = 16 << 20;

	void Init() override;
	void Shutdown() override;

	void AddCommand(const char *cmdName, cmdFunction_t function, int flags, const char *description,
					argCompletion_t argCompletion = nullptr) override;
	void RemoveCommand(const char *cmdName) override;
	void RemoveFlaggedCommands(int flags) override;

	void CommandCompletion(void (*callback)(const char *s)) override;
	void ArgCompletion(const char *cmdString, void (*callback)(const char *s)) override;

	void BufferCommandText(cmdExecution_t exec, const char *text) override;
	void ExecuteCommandBuffer() override;

	void ArgCompletion_FolderExtension(const zxCmdArgs &args, void (*callback)(const char *s), bool stripFolder,
									   const char *folder, ...) override;
	void ArgCompletion_DeclName(const zxCmdArgs &args, void (*callback)(const char *s), int type) override;

	void BufferCommandArgs(cmdExecution_t exec, const zxCmdArgs &args) override;

	void SetupReloadEngine(const zxCmdArgs &args) override;
	bool PostReloadEngine() override;

private:
	commandDef_t *commands = nullptr;

	int wait = 0;
	int textLength = 0;
	char textBuf[MAX_CMD_BUFFER];

	zxStr completionString = "*";
	zxStrList completionParms;

	zxList<zxCmdArgs> tokenizedCmds;
	zxCmdArgs postReload;

	// Stretches of the buffer produced by a running line, with their nesting depth and the
	// file whose text they run (the producer's, for text that is not a file's). A stretch
	// always runs to the end of what its producer inserted or appended; offsets follow the
	// buffer as lines are taken from its front.
	struct textRegion_t {
		int start;
		int end;
		int depth;
		int file; // index in execFiles, or -1
	};
	zxList<textRegion_t> regions;
	int executingDepth = 0; // nesting depth of the line running now
	int executingFile = -1; // the file whose text the running line came from
	bool executingBuffer = false;

	// The files exec started in this run, each with the file whose text ran the exec, so
	// that a file is not started again from within its own text.
	struct execFile_t {
		zxStr name;
		int parent;
	};
	zxList<execFile_t> execFiles;
	int runDepth = 0; // ExecuteCommandBuffer calls under way
	int runTexts = 0; // files and variables
	int runText = 0;  // their bytes
	bool runBudgetSpent = false;
	zxStrList runRefused; // files already refused for running themselves

	// A file too big for the room in the buffer goes in a piece at a time: the next piece
	// is inserted once the front of the buffer reaches the end of the last one.
	struct execRest_t {
		zxStr name;
		zxStr text;
		int offset; // of the first byte not yet inserted
		int line;   // number of the line at offset
		int end;    // buffer offset just after the piece inserted last
		int depth;
		int file;
		bool due;
	};
	zxList<execRest_t> execRests;

	void ExecuteTokenizedString(const zxCmdArgs &args);
	bool InsertCommandText(const char *text, int length, int depth, int file);
	bool AppendCommandText(const char *text);
	void FrontNesting(int &depth, int &file) const;
	void ConsumeRegions(int length);
	bool NestingExceeded(const char *command, const char *what) const;
	bool RunsItself(const char *typed, const char *filename);
	bool BudgetAdmits(const char *command, const char *typed, int length);
	void ExecText(const char *filename, const char *text);
	bool InsertNextPiece(execRest_t &rest);
	void InsertDuePieces();
	void EndRun();

	static void ListByFlags(const zxCmdArgs &args, cmdFlags_t flags);
	static void List_f(const zxCmdArgs &args);
	static void SystemList_f(const zxCmdArgs &args);
	static void RendererList_f(const zxCmdArgs &args);
	static void SoundList_f(const zxCmdArgs &args);
	static void GameList_f(const zxCmdArgs &args);
	static void ToolList_f(const zxCmdArgs &args);
	static void Exec_f(const zxCmdArgs &args);
	static void Vstr_f(const zxCmdArgs &args);
	static void Echo_f(const zxCmdArgs &args);
	static void Parse_f(const zxCmdArgs &args);
	static void Wait_f(const zxCmdArgs &args);
};

static zxCmdSystemLocal cmdSystemLocal;

zxCmdSystem *CmdSystem_Local() {
	return &cmdSystemLocal;
}

// [SECTION] Registry

void zxCmdSystemLocal::Init() {
	AddCommand("listCmds", List_f, CMD_FL_SYSTEM, "lists commands");
	AddCommand("listSystemCmds", SystemList_f, CMD_FL_SYSTEM, "lists system commands");
	AddCommand("listRendererCmds", RendererList_f, CMD_FL_SYSTEM, "lists renderer commands");
	AddCommand("listSoundCmds", SoundList_f, CMD_FL_SYSTEM, "lists sound commands");
	AddCommand("listGameCmds", GameList_f, CMD_FL_SYSTEM, "lists game commands");
	AddCommand("listToolCmds", ToolList_f, CMD_FL_SYSTEM, "lists tool commands");
	AddCommand("exec", Exec_f, CMD_FL_SYSTEM, "executes a config file", ArgCompletion_ConfigName);
	AddCommand("vstr", Vstr_f, CMD_FL_SYSTEM, "inserts the current value of a cvar as command text");
	AddCommand("echo", Echo_f, CMD_FL_SYSTEM, "prints text");
	AddCommand("parse", Parse_f, CMD_FL_SYSTEM, "prints tokenized string");
	AddCommand("wait", Wait_f, CMD_FL_SYSTEM, "delays remaining buffered commands one or more frames");
	completionString = "*";
	textLength = 0;
	wait = 0;
	regions.Clear();
	execRests.Clear();
	EndRun();
}

static void FreeCommand(commandDef_t *cmd) {
	Mem_Free(cmd->name);
	Mem_Free(cmd->description);
	delete cmd;
}

void zxCmdSystemLocal::Shutdown() {
	while (commands) {
		commandDef_t *cmd = commands;
		commands = cmd->next;
		FreeCommand(cmd);
	}
	completionString.Clear();
	completionParms.Clear();
	tokenizedCmds.Clear();
	postReload.Clear();
	regions.Clear();
	execRests.Clear();
	EndRun();
}

void zxCmdSystemLocal::AddCommand(const char *cmdName, cmdFunction_t function, int flags, const char *description,
								  argCompletion_t argCompletion) {
	if (!cmdName) {
		return;
	}
	for (commandDef_t *cmd = commands; cmd; cmd = cmd->next) {
		if (zxStr::Cmp(cmdName, cmd->name) == 0) {
			if (function != cmd->function) {
				common->Printf("zxCmdSystemLocal::AddCommand: %s already defined\n", cmdName);
			}
			return;
		}
	}
	commandDef_t *cmd = new commandDef_t;
	cmd->name = Mem_CopyString(cmdName);
	cmd->function = function;
	cmd->argCompletion = argCompletion;
	cmd->flags = flags;
	cmd->description = Mem_CopyString(description ? description : "");
	cmd->next = commands;
	commands = cmd;
}

void zxCmdSystemLocal::RemoveCommand(const char *cmdName) {
	if (!cmdName) {
		return;
	}
	for (commandDef_t **last = &commands; *last; last = &(*last)->next) {
		commandDef_t *cmd = *last;
		if (zxStr::Cmp(cmdName, cmd->name) == 0) {
			*last = cmd->next;
			FreeCommand(cmd);
			return;
		}
	}
}

void zxCmdSystemLocal::RemoveFlaggedCommands(int flags) {
	for (commandDef_t **last = &commands; *last;) {
		commandDef_t *cmd = *last;
		if (cmd->flags & flags) {
			*last = cmd->next;
			FreeCommand(cmd);
		} else {
			last = &cmd->next;
		}
	}
}

void zxCmdSystemLocal::CommandCompletion(void (*callback)(const char *s)) {
	for (commandDef_t *cmd = commands; cmd; cmd = cmd->next) {
		callback(cmd->name);
	}
}

void zxCmdSystemLocal::ArgCompletion(const char *cmdString, void (*callback)(const char *s)) {
	zxCmdArgs args;
	args.TokenizeString(cmdString, false);
	for (commandDef_t *cmd = commands; cmd; cmd = cmd->next) {
		if (!cmd->argCompletion) {
			continue;
		}
		if (zxStr::Icmp(args.Argv(0), cmd->name) == 0) {
			cmd->argCompletion(args, callback);
			break;
		}
	}
}

// [SECTION] Execution

void zxCmdSystemLocal::ExecuteTokenizedString(const zxCmdArgs &args) {
	if (!args.Argc()) {
		return;
	}
	for (commandDef_t **prev = &commands; *prev; prev = &(*prev)->next) {
		commandDef_t *cmd = *prev;
		if (zxStr::Icmp(args.Argv(0), cmd->name) != 0) {
			continue;
		}
		// Most recently used first.
		*prev = cmd->next;
		cmd->next = commands;
		commands = cmd;

		if ((cmd->flags & (CMD_FL_CHEAT | CMD_FL_TOOL)) && session && session->IsMultiplayer() &&
			!cvarSystem->GetCVarBool("net_allowCheats")) {
			common->Printf("Command '%s' not valid in multiplayer mode.\n", cmd->name);
			return;
		}
		if (!cmd->function) {
			break;
		}
		cmd->function(args);
		return;
	}
	if (cvarSystem->Command(args)) {
		return;
	}
	common->Printf("Unknown command '%s'\n", args.Argv(0));
}

// The stretches over the front nest, each inside the one whose line produced it: the
// deepest is the innermost.
void zxCmdSystemLocal::FrontNesting(int &depth, int &file) const {
	depth = 0;
	file = -1;
	for (int i = 0; i < regions.Num(); i++) {
		if (regions[i].start <= 0 && regions[i].end > 0 && regions[i].depth > depth) {
			depth = regions[i].depth;
			file = regions[i].file;
		}
	}
}

void zxCmdSystemLocal::ConsumeRegions(int length) {
	for (int i = 0; i < regions.Num();) {
		textRegion_t &r = regions[i];
		r.start = r.start > length ? r.start - length : 0;
		r.end -= length;
		if (r.end <= 0) {
			regions.RemoveIndex(i);
		} else {
			i++;
		}
	}
	for (int i = 0; i < execRests.Num(); i++) {
		execRests[i].end -= length;
	}
}

// The text and a newline go to the front; a file's text outside a run still gets its
// stretch, so that the file is known when the run reaches it.
bool zxCmdSystemLocal::InsertCommandText(const char *text, int length, int depth, int file) {
	if (static_cast<size_t>(length) + static_cast<size_t>(textLength) + 1 > static_cast<size_t>(MAX_CMD_BUFFER)) {
		common->Printf("zxCmdSystemLocal::InsertText: buffer overflow\n");
		return false;
	}
	const int n = length;
	memmove(textBuf + n + 1, textBuf, static_cast<size_t>(textLength));
	memcpy(textBuf, text, static_cast<size_t>(n));
	textBuf[n] = '\n';
	textLength += n + 1;
	for (int i = 0; i < regions.Num(); i++) {
		regions[i].start += n + 1;
		regions[i].end += n + 1;
	}
	for (int i = 0; i < execRests.Num(); i++) {
		execRests[i].end += n + 1;
	}
	if (executingBuffer || file != executingFile) {
		regions.Append(textRegion_t{ 0, n + 1, depth, file });
	}
	return true;
}

bool zxCmdSystemLocal::AppendCommandText(const char *text) {
	const size_t len = strlen(text);
	if (static_cast<size_t>(textLength) + len >= static_cast<size_t>(MAX_CMD_BUFFER)) {
		common->Printf("zxCmdSystemLocal::AppendText: buffer overflow\n");
		return false;
	}
	const int n = static_cast<int>(len);
	memcpy(textBuf + textLength, text, len);
	if (executingBuffer && n > 0) {
		regions.Append(textRegion_t{ textLength, textLength + n, executingDepth + 1, executingFile });
	}
	textLength += n;
	return true;
}

void zxCmdSystemLocal::BufferCommandText(cmdExecution_t exec, const char *text) {
	if (!text) {
		text = "";
	}
	switch (exec) {
	case CMD_EXEC_NOW: {
		zxCmdArgs args;
		args.TokenizeString(text, false);
		ExecuteTokenizedString(args);
		break;
	}
	case CMD_EXEC_INSERT:
		InsertCommandText(text, static_cast<int>(strlen(text)), executingDepth + 1, executingFile);
		break;
	case CMD_EXEC_APPEND:
		AppendCommandText(text);
		break;
	default:
		common->FatalError("zxCmdSystemLocal::BufferCommandText: bad exec type");
	}
}

void zxCmdSystemLocal::BufferCommandArgs(cmdExecution_t exec, const zxCmdArgs &args) {
	switch (exec) {
	case CMD_EXEC_NOW:
		ExecuteTokenizedString(args);
		break;
	case CMD_EXEC_APPEND:
		// The line is queued only with its marker, so that no later marker picks it up.
		if (AppendCommandText("_execTokenized\n")) {
			tokenizedCmds.Append(args);
		}
		break;
	default:
		common->FatalError("zxCmdSystemLocal::BufferCommandArgs: bad exec type");
	}
}

void zxCmdSystemLocal::ExecuteCommandBuffer() {
	struct Run {
		zxCmdSystemLocal &system;
		explicit Run(zxCmdSystemLocal &system) : system(system) { system.runDepth++; }
		~Run() {
			if (--system.runDepth == 0) {
				system.EndRun();
			}
		}
	} run(*this);
	zxCmdArgs args;
	zxStr line;
	while (textLength) {
		if (wait > 0) {
			wait--;
			// The rest runs in a later frame: nesting counts afresh there.
			regions.Clear();
			return;
		}

		int quotes = 0;
		int i;
		for (i = 0; i < textLength; i++) {
			const char c = textBuf[i];
			if (c == '"') {
				quotes++;
			}
			if (!(quotes & 1) && c == ';') {
				break;
			}
			if (c == '\n' || c == '\r') {
				break;
			}
		}
		line.Clear();
		line.Append(textBuf, i);
		int depth, file;
		FrontNesting(depth, file);

		// Taken out before it runs, so that text the command inserts runs next: after the
		// last line of a file's piece that is the file's next piece, and then the line's own.
		const int consumed = i == textLength ? i : i + 1;
		textLength -= consumed;
		memmove(textBuf, textBuf + consumed, static_cast<size_t>(textLength));
		ConsumeRegions(consumed);
		InsertDuePieces();

		if (line.Cmp("_execTokenized") == 0) {
			if (tokenizedCmds.Num()) {
				args = tokenizedCmds[0];
				tokenizedCmds.RemoveIndex(0);
			} else {
				args.Clear();
			}
		} else {
			args.TokenizeString(line.c_str(), false);
		}

		// Put back however the command ends: an error leaves it by an exception.
		struct RestoreDepth {
			zxCmdSystemLocal &system;
			int depth;
			int file;
			bool executing;
			~RestoreDepth() {
				system.executingDepth = depth;
				system.executingFile = file;
				system.executingBuffer = executing;
			}
		} restore{ *this, executingDepth, executingFile, executingBuffer };
		executingDepth = depth;
		executingFile = file;
		executingBuffer = true;
		ExecuteTokenizedString(args);
	}
	regions.Clear();
}

bool zxCmdSystemLocal::NestingExceeded(const char *command, const char *what) const {
	if (executingDepth < MAX_EXEC_NESTING) {
		return false;
	}
	common->Printf("%s %s: nested more than %d deep, not executed\n", command, what, MAX_EXEC_NESTING);
	return true;
}

// The files of a run and what it produced are forgotten once it ends; pieces still to
// come after a wait start their nesting afresh, as the rest of the buffer does.
void zxCmdSystemLocal::EndRun() {
	execFiles.Clear();
	runTexts = 0;
	runText = 0;
	runBudgetSpent = false;
	runRefused.Clear();
	for (int i = 0; i < execRests.Num(); i++) {
		execRests[i].depth = 0;
		execRests[i].file = -1;
	}
}

// The warning comes once a run for each file: one that runs itself twice over is one fault.
bool zxCmdSystemLocal::RunsItself(const char *typed, const char *filename) {
	for (int f = executingFile; f >= 0 && f < execFiles.Num(); f = execFiles[f].parent) {
		if (execFiles[f].name.Icmp(filename) != 0) {
			continue;
		}
		if (runRefused.FindIndex(zxStr(filename)) < 0) {
			runRefused.Append(zxStr(filename));
			common->Warning("exec %s: the file is already being executed, not executed again", typed);
		}
		return true;
	}
	return false;
}

// Counts what exec and vstr produce in the run; once past the budget everything they would
// produce is refused, with one warning.
bool zxCmdSystemLocal::BudgetAdmits(const char *command, const char *typed, int length) {
	if (!runBudgetSpent && runTexts < MAX_RUN_TEXTS && length <= MAX_RUN_TEXT - runText) {
		runTexts++;
		runText += length;
		return true;
	}
	if (!runBudgetSpent) {
		runBudgetSpent = true;
		common->Warning("%s %s: more than %d files or variables or %d MB of text run at once, the rest is not run",
						command, typed, MAX_RUN_TEXTS, MAX_RUN_TEXT >> 20);
	}
	return false;
}

void zxCmdSystemLocal::ExecText(const char *filename, const char *text) {
	execRest_t rest;
	rest.name = filename;
	rest.text = text;
	rest.offset = 0;
	rest.line = 1;
	rest.end = 0;
	rest.depth = executingDepth + 1;
	rest.file = execFiles.Append(execFile_t{ zxStr(filename), executingFile });
	rest.due = false;
	if (InsertNextPiece(rest)) {
		execRests.Append(rest);
	}
}

// A rest that fits in the room goes in whole. Otherwise the piece is the whole lines that
// fit in half of it, leaving room for what those lines insert and append, or a single line
// that fits only in all of it. A line longer than the whole buffer is left out; when other
// text leaves too little room for the next line, the rest of the file is. True while text
// is left for later pieces.
bool zxCmdSystemLocal::InsertNextPiece(execRest_t &rest) {
	const char *text = rest.text.c_str();
	const int length = rest.text.Length();
	while (rest.offset < length) {
		const int room = MAX_CMD_BUFFER - textLength - 1;
		const int start = rest.offset;
		int piece = length - start;
		if (piece > room) {
			piece = 0;
			for (int i = start + room / 2 - 1; i >= start && !piece; i--) {
				if (text[i] == '\n' || text[i] == '\r') {
					piece = i + 1 - start;
				}
			}
		}
		if (!piece) {
			int i = start;
			while (i < length && text[i] != '\n' && text[i] != '\r') {
				i++;
			}
			piece = i < length ? i + 1 - start : length - start;
			if (piece > MAX_CMD_BUFFER - 1) {
				common->Printf("zxCmdSystemLocal::InsertText: buffer overflow: %s line %d is longer than the buffer, "
							   "not executed\n",
							   rest.name.c_str(), rest.line);
				rest.offset += piece;
				rest.line++;
				continue;
			}
			if (piece > room) {
				common->Printf("zxCmdSystemLocal::InsertText: buffer overflow: %s not executed from line %d on\n",
							   rest.name.c_str(), rest.line);
				rest.offset = length;
				break;
			}
		}
		for (int i = start; i < start + piece; i++) {
			if (text[i] == '\n') {
				rest.line++;
			}
		}
		rest.offset += piece;
		InsertCommandText(text + start, piece, rest.depth, rest.file);
		rest.end = piece + 1;
		break;
	}
	return rest.offset < length;
}

// Each file whose piece the front has passed gets its next one. When several are due the
// outer goes in first, so that the inner, inserted in front of it, runs first.
void zxCmdSystemLocal::InsertDuePieces() {
	for (int i = 0; i < execRests.Num(); i++) {
		execRests[i].due = execRests[i].end <= 0;
	}
	for (int i = 0; i < execRests.Num();) {
		if (!execRests[i].due) {
			i++;
			continue;
		}
		if (execRests[i].file < 0 && execRests[i].depth == 0) {
			// Its file was forgotten at the end of a run: it starts the chain afresh.
			execRests[i].file = execFiles.Append(execFile_t{ execRests[i].name, -1 });
			execRests[i].depth = 1;
		}
		if (InsertNextPiece(execRests[i])) {
			i++;
		} else {
			execRests.RemoveIndex(i);
		}
	}
}

void zxCmdSystemLocal::SetupReloadEngine(const zxCmdArgs &args) {
	BufferCommandText(CMD_EXEC_APPEND, "reloadEngine\n");
	postReload = args;
}

bool zxCmdSystemLocal::PostReloadEngine() {
	if (!postReload.Argc()) {
		return false;
	}
	BufferCommandArgs(CMD_EXEC_APPEND, postReload);
	postReload.Clear();
	return true;
}

// [SECTION] Commands

static int CompareCommandNames(commandDef_t *const *a, commandDef_t *const *b) {
	return zxStr::Icmp((*a)->name, (*b)->name);
}

void zxCmdSystemLocal::ListByFlags(const zxCmdArgs &args, cmdFlags_t flags) {
	zxStr match;
	if (args.Argc() > 1) {
		match = args.Args(1, -1);
		match.Replace(" ", "");
	}
	zxList<commandDef_t *> cmdList;
	for (commandDef_t *cmd = cmdSystemLocal.commands; cmd; cmd = cmd->next) {
		if (!(cmd->flags & flags)) {
			continue;
		}
		if (match.Length() && !zxStr::Filter(match.c_str(), cmd->name, false)) {
			continue;
		}
		cmdList.Append(cmd);
	}
	cmdList.Sort(CompareCommandNames);
	for (int i = 0; i < cmdList.Num(); i++) {
		common->Printf("  %-21s %s\n", cmdList[i]->name, cmdList[i]->description);
	}
	common->Printf("%i commands\n", cmdList.Num());
}

void zxCmdSystemLocal::List_f(const zxCmdArgs &args) {
	ListByFlags(args, CMD_FL_ALL);
}

void zxCmdSystemLocal::SystemList_f(const zxCmdArgs &args) {
	ListByFlags(args, CMD_FL_SYSTEM);
}

void zxCmdSystemLocal::RendererList_f(const zxCmdArgs &args) {
	ListByFlags(args, CMD_FL_RENDERER);
}

void zxCmdSystemLocal::SoundList_f(const zxCmdArgs &args) {
	ListByFlags(args, CMD_FL_SOUND);
}

void zxCmdSystemLocal::GameList_f(const zxCmdArgs &args) {
	ListByFlags(args, CMD_FL_GAME);
}

void zxCmdSystemLocal::ToolList_f(const zxCmdArgs &args) {
	ListByFlags(args, CMD_FL_TOOL);
}

void zxCmdSystemLocal::Exec_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("exec <filename> : execute a script file\n");
		return;
	}
	if (cmdSystemLocal.NestingExceeded("exec", args.Argv(1))) {
		return;
	}
	zxStr filename = args.Argv(1);
	filename.DefaultFileExtension(".cfg");
	void *buffer = nullptr;
	const int len = zxLib::fileSystem ? zxLib::fileSystem->ReadFile(filename.c_str(), &buffer, nullptr) : -1;
	if (len < 0 || !buffer) {
		common->Printf("Couldn't exec %s - file does not exist.\n", args.Argv(1));
		return;
	}
	if (!cmdSystemLocal.RunsItself(args.Argv(1), filename.c_str()) &&
		cmdSystemLocal.BudgetAdmits("exec", args.Argv(1), len)) {
		common->Printf("execing %s\n", args.Argv(1));
		cmdSystemLocal.ExecText(filename.c_str(), static_cast<const char *>(buffer));
	}
	zxLib::fileSystem->FreeFile(buffer);
}

void zxCmdSystemLocal::Vstr_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("vstr <variablename> : execute a variable command\n");
		return;
	}
	if (cmdSystemLocal.NestingExceeded("vstr", args.Argv(1))) {
		return;
	}
	zxStr text = cvarSystem->GetCVarString(args.Argv(1));
	text += "\n";
	if (cmdSystemLocal.BudgetAdmits("vstr", args.Argv(1), text.Length())) {
		cmdSystemLocal.BufferCommandText(CMD_EXEC_APPEND, text.c_str());
	}
}

void zxCmdSystemLocal::Echo_f(const zxCmdArgs &args) {
	for (int i = 1; i < args.Argc(); i++) {
		common->Printf("%s ", args.Argv(i));
	}
	common->Printf("\n");
}

void zxCmdSystemLocal::Parse_f(const zxCmdArgs &args) {
	for (int i = 0; i < args.Argc(); i++) {
		common->Printf("%i: %s\n", i, args.Argv(i));
	}
}

void zxCmdSystemLocal::Wait_f(const zxCmdArgs &args) {
	if (args.Argc() == 2) {
		const long frames = strtol(args.Argv(1), nullptr, 10);
		cmdSystemLocal.wait = frames > INT_MAX ? INT_MAX : frames < INT_MIN ? INT_MIN
																			: static_cast<int>(frames);
	} else {
		cmdSystemLocal.wait = 1;
	}
}

// [SECTION] Argument completion

void zxCmdSystemLocal::ArgCompletion_FolderExtension(const zxCmdArgs &args, void (*callback)(const char *s),
													 bool stripFolder, const char *folder, ...) {
	zxStr key = args.Argv(0);
	key += " ";
	key += args.Argv(1);
	if (key.Icmp(completionString.c_str()) == 0) {
		for (int i = 0; i < completionParms.Num(); i++) {
			callback(completionParms[i].c_str());
		}
		return;
	}
	completionString = key;
	completionParms.Clear();

	const zxStr parm = args.Argv(1);
	zxStr path;
	parm.ExtractFilePath(path);
	if (stripFolder || path.Length() == 0) {
		path = zxStr(folder) + path;
	}
	path.StripTrailing('/');
	const char *strip = stripFolder ? folder : "/";

	auto addListing = [&](const char *extension, const char *suffix) {
		if (!fileSystem || !fileSystem->IsInitialized()) {
			return;
		}
		zxFileList *names = fileSystem->ListFiles(path.c_str(), extension, true, true);
		if (!names) {
			return;
		}
		for (int i = 0; i < names->GetNumFiles(); i++) {
			zxStr name = names->GetFile(i);
			name.Strip(strip);
			zxStr candidate = args.Argv(0);
			candidate += " ";
			candidate += name;
			candidate += suffix;
			completionParms.Append(candidate);
		}
		fileSystem->FreeFileList(names);
	};

	addListing("/", "/");
	va_list argPtr;
	va_start(argPtr, folder);
	for (const char *extension = va_arg(argPtr, const char *); extension; extension = va_arg(argPtr, const char *)) {
		addListing(extension, "");
	}
	va_end(argPtr);

	for (int i = 0; i < completionParms.Num(); i++) {
		callback(completionParms[i].c_str());
	}
}

void zxCmdSystemLocal::ArgCompletion_DeclName(const zxCmdArgs &args, void (*callback)(const char *s), int type) {
	if (!declManager) {
		return;
	}
	const declType_t declType = static_cast<declType_t>(type);
	const int num = declManager->GetNumDecls(declType);
	for (int i = 0; i < num; i++) {
		const zxDecl *decl = declManager->DeclByIndex(declType, i, false);
		if (decl) {
			callback(va("%s %s", args.Argv(0), decl->GetName()));
		}
	}
}

void zxCmdSystem::ArgCompletion_FileName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, true, "/", "", nullptr);
}

void zxCmdSystem::ArgCompletion_MapName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, true, "maps/", ".map", nullptr);
}

void zxCmdSystem::ArgCompletion_ModelName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, false, "models/", ".lwo", ".ase", ".md5mesh", ".md3",
											 ".ma", ".mb", nullptr);
}

void zxCmdSystem::ArgCompletion_SoundName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, false, "sound/", ".wav", ".ogg", nullptr);
}

void zxCmdSystem::ArgCompletion_ImageName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, false, "/", ".tga", ".dds", ".jpg", ".pcx", nullptr);
}

void zxCmdSystem::ArgCompletion_VideoName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, false, "video/", ".roq", nullptr);
}

void zxCmdSystem::ArgCompletion_ConfigName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, true, "/", ".cfg", nullptr);
}

void zxCmdSystem::ArgCompletion_SaveGame(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, true, "savegames/", ".save", nullptr);
}

void zxCmdSystem::ArgCompletion_DemoName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_FolderExtension(args, callback, true, "demos/", ".demo", nullptr);
}
