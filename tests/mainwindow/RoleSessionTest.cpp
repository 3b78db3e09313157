// A role's work as one record, without a window: what a role keeps when it is left while its request runs, what
// a result that arrives while it is hidden changes, and what it shows when it returns.
#include "mainwindow/RoleSession.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the translated interface texts. Returning the key in angle brackets lets the
// expected logs show which keys were looked up: here_is_my becomes <here_is_my>.
std::string word(const std::string& key) {
    return "<" + key + ">";
}

// A request as it stands before any answer. The fixed time gives the log header User (2026-12-18
// 09:59:00 +00:00).
ConversationExchange asked(const std::string& userText) {
    ConversationExchange exchange;
    exchange.time = "2026-12-18T09:59:00+00:00";
    exchange.model = "GPT";
    exchange.userText = userText;
    return exchange;
}

} // namespace

TEST(RoleSession, ALeftRoleKeepsItsWorkAndTakesItsResultWhileHidden) {
    enum class Outcome { Answered, Failed, Cut };
    struct Row {
        AiRole role;
        Outcome outcome;
        // The panes the role returns to (empty for roles without them) and its log's AI entry, without its time.
        std::string upper;
        std::string lower;
        std::string aiEntry;
    };
    // A failure lands differently by role: the translator shows boom in its lower pane, the
    // teacher leaves both panes empty and has it in the log only. A cut answer gets its reason in
    // the log entry, while the panes hold just the text that arrived.
    const Row rows[] = {
        {AiRole::Translator, Outcome::Answered, "Dzień dobry", "why",
         "<here_is_my><translation>:\n\nDzień dobry\n\n<here_is_my_explanation>:\n\nwhy"},
        {AiRole::Translator, Outcome::Failed, "", "boom", "boom"},
        {AiRole::Translator, Outcome::Cut, "Dzień", "wh",
         "Dzień\n\n(answer cut off: length)\n\n<here_is_my_explanation>:\n\nwh"},
        {AiRole::Teacher, Outcome::Answered, "Dzień dobry", "why",
         "<watch_blackboard>:\n\nDzień dobry\n\n<here_is_my_explanation>:\n\nwhy"},
        {AiRole::Teacher, Outcome::Failed, "", "", "boom"},
        {AiRole::Programmer, Outcome::Answered, "", "", "Dzień dobry"},
        {AiRole::Programmer, Outcome::Cut, "", "", "Dzień\n\n(answer cut off: length)"},
        {AiRole::Speaker, Outcome::Answered, "", "", "<audio_file_generated>"},
        {AiRole::ImageGeneration, Outcome::Failed, "", "", "Error generating image: boom"},
    };
    for (const Row& row : rows) {
        const RoleTraits& traits = roleTraits(row.role);
        SCOPED_TRACE(std::string(traits.id) + " outcome " + std::to_string(static_cast<int>(row.outcome)));
        RoleSession session;
        session.userText = "Good morning";
        // The old values are markers: fields the role answers into must lose them, and the other
        // roles' fields must still hold them at the end.
        session.output = "old output";
        session.explanation = "old explanation";
        session.blackboard = "old blackboard";
        EXPECT_EQ(session.startExchange(asked("Hi")), "User (2026-12-18 09:59:00 +00:00):\n\nHi");
        // Pieces arrive, then the role is left: nothing is drawn, the session takes them.
        if (traits.modelType == ModelType::Text) {
            // Each piece carries a part of the answer and a part of the explanation. Dzie and ń
            // join to Dzień, w and h to wh, and the first piece replaces the old marker instead of
            // being appended to it.
            session.addPiece(traits.answerPlace, "Dzie", "w", "2026-12-18T10:00:00+00:00");
            session.addPiece(traits.answerPlace, "ń", "h", "2026-12-18T10:00:01+00:00");
            EXPECT_EQ(session.live.output, "Dzień");
            EXPECT_EQ(session.exchanges.back().answer, "Dzień");
            if (row.role == AiRole::Translator) {
                EXPECT_EQ(session.output + "|" + session.explanation, "Dzień|wh");
            } else if (row.role == AiRole::Teacher) {
                // The programmer has no branch here because its answer goes to the log, not to
                // panes; its pieces are covered by the two checks above.
                EXPECT_EQ(session.blackboard + "|" + session.teacherExplanation, "Dzień|wh");
            }
        }

        CommunicationCallbackData result;
        switch (row.outcome) {
        case Outcome::Answered:
            // All answered roles get the same data, audio path included. The speaker's log entry
            // still holds only <audio_file_generated>, so the role decides which parts are used.
            result = CommunicationCallbackData::answer(row.role, "Dzień dobry", "why", "/tmp/out.wav");
            break;
        case Outcome::Failed:
            result = CommunicationCallbackData::failure(row.role, "boom");
            break;
        case Outcome::Cut:
            result = CommunicationCallbackData::cut(row.role, "Dzień", "wh", "length");
            break;
        }
        ConversationExchange finished = finishedExchange(session.exchanges.back(), result, 0, word);
        // Set before finishExchange(), which writes the log: the AI header prints this time, and
        // only a fixed one can be compared.
        finished.answerTime = "2026-12-18T10:00:05+00:00";
        session.finishExchange(row.role, finished, word);

        // Back in the role: the inputs as left, the answer in its panes and the log, nothing live.
        EXPECT_EQ(session.userText, "Good morning");
        EXPECT_FALSE(session.live.running);
        ASSERT_EQ(session.exchanges.size(), 1u);
        EXPECT_NE(session.exchanges.back().outcome, ExchangeOutcome::Streaming);
        if (row.role == AiRole::Translator) {
            // The final result overrides the streamed pieces. After a failure the partial Dzień is
            // gone from the upper pane, and after an answer wh has become why.
            EXPECT_EQ(session.output, row.upper);
            EXPECT_EQ(session.explanation, row.lower);
            EXPECT_EQ(session.blackboard, "old blackboard");
        } else if (row.role == AiRole::Teacher) {
            EXPECT_EQ(session.blackboard, row.upper);
            EXPECT_EQ(session.teacherExplanation, row.lower);
            EXPECT_EQ(session.output, "old output");
        } else {
            EXPECT_EQ(session.output, "old output");
            EXPECT_EQ(session.explanation, "old explanation");
        }
        const std::string expectedLog =
            "User (2026-12-18 09:59:00 +00:00):\n\nHi\n\nAI (2026-12-18 10:00:05 +00:00):\n\n" + row.aiEntry;
        // Compares the whole log, not just its end, so an entry left over from the streamed pieces
        // would fail.
        EXPECT_EQ(session.log, expectedLog);

        // Kept and read back, the role shows the same.
        RoleSession restored;
        // Starts from an empty session and gets only the inputs and the exchanges, so the log and
        // the panes have to be rebuilt from those.
        restored.restore(row.role, session.inputs(row.role), {1, row.role, "", session.exchanges},
                         [](int) -> AnswerWords { return word; });
        EXPECT_EQ(restored.log, session.log);
        EXPECT_EQ(restored.userText, "Good morning");
        if (const auto panes = answerPaneElements(traits.answerPlace)) {
            EXPECT_EQ(*restored.paneText(panes->upper), row.upper);
            EXPECT_EQ(*restored.paneText(panes->lower), row.lower);
        }
    }
}

// The programmer answers into the log, so the partial text stays there with the stop note after
// it. The translator's log gets the note alone, as does a programmer stopped before any piece
// came.
TEST(RoleSession, AStoppedAnswerLeavesWhatArrivedInALogAnsweringRoleOnly) {
    const struct {
        AiRole role;
        bool pieces;
        std::string aiEntry;
    } rows[] = {
        {AiRole::Programmer, true, "AI (2026-12-18 10:00:00 +00:00):\n\nDzień\n\n<request_stopped>"},
        {AiRole::Translator, true, "<request_stopped>"},
        {AiRole::Programmer, false, "<request_stopped>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(roleTraits(row.role).id));
        RoleSession session;
        session.startExchange(asked("Hi"));
        if (row.pieces) {
            // The only time given for the answer, so the 10:00:00 in the first row's AI header
            // comes from this piece.
            session.addPiece(roleTraits(row.role).answerPlace, "Dzień", "", "2026-12-18T10:00:00+00:00");
        }
        const AnswerUpdate update = session.stopExchange(row.role, 0, word);
        EXPECT_TRUE(update.joinedEntry().ends_with(row.aiEntry)) << update.joinedEntry();
        // The returned update and the stored log must agree: the log ends with a blank line and
        // then exactly the text of the update.
        EXPECT_TRUE(session.log.ends_with("\n\n" + update.joinedEntry()));
        EXPECT_EQ(session.exchanges.back().outcome, ExchangeOutcome::Stopped);
        EXPECT_FALSE(session.live.running);
        // Read back, it is the same.
        RoleSession restored;
        // The inputs stay empty because only the log, rebuilt from the stopped exchange, is
        // compared.
        restored.restore(row.role, {}, {1, row.role, "", session.exchanges}, [](int) -> AnswerWords { return word; });
        EXPECT_EQ(restored.log, session.log);
    }
}
