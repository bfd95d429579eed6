// Reaches up: pixel may not use the texture path.
#include "texture/decoded_image.h"
