/*
 * Maps a result code to its symbolic name and a one-line meaning by searching a fixed table. A
 * code not in the table gets a generic pair, chosen by whether the code counts as success. Every
 * text returned is a string literal, so it lives for the whole program and the caller frees
 * nothing.
 */
#include <d3dx/result_text.h>

namespace {

// One row of the table: the code, and the name and meaning handed back for it.
struct NamedResult {
    HRESULT code;
    QuillonResultText text;
};

// clang-format off
constexpr NamedResult kNamedResults[] = {
    {S_OK,                      {"S_OK", "the call succeeded"}},
    {S_FALSE,                   {"S_FALSE", "the call succeeded and had nothing to do, or answers no"}},
    {E_NOTIMPL,                 {"E_NOTIMPL", "the operation is not implemented"}},
    {E_NOINTERFACE,             {"E_NOINTERFACE", "the object does not have the interface asked for"}},
    {E_POINTER,                 {"E_POINTER", "a pointer the call needs is null"}},
    {E_FAIL,                    {"E_FAIL", "the call failed; QUILLON_TRACE=1 prints why"}},
    {E_OUTOFMEMORY,             {"E_OUTOFMEMORY", "memory for the call's work or result could not be allocated"}},
    {E_INVALIDARG,              {"E_INVALIDARG", "an argument is out of range"}},
    {D3DERR_WRONGTEXTUREFORMAT, {"D3DERR_WRONGTEXTUREFORMAT", "the device cannot use the texture's format here"}},
    {D3DERR_OUTOFVIDEOMEMORY,   {"D3DERR_OUTOFVIDEOMEMORY", "the device has no memory left for the resource"}},
    {D3DERR_DEVICENOTRESET,     {"D3DERR_DEVICENOTRESET", "the device was lost and can be reset now"}},
    {D3DERR_WASSTILLDRAWING,    {"D3DERR_WASSTILLDRAWING", "the resource is still in use by earlier drawing; try again"}},
    {D3DERR_DEVICELOST,         {"D3DERR_DEVICELOST", "the device is lost and cannot be reset yet"}},
    {D3DERR_NOTAVAILABLE,       {"D3DERR_NOTAVAILABLE", "the device does not offer the format, type or feature asked for"}},
    {D3DERR_INVALIDCALL,        {"D3DERR_INVALIDCALL", "the call's arguments are invalid or the object cannot do it now; QUILLON_TRACE=1 prints why"}},
    {D3DXERR_INVALIDDATA,       {"D3DXERR_INVALIDDATA", "the data is not in a format the library reads, or is damaged"}},
};
// clang-format on

} // namespace

QuillonResultText QuillonDescribeResult(HRESULT result)
{
    // A linear search of sixteen rows; the first row whose code matches wins.
    for (const NamedResult& named : kNamedResults)
        if (named.code == result)
            return named.text;
    // SUCCEEDED holds for any code that is not negative, so 2 falls here, while 0x80000000 goes on
    // to the failure pair.
    if (SUCCEEDED(result))
        return {"unknown success code", "a success the library does not return"};
    return {"unknown failure code", "a failure the library does not return"};
}
