#ifndef NORV_FRAMEWORK_SERVICESLOCAL_H
#define NORV_FRAMEWORK_SERVICESLOCAL_H

// The framework's objects whose classes are private to their units, for the services unit.

class zxCVarSystem;
class zxCmdSystem;
class zxEventLoop;
class zxUsercmdGen;
class zxImGuiWindows;

zxCVarSystem *CVarSystem_Local();
zxCmdSystem *CmdSystem_Local();
zxEventLoop *EventLoop_Local();
zxUsercmdGen *UsercmdGen_Local();
zxImGuiWindows *ImGuiWindows_Local();

#endif
