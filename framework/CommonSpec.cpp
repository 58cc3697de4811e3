// The machine's quality level and its settings, the language dictionary and the splash
// screen.

#include "framework/CommonLocal.h"

#include "framework/StandIns.h"
#include "zxlib/CmdArgs.h"

void zxCommonLocal::SetMachineSpec() {
}

void zxCommonLocal::InitLanguageDict() {
}

void zxCommonLocal::FilterLangList(zxStrList *list, zxStr lang) {
}

void zxCommonLocal::DrawSplashScreen() {
}

void Com_ExecMachineSpec_f(const zxCmdArgs &args) {
}

void Com_SetMachineSpec_f(const zxCmdArgs &args) {
	commonLocal.SetMachineSpec();
}

void Com_ReloadLanguage_f(const zxCmdArgs &args) {
	commonLocal.InitLanguageDict();
}
