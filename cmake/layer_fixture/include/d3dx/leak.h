// A public header showing an internal one.
#include "pixel/blitter.h"
