// The engine's own files: the index, read through one handle with
// positional reads from any thread, and the result file a search writes.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "search/engine/Scan.h"

namespace k738::engine {

namespace detail {

// Raised inside the engine; the scan ends as Failed with this failure.
struct ScanAbort {
    ScanFailure failure;
};

// Raised inside the engine for what a sink raised.
struct SinkAbort {
    std::string what;
};

// The index, opened once per search. Only a regular file is taken: a pipe
// or a device is refused at once, without waiting for a writer.
class IndexFile {
public:
    IndexFile() = default;
    ~IndexFile() { Close(); }
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    // ScanFailure::None when open.
    ScanFailure Open(const std::u16string& path);
    bool IsOpen() const;
    void Close();
    // The size when it was opened: a search reads no further.
    long long Size() const { return size_; }
    // The last-modified time when it was opened, in the system's own units.
    long long ModifiedTime() const { return modified_; }
    // Up to n bytes at offset, fewer only at Size(); from any thread.
    // Throws ScanAbort{ReadError}.
    std::size_t ReadAt(long long offset, char* out, std::size_t n) const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    long long size_ = 0;
    long long modified_ = 0;
};

}  // namespace detail

// Raised by ResultFile; the text names the file.
class ResultFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text file written one line at a time, CR LF after each line.
class ResultFile {
public:
    ResultFile() = default;
    ~ResultFile() { CloseQuietly(); }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Creates the file, or empties it. Throws ResultFileError.
    void Create(const std::u16string& path);
    bool IsOpen() const { return file_ != nullptr; }
    // Throws ResultFileError on a write error.
    void WriteLine(std::string_view bytes);
    // Throws ResultFileError when the last data could not be written.
    void Close();
    void CloseQuietly();

private:
    std::FILE* file_ = nullptr;
    std::string name_;  // for messages
};

// UTF-8 of a UTF-16 path, for messages.
std::string PathForMessage(std::u16string_view path);

}  // namespace k738::engine
