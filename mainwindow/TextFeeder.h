#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/textbuffer.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

// Puts texts into text buffers, and runs the steps that follow them, strictly in the order they were asked for.
// GTK takes text in at tens of milliseconds per megabyte, so a long answer written at once would freeze the
// window: large texts go in slices from idle callbacks that take turns with GTK's own layout work, while the
// main loop keeps turning. Small texts go in at once when nothing is waiting, exactly as a direct write would.
class AnswerView;
class FormattedText;

class TextFeeder {
public:
    using Text = std::shared_ptr<const std::string>;

    // Bytes written per turn; a slice never splits a character.
    static constexpr std::size_t sliceBytes = 256 * 1024;
    // An answer costs more per byte (parsing, tags, code blocks): smaller slices keep each turn within a frame.
    static constexpr std::size_t answerSliceBytes = 16 * 1024;

    TextFeeder() = default;
    ~TextFeeder();
    TextFeeder(const TextFeeder&) = delete;
    TextFeeder& operator=(const TextFeeder&) = delete;

    // Replaces the buffer's whole text. Texts must be valid UTF-8.
    void setText(const Glib::RefPtr<Gtk::TextBuffer>& buffer, Text text);
    // Adds the text at the buffer's end, preceded by `lead` when the buffer is not empty at that moment.
    void append(const Glib::RefPtr<Gtk::TextBuffer>& buffer, Text text, std::string lead = {});
    // The same for a view that holds answers: replacing its text forgets them.
    void setText(AnswerView& view, Text text);
    // Adds an answer at the view's end, drawn as the view draws answers, after `lead` when the buffer is not empty.
    void appendAnswer(AnswerView& view, Text text, std::string lead = {});
    // Runs the step once everything asked for before it has been written.
    void then(std::function<void()> step);

    bool isBusy() const { return !pending.empty(); }
    // Writes everything still waiting and runs the steps, now (when the buffers must be complete at once).
    void finish();

    static Text share(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

private:
    struct Item {
        Glib::RefPtr<Gtk::TextBuffer> buffer;
        AnswerView* view = nullptr; // replace: the answers to forget; answer: where it is drawn
        bool answer = false;
        FormattedText* drawing = nullptr; // the answer being drawn, once started
        bool closing = false;             // all written; it ends in the next turn
        Text text;
        std::string lead;
        std::size_t offset = 0;
        bool replace = false;
        bool started = false;
        std::function<void()> step;
    };

    bool canWriteAtOnce(const Item& item);
    void enqueue(Item item);
    // One slice of the first item; false once nothing is waiting.
    bool writeSlice();
    // Slices for about half a frame; false once nothing is waiting.
    bool writeForATurn();
    void writeAnswerSlice(Item& item);

    std::deque<Item> pending;
    // What texts written at once have cost since the burst began.
    gint64 burstStart = 0;
    std::size_t burstCost = 0;
    sigc::connection idle;
};
