// The script-debugger server and its module functions; see DebuggerServer.h.

#include "tools/debugger/DebuggerServer.h"

#include <cstring>
#include <random>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/CommonLocal.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "framework/KeyInput.h"
#include "framework/ScriptDebugger.h"
#include "sys/Events.h"
#include "sys/Sys.h"

// Console commands from the debugger application are refused unless allowed here, and each
// must begin with the token and a blank: any local program can send to the server's port.
static zxCVar com_dbgAllowExec("com_dbgAllowExec", "0", CVAR_BOOL | CVAR_SYSTEM,
							   "let the script debugger run console commands that begin with com_dbgToken");
static zxCVar com_dbgToken("com_dbgToken", "", CVAR_SYSTEM,
						   "token the script debugger's console commands begin with; empty: a random one each start");

extern zxCVar com_dbgClientAdr;

// DebuggerServerInit sets the server before it starts the thread, and DebuggerServerShutdown joins
// the thread before it deletes the server, so the thread's loop can use gDebuggerServer without a
// null check.
kqDebuggerServer *gDebuggerServer = nullptr;
SDL_Thread *gDebuggerServerThread = nullptr;
std::atomic<bool> gDebuggerServerQuit(false);

namespace {

// Sizes of the stack buffers into which the handlers read a packet's strings.
const int MAX_FILENAME_LENGTH = 2048;
const int MAX_VARIABLE_NAME_LENGTH = 256;
const int MAX_COMMAND_LENGTH = 2048;
// Console text is cut to this, so that the message stays within its buffer.
const int MAX_PRINT_LENGTH = 4096;

// Set while this thread forwards console text: a warning of the port layer printed on the
// way must not be forwarded in turn.
thread_local bool inPrint = false;

// A message being written, in a buffer of the sending thread.
struct OutMessage {
	// The message number goes first, as a short, the same shape ProcessMessages reads. The caller
	// appends the fields in the order the receiver expects and then sends GetData and GetSize.
	explicit OutMessage(EDebuggerMessage number) {
		msg.Init(buffer, sizeof(buffer));
		msg.WriteShort(number);
	}
	byte buffer[MAX_DEBUGGER_MSG_SIZE];
	zxBitMsg msg;
};

// Builds 16 hex digits, one from the low four bits of each draw: a draw of 0x2B gives 11, the
// digit b. No blank can occur in it, so the first blank of a command ends the token.
zxStr RandomToken() {
	std::random_device device;
	static const char digits[] = "0123456789abcdef";
	zxStr token;
	for (int i = 0; i < 16; i++) {
		token += digits[device() & 15];
	}
	return token;
}

} // namespace

// [SECTION] kqDebuggerServer

kqDebuggerServer::kqDebuggerServer()
	: mConnected(false), mClientAdr(), mCriticalSection(nullptr), mGameThreadBreakCond(nullptr),
	  mGameThreadBreakLock(nullptr), mBreak(false), mBreakNext(false), mBreakStepOver(false), mBreakStepInto(false),
	  mBreakStepOverDepth(0), mBreakStepOverFunc1(nullptr), mBreakStepOverFunc2(nullptr), mBreakProgram(nullptr),
	  mBreakInstructionPointer(0), mBreakInterpreter(nullptr), mLastStatementLine(-1), mGameDLLHandle(0),
	  mCommandLock(nullptr) {
	mBreakpoints.SetGranularity(16);
	(void)mGameDLLHandle;
}

// Frees the breakpoints but not the SDL objects: Shutdown releases those and has to run before the
// delete, as the module functions do.
kqDebuggerServer::~kqDebuggerServer() {
	mBreakpoints.DeleteContents(true);
	mScriptFileList.Clear();
	mLastStatementFile.Clear();
}

// Must finish before the server thread starts, since the handlers use the locks made here. If the
// port does not open, it returns false with the SDL pointers still null, which Shutdown's checks
// allow for.
bool kqDebuggerServer::Initialize() {
	// The client's address decides the interface: loopback alone unless the application
	// runs on another machine.
	if (!Sys_StringToNetAdr(com_dbgClientAdr.GetString(), &mClientAdr, true)) {
		mClientAdr = netadr_t();
	}
	// The port is set after the address is parsed, so one written in com_dbgClientAdr has no
	// effect.
	mClientAdr.port = DEBUGGER_CLIENT_PORT;
	const char *bindAddress = mClientAdr.type == NA_IP ? "" : "127.0.0.1";
	if (!mPort.InitForPort(DEBUGGER_SERVER_PORT, bindAddress)) {
		return false;
	}
	mGameThreadBreakCond = SDL_CreateCond();
	mGameThreadBreakLock = SDL_CreateMutex();
	mCriticalSection = SDL_CreateMutex();
	mCommandLock = SDL_CreateMutex();

	// Read once: a later change of com_dbgToken counts only from the next start of the server.
	mExecToken = com_dbgToken.GetString();
	if (mExecToken.IsEmpty()) {
		mExecToken = RandomToken();
	}
	common->Printf("Debugger server: console commands %s, token %s\n",
				   com_dbgAllowExec.GetBool() ? "allowed" : "refused (com_dbgAllowExec 0)", mExecToken.c_str());

	// Announces the server to an application that is already listening. mConnected stays false
	// until a CONNECT or CONNECTED comes back.
	SendMessage(DBMSG_CONNECT);
	return true;
}

// The farewell needs the port still open, and Resume needs the break lock, so both come before
// these are released. Each SDL pointer is nulled once destroyed, so a repeated call, or one after
// a failed Initialize, finds no SDL object to destroy.
void kqDebuggerServer::Shutdown() {
	if (mConnected) {
		SendMessage(DBMSG_DISCONNECT);
		mConnected = false;
	}
	mPort.Close();
	Resume();
	if (mCriticalSection) {
		SDL_DestroyMutex(mCriticalSection);
		mCriticalSection = nullptr;
	}
	if (mGameThreadBreakCond) {
		SDL_DestroyCond(mGameThreadBreakCond);
		mGameThreadBreakCond = nullptr;
	}
	if (mGameThreadBreakLock) {
		SDL_DestroyMutex(mGameThreadBreakLock);
		mGameThreadBreakLock = nullptr;
	}
	if (mCommandLock) {
		SDL_DestroyMutex(mCommandLock);
		mCommandLock = nullptr;
	}
}

bool kqDebuggerServer::AcceptSender(const netadr_t &from) const {
	if (from.type == NA_LOOPBACK) {
		return true;
	}
	return from.type == NA_IP && mClientAdr.type == NA_IP && Sys_CompareNetAdrBase(from, mClientAdr);
}

// Handlers run inline on the calling thread, which is the server thread, so they must guard what
// they share with the game thread. The only return is true, once no packet is left.
bool kqDebuggerServer::ProcessMessages() {
	byte buffer[MAX_DEBUGGER_MSG_SIZE];
	for (;;) {
		netadr_t from;
		int size = 0;
		if (!mPort.GetPacket(from, buffer, size, sizeof(buffer))) {
			return true;
		}
		if (!AcceptSender(from)) {
			continue;
		}
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		// The buffer is reused, so the tail of a longer earlier packet may lie behind a shorter
		// one; the size marks where the current packet ends.
		msg.SetSize(size);
		msg.BeginReading();
		const int number = msg.ReadShort();
		switch (number) {
		case DBMSG_CONNECT:
			Connect(true);
			break;
		case DBMSG_CONNECTED:
			Connect(false);
			break;
		case DBMSG_DISCONNECT:
			Disconnect();
			break;
		case DBMSG_ADDBREAKPOINT:
			HandleAddBreakpoint(msg);
			break;
		case DBMSG_REMOVEBREAKPOINT:
			HandleRemoveBreakpoint(msg);
			break;
		case DBMSG_RESUME:
			HandleResume(msg);
			break;
		case DBMSG_BREAK:
			// Only a request: the game thread stops itself in CheckBreakpoints when it reaches a
			// statement on another line.
			mBreakNext = true;
			break;
		case DBMSG_INSPECTVARIABLE:
			HandleInspectVariable(msg);
			break;
		case DBMSG_INSPECTCALLSTACK:
			HandleInspectCallstack(msg);
			break;
		case DBMSG_INSPECTTHREADS:
			HandleInspectThreads(msg);
			break;
		case DBMSG_STEPOVER:
			HandleStepOver();
			break;
		case DBMSG_STEPINTO:
			// The flag is set before Resume, or the game thread could run past the next line
			// before it sees the flag.
			mBreakStepInto = true;
			Resume();
			break;
		case DBMSG_INSPECTSCRIPTS:
			HandleInspectScripts(msg);
			break;
		case DBMSG_EXECCOMMAND:
			HandleExecCommand(msg);
			break;
		default:
			// DBMSG_UNKNOWN, the server's own messages and numbers outside the table.
			break;
		}
	}
}

// A CONNECT is answered with CONNECTED; a CONNECTED, the reply to the server's own CONNECT, gets
// no answer, which ends the handshake.
void kqDebuggerServer::Connect(bool answer) {
	mConnected = true;
	if (answer) {
		SendMessage(DBMSG_CONNECTED);
	}
	SendScriptList();
	com_editors |= EDITOR_DEBUGGER;
}

// The breakpoints go before the resume, so that the released game thread does not stop again at
// one of them with no application left to continue it.
void kqDebuggerServer::Disconnect() {
	ClearBreakpoints();
	Resume();
	mConnected = false;
	com_editors &= ~EDITOR_DEBUGGER;
}

// The reads must keep the order of the message: one bit, line, id, file name. The id is the
// application's own, and HandleRemoveBreakpoint finds the breakpoint by it.
void kqDebuggerServer::HandleAddBreakpoint(const zxBitMsg &msg) {
	const bool onceOnly = msg.ReadBits(1) != 0;
	const int lineNumber = msg.ReadInt();
	const int id = msg.ReadInt();
	char filename[MAX_FILENAME_LENGTH];
	msg.ReadString(filename, sizeof(filename));

	if (gameEdit != nullptr && gameEdit->IsLineCode(filename, lineNumber)) {
		// The game thread walks this list in CheckBreakpoints; the lock keeps the list from
		// changing under that walk.
		SDL_LockMutex(mCriticalSection);
		mBreakpoints.Append(new kqDebuggerBreakpoint(filename, lineNumber, id, onceOnly));
		SDL_UnlockMutex(mCriticalSection);
		return;
	}
	// No code there: the application drops it.
	SendLineAndFile(DBMSG_REMOVEBREAKPOINT, lineNumber, filename);
}

// Stops at the first match, so the loop never goes on over shifted indices. An unknown id changes
// nothing, as when the game thread has already removed a once-only breakpoint.
void kqDebuggerServer::HandleRemoveBreakpoint(const zxBitMsg &msg) {
	const int id = msg.ReadInt();
	SDL_LockMutex(mCriticalSection);
	for (int i = 0; i < mBreakpoints.Num(); i++) {
		if (mBreakpoints[i]->GetID() == id) {
			delete mBreakpoints[i];
			mBreakpoints.RemoveIndex(i);
			break;
		}
	}
	SDL_UnlockMutex(mCriticalSection);
}

void kqDebuggerServer::HandleResume(const zxBitMsg &) {
	Resume();
}

// Records where the script stands, for CheckBreakpoints to hand to CheckForBreakPointHit at later
// lines. With a call depth of 3 the second function is stack entry 2; with depth 0 it is null. All
// of it is stored before Resume, because the game thread reads it as soon as it runs.
void kqDebuggerServer::HandleStepOver() {
	zxInterpreter *interpreter = mBreakInterpreter;
	mBreakStepOver = true;
	const int depth = gameEdit != nullptr ? gameEdit->GetInterpreterCallStackDepth(interpreter) : 0;
	mBreakStepOverDepth = depth;
	mBreakStepOverFunc1 = gameEdit != nullptr ? gameEdit->GetInterpreterCallStackFunction(interpreter, -1) : nullptr;
	if (depth != 0 && gameEdit != nullptr) {
		mBreakStepOverFunc2 = gameEdit->GetInterpreterCallStackFunction(interpreter, depth - 1);
	} else {
		mBreakStepOverFunc2 = nullptr;
	}
	Resume();
}

void kqDebuggerServer::HandleInspectVariable(const zxBitMsg &msg) {
	if (!mBreak) {
		return;
	}
	const int scopeDepth = msg.ReadShort();
	char name[MAX_VARIABLE_NAME_LENGTH];
	msg.ReadString(name, sizeof(name));

	zxStr value;
	if (gameEdit == nullptr || !gameEdit->GetRegisterValue(mBreakInterpreter, name, value, scopeDepth)) {
		value = "???";
	}
	OutMessage out(DBMSG_INSPECTVARIABLE);
	out.msg.WriteShort(scopeDepth);
	out.msg.WriteString(name);
	// A value of any length keeps the answer within its buffer.
	out.msg.WriteString(value.c_str(), MAX_DEBUGGER_MSG_SIZE - out.msg.GetSize() - 1);
	SendPacket(out.msg.GetData(), out.msg.GetSize());
}

void kqDebuggerServer::HandleInspectCallstack(const zxBitMsg &) {
	OutMessage out(DBMSG_INSPECTCALLSTACK);
	// With no game interface the answer still goes out, holding the message number alone.
	if (gameEdit != nullptr) {
		gameEdit->MSG_WriteInterpreterInfo(&out.msg, mBreakInterpreter, mBreakProgram, mBreakInstructionPointer);
	}
	SendPacket(out.msg.GetData(), out.msg.GetSize());
}

// The count precedes the records so that the reader knows how many follow. It is 0 without a game
// interface, which also keeps the loop from calling through null.
void kqDebuggerServer::HandleInspectThreads(const zxBitMsg &) {
	OutMessage out(DBMSG_INSPECTTHREADS);
	const int count = gameEdit != nullptr ? gameEdit->GetTotalScriptThreads() : 0;
	out.msg.WriteShort(count);
	for (int i = 0; i < count; i++) {
		gameEdit->MSG_WriteThreadInfo(&out.msg, gameEdit->GetThreadByIndex(i), mBreakInterpreter);
	}
	SendPacket(out.msg.GetData(), out.msg.GetSize());
}

void kqDebuggerServer::HandleInspectScripts(const zxBitMsg &) {
	SendScriptList();
}

// Queues the command instead of running it, since this is the server thread and the command buffer
// is filled on the main one. With the token abcd, "abcd map test" queues "map test", while
// "abcdmap test" is refused.
void kqDebuggerServer::HandleExecCommand(const zxBitMsg &msg) {
	char command[MAX_COMMAND_LENGTH];
	msg.ReadString(command, sizeof(command));
	const int tokenLength = mExecToken.Length();
	// The comparison comes before the index: once it matches, the command is at least as long as
	// the token, so the character after it is at worst the terminator.
	if (!com_dbgAllowExec.GetBool() || strncmp(command, mExecToken.c_str(), static_cast<size_t>(tokenLength)) != 0 ||
		command[tokenLength] != ' ') {
		common->Warning("Debugger server: console command ignored (needs com_dbgAllowExec 1 and the token)");
		return;
	}
	SDL_LockMutex(mCommandLock);
	mPendingCommands.Append(command + tokenLength + 1);
	SDL_UnlockMutex(mCommandLock);
}

// Takes the whole list under the lock and buffers it after the release, so the server thread waits
// for no more than the copy. A null lock means that no server is initialized.
void kqDebuggerServer::RunPendingCommands() {
	if (mCommandLock == nullptr) {
		return;
	}
	SDL_LockMutex(mCommandLock);
	zxStrList commands = mPendingCommands;
	mPendingCommands.Clear();
	SDL_UnlockMutex(mCommandLock);
	for (int i = 0; i < commands.Num(); i++) {
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, commands[i].c_str());
		// Ends the command, or the next text appended to the buffer would run into it.
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "\n");
	}
}

void kqDebuggerServer::SendScriptList() {
	OutMessage out(DBMSG_INSPECTSCRIPTS);
	if (gameEdit != nullptr) {
		gameEdit->MSG_WriteScriptList(&out.msg);
	}
	SendPacket(out.msg.GetData(), out.msg.GetSize());
}

// Runs on the thread that executes the scripts. After the filter for repeated lines, the tests go
// from the explicit break request through step over and step into to the breakpoints; the first
// that applies calls Break, which returns only after a resume.
void kqDebuggerServer::CheckBreakpoints(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) {
	if (!mConnected || gameEdit == nullptr) {
		return;
	}
	const char *file = gameEdit->GetFilenameForStatement(program, instructionPointer);
	if (file == nullptr) {
		file = "";
	}
	const int line = gameEdit->GetLineNumberForStatement(program, instructionPointer);
	// The statements of one line count as one.
	const bool sameFile = mLastStatementFile.Cmp(file) == 0;
	if (line == mLastStatementLine && sameFile) {
		return;
	}
	mLastStatementLine = line;
	if (!sameFile) {
		mLastStatementFile = file;
		// The breakpoints' form of the file, made again only when the file changes.
		OSPathToRelativePath(file, mLastStatementRelative);
		mLastStatementRelative.BackSlashesToSlashes();
	}

	// Asked only when it could change something.
	if ((mBreakStepOver || mBreakStepInto) && gameEdit->ReturnedFromFunction(program, interpreter, instructionPointer)) {
		// Both steps end here, so neither step test below can stop at this statement.
		mBreakStepOver = false;
		mBreakStepInto = false;
	}
	if (mBreakNext) {
		SendScriptList();
		Break(interpreter, program, instructionPointer);
		return;
	}
	if (mBreakStepOver &&
		gameEdit->CheckForBreakPointHit(interpreter, mBreakStepOverFunc1, mBreakStepOverFunc2, mBreakStepOverDepth)) {
		Break(interpreter, program, instructionPointer);
		return;
	}
	if (mBreakStepInto) {
		SendScriptList();
		Break(interpreter, program, instructionPointer);
		return;
	}

	const zxStr &relative = mLastStatementRelative;
	SDL_LockMutex(mCriticalSection);
	for (int i = 0; i < mBreakpoints.Num(); i++) {
		kqDebuggerBreakpoint *bp = mBreakpoints[i];
		// File names are compared without regard to case, against the relative form with forward
		// slashes.
		if (bp->GetLineNumber() != line || relative.Icmp(bp->GetFilename()) != 0) {
			continue;
		}
		// The application is told, so that its list matches this one. The message takes line and
		// relative, because bp is already deleted.
		if (bp->GetOnceOnly()) {
			mBreakpoints.RemoveIndex(i);
			delete bp;
			SendLineAndFile(DBMSG_REMOVEBREAKPOINT, line, relative.c_str());
		}
		// Released before Break, which waits for a resume: the server thread needs this lock to
		// add and remove breakpoints during the stop, and to clear them on a disconnect.
		SDL_UnlockMutex(mCriticalSection);
		SendScriptList();
		Break(interpreter, program, instructionPointer);
		return;
	}
	SDL_UnlockMutex(mCriticalSection);
}

// A colon, as in the drive of C:/base/script/a.script, marks a path for the file system to
// shorten; script/a.script is kept as it is.
void kqDebuggerServer::OSPathToRelativePath(const char *osPath, zxStr &relativePath) {
	if (strchr(osPath, ':') != nullptr) {
		relativePath = fileSystem->OSPathToRelativePath(osPath);
	} else {
		relativePath = osPath;
	}
}

void kqDebuggerServer::ClearBreakpoints() {
	SDL_LockMutex(mCriticalSection);
	mBreakpoints.DeleteContents(true);
	SDL_UnlockMutex(mCriticalSection);
}

// Suspends the calling thread until Resume clears mBreak. The position is stored before mBreak
// turns true, because HandleInspectVariable takes mBreak as the sign that mBreakInterpreter can be
// used. Clearing the three requests first makes each of them good for one stop.
void kqDebuggerServer::Break(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) {
	mBreakNext = false;
	mBreakStepOver = false;
	mBreakStepInto = false;

	const char *file = gameEdit->GetFilenameForStatement(program, instructionPointer);
	zxStr filename = file != nullptr ? file : "";
	filename.BackSlashesToSlashes();
	const int line = gameEdit->GetLineNumberForStatement(program, instructionPointer);

	Sys_GrabMouseCursor(false);

	mBreakProgram = program;
	mBreakInterpreter = interpreter;
	mBreakInstructionPointer = instructionPointer;
	mBreak = true;

	// Sent only once mBreak is true: Resume ignores a request that arrives earlier, and the wait
	// below would then go on.
	SendLineAndFile(DBMSG_BREAK, line, filename.c_str());

	SDL_LockMutex(mGameThreadBreakLock);
	// The loop covers wakeups without a signal, and a Resume that came first, when mBreak is
	// already false and no wait starts. SDL_CondWait gives up the lock while it waits, so Resume
	// can take it.
	while (mBreak) {
		SDL_CondWait(mGameThreadBreakCond, mGameThreadBreakLock);
	}
	SDL_UnlockMutex(mGameThreadBreakLock);

	SendMessage(DBMSG_RESUMED);
	Sys_GrabMouseCursor(true);
	// Keys let go during the stop may not have reached the game, and would otherwise still count
	// as held.
	zxKeyInput::ClearStates();
}

// Does nothing when no thread is suspended. mBreak is cleared under the lock of the wait; without
// it, the signal could fall between Break's test and its wait and be lost.
void kqDebuggerServer::Resume() {
	if (!mBreak || mGameThreadBreakLock == nullptr) {
		return;
	}
	SDL_LockMutex(mGameThreadBreakLock);
	mBreak = false;
	SDL_CondSignal(mGameThreadBreakCond);
	SDL_UnlockMutex(mGameThreadBreakLock);
}

// Text printed while no application is connected is dropped, not kept for later.
void kqDebuggerServer::Print(const char *text) {
	if (!mConnected || inPrint) {
		return;
	}
	inPrint = true;
	OutMessage out(DBMSG_PRINT);
	out.msg.WriteString(text, MAX_PRINT_LENGTH);
	SendPacket(out.msg.GetData(), out.msg.GetSize());
	inPrint = false;
}

void kqDebuggerServer::SendMessage(EDebuggerMessage dbmsg) {
	OutMessage out(dbmsg);
	SendPacket(out.msg.GetData(), out.msg.GetSize());
}

void kqDebuggerServer::SendLineAndFile(EDebuggerMessage dbmsg, int line, const char *file) {
	OutMessage out(dbmsg);
	out.msg.WriteInt(line);
	out.msg.WriteString(file);
	SendPacket(out.msg.GetData(), out.msg.GetSize());
}

// Answers go to the configured client address, not to the address a request came from.
void kqDebuggerServer::SendPacket(const void *data, int size) {
	mPort.SendPacket(mClientAdr, data, size);
}

// [SECTION] Module functions

bool DebuggerServerInit() {
	// Cleared ahead of the checks, so a refused or failed start leaves the flag cleared as well.
	com_enableDebuggerServer.ClearModified();
	if (gDebuggerServer != nullptr || (com_editors & EDITOR_DEBUGGER)) {
		return false;
	}
	// An earlier shutdown left this true, and a new thread would end at once.
	gDebuggerServerQuit = false;
	gDebuggerServer = new kqDebuggerServer();
	if (!gDebuggerServer->Initialize()) {
		gDebuggerServer->Shutdown();
		delete gDebuggerServer;
		gDebuggerServer = nullptr;
		return false;
	}
	gDebuggerServerThread = SDL_CreateThread(DebuggerServerThread, "DebuggerServer", nullptr);
	// Without the thread nothing would be received, so the server is taken down again. On return
	// the server and its thread are either both there or both null, which DebuggerServerShutdown
	// relies on.
	if (gDebuggerServerThread == nullptr) {
		common->Warning("Debugger server: no thread: %s", SDL_GetError());
		gDebuggerServer->Shutdown();
		delete gDebuggerServer;
		gDebuggerServer = nullptr;
		return false;
	}
	return true;
}

// The order matters: raise the flag, join the thread, and only then shut down and delete the
// server that the thread was using.
void DebuggerServerShutdown() {
	if (gDebuggerServerThread == nullptr) {
		com_enableDebuggerServer.ClearModified();
		return;
	}
	gDebuggerServerQuit = true;
	SDL_WaitThread(gDebuggerServerThread, nullptr);
	gDebuggerServerThread = nullptr;
	gDebuggerServer->Shutdown();
	delete gDebuggerServer;
	gDebuggerServer = nullptr;
	// A stop from this side does not pass through Disconnect, and a bit left set would make the
	// next DebuggerServerInit refuse.
	com_editors &= ~EDITOR_DEBUGGER;
	com_enableDebuggerServer.ClearModified();
}

void DebuggerServerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) {
	if (gDebuggerServer != nullptr) {
		gDebuggerServer->CheckBreakpoints(interpreter, program, instructionPointer);
	}
}

void DebuggerServerPrint(const char *text) {
	if (gDebuggerServer != nullptr) {
		gDebuggerServer->Print(text);
	}
}

// The pause keeps an idle loop from taking a whole core. Since one pass drains the port, a burst
// of packets does not cost a pause for each.
int DebuggerServerThread(void *) {
	while (!gDebuggerServerQuit) {
		gDebuggerServer->ProcessMessages();
		SDL_Delay(1);
	}
	return 0;
}

// [SECTION] The framework's view

namespace {

// Hands the framework's calls to the module functions. ServerFrame is where queued console
// commands pass to the command buffer, so it belongs on the main thread.
class zxScriptDebuggerLocal : public zxScriptDebugger {
public:
	bool ServerInit() override { return DebuggerServerInit(); }
	void ServerShutdown() override { DebuggerServerShutdown(); }
	void ServerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) override {
		DebuggerServerCheckBreakpoint(interpreter, program, instructionPointer);
	}
	void ServerPrint(const char *text) override { DebuggerServerPrint(text); }
	void ServerFrame() override {
		if (gDebuggerServer != nullptr) {
			gDebuggerServer->RunPendingCommands();
		}
	}
};

zxScriptDebuggerLocal scriptDebuggerLocal;

} // namespace

// The object has static storage, so the framework's pointer needs no release.
void Debugger_InstallServices() {
	scriptDebugger = &scriptDebuggerLocal;
}
