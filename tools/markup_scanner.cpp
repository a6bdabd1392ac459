/*
 * Turns a line's bytes into markup events through a window of at most three held bytes. Feeding
 * fills the window and a full one is read at once; at a tab or the line's end the missing bytes
 * are filled in with padding, and a step that would use up padding is refused. The anchor search
 * at the end does not use the scanner: it runs over a copy of the line, so its markers can differ
 * from the scanner's anchor events.
 */
#include "tools/markup_scanner.h"

#include "document/markup.h"

void MarkupScanner::emit(std::vector<MarkupEvent>& events, MarkupEvent event) {
    // Colour codes, anchors and the other events take no cell, so tab stops worked out from this
    // count ignore markup.
    if (event.kind == MarkupEvent::Kind::shown) ++cells_;
    events.push_back(event);
}

bool MarkupScanner::take_step(uint8_t padding, std::vector<MarkupEvent>& events) {
    uint8_t bytes[lookahead];
    // The padding stands in for bytes not yet fed, so that one reading routine serves a full
    // window and a partly filled one.
    for (size_t i = 0; i < lookahead; ++i) bytes[i] = i < held_count_ ? held_[i].byte : padding;
    const MarkupStep step = read_markup(bytes);
    const size_t at = held_[0].at;
    size_t length = markup_length(step.kind);
    switch (step.kind) {
    case MarkupStep::line_end:
        // A CR or LF inside the content is taken as an ordinary byte here:
        // the source reader has made it no line end.
        emit(events, {MarkupEvent::Kind::shown, at, step.value});
        // Only this one byte is used up, so whatever follows it is read as a step of its own.
        length = 1;
        break;
    case MarkupStep::shown:
    case MarkupStep::escaped_tilde:
        emit(events, {MarkupEvent::Kind::shown, at, step.value});
        break;
    case MarkupStep::colour_code:
        if (length > held_count_) return false;
        emit(events, {MarkupEvent::Kind::colour_code, at, step.value});
        break;
    case MarkupStep::anchor:
        if (length > held_count_) {
            // Only the line's CR can come after "~#": the renderer takes it
            // for the name; the anchor search finds no marker there.
            if (padding != carriage_return || held_count_ != 2) return false;
            emit(events, {MarkupEvent::Kind::cut_marker, at, carriage_return});
            length = held_count_;
            break;
        }
        emit(events, {MarkupEvent::Kind::anchor, at, step.value});
        break;
    case MarkupStep::dropped_tilde:
        emit(events, {MarkupEvent::Kind::dropped_tilde, at, step.value});
        break;
    }
    if (length > held_count_) return false;
    held_count_ -= length;
    // The bytes left over move to the front, since held_[0] must be the start of the next step.
    for (size_t i = 0; i < held_count_; ++i) held_[i] = held_[i + length];
    return true;
}

void MarkupScanner::feed(uint8_t byte, size_t at, std::vector<MarkupEvent>& events) {
    // Between calls at most two bytes stay held, so the index stays within the array.
    held_[held_count_++] = {byte, at};
    // With three bytes held the first step is decided whatever follows.
    while (held_count_ == lookahead) take_step(0, events);
}

void MarkupScanner::settle(std::vector<MarkupEvent>& events) {
    // Stops at a held "~#", which a space must not complete; the two bytes stay for the next byte
    // to name.
    while (held_count_ > 0 && take_step(' ', events)) {
    }
}

void MarkupScanner::end_line(std::vector<MarkupEvent>& events) {
    while (held_count_ > 0 && take_step(carriage_return, events)) {
    }
    // Nothing may carry over into another line, even when the last step was refused.
    held_count_ = 0;
}

bool MarkupScanner::expects_anchor_name() const {
    return held_count_ == 2 && held_[0].byte == tilde && held_[1].byte == anchor_sign;
}

std::vector<MarkupEvent> scan_line(const uint8_t* content, size_t length) {
    MarkupScanner scanner;
    std::vector<MarkupEvent> events;
    for (size_t i = 0; i < length; ++i) scanner.feed(content[i], i, events);
    scanner.end_line(events);
    return events;
}

std::vector<AnchorMarker> anchor_markers(const uint8_t* content, size_t length) {
    std::vector<uint8_t> line(content, content + length);
    // The search gets no length, so the CR has to mark where the line ends.
    line.push_back(carriage_return);
    std::vector<AnchorMarker> markers;
    // The search goes on at the name byte, not after it, so a tilde used as a name can itself
    // begin a marker: in "~#~#A" positions 0 and 2 are both tried.
    for (const uint8_t* marker = line.data(); (marker = next_anchor_marker(marker)) != nullptr; marker += 2) {
        markers.push_back({static_cast<size_t>(marker - line.data()), marker[2]});
    }
    return markers;
}
