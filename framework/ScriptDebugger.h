#ifndef NORV_FRAMEWORK_SCRIPTDEBUGGER_H
#define NORV_FRAMEWORK_SCRIPTDEBUGGER_H

// The script-debugger server as the framework reaches it: its start and stop, the check of
// each script statement and the console text it forwards. scriptDebugger is defined in
// framework/Services.cpp; the programs' composition roots point it at the server with
// Debugger_InstallServices. Null means no server: starting and stopping then only take the
// change of com_enableDebuggerServer.

class zxInterpreter;
class zxProgram;

class zxScriptDebugger {
public:
	virtual ~zxScriptDebugger() {}
	// Both clear the modified flag of com_enableDebuggerServer.
	virtual bool ServerInit() = 0;
	virtual void ServerShutdown() = 0;
	// On the thread that runs the script; may hold it while the debugger application does.
	virtual void ServerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) = 0;
	virtual void ServerPrint(const char *text) = 0;
	// Once a frame on the main thread: hands the console commands the debugger application
	// was allowed to run to the command buffer, which only the main thread may fill.
	virtual void ServerFrame() = 0;
};

extern zxScriptDebugger *scriptDebugger;

// Points scriptDebugger at the server (norv and norvded).
void Debugger_InstallServices();

#endif
