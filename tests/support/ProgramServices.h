#ifndef NORV_TESTS_SUPPORT_PROGRAMSERVICES_H
#define NORV_TESTS_SUPPORT_PROGRAMSERVICES_H

// The part of a test program's, fuzz target's or benchmark's composition root that depends
// on what it links: ProgramServices.cpp, compiled into each with the level of libraries it
// links (norv_add_services in cmake/Norv.cmake).

// Points the service pointers at the real objects of every library the program links.
void InstallProgramServices();

class zxCommon;
class zxSys;

// Makes the given hosts the engine's common and sys as well, in programs that link the
// framework (which defines those pointers); nothing in programs of the core library alone.
void InstallHostsAsEngine(zxCommon *host, zxSys *sysHost);

#endif
