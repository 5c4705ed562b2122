// New content for a file, written through a temporary of this writer's own
// beside it and renamed over the file at the end: two writers at once each
// leave a whole file, and the last one to end wins. The temporary is held
// open and locked while it is written (POSIX: flock; Windows: shared with
// nobody), so another instance's start cannot take it for a leftover.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace k738 {

class ReplacingWriter {
public:
    enum class Start { Started, NotAFile, CannotCreate };

    ReplacingWriter() = default;
    ~ReplacingWriter() { Abandon(); }
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    // Starts new content for target. Only a file is replaced: a folder, a
    // device or a pipe of that name gives NotAFile.
    Start Begin(const std::u16string& target);
    bool IsOpen() const { return file_ != nullptr; }
    // Buffered; false on a write error.
    bool Write(std::string_view bytes);
    // Puts the content in place of the file; false (the file as it was, the
    // temporary removed) when it could not be written or renamed.
    bool Commit();
    // Drops the content: the temporary is removed, the file stays as it was.
    void Abandon();

private:
    bool Rename();
    void RemoveTemporary();
    void CloseFile();

    std::FILE* file_ = nullptr;
    std::u16string target_;
    std::u16string temporary_;
#ifdef _WIN32
    void* handle_ = nullptr;  // of the temporary, owned by file_
#endif
};

}  // namespace k738
