/*
 * Splits the search text into keywords, runs a scan over the index and reports the lines that
 * match. RunScan is the frame of both scanners: it opens the files, calls the scan passed to it
 * and turns exceptions into a Failed result. A scan passes its matches to HitSequence::OnMatch,
 * which counts them, applies the limits and says whether to go on. SearchIndex takes the fast
 * path, which falls back to the line-by-line reference scan when no CodePageModel can be built.
 */
#include "search/engine/Scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

#include "search/engine/CodePageModel.h"
#include "search/engine/FastScanInternal.h"
#include "search/engine/ScanInternal.h"
#include "text/Utf8.h"

namespace k738::engine {

// Trimming comes before U+3000 is replaced, so an ideographic space at either end yields an empty
// keyword. Two spaces in a row do the same: "a  b" gives "a", "" and "b". An empty keyword occurs
// in every line and so excludes none; with no keyword at all, AllKeywordsOccur accepts every line.
std::vector<std::u16string> ParseKeywords(std::u16string_view text) {
    std::vector<std::u16string> keywords;
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    if (first == last) return keywords;
    std::u16string trimmed(text.substr(first, last - first));
    for (char16_t& c : trimmed)
        if (c == u'\u3000') c = u' ';
    std::size_t start = 0;
    for (;;) {
        std::size_t space = trimmed.find(u' ', start);
        if (space == std::u16string::npos) {
            keywords.push_back(trimmed.substr(start));
            break;
        }
        keywords.push_back(trimmed.substr(start, space - start));
        start = space + 1;
    }
    return keywords;
}

namespace detail {

bool File::Open(const std::u16string& path, const char* mode) {
    Close();
    std::filesystem::path native(path);
#ifdef _WIN32
    // Widening char by char is enough because the modes are plain ASCII.
    std::wstring wmode(mode, mode + std::strlen(mode));
    file_ = _wfopen(native.c_str(), wmode.c_str());
#else
    file_ = std::fopen(native.c_str(), mode);
#endif
    return file_ != nullptr;
}

bool File::Close() {
    if (!file_) return true;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

// Leaves the position at 0 on success, whatever it was before; SearchIndexFast relies on this when
// it reads its sample right after.
long long File::Size() {
    if (!file_ || !Seek(0)) return -1;
#ifdef _WIN32
    if (_fseeki64(file_, 0, SEEK_END) != 0) return -1;
    long long size = _ftelli64(file_);
#else
    if (fseeko(file_, 0, SEEK_END) != 0) return -1;
    long long size = ftello(file_);
#endif
    return Seek(0) ? size : -1;
}

bool File::Seek(long long offset) {
#ifdef _WIN32
    return _fseeki64(file_, offset, SEEK_SET) == 0;
#else
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Overwrites the block, so it may run only when all of it has been consumed. A short read is still
// handed out; end and error are told apart once a read brings nothing.
bool LineReader::Fill() {
    if (eof_) return false;
    std::size_t n = std::fread(block_.get(), 1, kBlockSize, file_);
    if (n == 0) {
        // RunScan compares this exact text to put the index name in front, so both places must
        // change together.
        if (std::ferror(file_)) throw ScanError{"read error"};
        eof_ = true;
        return false;
    }
    pos_ = 0;
    end_ = n;
    return true;
}

// The line points into block_ or carry_ and is valid until the next call. With blocks "ab\rc" and
// "d\r\ne" the lines are "ab" straight from the block, "cd" joined in carry_, and "e" from carry_
// at the end of the file. A final CR adds no empty line.
bool LineReader::Next(std::string_view& line) {
    bool carrying = false;
    carry_.clear();
    for (;;) {
        if (pos_ == end_ && !Fill()) {
            if (carrying) {
                line = carry_;
                return true;
            }
            return false;
        }
        // The LF of a CR LF is dropped here, on the following call, because it may be the first
        // byte of the next block. The loop then starts over, since that LF may also have been the
        // last byte available.
        if (skipLF_) {
            skipLF_ = false;
            if (block_[pos_] == kLF) {
                ++pos_;
                continue;
            }
        }
        const char* begin = block_.get() + pos_;
        std::size_t avail = end_ - pos_;
        const void* cr = std::memchr(begin, kCR, avail);
        if (cr) {
            std::size_t n = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
            if (carrying) {
                carry_.append(begin, n);
                line = carry_;
            } else {
                line = std::string_view(begin, n);
            }
            pos_ += n + 1;
            skipLF_ = true;
            return true;
        }
        carry_.append(begin, avail);
        carrying = true;
        pos_ = end_;
    }
}

void ResultWriter::Open(const std::u16string& path) {
    path_ = PathForMessage(path);
    if (!file_.Open(path, "wb")) throw ScanError{path_ + ": cannot create the result file"};
    std::setvbuf(file_.get(), nullptr, _IOFBF, 1 << 16);
}

void ResultWriter::WriteLine(std::string_view bytes) {
    if (!file_.IsOpen()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size() ||
        std::fwrite("\r\n", 1, 2, file_.get()) != 2)
        throw ScanError{path_ + ": write error"};
}

void ResultWriter::Close() {
    // File::Close reports success when nothing is open, so a search without a result file passes
    // through here.
    if (!file_.Close()) throw ScanError{path_ + ": write error"};
}

HitStep HitSequence::OnMatch(std::string_view raw, const std::u16string& text) {
    // The count is tested before this match is added: the question comes at match 1002, with 1001
    // counted, and the stop below at match 5002, with 5001 counted.
    if (request_.hitLimits && out_.hitCount > 1000 && !declined_) {
        if (sink_.AskAbortSearch()) {
            // Both files are closed before the sink hears of the stop. This last match is counted
            // and shown, but it is not written to the result file and lastHit keeps the hit before
            // it.
            index_.Close();
            result_.Close();
            sink_.OnAbortConfirmed();
            ++out_.hitCount;
            sink_.OnHitBytes(raw, text);
            out_.end = ScanEnd::UserStopped;
            return HitStep::End;
        }
        // Remembered so that the question is put once per search; later matches run on to the 5000
        // limit.
        declined_ = true;
    }
    if (request_.hitLimits && out_.hitCount > 5000) {
        index_.Close();
        result_.Close();
        out_.end = ScanEnd::HitLimit;
        return HitStep::End;
    }
    // Counted before delivery, so a hit whose sink call or write throws is still included in the
    // count of the failed result.
    ++out_.hitCount;
    sink_.OnHitBytes(raw, text);
    result_.WriteLine(raw);
    out_.lastHit = text;
    return HitStep::Continue;
}

std::string PathForMessage(const std::u16string& path) { return ToUtf8(path); }

// Opens both files, runs the window-side step and parses the keywords; then
// hands over to scan. Every failure ends as ScanEnd::Failed with both files
// closed.
template <typename Scan>
ScanResult RunScan(const TextServices& text, const ScanRequest& request, ScanSink& sink, Scan&& scan) {
    // hits keeps references to index and result, so it is declared after them. All three stand
    // outside the try, because the failure path below still needs them.
    File index;
    ResultWriter result;
    HitSequence hits(request, sink, result, index);
    const std::string indexName = PathForMessage(request.indexPath);
    try {
        if (!index.Open(request.indexPath, "rb")) throw ScanError{indexName + ": cannot open the index"};
        // Unbuffered, because the callers already read in large blocks and a stdio buffer would
        // only add a copy.
        std::setvbuf(index.get(), nullptr, _IONBF, 0);
        if (!request.resultPath.empty()) result.Open(request.resultPath);
        sink.OnFilesOpen();
        std::u16string searchText = request.searchText;
        if (request.caseMode == CaseMode::IgnoreCase) searchText = text.ToLower(searchText);
        const std::vector<std::u16string> keywords = ParseKeywords(searchText);
        bool anyLine = false;
        // On End, OnMatch has already closed both files and set the outcome.
        if (scan(index, keywords, hits, anyLine) == HitStep::End) return std::move(hits.result());
        if (!anyLine) throw ScanError{indexName + ": the index has no line"};
        index.Close();
        // May throw when the last buffered lines cannot be written, so the end becomes Normal only
        // afterwards.
        result.Close();
        hits.result().end = ScanEnd::Normal;
        return std::move(hits.result());
    } catch (const ScanError& e) {
        hits.result().error = e.what == "read error" ? indexName + ": read error" : e.what;
    } catch (const std::exception& e) {
        hits.result().error = e.what();
    } catch (...) {
        hits.result().error = "search failed";
    }
    index.Close();
    // The quiet close keeps the first error as the reported one. Hit count and last hit stay in
    // the result.
    result.CloseQuietly();
    hits.result().end = ScanEnd::Failed;
    return std::move(hits.result());
}

}  // namespace detail

ScanResult SearchIndexReference(const TextServices& text, const ScanRequest& request, ScanSink& sink) {
    using namespace detail;
    const bool ignoreCase = request.caseMode == CaseMode::IgnoreCase;
    return RunScan(text, request, sink,
                   [&](File& index, const std::vector<std::u16string>& keywords, HitSequence& hits,
                       bool& anyLine) {
                       LineReader reader(index.get());
                       std::string_view raw;
                       while (reader.Next(raw)) {
                           anyLine = true;
                           // The decoded line keeps its case for the sink; lower-casing goes into
                           // a temporary used for the comparison alone.
                           std::u16string line = text.FromAnsi(raw);
                           bool match = ignoreCase ? AllKeywordsOccur(text.ToLower(line), keywords)
                                                   : AllKeywordsOccur(line, keywords);
                           if (match && hits.OnMatch(raw, line) == HitStep::End) return HitStep::End;
                       }
                       return HitStep::Continue;
                   });
}

bool FastScanAvailable(const TextServices& text) { return detail::CodePageModel::Build(text) != nullptr; }

namespace detail {

ScanResult SearchIndexFast(const TextServices& text, const ScanRequest& request, ScanSink& sink,
                           std::size_t chunkSize) {
    // Held here for the whole scan, because ctx below carries a bare pointer to the model.
    const std::shared_ptr<const CodePageModel> model = CodePageModel::Build(text);
    if (!model) return SearchIndexReference(text, request, sink);
    const bool ignoreCase = request.caseMode == CaseMode::IgnoreCase;
    // hardware_concurrency may return 0 when the number is unknown; at least one thread is used
    // then.
    const unsigned threads = request.threads ? request.threads : std::max(1u, std::thread::hardware_concurrency());
    return RunScan(text, request, sink,
                   [&](File& index, const std::vector<std::u16string>& keywords, HitSequence& hits,
                       bool& anyLine) {
                       const long long size = index.Size();
                       if (size < 0) throw ScanError{"read error"};
                       // By LineReader's rules any non-empty file has a line, so the size alone
                       // answers this.
                       anyLine = size > 0;
                       // A sample of the index tells which bytes are rare.
                       std::array<std::uint64_t, 256> histogram{};
                       std::string sample(static_cast<std::size_t>(std::min<long long>(size, 1 << 18)), '\0');
                       const std::size_t got = std::fread(sample.data(), 1, sample.size(), index.get());
                       // A folder opens and reports a size of 2^63 - 1, but reading it fails.
                       if (std::ferror(index.get())) throw ScanError{"read error"};
                       // A plain char may be signed: byte 0x82 would then index at -126 without
                       // the cast.
                       for (std::size_t i = 0; i < got; ++i) ++histogram[static_cast<unsigned char>(sample[i])];
                       const ScanPlan plan = PlanScan(*model, keywords, ignoreCase, histogram);
                       const ScanContext ctx{model.get(), &keywords, &plan, ignoreCase, chunkSize};
                       return RunFastScan(ctx, request.indexPath, size, threads, hits);
                   });
}

}  // namespace detail

ScanResult SearchIndex(const TextServices& text, const ScanRequest& request, ScanSink& sink) {
    return detail::SearchIndexFast(text, request, sink, detail::kChunkSize);
}

}  // namespace k738::engine
