// The Windows clipboard, and the last guard before the shell and RunDll32.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/SystemPlatform.h"
#include "platform/win32/Win32Clipboard.h"
#include "support/Fakes.h"

namespace k738 {
namespace {

std::u16string ClipboardText() {
    std::u16string text;
    // With a display, Wine's clipboard manager may hold the clipboard a moment.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !(opened = OpenClipboard(nullptr)); ++attempt) Sleep(20);
    if (!opened) return u"(clipboard busy)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const char16_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(Win32ClipboardTest, PlainTextReplacesTheClipboard) {
    Win32Clipboard clipboard;
    clipboard.SetClipboardText(u"最初");
    clipboard.SetClipboardText(u"資料　ﾌｧｲﾙ abc");
    EXPECT_EQ(test::Utf8(ClipboardText()), "資料　ﾌｧｲﾙ abc");
    clipboard.SetClipboardText(u"");
    EXPECT_EQ(ClipboardText(), u"");
}

// Whatever the logic lets through, RunDll32, Notepad and the shell get a
// drive or UNC path (the shell a web address too), never an address for
// RunDll32, an option or a relative path.
TEST(Win32ProgramsTest, OnlyDriveAndUncPathsReachTheShellAndRunDll32) {
    const auto platform = CreateSystemPlatform();
    const std::u16string arguments[] = {u"http://example.invalid/", u"file:///C:/Windows/win.ini", u"-x/", u"/p",
                                        u"relative\\dir\\", u"", u"\\\\.\\pipe\\x", u"C:\\a\nb.txt"};
    for (const auto& argument : arguments) {
        SCOPED_TRACE(test::Utf8(argument));
        EXPECT_THROW(platform->RunCommandLine(FolderWindowCommand(argument)), PlatformError);
        EXPECT_THROW(platform->RunCommandLine(TextEditorCommand(argument)), PlatformError);
        if (argument != u"http://example.invalid/")
            EXPECT_EQ(platform->ShellOpen(argument, u""), ShellOpening::Failed);
    }
}

}  // namespace
}  // namespace k738

#endif  // _WIN32
