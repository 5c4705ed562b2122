// The only seam to the operating system. Logic code never touches files,
// processes, the clipboard or the code page except through this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace k738 {

// Raised by every platform operation that fails.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which directory entries FirstMatchName lets match.
enum class MatchKinds {
    OrdinaryFiles,    // files that are neither hidden nor system files
    FilesAndFolders,  // folders too; a path ending in the separator looks up the folder itself
};

// What a path names, as one look-up of the file system finds it.
enum class EntryKind {
    Missing,       // nothing of that name (or a parent is no folder)
    OrdinaryFile,  // a file that is neither hidden nor a system file
    OtherFile,     // a hidden or system file
    Folder,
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
    // the precision of the file system. progress (may be empty) receives
    // (bytes copied, total bytes). Throws on failure.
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
    // Replaces the file in one step (temporary file in the same folder, then
    // rename): a crash never leaves it empty or half written. Throws, leaving
    // the old file as it was, when it cannot be written, also when the
    // existing file is read-only.
    virtual void WriteFileReplacing(const std::u16string& path, std::string_view bytes) = 0;
    // Removes one file; throws on failure (a missing file included).
    virtual void RemoveFile(const std::u16string& path) = 0;
    // Renames a file over another in one step; throws on failure.
    virtual void ReplaceFile(const std::u16string& from, const std::u16string& to) = 0;
    virtual bool FolderExists(const std::u16string& path) = 0;
    // One look-up of path; throws when it cannot be made (an unreachable server).
    virtual EntryKind LookUpEntry(const std::u16string& path) = 0;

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
