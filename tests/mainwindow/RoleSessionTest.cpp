// A role's work as one record, without a window: what a role keeps when it is left while its request runs, what
// a result that arrives while it is hidden changes, and what it shows when it returns.
#include "mainwindow/RoleSession.h"

#include <gtest/gtest.h>

namespace {

AnswerWords words() {
    return {"2026-12-18 10:00:00 +00:00", [](const std::string& key) { return "<" + key + ">"; }};
}

AnswerUpdate composed(const CommunicationCallbackData& result) {
    switch (roleTraits(result.aiRole).answerPlace) {
    case AnswerPlace::Speech:
        return composeSpeechAnswer(result, words());
    case AnswerPlace::Picture:
        return composeImageAnswer(result, words());
    default:
        return composeTextAnswer(result, words());
    }
}

} // namespace

TEST(RoleSession, ALeftRoleKeepsItsWorkAndTakesItsResultWhileHidden) {
    enum class Outcome { Answered, Failed, Cut };
    struct Row {
        AiRole role;
        Outcome outcome;
        // The panes the role returns to (empty for roles without them) and the end of its log.
        std::string upper;
        std::string lower;
        std::string logEnd;
    };
    const std::string stamp = "AI (2026-12-18 10:00:00 +00:00):\n\n";
    const Row rows[] = {
        {AiRole::Translator, Outcome::Answered, "Dzień dobry", "why",
         stamp + "<here_is_my><translation>:\n\nDzień dobry\n\n<here_is_my_explanation>:\n\nwhy"},
        {AiRole::Translator, Outcome::Failed, "", "boom", stamp + "boom"},
        {AiRole::Translator, Outcome::Cut, "Dzień", "wh",
         stamp + "Dzień\n\n(answer cut off: length)\n\n<here_is_my_explanation>:\n\nwh"},
        {AiRole::Teacher, Outcome::Answered, "Dzień dobry", "why",
         stamp + "<watch_blackboard>:\n\nDzień dobry\n\n<here_is_my_explanation>:\n\nwhy"},
        {AiRole::Teacher, Outcome::Failed, "", "", stamp + "boom"},
        {AiRole::Programmer, Outcome::Answered, "", "", stamp + "Dzień dobry"},
        {AiRole::Programmer, Outcome::Cut, "", "", stamp + "Dzień\n\n(answer cut off: length)"},
        {AiRole::Speaker, Outcome::Answered, "", "", "\n\n" + stamp + "<audio_file_generated>"},
        {AiRole::ImageGeneration, Outcome::Failed, "", "", stamp + "Error generating image: boom"},
    };
    for (const Row& row : rows) {
        const RoleTraits& traits = roleTraits(row.role);
        SCOPED_TRACE(std::string(traits.id) + " outcome " + std::to_string(static_cast<int>(row.outcome)));
        RoleSession session;
        session.userText = "Good morning";
        session.output = "old output";
        session.explanation = "old explanation";
        session.blackboard = "old blackboard";
        session.log = "User (then):\n\nGood morning";
        session.startAnswer();
        // Pieces arrive, then the role is left: nothing is drawn, the session takes them.
        if (traits.modelType == ModelType::Text) {
            session.addPiece(traits.answerPlace, "Dzie", "w", "10:00");
            session.addPiece(traits.answerPlace, "ń", "h", "10:00");
            EXPECT_EQ(session.live.output, "Dzień");
            if (row.role == AiRole::Translator) {
                EXPECT_EQ(session.output + "|" + session.explanation, "Dzień|wh");
            } else if (row.role == AiRole::Teacher) {
                EXPECT_EQ(session.blackboard + "|" + session.teacherExplanation, "Dzień|wh");
            }
        }

        CommunicationCallbackData result;
        const AiRole id = traits.role;
        switch (row.outcome) {
        case Outcome::Answered:
            result = CommunicationCallbackData::answer(id, "Dzień dobry", "why", "/tmp/out.wav");
            break;
        case Outcome::Failed:
            result = CommunicationCallbackData::failure(id, "boom");
            break;
        case Outcome::Cut:
            result = CommunicationCallbackData::cut(id, "Dzień", "wh", "length");
            break;
        }
        session.finishAnswer(traits.answerPlace, composed(result));

        // Back in the role: the inputs as left, the answer in its panes and the log, nothing live.
        EXPECT_EQ(session.userText, "Good morning");
        EXPECT_FALSE(session.live.running);
        EXPECT_TRUE(session.live.output.empty());
        if (row.role == AiRole::Translator) {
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
        const std::string expectedLog = "User (then):\n\nGood morning" +
                                        std::string(traits.answerPlace == AnswerPlace::Speech ? "" : "\n\n") +
                                        row.logEnd;
        EXPECT_EQ(session.log, expectedLog);
    }
}

TEST(RoleSession, AStoppedAnswerLeavesWhatArrivedInALogAnsweringRoleOnly) {
    const struct {
        AiRole role;
        bool pieces;
        std::string gained;
    } rows[] = {
        {AiRole::Programmer, true, "\n\nAI (10:00):\n\nDzień\n\n<stopped>"},
        {AiRole::Programmer, false, "\n\nAI (10:05):\n\n<stopped>"},
        {AiRole::Translator, true, "\n\nAI (10:05):\n\n<stopped>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(roleTraits(row.role).id));
        RoleSession session;
        session.log = "User (then):\n\nHi";
        session.startAnswer();
        if (row.pieces) {
            session.addPiece(roleTraits(row.role).answerPlace, "Dzień", "", "10:00");
        }
        EXPECT_EQ(session.stopAnswer(roleTraits(row.role).answerPlace, "<stopped>", "10:05"), row.gained);
        EXPECT_EQ(session.log, "User (then):\n\nHi" + row.gained);
        EXPECT_FALSE(session.live.running);
    }
}
