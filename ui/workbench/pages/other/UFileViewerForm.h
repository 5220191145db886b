#pragma once
#include <QDialog>

#include <memory>

namespace tolvane {

class TSxBatSx;
class TSxCustomHighlighter;
class TSxEdit;
class TSxIniSx;
class TSxJScriptSx;
class TSxSQLSx;
class TSxXMLSx;

// Shows a written file in the syntax editor, coloured by its extension (XML, JSON, SQL, INI,
// batch), in a modal window titled with the file's name.
class TFileViewerForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFileViewerForm(QWidget *parent = nullptr);
    ~TFileViewerForm() override;

    // A new form with the file, shown modally through the prompter and freed.
    static void ShowFile(const QString &fileName, QWidget *mainForm = nullptr);
    // Loads the file with the highlighter of its extension.
    void LoadFile(const QString &fileName);
    // By the extension in lower case; none for any other.
    TSxCustomHighlighter *HighlighterFor(const QString &fileName) const;

    TSxEdit *FileContent() const { return edtFileContent; }

private:
    TSxEdit *edtFileContent;
    std::unique_ptr<TSxJScriptSx> synJS;
    std::unique_ptr<TSxXMLSx> synXML;
    std::unique_ptr<TSxBatSx> synBat;
    std::unique_ptr<TSxSQLSx> synSQL;
    std::unique_ptr<TSxIniSx> synINI;
};

} // namespace tolvane
