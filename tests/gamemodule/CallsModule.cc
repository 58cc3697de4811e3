// A game module that calls through the engine's interfaces every slot whose effect a test
// can see: it prints one "gm ..." line per call (or the engine shows the effect), so that a
// call landing in another slot changes the transcript. Its Init and Shutdown announce
// themselves for the load and unload tests.

#include <xmmintrin.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/File.h"
#include "framework/KeyInput.h"
#include "game/GameLocal.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Dict.h"
#include "zxlib/Lib.h"

namespace {

// CVAR_TOOL is the flag by which the modified, reset, dictionary and write calls below reach this
// variable. The default of 5 is what a reset must bring back.
zxCVar gm_probe("gm_probe", "5", CVAR_GAME | CVAR_TOOL | CVAR_INTEGER, "probe of the calls module", 0, 9,
				zxCmdSystem::ArgCompletion_Integer<0, 9>);

// The first is the engine's working space during a redirect; the second gathers what Flush is
// handed and starts out empty.
char redirectBuffer[64];
char redirected[256];

// Appends, so text that arrives in several flushes is joined; what exceeds the 256 bytes is cut.
void Flush(const char *text) {
	zxStr::Append(redirected, sizeof(redirected), text);
}

// The argument tells the transcript which way the command came: "buffered" through the command
// buffer, "tokenised" through BufferCommandArgs.
void GameCommand(const zxCmdArgs &args) {
	common->Printf("gm command [%s]\n", args.Args());
}

int completions;

// Counts only names starting with gm_, so the engine's own variables and commands do not alter the
// transcript. The caller sets completions to 0 first.
void CountCompletion(const char *s) {
	if (zxStr::Icmpn(s, "gm_", 3) == 0) {
		completions++;
	}
}

char firstCandidate[64];

// An empty firstCandidate means that none has come yet, so the caller must clear its first
// character before each completion; later candidates are ignored.
void FirstCandidate(const char *s) {
	if (!firstCandidate[0]) {
		zxStr::Copynz(firstCandidate, s, sizeof(firstCandidate));
	}
}

// VPrintf takes a va_list, which only a variadic function can start, hence this wrapper.
void CallVPrintf(const char *fmt, ...) {
	va_list args;
	va_start(args, fmt);
	common->VPrintf(fmt, args);
	va_end(args);
}

void CommonSlots() {
	common->Printf("gm printf %d\n", 1);
	CallVPrintf("gm vprintf %d\n", 2);
	common->Printf("gm initialized %d\n", common->IsInitialized() ? 1 : 0);
	// Developer output is on for the next two calls only. The "hidden" line printed after it is
	// off must stay out of the transcript.
	cvarSystem->SetCVarBool("developer", true);
	common->DPrintf("gm dprintf\n");
	common->DWarning("gm dwarning");
	cvarSystem->SetCVarBool("developer", false);
	common->DPrintf("gm dprintf hidden\n");
	// Clearing first leaves PrintWarnings with just the warning raised in between.
	common->ClearWarnings("gm caption");
	common->Warning("gm warning");
	common->PrintWarnings();
	common->BeginRedirect(redirectBuffer, sizeof(redirectBuffer), Flush);
	common->Printf("into the buffer");
	// The result is printed only after the redirect ends; before that, the line would itself go
	// into the buffer and redirected might still lack text.
	common->EndRedirect();
	common->Printf("gm redirected [%s]\n", redirected);
	common->Printf("gm binding [%s]\n", common->BindingFromKey("F9"));
	common->Printf("gm button %d key %d openal %d language %d\n", common->ButtonState(0), common->KeyState(K_F9),
				   common->CanUseOpenAL() ? 1 : 0, common->GetLanguageDict() ? 1 : 0);
}

void CVarSystemSlots() {
	cvarSystem->Register(&gm_probe);
	// Looked up in capitals although registered in small letters, so the search has to ignore
	// case.
	const zxCVar *found = cvarSystem->Find("GM_PROBE");
	common->Printf("gm registry %d found [%s]\n", cvarSystem->IsInitialized() ? 1 : 0, found ? found->GetString() : "");
	cvarSystem->SetCVarString("gm_s", "text");
	cvarSystem->SetCVarBool("gm_b", true);
	cvarSystem->SetCVarInteger("gm_i", 7);
	cvarSystem->SetCVarFloat("gm_f", 2.5f);
	// The gm_in_ variables are not set in this module: their values come from the host, while the
	// gm_ ones set above are for the host to read.
	common->Printf("gm get [%s] %d %d %g\n", cvarSystem->GetCVarString("gm_in_s"), cvarSystem->GetCVarBool("gm_in_b"),
				   cvarSystem->GetCVarInteger("gm_in_i"), cvarSystem->GetCVarFloat("gm_in_f"));
	cvarSystem->Command(zxCmdArgs("gm_cmdvar by_command", false));
	// Set, read, clear, read: calls that reach the right slots print "1 then 0". The mask keeps
	// other flags out of the answer.
	cvarSystem->SetModifiedFlags(CVAR_TOOL);
	const bool modified = (cvarSystem->GetModifiedFlags() & CVAR_TOOL) != 0;
	cvarSystem->ClearModifiedFlags(CVAR_TOOL);
	common->Printf("gm modified %d then %d\n", modified ? 1 : 0, (cvarSystem->GetModifiedFlags() & CVAR_TOOL) ? 1 : 0);
	// 6 differs from the default, so a reset that went astray would print 6 and not 5.
	gm_probe.SetInteger(6);
	cvarSystem->ResetFlaggedVariables(CVAR_TOOL);
	common->Printf("gm reset %d\n", gm_probe.GetInteger());
	const zxDict *dict = cvarSystem->MoveCVarsToDict(CVAR_TOOL);
	common->Printf("gm dict [%s]\n", dict->GetString("gm_probe"));
	zxDict fromModule;
	fromModule.Set("gm_dict", "from-dict");
	cvarSystem->SetCVarsFromDict(fromModule);
	completions = 0;
	cvarSystem->CommandCompletion(CountCompletion);
	common->Printf("gm variable completions %d\n", completions);
	firstCandidate[0] = '\0';
	// The trailing space ends the name, so it is the argument that gets completed, from the range
	// 0 to 9 given with gm_probe.
	cvarSystem->ArgCompletion("gm_probe ", FirstCandidate);
	common->Printf("gm variable argument [%s]\n", firstCandidate);
	zxFile *f = fileSystem->OpenFileWrite("gm_variables.cfg");
	cvarSystem->WriteFlaggedVariables(CVAR_TOOL, "set", f);
	fileSystem->CloseFile(f);
}

void CmdSystemSlots() {
	cmdSystem->AddCommand("gm_command", GameCommand, CMD_FL_GAME, "command of the calls module",
						  zxCmdSystem::ArgCompletion_Integer<1, 2>);
	cmdSystem->AddCommand("gm_removed", GameCommand, CMD_FL_GAME, "removed at once");
	// Removed before the completions are counted; its name starts with gm_ too, so a failed
	// removal would raise the count.
	cmdSystem->RemoveCommand("gm_removed");
	// CMD_EXEC_APPEND only queues the text; the line appears when the buffer is executed, ahead of
	// the tokenised call.
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "gm_command buffered\n");
	cmdSystem->ExecuteCommandBuffer();
	cmdSystem->BufferCommandArgs(CMD_EXEC_NOW, zxCmdArgs("gm_command tokenised", false));
	completions = 0;
	cmdSystem->CommandCompletion(CountCompletion);
	common->Printf("gm command completions %d\n", completions);
	firstCandidate[0] = '\0';
	cmdSystem->ArgCompletion("gm_command ", FirstCandidate);
	common->Printf("gm command argument [%s] post-reload %d\n", firstCandidate, cmdSystem->PostReloadEngine() ? 1 : 0);
}

void SysSlots() {
	char name[32];
	sys->DLL_GetFileName("lib", name, sizeof(name));
	const sysEvent_t button = sys->GenerateMouseButtonEvent(2, true);
	const sysEvent_t move = sys->GenerateMouseMoveEvent(3, -4);
	// The button is printed relative to K_MOUSE1, which keeps the key's number out of the
	// transcript.
	common->Printf("gm sys [%s] button %d %d %d move %d %d %d\n", name, button.evType, button.evValue - K_MOUSE1,
				   button.evValue2, move.evType, move.evValue, move.evValue2);
	DWORD buttons = 7;
	common->Printf("gm lcd %d %d %d %u lock %d %d\n", sys->LGLCD_Init() ? 1 : 0, sys->LGLCD_Valid() ? 1 : 0,
				   sys->LGLCD_ReadSoftButtons(&buttons) ? 1 : 0, buttons, sys->LockMemory(&buttons, 4) ? 1 : 0,
				   sys->UnlockMemory(&buttons, 4) ? 1 : 0);
	const unsigned int before = _mm_getcsr();
	sys->FPU_SetFTZ(true);
	sys->FPU_SetDAZ(true);
	// 0x8040 joins the two bits of the SSE control register: 0x8000 flushes tiny results to zero,
	// 0x40 treats tiny inputs as zero. With both on the mask gives 0x8040, with both off 0.
	const unsigned int both = _mm_getcsr() & 0x8040;
	sys->FPU_SetFTZ(false);
	sys->FPU_SetDAZ(false);
	const unsigned int neither = _mm_getcsr() & 0x8040;
	// The register is restored whole, so the rest of the thread calculates as it did before the
	// probe.
	_mm_setcsr(before);
	common->Printf("gm fpu %#x %#x cpu %#x\n", both, neither, sys->GetProcessorId());
	const uintptr_t lib = sys->DLL_Load("libm.so.6");
	// A failed load skips the lookup. Only a bool is kept, since an address in the library is
	// useless once it is unloaded.
	const bool found = lib && sys->DLL_GetProcAddress(lib, "cos");
	sys->DLL_Unload(lib);
	common->Printf("gm dll %d\n", found ? 1 : 0);
}

void FileSystemSlots() {
	zxFile *f = fileSystem->OpenFileWrite("gm_file.txt", "fs_savepath");
	f->Printf("written by the module");
	// The path is copied out before the close, after which f must not be used.
	zxStr fullPath = f->GetFullPath();
	fileSystem->CloseFile(f);
	void *buffer = nullptr;
	// The text written has 21 characters, so this read and the two opens below report 21. The
	// buffer belongs to the file system and goes back through FreeFile.
	const int length = fileSystem->ReadFile("gm_file.txt", &buffer);
	common->Printf("gm read %d [%s]\n", length, buffer ? static_cast<const char *>(buffer) : "");
	fileSystem->FreeFile(buffer);
	f = fileSystem->OpenFileRead("gm_file.txt");
	// -1 marks a file that did not open, apart from an empty one with length 0.
	common->Printf("gm open %d\n", f ? f->Length() : -1);
	fileSystem->CloseFile(f);
	f = fileSystem->OpenExplicitFileRead(fullPath.c_str());
	common->Printf("gm explicit %d\n", f ? f->Length() : -1);
	fileSystem->CloseFile(f);
	// Only the file name is replaced, so the explicit write lands beside gm_file.txt.
	zxStr copyPath = fullPath;
	copyPath.StripFilename();
	copyPath.AppendPath("gm_explicit.txt");
	f = fileSystem->OpenExplicitFileWrite(copyPath.c_str());
	f->Printf("explicit");
	fileSystem->CloseFile(f);
	common->WriteFlaggedCVarsToFile("gm_flagged.cfg", CVAR_TOOL, "seta");
}

// Loaded with neither a server nor a client running: every answer is 0 and the sends go
// nowhere, so only a missing or wrong table shows.
void NetworkSystemSlots() {
	// A host may pass no network system; the transcript then says so and the calls are skipped.
	if (!networkSystem) {
		common->Printf("gm network none\n");
		return;
	}
	byte data[4] = { 1, 2, 3, 4 };
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	// Marks the four bytes already in data as the message's content.
	msg.SetSize(sizeof(data));
	networkSystem->ServerSendReliableMessage(-1, msg);
	networkSystem->ServerSendReliableMessageExcluding(0, msg);
	networkSystem->ClientSendReliableMessage(msg);
	// The two packet losses are floats: the seventh and twelfth fields must stay %g, in step with
	// the arguments.
	common->Printf("gm network %d %d %d %d %d %d %g %d %d %d %d %g\n", networkSystem->ServerGetClientPing(0),
				   networkSystem->ServerGetClientPrediction(0), networkSystem->ServerGetClientTimeSinceLastPacket(0),
				   networkSystem->ServerGetClientTimeSinceLastInput(0), networkSystem->ServerGetClientOutgoingRate(0),
				   networkSystem->ServerGetClientIncomingRate(0), networkSystem->ServerGetClientIncomingPacketLoss(0),
				   networkSystem->ClientGetPrediction(), networkSystem->ClientGetTimeSinceLastPacket(),
				   networkSystem->ClientGetOutgoingRate(), networkSystem->ClientGetIncomingRate(),
				   networkSystem->ClientGetIncomingPacketLoss());
}

class zxCallsGame : public zxGameLocal {
public:
	// The base Init is not called, so no game is set up. The order of the groups is the order of
	// the transcript.
	void Init() override {
		zxLib::Init();
		common->Printf("gm init\n");
		CommonSlots();
		CVarSystemSlots();
		CmdSystemSlots();
		SysSlots();
		FileSystemSlots();
		NetworkSystemSlots();
	}
	void Shutdown() override {
		// Announced before the base class takes the game down.
		common->Printf("gm shutdown\n");
		zxGameLocal::Shutdown();
	}
};

// Static objects, so the pointers handed out by GetGameAPI hold for as long as the module is
// loaded.
zxCallsGame callsGame;
gameExport_t callsExport;

} // namespace

extern "C" __attribute__((visibility("default"))) gameExport_t *GetGameAPI(gameImport_t *import) {
	// The imports must be in place before Init, which prints through common at once. Nothing is
	// called through them here.
	Game_SetImports(*import);
	callsExport.version = GAME_API_VERSION;
	callsExport.game = &callsGame;
	callsExport.gameEdit = nullptr;
	return &callsExport;
}
