#include "platform/Platform.h"

namespace k738 {

#ifdef _WIN32
const char16_t Platform::kSeparator = u'\\';
#else
const char16_t Platform::kSeparator = u'/';
#endif

namespace {
constexpr std::u16string_view kFileProtocolHandler = u"RunDll32.exe url.dll, FileProtocolHandler ";
constexpr std::u16string_view kNotepad = u"Notepad ";
}  // namespace

std::u16string CommandLine::Text() const {
    std::u16string line(kind == Kind::FileProtocolHandler ? kFileProtocolHandler : kNotepad);
    return line + argument;
}

CommandLine FolderWindowCommand(std::u16string path) {
    return CommandLine{CommandLine::Kind::FileProtocolHandler, std::move(path)};
}

CommandLine TextEditorCommand(std::u16string path) {
    return CommandLine{CommandLine::Kind::Notepad, std::move(path)};
}

std::u16string_view LastComponent(std::u16string_view path) {
    const auto cut = path.find_last_of(u"\\/");
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

std::u16string GetBaseName(std::u16string_view path) {
    const auto name = LastComponent(path);
    const auto dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string GetExtensionName(std::u16string_view path) {
    const auto name = LastComponent(path);
    const auto dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot + 1));
}

}  // namespace k738
