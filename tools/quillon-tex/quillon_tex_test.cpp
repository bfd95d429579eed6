// The tool end to end, as a user runs it: a folder of mixed inputs with one
// corrupt file, info as a table and as JSON, and bad usage.
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using namespace quillon;

namespace {

const std::string kTool = QUILLON_TEX;
const std::string kData = QUILLON_DDS_TESTDATA;

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun run(const std::string& arguments, const TempDir& dir)
{
    const std::string err_file = (dir / "stderr.txt").string();
    FILE* pipe = ::popen((kTool + " " + arguments + " 2> " + err_file).c_str(), "r");
    ToolRun result{-1, {}, {}};
    char buffer[4096];
    // All of stdout is read before pclose, so the child never blocks on a full pipe while the test
    // waits for it.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_file);
    result.err.assign(std::istreambuf_iterator<char>(err), {});
    return result;
}

// Copying four readable inputs next to one corrupt file checks that a single failure neither stops
// the batch nor produces an output.
TEST(QuillonTex, ConvertsAFolderAndNamesTheBadFile)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "in");
    std::filesystem::create_directory(dir / "out");
    for (const char* name : {"source.png", "source_alpha.png", "nvtt_dxt5.dds", "magick_argb.dds"})
        std::filesystem::copy_file(kData + "/" + name, dir / "in" / name);
    std::ofstream(dir / "in" / "broken.jpg") << "not a picture";

    const std::string in = (dir / "in").string(), out = (dir / "out").string();
    ToolRun r = run("convert " + in + "/* --out-dir " + out + " --format DXT1 -j 2", dir);
    // A single failed input makes the exit code 1, yet the other outputs must still be written.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.jpg"), std::string::npos) << r.err;
    // Each output keeps its input's stem and takes the .dds extension, so source.png becomes
    // source.dds.
    for (const char* name : {"source.dds", "source_alpha.dds", "nvtt_dxt5.dds", "magick_argb.dds"})
        EXPECT_TRUE(std::filesystem::exists(dir / "out" / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "broken.dds"));

    // info --json, read back: one object a file, as converted.
    r = run("info --json " + out + "/source.dds " + out + "/magick_argb.dds", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // The pattern fixes both key order and spacing. Group 2 is the type, 4 the width, 7 the level
    // count and 8 the format.
    const std::regex object(R"re(\{"file": "([^"]*)", "type": "(\w+)", "resource": "(\w+)", "width": (\d+), )re"
                            R"re("height": (\d+), "depth": (\d+), "levels": (\d+), "format": "(\w+)"\})re");
    int objects = 0;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), object), end; it != end; ++it, ++objects) {
        EXPECT_EQ((*it)[2], "dds");
        EXPECT_EQ((*it)[4], "64");
        // A 64-wide top level halves down to 1 as 64, 32, 16, 8, 4, 2, 1, which makes seven
        // levels.
        EXPECT_EQ((*it)[7], "7") << "a full chain";
        EXPECT_EQ((*it)[8], "DXT1");
    }
    EXPECT_EQ(objects, 2) << r.out;
    EXPECT_EQ(r.out.front(), '[');

    // One file to a PNG of a given size; an existing output is refused
    // unless --force.
    const std::string png = (dir / "small.png").string();
    EXPECT_EQ(run("convert " + in + "/source.png -o " + png + " --size 32x16 --mips 1", dir).status, 0);
    r = run("info " + png, dir);
    EXPECT_NE(r.out.find("32 x 16"), std::string::npos) << r.out;
    r = run("convert " + in + "/source.png -o " + png, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
    EXPECT_EQ(run("convert " + in + "/source.png -o " + png + " --force", dir).status, 0);
}

TEST(QuillonTex, BadUsage)
{
    TempDir dir;
    // Each of these misuses must exit with 2, not the 1 used for runtime failures, and must print
    // something on stderr.
    for (const char* arguments :
         {"", "convert", "convert a.png", "convert a.png -o b.dds --format NOPE", "convert a.png -o b.dds --size 12",
          "convert a.png -o b.dds --mips 0", "convert a.png b.png -o c.dds", "frobnicate"}) {
        SCOPED_TRACE(arguments);
        const ToolRun r = run(arguments, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(run("--help", dir).status, 0);
    const ToolRun version = run("--version", dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("quillon-tex"), std::string::npos);
    // A missing input file is a runtime failure, so the exit code is 1 rather than the usage code
    // 2.
    EXPECT_EQ(run("info " + (dir / "missing.png").string(), dir).status, 1);
}

} // namespace
