// The edit field's undo history: undo and redo across pushes, equal states, and the
// oldest states dropped past the limit.
#include "engine/gui/EditHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

// Runs a script of steps: "+text" pushes, "<" undoes when it can, ">" redoes when it can;
// each step writes the current state ("-" when the step could not act).
std::vector<std::u16string> RunScript(CEditHistory& history, const std::vector<std::u16string>& steps)
{
    std::vector<std::u16string> seen;
    for (const std::u16string& step : steps) {
        if (step[0] == u'+') {
            history.Push(step.substr(1));
            seen.push_back(step.substr(1));
        } else if (step == u"<") {
            seen.push_back(history.CanUndo() ? history.Undo() : u"-");
        } else {
            seen.push_back(history.CanRedo() ? history.Redo() : u"-");
        }
    }
    return seen;
}

TEST(EditHistoryTest, ScriptsOfPushesUndosAndRedos)
{
    struct CCase {
        std::vector<std::u16string> steps;
        std::vector<std::u16string> seen;
        size_t count;
    };
    const CCase cases[] = {
        // Typing a, b, c: two undos reach "a", a third has nothing before the first state.
        {{u"+a", u"+ab", u"+abc", u"<", u"<", u"<"}, {u"a", u"ab", u"abc", u"ab", u"a", u"-"}, 3},
        // A push after undoing drops what could have been redone.
        {{u"+a", u"+ab", u"<", u"+ax", u">", u"<"}, {u"a", u"ab", u"a", u"ax", u"-", u"a"}, 2},
        {{u"+a", u"+ab", u"<", u">", u">"}, {u"a", u"ab", u"a", u"ab", u"-"}, 2},
        // The current state pushed again adds nothing; an earlier one is a new state.
        {{u"+a", u"+a", u"+b", u"+a", u"<", u"<"}, {u"a", u"a", u"b", u"a", u"b", u"a"}, 3},
        {{u"<", u">"}, {u"-", u"-"}, 0},
    };
    for (const CCase& c : cases) {
        CEditHistory history;
        EXPECT_EQ(RunScript(history, c.steps), c.seen);
        EXPECT_EQ(history.GetCount(), c.count);
    }
}

TEST(EditHistoryTest, FortyFiveStatesLeaveTheLastFortyOneReachable)
{
    CEditHistory history;
    std::u16string text;
    for (int i = 0; i < 45; ++i) {
        text += u'a';
        history.Push(text);
    }
    EXPECT_EQ(history.GetCount(), 41u);
    EXPECT_EQ(history.GetPosition(), 41u);
    int undos = 0;
    std::u16string reached = text;
    while (history.CanUndo()) {
        reached = history.Undo();
        ++undos;
    }
    EXPECT_EQ(undos, 40);
    EXPECT_EQ(reached, std::u16string(5, u'a'));
    // Redo walks all the way back.
    while (history.CanRedo())
        reached = history.Redo();
    EXPECT_EQ(reached, text);
    // After an undo a push drops the oldest state and the one that could be redone.
    history.Undo();
    history.Push(u"x");
    EXPECT_EQ(history.GetCount(), 40u);
    EXPECT_EQ(history.GetPosition(), 40u);
    EXPECT_EQ(history.Undo(), std::u16string(44, u'a'));
}

} // namespace
} // namespace zj::gui
