/*
 * Reads a Direct3D 9 device's back buffer into memory, and writes such a frame as a PNG through
 * libpng's simplified API. CaptureBackBuffer has the device copy its render target to a
 * system-memory surface, locks that surface and copies it row by row into a packed A8R8G8B8 array.
 * WritePng repacks those pixels as 8-bit RGB for png_image_write_to_file.
 */
#include "app/frame_capture.h"

#include "platform/win32/com_ref.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool CaptureBackBuffer(IDirect3DDevice9* device, CapturedFrame& frame)
{
    // The frame is reset first, so every failure below leaves it empty.
    frame = CapturedFrame{};
    if (device == nullptr)
        return false;
    quillon::ComRef<IDirect3DSurface9> back, copy;
    D3DSURFACE_DESC desc;
    // Only A8R8G8B8 back buffers are read. Any other format fails instead of being converted.
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put())) || FAILED(back->GetDesc(&desc)) ||
        desc.Format != D3DFMT_A8R8G8B8)
        return false;
    // The back buffer is not lockable: the device copies it to system memory.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, copy.put(),
                                                   nullptr)) ||
        FAILED(device->GetRenderTargetData(back.get(), copy.get())))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return false;
    frame.width = desc.Width;
    frame.height = desc.Height;
    frame.pixels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    // Rows are copied one at a time because the locked pitch can be wider than width times 4
    // bytes. The array keeps no padding.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&frame.pixels[static_cast<std::size_t>(y) * desc.Width],
                    static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                    static_cast<std::size_t>(desc.Width) * 4);
    copy->UnlockRect();
    return true;
}

bool WritePng(const CapturedFrame& frame, const std::string& path, std::string& error)
{
    if (frame.width == 0 || frame.height == 0) {
        error = "no frame to write";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = frame.width;
    image.height = frame.height;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint32_t p = frame.pixels[i];
        // Red, green and blue are bits 16-23, 8-15 and 0-7 of each pixel. The alpha in the top
        // byte is dropped.
        rgb[3 * i] = static_cast<png_byte>(p >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(p >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(p);
    }
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
