// The sequential text-field reader, line splitting and flag conversion.
// Input: first byte even -> the rest as UTF-16 units, odd -> the rest as CP932.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "core/TextFile.h"

using namespace k738;
using k738::fuzz::World;

namespace {

std::u16string Decode(std::string_view bytes) {
    if (bytes.empty()) return {};
    const std::string_view rest = bytes.substr(1);
    return (bytes[0] & 1) ? World::Get().platform.FromAnsi(rest) : fuzz::Units(rest);
}

void CheckFields(const std::u16string& text) {
    TextFieldReader reader(text);
    std::size_t fields = 0, units = 0;
    while (!reader.AtEnd()) {
        const std::u16string field = reader.ReadTextField();
        ++fields;
        units += field.size();
        // Every field consumes a delimiter or ends the text; a comma at the
        // very end gives one more (empty) field.
        FUZZ_CHECK(fields <= text.size() + 1);
        FUZZ_CHECK(units <= text.size());
    }
    bool threw = false;
    try {
        reader.ReadTextField();
    } catch (const std::out_of_range&) {
        threw = true;
    }
    FUZZ_CHECK(threw);
}

// Each piece of the input, made safe for the unquoted form, reads back
// unchanged; the same piece in quotes reads back with commas and line ends.
void CheckRoundTrip(const std::u16string& text) {
    std::u16string plain, quoted;
    for (char16_t c : text) {
        if (c != u',' && c != u'"' && c != u'\r') plain.push_back(c);
        if (c != u'"') quoted.push_back(c);
    }
    while (!plain.empty() && plain.front() == u' ') plain.erase(plain.begin());
    while (!plain.empty() && plain.back() == u' ') plain.pop_back();

    std::u16string file;
    WriteTextLine(file, plain);
    WriteTextLine(file, u"\"" + quoted + u"\"");
    WriteTextLine(file, true);
    WriteTextLine(file, false);
    TextFieldReader reader(file);
    FUZZ_CHECK(reader.ReadTextField() == plain);
    FUZZ_CHECK(reader.ReadTextField() == quoted);
    FUZZ_CHECK(TextToFlag(reader.ReadTextField()) == std::optional<bool>(true));
    FUZZ_CHECK(TextToFlag(reader.ReadTextField()) == std::optional<bool>(false));
    FUZZ_CHECK(reader.AtEnd());
}

void CheckLines(const std::u16string& text) {
    const auto lines = SplitTextLines(text);
    FUZZ_CHECK(text.empty() == lines.empty());
    // Joined with CR they give the text with CR LF as CR and no final CR.
    std::u16string normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        normal.push_back(text[i]);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    }
    if (!normal.empty() && normal.back() == u'\r') normal.pop_back();
    std::u16string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].find(u'\r') == std::u16string::npos);
        if (i) joined.push_back(u'\r');
        joined += lines[i];
    }
    FUZZ_CHECK(joined == normal);
}

void CheckFlag(const std::u16string& text) {
    const auto flag = TextToFlag(text);
    std::u16string lower;
    for (char16_t c : text) lower.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    if (lower == u"true") FUZZ_CHECK(flag == std::optional<bool>(true));
    if (lower == u"false") FUZZ_CHECK(flag == std::optional<bool>(false));
    if (text.empty()) FUZZ_CHECK(!flag.has_value());
    // A whole number in decimal digits.
    bool digits = !text.empty();
    bool nonZero = false;
    for (char16_t c : text) {
        digits &= c >= u'0' && c <= u'9';
        nonZero |= c != u'0';
    }
    if (digits) FUZZ_CHECK(flag == std::optional<bool>(nonZero));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = Decode(fuzz::Bytes(data, size));
    CheckFields(text);
    CheckRoundTrip(text);
    CheckLines(text);
    CheckFlag(text);
    for (const auto& line : SplitTextLines(text)) CheckFlag(line);
    return 0;
}
