// k738-search: the index scan from the command line.
//   k738-search [--index FILE] [--case-sensitive] [--count] [--raw] [--threads N] [--] SEARCH TEXT...
// --reference runs the simple line-by-line scanner (for comparisons).
// Exit status: 0 found, 1 nothing found, 2 error (one line on stderr).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "platform/SystemPlatform.h"
#include "search/engine/Scan.h"

namespace {

using k738::engine::ScanEnd;

#ifndef _WIN32
std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        std::size_t n;
        if (b < 0x80) { c = b; n = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
        else { out += u'\uFFFD'; ++i; continue; }
        if (i + n > s.size()) { out += u'\uFFFD'; break; }
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (t & 0x3F);
        }
        if (!ok) { out += u'\uFFFD'; ++i; continue; }
        i += n;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}
#endif

void AppendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) { out += static_cast<char>(c); continue; }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Hits to standard output through one large buffer.
class PrintSink : public k738::engine::ScanSink {
public:
    PrintSink(bool countOnly, bool raw) : countOnly_(countOnly), raw_(raw) { buffer_.reserve(kFlushAt + 4096); }
    ~PrintSink() override { Flush(); }

    void OnHit(const std::u16string& line) override { OnHitBytes({}, line); }
    void OnHitBytes(std::string_view raw, const std::u16string& line) override {
        if (countOnly_) return;
        if (raw_) {
            buffer_.append(raw);
            buffer_ += "\r\n";
        } else {
            AppendUtf8(buffer_, line);
            buffer_ += '\n';
        }
        if (buffer_.size() >= kFlushAt) Flush();
    }
    bool Flush() {
        bool ok = buffer_.empty() || std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) == buffer_.size();
        buffer_.clear();
        return ok && std::fflush(stdout) == 0;
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    bool countOnly_, raw_;
    std::string buffer_;
};

int Usage() {
    std::fputs("usage: k738-search [--index FILE] [--case-sensitive] [--count] [--raw] [--threads N] [--] SEARCH TEXT...\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        auto platform = k738::CreateSystemPlatform();
        auto argText = [&](const char* arg) {
#ifdef _WIN32
            return platform->FromAnsi(arg);
#else
            return FromUtf8(arg);
#endif
        };
        k738::engine::ScanRequest request;
        request.hitLimits = false;
        bool countOnly = false, raw = false, haveIndex = false, reference = false;
        std::u16string searchText;
        bool firstWord = true, optionsDone = false;
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            if (!optionsDone && arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
                if (arg == "--") {
                    optionsDone = true;
                } else if (arg == "--index" && i + 1 < argc) {
                    request.indexPath = argText(argv[++i]);
                    haveIndex = true;
                } else if (arg == "--case-sensitive") {
                    request.caseMode = k738::engine::CaseMode::Sensitive;
                } else if (arg == "--count") {
                    countOnly = true;
                } else if (arg == "--raw") {
                    raw = true;
                } else if (arg == "--reference") {
                    reference = true;
                } else if (arg == "--threads" && i + 1 < argc) {
                    char* end = nullptr;
                    long n = std::strtol(argv[++i], &end, 10);
                    if (!end || *end || n < 0 || n > 1024) return Usage();
                    request.threads = static_cast<unsigned>(n);
                } else {
                    return Usage();
                }
                continue;
            }
            if (!firstWord) searchText += u' ';
            searchText += argText(argv[i]);
            firstWord = false;
        }
        if (firstWord) return Usage();
        if (!haveIndex) {
            const char16_t sep = k738::Platform::kSeparator;
            request.indexPath = platform->ExecutableFolder() + sep + u"K738file" + sep + u"K738DIR.txt";
        }
        request.searchText = searchText;

        PrintSink sink(countOnly, raw);
        k738::engine::ScanResult result = reference ? k738::engine::SearchIndexReference(*platform, request, sink)
                                                      : k738::engine::SearchIndex(*platform, request, sink);
        if (result.end == ScanEnd::Failed) {
            sink.Flush();
            std::fprintf(stderr, "k738-search: %s\n", result.error.c_str());
            return 2;
        }
        if (countOnly) std::printf("%lld\n", static_cast<long long>(result.hitCount));
        if (!sink.Flush()) {
            std::fputs("k738-search: standard output: write error\n", stderr);
            return 2;
        }
        return result.hitCount > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "k738-search: %s\n", e.what());
        return 2;
    }
}
