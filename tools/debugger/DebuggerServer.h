#ifndef NORV_TOOLS_DEBUGGER_DEBUGGERSERVER_H
#define NORV_TOOLS_DEBUGGER_DEBUGGERSERVER_H

// The script-debugger server: a debugger application on port 27981 of com_dbgClientAdr sets
// breakpoints in the game module's scripts, suspends the thread that runs them and inspects
// them, over UDP port 27980. Its own SDL thread receives; the game thread checks each
// statement and waits in Break while suspended.

#include <SDL.h>

#include <atomic>

#include "sys/Net.h"
#include "tools/debugger/DebuggerBreakpoint.h"
#include "tools/debugger/DebuggerMessages.h"
#include "zxlib/BitMsg.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

class zxInterpreter;
class zxProgram;
struct function_t;

class kqDebuggerServer {
public:
	kqDebuggerServer();
	~kqDebuggerServer();

	bool Initialize();
	void Shutdown();
	// Drains every pending datagram.
	bool ProcessMessages();

	bool IsConnected() const { return mConnected; }
	bool GameSuspended() const { return mBreak; }

	void CheckBreakpoints(zxInterpreter *interpreter, zxProgram *program, int instructionPointer);
	void Print(const char *text);
	// Commands the debugger application was allowed to run, handed to the command buffer on
	// the main thread.
	void RunPendingCommands();

	// The address the port is bound to.
	netadr_t GetBoundAddress() const { return mPort.GetAdr(); }

private:
	void OSPathToRelativePath(const char *osPath, zxStr &relativePath);
	void ClearBreakpoints();
	void Break(zxInterpreter *interpreter, zxProgram *program, int instructionPointer);
	void Resume();
	void SendMessage(EDebuggerMessage dbmsg);
	void SendPacket(const void *data, int size);
	void SendScriptList();
	// REMOVEBREAKPOINT and BREAK: a line and a file.
	void SendLineAndFile(EDebuggerMessage dbmsg, int line, const char *file);
	bool AcceptSender(const netadr_t &from) const;

	void HandleAddBreakpoint(const zxBitMsg &msg);
	void HandleRemoveBreakpoint(const zxBitMsg &msg);
	void HandleResume(const zxBitMsg &msg);
	void HandleInspectVariable(const zxBitMsg &msg);
	void HandleInspectCallstack(const zxBitMsg &msg);
	void HandleInspectThreads(const zxBitMsg &msg);
	void HandleInspectScripts(const zxBitMsg &msg);
	void HandleExecCommand(const zxBitMsg &msg);
	void HandleStepOver();
	void Connect(bool answer);
	void Disconnect();

	// Written by the server thread and read by the game thread without a lock.
	std::atomic<bool> mConnected;
	netadr_t mClientAdr;
	zxPort mPort;
	zxList<kqDebuggerBreakpoint *> mBreakpoints;
	SDL_mutex *mCriticalSection;
	SDL_cond *mGameThreadBreakCond;
	SDL_mutex *mGameThreadBreakLock;
	std::atomic<bool> mBreak;
	std::atomic<bool> mBreakNext;
	std::atomic<bool> mBreakStepOver;
	std::atomic<bool> mBreakStepInto;
	std::atomic<int> mBreakStepOverDepth;
	std::atomic<const function_t *> mBreakStepOverFunc1;
	std::atomic<const function_t *> mBreakStepOverFunc2;
	std::atomic<zxProgram *> mBreakProgram;
	std::atomic<int> mBreakInstructionPointer;
	std::atomic<zxInterpreter *> mBreakInterpreter;
	zxStr mLastStatementFile;
	int mLastStatementLine;
	uintptr_t mGameDLLHandle;
	zxStrList mScriptFileList;

	// mLastStatementFile as the breakpoints name it: relative, with forward slashes.
	zxStr mLastStatementRelative;
	// What a DBMSG_EXECCOMMAND must begin with (and a blank) to be run.
	zxStr mExecToken;
	// Guards mPendingCommands, filled by the server thread.
	SDL_mutex *mCommandLock;
	zxStrList mPendingCommands;
};

// The one server, or null; its thread; the flag that ends the thread.
extern kqDebuggerServer *gDebuggerServer;
extern SDL_Thread *gDebuggerServerThread;
extern std::atomic<bool> gDebuggerServerQuit;

bool DebuggerServerInit();
void DebuggerServerShutdown();
void DebuggerServerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer);
void DebuggerServerPrint(const char *text);
int DebuggerServerThread(void *param);

#endif
