#include "search/SearchSinks.h"

#include "core/Dialogs.h"
#include "text/Utf8.h"

namespace k738 {

std::u16string VisibleHitText(std::u16string_view hit) {
    std::u16string text(hit);
    for (auto& c : text)
        if (IsControlCharacter(c)) c = u'\uFFFD';
    return text;
}

void AppendVisibleHitUtf8(std::string& out, std::u16string_view hit) {
    out += HasControlCharacter(hit) ? ToUtf8(VisibleHitText(hit)) : ToUtf8(hit);
}

std::u16string HitLimitMessage() {
    return u"検索結果が5000件を超えました。" + kCrLf + kCrLf + u"中断します。検索条件を変えて下さい。" + kCrLf +
           kCrLf + std::u16string(kNormalOperationText);
}

SearchEnd ListingSink::End(const engine::ScanResult& scan) const {
    switch (scan.end) {
        case engine::ScanEnd::Normal: return SearchEnd::Normal;
        case engine::ScanEnd::Stopped: return stoppedAs_;
        case engine::ScanEnd::Failed: break;
    }
    return SearchEnd::Failed;
}

void ListingSink::OnIndexOpen() {
    if (!resultPath_.empty()) result_.Create(resultPath_);
    OnFilesOpen();
}

engine::HitStep ListingSink::OnHit(const engine::Hit& hit) {
    if (listed_ > kAskAbortAbove && !declined_) {
        if (AskAbortSearch()) {
            result_.Close();
            // Listed once the message about the stop has been shown.
            pending_ = hit.Text();
            pendingRaw_ = hit.Raw();
            stoppedAs_ = SearchEnd::UserStopped;
            return engine::HitStep::Stop;
        }
        declined_ = true;
    }
    if (listed_ > kHitLimit) {
        result_.Close();
        stoppedAs_ = SearchEnd::HitLimit;
        return engine::HitStep::Stop;
    }
    ++listed_;
    const std::u16string_view text = hit.Text();
    List(text, hit.Raw());
    result_.WriteLine(hit.Raw());
    lastHit_ = text;
    return engine::HitStep::Continue;
}

void ListingSink::OnFinished(engine::ScanEnd end) {
    if (end == engine::ScanEnd::Failed) {
        result_.CloseQuietly();
        return;
    }
    result_.Close();
    if (end == engine::ScanEnd::Stopped && stoppedAs_ == SearchEnd::UserStopped) {
        OnAbortConfirmed();
        ++listed_;
        List(pending_, pendingRaw_);
    }
}

}  // namespace k738
