// The graphics utility library: the one header programs include. It brings
// the Direct3D 9 runtime's public header with it.
#pragma once

#include <d3d9.h>
#include <d3dx/buffer.h>
#include <d3dx/color.h>
#include <d3dx/cpu_optimizations.h>
#include <d3dx/create_texture.h>
#include <d3dx/defaults.h>
#include <d3dx/empty_texture.h>
#include <d3dx/files_and_resources.h>
#include <d3dx/fill_texture.h>
#include <d3dx/filter.h>
#include <d3dx/filter_texture.h>
#include <d3dx/half.h>
#include <d3dx/image_info.h>
#include <d3dx/matrix.h>
#include <d3dx/matrix_stack.h>
#include <d3dx/plane.h>
#include <d3dx/projection.h>
#include <d3dx/quaternion.h>
#include <d3dx/result_text.h>
#include <d3dx/save_image.h>
#include <d3dx/surface_load.h>
#include <d3dx/texture_requirements.h>
#include <d3dx/types.h>
#include <d3dx/vector.h>
