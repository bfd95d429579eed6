// Names for result codes, for messages. A function of this library's own:
// programs written for other implementations do not have it.
#pragma once

#include <win32/types.h>

// Both point to static text: the code's symbolic name ("D3DERR_INVALIDCALL")
// and what it means, in one line that starts in lower case and has no
// closing full stop, so that it fits inside a sentence.
struct QuillonResultText {
    const char* name;
    const char* meaning;
};

// Names any code the runtime or the library returns. A code neither returns
// is named "unknown success code" or "unknown failure code"; its number is
// the caller's to show.
QuillonResultText QuillonDescribeResult(HRESULT result);
