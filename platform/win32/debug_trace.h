// The debug trace: OutputDebugStringA and a printf-style formatter over it.
//
// Messages go to one process-wide sink. The default sink prints to standard
// error when the environment variable QUILLON_TRACE is "1" and drops the
// message otherwise; tests install their own sink to read what was traced.
#pragma once

#include <win32/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

void OutputDebugStringA(LPCSTR text);

namespace quillon::win32 {

// Formats like printf and traces the result. Messages carry their own line
// breaks, as the platform's trace does.
void debugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

using DebugTraceSink = std::function<void(std::string_view message)>;

// Installs a sink and returns the one it replaces; an empty sink restores the
// default. The sink may be called from any thread, one message at a time.
DebugTraceSink setDebugTraceSink(DebugTraceSink sink);

// Collects every message traced while it lives, then puts the old sink back.
class ScopedTraceCapture {
public:
    ScopedTraceCapture();
    ~ScopedTraceCapture();
    ScopedTraceCapture(const ScopedTraceCapture&) = delete;
    ScopedTraceCapture& operator=(const ScopedTraceCapture&) = delete;

    std::vector<std::string> messages() const;
    // All messages joined, for substring checks.
    std::string text() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    DebugTraceSink previous_;
};

} // namespace quillon::win32
