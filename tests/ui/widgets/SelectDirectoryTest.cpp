/*
 * Runs SelectDirectory against a real temporary folder without a user. SetUp installs a scripted
 * prompter, Choose tells it what to pick in the file dialog, and Answers holds the reply to a
 * question if one is expected. Each case then checks the result, the returned path, the folder on
 * disk and the number of messages.
 */
#include "ui/widgets/UOpenDialog.h"

#include "tests/support/UiTestSupport.h"
#include "ui/widgets/data/VxFileDirEditRules.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace tolvane;

namespace {

// A temporary folder holding the file "file"; the folder dialog is answered by a scripted
// prompter that chooses the folder a case names.
class SelectDirectoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // An ordinary file in the way: a folder "file/sub" cannot be created beneath it, which
        // gives the error case.
        QFile file(Path("file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        auto prompter = std::make_unique<test::TScriptedPrompter>();
        // Ownership moves to SetPrompter on the next line, so a plain pointer is kept for
        // scripting it.
        Prompter = prompter.get();
        FPrevious = SetPrompter(std::move(prompter));
    }
    // Puts the earlier prompter back so that later tests do not meet this one.
    void TearDown() override { SetPrompter(std::move(FPrevious)); }

    QString Path(const QString &relative) const
    {
        return QDir::cleanPath(FDir.path()) + u'/' + relative;
    }
    // The user goes to the temporary folder and types the relative name there.
    void Choose(const QString &relative)
    {
        // The lambda runs later, when the dialog opens, so it holds its own copy of the name.
        Prompter->OnShowModal = [this, relative](QDialog &dialog) {
            // Casting to a reference throws if some other dialog is shown, so a wrong one cannot
            // pass unnoticed.
            auto &files = dynamic_cast<QFileDialog &>(dialog);
            files.setDirectory(FDir.path());
            // An empty name stands for the temporary folder itself, the case of a folder that
            // exists.
            files.selectFile(relative.isEmpty() ? FDir.path() : relative);
            return mrOk;
        };
    }

    QTemporaryDir FDir;
    std::unique_ptr<IPrompter> FPrevious;
    test::TScriptedPrompter *Prompter = nullptr;
};

TEST_F(SelectDirectoryTest, AMissingFolderIsConfirmedAndMadeAsTheOptionsSay)
{
    const TSelectDirOpts prompt = SelectDirOptBit(sdPrompt);
    const TSelectDirOpts create = SelectDirOptBit(sdPerformCreate);
    struct TCase
    {
        const char *Name;
        QString Chosen; // relative to the temporary folder
        TSelectDirOpts Options;
        std::optional<int> Answer; // the answer to the question, when one is expected
        bool Taken;              // SelectDirectory's result
        bool Exists;               // the folder exists afterwards
        int Messages;              // questions and errors put to the user
    };
    const TCase cases[] = {
        {"no option takes the missing folder as it is", "new/deeper", 0, {}, true, false, 0},
        {"create makes it without asking", "new/deeper", create, {}, true, true, 0},
        {"prompt answered yes takes it unmade", "new", prompt, mrYes, true, false, 1},
        {"prompt and create, yes: made", "new/deeper", prompt | create, mrYes, true, true, 1},
        {"prompt and create, no: nothing", "new/deeper", prompt | create, mrNo, false, false, 1},
        {"an existing folder is never asked about", "", prompt | create, {}, true, true, 0},
        {"a folder that cannot be made is an error", "file/sub", create, {}, false, false, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Prompter->Messages.clear();
        Prompter->Answers.clear();
        if (c.Answer)
            Prompter->Answers.push_back(*c.Answer);
        const QString chosen = c.Chosen.isEmpty() ? QDir::cleanPath(FDir.path()) : Path(c.Chosen);
        Choose(c.Chosen);
        // A recognisable start value: when the choice is refused, it must come back unchanged.
        QString directory = QStringLiteral("/start");

        EXPECT_EQ(SelectDirectory(directory, SelectDirOptBit(sdAllowCreate) | c.Options, 0),
                  c.Taken);

        EXPECT_EQ(directory.toStdString(),
                  (c.Taken ? chosen : QStringLiteral("/start")).toStdString());
        EXPECT_EQ(QDir(chosen).exists(), c.Exists);
        EXPECT_EQ(Prompter->Messages.size(), c.Messages)
            << Prompter->Messages.join(u'\n').toStdString();
        // An answer left over means the expected question was not asked.
        EXPECT_TRUE(Prompter->Answers.empty());
        // Removes "new" together with "deeper", so the next case again starts with the folder
        // missing.
        QDir(Path("new")).removeRecursively();
    }
}

} // namespace
