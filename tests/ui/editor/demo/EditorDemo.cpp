// editor_demo FILE: the file in an editor with the highlighter its extension calls for, a
// word-wrap toggle and Ctrl+S to save it back.
#include "platform/UException.h"
#include "ui/editor/SxEditQtClipboard.h"
#include "ui/editor/SxEditView.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxHighlighterBat.h"
#include "ui/editor/data/SxHighlighterIni.h"
#include "ui/editor/data/SxHighlighterJScript.h"
#include "ui/editor/data/SxHighlighterSQL.h"
#include "ui/editor/data/SxHighlighterXML.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include <cstdio>
#include <memory>

using namespace tolvane;

namespace {

// Only the part after the last dot counts, in any letter case: "Dump.SQL" gets the SQL
// highlighter, "dump.sql.txt" none. An unlisted or absent suffix gives null, which main hands to
// the editor as it is.
std::unique_ptr<TSxCustomHighlighter> HighlighterFor(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"sql")
        return std::make_unique<TSxSQLSx>();
    if (ext == u"xml")
        return std::make_unique<TSxXMLSx>();
    if (ext == u"ini")
        return std::make_unique<TSxIniSx>();
    if (ext == u"bat" || ext == u"cmd")
        return std::make_unique<TSxBatSx>();
    if (ext == u"json" || ext == u"js")
        return std::make_unique<TSxJScriptSx>();
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication removes the options Qt itself understands from argc and argv, so it has to come
    // before the count is checked: "-style fusion a.sql" still leaves one file name.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: editor_demo FILE\n", stderr);
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    // Cut, copy and paste go through the desktop clipboard.
    TSxQtClipboard clipboard;
    SetSxClipboard(&clipboard);

    QMainWindow window;
    // The window owns the editor as its child, so nothing here deletes it.
    auto *edit = new TSxEdit(&window);
    window.setCentralWidget(edit);
    edit->Gutter().SetShowLineNumbers(true);
    const std::unique_ptr<TSxCustomHighlighter> highlighter = HighlighterFor(fileName);
    edit->SetHighlighter(highlighter.get());
    try {
        // A failed load ends the program with code 1 before any window is shown.
        edit->Lines().LoadFromFile(fileName);
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }

    QMenu *fileMenu = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction *save = fileMenu->addAction(QStringLiteral("&Save"));
    save->setShortcut(QKeySequence::Save);
    QObject::connect(save, &QAction::triggered, &window, [&] {
        // The exception is caught inside the handler because it must not travel up through Qt's
        // event loop.
        try {
            edit->Lines().SaveToFile(fileName);
            // Reached only when the save did not throw, so a failed save leaves the modified mark
            // alone.
            edit->SetModified(false);
            window.statusBar()->showMessage(QStringLiteral("Saved"), 3000);
        } catch (const Exception &error) {
            QMessageBox::warning(&window, QStringLiteral("Save"), error.Message());
        }
    });
    QMenu *viewMenu = window.menuBar()->addMenu(QStringLiteral("&View"));
    QAction *wrap = viewMenu->addAction(QStringLiteral("&Word wrap"));
    wrap->setCheckable(true);
    QObject::connect(wrap, &QAction::toggled, edit, [edit](bool on) { edit->SetWordWrap(on); });

    window.setWindowTitle(QFileInfo(fileName).fileName());
    window.resize(900, 650);
    window.show();
    edit->SetFocus();
    const int result = app.exec();
    // The highlighter is declared after the window and so destroyed before it; the editor has to
    // let go of it first.
    edit->SetHighlighter(nullptr);
    // The clipboard is a local of main, so its registered pointer is withdrawn before it goes.
    SetSxClipboard(nullptr);
    return result;
}
