#ifndef NORV_AAS_AASFILEMANAGER_H
#define NORV_AAS_AASFILEMANAGER_H

// The game module's door to navigation files: it loads a map's file for one body type and
// hands it back when the map ends. The engine passes AASFileManager to the module.

class zxAASFile;

class zxAASFileManager {
public:
	virtual ~zxAASFileManager() {}

	// Null when the file is missing (nothing printed) or cannot be used (with a warning). A
	// map CRC of 0 accepts a file built from any map.
	virtual zxAASFile *LoadAAS(const char *fileName, unsigned int mapFileCRC) = 0;
	// The file is the caller's until it comes back here; null is allowed.
	virtual void FreeAAS(zxAASFile *file) = 0;
};

extern zxAASFileManager *AASFileManager;

// Points AASFileManager at the one manager object.
void AAS_InstallServices();

#endif
