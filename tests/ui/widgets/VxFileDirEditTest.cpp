/*
 * Tests the edits for a file name and for folders: how their text reads back as a name, and how
 * dialogs, drops, completion and keys change it. The fixture creates a temporary folder with known
 * entries and puts a scripted prompter in place of the present one, so that a handler answers each
 * dialog. A dialog test sets that handler first, then presses the button or key, and last reads
 * the edit together with what the handler recorded. The prompter is shared, so TearDown must give
 * the former one back.
 */
#include "ui/widgets/VxFileDirEdit.h"

#include "tests/support/UiTestSupport.h"
#include "ui/widgets/data/VxFileDirEditRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tolvane;

namespace {

// A folder with the files "a.xml", "b.xml", "with blank.xml" and the folders "sub" and
// "two words"; every dialog is answered by a scripted prompter whose handler plays the user.
class VxFileDirEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        for (const char *file : {"a.xml", "b.xml", "with blank.xml"}) {
            QFile f(Path(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir().mkpath(Path("sub")));
        ASSERT_TRUE(QDir().mkpath(Path("two words")));
        auto prompter = std::make_unique<test::TScriptedPrompter>();
        // Taken before the move below, which hands the prompter over. The plain pointer lets tests
        // set OnShowModal and is good until TearDown replaces the prompter.
        Prompter = prompter.get();
        FPrevious = SetPrompter(std::move(prompter));
    }
    void TearDown() override { SetPrompter(std::move(FPrevious)); }

    QString Path(const char *relative) const
    {
        // An empty argument gives the folder with a closing slash, which the completion tests type
        // to list its entries. cleanPath makes sure that there is just one slash between the two
        // parts.
        return QDir::cleanPath(FDir.path()) + u'/' + QString::fromUtf8(relative);
    }
    // Answers the file dialog: records how it was set up, chooses the file (cancels for an
    // empty one).
    void AnswerFileDialog(const QString &chosen)
    {
        // The handler runs after this method has returned, so it holds its own copy of the name.
        // It stays in place for every later dialog until another is set. The cast to a reference
        // throws if a dialog of another kind comes up.
        Prompter->OnShowModal = [this, chosen](QDialog &dialog) {
            auto &files = dynamic_cast<QFileDialog &>(dialog);
            // Filled by position, so the values must stand in the order of TShown's members.
            // value(0) gives an empty string when no file is preselected.
            Shown = {files.directory().absolutePath(), files.selectedFiles().value(0),
                     files.nameFilters(), files.selectedNameFilter(), files.defaultSuffix(),
                     files.acceptMode(), files.fileMode()};
            // Counted before the answer is chosen, so a cancelled dialog is a run too and a count
            // that stays the same means no dialog opened.
            ++Runs;
            if (chosen.isEmpty())
                return mrCancel;
            files.selectFile(chosen);
            return mrOk;
        };
    }

    struct TShown
    {
        QString Directory;
        QString File;
        QStringList Filters;
        QString Filter;
        QString Suffix;
        QFileDialog::AcceptMode Accept = QFileDialog::AcceptOpen;
        QFileDialog::FileMode Mode = QFileDialog::AnyFile;
    } Shown;
    int Runs = 0;
    QTemporaryDir FDir;
    std::unique_ptr<IPrompter> FPrevious;
    test::TScriptedPrompter *Prompter = nullptr;
};

// Drags the files onto the widget and drops them there when it takes them, as the file
// manager does; answers whether it took them.
bool Drop(QWidget &target, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A widget that refuses the drag gets no drop, as in a real drag. Sending the drop anyway
    // would test a case that Qt does not produce.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

QImage Paint(QWidget &widget, qreal ratio)
{
    // The image has the widget's size in device pixels, 680 x 160 for 340 x 80 at ratio 2, while
    // the ratio set on it keeps the painting in logical units. Magenta shows wherever the widget
    // paints nothing.
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

} // namespace

TEST_F(VxFileDirEdit, NamesReadBackResolvedAndQuoted)
{
    const QString blank = Path("with blank.xml");
    const QString missing = Path("no such file.xml");
    // The text goes in as if typed, not through SetFileName, so the rows test the reading alone.
    // In the row with -x the name ends at the closing quote and the rest is dropped. A folder gets
    // one closing slash, not a second one.
    const struct { QString text; bool addQuotes; QString expected; } cases[] = {
        {Path("a.xml"), true, Path("a.xml")},
        {blank, true, blank},                                  // an existing file stays whole
        {u'"' + missing + u'"', true, missing},                // quotes dropped
        {missing, true, missing},                              // a new file's name, whole
        {u'"' + missing + QStringLiteral("\" -x"), true, missing}, // a quoted command line
        {missing, false, missing},
        {Path("sub"), true, Path("sub/")},                     // a folder gets its slash
        {Path("sub/"), true, Path("sub/")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TVxFilenameEdit edit;
        edit.SetAddQuotes(c.addQuotes);
        edit.setText(c.text);
        EXPECT_EQ(edit.FileName(), c.expected);
    }
}

TEST_F(VxFileDirEdit, SettingTheFileNameQuotesBlanksAndRefusesBadNames)
{
    TVxFilenameEdit edit;
    const QString missing = Path("new log.txt");
    edit.SetFileName(missing);
    // The quotes are in the text only because the name holds a blank; reading the name takes them
    // off again. With AddQuotes off, the same name is stored bare.
    EXPECT_EQ(edit.text(), u'"' + missing + u'"');
    EXPECT_EQ(edit.FileName(), missing);
    edit.SetAddQuotes(false);
    edit.SetFileName(missing);
    EXPECT_EQ(edit.text(), missing);
    // Caught by hand and not with EXPECT_THROW, because the message is checked too; a call that
    // does not throw ends in ADD_FAILURE.
    try {
        edit.SetFileName(QStringLiteral("say\"hi"));
        ADD_FAILURE() << "accepted";
    } catch (const EComboEditError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Invalid file name - say\"hi"));
    }
    // QStringLiteral takes its length from the literal, so this is a name of 8 characters with a
    // null in the middle, not the 3 before it.
    EXPECT_THROW(edit.SetFileName(QStringLiteral("nul\0name")), EComboEditError);
    EXPECT_EQ(edit.text(), missing); // unchanged
    // Names this system's files may have, though other systems refuse them.
    for (const char *good : {"a?.xml", "*.xml", "a|b", "<in>"}) {
        SCOPED_TRACE(good);
        edit.SetFileName(Path(good));
        EXPECT_EQ(edit.FileName(), Path(good));
    }
    // An empty name is accepted and clears the box; it does not count as a bad one.
    edit.SetFileName(QString());
    EXPECT_TRUE(edit.text().isEmpty());
}

TEST_F(VxFileDirEdit, ALineBreakCutsThePastedName)
{
    // The cut is at the first \n or \r, whichever comes first, so all three texts end as the same
    // name and nothing after the break survives.
    for (const char *pasted : {"/data/in.xml\nnext", "/data/in.xml\r\nnext", "/data/in.xml\rx"}) {
        SCOPED_TRACE(pasted);
        TVxFilenameEdit file;
        TVxDirectoryEdit folder;
        // Both edits are handled through their common base; the casts are needed because the list
        // must have one element type.
        for (TVxFileDirEdit *edit : {static_cast<TVxFileDirEdit *>(&file),
                                     static_cast<TVxFileDirEdit *>(&folder)}) {
            QSignalSpy changes(edit, &TVxFileDirEdit::OnChange);
            edit->insert(QString::fromUtf8(pasted));
            EXPECT_EQ(edit->text(), QStringLiteral("/data/in.xml"));
            EXPECT_EQ(changes.count(), 1); // only the cut text is announced
        }
        EXPECT_EQ(folder.Directory(), QStringLiteral("/data/in.xml"));
    }
}

TEST_F(VxFileDirEdit, ButtonOpensTheFileDialogWithTheEditsSettings)
{
    TVxFilenameEdit edit;
    // Pairs of a label and its patterns, split by bars. The dialog gets each pair as one Qt
    // filter: the label's pattern list is rewritten with blanks for semicolons, and *.* becomes *.
    edit.SetFilter(QStringLiteral("XML format files (*.xml;*.rdf;*.owl)|*.xml;*.rdf;*.owl|"
                                  "All files (*.*)|*.*"));
    // Filters are counted from 1, so 2 is the second pair, "All files".
    edit.SetFilterIndex(2);
    edit.SetDefaultExt(QStringLiteral("bat"));
    edit.SetDialogKind(dkSave);
    edit.SetFileName(Path("with blank.xml"));
    AnswerFileDialog(Path("two words/out.bat"));
    edit.ButtonClick();
    EXPECT_EQ(Shown.Directory, QDir::cleanPath(FDir.path()));
    // The edit's text has quotes around this name, but the dialog is given the bare path.
    EXPECT_EQ(Shown.File, Path("with blank.xml"));
    EXPECT_EQ(Shown.Filters, (QStringList{QStringLiteral("XML format files (*.xml *.rdf *.owl)"),
                                          QStringLiteral("All files (*)")}));
    EXPECT_EQ(Shown.Filter, QStringLiteral("All files (*)"));
    EXPECT_EQ(Shown.Suffix, QStringLiteral("bat"));
    EXPECT_EQ(Shown.Accept, QFileDialog::AcceptSave);
    EXPECT_EQ(edit.text(), u'"' + Path("two words/out.bat") + u'"');
    EXPECT_EQ(edit.FileName(), Path("two words/out.bat"));
    // The chosen file's folder is kept for the next run, though no initial folder was set here.
    EXPECT_EQ(edit.InitialDir(), Path("two words"));
    EXPECT_EQ(edit.FilterIndex(), 2);
    // The next run starts in the chosen file's folder even after a name without a folder.
    edit.setText(QStringLiteral("plain.bat"));
    // This dialog is cancelled; it is opened only to see which folder it starts in.
    AnswerFileDialog(QString());
    edit.ButtonClick();
    EXPECT_EQ(Shown.Directory, Path("two words"));
}

TEST_F(VxFileDirEdit, CancelAndHandlersDecideWhatChanges)
{
    TVxFilenameEdit edit;
    edit.SetFileName(Path("a.xml"));
    QSignalSpy changes(&edit, &TVxFileDirEdit::OnChange);
    AnswerFileDialog(QString());
    edit.ButtonClick();
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(edit.text(), Path("a.xml"));
    EXPECT_EQ(changes.count(), 0);

    // Before the dialog a handler may stop it; after it a handler may change the name.
    bool run = false;
    QString seen;
    // The handler sees the bare name and answers through action. It reads run by reference, so the
    // same connection first stops the dialog, with Runs staying at 1, and lets it open after run
    // is set to true.
    auto before = QObject::connect(&edit, &TVxFileDirEdit::OnBeforeDialog,
                          [&](QString &name, bool &action) { seen = name; action = run; });
    edit.ButtonClick();
    EXPECT_EQ(seen, Path("a.xml"));
    EXPECT_EQ(Runs, 1);
    run = true;
    // Runs once the dialog has been accepted, hence action comes in true. The name it puts in wins
    // over the file chosen: "with blank.xml" was picked and "b.xml" is stored.
    QObject::connect(&edit, &TVxFileDirEdit::OnAfterDialog,
            [&](QString &name, bool &action) { EXPECT_TRUE(action); name = Path("b.xml"); });
    AnswerFileDialog(Path("with blank.xml"));
    edit.ButtonClick();
    EXPECT_EQ(edit.FileName(), Path("b.xml"));
    QObject::disconnect(before);
}

TEST_F(VxFileDirEdit, DroppedFilesSetTheName)
{
    const QStringList three{Path("a.xml"), Path("b.xml"), Path("with blank.xml")};
    // The first file dropped becomes the name in both rows. The full list is kept only with
    // multiple selection on; otherwise DialogFiles stays empty.
    const struct { bool multiSelect; QStringList listed; } cases[] = {
        {false, {}},
        {true, three},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.multiSelect);
        TVxFilenameEdit edit;
        if (c.multiSelect)
            edit.SetDialogOptions(edit.DialogOptions() | OpenOptionBit(ofAllowMultiSelect));
        QSignalSpy dropped(&edit, &TVxFileDirEdit::OnDropFiles);
        EXPECT_TRUE(Drop(edit, three));
        EXPECT_EQ(edit.FileName(), Path("a.xml"));
        EXPECT_EQ(edit.DialogFiles(), c.listed);
        // One signal for the whole drop, not one for each of the three files.
        EXPECT_EQ(dropped.count(), 1);
        Drop(edit, {Path("b.xml")}); // a new drop forgets the last one's list
        EXPECT_EQ(edit.FileName(), Path("b.xml"));
        EXPECT_EQ(edit.DialogFiles().size(), c.multiSelect ? 1 : 0);
    }
    TVxFilenameEdit refusing;
    refusing.SetAcceptFiles(false);
    // False here means that the drag was already refused on entering, or that the drop was not
    // taken; the text stays empty either way.
    EXPECT_FALSE(Drop(refusing, three));
    EXPECT_TRUE(refusing.text().isEmpty());
}

// Paths here may be thousands of characters long: a deep one is dropped whole.
TEST_F(VxFileDirEdit, ADroppedLongPathIsTakenWhole)
{
    QString deep = FDir.path();
    // Each round adds 201 characters, a slash and 200 letters. From a 20-character start, 14
    // rounds give 2834 and the 15th gives 3035, which ends the loop. None of these folders is
    // created: only the name is tested.
    while (deep.size() < 3000)
        deep += u'/' + QString(200, u'd');
    deep += QStringLiteral("/orders.xml");
    TVxFilenameEdit edit;
    EXPECT_TRUE(Drop(edit, {deep}));
    EXPECT_EQ(edit.FileName(), deep);
}

TEST_F(VxFileDirEdit, DroppedNamesBecomeFolders)
{
    // A folder dropped with a closing slash is stored without it, unlike in the file edit. A drop
    // replaces the present text unless several folders are allowed; then it is added after a
    // semicolon.
    const struct { QString text; bool multiple; QString dropped, expected; } cases[] = {
        {{}, false, Path("a.xml"), QDir::cleanPath(FDir.path())}, // a file gives its folder
        {{}, false, Path("sub/"), Path("sub")},
        {Path("sub"), false, Path("two words"), Path("two words")},
        {Path("sub"), true, Path("two words"), Path("sub") + u';' + Path("two words")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dropped.toStdString());
        TVxDirectoryEdit edit;
        edit.SetMultipleDirs(c.multiple);
        edit.SetDirectory(c.text);
        // "sub" is the second path in each drop and must be ignored, even where several folders
        // are allowed.
        Drop(edit, {c.dropped, Path("sub")}); // only one folder per drop
        EXPECT_EQ(edit.Directory(), c.expected);
    }
}

TEST_F(VxFileDirEdit, FolderButtonUsesTheFolderBrowser)
{
    // The initial folder is used only when the box is empty. In the second row the box names a
    // folder that does not exist, and the browser starts at the root although the initial folder
    // does exist. In the last row the box's own folder is preselected and the chosen one is added
    // to it.
    const struct { QString text, initialDir; bool multiple; QString preselected, result; } cases[] = {
        {{}, {}, false, QStringLiteral("/"), Path("sub")},
        {Path("missing"), Path("two words"), false, QStringLiteral("/"), Path("sub")},
        {{}, Path("two words"), false, Path("two words"), Path("sub")},
        {Path("two words"), {}, true, Path("two words"), Path("two words") + u';' + Path("sub")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TVxDirectoryEdit edit;
        edit.SetDirectory(c.text);
        edit.SetInitialDir(c.initialDir);
        edit.SetMultipleDirs(c.multiple);
        edit.SetDialogText(QStringLiteral("Choose the data folder"));
        QString preselected;
        Prompter->OnShowModal = [&](QDialog &dialog) {
            auto &browser = dynamic_cast<TVxFolderBrowserWindow &>(dialog);
            // Read before SetSelection changes it, so it is what the edit passed to the browser.
            preselected = browser.SelectedPath();
            EXPECT_TRUE(browser.SetSelection(Path("sub")));
            return mrOk;
        };
        edit.ButtonClick();
        EXPECT_EQ(preselected, c.preselected);
        EXPECT_EQ(edit.Directory(), c.result);
        // The folder picked becomes the next initial folder, also when the box holds a list of
        // several.
        EXPECT_EQ(edit.InitialDir(), Path("sub"));
    }
    // Cancelled: nothing changes.
    TVxDirectoryEdit edit;
    edit.SetDirectory(Path("sub"));
    Prompter->OnShowModal = [](QDialog &) { return mrCancel; };
    edit.ButtonClick();
    EXPECT_EQ(edit.Directory(), Path("sub"));
    // Cancelling must not store a start folder either, not even the one that was on show.
    EXPECT_TRUE(edit.InitialDir().isEmpty());
}

TEST_F(VxFileDirEdit, TheDefaultGlyphFollowsTheStyle)
{
    // setStyle does not take ownership, so the styles must outlive the edit; being declared before
    // it, they are destroyed after it.
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("windows")));
    std::unique_ptr<QStyle> themed(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_TRUE(plain && themed);
    TVxDirectoryEdit edit;
    edit.setStyle(themed.get());
    edit.show();
    const int themedGlyph = edit.Button()->ImageIndex();
    edit.setStyle(plain.get());
    const int plainGlyph = edit.Button()->ImageIndex();
    EXPECT_NE(plainGlyph, themedGlyph) << "the plain style takes the plain folder";
    EXPECT_GE(plainGlyph, 0);
    // Back to the first style, to show that the glyph depends on the style in use and not on how
    // many changes came before.
    edit.setStyle(themed.get());
    EXPECT_EQ(edit.Button()->ImageIndex(), themedGlyph);

    // A custom glyph stays what it is.
    edit.SetImageKind(TVxImageKind::ikCustom);
    edit.setStyle(plain.get());
    // No custom image was given, so the index is -1. A style change must not bring back a default
    // glyph for it.
    EXPECT_EQ(edit.Button()->ImageIndex(), -1);
}

TEST_F(VxFileDirEdit, AutoCompleteOffersTheTypedFoldersEntries)
{
    // Folders come first, each with a closing slash so that typing can go on inside them, and then
    // the files. The folder edit offers no files.
    const struct { bool folders; QStringList expected; } cases[] = {
        {false, {Path("sub/"), Path("two words/"), Path("a.xml"), Path("b.xml"),
                 Path("with blank.xml")}},
        {true, {Path("sub/"), Path("two words/")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folders);
        QWidget window;
        TVxFileDirEdit *edit = c.folders ? static_cast<TVxFileDirEdit *>(new TVxDirectoryEdit(&window))
                                         : new TVxFilenameEdit(&window);
        window.show();
        edit->setFocus();
        QTest::keyClicks(edit, Path(""));
        QCompleter *completer = edit->AutoCompleteIntf();
        ASSERT_TRUE(completer);
        QStringList offered;
        // setCurrentRow answers false for a row past the last one, which ends the loop without
        // knowing the count beforehand.
        for (int row = 0; completer->setCurrentRow(row); ++row)
            offered.append(completer->currentCompletion());
        EXPECT_EQ(offered, c.expected);
        QTest::keyClicks(edit, QStringLiteral("w"));
        // Names are matched from their start: "with blank.xml" fits, while "two words" merely
        // contains a w and is not offered. The folder edit therefore has nothing left.
        EXPECT_EQ(completer->completionCount(), c.folders ? 0 : 1);
        edit->SetAutoCompleteFileOptions(0);
        // The options act on the completion already under way: the count drops to 0 with no
        // further key typed.
        EXPECT_EQ(completer->completionCount(), 0);
    }
}

// A name completed inline is offered once: it is no new typing to complete from, so a folder
// linked into itself does not fill the box with its own name again and again.
TEST_F(VxFileDirEdit, AnInlineCompletionIsNotCompletedFurther)
{
    // The link points back to the folder that holds it, so "loop/" contains another "loop/". A
    // completion made from completed text would go on without an end.
    ASSERT_TRUE(QFile::link(FDir.path(), Path("loop")));
    QWidget window;
    auto *edit = new TVxFilenameEdit(&window);
    edit->SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoAppend));
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, Path(""));
    QTest::keyClicks(edit, QStringLiteral("l"));
    EXPECT_EQ(edit->text(), Path("loop/"));
    // Only the "l" was typed; the rest is selected, so the next key would replace it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("oop/"));
}

// Return on a completed name enters it and ends the completion: the list does not stay open
// over the page that the name has just filled.
TEST_F(VxFileDirEdit, EnteringANameClosesTheCompletionList)
{
    QWidget window;
    auto *edit = new TVxFilenameEdit(&window);
    window.show();
    edit->setFocus();
    int entered = 0;
    QObject::connect(edit, &TVxFileDirEdit::nameEntered, [&] { ++entered; });
    // Even with the full name typed, the list stays open with its one match. The assertion below
    // makes sure of that, since otherwise the last check would pass without testing anything.
    QTest::keyClicks(edit, Path("a.xml"));
    QWidget *list = edit->AutoCompleteIntf()->popup();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    EXPECT_FALSE(list->isVisible());
}

// An edit that goes while its list of completions is shown enters no name, though the focus
// leaves it as the list goes: the form that would check the name is going too.
TEST_F(VxFileDirEdit, AnEditThatGoesEntersNoName)
{
    QWidget window;
    auto *edit = new TVxFilenameEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    int entered = 0;
    QObject::connect(edit, &TVxFileDirEdit::nameEntered, [&] { ++entered; });
    QTest::keyClicks(edit, Path("a"));
    ASSERT_TRUE(edit->AutoCompleteIntf()->popup()->isVisible());
    // Deleting the edit takes it out of the window's children, so the window does not delete it
    // again. The counter lives on the stack and can still be read afterwards.
    delete edit;
    EXPECT_EQ(entered, 0);
}

// Browse is no Tab stop of its own: Tab goes from box to box, and the click key (Alt+Down)
// opens the dialog of either box. The button shows no hint but is named for accessibility, also
// after a hint it was given is taken away.
TEST_F(VxFileDirEdit, BrowseIsReachedByTheClickKeyNotByTab)
{
    QWidget window;
    auto *file = new TVxFilenameEdit(&window);
    auto *folder = new TVxDirectoryEdit(&window);
    folder->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    file->setFocus();
    QTest::keyClick(file, Qt::Key_Tab);
    EXPECT_TRUE(folder->hasFocus());
    QTest::keyClick(folder, Qt::Key_Backtab);
    // One Tab forward and one back reach the other box directly; a button that took the focus
    // would stop the walk halfway.
    EXPECT_TRUE(file->hasFocus());

    AnswerFileDialog(Path("a.xml"));
    QTest::keyClick(file, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(file->FileName(), Path("a.xml"));
    EXPECT_EQ(file->DialogTitle(), QStringLiteral("Browse"));
    // The file box and the folder box open dialogs of different classes, so the handler is
    // replaced before the second key. The cast would throw on a wrong dialog.
    Prompter->OnShowModal = [this](QDialog &dialog) {
        EXPECT_TRUE(dynamic_cast<TVxFolderBrowserWindow &>(dialog).SetSelection(Path("sub")));
        return mrOk;
    };
    folder->setFocus();
    QTest::keyClick(folder, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(folder->Directory(), Path("sub"));

    for (TVxFileDirEdit *edit : {static_cast<TVxFileDirEdit *>(file),
                                 static_cast<TVxFileDirEdit *>(folder)}) {
        EXPECT_EQ(edit->Button()->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(edit->ButtonHint(), QString());
        EXPECT_EQ(edit->Button()->accessibleName(), QStringLiteral("Browse"));
        // A hint also serves as the button's accessible name. Taking it away must restore "Browse"
        // and not leave the name empty, as the button has the glyph but no visible hint.
        edit->SetButtonHint(QStringLiteral("Choose"));
        EXPECT_EQ(edit->Button()->accessibleName(), QStringLiteral("Choose"));
        edit->SetButtonHint(QString());
        EXPECT_EQ(edit->Button()->accessibleName(), QStringLiteral("Browse"));
    }
}

// Return enters a typed name and goes on to the form: its default button acts on the name just
// entered, whether or not the form listens for entered names.
TEST_F(VxFileDirEdit, ReturnEntersTheNameAndReachesTheDefaultButton)
{
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens);
        QDialog form;
        auto *edit = new TVxFilenameEdit(&form);
        edit->SetAutoCompleteOptions({}); // no list takes the keyboard
        auto *ok = new QPushButton(QStringLiteral("OK"), &form);
        ok->move(0, 40);
        ok->setDefault(true);
        QStringList seen;
        if (listens)
            QObject::connect(edit, &TVxFileDirEdit::nameEntered,
                             [&] { seen << QStringLiteral("entered ") + edit->FileName(); });
        // Reads the name at the moment of the click, so the entry shows whether the edit had
        // already taken it over.
        QObject::connect(ok, &QPushButton::clicked, [&] { seen << QStringLiteral("OK ") + edit->FileName(); });
        form.show();
        QApplication::setActiveWindow(&form);
        edit->setFocus();
        QTest::keyClicks(edit, Path("b.xml"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Order counts in this comparison: the edit announces the name before the form acts on it.
        // With no listener, Return must still reach the default button.
        QStringList expected{QStringLiteral("OK ") + Path("b.xml")};
        if (listens)
            expected.prepend(QStringLiteral("entered ") + Path("b.xml"));
        EXPECT_EQ(seen, expected);
    }
}

// Each completion option as a file box takes it, by the keys a user presses: a folder typed with
// the start of a name, then more keys, to the list while it is shown (it has the keyboard then).
TEST_F(VxFileDirEdit, CompletionOptionsActOnTheTypedFoldersEntries)
{
    ASSERT_TRUE(QFile(Path("sub/www.notes.xml")).open(QIODevice::WriteOnly));
    constexpr auto bit = [](TVxAutoCompleteOption option) { return AutoCompleteOptionBit(option); };
    constexpr TVxAutoCompleteOptions suggest = bit(acoAutoSuggest);
    // Each row gives the options, the typing and the keys, then four results that are all checked.
    // Rows come in pairs where possible, with and without one option, so that a difference comes
    // from that option. Escape closes the list first where a row tests whether Down or Up opens it
    // again.
    const struct {
        const char *what;
        TVxAutoCompleteOptions options;
        const char *typed; // after the folder
        std::vector<Qt::Key> keys;
        const char *text; // what the box holds then, after the folder
        bool listShown;
        bool focusStays;
        bool rightToLeft;
    } cases[] = {
        {"Tab takes the entry", suggest | bit(acoUseTab), "a", {Qt::Key_Tab}, "a.xml", false, true,
         false},
        {"Tab leaves the box", suggest, "a", {Qt::Key_Tab}, "a", false, false, false},
        {"Down drops the list", suggest | bit(acoUpDownKeyDropsList), "a",
         {Qt::Key_Escape, Qt::Key_Down}, "a", true, true, false},
        {"Up drops the list", suggest | bit(acoUpDownKeyDropsList), "a",
         {Qt::Key_Escape, Qt::Key_Up}, "a", true, true, false},
        {"Down drops nothing", suggest, "a", {Qt::Key_Escape, Qt::Key_Down}, "a", false, true,
         false},
        {"the list reads right to left", suggest | bit(acoRTLReading), "a", {}, "a", true, true,
         true},
        {"the list reads left to right", suggest, "a", {}, "a", true, true, false},
        // Paths carry no web prefixes: an entry named like a web address is matched whole.
        {"prefixes filtered, a name is matched whole", suggest | bit(acoFilterPrefixes), "sub/ww",
         {}, "sub/ww", true, true, false},
        {"prefixes filtered, no match past them", suggest | bit(acoFilterPrefixes), "sub/no", {},
         "sub/no", false, true, false},
        {"appending completes inline", bit(acoAutoAppend), "a", {}, "a.xml", false, true, false},
        {"searching alone completes nothing", bit(acoSearch), "a", {}, "a", false, true, false},
        {"neither list nor inline: no key completes", bit(acoUseTab) | bit(acoUpDownKeyDropsList),
         "a", {Qt::Key_Down}, "a", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *edit = new TVxFilenameEdit(&window);
        edit->SetAutoCompleteOptions(c.options);
        (new QLineEdit(&window))->move(0, 40); // where Tab goes from the box
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, Path(c.typed));
        for (const Qt::Key key : c.keys) {
            // Looked up anew for each key, since the key before may have opened or closed the
            // list. After Escape there is no popup, so the following Down goes to the box.
            QWidget *list = QApplication::activePopupWidget();
            QTest::keyClick(list ? list : edit, key);
        }
        EXPECT_EQ(edit->text(), Path(c.text));
        // An inline completer has no list.
        const QAbstractItemView *list = edit->AutoCompleteIntf()->popup();
        // Without a popup the pointer is null, and the test for it makes both checks read as
        // false: not shown, and not right to left.
        EXPECT_EQ(list && list->isVisible(), c.listShown);
        EXPECT_EQ(list && list->layoutDirection() == Qt::RightToLeft, c.rightToLeft);
        EXPECT_EQ(edit->hasFocus(), c.focusStays);
    }
}

TEST_F(VxFileDirEdit, SmokeAtScaleOneAndTwo)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QWidget window;
        window.resize(340, 80);
        // The children stand on the stack below their window and are destroyed before it, so each
        // leaves the window and none is deleted twice.
        QLineEdit before(&window);
        before.setGeometry(10, 10, 150, 24);
        before.setAccessibleName(QStringLiteral("Description"));
        TVxFilenameEdit file(&window);
        file.setGeometry(10, 44, 150, 24);
        file.setAccessibleName(QStringLiteral("XML file"));
        // This path need not exist; its blank makes the box show the quoted form in the picture.
        file.SetFileName(QStringLiteral("/data/in coming/orders.xml"));
        TVxDirectoryEdit folder(&window);
        folder.setGeometry(180, 44, 150, 24);
        folder.setAccessibleName(QStringLiteral("Data folder"));
        folder.SetDirectory(QStringLiteral("/data"));
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        before.setFocus();
        // Two Tabs lead from the plain edit to the folder box, with the file box as the only stop
        // between them: its button is not one.
        QTest::keyClick(&before, Qt::Key_Tab);
        EXPECT_TRUE(file.hasFocus());
        QTest::keyClick(&file, Qt::Key_Tab);
        EXPECT_TRUE(folder.hasFocus());
        EXPECT_EQ(file.Button()->accessibleName(), QStringLiteral("Browse"));
        EXPECT_EQ(folder.Button()->accessibleName(), QStringLiteral("Browse"));
        for (TVxFileDirEdit *edit : {static_cast<TVxFileDirEdit *>(&file),
                                     static_cast<TVxFileDirEdit *>(&folder)}) {
            // The button's place is given in the edit's coordinates, so this catches a button that
            // is cut off or pushed out at this size.
            EXPECT_TRUE(edit->rect().contains(edit->BtnControl()->geometry()));
            EXPECT_GE(edit->Button()->ImageIndex(), 0); // the default glyph
        }
        const QImage image = Paint(window, ratio);
        // QImage::save does not create folders, so without this the picture would not be written
        // on a fresh build.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        // The ratio goes into the name, as in VxFileDirEdit-1x.png and VxFileDirEdit-2x.png, so
        // the second round does not overwrite the first.
        image.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/VxFileDirEdit-%1x.png").arg(int(ratio)));
    }
}
