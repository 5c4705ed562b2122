// The only seam to the operating system. Logic code never touches files,
// processes, the clipboard or the code page except through this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace k738 {

// Why a file operation failed, as far as the callers tell the cases apart.
enum class FileFault {
    Other,
    NotFound,      // no such file or folder
    AccessDenied,  // no permission (a folder that allows no new file, for one)
    ReadOnly,      // a read-only file, or a read-only file system
    InUse,         // another program holds the file
    Unreachable,   // the server or share cannot be reached (or is not mounted)
    DiskFull,
    Changed,       // the source changed while it was copied
};

// Raised by every platform operation that fails.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& what, FileFault fault = FileFault::Other)
        : std::runtime_error(what), fault_(fault) {}
    FileFault fault() const { return fault_; }

private:
    FileFault fault_;
};

// Held while a multi-step change of a folder's files runs; released when destroyed.
class FolderLock {
public:
    virtual ~FolderLock() = default;
};

// Which directory entries FirstMatchName lets match.
enum class MatchKinds {
    OrdinaryFiles,    // files that are neither hidden nor system files
    FilesAndFolders,  // folders too; a path ending in the separator looks up the folder itself
};

// A command line the program starts. On Windows Text() is the exact line
// handed to CreateProcessW; elsewhere the same effect is produced with an
// argument vector (never a shell).
struct CommandLine {
    enum class Kind {
        FileProtocolHandler,  // "RunDll32.exe url.dll, FileProtocolHandler " + argument
        Notepad,              // "Notepad " + argument
    };
    Kind kind;
    std::u16string argument;
    std::u16string Text() const;
};

CommandLine FolderWindowCommand(std::u16string path);  // FileProtocolHandler
CommandLine TextEditorCommand(std::u16string path);    // Notepad

// Local date and time as the runtime clock gives it.
struct LocalClock {
    int year = 0, month = 0, day = 0;
    float secondsSinceMidnight = 0.0f;  // single precision, as the runtime's Timer
};

// Text services: the ANSI code page and the locale's case and width mapping.
class TextServices {
public:
    virtual ~TextServices() = default;
    // Bytes in the ANSI code page to UTF-16; invalid bytes become U+FFFD.
    virtual std::u16string FromAnsi(std::string_view bytes) const = 0;
    // UTF-16 to the ANSI code page; unmappable characters become '?'.
    virtual std::string ToAnsi(std::u16string_view text) const = 0;
    // True when the byte starts a double-byte character of the ANSI code page.
    virtual bool IsAnsiLeadByte(unsigned char byte) const = 0;
    // Simple (one unit for one unit) case mapping of every letter that has a
    // counterpart; the result has the length of the input.
    virtual std::u16string ToLower(std::u16string_view text) const = 0;
    virtual std::u16string ToUpper(std::u16string_view text) const = 0;
    // Width mapping of the Japanese locale (katakana with voiced marks included).
    virtual std::u16string ToHalfWidth(std::u16string_view text) const = 0;
    virtual std::u16string ToFullWidth(std::u16string_view text) const = 0;
};

class Platform : public TextServices {
public:
    // Folder texts end with this; path rules accept '\' and '/' alike.
    static const char16_t kSeparator;

    // --- runtime services -------------------------------------------------
    // Starts the program and returns at once; throws when it cannot start.
    virtual void RunCommandLine(const CommandLine& command) = 0;
    // Name of the first entry matching path, or empty; may throw for a
    // malformed or unreachable path.
    virtual std::u16string FirstMatchName(const std::u16string& path, MatchKinds kinds) = 0;
    // Copies source over target, keeping the source's last-modified time to
    // the precision of the file system. The copy is an ordinary writable file
    // of the user whatever the source's permissions, and a read-only target
    // is replaced too. It is written beside the target under one fixed
    // temporary name, flushed to disk, then renamed over the target, so the
    // target is at every instant the old file or the whole copy. progress
    // (may be empty) receives (bytes copied, total bytes). Throws on failure.
    using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    virtual void CopyFileOver(const std::u16string& source, const std::u16string& target,
                              const CopyProgress& progress) = 0;
    void CopyFileOver(const std::u16string& source, const std::u16string& target) {
        CopyFileOver(source, target, CopyProgress{});
    }
    virtual void DeleteFilesMatching(const std::u16string& path) = 0;
    virtual std::u16string EnvironmentValue(const std::u16string& name) = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;

    // --- shell --------------------------------------------------------------
    // ShellExecute "open" of file (a path or an address) with the given
    // working directory (empty: none). Returns the shell's code (> 32: done).
    virtual std::intptr_t ShellOpen(const std::u16string& file, const std::u16string& directory) = 0;
    // SHCreateDirectoryEx: 0 when created, 80 or 183 when it was there,
    // anything else on failure. Creates missing parents.
    virtual int CreateDirectoryTree(const std::u16string& path) = 0;

    // --- FileSystemObject members ---------------------------------------------
    virtual bool FileExists(const std::u16string& path) = 0;  // hidden files count
    // Last-modified time in the user's general date form; equal times to the
    // second give equal texts. Throws when the file is missing or unreachable.
    virtual std::u16string DateLastModifiedText(const std::u16string& path) = 0;
    // DeleteFile(folder + "*.*", force): every file directly in the folder,
    // read-only ones included; no match is success. Throws on failure.
    virtual void DeleteAllFilesIn(const std::u16string& folder) = 0;

    // --- whole files (the program's own small text files and its index copy) --
    // Throws when the file cannot be read.
    virtual std::string ReadFileBytes(const std::u16string& path) = 0;
    // Replaces the file in one step (the fixed temporary beside it, flushed,
    // then renamed): a crash never leaves it empty or half written. In a
    // folder that allows writing the existing file but no new one, the file
    // is written in place instead. Throws, leaving the old file as it was,
    // when it cannot be written, also when the existing file is read-only.
    virtual void WriteFileReplacing(const std::u16string& path, std::string_view bytes) = 0;
    // Removes the temporary that a killed copy or write to target left
    // beside it; one that another process is writing now stays.
    virtual void RemoveLeftoverOf(const std::u16string& target) = 0;
    // Takes the lock of a folder's multi-step changes, waiting at most
    // waitMilliseconds for another process to release it; null when it
    // still holds it. Throws when the folder cannot be locked at all.
    virtual std::unique_ptr<FolderLock> LockFolder(const std::u16string& folder, int waitMilliseconds) = 0;
    // Gives an existing file the user's write permission (no error when missing).
    virtual void MakeWritable(const std::u16string& path) = 0;
    // Removes one file; throws on failure (a missing file included).
    virtual void RemoveFile(const std::u16string& path) = 0;
    // Renames a file over another in one step; throws on failure.
    virtual void ReplaceFile(const std::u16string& from, const std::u16string& to) = 0;
    virtual bool FolderExists(const std::u16string& path) = 0;

    // --- process --------------------------------------------------------------
    virtual std::u16string ExecutableFolder() = 0;  // no trailing separator
    virtual std::u16string ExecutableName() = 0;    // file name without extension
    virtual LocalClock Now() = 0;

    // Maps a path of the index (a UNC path on POSIX) to one the OS can open.
    virtual std::u16string LocalPath(const std::u16string& path) = 0;
};

// FileSystemObject path rules on texts (both separators accepted).
std::u16string GetBaseName(std::u16string_view path);
std::u16string GetExtensionName(std::u16string_view path);
// Text after the last separator ('\' or '/'); the whole text when there is none.
std::u16string_view LastComponent(std::u16string_view path);

}  // namespace k738
