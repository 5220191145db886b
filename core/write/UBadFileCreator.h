#pragma once
#include "core/write/UTxtWriter.h"

#include <QString>

#include <functional>

namespace tolvane {

class Exception;
class TDataReader;

// Writes the rows an item rejects to a bad file beside the source, as comma-separated quoted
// text in UTF-8 with a byte-order mark and, when the source has one, a header line. The file is
// created at the first rejected row (an existing one is first kept as its ".bak" copy), in the
// documents folder's "Tolvane2" folder when it cannot be created beside the source (also when
// the existing one cannot be moved aside), and deleted when the item ends without a rejected
// row.
//
// A bad file that cannot be written never stops the run, but its rejected rows are lost: the
// first failure of an item goes to OnFailure (at error level on "Global" without one), with the
// file's name and the reason; every failure is logged at debug level.
class TBadFileCreator
{
public:
    TBadFileCreator();
    // Keeps the file: a creator that goes away never deletes what it wrote.
    ~TBadFileCreator();

    // After the reader opened: the file name, header and columns come from the reader.
    void Bind(TDataReader &reader);
    // The start of an item.
    void StartCreate();
    // The reader's current row.
    void WriteRow();
    // One line of text, without the text writer.
    void WriteText(const QString &text);
    bool HasRows() const { return FHasRows; }
    // Closes the file, and deletes it when the item wrote no row to it.
    void Finish();
    void Close();
    void DeleteIfEmpty();

    const QString &BadFileName() const { return FBadFileName; }
    // The first failure to write the file met in this item; empty when there was none.
    const QString &ErrorText() const { return FErrorText; }

    // The first failure of an item: "Cannot write the bad file " + name + ": " + reason.
    std::function<void(const QString &text)> OnFailure;

private:
    // Beside the source, else in the documents folder's "Tolvane2" folder.
    void Open();
    void OpenAs(const QString &fileName);
    void ReportFailure(const QString &step, const Exception &error);

    QString FBadFileName;
    bool FHasRows = false;
    bool FOpen = false;
    TDataReader *FReader = nullptr;
    TTxtWriter FWriter;
    int FColumnCount = 0;
    QString FErrorText;
};

} // namespace tolvane
