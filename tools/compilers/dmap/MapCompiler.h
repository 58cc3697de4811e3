#ifndef NORV_TOOLS_COMPILERS_DMAP_MAPCOMPILER_H
#define NORV_TOOLS_COMPILERS_DMAP_MAPCOMPILER_H

// The map compiler as the framework reaches it: the handler of its console command, which
// the client program registers, and the state of the verbose print channel, which it opens
// while it compiles. mapCompiler is defined in framework/Services.cpp, null until a
// composition root calls Dmap_InstallServices.

class zxCmdArgs;

class zxMapCompiler {
public:
	virtual ~zxMapCompiler() {}
	// "dmap [options] mapfile": compiles a map, then has its collision and navigation files made.
	virtual void Dmap_f(const zxCmdArgs &args) = 0;
	// VerbosePrintf and VerboseWarning print.
	virtual bool Verbose() const = 0;
};

extern zxMapCompiler *mapCompiler;

// Points mapCompiler at the compiler.
void Dmap_InstallServices();

#endif
