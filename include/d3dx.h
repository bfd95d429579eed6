// The graphics utility library: the one header programs include.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/unknown.h"
