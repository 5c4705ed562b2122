// Hits dragged out of the window as files: the system's drag and drop with
// CF_HDROP (a DROPFILES block of wide names in global memory), copy only.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace k738::win32 {

// A DROPFILES header (wide names, no point) followed by each path and its
// null, and one more null: the block always ends in two nulls, also when
// there is no path.
std::vector<std::byte> DropFilesBlock(const std::vector<std::u16string>& paths);

// The block in movable global memory, as CF_HDROP is handed on; nullptr
// when there is no memory.
HGLOBAL DropFilesMemory(const std::vector<std::u16string>& paths);

// The paths a drag offers for the rows' texts: each row mapped by localPath;
// a row that maps to nothing, and a path of MAX_PATH or more units (which
// the shell takes in no form, and a drop target may cut short), stay behind.
std::vector<std::u16string> DraggedPaths(const std::vector<std::u16string>& rows,
                                         const std::function<std::u16string(const std::u16string&)>& localPath);

// A data object that gives the paths as CF_HDROP in global memory and
// nothing else; its one reference belongs to the caller.
IDataObject* NewFileDropData(std::vector<std::u16string> paths);

// Drags the files until they are dropped or the drag is given up (Esc, or
// no target); the effect the target chose, DROPEFFECT_NONE for none. Runs
// the system's modal drag loop on this thread, which OLE must be set up on.
DWORD DragFilesOut(const std::vector<std::u16string>& paths);

// OLE on the calling thread while the session lives.
class OleSession {
public:
    OleSession();
    ~OleSession();
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    bool initialised_ = false;
};

}  // namespace k738::win32
