// The program's entry: the snapshot options are the application's own; the
// framework takes the rest of the command line.
#include "app/snapshot.h"
#include "platform/mfc/app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    bool help = false;
    for (int i = 1; i < argc; ++i)
        help = help || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
    std::string error;
    if (!TakeSnapshotArguments(argc, argv, g_snapshot, error)) {
        std::fprintf(stderr, "quillon: %s\n%s", error.c_str(), kSnapshotUsage);
        return 1;
    }
    // A snapshot needs no screen.
    if (g_snapshot.active && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int code = AfxWinMain(argc, argv);
    if (help)
        std::fputs(kSnapshotUsage, stdout);
    return code;
}
