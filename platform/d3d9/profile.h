// Device profiles: the capabilities and the supported formats the runtime
// reports. The default is a classic power-of-two device; tests and users
// choose another by name, through setDeviceProfile or the environment
// variable QUILLON_D3D9_PROFILE (read when a Direct3D object is created).
//
//   "classic"      power-of-two textures up to 4096, volumes up to 256, the
//                  common 16- and 32-bit, luminance, bump, DXT and float
//                  texture formats
//   "nonpow2"      as classic with D3DPTEXTURECAPS_NONPOW2CONDITIONAL and no
//                  luminance formats
//   "colour16"     16-bit colour formats only
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

namespace quillon {

struct DeviceProfile {
    std::string name;
    D3DCAPS9 caps; // DeviceType and AdapterOrdinal are filled in per query
    D3DDISPLAYMODE displayMode;
    // Usable as a texture (plain, cube and volume alike) ...
    std::vector<D3DFORMAT> textureFormats;
    // ... as a render target (surface or texture with D3DUSAGE_RENDERTARGET) ...
    std::vector<D3DFORMAT> renderTargetFormats;
    // ... and as a depth-stencil surface.
    std::vector<D3DFORMAT> depthFormats;
};

// The profile in force: the one set last, else the one the environment
// names, else "classic". An unknown name falls back to "classic" with a
// message in the debug trace.
const DeviceProfile& currentDeviceProfile();

// Chooses a profile by name for every Direct3D object created afterwards;
// false for an unknown name. An empty name goes back to the environment's
// choice.
bool setDeviceProfile(const std::string& name);

// What CheckDeviceFormat answers: S_OK or D3DERR_NOTAVAILABLE.
HRESULT checkProfileFormat(const DeviceProfile& profile, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);

} // namespace quillon
