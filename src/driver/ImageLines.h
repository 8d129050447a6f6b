#pragma once

#include "devicemodel/scan/ScanTypes.h"

#include <span>

// Moves lines that lie back to back at the start of the buffer to their places at the stride, which is at least their
// length, and makes all the rest of the buffer white.
void SpreadLines(std::span<BYTE> buffer, size_t lines, size_t lineBytes, size_t stride);

// Reverses the order of a line's pixels. Only a black-and-white line needs its pixel count, and keeps its padding at
// its end. A line in an unknown colour space is left alone.
void MirrorLine(std::span<BYTE> line, XVDeviceModel::EColorSpace colorSpace, size_t pixels);
