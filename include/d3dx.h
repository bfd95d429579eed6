// The graphics utility library: the one header programs include.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/unknown.h"

#include "math/color.h"
#include "math/cpu_optimizations.h"
#include "math/half.h"
#include "math/matrix.h"
#include "math/matrix_stack.h"
#include "math/plane.h"
#include "math/projection.h"
#include "math/quaternion.h"
#include "math/types.h"
#include "math/vector.h"

#include "pixel/filter_flags.h"

#include "texture/create_texture.h"
#include "texture/d3dx_defaults.h"
#include "texture/filter_texture.h"
#include "texture/image_info.h"
#include "texture/surface_load.h"
#include "texture/texture_requirements.h"
