// The one navigation-file manager: it holds nothing, each file belongs to whoever loaded it.

#include "aas/AASFileManager.h"

#include <memory>

#include "aas/AASFileLocal.h"

class zxAASFileManagerLocal : public zxAASFileManager {
public:
	zxAASFile *LoadAAS(const char *fileName, unsigned int mapFileCRC) override;
	void FreeAAS(zxAASFile *file) override;
};

static zxAASFileManagerLocal AASFileManagerLocal;

void AAS_InstallServices() {
	AASFileManager = &AASFileManagerLocal;
}

zxAASFile *zxAASFileManagerLocal::LoadAAS(const char *fileName, unsigned int mapFileCRC) {
	// Owned here until it has loaded: an error raised while loading must not leak it.
	std::unique_ptr<zxAASFileLocal> file(new zxAASFileLocal);
	if (!file->Load(fileName != nullptr ? fileName : "", mapFileCRC)) {
		return nullptr;
	}
	return file.release();
}

void zxAASFileManagerLocal::FreeAAS(zxAASFile *file) {
	delete file;
}
