/*
 * Wraps a libvterm instance so tests can feed it output and ask what a user would see. Bytes pass
 * through feed() into the parser; cell queries then read the screen layer, while pen and cursor
 * queries read the state layer beneath it. Mode changes are not queried but arrive through a
 * callback during feeding and are kept in fields. Keys go the other way: libvterm encodes them
 * into its output buffer, which is drained straight afterwards. The free functions at the end cut
 * raw output into pieces without needing a terminal.
 */
#include "support/virtual_terminal.h"

#include "console/cp437.h"

#include <vterm.h>

namespace pagina_test {

namespace {
int colour_index(const VTermColor& colour, bool foreground) {
    // The default test comes first because libvterm marks a default colour with an extra flag on
    // top of its indexed or RGB type, so the later tests would match it too.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return default_colour;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return rgb_colour;
}
}  // namespace

// Runs inside vterm_input_write or a reset, with self being the pointer registered in the
// constructor. The plain int and void* parameters let the header declare it without the libvterm
// types.
int VirtualTerminal::on_property(int property, void* value, void* self) {
    VirtualTerminal* terminal = static_cast<VirtualTerminal*>(self);
    const VTermValue* given = static_cast<VTermValue*>(value);
    if (property == VTERM_PROP_ALTSCREEN) terminal->alternate_ = given->boolean != 0;
    if (property == VTERM_PROP_CURSORVISIBLE) terminal->cursor_visible_ = given->boolean != 0;
    if (property == VTERM_PROP_MOUSE) terminal->mouse_mode_ = given->number;
    return 1;
}

VirtualTerminal::VirtualTerminal(int rows, int columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // The switch to and from the alternate screen, the cursor's visibility
    // and mouse reporting are watched.
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = [](VTermProp property, VTermValue* value, void* self) {
            return on_property(property, value, self);
        };
        return c;
    }();
    // libvterm keeps the pointer to the table rather than a copy, so the table is static. It also
    // keeps this, so the object must stay at one address.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without this the screen layer has no second buffer and a program's switch to the alternate
    // screen has no effect.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
    vterm_free(vt_);
}

// Passes on everything except an incomplete UTF-8 sequence at the end. After "a" E2 86, the scan
// skips 86, finds E2 two bytes back needing three, and so writes only "a"; E2 86 waits in
// unfinished_ for the next call.
void VirtualTerminal::feed(const std::string& bytes) {
    std::string text = unfinished_ + bytes;
    // Where the last sequence starts, and how many bytes it has.
    size_t whole = text.size();
    // Three bytes back is enough, since the longest incomplete sequence is three bytes of a
    // four-byte one. If no lead byte turns up there, whole stays at the full size and libvterm
    // handles the malformed bytes.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back) whole = text.size() - back;
        break;
    }
    unfinished_ = text.substr(whole);
    vterm_input_write(vt_, text.data(), whole);
}

void VirtualTerminal::feed(const uint8_t* bytes, size_t count) {
    feed(std::string(reinterpret_cast<const char*>(bytes), count));
}

int VirtualTerminal::rows() const {
    int r, c;
    vterm_get_size(vt_, &r, &c);
    return r;
}

int VirtualTerminal::columns() const {
    int r, c;
    vterm_get_size(vt_, &r, &c);
    return c;
}

void VirtualTerminal::resize(int rows, int columns) {
    vterm_set_size(vt_, rows, columns);
}

void VirtualTerminal::clear() {
    vterm_screen_reset(screen_, 1);
}

namespace {
VTermScreenCell cell_at(VTermScreen* screen, int row, int column) {
    VTermScreenCell cell{};
    VTermPos pos{row, column};
    // The result is ignored: a position outside the screen leaves the zeroed cell, which glyph()
    // reports as a space.
    vterm_screen_get_cell(screen, pos, &cell);
    return cell;
}
}  // namespace

uint32_t VirtualTerminal::glyph(int row, int column) const {
    uint32_t c = cell_at(screen_, row, column).chars[0];
    return c == 0 ? uint32_t{' '} : c;
}

// Offsets in the result are bytes, not columns, as soon as a glyph outside ASCII appears in the
// row.
std::string VirtualTerminal::row_text(int row) const {
    std::string text;
    for (int column = 0; column < columns(); ++column) text += utf8(glyph(row, column));
    return text;
}

int VirtualTerminal::foreground(int row, int column) const {
    return colour_index(cell_at(screen_, row, column).fg, true);
}

int VirtualTerminal::background(int row, int column) const {
    return colour_index(cell_at(screen_, row, column).bg, false);
}

namespace {
// Takes the colour by value because the conversion overwrites its argument.
Rgb as_rgb(const VTermScreen* screen, VTermColor colour) {
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}
}  // namespace

Rgb VirtualTerminal::foreground_rgb(int row, int column) const {
    return as_rgb(screen_, cell_at(screen_, row, column).fg);
}

Rgb VirtualTerminal::background_rgb(int row, int column) const {
    return as_rgb(screen_, cell_at(screen_, row, column).bg);
}

void VirtualTerminal::set_palette_colour(int index, Rgb colour) {
    VTermColor c;
    vterm_color_rgb(&c, static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                    static_cast<uint8_t>(colour.blue));
    // Cells already drawn with this index change too, since as_rgb looks up the palette at the
    // time of reading.
    vterm_state_set_palette_color(vterm_obtain_state(vt_), index, &c);
}

bool VirtualTerminal::blink(int row, int column) const {
    return cell_at(screen_, row, column).attrs.blink != 0;
}

bool VirtualTerminal::bold(int row, int column) const {
    return cell_at(screen_, row, column).attrs.bold != 0;
}

namespace {
VTermColor pen_colour(VTerm* vt, VTermAttr which) {
    VTermValue value{};
    vterm_state_get_penattr(vterm_obtain_state(vt), which, &value);
    return value.color;
}
}  // namespace

int VirtualTerminal::pen_foreground() const {
    return colour_index(pen_colour(vt_, VTERM_ATTR_FOREGROUND), true);
}

int VirtualTerminal::pen_background() const {
    return colour_index(pen_colour(vt_, VTERM_ATTR_BACKGROUND), false);
}

Rgb VirtualTerminal::pen_foreground_rgb() const {
    return as_rgb(screen_, pen_colour(vt_, VTERM_ATTR_FOREGROUND));
}

Rgb VirtualTerminal::pen_background_rgb() const {
    return as_rgb(screen_, pen_colour(vt_, VTERM_ATTR_BACKGROUND));
}

bool VirtualTerminal::pen_blink() const {
    VTermValue value{};
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BLINK, &value);
    return value.boolean != 0;
}

int VirtualTerminal::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VirtualTerminal::cursor_column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

std::string VirtualTerminal::take_output() {
    std::string out;
    // The size is no limit on the result: longer output is gathered over several reads, each
    // removing what it returns.
    char buffer[256];
    size_t n;
    while ((n = vterm_output_read(vt_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
}

std::string VirtualTerminal::key_bytes(VTermKey key, VTermModifier modifiers) {
    // Drops bytes already waiting, such as replies to queries in the fed output, so that the
    // result holds this key alone.
    take_output();
    vterm_keyboard_key(vt_, key, modifiers);
    return take_output();
}

std::string VirtualTerminal::character_bytes(uint32_t character, VTermModifier modifiers) {
    take_output();
    vterm_keyboard_unichar(vt_, character, modifiers);
    return take_output();
}

std::string utf8(uint32_t c) {
    uint8_t bytes[4];
    const int length = utf8_encode(c, bytes);
    return std::string(bytes, bytes + length);
}

// Joining the pieces gives the input back unchanged. "ab" ESC "[1mc" becomes "ab", the sequence
// ESC "[1m", and "c".
std::vector<OutputPiece> split_output(const std::string& bytes) {
    std::vector<OutputPiece> pieces;
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\x1b') {
            size_t end = i + 1;
            // The '[' must be stepped over first, because its value 5Bh lies in the final-byte
            // range 40h-7Eh and would end the sequence at once.
            if (end < bytes.size() && bytes[end] == '[') {
                ++end;
                while (end < bytes.size() &&
                       !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
                    ++end;
                }
            }
            // Takes in the final byte, or the single byte after a plain ESC. A sequence cut off by
            // the end of the input becomes a piece with what there is.
            end = end < bytes.size() ? end + 1 : bytes.size();
            pieces.push_back({true, bytes.substr(i, end - i)});
            i = end;
        } else {
            size_t end = bytes.find('\x1b', i);
            if (end == std::string::npos) end = bytes.size();
            pieces.push_back({false, bytes.substr(i, end - i)});
            i = end;
        }
    }
    return pieces;
}

// Accepts other attributes as well, such as ESC "[1m", and the bare ESC "[m", where the loop has
// nothing to check. A '?' or a space among the parameters makes it false.
bool is_colour_sequence(const std::string& sequence) {
    if (sequence.size() < 3 || sequence.compare(0, 2, "\x1b[") != 0 || sequence.back() != 'm') {
        return false;
    }
    for (size_t i = 2; i + 1 < sequence.size(); ++i) {
        char c = sequence[i];
        if (!((c >= '0' && c <= '9') || c == ';')) return false;
    }
    return true;
}

}  // namespace pagina_test
