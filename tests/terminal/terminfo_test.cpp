// The terminfo reader on descriptions compiled by tic into a folder of the
// test's own ($TERMINFO): the strings as the terminal sends them, padding
// left out, and what is missing, cancelled or damaged told apart.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "terminal/terminfo.h"

namespace {

// Each test works in a fresh folder that serves as its terminfo database: it writes the
// descriptions it needs there, loads one by name and then asks about single capabilities. The
// string, boolean and name queries take no terminal name, so they answer for the latest load, and
// the order of calls matters. can_place_cursor is given the name itself. Answers come in three
// kinds: present, absent when a readable description lacks the capability, and unknown when
// nothing can be said.
class Terminfo : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to
        // a literal.
        char name[] = "/tmp/pagina-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        // Set only once the directory exists; after a failed mkdtemp it stays empty and TearDown
        // has nothing to remove.
        folder = name;
        setenv("TERMINFO", folder.c_str(), 1);
        setenv("TERMINFO_DIRS", folder.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TERMINFO");
        unsetenv("TERMINFO_DIRS");
        if (!folder.empty()) system(("rm -rf '" + folder + "'").c_str());
    }
    bool compile(const std::string& source) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before tic reads it.
        std::ofstream(folder + "/source.ti") << source;
        std::string command = "tic -o '" + folder + "' '" + folder + "/source.ti' 2>/dev/null";
        // A missing tic makes the shell return a nonzero status too, so callers skip in that case
        // as well.
        return system(command.c_str()) == 0;
    }
};

TEST_F(Terminfo, ReadsTheAlternateScreenStringsWithoutTheirPadding) {
    // tic receives \E and compiles it to the escape byte. The padding stands after the text in
    // smcup and before it in rmcup, so both positions are tried; the @ entries cancel what use=
    // would bring in.
    if (!compile("pagina-alt|alternate screen,\n\tcols#80, lines#24, cup=\\E[%i%p1%d;%p2%dH,\n"
                 "\tsmcup=\\E[?1049h$<5>, rmcup=$<2/>\\E[?1049l,\n"
                 "pagina-plain|no alternate screen,\n\tcols#80, lines#24, cup=\\E[%i%p1%d;%p2%dH,\n"
                 "pagina-cancelled|alternate screen cancelled,\n\tsmcup@, rmcup@, use=pagina-alt,\n")) {
        GTEST_SKIP() << "tic could not compile the descriptions";
    }
    char text[64];
    ASSERT_TRUE(terminfo::load("pagina-alt"));
    EXPECT_EQ(terminfo::string_capability(terminfo::enter_ca_mode, text, sizeof text), terminfo::Lookup::present);
    EXPECT_STREQ(text, "\x1b[?1049h");
    EXPECT_EQ(terminfo::string_capability(terminfo::exit_ca_mode, text, sizeof text), terminfo::Lookup::present);
    EXPECT_STREQ(text, "\x1b[?1049l");
    EXPECT_EQ(terminfo::string_capability(terminfo::cursor_address, text, sizeof text), terminfo::Lookup::present);
    // Parameters come back unexpanded: %i%p1%d is still there for the caller to fill in.
    EXPECT_STREQ(text, "\x1b[%i%p1%d;%p2%dH");
    // Too long for the room given: not known, rather than cut short.
    EXPECT_EQ(terminfo::string_capability(terminfo::enter_ca_mode, text, 4), terminfo::Lookup::unknown);
    EXPECT_TRUE(terminfo::can_place_cursor("pagina-alt"));

    for (const char* name : {"pagina-plain", "pagina-cancelled"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(terminfo::load(name));
        EXPECT_EQ(terminfo::string_capability(terminfo::enter_ca_mode, text, sizeof text), terminfo::Lookup::absent);
        EXPECT_EQ(terminfo::string_capability(terminfo::exit_ca_mode, text, sizeof text), terminfo::Lookup::absent);
        // An absent string leaves the buffer empty, not holding text from an earlier lookup.
        EXPECT_STREQ(text, "");
    }
}

// bce (erased cells take the current background) set, not set and
// cancelled; the names field searched in any case.
TEST_F(Terminfo, ReadsBackgroundColourEraseAndTheNames) {
    if (!compile("pagina-bce|erases in colour,\n\tbce, am, cols#80, lines#24, cup=\\E[%i%p1%d;%p2%dH,\n"
                 "pagina-nobce|Pagina KittyLike Terminal,\n\tam, cols#80, lines#24, cup=\\E[%i%p1%d;%p2%dH,\n"
                 "pagina-bce-cancelled|bce cancelled,\n\tbce@, use=pagina-bce,\n")) {
        GTEST_SKIP() << "tic could not compile the descriptions";
    }
    ASSERT_TRUE(terminfo::load("pagina-bce"));
    EXPECT_EQ(terminfo::boolean_capability(terminfo::back_color_erase), terminfo::Lookup::present);
    EXPECT_FALSE(terminfo::names_contain("kitty"));
    EXPECT_TRUE(terminfo::names_contain("ERASES"));
    ASSERT_TRUE(terminfo::load("pagina-nobce"));
    EXPECT_EQ(terminfo::boolean_capability(terminfo::back_color_erase), terminfo::Lookup::absent);
    EXPECT_TRUE(terminfo::names_contain("kitty"));
    ASSERT_TRUE(terminfo::load("pagina-bce-cancelled"));
    EXPECT_EQ(terminfo::boolean_capability(terminfo::back_color_erase), terminfo::Lookup::absent);
    // A failed load also drops the description before it: the same query that just gave absent now
    // gives unknown.
    EXPECT_FALSE(terminfo::load("no-such-terminal"));
    EXPECT_EQ(terminfo::boolean_capability(terminfo::back_color_erase), terminfo::Lookup::unknown);
    EXPECT_FALSE(terminfo::names_contain("kitty"));
}

TEST_F(Terminfo, NamesWithoutADescriptionAreNotLoaded) {
    char text[64];
    // "../x/xterm" would lead out of the folder if joined to a path, and "." names a directory.
    for (const char* name : {"", "no-such-terminal", "../x/xterm", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(terminfo::load(name));
        EXPECT_EQ(terminfo::string_capability(terminfo::enter_ca_mode, text, sizeof text), terminfo::Lookup::unknown);
        // Without a description the answer is yes; only a reason to say no changes it.
        EXPECT_TRUE(terminfo::can_place_cursor(name));
    }
    EXPECT_FALSE(terminfo::can_place_cursor("dumb"));
}

TEST_F(Terminfo, ADamagedDescriptionIsNotTakenForOne) {
    // A file where a description would be, holding something else.
    system(("mkdir -p '" + folder + "/p'").c_str());
    // Descriptions are filed under the first letter of their name, hence the p directory.
    std::ofstream(folder + "/p/pagina-damaged") << "not a compiled description at all";
    char text[64];
    // Loading succeeds here although the content is unusable; the damage shows only in the
    // lookups, as unknown and not as absent.
    ASSERT_TRUE(terminfo::load("pagina-damaged"));
    EXPECT_EQ(terminfo::string_capability(terminfo::enter_ca_mode, text, sizeof text), terminfo::Lookup::unknown);
    EXPECT_TRUE(terminfo::can_place_cursor("pagina-damaged"));
}

}  // namespace
