#include "core/Folders.h"

namespace k738 {

namespace {
const std::u16string kSep(1, Platform::kSeparator);
}

void SetFolders(AppState& state, const std::u16string& exeFolder, const std::u16string& exeName) {
    state.ExeFolder = exeFolder;
    state.ExeName = exeName;
    state.DbFolder = exeFolder + kSep + u"K738file" + kSep;
    state.TempFolder = exeFolder + kSep + u"K738file" + kSep + u"file" + kSep;
}

std::u16string LocalIndexPath(const AppState& state) { return state.DbFolder + kIndexFileName; }
std::u16string BackupIndexPath(const AppState& state) { return state.DbFolder + kBackupFileName; }
std::u16string SwapIndexPath(const AppState& state) { return state.DbFolder + kSwapFileName; }
std::u16string ResultFilePath(const AppState& state) { return state.DbFolder + kResultFileName; }
std::u16string HistoryFilePath(const AppState& state) { return state.DbFolder + state.ExeName + u".txt"; }
std::u16string SettingsFilePath(const AppState& state) { return state.ExeFolder + kSep + u"K738.ini"; }
std::u16string ServerPathFilePath(const AppState& state) {
    return state.ExeFolder + kSep + u"K738_spath.ini";
}

CreateFolderResult CreateFolder(FileSystem& platform, const std::u16string& path, bool create) {
    CreateFolderResult result;
    try {
        result.existed = !platform.FirstMatchName(path, MatchKinds::FilesAndFolders).empty();
    } catch (...) {
        result.existed = false;
    }
    if (result.existed || !create) return result;
    try {
        result.created = platform.CreateDirectoryTree(path) == 0;
    } catch (...) {
        result.created = false;
    }
    return result;
}

}  // namespace k738
