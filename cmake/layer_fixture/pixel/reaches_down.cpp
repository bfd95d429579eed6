// Allowed: the math internals and the plain Direct3D value types.
#include "math/dispatch.h"
#include <d3d9/types.h>
