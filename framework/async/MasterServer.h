#ifndef NORV_FRAMEWORK_ASYNC_MASTERSERVER_H
#define NORV_FRAMEWORK_ASYNC_MASTERSERVER_H

// The master servers, read from "masterservers.lst": blocks of
//   { name <text>  address <host[:port]>  port <number> }
// with each key taking the rest of its line. The network hub uses the first five entries.

#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxLexer;

class zxMasterServer {
public:
	void SetName(const char *text) { name = text; }
	zxStr GetName() const { return name; }
	void SetAddress(const char *text) { server = text; }
	zxStr GetAddress() const { return server; }
	void SetPorts(const char *text) { port = text; }
	zxStr GetPorts() const { return port; }

private:
	zxStr name;
	zxStr server; // host name or dotted address, optionally with ":port"
	zxStr port;   // may be empty
};

class zxMasterServerDecl {
public:
	zxMasterServerDecl() : masterservers(16) {}
	// Frees the list only; Clear frees the entries.
	virtual ~zxMasterServerDecl() {}

	// False (nothing added) when the file cannot be loaded; else every complete block is
	// appended in file order and an incomplete last one dropped.
	virtual bool LoadFile(const char *fileName, bool OSPath = false);
	// The first entry named so, in any case.
	virtual bool FindServer(const char *name, zxMasterServer **server);
	// Null outside 0..GetServerCount()-1.
	virtual zxMasterServer *GetServerByIndex(int index);
	virtual int GetServerCount();
	virtual void Clear();

	// One block into entry: true when its "}" was read, false at the end of the text.
	bool ReadList(zxLexer &src, zxMasterServer *entry);

private:
	zxList<zxMasterServer *> masterservers;
};

#endif
