#include "mainwindow/TextFeeder.h"

#include "layout/AnswerView.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>

#include <algorithm>

namespace {

// Same priority as GTK's own text layout work: each turn of the loop then takes one slice and one piece of
// layout, and frames (at a higher priority) still get drawn in between.
constexpr int feedPriority = GDK_PRIORITY_REDRAW + 1;

// Slice length from `offset`, shortened so that it ends on a character boundary.
std::size_t sliceLength(const std::string& text, std::size_t offset, std::size_t most = TextFeeder::sliceBytes) {
    std::size_t length = std::min(most, text.size() - offset);
    while (offset + length < text.size() && length > 0 &&
           (static_cast<unsigned char>(text[offset + length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

} // namespace

TextFeeder::~TextFeeder() {
    idle.disconnect();
}

bool TextFeeder::canWriteAtOnce(const Item& item) {
    // Removing a long text costs as much as writing it.
    if (!pending.empty() || item.text->size() > (item.answer ? answerSliceBytes : sliceBytes) ||
        (item.replace && static_cast<std::size_t>(item.buffer->get_char_count()) > sliceBytes)) {
        return false;
    }
    // Many small texts asked for in one go (a long log drawn again) add up: past a slice's worth within a frame,
    // the rest waits for the idle turns like a long text.
    constexpr gint64 frameMicroseconds = 16000;
    const gint64 now = g_get_monotonic_time();
    if (now - burstStart > frameMicroseconds) {
        burstStart = now;
        burstCost = 0;
    }
    // An answer costs several times its bytes (parsing, tags), and each one a view of its own.
    const std::size_t cost = item.answer ? 8 * item.text->size() + 4096 : item.text->size();
    if (burstCost + cost > sliceBytes) {
        return false;
    }
    burstCost += cost;
    return true;
}

void TextFeeder::setText(const Glib::RefPtr<Gtk::TextBuffer>& buffer, Text text) {
    Item item;
    item.buffer = buffer;
    item.text = text ? std::move(text) : share({});
    item.replace = true;
    enqueue(std::move(item));
}

void TextFeeder::append(const Glib::RefPtr<Gtk::TextBuffer>& buffer, Text text, std::string lead) {
    Item item;
    item.buffer = buffer;
    item.text = text ? std::move(text) : share({});
    item.lead = std::move(lead);
    enqueue(std::move(item));
}

void TextFeeder::setText(AnswerView& view, Text text) {
    Item item;
    item.buffer = view.textView().get_buffer();
    item.view = &view;
    item.text = text ? std::move(text) : share({});
    item.replace = true;
    enqueue(std::move(item));
}

void TextFeeder::appendAnswer(AnswerView& view, Text text, std::string lead) {
    Item item;
    item.buffer = view.textView().get_buffer();
    item.view = &view;
    item.answer = true;
    item.text = text ? std::move(text) : share({});
    item.lead = std::move(lead);
    enqueue(std::move(item));
}

void TextFeeder::then(std::function<void()> step) {
    if (pending.empty()) {
        step();
        return;
    }
    Item item;
    item.step = std::move(step);
    pending.push_back(std::move(item));
}

void TextFeeder::enqueue(Item item) {
    if (canWriteAtOnce(item)) {
        pending.push_back(std::move(item));
        writeSlice();
        return;
    }
    pending.push_back(std::move(item));
    if (!idle.connected()) {
        idle = Glib::signal_idle().connect(sigc::mem_fun(*this, &TextFeeder::writeForATurn), feedPriority);
    }
}

void TextFeeder::finish() {
    idle.disconnect();
    while (writeSlice()) {
    }
}

bool TextFeeder::writeForATurn() {
    // Slices until half a frame has gone: a log drawn again is many small texts, and one turn each would take
    // a frame each; the other half is GTK's, to lay out and draw.
    constexpr gint64 budgetMicroseconds = 10000;
    const gint64 start = g_get_monotonic_time();
    bool more = writeSlice();
    while (more && g_get_monotonic_time() - start < budgetMicroseconds) {
        more = writeSlice();
    }
    return more;
}

bool TextFeeder::writeSlice() {
    if (pending.empty()) {
        return false;
    }
    Item& item = pending.front();
    if (item.step) {
        // Taken off first: the step may ask for more writes.
        auto step = std::move(item.step);
        pending.pop_front();
        step();
        return !pending.empty();
    }
    if (item.answer) {
        writeAnswerSlice(item);
        return !pending.empty();
    }
    const auto& buffer = item.buffer;
    const std::string& text = *item.text;
    const std::size_t length = sliceLength(text, item.offset);
    const char* begin = text.data() + item.offset;
    if (item.replace && !item.started) {
        // An old long text goes in slices too, from its end.
        const int count = buffer->get_char_count();
        const int slice = static_cast<int>(sliceBytes);
        if (item.view != nullptr) {
            item.view->forgetFrom(std::max(0, count - slice));
        }
        if (count > slice) {
            buffer->erase(buffer->get_iter_at_offset(count - slice), buffer->end());
            return true;
        }
        buffer->set_text(begin, begin + length);
    } else if (item.replace) {
        // The rest of a replaced text: like the whole text set at once, nothing to undo.
        buffer->begin_irreversible_action();
        buffer->insert(buffer->end(), begin, begin + length);
        buffer->end_irreversible_action();
    } else {
        // Appends go where the insertion point is after moving it to the end, as a user would expect. Moving it
        // costs a tenth of a millisecond of the view's work even when it is there already.
        if (!buffer->get_iter_at_mark(buffer->get_insert()).is_end()) {
            buffer->place_cursor(buffer->end());
        }
        if (!item.started && !item.lead.empty() && buffer->get_char_count() > 0) {
            buffer->insert_at_cursor(item.lead + std::string(begin, length));
        } else {
            buffer->insert_at_cursor(begin, begin + length);
        }
    }
    item.started = true;
    item.offset += length;
    if (item.offset >= text.size()) {
        pending.pop_front();
    }
    return !pending.empty();
}

void TextFeeder::writeAnswerSlice(Item& item) {
    const std::string& text = *item.text;
    if (!item.started) {
        const auto& buffer = item.buffer;
        if (!buffer->get_iter_at_mark(buffer->get_insert()).is_end()) {
            buffer->place_cursor(buffer->end());
        }
        if (!item.lead.empty() && buffer->get_char_count() > 0) {
            buffer->insert(buffer->end(), item.lead);
        }
        item.drawing = &item.view->addAnswer();
        item.started = true;
    }
    if (item.closing) {
        item.drawing->finish();
        pending.pop_front();
        return;
    }
    const std::size_t length = sliceLength(text, item.offset, answerSliceBytes);
    if (length == text.size()) {
        // Short enough for one slice: drawn whole, parsed once.
        item.drawing->setText(text);
        pending.pop_front();
        return;
    }
    if (length > 0) {
        item.drawing->append(text.substr(item.offset, length));
    }
    item.offset += length;
    if (item.offset >= text.size()) {
        if (length < text.size() && !item.closing) {
            // Ending checks the whole answer once more: a turn of its own for a long one.
            item.closing = true;
            return;
        }
        item.drawing->finish();
        pending.pop_front();
    }
}
