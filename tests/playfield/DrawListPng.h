#pragma once
// A plain software picture of a draw list, written as PNG, for test
// screenshots until the window backend's off-screen renderer takes over:
// filled, rotated rectangles with their sprites (nearest pixel), clipping,
// and text drawn with a small block font (digits and letters).

#include <string>

struct DrawList;

// Renders at `scale` pixels per canvas unit; false when the file cannot be
// written.
bool WriteDrawListPng(const DrawList& list, const std::string& path, float scale = 0.5f);
