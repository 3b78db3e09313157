// Where an answer is drawn: for each answer place, what a streamed piece, a complete, failed, cut off or stopped
// answer puts into which pane, and what the log gains. The panes must end up showing what the session holds.
#include "mainwindow/AnswerPanes.h"

#include "config/ConversationExport.h"
#include "contextmenu/AppContextMenu.h"
#include "support/TestEnvironment.h"

#include <gtkmm/window.h>

#include <gtest/gtest.h>

namespace {

// The argument true includes hidden characters, so text that is in the buffer but not displayed
// would show up in a comparison too.
std::string textOf(Gtk::TextView* view) {
    return view->get_buffer()->get_text(true);
}

} // namespace

// Goes through three roles, one for each answer place, times five kinds of answer: 15 rows. Each
// row seeds a session with old texts, streams two pieces, ends the answer in the row's way and
// compares panes and log. The form and the panes are shared by the rows, while the session is new
// in each.
TEST(AnswerPanes, EachPlaceGetsEachKindOfAnswerInItsPanesAndLog) {
    AppConfig config;
    const AppCatalog catalog;
    const AppTexts texts;
    const int language = 0;
    const AiRole shownRole = AiRole::Translator;
    const std::string model = "gpt-4.1";
    RoleSessions sessions;
    WindowAreaContext context{config, catalog, texts, language, shownRole, model, sessions};
    WorkerChannel channel;
    Gtk::Window window;
    AppContextMenu menu(window);
    MainForm form(context, channel, menu);
    AnswerPanes panes(form);

    // Piece leaves the answer streaming; the other four end it. Stopped goes through
    // stopExchange(), the remaining three through finishExchange() with a matching result.
    enum class Kind { Piece, Complete, Failed, Cut, Stopped };
    const struct {
        AiRole role;
        Kind kind;
    } rows[] = {
        {AiRole::Translator, Kind::Piece},  {AiRole::Translator, Kind::Complete}, {AiRole::Translator, Kind::Failed},
        {AiRole::Translator, Kind::Cut},    {AiRole::Translator, Kind::Stopped},  {AiRole::Teacher, Kind::Piece},
        {AiRole::Teacher, Kind::Complete},  {AiRole::Teacher, Kind::Failed},      {AiRole::Teacher, Kind::Cut},
        {AiRole::Teacher, Kind::Stopped},   {AiRole::Programmer, Kind::Piece},    {AiRole::Programmer, Kind::Complete},
        {AiRole::Programmer, Kind::Failed}, {AiRole::Programmer, Kind::Cut},      {AiRole::Programmer, Kind::Stopped},
    };
    // Stands in for the translated texts by returning the key in angle brackets, so
    // "request_stopped" appears as "<request_stopped>" and the expected logs do not depend on a
    // language.
    const AnswerWords words = [](const std::string& key) { return "<" + key + ">"; };
    for (const auto& row : rows) {
        const RoleTraits& traits = roleTraits(row.role);
        SCOPED_TRACE(std::string(traits.id) + " kind " + std::to_string(static_cast<int>(row.kind)));
        // Each field gets a different old text, so a pane that was wrongly touched, or wrongly
        // left alone, can be told from its content.
        RoleSession session;
        session.output = "old output";
        session.explanation = "old explanation";
        session.blackboard = "old blackboard";
        session.teacherExplanation = "old teacher";
        session.log = "User (09:59):\n\nHi";
        // Replaces what the previous row left in the shared panes and log before anything is
        // streamed.
        panes.draw(traits.answerPlace, session);
        // Three times are in play: 09:58 for the question, 09:59 for the pieces and 10:00 for the
        // ending. The stamp in an expected log entry thus shows which of them was used.
        ConversationExchange exchange;
        exchange.time = "2026-12-18T09:58:00+00:00";
        session.exchanges = {exchange};
        // The exchange is put into the streaming state by hand, as if its request were under way,
        // before the first piece arrives.
        session.exchanges.back().outcome = ExchangeOutcome::Streaming;
        session.live.running = true;
        // Session and panes are told of a piece separately, session first. Both must get the same
        // pieces, or the later comparison of the drawn log with session.log fails.
        session.addPiece(traits.answerPlace, "Dzie", "wh", "2026-12-18T09:59:00+00:00");
        panes.showPiece(traits.answerPlace, session, "Dzie", "wh");
        // The second piece checks that text is appended: "Dzie" and "ń" must read "Dzień", and
        // "wh" and "y" must read "why".
        session.addPiece(traits.answerPlace, "ń", "y", "2026-12-18T09:59:00+00:00");
        panes.showPiece(traits.answerPlace, session, "ń", "y");

        const AiRole id = traits.role;
        // Every ending is stamped 10:00.
        const auto ended = [&](const CommunicationCallbackData& result) {
            ConversationExchange finished = finishedExchange(session.exchanges.back(), result, 0, words);
            // Overwritten so that the log entries can be compared with fixed text.
            finished.answerTime = "2026-12-18T10:00:00+00:00";
            return finished;
        };
        AnswerUpdate update;
        std::string upper;
        std::string lower;
        std::string logEnd;
        switch (row.kind) {
        case Kind::Piece:
            upper = "Dzień";
            lower = "why";
            // A log-answering role shows the answer so far at the log's end, outside the session's log.
            logEnd = traits.answerPlace == AnswerPlace::LogOnly ? "\n\nAI (2026-12-18 09:59:00 +00:00):\n\nDzień" : "";
            break;
        case Kind::Complete:
            // The complete answer is longer than the pieces, "Dzień dobry" against "Dzień", so the
            // panes must take the final text and not keep the streamed one.
            update =
                session.finishExchange(id, ended(CommunicationCallbackData::answer(id, "Dzień dobry", "why")), words);
            upper = "Dzień dobry";
            lower = "why";
            // Taken from the update rather than written out: this row checks that the log gains
            // exactly that entry, not how the entry is laid out.
            logEnd = "\n\n" + update.joinedEntry();
            break;
        case Kind::Failed:
            // A failure clears the streamed text from the answer pane. The message goes to the log
            // for each place, and to the lower pane only where the place is OutputAndExplanation,
            // so the teacher's lower pane ends up empty.
            update = session.finishExchange(id, ended(CommunicationCallbackData::failure(id, "boom")), words);
            upper = "";
            lower = traits.answerPlace == AnswerPlace::OutputAndExplanation ? "boom" : "";
            logEnd = "\n\nAI (2026-12-18 10:00:00 +00:00):\n\nboom";
            break;
        case Kind::Cut:
            update =
                session.finishExchange(id, ended(CommunicationCallbackData::cut(id, "Dzień", "why", "length")), words);
            upper = "Dzień";
            lower = "why";
            // The note about the cut follows the partial answer. Roles with panes also log the
            // explanation under its heading; for a role that answers in the log only, the
            // explanation is left out.
            logEnd =
                "\n\nAI (2026-12-18 10:00:00 +00:00):\n\nDzień\n\n(answer cut off: length)" +
                std::string(traits.answerPlace == AnswerPlace::LogOnly ? "" : "\n\n<here_is_my_explanation>:\n\nwhy");
            break;
        case Kind::Stopped:
            // The panes keep what arrived; a log-answering role keeps it in the log with the note.
            upper = "Dzień";
            lower = "why";
            // A stop has no result to pass on, so the session closes the exchange from what it
            // already holds.
            update = session.stopExchange(id, 0, words);
            // The log-only entry keeps the 09:59 stamp of its pieces and the partial text. For the
            // pane roles the log gets just the note, and the time is read back from the exchange
            // because the test does not set it.
            logEnd = traits.answerPlace == AnswerPlace::LogOnly
                         ? "\n\nAI (2026-12-18 09:59:00 +00:00):\n\nDzień\n\n<request_stopped>"
                         : "\n\nAI (" + ConversationExport::readableTime(session.exchanges.back().answerTime) +
                               "):\n\n<request_stopped>";
            break;
        }
        if (row.kind != Kind::Piece) {
            panes.showAnswer(traits.answerPlace, update);
        }
        // Called before the panes are read, so the comparisons below do not meet text that is
        // still being fed in.
        panes.feeder().finish();

        // Besides its own two panes, each role is checked for a pane of another place, which must
        // still hold the old text.
        if (row.role == AiRole::Translator) {
            EXPECT_EQ(textOf(&form.textviewAIText), upper);
            EXPECT_EQ(textOf(&form.textviewAIExplanation), lower);
            EXPECT_EQ(textOf(&form.textviewBlackboard), "old blackboard");
        } else if (row.role == AiRole::Teacher) {
            EXPECT_EQ(textOf(&form.textviewBlackboard), upper);
            EXPECT_EQ(textOf(&form.textviewTeacherExplanation), lower);
            EXPECT_EQ(textOf(&form.textviewAIText), "old output");
        } else {
            // The programmer answers in the log alone, so upper and lower are not compared and
            // both answer panes must be unchanged.
            EXPECT_EQ(textOf(&form.textviewAIText), "old output");
            EXPECT_EQ(textOf(&form.textviewBlackboard), "old blackboard");
        }
        EXPECT_EQ(textOf(&form.textviewChatHistory), "User (09:59):\n\nHi" + logEnd);
        // Piece is left out because its live answer is drawn in the log but is not yet part of
        // session.log.
        if (row.kind != Kind::Piece) {
            // Drawn and held alike: the role looks the same when it is drawn again from its session.
            EXPECT_EQ(textOf(&form.textviewChatHistory), session.log);
        }
        // Leaving the role takes the live answer out of the log again.
        panes.withdrawLive();
        // With the live answer withdrawn, the drawn log must be back to the user's entry alone.
        if (row.kind == Kind::Piece) {
            EXPECT_EQ(textOf(&form.textviewChatHistory), session.log);
        }
    }
}
