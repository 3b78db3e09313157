/*
 * Plays scripted runs of questions, answers and forgets against NewestAnswer and checks its state
 * after each step. The ticket from every ask() is kept in the order asked, so a later step can
 * hand back an old one and make answers arrive late or out of turn without threads or timers.
 */
#include <gtest/gtest.h>

#include "config/NewestAnswer.h"

#include <string>
#include <vector>

namespace {

// One step: ask a question, let the answer to the n-th question asked (from 1) come back, or forget.
struct Step {
    enum Kind { Ask, Answer, Forget } kind;
    // Counts from 1; Ask and Forget rows leave it at 0, as only the Answer branch reads it.
    int question = 0;     // Answer: which question's answer arrives
    bool counts = false;  // Answer: whether it is taken
    bool pending = false; // whether an answer is still to come after the step
};

TEST(NewestAnswer, OnlyTheAnswerToTheLastQuestionCounts) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"answered in turn", {{Step::Ask, 0, false, true}, {Step::Answer, 1, true, false}}},
        {"an older answer after a newer question is dropped",
         {{Step::Ask, 0, false, true},
          {Step::Ask, 0, false, true},
          {Step::Answer, 1, false, true},
          {Step::Answer, 2, true, false}}},
        {"the newer answer first, the older one late",
         {{Step::Ask, 0, false, true},
          {Step::Ask, 0, false, true},
          {Step::Answer, 2, true, false},
          {Step::Answer, 1, false, false}}},
        {"forgetting drops the answer still to come",
         {{Step::Ask, 0, false, true}, {Step::Forget, 0, false, false}, {Step::Answer, 1, false, false}}},
        {"a question after forgetting counts again",
         {{Step::Ask, 0, false, true},
          {Step::Forget, 0, false, false},
          {Step::Ask, 0, false, true},
          {Step::Answer, 1, false, true},
          {Step::Answer, 2, true, false}}},
    };
    for (const Case& c : cases) {
        // A fresh object and ticket list per case, so question numbers start at 1 again in each.
        NewestAnswer answers;
        EXPECT_FALSE(answers.isPending()) << c.name << ": nothing asked yet";
        std::vector<NewestAnswer::Ticket> asked;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const std::string where = c.name + ", step " + std::to_string(i + 1);
            switch (step.kind) {
            case Step::Ask:
                asked.push_back(answers.ask());
                EXPECT_TRUE(answers.isNewest(asked.back())) << where;
                break;
            case Step::Answer:
                // Question 2 reads asked[1]; at() throws if a row names a question not asked yet.
                // Forgetting removes no ticket here, so the next question after it is number 2.
                EXPECT_EQ(answers.accept(asked.at(step.question - 1)), step.counts) << where;
                break;
            case Step::Forget:
                answers.forget();
                break;
            }
            // Checked after refused answers too: when ticket 1 comes back after a second question,
            // pending must stay true until ticket 2 arrives.
            EXPECT_EQ(answers.isPending(), step.pending) << where;
        }
    }
}

} // namespace
