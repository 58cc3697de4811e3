#ifndef NORV_FRAMEWORK_RENDERBUMPTOOLS_H
#define NORV_FRAMEWORK_RENDERBUMPTOOLS_H

// The bump-map baker as the framework reaches it: the handler of its console command, which
// only the client program registers. renderBumpTool is defined in framework/Services.cpp,
// null until a composition root calls RenderBump_InstallServices.

class zxCmdArgs;

class zxRenderBumpTool {
public:
	virtual ~zxRenderBumpTool() {}
	// "renderbump <lowPolyModel>": bakes the maps every surface's renderBump line asks for.
	virtual void RenderBump_f(const zxCmdArgs &args) = 0;
};

extern zxRenderBumpTool *renderBumpTool;

// Points renderBumpTool at the baker (tools/compilers/renderbump/).
void RenderBump_InstallServices();

#endif
