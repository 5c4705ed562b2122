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
#include "platform/Utf8.h"
#include "search/engine/Scan.h"

namespace {

using k738::engine::ScanEnd;

// Hits to standard output through one large buffer.
class PrintSink : public k738::engine::ScanSink {
public:
    PrintSink(bool countOnly, bool raw) : countOnly_(countOnly), raw_(raw) { buffer_.reserve(kFlushAt + 4096); }
    ~PrintSink() override { Flush(); }

    k738::engine::HitStep OnHit(const k738::engine::Hit& hit) override {
        if (countOnly_) return k738::engine::HitStep::Continue;
        if (raw_) {
            buffer_.append(hit.Raw());
            buffer_ += "\r\n";
        } else {
            buffer_ += k738::ToUtf8(hit.Text());
            buffer_ += '\n';
        }
        if (buffer_.size() >= kFlushAt) Flush();
        return k738::engine::HitStep::Continue;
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
            return k738::FromUtf8(arg);
#endif
        };
        k738::engine::ScanRequest request;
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
            std::fprintf(stderr, "k738-search: %s\n", k738::engine::Describe(result, request.indexPath).c_str());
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
