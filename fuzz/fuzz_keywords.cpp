// Keyword parsing. Input: first byte even -> the rest as UTF-16 units,
// odd -> the rest as CP932.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/Scan.h"

using namespace k738;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    if (bytes.empty()) return 0;
    const std::u16string text = (bytes[0] & 1) ? fuzz::World::Get().platform.FromAnsi(bytes.substr(1))
                                               : fuzz::Units(bytes.substr(1));
    const auto keywords = engine::ParseKeywords(text);

    // The text without ASCII spaces at its ends, full-width spaces as spaces.
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    std::u16string normal = text.substr(first, last - first);
    for (auto& c : normal)
        if (c == u'\u3000') c = u' ';

    FUZZ_CHECK(keywords.empty() == normal.empty());
    std::u16string joined;
    std::size_t spaces = 0;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        FUZZ_CHECK(keywords[i].find(u' ') == std::u16string::npos);
        FUZZ_CHECK(keywords[i].find(u'\u3000') == std::u16string::npos);
        if (i) joined.push_back(u' ');
        joined += keywords[i];
    }
    for (char16_t c : normal) spaces += c == u' ';
    FUZZ_CHECK(joined == normal);
    if (!normal.empty()) FUZZ_CHECK(keywords.size() == spaces + 1);
    // Parsing the keywords joined again gives the same keywords, unless an
    // empty one stood at an end, where the trim takes it away.
    if (!keywords.empty() && !keywords.front().empty() && !keywords.back().empty())
        FUZZ_CHECK(engine::ParseKeywords(joined) == keywords);
    return 0;
}
