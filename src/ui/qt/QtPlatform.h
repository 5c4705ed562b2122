// The system platform with the clipboard of the window system: the text a
// search puts on the clipboard goes through Qt, which owns the clipboard
// connection of the program's windows.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace k738::qt {

// A wrapper around another Platform: SetClipboardText is answered here, and every other override
// passes its arguments to system_ and hands back the result unchanged. The forwards catch nothing,
// so an exception thrown by the wrapped platform reaches the caller as it is.
class QtClipboardPlatform : public Platform {
public:
    // Takes over the wrapped platform, which must not be null: the forwards dereference system_
    // without a check.
    explicit QtClipboardPlatform(std::unique_ptr<Platform> system);

    // Never reaches system_, so the wrapped platform's own way to the clipboard is not used
    // through this object.
    void SetClipboardText(const std::u16string& text) override;

    // The text conversions work by the wrapped platform's rules, so text comes out the same with
    // or without this wrapper.
    std::u16string FromAnsi(std::string_view bytes) const override { return system_->FromAnsi(bytes); }
    std::string ToAnsi(std::u16string_view text) const override { return system_->ToAnsi(text); }
    bool IsAnsiLeadByte(unsigned char byte) const override { return system_->IsAnsiLeadByte(byte); }
    std::u16string ToLower(std::u16string_view text) const override { return system_->ToLower(text); }
    std::u16string ToUpper(std::u16string_view text) const override { return system_->ToUpper(text); }
    std::u16string ToHalfWidth(std::u16string_view text) const override { return system_->ToHalfWidth(text); }
    std::u16string ToFullWidth(std::u16string_view text) const override { return system_->ToFullWidth(text); }

    using Platform::CopyFileOver;
    void RunCommandLine(const CommandLine& command) override { system_->RunCommandLine(command); }
    std::u16string FirstMatchName(const std::u16string& path, MatchKinds kinds) override {
        return system_->FirstMatchName(path, kinds);
    }
    // An override of one CopyFileOver would hide the base's other overloads from callers that hold
    // this class; the using declaration above keeps them visible. The progress callback is handed
    // on by reference and not called here.
    void CopyFileOver(const std::u16string& source, const std::u16string& target,
                      const CopyProgress& progress) override {
        system_->CopyFileOver(source, target, progress);
    }
    void DeleteFilesMatching(const std::u16string& path) override { system_->DeleteFilesMatching(path); }
    std::u16string EnvironmentValue(const std::u16string& name) override { return system_->EnvironmentValue(name); }
    // The number is passed back without being judged, so its meaning is the one the wrapped
    // platform gives it.
    std::intptr_t ShellOpen(const std::u16string& file, const std::u16string& directory) override {
        return system_->ShellOpen(file, directory);
    }
    int CreateDirectoryTree(const std::u16string& path) override { return system_->CreateDirectoryTree(path); }
    bool FileExists(const std::u16string& path) override { return system_->FileExists(path); }
    std::u16string DateLastModifiedText(const std::u16string& path) override {
        return system_->DateLastModifiedText(path);
    }
    void DeleteAllFilesIn(const std::u16string& folder) override { system_->DeleteAllFilesIn(folder); }
    std::string ReadFileBytes(const std::u16string& path) override { return system_->ReadFileBytes(path); }
    void WriteFileReplacing(const std::u16string& path, std::string_view bytes) override {
        system_->WriteFileReplacing(path, bytes);
    }
    void RemoveFile(const std::u16string& path) override { system_->RemoveFile(path); }
    void RemoveLeftoverOf(const std::u16string& target) override { system_->RemoveLeftoverOf(target); }
    // The lock comes from the wrapped platform and belongs to the caller; the wrapper keeps no
    // hold on it.
    std::unique_ptr<FolderLock> LockFolder(const std::u16string& folder, int waitMilliseconds) override {
        return system_->LockFolder(folder, waitMilliseconds);
    }
    void MakeWritable(const std::u16string& path) override { system_->MakeWritable(path); }
    void ReplaceFile(const std::u16string& from, const std::u16string& to) override { system_->ReplaceFile(from, to); }
    bool FolderExists(const std::u16string& path) override { return system_->FolderExists(path); }
    std::u16string ExecutableFolder() override { return system_->ExecutableFolder(); }
    std::u16string ExecutableName() override { return system_->ExecutableName(); }
    LocalClock Now() override { return system_->Now(); }
    std::u16string LocalPath(const std::u16string& path) override { return system_->LocalPath(path); }

private:
    // Sole owner of the wrapped platform, which is destroyed together with the wrapper.
    std::unique_ptr<Platform> system_;
};

}  // namespace k738::qt
