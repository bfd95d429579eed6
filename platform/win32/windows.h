// Everything the Windows-services stand-in offers, for code that was written
// against the platform's one big header.
#pragma once

#include <win32/types.h>
#include <win32/unknown.h>

#include "platform/win32/debug_trace.h"
#include "platform/win32/directory.h"
#include "platform/win32/file_mapping.h"
#include "platform/win32/module.h"
#include "platform/win32/processor.h"
#include "platform/win32/registry.h"
#include "platform/win32/resource.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"
