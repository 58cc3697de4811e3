#ifndef NORV_TOOLS_COMPILERS_AAS_AASCOMPILER_H
#define NORV_TOOLS_COMPILERS_AAS_AASCOMPILER_H

// The navigation compiler as the framework and the map compiler reach it: the handlers of
// its three console commands, which only the client program registers. aasCompiler is
// defined in framework/Services.cpp, null until a composition root calls
// AASCompiler_InstallServices.

class zxCmdArgs;

class zxAASCompiler {
public:
	virtual ~zxAASCompiler() {}
	// "runAAS [options] mapfile": a navigation file per type of def/aas.def.
	virtual void RunAAS_f(const zxCmdArgs &args) = 0;
	// "runAASDir folder": every map below maps/folder.
	virtual void RunAASDir_f(const zxCmdArgs &args) = 0;
	// "runReach [options] mapfile": the reachabilities and clusters of existing files again.
	virtual void RunReach_f(const zxCmdArgs &args) = 0;
};

extern zxAASCompiler *aasCompiler;

// Points aasCompiler at the compiler.
void AASCompiler_InstallServices();

#endif
