// Makes and reads JPEG files in memory for the tests and benchmarks, with the
// same library the reader uses, the plain way.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon {

// How a file is coded beyond its quality: the luma sampling factors (2, 2 is
// the library's 4:2:0 default), progressive scans, restart markers every so
// many rows (0: none). refinedBits above 0 (grey images) asks for as many
// scans as a valid progressive stream can hold: every coefficient in a band
// of its own, sent first without its low refinedBits bits, then one bit per
// scan; (1 + refinedBits) x 64 scans in all.
struct JpegCoding {
    int hSampling = 2;
    int vSampling = 2;
    bool progressive = false;
    unsigned restartRows = 0;
    int refinedBits = 0;
};

// samples: width x height pixels of `components` bytes each (1 grey, 3 RGB,
// 4 CMYK), rows packed.
std::vector<std::uint8_t> writeJpeg(int width, int height, int components, const std::uint8_t* samples,
                                    int quality = 95, const JpegCoding& coding = {});

// The library's own decode of a file into packed rows of its default output
// (RGB for colour), into out, which is resized only when it is too small.
// Sets the size.
void readJpeg(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out, int* width, int* height);

} // namespace quillon
