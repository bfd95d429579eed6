// quillon-tex: image files in, textures out, on the library's public
// functions alone. "info" tells what files hold; "convert" makes textures of
// them (any format, size and mip chain) and saves them in any file type the
// library writes. Exit status: 0 all went well, 1 some input failed, 2 bad
// usage.
#include <d3dx.h>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pairs a printable format name with its value, so one table can serve both parsing `--format` and
// printing formats in `info` output.
struct FormatName {
    const char* name;
    D3DFORMAT format;
};

// Stringizes the token for the name and pastes it onto `D3DFMT_` for the value, so
// `QUILLON_FORMAT(DXT1)` yields `{"DXT1", D3DFMT_DXT1}` and the two cannot drift apart.
#define QUILLON_FORMAT(name) \
    {                        \
#name, D3DFMT_##name \
    }
// Both lookup directions scan this table linearly. A format missing here can still be printed as a
// number, but `--format` rejects it by name.
const FormatName kFormats[] = {
    QUILLON_FORMAT(R8G8B8),      QUILLON_FORMAT(A8R8G8B8),     QUILLON_FORMAT(X8R8G8B8),
    QUILLON_FORMAT(R5G6B5),      QUILLON_FORMAT(X1R5G5B5),     QUILLON_FORMAT(A1R5G5B5),
    QUILLON_FORMAT(A4R4G4B4),    QUILLON_FORMAT(R3G3B2),       QUILLON_FORMAT(A8),
    QUILLON_FORMAT(A8R3G3B2),    QUILLON_FORMAT(X4R4G4B4),     QUILLON_FORMAT(A2B10G10R10),
    QUILLON_FORMAT(A8B8G8R8),    QUILLON_FORMAT(X8B8G8R8),     QUILLON_FORMAT(G16R16),
    QUILLON_FORMAT(A2R10G10B10), QUILLON_FORMAT(A16B16G16R16), QUILLON_FORMAT(A8P8),
    QUILLON_FORMAT(P8),          QUILLON_FORMAT(L8),           QUILLON_FORMAT(A8L8),
    QUILLON_FORMAT(A4L4),        QUILLON_FORMAT(V8U8),         QUILLON_FORMAT(L6V5U5),
    QUILLON_FORMAT(X8L8V8U8),    QUILLON_FORMAT(Q8W8V8U8),     QUILLON_FORMAT(V16U16),
    QUILLON_FORMAT(A2W10V10U10), QUILLON_FORMAT(UYVY),         QUILLON_FORMAT(R8G8_B8G8),
    QUILLON_FORMAT(YUY2),        QUILLON_FORMAT(G8R8_G8B8),    QUILLON_FORMAT(DXT1),
    QUILLON_FORMAT(DXT2),        QUILLON_FORMAT(DXT3),         QUILLON_FORMAT(DXT4),
    QUILLON_FORMAT(DXT5),        QUILLON_FORMAT(L16),          QUILLON_FORMAT(Q16W16V16U16),
    QUILLON_FORMAT(R16F),        QUILLON_FORMAT(G16R16F),      QUILLON_FORMAT(A16B16G16R16F),
    QUILLON_FORMAT(R32F),        QUILLON_FORMAT(G32R32F),      QUILLON_FORMAT(A32B32G32R32F),
    QUILLON_FORMAT(CxV8U8),
};
#undef QUILLON_FORMAT

std::string formatName(D3DFORMAT format)
{
    for (const FormatName& f : kFormats)
        if (f.format == format)
            return f.name;
    // A format with no entry in the table is printed as its decimal value, so `info` still shows
    // something for it.
    return std::to_string(static_cast<unsigned>(format));
}

struct FileType {
    const char* name;
    D3DXIMAGE_FILEFORMAT type;
};

// Serves three purposes: output extension names for `--out-dir`, matching for `--file-type`, and
// extension matching for `-o`. Adding a row makes all three accept the new type.
const FileType kFileTypes[] = {{"bmp", D3DXIFF_BMP}, {"jpg", D3DXIFF_JPG}, {"tga", D3DXIFF_TGA}, {"png", D3DXIFF_PNG},
                               {"dds", D3DXIFF_DDS}, {"ppm", D3DXIFF_PPM}, {"dib", D3DXIFF_DIB}};

const char* fileTypeName(D3DXIMAGE_FILEFORMAT type)
{
    for (const FileType& t : kFileTypes)
        if (t.type == type)
            return t.name;
    // Any type not in the table prints as `?` rather than failing.
    return "?";
}

const char* resourceName(D3DRESOURCETYPE type)
{
    // Any resource type other than cube or volume is reported as a plain texture.
    return type == D3DRTYPE_CUBETEXTURE ? "cube" : type == D3DRTYPE_VOLUMETEXTURE ? "volume" : "texture";
}

std::string describe(HRESULT hr)
{
    // Turns a failure code into "name: meaning" text for the error lines on stderr.
    const QuillonResultText text = QuillonDescribeResult(hr);
    return std::string(text.name) + ": " + text.meaning;
}

void reportFailure(const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "quillon-tex: %s: %s\n", file.c_str(), reason.c_str());
}

// A device with no window, one per thread that converts.
IDirect3DDevice9* makeDevice()
{
    // Each call makes its own Direct3D object. The caller keeps only the device, and the object
    // itself is released just below.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr)
        return nullptr;
    // The back buffer is a minimal 16x16 windowed one, because this device only loads and saves
    // textures and never presents.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
    d3d->Release();
    return device;
}

// [SECTION] info

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Prints one row or one JSON object per readable file. Unreadable files go to stderr and set the
// status to 1, but the remaining files are still listed.
int runInfo(const std::vector<std::string>& files, bool json)
{
    int status = 0;
    bool first = true;
    // The table header is printed once, up front. In JSON mode only the opening bracket is printed
    // here.
    if (json)
        std::printf("[");
    else
        std::printf("%-40s %-5s %-8s %11s %5s %6s  %s\n", "file", "type", "resource", "size", "depth", "levels",
                    "format");
    for (const std::string& file : files) {
        D3DXIMAGE_INFO info{};
        const HRESULT hr = D3DXGetImageInfoFromFileA(file.c_str(), &info);
        // A failed file is skipped without touching `first`, so the next good entry still gets
        // correct comma placement.
        if (FAILED(hr)) {
            reportFailure(file, describe(hr));
            status = 1;
            continue;
        }
        if (json) {
            // Each object after the first is preceded by a comma. This gives `[\n  {...},\n
            // {...}\n]`, and the output stays valid JSON even when some files fail.
            std::printf("%s\n  {\"file\": %s, \"type\": \"%s\", \"resource\": \"%s\", \"width\": %u, \"height\": %u, "
                        "\"depth\": %u, \"levels\": %u, \"format\": \"%s\"}",
                        first ? "" : ",", jsonString(file).c_str(), fileTypeName(info.ImageFileFormat),
                        resourceName(info.ResourceType), info.Width, info.Height, info.Depth, info.MipLevels,
                        formatName(info.Format).c_str());
        } else {
            // Width and height are joined into one string so they fit the single right-aligned,
            // 11-wide size column, as in "1024 x 512".
            const std::string size = std::to_string(info.Width) + " x " + std::to_string(info.Height);
            std::printf("%-40s %-5s %-8s %11s %5u %6u  %s\n", file.c_str(), fileTypeName(info.ImageFileFormat),
                        resourceName(info.ResourceType), size.c_str(), info.Depth, info.MipLevels,
                        formatName(info.Format).c_str());
        }
        first = false;
    }
    // If every file failed, `first` is still true and the output is just `[]`.
    if (json)
        std::printf("%s]\n", first ? "" : "\n");
    return status;
}

// [SECTION] convert

struct ConvertOptions {
    // `D3DFMT_UNKNOWN` tells the loader to keep the file's own format.
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // `D3DX_DEFAULT` leaves the size and level count to the loader. With levels at the default,
    // the library builds a full mip chain.
    UINT width = D3DX_DEFAULT, height = D3DX_DEFAULT;
    UINT levels = D3DX_DEFAULT;
    DWORD filter = D3DX_DEFAULT, mipFilter = D3DX_DEFAULT;
    // Zero turns colour keying off.
    D3DCOLOR colorKey = 0;
    bool cube = false, volume = false, force = false;
    // True only when `--file-type` matched a table entry. When false, `-o` output takes its type
    // from its extension.
    bool haveFileType = false;
    D3DXIMAGE_FILEFORMAT fileType = D3DXIFF_DDS;
};

// One input/output pair, with the file type to save it as. It is resolved before any thread
// starts, so workers only read it.
struct Job {
    std::string input, output;
    D3DXIMAGE_FILEFORMAT type;
};

// Converts one file; the failure's reason, or empty.
std::string convertOne(IDirect3DDevice9* device, const Job& job, const ConvertOptions& o, double& megapixels)
{
    // Checked before loading, so an existing output fails quickly and is left untouched unless
    // `--force` is given.
    if (!o.force && fs::exists(job.output))
        return "the output " + job.output + " exists (--force replaces it)";
    D3DXIMAGE_INFO info{};
    IDirect3DBaseTexture9* texture = nullptr;
    HRESULT hr;
    // `main` rejects `--cube` together with `--volume`, so exactly one loader runs. Each loader
    // creates the texture in the system-memory pool and fills `info` with the source image's
    // description.
    if (o.cube) {
        IDirect3DCubeTexture9* cube = nullptr;
        hr = D3DXCreateCubeTextureFromFileExA(device, job.input.c_str(), o.width, o.levels, 0, o.format,
                                              D3DPOOL_SYSTEMMEM, o.filter, o.mipFilter, o.colorKey, &info, nullptr,
                                              &cube);
        texture = cube;
    } else if (o.volume) {
        IDirect3DVolumeTexture9* volume = nullptr;
        // The volume's depth is always left to the loader, because there is no option for it.
        hr = D3DXCreateVolumeTextureFromFileExA(device, job.input.c_str(), o.width, o.height, D3DX_DEFAULT, o.levels, 0,
                                                o.format, D3DPOOL_SYSTEMMEM, o.filter, o.mipFilter, o.colorKey, &info,
                                                nullptr, &volume);
        texture = volume;
    } else {
        IDirect3DTexture9* plain = nullptr;
        hr = D3DXCreateTextureFromFileExA(device, job.input.c_str(), o.width, o.height, o.levels, 0, o.format,
                                          D3DPOOL_SYSTEMMEM, o.filter, o.mipFilter, o.colorKey, &info, nullptr, &plain);
        texture = plain;
    }
    // On failure the message comes from the library code. In that case no texture is released.
    if (FAILED(hr))
        return describe(hr);
    // The texture is released whether or not the save worked.
    hr = D3DXSaveTextureToFileA(job.output.c_str(), job.type, texture, nullptr);
    texture->Release();
    if (FAILED(hr))
        return "cannot be saved as " + job.output + " (" + describe(hr) + ")";
    // Megapixels are counted from the source image, not the output, and only on success. Depth is
    // floored at 1 for 2D images. For example, 1024x512x1 adds 0.524288.
    megapixels += static_cast<double>(info.Width) * info.Height * std::max<UINT>(info.Depth, 1) / 1e6;
    return {};
}

// A line on a terminal, rewritten in place: files done, speed, time left.
void showProgress(std::size_t done, std::size_t total, double megapixels, double seconds)
{
    constexpr int kWidth = 30;
    // Integer division sets the bar fill: 5 of 20 files gives 30*5/20 = 7 characters. The max with
    // 1 guards an empty total.
    const int filled = static_cast<int>(kWidth * done / std::max<std::size_t>(total, 1));
    // The remaining time assumes the average so far holds. For example, 10 s for 5 of 20 files
    // leaves 10/5*15 = 30 s.
    const double left = done > 0 ? seconds / static_cast<double>(done) * static_cast<double>(total - done) : 0.0;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu files, %.1f MP/s, %.0f s left ", std::string(filled, '=').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), done, total, seconds > 0 ? megapixels / seconds : 0.0,
                 left);
    // The newline comes only after the last file, so earlier updates keep overwriting the same
    // line through `\r`.
    if (done == total)
        std::fprintf(stderr, "\n");
}

// Builds every job first, then hands them out across worker threads. Returns 1 if any file failed
// and 0 otherwise.
int runConvert(const std::vector<std::string>& inputs, const std::string& output, const std::string& out_dir,
               const ConvertOptions& options, unsigned threads)
{
    std::vector<Job> jobs;
    for (const std::string& input : inputs) {
        // Starts from the `-o` path and the `--file-type` type (DDS if none was given). The
        // branches below may change either.
        Job job{input, output, options.fileType};
        // With `--out-dir`, the name is the input's stem plus the extension for the chosen type.
        // For example, `art/rock.tga` with `--out-dir out` becomes `out/rock.dds`. Two inputs with
        // the same stem get the same output.
        if (!out_dir.empty()) {
            const char* extension = fileTypeName(options.fileType);
            job.output = (fs::path(out_dir) / fs::path(input).stem()).string() + "." + extension;
        } else if (!options.haveFileType) {
            std::string extension = fs::path(output).extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == ".jpeg")
                extension = ".jpg";
            job.type = D3DXIFF_DDS;
            for (const FileType& t : kFileTypes)
                if (extension == std::string(".") + t.name)
                    job.type = t.type;
        }
        jobs.push_back(job);
    }

    // `next` hands out job indices and `done` counts finished jobs. Both are atomic because every
    // worker updates them.
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<int> failed{0};
    std::mutex report;
    // Not atomic: it is only touched under the `report` mutex.
    double megapixels = 0.0;
    // The progress line appears only when stderr is a terminal and there is more than one job, so
    // logs and single conversions stay free of `\r` lines.
    const bool progress = isatty(STDERR_FILENO) && jobs.size() > 1;
    const auto start = std::chrono::steady_clock::now();
    // Every worker makes its own device and releases it at the end. The lambda captures by
    // reference, so all workers share the counters, the mutex and the totals declared above.
    auto work = [&] {
        IDirect3DDevice9* device = makeDevice();
        double mine = 0.0;
        // Each `fetch_add` claims a distinct index, so every job is converted exactly once, and
        // each worker stops when the indices run out.
        for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            // If this thread's device could not be made, each job it claims fails with a message
            // instead of stopping the run.
            const std::string reason =
                device != nullptr ? convertOne(device, jobs[i], options, mine) : "no device could be made";
            // The lock serializes error lines, progress lines and the shared megapixel total.
            const std::lock_guard<std::mutex> lock(report);
            if (!reason.empty()) {
                if (progress)
                    std::fprintf(stderr, "\n");
                reportFailure(jobs[i].input, reason);
                ++failed;
            }
            // The thread's figure for this job is merged and then reset, so nothing is added
            // twice.
            megapixels += mine;
            mine = 0.0;
            ++done;
            if (progress) {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                showProgress(done, jobs.size(), megapixels, seconds);
            }
        }
        // A failed device was never created, so there is nothing to release.
        if (device != nullptr)
            device->Release();
    };
    std::vector<std::thread> workers;
    // The thread count is capped at the job count and floored at 1. For example, 8 threads and 3
    // files give 3 workers.
    const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
    for (unsigned t = 1; t < count; ++t)
        workers.emplace_back(work);
    // The calling thread is one of the workers, so only count - 1 extra threads are spawned.
    work();
    for (std::thread& t : workers)
        t.join();
    return failed > 0 ? 1 : 0;
}

// Maps a filter name to its flag. An unknown name throws a validation error, which `main` reports
// with exit status 2.
DWORD parseFilter(const std::string& name)
{
    static const std::map<std::string, DWORD> kFilters = {
        {"none", D3DX_FILTER_NONE},         {"point", D3DX_FILTER_POINT}, {"linear", D3DX_FILTER_LINEAR},
        {"triangle", D3DX_FILTER_TRIANGLE}, {"box", D3DX_FILTER_BOX},     {"default", D3DX_DEFAULT}};
    const auto it = kFilters.find(name);
    if (it == kFilters.end())
        throw CLI::ValidationError("--filter", "one of none, point, linear, triangle, box, default");
    return it->second;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"quillon-tex: tells what image files hold, and converts them into textures saved as DDS, PNG, "
                 "JPEG, BMP, TGA or PPM files"};
    app.set_version_flag("--version", std::string("quillon-tex ") + QUILLON_VERSION);
    app.require_subcommand(1);

    std::vector<std::string> info_files;
    bool json = false;
    CLI::App* info = app.add_subcommand("info", "file type, resource type, size, depth, levels and format of files");
    info->add_option("FILE", info_files, "image files")->required();
    info->add_flag("--json", json, "a JSON array instead of a table");

    std::vector<std::string> inputs;
    std::string output, out_dir, format, size, mips, filter = "default", mip_filter = "default", color_key, file_type;
    bool dither = false;
    ConvertOptions options;
    // Defaults to the hardware thread count, or 1 when that count is reported as 0.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    CLI::App* convert = app.add_subcommand("convert", "image files into textures, saved as files");
    convert->add_option("INPUT", inputs, "image files")->required();
    auto* out_option = convert->add_option("-o,--output", output, "the output file (one input)");
    auto* dir_option = convert->add_option("--out-dir", out_dir, "a folder for the outputs, named after the inputs");
    // Giving both options fails during parsing. The check after parsing also rejects giving
    // neither.
    out_option->excludes(dir_option);
    convert->add_option("--format", format, "the texture format, such as DXT1, DXT5, A8R8G8B8, R5G6B5");
    convert->add_option("--size", size, "WxH (default: the picture's, fitted to the device)");
    convert->add_option("--mips", mips, "the number of levels, or all (default: all)");
    convert->add_option("--filter", filter, "none, point, linear, triangle, box or default");
    convert->add_option("--mip-filter", mip_filter, "the same, for the mip chain");
    convert->add_flag("--dither", dither, "dither when storing fewer bits");
    convert->add_option("--color-key", color_key, "AARRGGBB: this colour becomes transparent black");
    convert->add_option("--file-type", file_type, "dds, png, jpg, bmp, tga or ppm (default: the output's extension)");
    convert->add_flag("--cube", options.cube, "a cube texture (from a DDS cube map)");
    convert->add_flag("--volume", options.volume, "a volume texture (from a DDS volume)");
    // Values outside 1 to 256 fail in the parser, before any work starts.
    convert->add_option("-j,--jobs", threads, "files converted at once (default: all cores)")
        ->check(CLI::Range(1, 256));
    convert->add_flag("--force", options.force, "replace outputs that exist");

    try {
        app.parse(argc, argv);
        if (convert->parsed()) {
            // The output must be either a single `-o` file or an `--out-dir`; giving both or
            // neither is an error.
            if (output.empty() == out_dir.empty())
                throw CLI::ValidationError("convert", "give -o OUTPUT or --out-dir DIR");
            if (!output.empty() && inputs.size() != 1)
                throw CLI::ValidationError("-o", "one input only; use --out-dir for several");
            if (options.cube && options.volume)
                throw CLI::ValidationError("--cube", "not with --volume");
            if (!format.empty()) {
                // `D3DFMT_FORCE_DWORD` is not in the table, so if it survives the loop, the name
                // matched nothing.
                options.format = D3DFMT_FORCE_DWORD;
                for (const FormatName& f : kFormats)
                    if (format == f.name)
                        options.format = f.format;
                if (options.format == D3DFMT_FORCE_DWORD)
                    throw CLI::ValidationError("--format", "no format named " + format);
            }
            if (!size.empty()) {
                unsigned w = 0, h = 0;
                char end = 0;
                // `%c` catches trailing text. `512x256` returns 2, but `512x256px` returns 3 and
                // is rejected, as is a zero side.
                if (std::sscanf(size.c_str(), "%ux%u%c", &w, &h, &end) != 2 || w == 0 || h == 0)
                    throw CLI::ValidationError("--size", "WxH, such as 512x256");
                options.width = w;
                options.height = h;
            }
            if (!mips.empty() && mips != "all") {
                char* end = nullptr;
                const unsigned long n = std::strtoul(mips.c_str(), &end, 10);
                // Accepts only a whole decimal number of levels from 1 to 32. For example, `12a`
                // leaves `end` on `a` and is rejected. `all` and an empty value keep the loader's
                // full chain.
                if (*end != 0 || n == 0 || n > 32)
                    throw CLI::ValidationError("--mips", "a number of levels from 1 to 32, or all");
                options.levels = static_cast<UINT>(n);
            }
            options.filter = parseFilter(filter);
            options.mipFilter = parseFilter(mip_filter);
            // `D3DX_DEFAULT` has every bit set, so OR-ing the dither flag into it would change
            // nothing. The default is therefore replaced with box filtering first. Only the image
            // filter is dithered, not the mip filter.
            if (dither)
                options.filter =
                    (options.filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : options.filter) | D3DX_FILTER_DITHER;
            if (!color_key.empty()) {
                char* end = nullptr;
                // Exactly eight hex digits, read as AARRGGBB. For example, `FF00FF00` gives
                // `0xFF00FF00`.
                options.colorKey = static_cast<D3DCOLOR>(std::strtoul(color_key.c_str(), &end, 16));
                if (*end != 0 || color_key.size() != 8)
                    throw CLI::ValidationError("--color-key", "AARRGGBB in hexadecimal");
            }
            // `haveFileType` is set only on a match. That makes `runConvert` use this type for
            // `-o` output instead of the extension.
            if (!file_type.empty()) {
                options.haveFileType = false;
                for (const FileType& t : kFileTypes) {
                    if (file_type == t.name) {
                        options.fileType = t.type;
                        options.haveFileType = true;
                    }
                }
                if (!options.haveFileType)
                    throw CLI::ValidationError("--file-type", "one of dds, png, jpg, bmp, tga, ppm, dib");
            }
        }
    } catch (const CLI::ParseError& e) {
        // CLI11 returns 0 for help and version requests, so those exit with 0. Every other parse
        // or validation error exits with 2.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    // `require_subcommand(1)` ensures that exactly one of `info` or `convert` was parsed here.
    if (info->parsed())
        return runInfo(info_files, json);
    return runConvert(inputs, output, out_dir, options, threads);
}
