// A terminal emulator in memory (libvterm), with an alternate screen as
// xterm has: bytes go in, cells, colours and the cursor come out, and key presses come out as the bytes this terminal
// sends for them in its current modes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <vterm_keycodes.h>

struct VTerm;
struct VTermScreen;

namespace pagina_test {

// Colours as the palette index the terminal was told (0-7 the ANSI
// colours, 8-15 the bright ones), or one of these.
constexpr int default_colour = -1;  // the terminal's default, never sent by the viewer
constexpr int rgb_colour = -2;

// A colour as red, green and blue.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

class VirtualTerminal {
public:
    VirtualTerminal(int rows, int columns);
    ~VirtualTerminal();
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(const std::string& bytes);
    void feed(const uint8_t* bytes, size_t count);

    int rows() const;
    int columns() const;
    void resize(int rows, int columns);
    // Forgets everything shown: every cell empty in the default colours,
    // the cursor home, the modes as at power-on.
    void clear();
    // Gives palette entry index (0-15) another colour, as a theme does.
    void set_palette_colour(int index, Rgb colour);

    // The code point in a cell; ' ' for an empty or erased cell.
    uint32_t glyph(int row, int column) const;
    // The row's cells as UTF-8, one character per cell.
    std::string row_text(int row) const;
    int foreground(int row, int column) const;
    int background(int row, int column) const;
    // The colours as the terminal shows them: a palette index through its
    // palette (see set_palette_colour), a 24-bit colour as it was given.
    Rgb foreground_rgb(int row, int column) const;
    Rgb background_rgb(int row, int column) const;
    bool blink(int row, int column) const;
    bool bold(int row, int column) const;
    // The colours and blink the next text is written in.
    int pen_foreground() const;
    int pen_background() const;
    Rgb pen_foreground_rgb() const;
    Rgb pen_background_rgb() const;
    bool pen_blink() const;
    int cursor_row() const;
    int cursor_column() const;
    // Whether the alternate screen is shown (a program switched to it, as
    // a real terminal allows); the cells above are then its cells.
    bool alternate_screen() const { return alternate_; }
    // Whether a program hid the cursor (DECTCEM), and what mouse reports
    // it asked for (0: none, else VTERM_PROP_MOUSE_CLICK, _DRAG or _MOVE).
    bool cursor_visible() const { return cursor_visible_; }
    int mouse_mode() const { return mouse_mode_; }

    // The bytes this terminal sends for a key or a character.
    std::string key_bytes(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
    std::string character_bytes(uint32_t character, VTermModifier modifiers = VTERM_MOD_NONE);

private:
    std::string take_output();
    static int on_property(int property, void* value, void* self);
    VTerm* vt_;
    VTermScreen* screen_;
    bool alternate_ = false;
    bool cursor_visible_ = true;
    int mouse_mode_ = 0;
    // The start of a UTF-8 sequence that the last bytes fed ended in the
    // middle of, held back until its rest comes (libvterm 0.3 decodes a
    // sequence split between two writes as two replacement characters, a
    // cell too many, which wraps the row and scrolls the screen; a
    // terminal reading a pipe gets such splits at any byte).
    std::string unfinished_;
};

// UTF-8 of one code point.
std::string utf8(uint32_t code_point);

}  // namespace pagina_test

namespace pagina_test {

// Terminal output split into escape sequences (ESC [ ... final byte, or ESC
// and one byte) and the text between them.
struct OutputPiece {
    bool sequence;
    std::string bytes;
};
std::vector<OutputPiece> split_output(const std::string& bytes);
// A colour sequence: ESC [ digits and ';' m.
bool is_colour_sequence(const std::string& sequence);

}  // namespace pagina_test
