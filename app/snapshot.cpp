/*
 * Pulls the snapshot options out of the command line into a SnapshotRequest and checks them.
 * TakeSnapshotArguments walks argv once, copying every other argument down in order and consuming
 * each option together with the argument after it; the checks that span options run only after the
 * walk, and argc shrinks only when all of them pass.
 */
#include "app/snapshot.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

SnapshotRequest g_snapshot;

const char* const kSnapshotUsage = "  --snapshot file.png [--frames N] [--size WxH]\n"
                                   "                  render N frames (default 1) in an offscreen view of W x H\n"
                                   "                  pixels (default 640x480), write the last as a PNG and exit\n";

namespace {

// Accepts only a whole string that strtol reads within lo..hi: "12" gives 12, while "12a" and ""
// fail, and an overflow clamps to LONG_MAX and fails the range.
bool parseCount(const char* text, int lo, int hi, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < lo || value > hi)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool endsWithPng(const std::string& path)
{
    if (path.size() < 4)
        return false;
    // Compared without case, so "shot.PNG" passes, and so does a path that is just ".png".
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

bool parseSize(const char* text, int& width, int& height)
{
    // Splits at the first lowercase x: "640x480" gives 640 and 480, while "640X480" and "640"
    // fail; each side must be 1 to 8192.
    const char* x = std::strchr(text, 'x');
    if (x == nullptr)
        return false;
    const std::string w(text, x);
    return parseCount(w.c_str(), 1, 8192, width) && parseCount(x + 1, 1, 8192, height);
}

} // namespace

bool TakeSnapshotArguments(int& argc, char** argv, SnapshotRequest& request, std::string& error)
{
    bool frames_given = false, size_given = false;
    // Slot 0, the program name, stays put; kept is where the next foreign argument goes.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool ours = arg == "--snapshot" || arg == "--frames" || arg == "--size";
        if (!ours) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // The value is taken even if it looks like an option, and a repeated option keeps its last
        // value.
        const char* value = argv[++i];
        if (arg == "--snapshot") {
            request.active = true;
            request.path = value;
        } else if (arg == "--frames") {
            frames_given = true;
            if (!parseCount(value, 1, 1000000, request.frames)) {
                error = std::string("--frames wants a count from 1, not \"") + value + "\"";
                return false;
            }
        } else {
            size_given = true;
            if (!parseSize(value, request.width, request.height)) {
                error = std::string("--size wants WxH, for example 640x480, not \"") + value + "\"";
                return false;
            }
        }
    }
    if ((frames_given || size_given) && !request.active) {
        error = "--frames and --size go with --snapshot";
        return false;
    }
    // The picture is written as PNG: a name that says otherwise would lie.
    if (request.active && !endsWithPng(request.path)) {
        error = "--snapshot writes PNG files: give a name ending in .png, not \"" + request.path + "\"";
        return false;
    }
    // After an earlier false return argc is unchanged, though argv may already be partly
    // compacted.
    argc = kept;
    argv[argc] = nullptr;
    return true;
}
