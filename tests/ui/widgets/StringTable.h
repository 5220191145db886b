/*
 * Backs the framework's dataset calls with a vector of string rows, so controls under test can
 * browse, edit, insert and delete without a database. The base class passes opaque record buffers
 * around: GetRecord copies a row into one, SetFieldData changes only that copy, and InternalPost
 * writes it back to Rows. FCursor ties these steps together, as posting an edit and deleting act
 * on the row it names.
 */
#pragma once
// A small dataset of text columns held in memory, for the tests of data-bound controls: rows of
// strings, edited and posted in place, with the framework's messages for writes it refuses.
#include "platform/dataset/UDataSet.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tolvane::test {

class TStringTable : public TDataSet
{
public:
    // Each row needs at least as many values as there are columns, since field access indexes
    // Values by field->Index() without a check.
    TStringTable(const QStringList &columns, std::vector<QStringList> rows)
        : TDataSet(QStringLiteral("Table")), Rows(std::move(rows))
    {
        for (const QString &column : columns)
            AddField<TStringField>(column, 40);
    }
    // Closing must happen here, while the overrides still exist: virtual calls made from the base
    // destructor would no longer reach this class.
    ~TStringTable() override { Close(); }

    std::vector<QStringList> Rows;

protected:
    struct TRecord
    {
        int Index = -1;
        TBookmarkFlag Flag = bfCurrent;
        QStringList Values;
    };
    static TRecord &Rec(char *buffer) { return *reinterpret_cast<TRecord *>(buffer); }
    static const TRecord &Rec(const char *buffer)
    {
        return *reinterpret_cast<const TRecord *>(buffer);
    }
    int RowCount() const { return int(Rows.size()); }

    // The buffer is a real TRecord behind a char pointer, because its QStringList must be
    // constructed and destroyed; raw bytes of the same size would not do.
    char *AllocRecordBuffer() override { return reinterpret_cast<char *>(new TRecord); }
    void FreeRecordBuffer(char *&buffer) override
    {
        delete reinterpret_cast<TRecord *>(buffer);
        buffer = nullptr;
    }
    TGetResult GetRecord(char *buffer, TGetMode mode, bool) override
    {
        switch (mode) {
        case gmNext:
            // With three rows a cursor at 2 moves to 3 and reports the end, so a later gmPrior
            // returns row 2. In an empty table -1 becomes 0, which equals RowCount().
            if (FCursor >= RowCount() - 1) {
                FCursor = RowCount();
                return grEOF;
            }
            ++FCursor;
            break;
        case gmPrior:
            if (FCursor <= 0) {
                FCursor = -1;
                return grBOF;
            }
            --FCursor;
            break;
        case gmCurrent:
            if (FCursor < 0 || FCursor >= RowCount())
                return grError;
            break;
        }
        Rec(buffer) = {FCursor, bfCurrent, Rows[size_t(FCursor)]};
        return grOK;
    }
    void InitRecordBuffer(char *buffer) override
    {
        // One null string per field lets SetFieldData index Values at once; -1 marks a record that
        // has no place in Rows yet.
        Rec(buffer) = {-1, bfInserted, QStringList(Fields().Count())};
    }
    int GetRecordBufferSize() const override { return int(sizeof(TRecord)); }
    void GetBookmarkData(const char *buffer, TBookmark &data) const override
    {
        data = QByteArray::number(Rec(buffer).Index);
    }
    void SetBookmarkData(char *buffer, const TBookmark &data) override
    {
        Rec(buffer).Index = data.toInt();
    }
    TBookmarkFlag GetBookmarkFlag(const char *buffer) const override { return Rec(buffer).Flag; }
    void SetBookmarkFlag(char *buffer, TBookmarkFlag value) override { Rec(buffer).Flag = value; }
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override { FCursor = RowCount(); }
    void InternalGotoBookmark(const TBookmark &bookmark) override { FCursor = bookmark.toInt(); }
    void InternalSetToRecord(char *buffer) override { FCursor = Rec(buffer).Index; }
    void InternalAddRecord(char *buffer, bool) override { Rows.push_back(Rec(buffer).Values); }
    // The cursor must be on a row. It keeps its number, so afterwards it names the following row,
    // or equals RowCount() if the last was erased.
    void InternalDelete() override { Rows.erase(Rows.begin() + FCursor); }
    void InternalPost() override
    {
        TDataSet::InternalPost();
        const TRecord &record = Rec(ActiveBuffer());
        if (State() == dsEdit) {
            Rows[size_t(FCursor)] = record.Values;
        } else {
            // A new row goes to the end wherever the insert began, and the cursor follows it: with
            // three rows it lands at 3.
            Rows.push_back(record.Values);
            FCursor = RowCount() - 1;
        }
    }
    void InternalOpen() override
    {
        FCursor = -1;
        FOpen = true;
    }
    void InternalClose() override { FOpen = false; }
    void InternalInitFieldDefs() override {}
    bool IsCursorOpen() const override { return FOpen; }
    int CountRecords() const override { return RowCount(); }

    bool GetFieldData(TField *field, void *buffer) override
    {
        char *active = ActiveBuffer();
        if (!active)
            return false;
        if (buffer) {
            const QByteArray text = Rec(active).Values[field->Index()].toUtf8();
            std::memset(buffer, 0, size_t(field->DataSize()));
            // The text is cut to DataSize() - 1 UTF-8 bytes, so the last zeroed byte stays as the
            // terminator.
            std::memcpy(buffer, text.constData(),
                        size_t(std::min<qsizetype>(text.size(), field->DataSize() - 1)));
        }
        return true;
    }
    void SetFieldData(TField *field, const void *buffer) override
    {
        if (State() != dsEdit && State() != dsInsert)
            DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), Name);
        if (field->ReadOnly)
            DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()),
                          Name);
        // Validation precedes the assignment, so a value it rejects by throwing leaves the record
        // copy unchanged. A null buffer stores a null string.
        field->Validate(buffer);
        Rec(ActiveBuffer()).Values[field->Index()] =
            buffer ? QString::fromUtf8(static_cast<const char *>(buffer)) : QString();
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
    }

private:
    int FCursor = -1;
    bool FOpen = false;
};

} // namespace tolvane::test
