// The snapshot option: render a number of frames in an offscreen view of a
// given size, write the last one as a PNG and exit.
//
//   quillon --snapshot frame.png [--frames N] [--size WxH]
#pragma once

#include <string>

struct SnapshotRequest {
    bool active = false;
    std::string path;
    int frames = 1;
    int width = 640;
    int height = 480;
};

// The request of this run, filled from the command line before start-up.
extern SnapshotRequest g_snapshot;

// Takes the snapshot options out of argv (the rest stays, in order, for the
// framework) into request. False with a message for a malformed option.
bool TakeSnapshotArguments(int& argc, char** argv, SnapshotRequest& request, std::string& error);

// The line the usage text gets for these options.
extern const char* const kSnapshotUsage;
