// Pieces shared by the reference scanner and the fast scanner: the files and
// the hit sequence (question, stop, count, list, result line, last hit).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine/Scan.h"

namespace k738::engine::detail {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// A file opened with a UTF-16 path; closes itself.
class File {
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // mode "rb" or "wb"; false when the file cannot be opened.
    bool Open(const std::u16string& path, const char* mode);
    bool IsOpen() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }
    // False when the last buffered data could not be written.
    bool Close();
    // Size in bytes, or -1.
    long long Size();
    bool Seek(long long offset);

private:
    std::FILE* file_ = nullptr;
};

// Reads a file in fixed blocks and hands out its lines: a line ends at CR or
// CR LF; a lone LF stays in the line; the last line may lack its end. Memory
// is the block plus the longest line that crosses a block border.
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file) {}
    // False at the end of the file; throws ScanError on a read error.
    bool Next(std::string_view& line);

private:
    bool Fill();
    static constexpr std::size_t kBlockSize = 1 << 20;
    std::FILE* file_;
    std::unique_ptr<char[]> block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    bool skipLF_ = false;  // the previous block ended with CR
    std::string carry_;    // the start of a line that crosses a block border
};

// True when every keyword occurs in compared (the line as compared).
inline bool AllKeywordsOccur(std::u16string_view compared, const std::vector<std::u16string>& keywords) {
    for (const std::u16string& keyword : keywords)
        if (compared.find(keyword) == std::u16string_view::npos) return false;
    return true;
}

struct ScanError {
    std::string what;
};

// The result file: buffered, CR LF after every line.
class ResultWriter {
public:
    // Throws ScanError when the file cannot be created.
    void Open(const std::u16string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // Throws ScanError on a write error.
    void WriteLine(std::string_view bytes);
    // Throws ScanError when the last data could not be written.
    void Close();
    // Closes and ignores errors.
    void CloseQuietly() { file_.Close(); }

private:
    File file_;
    std::string path_;
};

// What to do after a matching line.
enum class HitStep { Continue, End };

// The hit sequence for one matching line, identical for every scanner.
class HitSequence {
public:
    HitSequence(const ScanRequest& request, ScanSink& sink, ResultWriter& result, File& index)
        : request_(request), sink_(sink), result_(result), index_(index) {}

    // raw: the line's bytes as read; text: the line decoded. On End, result()
    // holds the outcome and both files are closed.
    HitStep OnMatch(std::string_view raw, const std::u16string& text);
    ScanResult& result() { return out_; }

private:
    const ScanRequest& request_;
    ScanSink& sink_;
    ResultWriter& result_;
    File& index_;
    bool declined_ = false;
    ScanResult out_;
};

std::string PathForMessage(const std::u16string& path);

}  // namespace k738::engine::detail
