#pragma once
// The common file dialogs (open and save, and their picture variants) as components that keep
// their settings between runs, and the folder-selection dialog. They run Qt's file dialog
// through the prompter, so a scripted prompter answers them in tests.
#include "ui/widgets/VxBaseDlg.h"
#include "ui/widgets/data/VxFileDirEditRules.h"

#include <QString>
#include <QStringList>

class QFileDialog;

namespace tolvane {

// How the file name box of the dialog is shown; Qt's dialog has one kind of box, so it is kept
// only for forms that set it.
enum TFileEditStyle { fsEdit, fsComboBox };

class TOpenDialog : public TVxCommonDialog
{
public:
    using TVxCommonDialog::TVxCommonDialog;

    // Runs the dialog; true when the user chose (then FileName, Files and FilterIndex tell
    // what).
    bool Execute(QWidget *parentWnd = nullptr) override;

    QString DefaultExt;
    TFileEditStyle FileEditStyle = fsEdit;
    QString FileName;
    // "Description|patterns|...", patterns separated by ";".
    QString Filter;
    int FilterIndex = 1; // 1-based
    QString InitialDir;
    QStringList HistoryList;
    // The files chosen in the last run (several with ofAllowMultiSelect).
    QStringList Files;
    TOpenOptions Options = OpenOptionBit(ofHideReadOnly);
    QString Title;
    int HelpContext = 0;

protected:
    virtual bool Saves() const { return false; }
    // The Qt dialog set up from the settings.
    void Prepare(QFileDialog &dialog) const;
};

class TSaveDialog : public TOpenDialog
{
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool Saves() const override { return true; }
};

// The picture variants: the same dialogs here (Qt's file dialog shows no preview).
class TOpenPictureDialog : public TOpenDialog
{
public:
    using TOpenDialog::TOpenDialog;
};

class TSavePictureDialog : public TSaveDialog
{
public:
    using TSaveDialog::TSaveDialog;
};

// Asks for a folder starting at the directory; true with the chosen one in directory. Without
// sdAllowCreate no folder can be made in the dialog. A chosen folder that does not exist is
// first confirmed with sdPrompt (declined: false) and made with sdPerformCreate.
bool SelectDirectory(QString &directory, TSelectDirOpts options, int helpContext,
                     QWidget *parent = nullptr);

} // namespace tolvane
