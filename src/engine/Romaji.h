// Romaji input: a keyword of Latin letters read as kana (mitsumori → みつもり)
// and the words of the migemo dictionary (SKK's, as cmigemo ships it:
// "reading TAB word TAB word...", UTF-8) with that reading (見積, 見積り...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace k738::engine {

class RomajiDictionary {
public:
    // Reads the dictionary file; null when it cannot be read.
    static std::shared_ptr<const RomajiDictionary> Load(const std::u16string& path);
    // The dictionary of path, read once per process (thread-safe); null
    // when it cannot be read (tried again on the next call).
    static std::shared_ptr<const RomajiDictionary> Shared(const std::u16string& path);
    // A dictionary of the given lines (tests).
    static std::shared_ptr<const RomajiDictionary> FromText(std::string text);

    // The words listed for exactly this reading, in the dictionary's order.
    std::vector<std::u16string> Words(std::u16string_view reading) const;
    std::size_t ReadingCount() const { return entries_.size(); }

private:
    struct Entry {
        std::uint32_t line, readingLength, lineLength;
    };
    std::string text_;
    std::vector<Entry> entries_;  // sorted by reading
};

// The hiragana of a romaji text (Hepburn, kunrei and the keyboard spellings:
// shi/si, tsu/tu, chi/ti, fu/hu, ja/zya/jya, double consonants, n/nn/n').
// Empty when text is not romaji. A consonant left over at the end (mitsumor)
// is given back in pending, the kana before it in the result.
std::u16string RomajiToHiragana(std::u16string_view text, std::u16string* pending = nullptr);

// The alternatives a keyword of romaji adds: its hiragana and the words of
// the dictionary read so (with a consonant left over at the end, the words
// whose reading goes on with that consonant's kana). Single-character words
// are left out (they match too much), and the words are capped. Empty for a
// keyword that is not romaji.
std::vector<std::u16string> RomajiAlternatives(std::u16string_view keyword, const RomajiDictionary& dictionary);

// The dictionary beside the program (programFolder/migemo-dict), else the
// one the Debian package cmigemo-common installs; empty when neither exists.
std::u16string FindRomajiDictionary(const std::u16string& programFolder);

}  // namespace k738::engine
