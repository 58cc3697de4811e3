#ifndef NORV_FRAMEWORK_SERVICES_H
#define NORV_FRAMEWORK_SERVICES_H

// The engine-wide service pointers (common, cvarSystem, renderSystem, session, ...) are
// declared by their interface headers and defined once, in Services.cpp, each starting at
// its stand-in or null. A program's composition root (the programs' main, a test main, a
// fuzz host) points them at the real objects by calling the install function of each
// library it links, before anything else runs:
//   Sys_InstallServices()        sys/Sys.h             the platform
//   Framework_InstallServices()  framework/Services.h  the framework core, files, declarations
//   R_InstallServices()          renderer/RenderSystem.h
//   GUI_InstallServices()        gui/UserInterface.h
//   CM_InstallServices()         cm/CollisionModel.h
//   Dmap_InstallServices()       tools/compilers/dmap/MapCompiler.h
//   RoQ_InstallServices()        tools/compilers/roqvq/RoQCompiler.h
//   MatBuild_InstallServices()   framework/MatBuildTools.h
//   RenderBumpFlat_InstallServices() framework/MatBuildTools.h
//   RenderBump_InstallServices() framework/RenderBumpTools.h (client only)
//   AAS_InstallServices()        aas/AASFileManager.h
//   AASCompiler_InstallServices() tools/compilers/aas/AASCompiler.h
//   Editors_InstallServices()    tools/imgui/EditorTools.h (client only)
//   Debugger_InstallServices()   framework/ScriptDebugger.h
// A new subsystem adds its pointer to Services.cpp, its install function beside its
// objects, and a call to the roots that link it; nothing on any link line below it.

// Points common, cvarSystem, cmdSystem, fileSystem, declManager, console, eventLoop,
// usercmdGen and session at the framework's objects.
void Framework_InstallServices();

#endif
