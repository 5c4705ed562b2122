#include "search/engine/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/PathText.h"
#include "platform/Temporaries.h"
#include "text/Utf8.h"

namespace k738::engine {

namespace detail {

#ifdef _WIN32

ScanFailure IndexFile::Open(const std::u16string& path) {
    Close();
    const std::filesystem::path native(path);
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
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        return ScanFailure::NotARegularFile;
    }
    handle_ = h;
    size_ = size.QuadPart;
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
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) throw ScanAbort{ScanFailure::ReadError};
    std::size_t done = 0;
    bool failed = false;
    while (done < n) {
        OVERLAPPED ov{};
        const auto at = static_cast<unsigned long long>(offset) + done;
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        ov.hEvent = event;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
        DWORD got = 0;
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

namespace {

// A key no other writer uses: this process, a count, the clock.
std::uint64_t WriterKey(unsigned attempt) {
    static std::atomic<std::uint64_t> count{0};
#ifdef _WIN32
    const std::uint64_t process = GetCurrentProcessId();
#else
    const std::uint64_t process = static_cast<std::uint64_t>(::getpid());
#endif
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (process << 40) ^ (++count << 20) ^ (now & 0xFFFFF) ^ attempt;
}

std::u16string FolderPart(const std::u16string& path) {
    return path.substr(0, path.size() - LastComponent(path).size());
}

}  // namespace

void ResultFile::Create(const std::u16string& path) {
    CloseQuietly();
    name_ = PathForMessage(path);
    path_ = path;
    // Only a file is replaced: a folder, a device or a pipe of that name stays.
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(std::filesystem::path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw ResultFileError(name_ + ": not a file");
#else
    struct stat st;
    if (::lstat(std::filesystem::path(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        throw ResultFileError(name_ + ": not a file");
#endif
    for (unsigned attempt = 0; attempt < 16 && !file_; ++attempt) {
        temp_ = FolderPart(path) + TemporaryName(WriterKey(attempt));
        const std::filesystem::path native(temp_);
#ifdef _WIN32
        // Shared with nobody while it is written: another instance's start
        // cannot take it for a leftover.
        HANDLE h = CreateFileW(native.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            break;
        }
        const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            break;
        }
        file_ = _fdopen(fd, "wb");
        if (!file_) {
            _close(fd);
            break;
        }
        handle_ = h;
#else
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // Locked while it is written: another instance's start cannot take
        // it for a leftover (a file system without locks goes unlocked).
        ::flock(fd, LOCK_EX | LOCK_NB);
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            ::unlink(native.c_str());
            break;
        }
#endif
    }
    if (!file_) throw ResultFileError(name_ + ": cannot create the result file");
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void ResultFile::WriteLine(std::string_view bytes) {
    if (!file_) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fwrite("\r\n", 1, 2, file_) != 2)
        throw ResultFileError(name_ + ": write error");
}

// Renames the temporary over the file while this writer still holds it.
bool ResultFile::Commit() {
    if (std::fflush(file_) != 0 || std::ferror(file_)) return false;
#ifdef _WIN32
    const std::size_t nameBytes = path_.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t), 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, path_.c_str(), nameBytes);
    if (!SetFileInformationByHandle(static_cast<HANDLE>(handle_), FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())))
        return false;
#else
    if (::rename(std::filesystem::path(temp_).c_str(), std::filesystem::path(path_).c_str()) != 0) return false;
#endif
    temp_.clear();
    return true;
}

void ResultFile::Discard() {
    if (temp_.empty()) return;
#ifdef _WIN32
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(static_cast<HANDLE>(handle_), FileDispositionInfo, &dispose, sizeof dispose);
#else
    ::unlink(std::filesystem::path(temp_).c_str());
#endif
    temp_.clear();
}

void ResultFile::Close() {
    if (!file_) return;
    const bool committed = Commit();
    if (!committed) Discard();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!committed || !closed) throw ResultFileError(name_ + ": write error");
}

void ResultFile::CloseQuietly() {
    if (!file_) return;
    if (!Commit()) Discard();
    std::fclose(file_);
    file_ = nullptr;
}

std::string PathForMessage(std::u16string_view path) { return ToUtf8(path); }

}  // namespace k738::engine
