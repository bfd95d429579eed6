// Points the registry at an empty file of its own for one test, with helpers
// to store the values tests set up.
#pragma once

#include "platform/win32/registry.h"
#include "testing/temp_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace quillon {

// Sets QUILLON_REGISTRY to a file inside its own temporary directory for the object's lifetime,
// then restores the earlier value or removes the variable.
class ScopedRegistry {
public:
    // dir_ is declared before file_, so the directory exists when the path is built from it; the
    // constructor does not create the file.
    ScopedRegistry() : file_((dir_ / "registry.reg").string())
    {
        // The earlier value is saved before it is overwritten, so the destructor can put it back.
        if (const char* old = std::getenv("QUILLON_REGISTRY"))
            previous_ = old;
        ::setenv("QUILLON_REGISTRY", file_.c_str(), 1);
    }
    // With no earlier value the variable is removed rather than left set.
    ~ScopedRegistry()
    {
        if (previous_)
            ::setenv("QUILLON_REGISTRY", previous_->c_str(), 1);
        else
            ::unsetenv("QUILLON_REGISTRY");
    }
    // Not copyable: a copy would restore the variable and remove the directory a second time.
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

    const std::string& file() const { return file_; }
    const TempDir& dir() const { return dir_; }

    // Stores a value under HKEY_LOCAL_MACHINE\<key>; returns the registry's result.
    static LONG setValue(const char* key, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY handle = nullptr;
        // Opens the key, creating it if absent; on failure there is no handle to close, so the
        // code is returned at once.
        LONG result = RegCreateKeyA(HKEY_LOCAL_MACHINE, key, &handle);
        if (result != ERROR_SUCCESS)
            return result;
        result = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
        // The handle is closed whatever the write returned, and the write's result is the one
        // passed back.
        RegCloseKey(handle);
        return result;
    }
    static LONG setDword(const char* key, const char* name, DWORD value)
    {
        return setValue(key, name, REG_DWORD, &value, sizeof value);
    }
    static LONG setString(const char* key, const char* name, const std::string& value)
    {
        // size + 1 stores the terminating null with the characters, as REG_SZ data holds it.
        return setValue(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }

private:
    TempDir dir_;
    std::string file_;
    std::optional<std::string> previous_;
};

} // namespace quillon
