// The documents name every key of the main loop's key table
// (viewer/key_table.h): the README's key table, the manual's description
// and the guide PAGINA1's list of the main view's keys. A run of keys is
// named by its first and last key (F1 and F10).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "support/snapshot_checks.h"
#include "viewer/key_table.h"

namespace {
std::vector<std::string> key_names() {
    using namespace pc_key;
    std::vector<std::string> names;
#define PAGINA_KEY_NAME(scan, handler, name, ...) names.push_back(name);
#define PAGINA_RUN_NAMES(first, last, handler, name, does, place, prefix, ...) \
    for (int number : {1, (last) - (first) + 1}) {                              \
        names.emplace_back(prefix);                                            \
        names.back() += std::to_string(number);                                \
    }
    PAGINA_MAIN_KEYS(PAGINA_KEY_NAME)
    PAGINA_MAIN_KEY_RUNS(PAGINA_RUN_NAMES)
#undef PAGINA_KEY_NAME
#undef PAGINA_RUN_NAMES
    return names;
}

// Whether text holds the word, with no letter or digit either side.
bool names_word(const std::string& text, const std::string& word) {
    auto is_word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool starts = at == 0 || !is_word_char(text[at - 1]);
        size_t end = at + word.size();
        if (starts && (end == text.size() || !is_word_char(text[end]))) return true;
    }
    return false;
}

// A document's part that lists the keys: from the first line holding
// `from` to the next holding `to`.
struct KeySection {
    const char* name;
    const char* path;
    const char* from;
    const char* to;
};

std::string section_of(const KeySection& section) {
    std::ifstream in(std::string(PAGINA_SOURCE_DIR) + "/" + section.path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    size_t start = text.find(section.from);
    if (start == std::string::npos) return {};
    size_t stop = text.find(section.to, start + 1);
    return text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

class KeyDocuments : public ::testing::TestWithParam<KeySection> {};

TEST_P(KeyDocuments, NameEveryKeyOfTheTable) {
    const KeySection& section = GetParam();
    const std::string text = section_of(section);
    ASSERT_FALSE(text.empty()) << section.path << " has no part from \"" << section.from << "\"";
    std::string missing;
    for (const std::string& name : key_names()) {
        if (names_word(text, name)) continue;
        missing += ' ';
        missing += name;
    }
    EXPECT_EQ(missing, "") << section.path << " does not name these keys between \"" << section.from
                           << "\" and \"" << section.to << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, KeyDocuments,
    ::testing::Values(KeySection{"Readme", "README.md", "| key | does |", "Every other key is ignored."},
                      KeySection{"Manual", "tools/pagina-build.1", ".SH DESCRIPTION", ".PP"},
                      KeySection{"Guide", "images/PAGINA1.TXT", "The keys of the main view:", "any other key"}),
    CaseName());

TEST(KeyDocumentWords, AreTellingWordsApart) {
    EXPECT_TRUE(names_word("| F, C |", "F"));
    EXPECT_TRUE(names_word("F1\xE2\x80\x93" "F10", "F10"));
    EXPECT_FALSE(names_word("F10 only", "F1"));
    EXPECT_FALSE(names_word("Upper", "Up"));
    EXPECT_FALSE(names_word("PgUp", "Up"));
}
}  // namespace
