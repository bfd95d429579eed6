/*
 * Tests that captures nest, each seeing its own messages in order and handing the sink back, and
 * that the default sink writes to standard error only when QUILLON_TRACE is "1".
 */
#include "platform/win32/debug_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillon;

namespace {

TEST(debugTrace, CaptureSeesMessagesInOrderAndRestoresTheSink)
{
    win32::ScopedTraceCapture outer;
    OutputDebugStringA("Failed to create toolbar\n");
    {
        win32::ScopedTraceCapture inner;
        win32::debugTrace("%s %d of %u\n", "frame", -3, 7u);
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"frame -3 of 7\n"});
    }
    // The null call adds nothing, and the 5000-character message shows that the measured length,
    // not a fixed buffer, sizes the text.
    OutputDebugStringA(nullptr);
    win32::debugTrace("%s", std::string(5000, 'z').c_str());
    std::vector<std::string> seen = outer.messages();
    ASSERT_EQ(seen.size(), 2u) << "the inner capture took its message; null is ignored";
    EXPECT_EQ(seen[0], "Failed to create toolbar\n");
    EXPECT_EQ(seen[1].size(), 5000u) << "long messages are not cut";
}

TEST(debugTrace, DefaultSinkPrintsOnlyWhenAskedTo)
{
    ::unsetenv("QUILLON_TRACE");
    // The variable is unset first, so the default sink must drop this message.
    testing::internal::CaptureStderr();
    OutputDebugStringA("quiet\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ::setenv("QUILLON_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    OutputDebugStringA("loud\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\n");
    ::unsetenv("QUILLON_TRACE");
}

} // namespace
