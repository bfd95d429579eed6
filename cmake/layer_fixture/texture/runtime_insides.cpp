// The runtime beyond its interfaces.
#include "platform/d3d9/profile.h"
