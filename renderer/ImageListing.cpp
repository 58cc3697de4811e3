// The image listings, the memory report, cube strips and the build list.

#include "renderer/Image.h"

int zxImageManager::SumOfUsedImages() {
	return 0;
}
void zxImageManager::PrintMemInfo(MemInfo_t *mi) {}
void zxImageManager::StartBuild() {}
void zxImageManager::AddDDSCommand(const char *cmd) {}
void zxImageManager::FinishBuild(bool removeDups) {}
void R_ListImages_f(const zxCmdArgs &args) {}
void R_CombineCubeImages_f(const zxCmdArgs &args) {}
