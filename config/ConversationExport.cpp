/*
 * Turns one conversation into Markdown or plain text and proposes a file name for it. write picks
 * one of two builders, which walk the exchanges in order and put under each heading the outcome
 * mark, the user's side, the answer, the explanation and the output file, as far as they exist.
 * Headings and marks go through the caller's lookup, so the language is the caller's choice, and
 * times are formatted from the stored ISO text. Nothing is written to disk here: the result is a
 * string.
 */
#include "config/ConversationExport.h"

#include <glib.h>

namespace {

using TextLookup = ConversationExport::TextLookup;

// The mark of an exchange that did not end with an answer; "" for one that did.
std::string outcomeMark(const ConversationExchange& exchange, const TextLookup& text) {
    switch (exchange.outcome) {
    case ExchangeOutcome::Answered:
        return {};
    case ExchangeOutcome::Failed:
        return text("conversation_export_failed");
    case ExchangeOutcome::Stopped:
        return text("conversation_export_stopped");
    case ExchangeOutcome::CutOff:
        return text(exchange.closedWhileStreaming ? "conversation_export_closed" : "conversation_export_cut_off");
    case ExchangeOutcome::Streaming:
        return text("conversation_export_streaming");
    }
    // Reached only by a value that is none of the enumerators, which then counts as unmarked.
    return {};
}

// Every line of the user's text quoted, so that it reads as theirs whatever Markdown it holds.
std::string quoted(const std::string& text) {
    // The mark is written at the start and after each line break: "a\nb" becomes "> a\n> b", and a
    // blank line keeps its mark, so the quotation does not break off there.
    std::string result = "> ";
    for (const char c : text) {
        result += c;
        if (c == '\n') {
            result += "> ";
        }
    }
    return result;
}

// An empty body drops the heading as well, so an exchange without an answer shows no bare answer
// heading.
void addSection(std::string& out, const std::string& heading, const std::string& body) {
    if (!body.empty()) {
        out += heading + "\n\n" + body + "\n\n";
    }
}

std::string markdown(const Conversation& conversation, const TextLookup& text) {
    std::string out = "# " + text(std::string(roleTraits(conversation.role).id)) + " — " +
                      ConversationExport::readableTime(conversation.started) + "\n\n";
    for (const ConversationExchange& exchange : conversation.exchanges) {
        const std::string mark = outcomeMark(exchange, text);
        out += "## " + ConversationExport::readableTime(exchange.time) + " · " + exchange.model + "\n\n";
        if (!mark.empty()) {
            out += "**" + mark + "**\n\n";
        }
        // addSection does not fit here, since quoted never returns "": an empty text would still
        // give "> " and a heading over nothing.
        if (const std::string user = userTextWithAttachments(exchange); !user.empty()) {
            out += "**" + text("conversation_export_user") + "**\n\n" + quoted(user) + "\n\n";
        }
        addSection(out, "**" + text("conversation_export_answer") + "**", exchange.answer);
        addSection(out, "**" + text("explanation") + "**", exchange.explanation);
        addSection(out, "**" + text("conversation_export_file") + "**", exchange.outputFile);
    }
    return out;
}

std::string plainText(const Conversation& conversation, const TextLookup& text) {
    std::string out = text(std::string(roleTraits(conversation.role).id)) + " — " +
                      ConversationExport::readableTime(conversation.started) + "\n\n";
    for (const ConversationExchange& exchange : conversation.exchanges) {
        const std::string mark = outcomeMark(exchange, text);
        out += "=== " + ConversationExport::readableTime(exchange.time) + " · " + exchange.model + " ===\n\n";
        if (!mark.empty()) {
            out += "[" + mark + "]\n\n";
        }
        addSection(out, text("conversation_export_user") + ":", userTextWithAttachments(exchange));
        addSection(out, text("conversation_export_answer") + ":", exchange.answer);
        addSection(out, text("explanation") + ":", exchange.explanation);
        addSection(out, text("conversation_export_file") + ":", exchange.outputFile);
    }
    return out;
}

std::string formatTime(const std::string& isoTime, const char* format) {
    // GLib reads a time without an offset only when given a default zone; with nullptr such a text
    // counts as unreadable and the result is "".
    g_autoptr(GDateTime) time = g_date_time_new_from_iso8601(isoTime.c_str(), nullptr);
    if (time == nullptr) {
        return {};
    }
    g_autofree gchar* text = g_date_time_format(time, format);
    // The std::string copy is made before g_autofree releases text.
    return text != nullptr ? text : std::string();
}

} // namespace

std::string ConversationExport::write(const Conversation& conversation, Format format, const TextLookup& text) {
    return format == Format::Markdown ? markdown(conversation, text) : plainText(conversation, text);
}

std::string ConversationExport::defaultFileName(const Conversation& conversation, Format format,
                                                const std::string& now) {
    std::string date = formatTime(conversation.started, "%Y-%m-%d");
    if (date.empty()) {
        date = formatTime(now, "%Y-%m-%d");
    }
    // Without a readable date the hyphen goes too, which gives translator.md.
    return std::string(roleTraits(conversation.role).id) + (date.empty() ? "" : "-" + date) +
           (format == Format::Markdown ? ".md" : ".txt");
}

std::string ConversationExport::readableTime(const std::string& isoTime) {
    const std::string readable = formatTime(isoTime, "%Y-%m-%d %H:%M:%S %:z");
    return readable.empty() ? isoTime : readable;
}
