// What a search of the main window does with each hit: the 1000-hit
// question, the 5000-hit stop, the list, the result file. The engine only
// pushes hits; these sinks decide when the search stops.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Files.h"
#include "engine/Scan.h"

namespace k738 {

// Past this many listed hits a matching line raises the question; the
// question's text quotes it.
inline constexpr std::int64_t kAskAbortAbove = 1000;
inline constexpr std::u16string_view kAskAbortText = u"検索結果が1000件を超えました。中断しますか？";
// Past this many listed hits a matching line stops the search; the stop
// message quotes it.
inline constexpr std::int64_t kHitLimit = 5000;
std::u16string HitLimitMessage();
inline constexpr std::u16string_view kNormalOperationText =
    u"現在表示されている検索結果はファイルを開く等の通常操作が出来ます。";

// A row of the hit list shows at most this many characters of a line: a
// longer line is cut, its last shown character being the mark.
inline constexpr std::size_t kListRowLength = 32768;
inline constexpr char16_t kCutMark = u'\u2026';
// The line as a row of the hit list; a row is its own row.
std::u16string ListRowText(std::u16string_view line);
// The same, decoding no more of the hit than the row shows.
std::u16string ListRowText(const engine::Hit& hit);

// The text that shows a hit, in the list and in the command-line program's
// output: each control character (a line end, an escape, …) as U+FFFD, so
// that an index line is always one row or one line and never acts on the
// terminal or the list. Text without one comes back as it is.
std::u16string VisibleHitText(std::u16string_view hit);
// The same in UTF-8, appended to out.
void AppendVisibleHitUtf8(std::string& out, std::u16string_view hit);

// The end of a window search as the user sees it.
enum class SearchEnd {
    Normal,       // end of the index reached
    HitLimit,     // the 5000-hit stop
    UserStopped,  // OK at the 1000-hit question
    Failed,       // index missing, unreadable or empty, result file not writable, window error
};

// Lists every hit and writes it to the result file, with the question and
// the stop. The window side comes from the virtual hooks.
class ListingSink : public engine::ScanSink {
public:
    // resultPath empty: no result file.
    explicit ListingSink(std::u16string resultPath) : resultPath_(std::move(resultPath)) {}

    SearchEnd End(const engine::ScanResult& scan) const;
    std::int64_t Listed() const { return listed_; }
    // The row of the last listed hit.
    const std::u16string& LastHit() const { return lastHit_; }

    void OnIndexOpen() final;
    engine::HitStep OnHit(const engine::Hit& hit) final;
    void OnFinished(engine::ScanEnd end) final;

protected:
    // Both files are open, before the first line is read.
    virtual void OnFilesOpen() {}
    // The 1000-hit question; true when the user chose to stop (OK).
    virtual bool AskAbortSearch() { return false; }
    // After OK at the question, once both files are closed.
    virtual void OnAbortConfirmed() {}
    // One listed hit: its row of the list (ListRowText).
    virtual void List(std::u16string_view row) = 0;

private:
    std::u16string resultPath_;
    engine::ResultFile result_;
    std::int64_t listed_ = 0;
    bool declined_ = false;
    SearchEnd stoppedAs_ = SearchEnd::Normal;
    std::u16string lastHit_;
    std::u16string pending_;  // the row of the hit that raised the question, after OK
};

}  // namespace k738
