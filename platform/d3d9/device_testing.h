// Hooks for tests of code above the runtime: the states of a device that a
// program cannot bring about on demand.
#pragma once

#include <d3d9.h>

namespace quillon {

// Puts the device into the lost state (TestCooperativeLevel and Present
// answer D3DERR_DEVICELOST) or back out of it. False for a device this
// runtime did not make.
bool d3d9SetDeviceLost(IDirect3DDevice9* device, bool lost);

// Frames presented so far by the device.
UINT d3d9PresentedFrames(IDirect3DDevice9* device);

// Devices made and not yet destroyed, in the whole process.
UINT d3d9LiveDevices();

} // namespace quillon
