// Reading back what a view's device last drew, and writing it as a PNG:
// for the snapshot option and for the tests that look at frames.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

struct CapturedFrame {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels; // A8R8G8B8, rows top down

    std::uint32_t at(UINT x, UINT y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The back buffer's contents; false (and an empty frame) when the device
// cannot give them.
bool CaptureBackBuffer(IDirect3DDevice9* device, CapturedFrame& frame);

// An 8-bit RGB PNG of the frame; false with a message in error on failure.
bool WritePng(const CapturedFrame& frame, const std::string& path, std::string& error);
