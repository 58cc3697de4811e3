#ifndef NORV_TESTS_SUPPORT_AASCOMPILERDOUBLE_H
#define NORV_TESTS_SUPPORT_AASCOMPILERDOUBLE_H

// A navigation compiler that only records its calls, for the tests of the commands and of
// the map compiler that reach it through aasCompiler: each call leaves its handler's name and
// arguments in the stand-in call list.

#include <string>

#include "framework/StandIns.h"
#include "tools/compilers/aas/AASCompiler.h"
#include "zxlib/CmdArgs.h"

class zxAASCompilerDouble : public zxAASCompiler {
public:
	void RunAAS_f(const zxCmdArgs &args) override { Record("RunAAS_f", args); }
	void RunAASDir_f(const zxCmdArgs &args) override { Record("RunAASDir_f", args); }
	void RunReach_f(const zxCmdArgs &args) override { Record("RunReach_f", args); }

private:
	static void Record(const char *name, const zxCmdArgs &args) {
		std::string line = name;
		if (args.Argc() > 1) {
			line += " ";
			line += args.Args();
		}
		StandInCalls_Record(line.c_str());
	}
};

inline zxAASCompilerDouble aasCompilerDouble;

#endif
