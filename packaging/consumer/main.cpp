// Uses the library through its one public header and checks one answer of
// each part it reaches, so a link that only half works fails here.
#include <d3dx.h>
#include <platform/win32/processor.h>

#include <cstdio>

int main()
{
    if (!FAILED(D3DERR_INVALIDCALL) || !SUCCEEDED(S_OK)) {
        std::puts("consumer: wrong result codes");
        return 1;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    if (info.dwNumberOfProcessors == 0) {
        std::puts("consumer: no processors reported");
        return 1;
    }
    std::puts("consumer: ok");
    return 0;
}
