// Reads a line's bytes as the viewer's renderer does (read_markup of
// document/markup.h), fed one byte at a time, and tells what each step
// makes of the line: a shown cell, a colour code, an anchor marker, a
// dropped tilde, or an anchor marker cut by the line end. Used to expand
// tabs to the cells the reader will see and to check the markup an author
// wrote. Where the F-keys find anchors is anchor_markers's business.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct MarkupEvent {
    enum class Kind {
        shown,          // one cell: `at` is the byte shown, `value` its byte
        colour_code,    // `at` is the tilde, `value` the attribute
        anchor,         // `at` is the tilde, `value` the name byte
        dropped_tilde,  // `at` is the tilde; the digit after it is shown
        cut_marker,     // '~#' right before the line end; `at` is the tilde
    };
    Kind kind;
    size_t at;
    uint8_t value;
};

class MarkupScanner {
public:
    // Reads the byte at position `at` of the line; appends what it completes.
    void feed(uint8_t byte, size_t at, std::vector<MarkupEvent>& events);
    // The line's CR: completes whatever is pending.
    void end_line(std::vector<MarkupEvent>& events);
    // Completes a pending tilde or tilde and digit as if an ordinary
    // character came next (a tab about to be expanded). Not while an anchor
    // name is expected: that byte is the name, whatever it is.
    void settle(std::vector<MarkupEvent>& events);
    bool expects_anchor_name() const;
    // Cells shown so far by completed events.
    size_t cells() const { return cells_; }

private:
    // The renderer looks at most three bytes ahead; fewer are held while
    // the step they start is not yet decided.
    static constexpr size_t lookahead = 3;
    struct Held {
        uint8_t byte;
        size_t at;
    };
    // Reads the step at the first held byte, the bytes after the held ones
    // taken as `padding`; gives false when the step would take padding.
    bool take_step(uint8_t padding, std::vector<MarkupEvent>& events);
    void emit(std::vector<MarkupEvent>& events, MarkupEvent event);

    Held held_[lookahead] = {};
    size_t held_count_ = 0;
    size_t cells_ = 0;
};

// Every event of a whole line of content (its CR not included).
std::vector<MarkupEvent> scan_line(const uint8_t* content, size_t length);

// An anchor marker where the F-keys' search finds one: the tilde's position
// and the name byte.
struct AnchorMarker {
    size_t at;
    uint8_t name;
};
// Every marker of a line of content (its CR not included), as the viewer's
// anchor search sees them (find_anchor_in_line of document/markup.h).
std::vector<AnchorMarker> anchor_markers(const uint8_t* content, size_t length);
