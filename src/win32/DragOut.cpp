/*
 * Turns the texts of list rows into a drag of files. DraggedPaths picks the paths worth offering,
 * and DragFilesOut puts them in a data object and runs the system's drag loop with it and a drop
 * source. During the loop the system asks the source whether to go on, while a target asks the
 * data object for CF_HDROP, built anew for each request by DropFilesMemory from DropFilesBlock. An
 * OleSession has to be alive on the thread before a drag starts.
 */
#include "win32/DragOut.h"

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <utility>

#include "win32/ComObject.h"

namespace k738::win32 {
namespace {

// The index -1 stands for the whole content, and the null device means the data depends on no
// particular one.
FORMATETC FileDropFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The paths never change after construction, and each GetData gives out a separate copy, so a
// receiver can free its block and ask again.
class FileDropData final : public ComObject<IDataObject> {
public:
    explicit FileDropData(std::vector<std::u16string> paths) : ComObject(IID_IDataObject), paths_(std::move(paths)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_POINTER;
        // This also turns away a null format, so GetData needs no check of its own for it.
        const HRESULT offered = QueryGetData(format);
        if (offered != S_OK) return offered;
        const HGLOBAL memory = DropFilesMemory(paths_);
        if (!memory) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;  // the receiver frees the memory
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }

    // CF_HDROP of the content, in global memory; any index of the content.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!format) return E_POINTER;
        if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
        if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        // tymed is a set of bits, so a request that accepts several media passes if global memory
        // is among them: HGLOBAL with ISTREAM is 1 | 4 = 5, and 5 & 1 is not zero.
        if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        if (!in || !out) return E_POINTER;
        *out = *in;
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (!formats) return E_POINTER;
        *formats = nullptr;
        // Only formats to read are listed, as SetData accepts none.
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC format = FileDropFormat();
        return SHCreateStdEnumFmtEtc(1, &format, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    const std::vector<std::u16string> paths_;
};

// The left button's release drops, Esc gives up; the system's cursors.
class FileDropSource final : public ComObject<IDropSource> {
public:
    FileDropSource() : ComObject(IID_IDropSource) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        // Esc is tested first, so it cancels even if the button is released at the same moment.
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

std::vector<std::byte> DropFilesBlock(const std::vector<std::u16string>& paths) {
    // Counts the closing null, or two when there is no path. For the single path C:\a this gives 1
    // + 4 + 1 = 6 units, 12 bytes after the 20-byte header.
    std::size_t units = paths.empty() ? 2 : 1;
    for (const std::u16string& path : paths) units += path.size() + 1;
    std::vector<std::byte> block(sizeof(DROPFILES) + units * sizeof(char16_t));
    DROPFILES header{};
    // The offset from the start of the block to the first name, which follows the header directly.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof header);
    std::byte* at = block.data() + sizeof(DROPFILES);
    for (const std::u16string& path : paths) {
        std::memcpy(at, path.data(), path.size() * sizeof(char16_t));
        at += (path.size() + 1) * sizeof(char16_t);  // the vector's zeros end the name
    }
    return block;
}

HGLOBAL DropFilesMemory(const std::vector<std::u16string>& paths) {
    const std::vector<std::byte> block = DropFilesBlock(paths);
    // Movable memory yields a handle and not an address, so it must be locked for the copy and
    // unlocked before it is handed on.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    if (!memory) return nullptr;
    void* at = GlobalLock(memory);
    if (!at) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(at, block.data(), block.size());
    GlobalUnlock(memory);
    return memory;
}

std::vector<std::u16string> DraggedPaths(const std::vector<std::u16string>& rows,
                                         const std::function<std::u16string(const std::u16string&)>& localPath) {
    std::vector<std::u16string> paths;
    // Calling an empty std::function would throw; without a mapping nothing is offered.
    if (!localPath) return paths;
    for (const std::u16string& row : rows) {
        std::u16string path = localPath(row);
        // MAX_PATH is 260 and counts the closing null, so a path of 259 units goes along and one
        // of 260 does not.
        if (!path.empty() && path.size() < MAX_PATH) paths.push_back(std::move(path));
    }
    return paths;
}

IDataObject* NewFileDropData(std::vector<std::u16string> paths) { return new FileDropData(std::move(paths)); }

DWORD DragFilesOut(const std::vector<std::u16string>& paths) {
    if (paths.empty()) return DROPEFFECT_NONE;
    IDataObject* data = NewFileDropData(paths);
    IDropSource* source = new FileDropSource;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    // Each object was created with one reference, given up here. A target may still hold the data
    // object, so it is released and not deleted.
    source->Release();
    data->Release();
    // The effect counts only after a real drop; a cancelled or failed drag reports none, whatever
    // was left in the variable.
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// SUCCEEDED also accepts S_FALSE, returned when OLE was already set up on this thread; that call
// needs its matching OleUninitialize too.
OleSession::OleSession() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}

OleSession::~OleSession() {
    // Undoes only a successful start, and must run on the thread that made the session, since OLE
    // is set up per thread.
    if (initialised_) OleUninitialize();
}

}  // namespace k738::win32
