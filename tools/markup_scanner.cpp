#include "tools/markup_scanner.h"

#include "document/markup.h"

void MarkupScanner::emit(std::vector<MarkupEvent>& events, MarkupEvent event) {
    if (event.kind == MarkupEvent::Kind::shown) ++cells_;
    events.push_back(event);
}

void MarkupScanner::read_text(uint8_t byte, size_t at, std::vector<MarkupEvent>& events) {
    if (byte == tilde) {
        state_ = State::after_tilde;
        tilde_at_ = at;
        return;
    }
    emit(events, {MarkupEvent::Kind::shown, at, byte});
}

void MarkupScanner::feed(uint8_t byte, size_t at, std::vector<MarkupEvent>& events) {
    switch (state_) {
    case State::text:
        read_text(byte, at, events);
        return;
    case State::after_tilde:
        state_ = State::text;
        if (byte == tilde) {
            emit(events, {MarkupEvent::Kind::shown, tilde_at_, tilde});
        } else if (byte == anchor_sign) {
            state_ = State::after_anchor_sign;
        } else if (is_hex_digit(byte)) {
            state_ = State::after_digit;
            digit_ = byte;
        } else {
            // A plain tilde: shown, and the byte after it is read afresh.
            emit(events, {MarkupEvent::Kind::shown, tilde_at_, tilde});
            read_text(byte, at, events);
        }
        return;
    case State::after_anchor_sign:
        state_ = State::text;
        emit(events, {MarkupEvent::Kind::anchor, tilde_at_, byte});
        return;
    case State::after_digit:
        state_ = State::text;
        if (is_hex_digit(byte)) {
            auto attr = static_cast<uint8_t>(hex_value(digit_) * 16 + hex_value(byte));
            emit(events, {MarkupEvent::Kind::colour_code, tilde_at_, attr});
        } else {
            // The tilde alone is consumed; the digit is ordinary text and
            // the byte after it is read afresh.
            emit(events, {MarkupEvent::Kind::dropped_tilde, tilde_at_, digit_});
            emit(events, {MarkupEvent::Kind::shown, tilde_at_ + 1, digit_});
            read_text(byte, at, events);
        }
        return;
    }
}

void MarkupScanner::settle(std::vector<MarkupEvent>& events) {
    if (state_ == State::after_tilde) {
        state_ = State::text;
        emit(events, {MarkupEvent::Kind::shown, tilde_at_, tilde});
    } else if (state_ == State::after_digit) {
        state_ = State::text;
        emit(events, {MarkupEvent::Kind::dropped_tilde, tilde_at_, digit_});
        emit(events, {MarkupEvent::Kind::shown, tilde_at_ + 1, digit_});
    }
}

void MarkupScanner::end_line(std::vector<MarkupEvent>& events) {
    if (state_ == State::after_anchor_sign) {
        // The renderer takes the CR as the name and the line ends at its LF;
        // the anchor jump finds no marker here.
        state_ = State::text;
        emit(events, {MarkupEvent::Kind::cut_marker, tilde_at_, carriage_return});
        return;
    }
    settle(events);
}

std::vector<MarkupEvent> scan_line(const uint8_t* content, size_t length) {
    MarkupScanner scanner;
    std::vector<MarkupEvent> events;
    for (size_t i = 0; i < length; ++i) scanner.feed(content[i], i, events);
    scanner.end_line(events);
    return events;
}
