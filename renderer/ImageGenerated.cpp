// The built-in images' pixels.

#include "renderer/Image.h"

void (*R_GeneratedImageObserver)(const zxImage *image, const byte *const *faces, int faceCount, int width,
								 int height) = nullptr;

bool R_ImageBorrowsDefaultTexture(const zxImage *image) {
	return false;
}

void zxImage::MakeDefault() {
	defaulted = true;
}

void R_DefaultImage(zxImage *image) {
	image->MakeDefault();
}
void R_WhiteImage(zxImage *image) {}
void R_BlackImage(zxImage *image) {}
void R_BorderClampImage(zxImage *image) {}
void R_FlatNormalImage(zxImage *image) {}
void R_AmbientNormalImage(zxImage *image) {}
void R_SpecularTableImage(zxImage *image) {}
void R_RampImage(zxImage *image) {}
void R_AlphaNotchImage(zxImage *image) {}
void R_FogImage(zxImage *image) {}
void R_FogEnterImage(zxImage *image) {}
void R_QuadraticImage(zxImage *image) {}
void R_CreateNoFalloffImage(zxImage *image) {}
void R_RGBA8Image(zxImage *image) {}
void makeNormalizeVectorCubeMap(zxImage *image) {}
