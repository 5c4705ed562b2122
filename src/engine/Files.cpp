#include "engine/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "text/Utf8.h"

namespace k738::engine {

namespace detail {

ScanFailure IndexFile::Open(const std::u16string& path) {
    switch (file_.Open(path)) {
    case ReadOnlyOpen::Opened: return ScanFailure::None;
    case ReadOnlyOpen::NotARegularFile: return ScanFailure::NotARegularFile;
    case ReadOnlyOpen::CannotOpen: break;
    }
    return ScanFailure::CannotOpen;
}

std::size_t IndexFile::ReadAt(long long offset, char* out, std::size_t n) const {
    if (!file_.IsOpen()) throw ScanAbort{ScanFailure::ReadError};
    try {
        return file_.ReadAt(offset, out, n);
    } catch (const ReadFailed&) {
        throw ScanAbort{ScanFailure::ReadError};
    }
}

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
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void ResultFile::WriteLine(std::string_view bytes) {
    if (!file_) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fwrite("\r\n", 1, 2, file_) != 2)
        throw ResultFileError(name_ + ": write error");
}

void ResultFile::Write(std::string_view bytes) {
    if (file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        throw ResultFileError(name_ + ": write error");
}

void ResultFile::EndLine() { Write("\r\n"); }

void ResultFile::Close() {
    if (!file_) return;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) throw ResultFileError(name_ + ": write error");
}

void ResultFile::CloseQuietly() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::string PathForMessage(std::u16string_view path) { return ToUtf8(path); }

}  // namespace k738::engine
