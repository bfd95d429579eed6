// Replacing a file whole: the bytes go to a new file beside it, which is
// renamed into place once written and synced, so readers never see half a
// file and a failure leaves the old one as it was.
#pragma once

#include <cstddef>
#include <string>

namespace quillon::win32 {

// False when anything fails (the temporary is removed then). The new file
// gets mode as a new file does, under the process's file creation mask,
// which is never changed here: saves may run on several threads.
bool replaceWholeFile(const std::string& path, const void* bytes, std::size_t size, unsigned mode);

} // namespace quillon::win32
