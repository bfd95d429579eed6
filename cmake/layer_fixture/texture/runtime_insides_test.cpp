// Allowed in a test: the insides of a layer below.
#include "platform/d3d9/profile.h"
