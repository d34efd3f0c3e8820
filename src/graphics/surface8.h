// The software mode's 8-bit palettised display: one persistent surface with no back buffer.
// The span rasteriser and the 2D drawing write into it between LockFrameSurface and
// UnlockFrameSurface (nested by a count); what was drawn stays until drawn over, which the
// rasteriser's changed-pixels-only writing relies on. The host presents it when it changed.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens the display; width and height become the size opened. 1 or 0.
int32_t OpenDirectDrawDisplay(uint32_t& width, uint32_t& height, uint32_t resolutionSwitch);
void CloseDirectDraw();
bool IsDirectDrawOpen();
// Pointer to the display's top-left pixel (rows gFramePitch apart), or null when the surface
// cannot be had. Every call must be paired with UnlockFrameSurface.
uint8_t* LockFrameSurface();
void UnlockFrameSurface();
// Writers call this when they changed a pixel, so that the unlock has the screen shown again.
void NoteFrameSurfaceWritten();
int32_t GetFrameSurfaceLockCount();
int32_t RestoreFrameSurface();
void SetDirectDrawPalette(int32_t first, int32_t count, const uint16_t* colours);
// Rows from the bottom up as blue, green, red bytes of the slots' colours.
void WriteScreenshotPixelsDD(std::FILE* file);
// Bytes from the surface's first pixel to the display's top-left pixel.
uint32_t GetCentringOffset();
