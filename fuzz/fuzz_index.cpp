// The index scan: line reader, CP932 decoding, case mapping and the keyword
// match, through both scanners, which must agree hit for hit and byte for
// byte, and against a line-by-line model of the match.
// The fast scanner runs twice: as the program runs it, and with chunks of a
// few bytes so that every chunk border falls inside the input's lines.
// Input: byte 0 = mode bits (1 ignore case, 2 hit limits, 4 stop at the
// question, 8 write the result file, high four bits: the small chunk size);
// byte 1 = length n (0 to 31) of the search text; then n bytes of CP932
// search text; the rest is the index file.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "search/engine/FastScanInternal.h"
#include "search/engine/Scan.h"

using namespace k738;
using k738::fuzz::World;

namespace {

struct Recorder : engine::ScanSink {
    bool stop = false;
    int questions = 0;
    std::vector<std::string> raw;
    std::vector<std::u16string> lines;
    bool AskAbortSearch() override {
        ++questions;
        return stop;
    }
    void OnHit(const std::u16string&) override {}
    void OnHitBytes(std::string_view bytes, const std::u16string& line) override {
        raw.emplace_back(bytes);
        lines.push_back(line);
    }
};

struct Outcome {
    engine::ScanResult result;
    Recorder sink;
    std::string resultFile;
};

enum class Scanner { Reference, Fast, SmallChunks };

Outcome Scan(Scanner scanner, const engine::ScanRequest& request, bool stop, std::size_t chunk) {
    World& world = World::Get();
    std::filesystem::remove(world.DbFolder() / "K738DIR_tmp.txt");
    Outcome out;
    out.sink.stop = stop;
    switch (scanner) {
        case Scanner::Reference: out.result = engine::SearchIndexReference(world.platform, request, out.sink); break;
        case Scanner::Fast: out.result = engine::SearchIndex(world.platform, request, out.sink); break;
        case Scanner::SmallChunks:
            out.result = engine::detail::SearchIndexFast(world.platform, request, out.sink, chunk);
            break;
    }
    if (!request.resultPath.empty()) out.resultFile = World::Get(world.DbFolder() / "K738DIR_tmp.txt");
    return out;
}

// Raw lines of the index: a line ends at CR or CR LF; the last may lack it.
std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto cr = bytes.find('\r', start);
        if (cr == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, cr - start));
        start = cr + 1;
        if (start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    if (bytes.size() < 2) return 0;
    const auto mode = static_cast<unsigned char>(bytes[0]);
    const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(bytes[1]) % 32, bytes.size() - 2);
    const std::string_view index = bytes.substr(2 + n);

    World& world = World::Get();
    World::Put(world.DbFolder() / "K738DIR.txt", index);
    engine::ScanRequest request;
    request.indexPath = test::U16((world.DbFolder() / "K738DIR.txt").string());
    if (mode & 8) request.resultPath = test::U16((world.DbFolder() / "K738DIR_tmp.txt").string());
    request.searchText = world.platform.FromAnsi(bytes.substr(2, n));
    request.caseMode = (mode & 1) ? engine::CaseMode::IgnoreCase : engine::CaseMode::Sensitive;
    request.hitLimits = (mode & 2) != 0;
    request.threads = 2;
    const bool stop = (mode & 4) != 0;

    const std::size_t chunk = 1 + (mode >> 4) * 5;

    const Outcome ref = Scan(Scanner::Reference, request, stop, chunk);
    for (const Scanner scanner : {Scanner::Fast, Scanner::SmallChunks}) {
        const Outcome fast = Scan(scanner, request, stop, chunk);
        // The scanners agree.
        FUZZ_CHECK(fast.result.end == ref.result.end);
        FUZZ_CHECK(fast.result.hitCount == ref.result.hitCount);
        FUZZ_CHECK(fast.result.lastHit == ref.result.lastHit);
        FUZZ_CHECK(fast.sink.raw == ref.sink.raw);
        FUZZ_CHECK(fast.sink.lines == ref.sink.lines);
        FUZZ_CHECK(fast.sink.questions == ref.sink.questions);
        FUZZ_CHECK(fast.resultFile == ref.resultFile);
    }

    // An empty index is a failure; any other, with both files writable, is not.
    FUZZ_CHECK((ref.result.end == engine::ScanEnd::Failed) == index.empty());
    if (index.empty()) return 0;

    // The hits are the model's matching lines in index order (all of them at
    // a normal end, the first ones after a stop).
    const bool ignoreCase = request.caseMode == engine::CaseMode::IgnoreCase;
    const auto keywords =
        engine::ParseKeywords(ignoreCase ? world.platform.ToLower(request.searchText) : request.searchText);
    std::vector<std::string_view> expected;
    for (const auto line : Lines(index)) {
        std::u16string text = world.platform.FromAnsi(line);
        if (ignoreCase) text = world.platform.ToLower(text);
        bool all = true;
        for (const auto& k : keywords) all = all && text.find(k) != std::u16string::npos;
        if (all) expected.push_back(line);
    }
    const auto& hits = ref.sink.raw;
    FUZZ_CHECK(hits.size() <= expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) FUZZ_CHECK(hits[i] == expected[i]);
    FUZZ_CHECK(ref.result.hitCount == static_cast<std::int64_t>(hits.size()));
    if (ref.result.end == engine::ScanEnd::Normal) FUZZ_CHECK(hits.size() == expected.size());
    if (!request.hitLimits) FUZZ_CHECK(ref.result.end == engine::ScanEnd::Normal);
    if (!hits.empty()) FUZZ_CHECK(ref.result.lastHit == world.platform.FromAnsi(hits.back()) ||
                                  ref.result.end == engine::ScanEnd::UserStopped);

    // The result file holds the hits written, each with CR LF; after a stop
    // at the question the hit that raised it is listed but not written.
    if (!request.resultPath.empty()) {
        std::string file;
        const std::size_t written = ref.result.end == engine::ScanEnd::UserStopped ? hits.size() - 1 : hits.size();
        for (std::size_t i = 0; i < written; ++i) file.append(hits[i]).append("\r\n");
        FUZZ_CHECK(ref.resultFile == file);
    }
    return 0;
}
