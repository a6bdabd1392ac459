// How the web stub packs its parts: the module's raw deflate data, the
// SHA-256 digests its policy names the style and script by, and the script
// squeezer, each on its own.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "web/raw_deflate.h"
#include "web/script_squeezer.h"
#include "web/sha256.h"

namespace {
// Gives two lowercase digits for each byte, high half first, so a 32-byte digest becomes 64
// characters. The loop variable is unsigned because a signed char such as E3h would be negative
// and index before the digits.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// What coreutils' sha256sum says of the bytes.
std::string sha256sum(const std::string& bytes) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array, and it names
    // the real file from then on.
    char name[] = "/tmp/pagina-sha256-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing comes before the command runs: until then the bytes may still sit in the stream's
    // buffer and sha256sum would read a short file.
    std::fclose(file);
    std::string command = std::string("sha256sum ") + name;
    FILE* said = popen(command.c_str(), "r");
    // Room for 64 digits and a NUL, so the array can be returned as a string. The file name that
    // sha256sum prints after the digest is left unread.
    char digest[65] = {};
    EXPECT_EQ(std::fread(digest, 1, 64, said), 64u);
    pclose(said);
    std::remove(name);
    return digest;
}

std::string raw_inflated(const std::string& data, bool& whole) {
    z_stream stream{};
    // Negative window bits tell zlib to expect raw deflate data with a 32 KB window, without the
    // zlib header and checksum.
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    // The output room is fixed at 1 MB. Data that inflates to more would stop short of the
    // stream's end and leave whole false.
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Both halves count: the stream must reach its end mark, and no input byte may be left over
    // after it.
    whole = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_in == 0;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}
}  // namespace

// The 56-byte message needs 56 + 9 = 65 bytes with its padding, so it spills into a second block.
// The million bytes fill exactly 15625 blocks, which leaves the padding a block of its own.
TEST(Sha256, StandardMessages) {
    const struct {
        std::string message, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(sha256(c.message)), c.digest) << c.message.size() << " bytes";
}

// Every length around the 64-byte blocks and the 9 bytes of padding they
// must leave room for, with every byte value, against sha256sum.
TEST(Sha256, EveryLengthAcrossBlockEndsAsSha256sumSays) {
    std::string message;
    for (int length = 0; length <= 200; ++length) {
        EXPECT_EQ(hex(sha256(message)), sha256sum(message)) << length << " bytes";
        // Appended after the check, so the message has exactly `length` bytes when it is hashed.
        // The values begin FFh, 24h, and as 37 is odd none repeats within the 200 bytes.
        message += static_cast<char>(length * 37 + 255);
    }
}

TEST(RawDeflate, InflatesAsRawDataToTheSameBytes) {
    std::string binary;
    // 70000 bytes are more than the 32 KB window and more than the 65535 bytes one stored block
    // can hold. The largest product, about 554 million, still fits an int.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) >> (i % 5));
    for (const std::string& bytes : {std::string(), std::string("a"), std::string(50000, 'x'), binary}) {
        std::string data = deflated(bytes);
        ASSERT_FALSE(data.empty());
        bool whole = false;
        EXPECT_EQ(raw_inflated(data, whole), bytes) << bytes.size() << " bytes";
        EXPECT_TRUE(whole) << bytes.size() << " bytes";
    }
    // A match covers at most 258 bytes, so this takes about 194 of them. At the 13 bits each costs
    // in deflate's fixed codes that would be some 315 bytes, so the limit also demands codes
    // fitted to the data.
    EXPECT_LT(deflated(std::string(50000, 'x')).size(), 200u);
}

// The space in `- -b` stays because `--` would be another operator. A slash after a value divides,
// while one after `=` or `!` opens a pattern, whose spaces stay and which an escaped slash or one
// in brackets does not end. Strings and templates, nested ones too, are copied untouched.
TEST(ScriptSqueezer, LinesLoseOnlyTheSpacesThatPartNoWords) {
    const struct {
        const char *line, *squeezed;
    } cases[] = {
        {"let a = b + c;", "let a=b+c;"},
        {"return x", "return x"},
        {"if (typeof x === \"y\") f(a, b);", "if(typeof x===\"y\")f(a,b);"},
        {"x = a / b / c;", "x=a/b/c;"},
        {"x = a - -b + +c;", "x=a- -b+ +c;"},
        {"f(a);  // the end", "f(a);"},
        {"s = \"a  =  b // no comment\";", "s=\"a  =  b // no comment\";"},
        {"s = 'it\\'s  ( here )';", "s='it\\'s  ( here )';"},
        {"r = /a  b\\/ [/ ] c/g.test(s);", "r=/a  b\\/ [/ ] c/g.test(s);"},
        {"t = `a  ${b + `x = ${ c }`}  d` + e;", "t=`a  ${b + `x = ${ c }`}  d`+e;"},
        {"t = `${a ? \"x  y\" : `p = q`}` + e;", "t=`${a ? \"x  y\" : `p = q`}`+e;"},
        {"if (!/^L\\d+$/.test(h)) return;", "if(!/^L\\d+$/.test(h))return;"},
        {"a = b ;   ", "a=b;"},
    };
    for (const auto& c : cases) EXPECT_EQ(squeezed_line(c.line), c.squeezed) << c.line;
}

// The second argument is the mark that makes a line a comment when it comes first after the
// indentation. Spaces inside a kept line stay, and a last line without an end gets one.
TEST(ScriptSqueezer, CommentLinesIndentationAndEmptyLinesGo) {
    EXPECT_EQ(compact("// a comment\n\n  let a = 1;\n\t  // another\n    b();\n", "//"), "let a = 1;\nb();\n");
    EXPECT_EQ(compact("/* style */\n  #s { top: 0 }\n", "/*"), "#s { top: 0 }\n");
    EXPECT_EQ(compact("last line without an end", "//"), "last line without an end\n");
}

// A line break stays wherever a statement may end there, so that automatic
// semicolons fall where they fell in the source.
TEST(ScriptSqueezer, BreaksGoOnlyWhereNoStatementEnds) {
    // The breaks after `[`, `,` and `;` go, but the one after `2` stays, since a number may end a
    // statement even though `]` follows.
    EXPECT_EQ(squeezed_script("const a = [\n  1,\n  2\n];\nf()\n"), "const a=[1,2\n];f()\n");
    EXPECT_EQ(squeezed_script("x = 1\ny = 2\n"), "x=1\ny=2\n");
    EXPECT_EQ(squeezed_script("function f(a) {\n  // why\n  return a\n}\n"), "function f(a){return a\n}\n");
}
