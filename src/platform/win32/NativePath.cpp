/*
 * Reads the process's current folder and hands it to FileCallPath together with the path.
 */
#include "platform/win32/NativePath.h"

#include <windows.h>

#include <vector>

#include "platform/LongPath.h"

namespace k738 {

std::u16string FileCallPathHere(const std::u16string& path) {
    wchar_t buffer[MAX_PATH + 1];
    std::u16string current;
    const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    if (n > 0 && n <= MAX_PATH) {
        current.assign(reinterpret_cast<const char16_t*>(buffer), n);
    } else if (n > MAX_PATH) {
        // When the buffer is too small, n is the size needed with the null; if the folder has
        // changed to a longer one since, current stays empty.
        std::vector<wchar_t> big(n + 1);
        const DWORD m = GetCurrentDirectoryW(n + 1, big.data());
        if (m > 0 && m <= n) current.assign(reinterpret_cast<const char16_t*>(big.data()), m);
    }
    return FileCallPath(path, current);
}

}  // namespace k738
