// The OpenGL and Glide back ends and the texture table are not built yet: their device tables
// start no device (so the 3D modes fail to open with "no device") and do nothing else.
#include "graphics/graphics_core.h"

namespace {

void NoReadScreenRect(uint32_t*, const ScreenRect&) {}
intptr_t NoBeginOverlayUpload(int32_t, int32_t) { return 0; }
void NoEndOverlayUpload(intptr_t) {}
int32_t NoStartDevice3D(uint32_t&, uint32_t&, uint32_t) { return 0; }
void NoPresentFrame3D(uint32_t) {}
void NoClearOverlayTextures() {}
void NoUploadWholeOverlay(intptr_t, const uint8_t*) {}
void NoUploadOverlayRect(intptr_t, const uint8_t*, const OverlayRect&) {}
void NoSetDevicePalette(int32_t, int32_t, const uint16_t*) {}
void NoCloseDevice3D() {}
uint32_t NoLoadTexture(const char*, int32_t) { return 0; }
void NoWriteScreenshotPixels(std::FILE*) {}
void NoSetProjection3D(int32_t) {}
void NoSetFogRange(int32_t) {}

const Device3DOps kNoDevice = {
    NoReadScreenRect,     NoBeginOverlayUpload, NoEndOverlayUpload,   NoStartDevice3D,
    NoPresentFrame3D,     NoClearOverlayTextures, NoUploadWholeOverlay, NoUploadOverlayRect,
    NoSetDevicePalette,   NoCloseDevice3D,      NoLoadTexture,        NoWriteScreenshotPixels,
    NoSetProjection3D,    NoSetFogRange,
};

}  // namespace

// OpenGL back end and hardware polygon output.
const Device3DOps& OpenGlDeviceOps() { return kNoDevice; }
// Glide back end.
const Device3DOps& GlideDeviceOps() { return kNoDevice; }
// Texture table and texture sets: no entry owns coordinate tables yet.
void ReleaseOwnedTextureCoordTables() {}
