// Until the upload, binding and precompressed-image code lands: each operation records
// what it is given on the image and talks to no OpenGL. Replaced by ImageUpload.cpp and
// ImagePrecompressed.cpp.

#include "renderer/Image.h"

// Keeps an image's settings and counters without touching a graphics driver. The two generate
// calls store the settings they receive, loading hands the image to its generator function,
// binding counts, and purging puts the texture name back to the not-loaded value. The queries
// return fixed answers such as no storage and one mip level. Pixel data and sizes are never read,
// so they have no effect on the result.
void zxImage::GenerateImage(const byte *pic, int width, int height, textureFilter_t filter_, bool allowDownSize_,
							textureRepeat_t repeat_, textureDepth_t depth_) {
	filter = filter_;
	allowDownSize = allowDownSize_;
	repeat = repeat_;
	depth = depth_;
}

void zxImage::GenerateCubeImage(const byte *pic[6], int size, textureFilter_t filter_, bool allowDownSize_,
								textureDepth_t depth_) {
	// The type is set here, while GenerateImage leaves it as it was; repeat is left alone in turn.
	type = TT_CUBIC;
	filter = filter_;
	allowDownSize = allowDownSize_;
	depth = depth_;
}

GLenum zxImage::SelectInternalFormat(const byte **dataPtrs, int numDataPtrs, int width, int height,
									 textureDepth_t minimumDepth) const {
	return 0;
}

int zxImage::BitsForInternalFormat(int format) const {
	return 0;
}

void zxImage::GetDownsize(int &scaled_width, int &scaled_height) const {
}

void zxImage::SetImageFilterAndRepeat() const {
}

void zxImage::UploadCompressedNormalMap(int width, int height, const byte *rgba, int mipLevel) {
}

void zxImage::PurgeImage() {
	texnum = TEXTURE_NOT_LOADED;
}

void zxImage::Bind() {
	bindCount++;
}

void zxImage::CopyFramebuffer(int x, int y, int width, int height, bool useOversizedBuffer) {
}

void zxImage::UploadScratch(const byte *data, int cols, int rows) {
}

int zxImage::StorageSize() const {
	return 0;
}

void zxImage::Print() const {
}

void zxImage::ActuallyLoadImage(bool checkForPrecompressed, bool fromBackEnd) {
	// An image without a generator stays unchanged, as no file is read here.
	if (generatorFunction != nullptr) {
		generatorFunction(this);
	}
}

bool zxImage::CheckPrecompressedImage(bool fullLoad) {
	return false;
}

void zxImage::UploadPrecompressedImage(byte *data, int len) {
}

void zxImage::WritePrecompressedImage() {
}

void zxImage::ImageProgramStringToCompressedFileName(const char *imageProg, char *fileName) const {
	// The name is ended at once, so the caller gets a valid empty string and needs one byte of
	// room.
	fileName[0] = '\0';
}

int zxImage::NumLevelsForImageSize(int width, int height) const {
	return 1;
}

bool zxImage::ShouldImageBePartialCached() {
	return false;
}

void zxImage::StartBackgroundImageLoad() {
}

void zxImageManager::CompleteBackgroundImageLoads() {
}

void zxImageManager::BindNull() {
}
