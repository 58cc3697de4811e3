#ifndef NORV_TOOLS_COMPILERS_ROQVQ_ROQCOMPILER_H
#define NORV_TOOLS_COMPILERS_ROQVQ_ROQCOMPILER_H

// The RoQ encoder as the framework reaches it: the handler of its console command, which
// only the client program registers. roqCompiler is defined in framework/Services.cpp, null
// until a composition root calls RoQ_InstallServices.

class zxCmdArgs;

class zxRoQCompiler {
public:
	virtual ~zxRoQCompiler() {}
	// "roq <paramfile>": encodes the images the parameter file lists into a RoQ video.
	virtual void RoQFileEncode_f(const zxCmdArgs &args) = 0;
};

extern zxRoQCompiler *roqCompiler;

// Points roqCompiler at the encoder.
void RoQ_InstallServices();

#endif
