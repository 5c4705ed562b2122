// The index scan: one sequential pass over the CP932 index, AND keywords,
// hits delivered in index order. No UI; window effects reach the caller
// through ScanSink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextServices.h"

namespace k738::engine {

// Trims ASCII spaces at both ends, turns U+3000 into a space, splits at every
// single space (empty keywords kept). An empty text gives no keyword.
std::vector<std::u16string> ParseKeywords(std::u16string_view text);

enum class CaseMode { Sensitive, IgnoreCase };

struct ScanRequest {
    std::u16string indexPath;   // the local index (already a local path)
    std::u16string resultPath;  // empty: no result file is written
    std::u16string searchText;  // as typed; the engine lower-cases its copy
    CaseMode caseMode = CaseMode::IgnoreCase;
    bool hitLimits = true;      // the 1000-hit question and the 5000-hit stop
    unsigned threads = 0;       // 0: as many as the machine has
};

// Called on the calling thread, in index order.
class ScanSink {
public:
    virtual ~ScanSink() = default;
    // Both files are open; the window-side steps of the case-insensitive mode
    // (rewrite of the search box, one processing of pending events) run here.
    virtual void OnFilesOpen() {}
    // The 1000-hit question; true when the user chose to stop (OK).
    virtual bool AskAbortSearch() { return false; }
    // After OK at the question, once both files are closed.
    virtual void OnAbortConfirmed() {}
    // One hit, the line as read (decoded). May throw: the scan then fails.
    virtual void OnHit(const std::u16string& line) = 0;
    // The same hit with the line's bytes as read (no line end); the engine
    // calls this, which calls OnHit unless overridden.
    virtual void OnHitBytes(std::string_view raw, const std::u16string& line) {
        (void)raw;
        OnHit(line);
    }
};

enum class ScanEnd {
    Normal,       // end of the index reached
    HitLimit,     // the 5000-hit stop
    UserStopped,  // OK at the 1000-hit question
    Failed,       // index missing, unreadable or empty, result file not writable, sink error
};

struct ScanResult {
    ScanEnd end = ScanEnd::Failed;
    std::int64_t hitCount = 0;
    std::u16string lastHit;
    std::string error;  // what failed, for the command-line program
};

// Runs one search. Every end leaves both files closed; hits written before an
// error stay in the result file.
// Uses the fast scanner; falls back to the reference scanner when the code
// page or the case mapping does not allow byte-level matching.
ScanResult SearchIndex(const TextServices& text, const ScanRequest& request, ScanSink& sink);

// The simple scanner: one line at a time, decoded with the text services.
// Every other scanner must give exactly its results.
ScanResult SearchIndexReference(const TextServices& text, const ScanRequest& request, ScanSink& sink);

// True when SearchIndex can use the fast scanner with these text services.
bool FastScanAvailable(const TextServices& text);

}  // namespace k738::engine
