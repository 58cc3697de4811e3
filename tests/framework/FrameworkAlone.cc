// A program of the core library, the platform and the framework alone: it starts the
// engine with the stand-ins of every subsystem above the framework and runs a command,
// showing that the framework needs nothing above it. Prints "framework alone: ok" and ends
// with 0, else names what failed and ends with 1.
//
// usage: norv_framework_alone SCRATCH_DIR

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cm/CollisionModel.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/Services.h"
#include "framework/Session.h"
#include "framework/StandIns.h"
#include "renderer/Image.h"
#include "renderer/ImageBuildList.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"

namespace {
int failures = 0;
bool commandRan = false;

void Expect(bool ok, const char *what) {
	if (!ok) {
		printf("framework alone: FAILED: %s\n", what);
		failures++;
	}
}

void AloneCheck_f(const zxCmdArgs &args) {
	commandRan = args.Argc() == 2 && std::string(args.Argv(1)) == "given";
}
} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
		return 2;
	}
	Sys_InstallServices();
	Framework_InstallServices();

	Posix_OpenStandardDescriptors();
	Posix_InitPaths(1, argv);
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	const std::string scratch = argv[1];
	mkdir(scratch.c_str(), 0755);
	std::string args[] = { "+set", "fs_savepath", scratch, "+set", "fs_configpath", scratch,
						   "+set", "com_skipRenderer", "1" };
	char *startArgs[sizeof(args) / sizeof(args[0])];
	for (size_t i = 0; i < sizeof(args) / sizeof(args[0]); i++) {
		startArgs[i] = &args[i][0];
	}
	common->Init(static_cast<int>(sizeof(args) / sizeof(args[0])), startArgs);

	Expect(common->IsInitialized(), "the engine did not start");
	Expect(renderSystem == nullptr && globalImages == nullptr && imageBuildList == nullptr,
		   "a renderer is installed");
	Expect(collisionModelManager == nullptr, "a collision model is installed");
	Expect(session != nullptr, "no session stand-in");
	Expect(soundSystem == nullptr, "a sound system was installed without the sound library");
	Expect(renderModelManager == nullptr, "a model manager is installed");

	cmdSystem->AddCommand("aloneCheck", AloneCheck_f, CMD_FL_SYSTEM, "checks that a command runs");
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "echo running a command; aloneCheck given; startBuild\n");
	common->Frame();
	Expect(commandRan, "the command did not run");
	// A missing effect is one action on the model "_default": without models it is not
	// looked for.
	Expect(declManager->FindType(DECL_FX, "fx/alone", true) != nullptr, "no default effect");

	common->Shutdown();
	printf("framework alone: %s\n", failures ? "failed" : "ok");
	fflush(stdout);
	_exit(failures ? 1 : 0);
}
