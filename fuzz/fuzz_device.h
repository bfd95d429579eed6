// The device the texture fuzz targets create on: one for the whole run,
// living as long as the process.
#pragma once

#include "testing/headless_device.h"

inline IDirect3DDevice9* fuzzDevice()
{
    static IDirect3DDevice9* const made = quillon::makeHeadlessDevice(4, 4).detach();
    return made;
}
