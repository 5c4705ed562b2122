// Folder layout under the executable's folder and folder creation.
#pragma once

#include <string>

#include "core/AppState.h"
#include "platform/Platform.h"

namespace k738 {

inline const std::u16string kIndexFileName = u"K738DIR.txt";
inline const std::u16string kBackupFileName = u"K738DIR.bak";
inline const std::u16string kSwapFileName = u"K738DIR.txttmp";
inline const std::u16string kResultFileName = u"K738DIR_tmp.txt";

// Sets ExeFolder, ExeName, DbFolder and TempFolder from the platform.
void SetFolders(AppState& state, const std::u16string& exeFolder, const std::u16string& exeName);

std::u16string LocalIndexPath(const AppState& state);   // DbFolder + K738DIR.txt
std::u16string BackupIndexPath(const AppState& state);  // DbFolder + K738DIR.bak
std::u16string SwapIndexPath(const AppState& state);    // DbFolder + K738DIR.txttmp
std::u16string ResultFilePath(const AppState& state);   // DbFolder + K738DIR_tmp.txt
std::u16string HistoryFilePath(const AppState& state);  // DbFolder + ExeName + .txt
std::u16string SettingsFilePath(const AppState& state); // ExeFolder + sep + K738.ini
std::u16string ServerPathFilePath(const AppState& state);  // ExeFolder + sep + K738_spath.ini

struct CreateFolderResult {
    bool existed = false;
    bool created = false;  // unchanged (false) when found or when create is false
};

// Never throws, shows nothing.
CreateFolderResult CreateFolder(FileSystem& platform, const std::u16string& path, bool create);

}  // namespace k738
