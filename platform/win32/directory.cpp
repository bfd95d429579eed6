/*
 * Maps the current-directory calls onto chdir and std::filesystem::current_path, turning failures
 * into the last error.
 */
#include "platform/win32/directory.h"

#include "platform/win32/last_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    if (lpPathName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (::chdir(lpPathName) != 0) {
        // Only EACCES is told apart; every other chdir failure is reported as
        // ERROR_FILE_NOT_FOUND.
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::error_code error;
    std::string path = std::filesystem::current_path(error).string();
    if (error) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The buffer needs room for the zero too: for "/tmp/a" (6 characters) a buffer of 6 gets 7
    // back and nothing written, a buffer of 7 gets the path and 6.
    if (lpBuffer == nullptr || nBufferLength <= path.size())
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(lpBuffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
