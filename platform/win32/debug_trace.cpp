/*
 * Routes traced text from OutputDebugStringA to one process-wide sink, held in a shared pointer
 * guarded by g_sink_mutex, or to the default sink when that pointer is null. debugTrace formats in
 * two passes, measuring with vsnprintf and then writing into a string of exactly that size, before
 * handing the text on. setDebugTraceSink swaps the sink and returns the old one.
 * ScopedTraceCapture uses this to install a collecting sink while it lives and to put the previous
 * one back when it goes.
 */
#include "platform/win32/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

using namespace quillon;

namespace {

std::mutex g_sink_mutex;
std::shared_ptr<const win32::DebugTraceSink> g_sink; // null: the default sink
std::mutex g_default_sink_mutex;                     // keeps stderr lines whole

void defaultSink(std::string_view message)
{
    // The variable is read for every message, so setting or clearing it takes effect at once; any
    // value but exactly "1" keeps the default sink silent.
    const char* flag = std::getenv("QUILLON_TRACE");
    if (flag == nullptr || std::strcmp(flag, "1") != 0)
        return;
    std::lock_guard lock(g_default_sink_mutex);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void OutputDebugStringA(LPCSTR text)
{
    if (text == nullptr)
        return;
    // Copying the shared pointer under the lock keeps the sink alive while it runs, even if
    // another thread replaces it meanwhile.
    std::shared_ptr<const win32::DebugTraceSink> sink;
    {
        std::lock_guard lock(g_sink_mutex);
        sink = g_sink;
    }
    // Called outside the lock so that a sink may trace in turn.
    if (sink)
        (*sink)(text);
    else
        defaultSink(text);
}

namespace quillon::win32 {

void debugTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf consumes the va_list it is given, so the measuring pass works on a copy and leaves
    // args for the writing pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
        std::string text(static_cast<size_t>(length), '\0');
        // The size passed counts the terminating zero, which std::string keeps room for beyond
        // size().
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        OutputDebugStringA(text.c_str());
    }
    va_end(args);
}

DebugTraceSink setDebugTraceSink(DebugTraceSink sink)
{
    // An empty function becomes a null pointer, which OutputDebugStringA reads as the default
    // sink.
    auto next = sink ? std::make_shared<const DebugTraceSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(g_sink_mutex);
    std::shared_ptr<const win32::DebugTraceSink> previous = std::exchange(g_sink, std::move(next));
    return previous ? *previous : DebugTraceSink{};
}

ScopedTraceCapture::ScopedTraceCapture()
{
    // The lambda captures this, so the destructor must put the previous sink back before the
    // members it writes to go away.
    previous_ = setDebugTraceSink([this](std::string_view message) {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(message);
    });
}

ScopedTraceCapture::~ScopedTraceCapture() { setDebugTraceSink(std::move(previous_)); }

std::vector<std::string> ScopedTraceCapture::messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::string ScopedTraceCapture::text() const
{
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& message : messages_)
        all += message;
    return all;
}

} // namespace quillon::win32
