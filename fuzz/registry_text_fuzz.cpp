// The registry file is text anyone can edit. Whatever it holds, parsing must
// not crash, and what we write back must read back the same.
#include "platform/win32/registry_text.h"

#include <cstdlib>
#include <string_view>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    win32::RegistryDocument document = win32::parseRegistryText(text, [](int, std::string_view) {});
    std::string written = win32::formatRegistryText(document);
    bool clean = true;
    win32::RegistryDocument again = win32::parseRegistryText(written, [&](int, std::string_view) { clean = false; });
    if (!clean || win32::formatRegistryText(again) != written)
        std::abort();
    return 0;
}
