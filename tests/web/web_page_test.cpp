// Filling the web stub: where the title and the image go, how the title is
// escaped, and pagina-build's --html and --title as a command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "document/image_slot.h"
#include "run_command.h"
#include "support/posix_fixtures.h"
#include "support/test_document.h"
#include "tools/web_page.h"

namespace {
std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string text_of_bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Browsers do not run a script element of type text/plain, so it can hold data. The small stub and
// the expected pages share this string, so the tests find the image's place by it.
const std::string image_element = "<script type=\"text/plain\" id=\"d\">";

// A stub shaped as the real one: the title, heading, first screen and text
// view places, then the image element.
std::string small_stub(const std::string& title_place = "PAGINA:WEBTITLE",
                       const std::string& image_place = "PAGINA:WEBIMAGE",
                       const std::string& text_places = "<h1>PAGINA:WEBHEADING</h1><div><!--PAGINA:WEBSCREEN--></div>"
                                                        "<div>PAGINA:WEBTEXT</div>") {
    // The title's text begins at offset 19, after `<html><head><title>`; the title test cuts the
    // page at that number, so a change to this opening must be made there too.
    return "<html><head><title>" + title_place + "</title></head><body>" + text_places + image_element +
           image_place + "</script><script>run()</script></body></html>";
}

// A first screen of spaces in 07h but for the text at the top row's start.
FirstScreen screen_showing(const std::string& text, uint8_t attr = 0x07) {
    FirstScreen shown{};
    for (auto& row : shown.cells)
        for (Cell& cell : row) cell = Cell{' ', 0x07};
    // Only the text's own cells get `attr`. The text is not cut, so it must fit in one row.
    for (size_t i = 0; i < text.size(); ++i) shown.cells[0][i] = Cell{static_cast<uint8_t>(text[i]), attr};
    return shown;
}

const FirstScreen blank_screen = screen_showing("");

std::vector<uint8_t> banner_of(const std::string& text) {
    std::vector<uint8_t> banner(banner_length, 0);
    // The text starts at byte 1 and is cut after 78 characters, so byte 0 stays NUL and the bytes
    // after a short text do too.
    for (size_t i = 0; i < text.size() && i < 78; ++i) banner[i + 1] = static_cast<uint8_t>(text[i]);
    return banner;
}

// The document is full of markup that would end the image element or run a script if it reached
// the page unencoded. The slot read back, the page before the data and the page after it are
// compared separately, and together they account for the whole page.
TEST(WebStub, FilledPageIsTheStubWithTitleAndBase64Slot) {
    const std::vector<uint8_t> image = make_image("</script><!--\n<img src=x onerror=alert(1)>\n");
    const std::vector<uint8_t> banner = banner_of("Banner");
    const FirstScreen shown = screen_showing("First");
    StubResult page = fill_web_page(bytes_of(small_stub()), banner, image, "A title", shown);
    ASSERT_EQ(page.error, "");
    // The slot is the banner row followed directly by the image, with nothing between them.
    std::vector<uint8_t> slot = banner;
    slot.insert(slot.end(), image.begin(), image.end());
    EXPECT_EQ(slot_in_web_page(page.program), slot);
    const std::string html = text_of_bytes(page.program);
    const size_t data = html.find(image_element) + image_element.size();
    // The search starts after the image element's opening tag, so it finds the end of the data and
    // not that of the script behind it.
    const size_t data_end = html.find("</script>", data);
    // The title fills the heading as well as the title element, and the first screen replaces its
    // whole comment, marks included.
    EXPECT_EQ(html.substr(0, data), "<html><head><title>A title</title></head><body><h1>A title</h1><div>" +
                                        web_first_screen(shown) + "</div><div>" + web_text_view(image) + "</div>" +
                                        image_element);
    EXPECT_EQ(html.substr(data_end), "</script><script>run()</script></body></html>");
    // Base64 only: no byte of the document can end the element or open markup.
    EXPECT_EQ(html.substr(data, data_end - data).find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
}

// Takes the limit from both sides: an image of exactly slot_image_capacity bytes is carried whole,
// and one byte more gives an error and no page.
TEST(WebStub, RealStubTakesTheLargestImage) {
    const std::vector<uint8_t> stub = read_required_bytes(PAGINA_WEB_STUB);
    const std::vector<uint8_t> image(slot_image_capacity, 'x');
    StubResult page = fill_web_page(stub, banner_of("b"), image, "t", blank_screen);
    ASSERT_EQ(page.error, "");
    EXPECT_EQ(slot_in_web_page(page.program).size(), banner_length + slot_image_capacity);
    StubResult too_large = fill_web_page(stub, banner_of("b"), std::vector<uint8_t>(slot_image_capacity + 1), "t", blank_screen);
    EXPECT_NE(too_large.error, "");
    EXPECT_TRUE(too_large.program.empty());
}

// Each place must occur exactly once, in the order title, heading, screen, text, image. The
// screen's must be a comment and the image's must stand in its own element.
TEST(WebStub, RefusesStubsWithoutOneTitleAndOneImagePlace) {
    const std::vector<std::string> stubs = {
        "<html>no places</html>",
        small_stub("no title place"),
        small_stub("PAGINA:WEBTITLE", "no image place"),
        small_stub("PAGINA:WEBTITLE PAGINA:WEBTITLE"),
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE PAGINA:WEBIMAGE"),
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE", "<!--PAGINA:WEBSCREEN--><div>PAGINA:WEBTEXT</div>"),  // no heading place
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE", "<h1>PAGINA:WEBHEADING</h1><!--PAGINA:WEBSCREEN-->"),  // no text place
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE", "PAGINA:WEBHEADING PAGINA:WEBTEXT"),  // no screen place
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE", "PAGINA:WEBHEADING PAGINA:WEBSCREEN PAGINA:WEBTEXT"),  // not a comment
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE", "PAGINA:WEBTEXT <!--PAGINA:WEBSCREEN--> PAGINA:WEBHEADING"),  // out of order
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE", "PAGINA:WEBHEADING PAGINA:WEBTEXT <!--PAGINA:WEBSCREEN-->"),
        small_stub("PAGINA:WEBTITLE", "PAGINA:WEBIMAGE",
                   "PAGINA:WEBHEADING <!--PAGINA:WEBSCREEN--> PAGINA:WEBTEXT PAGINA:WEBTEXT"),
        "<title>PAGINA:WEBTITLE</title>PAGINA:WEBHEADING <!--PAGINA:WEBSCREEN--> PAGINA:WEBTEXT<div>PAGINA:WEBIMAGE</div>",  // not in its element
        image_element + "PAGINA:WEBIMAGE</script><title>PAGINA:WEBTITLE</title>PAGINA:WEBHEADING <!--PAGINA:WEBSCREEN--> PAGINA:WEBTEXT",  // title after the image
    };
    for (const std::string& stub : stubs) {
        // Banner, image, title and screen are the same plain ones for every stub, so the refusal
        // can only come from the stub.
        StubResult page = fill_web_page(bytes_of(stub), banner_of("b"), make_image("x\n"), "t", blank_screen);
        EXPECT_NE(page.error, "") << stub;
        EXPECT_TRUE(page.program.empty()) << stub;
    }
}

TEST(WebStub, TitleIsEscapedText) {
    struct Case {
        std::string given, written;
    };
    // Control characters such as tab and 7Fh become spaces, characters beyond ASCII pass through
    // as UTF-8, and an empty title is allowed.
    const std::vector<Case> cases = {
        {"</title><script>alert(1)</script>", "&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"Tom & \"Jerry\" 's", "Tom &amp; &quot;Jerry&quot; &#39;s"},
        {"tab\there\x7F", "tab here "},
        {"Caf\xC3\xA9 \xE2\x98\xBA", "Caf\xC3\xA9 \xE2\x98\xBA"},
        {"", ""},
    };
    for (const Case& c : cases) {
        StubResult page = fill_web_page(bytes_of(small_stub()), banner_of("b"), make_image("x\n"), c.given, blank_screen);
        ASSERT_EQ(page.error, "") << c.given;
        const std::string html = text_of_bytes(page.program);
        // 19 is the length of small_stub's opening up to the title's text. The first `</title>`
        // ends the cut, so an unescaped one in the given title would shorten it and fail the
        // comparison.
        EXPECT_EQ(html.substr(19, html.find("</title>") - 19), c.written) << c.given;
    }
    // Four ways for UTF-8 to be wrong: a sequence cut short, a byte that never occurs, an encoded
    // surrogate (U+D800) and an overlong slash. Each must be refused, not repaired.
    for (const std::string bad : {"\xC3", "\xFF", "\xED\xA0\x80", "\xC0\xAF"}) {
        StubResult page = fill_web_page(bytes_of(small_stub()), banner_of("b"), make_image("x\n"), bad, blank_screen);
        EXPECT_NE(page.error, "");
    }
}

// The text view shows each line as the renderer reads it, in runs of the
// attribute that runs on from line to line.
TEST(WebTextView, LinesInRunsOfTheRunningAttribute) {
    struct Case {
        std::vector<std::string> lines;
        std::string html;
    };
    // Attribute 07h, the one a document starts with: the low four bits give f7 and the next three
    // b0.
    const std::string plain = "<span class=\"f7 b0\">";
    // An attribute splits into f (low four bits), b (next three) and k for the top bit, so 9Fh is
    // `f15 b1 k`. The div takes the background in force at the line's end, and no class when that
    // is 0: in `~4Ea~1F` the letter is on b4 but the line is b1. Setting the attribute already in
    // force starts no new span, `~~` shows one tilde, and an anchor marker vanishes with the one
    // byte that names it.
    const std::vector<Case> cases = {
        {{"plain"}, "<div>" + plain + "plain</span></div>"},
        {{"", "x", "~1F"}, "<div><br></div><div>" + plain + "x</span></div><div class=\"b1\"><br></div>"},
        {{"a~1Eb"}, "<div class=\"b1\">" + plain + "a</span><span class=\"f14 b1\">b</span></div>"},
        {{"~1Ea", "b~07", "c"},
         "<div class=\"b1\"><span class=\"f14 b1\">a</span></div><div><span class=\"f14 b1\">b</span></div><div>" +
             plain + "c</span></div>"},
        {{"~4Ea~1F"}, "<div class=\"b1\"><span class=\"f14 b4\">a</span></div>"},
        {{"~~1F ~1G ~ z"}, "<div>" + plain + "~1F 1G ~ z</span></div>"},
        {{"x~#1y~#2"}, "<div>" + plain + "xy</span></div>"},
        {{"~9Fblink~07"}, "<div><span class=\"f15 b1 k\">blink</span></div>"},
        {{"~9Fblink"}, "<div class=\"b1\"><span class=\"f15 b1 k\">blink</span></div>"},
        {{"~07same"}, "<div>" + plain + "same</span></div>"},
        {{"<b>&amp;</b>"}, "<div>" + plain + "&lt;b&gt;&amp;amp;&lt;/b&gt;</span></div>"},
        {{"\x82\xC4\x01"}, "<div>" + plain + "\xC3\xA9\xE2\x94\x80\xE2\x98\xBA</span></div>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web_text_view(make_image_lines(c.lines)), c.html) << c.lines[0];
    }
    // An anchor marker at a line's end takes the CR as its name; the next
    // line is its own.
    std::vector<uint8_t> image = make_image_lines({"end~#", "next"});
    EXPECT_EQ(web_text_view(image), "<div>" + plain + "end</span></div><div>" + plain + "next</span></div>");
    // An image with no bytes gives no lines at all, unlike an empty line, which gives a div with a
    // break.
    EXPECT_EQ(web_text_view({}), "");
    // An image whose text has no CR, or stops inside a colour code or an
    // anchor marker, is read up to its text length and no further (the
    // image is exactly as long as its header says, so a sanitizer sees a
    // read past it).
    for (const std::string& text : {std::string("no line end"), std::string("a~1"), std::string("b~#")}) {
        // The header is six bytes with the text's length at its start and the text right behind
        // it. One length byte is enough, as these texts are far shorter than 256.
        std::vector<uint8_t> unended(6, 0);
        unended[0] = static_cast<uint8_t>(text.size());
        for (char c : text) unended.push_back(static_cast<uint8_t>(c));
        // Asks only that the view starts with a line; what a code cut off at the end shows is left
        // open here.
        EXPECT_EQ(web_text_view(unended).find("<div>"), 0u) << text;
    }
    // The exact result for a text without a CR: length 2, then `ok`, shown as one complete line.
    EXPECT_EQ(web_text_view(std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 'o', 'k'}), "<div>" + plain + "ok</span></div>");
}

// Code page 437 bytes become UTF-8, so 82h gives é, and the spaces at both ends go. Markup stays
// as it is here, because fill_web_page does the escaping; doing it in both would show `&lt;` to
// the reader.
TEST(WebStub, DefaultTitleIsTheBannersGlyphsTrimmed) {
    EXPECT_EQ(web_title_from_banner(banner_of("   Caf\x82 guide  ")), "Caf\xC3\xA9 guide");
    EXPECT_EQ(web_title_from_banner(banner_of("")), "");
    EXPECT_EQ(web_title_from_banner(banner_of("\x01 <b>")), "\xE2\x98\xBA <b>");
}

// Each test gets its own fixture object, and with it its own folder and a freshly written source.
// The source changes colour and back, so the image holds colour codes as well as text.
class HtmlCommand : public ::testing::Test {
protected:
    void SetUp() override { write_whole_file(source(), "Hello\n~0Eworld~07\n"); }
    std::string source() const { return scratch.file("doc.txt"); }
    TempDir scratch;
};

TEST_F(HtmlCommand, WritesAPageCarryingTheImageTheBuilderMakes) {
    const std::string page = scratch.file("doc.html");
    // One run writes both the page and the plain image, so the two can be compared without this
    // test knowing how an image is built.
    CommandResult run = run_builder({source(), "--html", "-o", page, "--image", scratch.file("doc.img"),
                                     "--web-stub", PAGINA_WEB_STUB, "--banner", "  My banner "});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<uint8_t> slot = slot_in_web_page(read_bytes(page));
    // Must stop the test when it fails: the ranges below start at banner_length and would run past
    // the end of a shorter slot.
    ASSERT_GE(slot.size(), banner_length);
    EXPECT_EQ(std::vector<uint8_t>(slot.begin() + banner_length, slot.end()), read_bytes(scratch.file("doc.img")));
    // The banner row as the builder lays it out: NUL, the text padded with spaces, NUL.
    std::vector<uint8_t> banner = banner_of("  My banner " + std::string(66, ' '));
    EXPECT_EQ(std::vector<uint8_t>(slot.begin(), slot.begin() + banner_length), banner);
    // Without --title the page is named after the banner, here with its outer spaces trimmed.
    EXPECT_NE(read_whole_file(page).find("<title>My banner</title>"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(page.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << "a page is not a program";
}

// No --web-stub is given, so the builder has to find the stub by itself. The title's UTF-8 letter
// must arrive unchanged and its angle brackets escaped.
TEST_F(HtmlCommand, FindsTheBuildTreesStubAndTakesATitle) {
    const std::string page = scratch.file("doc.html");
    CommandResult run = run_builder({source(), "--html", "-o", page, "--title", "T\xC3\xADtulo <1>"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(read_whole_file(page).find("<title>T\xC3\xADtulo &lt;1&gt;</title>"), std::string::npos);
}

TEST_F(HtmlCommand, WrongCombinationsAreErrorsAndWriteNothing) {
    const std::string page = scratch.file("out.html");
    // The last two lines differ in kind: one names a stub that does not exist, the other a
    // readable file that has none of the places.
    const std::vector<std::vector<std::string>> lines = {
        {source(), "--html", "--dos", "-o", page},
        {source(), "--title", "T", "-o", page, "--windows"},  // a title without a page
        {source(), "--html", "-o", page, "--title", "\xFF"},
        {source(), "--html", "-o", page, "--web-stub", scratch.file("missing.html")},
        {source(), "--html", "-o", page, "--web-stub", source()},
    };
    // The lines share one output path, so a page left behind by one of them would make the lines
    // after it fail too.
    for (const auto& line : lines) {
        CommandResult run = run_builder(line);
        EXPECT_EQ(run.exit_status, 1) << line[2];
        EXPECT_NE(run.err.find("error"), std::string::npos) << run.err;
        EXPECT_FALSE(file_exists(page)) << line[2];
    }
}

TEST(HtmlHelp, NamesTheWebOptions) {
    CommandResult run = run_builder({"--help"});
    ASSERT_EQ(run.exit_status, 0);
    // Looked for with their argument names, and in standard output, so help printed as an error
    // message would not pass.
    for (const char* option : {"--html", "--title TEXT", "--web-stub PATH"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}
}  // namespace
