/*
 * Plays a user against the folder browser dialog and checks what Execute reports back. A fixture
 * builds a small folder tree in a temporary directory and replaces the application's prompter with
 * a scripted one. A test sets up Dialog and calls Run, which stores a handler and calls Execute;
 * the handler gets the browser window, finds its widgets by object name, and the number it returns
 * stands for the modal answer. Afterwards the test reads Directory, Pidl and DisplayName. Dialog
 * keeps its settings between runs of one test, so the tables set again what a case depends on.
 */
#include "ui/widgets/VxBrowseFolder.h"

#include "platform/UException.h"
#include "tests/support/UiTestSupport.h"

#include "WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tolvane;
using test::Paint;

namespace {

// A folder tree to browse: a/b, c, .hidden and the file f.txt; every dialog is answered by a
// scripted prompter whose handler plays the user.
class VxBrowseForFolderDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // mkpath creates missing parents too, so "a/b" also yields a.
        for (const char *folder : {"a/b", "c", ".hidden"})
            ASSERT_TRUE(QDir().mkpath(Path(folder)));
        // Opening for writing is what creates the file; it stays empty and is closed when the
        // local goes out of scope.
        QFile file(Path("f.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        auto prompter = std::make_unique<test::TScriptedPrompter>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr null.
        // The tests need it later to set OnShowModal and to read Messages.
        Prompter = prompter.get();
        FPrevious = SetPrompter(std::move(prompter));
        // With the temporary folder as root, the listings depend on the tree made above and not on
        // the machine's own folders.
        Dialog.SetRootDirectoryPath(Path(""));
    }
    // Puts back the prompter that was active before SetUp, so later tests do not meet this
    // fixture's script. The Prompter pointer must not be used after this.
    void TearDown() override { SetPrompter(std::move(FPrevious)); }

    // Turns a name from the tables into an absolute path. The root comes back without a trailing
    // slash, so results can be compared as plain strings. An empty name gives the root itself, and
    // "a/b" gives root + "/a/b".
    QString Path(const char *relative) const
    {
        const QString root = QDir::cleanPath(FDir.path());
        return *relative ? root + u'/' + QLatin1String(relative) : root;
    }
    // Runs the dialog with the handler playing the user inside the browser window.
    bool Run(std::function<int(TVxFolderBrowserWindow &)> user)
    {
        // The static_cast is unchecked, so Execute must show nothing but a TVxFolderBrowserWindow
        // through this handler. The user function is captured by value and stays installed until
        // the next Run or an explicit reset.
        Prompter->OnShowModal = [user](QDialog &dialog) {
            return user(static_cast<TVxFolderBrowserWindow &>(dialog));
        };
        return Dialog.Execute();
    }
    // Reads the names directly below the root item, in tree order; deeper levels are not visited.
    // Top-level item 0 is taken to be the root.
    static QStringList Listed(TVxFolderBrowserWindow &window)
    {
        QStringList names;
        QTreeWidgetItem *root = window.findChild<QTreeWidget *>(QStringLiteral("tvFolders"))->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            names.append(root->child(i)->text(0));
        return names;
    }
    // Clicks OK and returns the window's result code. A click that did not close the window leaves
    // the code at QDialog::Rejected, which lets a test tell a refused OK from an accepted one.
    static int ClickOk(TVxFolderBrowserWindow &window)
    {
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        return window.result();
    }

    QTemporaryDir FDir;
    std::unique_ptr<IPrompter> FPrevious;
    // Not owned here; valid from SetUp until TearDown swaps the prompter out.
    test::TScriptedPrompter *Prompter = nullptr;
    TVxBrowseForFolderDialog Dialog;
};

} // namespace

// A starting folder that the tree cannot show falls back to the root. With root a and directory c,
// for example, the window starts at a, and answering OK yields a. The trailing slash of "a/b/"
// must be gone from the result.
TEST_F(VxBrowseForFolderDialog, PreselectionWithinTheRoot)
{
    const struct { const char *root, *directory, *selected; } cases[] = {
        {"", "a/b", "a/b"},
        {"", "", ""},             // nothing preselected: the root
        {"a", "c", "a"},          // outside the root
        {"", "missing", ""},
        {"", "f.txt", ""},        // files are not listed
        {"", ".hidden", ""},      // nor hidden folders
        {"a", "a/b/", "a/b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.root) + " / " + c.directory);
        Dialog.SetRootDirectoryPath(Path(c.root));
        // An empty entry has to become a null string: Path("") would name the root explicitly and
        // so not test the case without a directory.
        Dialog.SetDirectory(*c.directory ? Path(c.directory) : QString());
        QString selectedAtStart;
        EXPECT_TRUE(Run([&](TVxFolderBrowserWindow &window) {
            selectedAtStart = window.SelectedPath();
            return mrOk; // answered without touching anything: what OK would choose
        }));
        EXPECT_EQ(selectedAtStart, Path(c.selected));
        EXPECT_EQ(Dialog.Directory(), Path(c.selected));
        EXPECT_EQ(Dialog.Pidl(), Path(c.selected));
        // fileName gives the last path component, "b" for a/b. For the root it is the temporary
        // folder's own name, which works because Path leaves no trailing slash.
        EXPECT_EQ(Dialog.DisplayName(), QFileInfo(Path(c.selected)).fileName());
    }
}

// The root can be given as a special folder or as a path, and the later setting wins. Setting a
// path resets RootDirectory to fdNoSpecialFolder, while setting fdNoSpecialFolder keeps the path
// already resolved.
TEST_F(VxBrowseForFolderDialog, RootFromASpecialFolderOrAPath)
{
    Dialog.SetRootDirectory(fdProfile);
    EXPECT_EQ(Dialog.RootDirectoryPath(), QDir::cleanPath(QDir::homePath()));
    Dialog.SetRootDirectory(fdNoSpecialFolder); // keeps where the special folder was
    EXPECT_EQ(Dialog.RootDirectoryPath(), QDir::cleanPath(QDir::homePath()));
    // A special folder is set first so that the path on the next line has something to reset.
    Dialog.SetRootDirectory(fdNetwork);
    Dialog.SetRootDirectoryPath(Path("a"));
    EXPECT_EQ(Dialog.RootDirectory(), fdNoSpecialFolder);
    Dialog.SetRootDirectory(fdNetwork); // no counterpart here: the browser starts at the top
    Run([&](TVxFolderBrowserWindow &window) {
        // The tree item carries its path in Qt::UserRole, apart from the text it displays.
        EXPECT_EQ(window.findChild<QTreeWidget *>()->topLevelItem(0)->data(0, Qt::UserRole),
                  QStringLiteral("/"));
        return mrCancel;
    });
}

// The results split on a cancelled run: Directory keeps the value set beforehand, Pidl is emptied,
// and DisplayName still holds the name from the last accepted run.
TEST_F(VxBrowseForFolderDialog, CancelReturnsNothingAndChangesNothing)
{
    // This accepted run on a leaves a Pidl and the display name "a" behind. Without it the checks
    // below could not tell a kept value from one that was never set.
    Dialog.SetDirectory(Path("a"));
    ASSERT_TRUE(Run([](TVxFolderBrowserWindow &) { return mrOk; }));
    Dialog.SetDirectory(Path("c"));
    const struct { const char *name; std::function<int(TVxFolderBrowserWindow &)> user; } cases[] = {
        {"closed", [](TVxFolderBrowserWindow &) { return mrCancel; }},
        {"Cancel pressed after selecting", [&](TVxFolderBrowserWindow &window) {
             // Moving the selection first shows that it is dropped on Cancel: Directory must still
             // be c and not a/b.
             window.SetSelection(Path("a/b"));
             QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCancel")),
                               Qt::LeftButton);
             // After a reject, result() is QDialog::Rejected, and Execute has to take that for a
             // cancel just as it does mrCancel.
             return window.result();
         }},
        {"Escape", [&](TVxFolderBrowserWindow &window) {
             QTest::keyClick(&window, Qt::Key_Escape);
             return window.result();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Run(c.user));
        EXPECT_EQ(Dialog.Directory(), Path("c"));
        EXPECT_TRUE(Dialog.Pidl().isEmpty()); // the previous run's item is released
        EXPECT_EQ(Dialog.DisplayName(), QStringLiteral("a"));
    }
    Prompter->OnShowModal = nullptr; // a prompter without a dialog handler never blocks
    EXPECT_FALSE(Dialog.Execute());
}

// No directory is set, so the root item is current when the window opens. One Down reaches a,
// because the root is expanded and .hidden is not listed by default. Return then has to act as OK.
TEST_F(VxBrowseForFolderDialog, ChoosingByTreeAndKeyboard)
{
    EXPECT_TRUE(Run([&](TVxFolderBrowserWindow &window) {
        window.show(); // keys reach only a shown window
        auto *tree = window.findChild<QTreeWidget *>();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down); // from the root to its first folder, "a"
        QTest::keyClick(tree, Qt::Key_Return);
        window.hide();
        return window.result();
    }));
    EXPECT_EQ(Dialog.Directory(), Path("a"));
}

// OnAcceptChange is asked about a folder as it becomes selected, and its answer drives the OK
// button. The starting selection is asked about as well, hence the root in front of c in the list
// of calls.
TEST_F(VxBrowseForFolderDialog, RejectedFolderDisablesOk)
{
    QStringList asked;
    Dialog.OnAcceptChange = [&](TVxBrowseForFolderDialog &sender, const QString &folder, bool &accept) {
        EXPECT_EQ(sender.Pidl(), folder); // the handler sees the new item
        asked.append(folder);
        accept = folder != Path("c");
    };
    // The answer is mrOk whatever the click did, so the false result has to come from the dialog
    // refusing the rejected folder and not from the user cancelling.
    EXPECT_FALSE(Run([&](TVxFolderBrowserWindow &window) {
        auto *ok = window.findChild<QPushButton *>(QStringLiteral("btnOK"));
        EXPECT_TRUE(ok->isEnabled());
        window.SetSelection(Path("c"));
        EXPECT_FALSE(ok->isEnabled());
        return ClickOk(window) == QDialog::Accepted ? mrOk : mrOk; // answered OK all the same
    }));
    EXPECT_EQ(asked, (QStringList{Path(""), Path("c")}));
    EXPECT_TRUE(Run([&](TVxFolderBrowserWindow &window) {
        // Going from the rejected c to the accepted a has to enable OK again; a button left
        // disabled would make ClickOk return Rejected.
        window.SetSelection(Path("c"));
        window.SetSelection(Path("a"));
        return ClickOk(window);
    }));
    EXPECT_EQ(Dialog.Directory(), Path("a"));
}

// Covers how OK treats the text in the edit box. With a selected, "b" resolves to a/b and an
// absolute path stands by itself. A missing folder under validation closes without a choice,
// whether a handler allows the closing or there is none. Without validation the missing name is
// ignored and the tree's selection a is returned.
TEST_F(VxBrowseForFolderDialog, TypedNamesAndValidation)
{
    const TOptionsDir Validate = OptionBit(odValidate) | OptionBit(odEditBox);
    // An empty typed text stands for the absolute path of c, which is known at run time and so
    // cannot be written in the table. The directory column is read just for the cases with chosen
    // set.
    const struct {
        const char *name;
        TOptionsDir options; // with the edit box: leaving it out would take validation away
        const char *typed;
        bool handler, canClose;
        bool chosen;
        const char *directory;
        int validateCalls;
    } cases[] = {
        {"a name in the selected folder", Validate, "b", true, true, true, "a/b", 0},
        {"an absolute path", Validate, "", true, true, true, "c", 0},
        {"no folder, handler closes", Validate, "nothere", true, true, false, "", 1},
        {"no folder, no handler", Validate, "nothere", false, true, false, "", 0},
        {"no folder without validation", OptionBit(odEditBox), "nothere", true, true, true, "a", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dialog.SetOptions(DefaultBrowseOptions | c.options);
        Dialog.SetDirectory(Path("a"));
        // When nothing is chosen, this is the value Directory must still have after the run.
        const QString before = Dialog.Directory();
        int calls = 0;
        // Dialog is shared by the cases, so a handler left from the previous one would spoil the
        // case that has none.
        Dialog.OnValidateFailed = nullptr;
        if (c.handler)
            Dialog.OnValidateFailed = [&](TVxBrowseForFolderDialog &, const QString &text, bool &canClose) {
                ++calls;
                EXPECT_EQ(text, QString::fromUtf8(c.typed));
                canClose = c.canClose;
            };
        const bool chosen = Run([&](TVxFolderBrowserWindow &window) {
            auto *edit = window.findChild<QLineEdit *>(QStringLiteral("edtFolder"));
            // Cancelling here ends the case with a readable failure instead of using a null
            // pointer below.
            if (!edit) {
                ADD_FAILURE() << "no edit box, options " << Dialog.Options();
                return mrCancel;
            }
            // The box starts with the bare name of the selected folder and not its full path.
            EXPECT_EQ(edit->text(), QStringLiteral("a"));
            edit->setText(*c.typed ? QString::fromUtf8(c.typed) : Path("c"));
            return ClickOk(window) == QDialog::Accepted ? mrOk : mrCancel;
        });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(Dialog.Directory(), c.chosen ? Path(c.directory) : before);
        EXPECT_EQ(calls, c.validateCalls);
    }
}

// Both clicks happen within one run. The first is refused because the handler clears canClose, and
// the window must still work for the second, which resolves "b" below a.
TEST_F(VxBrowseForFolderDialog, HandlerKeepsTheBrowserOpenAndSaysWhy)
{
    // Adding odValidate to the defaults is enough to get the edit box, although the defaults alone
    // have none, as ButtonsByOptions shows.
    Dialog.SetOptions(DefaultBrowseOptions | OptionBit(odValidate));
    Dialog.SetDirectory(Path("a"));
    Dialog.OnValidateFailed = [](TVxBrowseForFolderDialog &, const QString &text, bool &canClose) {
        // The qualification is needed because the fixture's member Prompter hides the function of
        // the same name. The scripted prompter records the message, and the test reads it from
        // Messages.
        tolvane::Prompter().MessageDlg(QStringLiteral("No folder ") + text, mtError, mbOK);
        canClose = false;
    };
    EXPECT_TRUE(Run([&](TVxFolderBrowserWindow &window) {
        auto *edit = window.findChild<QLineEdit *>(QStringLiteral("edtFolder"));
        edit->setText(QStringLiteral("nothere"));
        EXPECT_EQ(ClickOk(window), QDialog::Rejected); // still open, no result
        edit->setText(QStringLiteral("b"));
        return ClickOk(window);
    }));
    EXPECT_EQ(Prompter->Messages, QStringList{QStringLiteral("No folder nothere")});
    EXPECT_EQ(Dialog.Directory(), Path("a/b"));
}

// Without a status text of its own, the old style shows the selected path, shortened if it does
// not fit. A text set beforehand replaces the path and stays through selection changes until
// SetStatusText is called during the run.
TEST_F(VxBrowseForFolderDialog, StatusLineFollowsTheSelection)
{
    Dialog.SetOptions(OptionBit(odStatusAvailable)); // the old style, with its status line
    Dialog.SetDirectory(Path("a"));
    Run([&](TVxFolderBrowserWindow &window) {
        auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
        EXPECT_FALSE(status->isHidden());
        // The width is fixed before selecting, so the text is fitted to a known room: 2000 pixels
        // hold the whole path, 150 force an ellipsis that must still leave the end "/c" readable.
        window.setFixedWidth(2000);
        window.SetSelection(Path("a/b"));
        EXPECT_EQ(status->text(), Path("a/b"));
        window.setFixedWidth(150);
        window.SetSelection(Path("c"));
        EXPECT_TRUE(status->text().contains(QStringLiteral("..."))) << status->text().toStdString();
        EXPECT_TRUE(status->text().endsWith(QStringLiteral("/c")));
        return mrCancel;
    });
    Dialog.SetStatusTextProperty(QStringLiteral("Where the files go"));
    Dialog.OnChange = [](TVxBrowseForFolderDialog &sender, const QString &path) {
        // Neither the starting folder a nor a/b ends in c, so the text changes at the last
        // selection and not earlier.
        if (path.endsWith(u'c'))
            sender.SetStatusText(QStringLiteral("Set while running"));
    };
    Run([&](TVxFolderBrowserWindow &window) {
        auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
        EXPECT_EQ(status->text(), QStringLiteral("Where the files go"));
        window.SetSelection(Path("a/b"));
        EXPECT_EQ(status->text(), QStringLiteral("Where the files go"));
        window.SetSelection(Path("c"));
        EXPECT_EQ(status->text(), QStringLiteral("Set while running"));
        return mrCancel;
    });
}

// The default options give the new style, which has no visible status line. Its text is joined to
// the title instead, with \r in Title() and \n in the label.
TEST_F(VxBrowseForFolderDialog, NewStyleShowsTheStatusTextInTheTitle)
{
    Dialog.SetTitle(QStringLiteral("Choose the data folder"));
    Dialog.SetStatusTextProperty(QStringLiteral("Files are read from here"));
    Run([&](TVxFolderBrowserWindow &window) {
        EXPECT_EQ(window.Title(), QStringLiteral("Choose the data folder\rFiles are read from here"));
        EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblTitle"))->text(),
                  QStringLiteral("Choose the data folder\nFiles are read from here"));
        auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
        EXPECT_TRUE(status->isHidden());
        window.SetSelection(Path("c"));
        EXPECT_TRUE(status->text().isEmpty()); // no status-line update is ever sent
        return mrCancel;
    });
}

// Fixes the order of events: the change for the preselected folder comes before OnInitialized, and
// later selections follow. Handle is set during the run and null again afterwards.
TEST_F(VxBrowseForFolderDialog, EventsDuringARun)
{
    QStringList events;
    Dialog.SetDirectory(Path("a/b"));
    Dialog.OnInitialized = [&](TVxBrowseForFolderDialog &sender) {
        EXPECT_NE(sender.Handle(), nullptr);
        events.append(QStringLiteral("init"));
    };
    Dialog.OnChange = [&](TVxBrowseForFolderDialog &, const QString &path) {
        // Paths are recorded relative to the root, so the expected list does not contain the
        // temporary folder's name.
        events.append(QDir(Path("")).relativeFilePath(path));
    };
    Run([&](TVxFolderBrowserWindow &window) {
        window.SetSelection(Path("c"));
        return mrCancel;
    });
    EXPECT_EQ(events, (QStringList{QStringLiteral("a/b"), QStringLiteral("init"), QStringLiteral("c")}));
    EXPECT_EQ(Dialog.Handle(), nullptr);
    Dialog.SetSelection(Path("c")); // nothing runs: nothing happens
    Dialog.SetOKEnabled(false);
}

// Exceptions thrown in the handlers must not escape: they become a result code, and an item whose
// filter failed is left out of the list.
TEST_F(VxBrowseForFolderDialog, FilterDecidesWhatIsListed)
{
    Dialog.OnShouldShow = [&](TVxBrowseForFolderDialog &, const QString &item, bool &doShow) {
        if (item.endsWith(QStringLiteral("/f.txt")))
            throw Exception(QStringLiteral("broken filter"));
        doShow = !item.endsWith(QStringLiteral("/c"));
    };
    Dialog.OnGetEnumFlags = [&](TVxBrowseForFolderDialog &, const QString &folder,
                                TVxBrowsableObjectClasses &classes) {
        // This also fixes that no folder below the root is enumerated while the window is open.
        EXPECT_EQ(folder, Path(""));
        // Hidden folders and files are requested so that .hidden appears and f.txt gets as far as
        // the filter that throws.
        classes |= ObjectClassBit(ocIncludeHidden) | ObjectClassBit(ocNonFolders);
    };
    Run([&](TVxFolderBrowserWindow &window) {
        // c hidden by the filter, f.txt hidden because its filter failed
        EXPECT_EQ(Listed(window), (QStringList{QStringLiteral(".hidden"), QStringLiteral("a")}));
        return mrCancel;
    });
    // Called directly, outside a run, the same handlers show the result codes behind the listing.
    EXPECT_EQ(Dialog.ShouldShow(Path("f.txt")), frUnexpected);
    EXPECT_EQ(Dialog.ShouldShow(Path("c")), frFalse);
    EXPECT_EQ(Dialog.ShouldShow(Path("a")), frOk);
    // The flags are both input and output. Starting at 0x20, the two classes added by the handler
    // bring them to 0xE0.
    uint32_t flags = 0x20;
    EXPECT_EQ(Dialog.GetEnumFlags(Path(""), flags), frOk);
    EXPECT_EQ(flags, 0x20u | 0x40u | 0x80u);
    Dialog.OnGetEnumFlags = [](TVxBrowseForFolderDialog &, const QString &, TVxBrowsableObjectClasses &) {
        throw Exception(QStringLiteral("broken"));
    };
    flags = 0x20;
    // A handler that throws must leave the caller's flags as they were, with nothing half applied.
    EXPECT_EQ(Dialog.GetEnumFlags(Path(""), flags), frUnexpected);
    EXPECT_EQ(flags, 0x20u);
}

// The widgets are looked up and compared with null, so an option that is off means the widget does
// not exist, not that it is hidden. A help context of 0 gives no Help button; 12 gives one.
TEST_F(VxBrowseForFolderDialog, ButtonsByOptions)
{
    const struct { TOptionsDir options; int helpContext; bool help, newFolder, edit; } cases[] = {
        {DefaultBrowseOptions, 0, false, true, false},
        {DefaultBrowseOptions, 12, true, true, false},
        {TOptionsDir(DefaultBrowseOptions | OptionBit(odNoNewButtonFolder) | OptionBit(odEditBox)), 0, false, false, true},
        {OptionBit(odStatusAvailable), 0, false, false, false}, // the old style has no New Folder
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        Dialog.SetOptions(c.options);
        Dialog.SetHelpContext(c.helpContext);
        Run([&](TVxFolderBrowserWindow &window) {
            EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("btnHelp")) != nullptr, c.help);
            EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("btnNewFolder")) != nullptr, c.newFolder);
            EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("edtFolder")) != nullptr, c.edit);
            return mrCancel;
        });
    }
}

// New Folder already exists in a, so the button has to pick the next free name. The new folder
// also becomes the selection, since OK right after the click returns it.
TEST_F(VxBrowseForFolderDialog, MakeNewFolderCreatesAndSelectsIt)
{
    Dialog.SetDirectory(Path("a"));
    ASSERT_TRUE(QDir().mkpath(Path("a/New Folder")));
    EXPECT_TRUE(Run([&](TVxFolderBrowserWindow &window) {
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnNewFolder")), Qt::LeftButton);
        return ClickOk(window);
    }));
    EXPECT_EQ(Dialog.Directory(), Path("a/New Folder (2)"));
    EXPECT_TRUE(QFileInfo(Path("a/New Folder (2)")).isDir());
}

namespace {

} // namespace

TEST_F(VxBrowseForFolderDialog, SmokeAtScaleOneAndTwo)
{
    // odValidate brings the edit box and a nonzero help context the Help button. The tab order
    // below expects both.
    Dialog.SetOptions(DefaultBrowseOptions | OptionBit(odValidate));
    Dialog.SetHelpContext(1);
    Dialog.SetTitle(QStringLiteral("Choose the folder of the XML files"));
    Dialog.SetStatusTextProperty(QStringLiteral("Every file in it is imported"));
    Dialog.SetDirectory(Path("a/b"));
    Run([&](TVxFolderBrowserWindow &window) {
        window.show();
        // Keyboard focus needs an active window; without it focusWidget() could return null in the
        // loop below.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        auto *tree = window.findChild<QTreeWidget *>();
        tree->setFocus();
        // The round starts at the tree and ends there, so six Tabs pass through the whole cycle.
        const QStringList order = {QStringLiteral("edtFolder"), QStringLiteral("btnHelp"),
                                   QStringLiteral("btnNewFolder"), QStringLiteral("btnOK"),
                                   QStringLiteral("btnCancel"), QStringLiteral("tvFolders")};
        for (const QString &name : order) {
            // The key goes to whatever has the focus at that moment, because each Tab moves it on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
        }
        for (QWidget *w : window.findChildren<QWidget *>()) {
            // findChildren also descends into inner widgets such as the tree's viewport. Their
            // geometry is relative to their own parent, so comparing it with the window's
            // rectangle makes sense for direct children alone.
            if (w->isHidden() || !w->parentWidget() || w->parentWidget() != &window)
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(window.rect().contains(w->geometry()));
            // A widget smaller than its minimum size hint would have its contents cut off.
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
            if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<QPushButton *>(w)) {
                EXPECT_FALSE(w->accessibleName().isEmpty()); // buttons are named by their text
            }
        }
        // The two pictures, at scale 1 and 2, are there to be looked at; nothing here compares
        // them.
        Paint(window, 1).save(test::SaveArtifact(window, QStringLiteral("VxBrowseFolder")));
        Paint(window, 2).save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/VxBrowseFolder@2.png"));
        window.hide();
        return mrCancel;
    });
}
