// The handlers of the query's and the script's failures: the message in red, the run stopped.
#include "ui/workbench/sql/data/USqlFormController.h"

#include "tests/support/ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace tolvane;

// A failed statement shows the info pane; a refused update leaves the grid (and its edits) in
// sight and tells the message in a box.
TEST(SqlFormController, AFailureShowsItsMessageInRedAndAborts)
{
    const struct
    {
        const char *name;
        std::function<bool(TSqlFormController &, const QString &)> fail;
        QStringList boxes;
    } cases[] = {
        {"scrSqlError",
         [](TSqlFormController &controller, const QString &message) {
             TErrorAction action = eaContinue;
             controller.scrSqlError(message, action);
             return action == eaAbort;
         },
         {}},
        {"qrySqlOnUpdateError",
         [](TSqlFormController &controller, const QString &message) {
             TUpdateAction action = uaApplied;
             controller.qrySqlOnUpdateError(message, action);
             return action == uaAbort;
         },
         {QStringLiteral("broken")}},
    };
    for (const auto &c : cases) {
        test::TScriptedPrompterScope prompter;
        TSqlFormController controller;
        int changes = 0;
        controller.OnChanged = [&] { ++changes; };
        EXPECT_TRUE(c.fail(controller, QStringLiteral("broken"))) << c.name;
        EXPECT_EQ(controller.InfoLines(), QStringList({QStringLiteral("broken"), QString()}))
            << c.name;
        EXPECT_TRUE(controller.InfoRed()) << c.name;
        EXPECT_FALSE(controller.GridShown()) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_EQ(prompter->Messages, c.boxes) << c.name;
    }
}

TEST(SqlFormController, AQueryThatAffectedNothingAddsNoLine)
{
    TSqlFormController controller;
    controller.qrySqlAfterExecute();
    EXPECT_TRUE(controller.InfoLines().isEmpty());
}
