/*
 * Runs the controller of the error limit and log file against a fake package and a prompter that
 * records messages instead of showing them. The fixture installs the prompter, hands over the
 * model and then the package, so each test starts from an initialised page. From there values
 * travel from Options to Package on loading and back on saving, while a changed log file name goes
 * through the package's event into the controller.
 */
#include "ui/workbench/pages/summary/data/UConvertMiscController.h"

#include "QStringPrinter.h"
#include "core/model/UConvertMiscOptions.h"
#include "platform/UFolders.h"
#include "platform/UPrompter.h"
#include "ui/workbench/pages/summary/data/UConvertMiscUIPackage.h"

#include <QDate>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// The two controls: setting the log file fires its change as the edit does.
class TFakeMiscPackage : public TConvertMiscUIPackage
{
public:
    TFakeMiscPackage() { LogFile.setObjectName(QStringLiteral("edtLogFile")); }
    double ErrorsValue() const override { return Value; }
    void SetErrorsValue(double value) override { Value = value; }
    QString LogFileName() const override { return Name; }
    void SetLogFileName(const QString &name) override
    {
        // An unchanged name fires nothing. A new one is stored before the event, so a handler that
        // reads LogFileName() gets the new name, and one that sets another name re-enters here
        // with a different value.
        if (name == Name)
            return;
        Name = name;
        if (OnLogFileChange)
            OnLogFileChange(&LogFile);
    }
    void SetLogFileDirectInput(bool value) override { DirectInput = value; }

    QObject LogFile;
    double Value = 0;
    QString Name;
    bool DirectInput = true;
};

class TRecordingPrompter : public IPrompter
{
public:
    explicit TRecordingPrompter(QStringList &messages) : FMessages(messages) {}
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        FMessages.append(text);
        return mrOk;
    }
    int ShowModal(QDialog &) override { return mrCancel; }

private:
    QStringList &FMessages;
};

class ConvertMiscControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The prompter goes in before Init, so a message raised during Init is recorded too. It
        // holds a reference to Messages.
        FOldPrompter = SetPrompter(std::make_unique<TRecordingPrompter>(Messages));
        Controller.SetModel(&Options);
        Controller.Init(&Package);
    }
    // Putting the old prompter back here destroys the recording one while the list it refers to
    // still exists.
    void TearDown() override { SetPrompter(std::move(FOldPrompter)); }

    TConvertMiscOptions Options;
    TFakeMiscPackage Package;
    TConvertMiscController Controller;
    QStringList Messages;

private:
    std::unique_ptr<IPrompter> FOldPrompter;
};

TEST_F(ConvertMiscControllerTest, ANewPageProposesTodaysLogInTheAppDataFolder)
{
    const QString expected = GetAppDataFolder() + QStringLiteral("/Tolvane2/")
                             + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                             + QStringLiteral(".log");
    EXPECT_EQ(Package.Name, expected);
    EXPECT_FALSE(Package.DirectInput);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(ConvertMiscControllerTest, ANewPageRunsWithItsZeroErrorsNotTheDefault)
{
    // Nothing was loaded into the page first, so the 0 it started with is what gets written to the
    // model.
    Controller.SaveAllSessionOptions();
    EXPECT_EQ(Options.ErrorsToAllow, 0);
    EXPECT_EQ(Options.LogFile, Package.Name);
}

TEST_F(ConvertMiscControllerTest, SavesAndLoadsTheErrorsAndTheLogFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An existing log keeps its content: the run appends to it.
    const QString existing = dir.filePath(QStringLiteral("old.log"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier run\n");
    file.close();

    Options.ErrorsToAllow = 7;
    Options.LogFile = existing;
    Controller.LoadAllSessionOptions();
    EXPECT_EQ(Package.Value, 7);
    EXPECT_EQ(Package.Name, existing);
    EXPECT_TRUE(Messages.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier run\n"));

    Package.Value = 12.5;
    Controller.SaveAllSessionOptions();
    // The half rounds up: 12.5 becomes 13, where truncation would give 12.
    EXPECT_EQ(Options.ErrorsToAllow, 13);
    EXPECT_EQ(Options.LogFile, existing);
}

TEST_F(ConvertMiscControllerTest, AnUncreatableLogFileIsNamedAndCleared)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("missing/run.log"));
    Package.SetLogFileName(name);
    // Clearing the refused name fires the change a second time, now with an empty name. The count
    // of 1 requires that an empty name raises no message.
    ASSERT_EQ(Messages.size(), 1);
    const QString prefix =
        QStringLiteral("Can not create log file \"") + name + QStringLiteral("\": ");
    EXPECT_TRUE(Messages[0].startsWith(prefix)) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].endsWith(QStringLiteral(", please select another file.")));
    // The closing phrase has 29 characters, so more than 30 after the prefix leaves at least two
    // for the reason.
    EXPECT_GT(Messages[0].size(), prefix.size() + 30); // the reason stands between
    EXPECT_TRUE(Package.Name.isEmpty());

    // A session naming such a file loads with the same refusal.
    Options.LogFile = name;
    // The name was cleared above, so loading it again counts as a change and fires the event; an
    // equal name would have been ignored.
    Controller.LoadSessionOptions();
    EXPECT_EQ(Messages.size(), 2);
    EXPECT_TRUE(Package.Name.isEmpty());
}

} // namespace
} // namespace tolvane
