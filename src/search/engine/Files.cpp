/*
 * Reads a file at any offset through one native handle, and writes a CR LF text file through
 * stdio. IndexFile has a Windows and a POSIX half with the same contract: Open notes size and
 * time, and ReadAt clips to that size, so later growth is not seen. ReadAt changes no member, so
 * threads can share the handle without a lock, but Open and Close must not overlap with it. Open
 * returns its failure, ReadAt throws ScanAbort, and ResultFile throws ResultFileError.
 */
#include "search/engine/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text/Utf8.h"

namespace k738::engine {

namespace detail {

#ifdef _WIN32

ScanFailure IndexFile::Open(const std::u16string& path) {
    Close();
    const std::filesystem::path native(path);
    // CreateFileW without backup semantics refuses a folder as an access error, so the path is
    // looked at first to report NotARegularFile instead of CannotOpen.
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ScanFailure::NotARegularFile;
    // Others may replace or rename the file while it is read: this handle
    // keeps reading the file it opened. Overlapped, so that workers read at
    // their own offsets at the same time.
    HANDLE h = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ScanFailure::CannotOpen;
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    // Asked again on the handle, because the path may name something else by now. GetFileType
    // keeps out pipes and consoles.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        return ScanFailure::NotARegularFile;
    }
    // The members change after the last check, so a failed Open leaves the object closed, though
    // size_ and modified_ keep the values of an earlier file.
    handle_ = h;
    size_ = size.QuadPart;
    modified_ = static_cast<long long>((static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                       info.ftLastWriteTime.dwLowDateTime);
    return ScanFailure::None;
}

bool IndexFile::IsOpen() const { return handle_ != nullptr; }

void IndexFile::Close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

std::size_t IndexFile::ReadAt(long long offset, char* out, std::size_t n) const {
    if (!handle_) throw ScanAbort{ScanFailure::ReadError};
    if (offset >= size_) return 0;
    if (static_cast<long long>(n) > size_ - offset) n = static_cast<std::size_t>(size_ - offset);
    // Each call waits on its own event: the handle is shared, and waiting on it could wake for
    // another thread's read.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) throw ScanAbort{ScanFailure::ReadError};
    std::size_t done = 0;
    bool failed = false;
    while (done < n) {
        OVERLAPPED ov{};
        // An overlapped handle has no file position, so each round passes the offset in two
        // halves: 5 GiB (0x140000000) gives Offset 0x40000000 and OffsetHigh 1.
        const auto at = static_cast<unsigned long long>(offset) + done;
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        ov.hEvent = event;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
        DWORD got = 0;
        // Finished at once or pending, the read goes on to GetOverlappedResult, which waits.
        // Leaving earlier would let the system write into ov and out after they are gone.
        if (!ReadFile(static_cast<HANDLE>(handle_), out + done, want, nullptr, &ov)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            if (error != ERROR_IO_PENDING) {
                failed = true;
                break;
            }
        }
        if (!GetOverlappedResult(static_cast<HANDLE>(handle_), &ov, &got, TRUE)) {
            if (GetLastError() != ERROR_HANDLE_EOF) failed = true;
            break;
        }
        if (got == 0) break;
        done += got;
    }
    CloseHandle(event);
    if (failed) throw ScanAbort{ScanFailure::ReadError};
    return done;
}

#else

ScanFailure IndexFile::Open(const std::u16string& path) {
    Close();
    const std::filesystem::path native(path);
    // Non-blocking: a FIFO without a writer must not hold the open.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A folder normally opens read-only without an error here; S_ISREG below then turns it away.
    if (fd < 0) return errno == EISDIR ? ScanFailure::NotARegularFile : ScanFailure::CannotOpen;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ScanFailure::CannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ScanFailure::NotARegularFile;
    }
    fd_ = fd;
    size_ = static_cast<long long>(st.st_size);
    modified_ = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return ScanFailure::None;
}

bool IndexFile::IsOpen() const { return fd_ >= 0; }

void IndexFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::size_t IndexFile::ReadAt(long long offset, char* out, std::size_t n) const {
    if (fd_ < 0) throw ScanAbort{ScanFailure::ReadError};
    if (offset >= size_) return 0;
    if (static_cast<long long>(n) > size_ - offset) n = static_cast<std::size_t>(size_ - offset);
    std::size_t done = 0;
    while (done < n) {
        // pread takes its own offset and leaves the descriptor's position alone, so parallel calls
        // do not disturb each other. It may return less than asked, hence the loop.
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + static_cast<long long>(done)));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ScanAbort{ScanFailure::ReadError};
        }
        if (got == 0) break;  // the file shrank
        done += static_cast<std::size_t>(got);
    }
    return done;
}

#endif

}  // namespace detail

void ResultFile::Create(const std::u16string& path) {
    CloseQuietly();
    name_ = PathForMessage(path);
    const std::filesystem::path native(path);
#ifdef _WIN32
    file_ = _wfopen(native.c_str(), L"wb");
#else
    file_ = std::fopen(native.c_str(), "wb");
#endif
    if (!file_) throw ResultFileError(name_ + ": cannot create the result file");
    // Must come before the first write. With 64 KiB buffered, a full disk may show up in a later
    // WriteLine or only in Close.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void ResultFile::WriteLine(std::string_view bytes) {
    if (!file_) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fwrite("\r\n", 1, 2, file_) != 2)
        throw ResultFileError(name_ + ": write error");
}

void ResultFile::Close() {
    if (!file_) return;
    const bool ok = std::fclose(file_) == 0;
    // The stream is gone even when fclose fails, so the pointer is cleared before the throw;
    // otherwise the destructor would close it twice.
    file_ = nullptr;
    if (!ok) throw ResultFileError(name_ + ": write error");
}

void ResultFile::CloseQuietly() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::string PathForMessage(std::u16string_view path) { return ToUtf8(path); }

}  // namespace k738::engine
