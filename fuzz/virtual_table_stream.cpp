// Feeds bytes as a stored in-memory table (the binary form, or a rowset XML document) through
// the table's loader, with and without the stream's fields. A table that loads is saved and loaded
// again and must come back with as many records: what the table writes itself it reads back.
// Any error on the fuzzed bytes is fine; a crash, a hang, a loaded table that does not open, a
// failed read-back or a refused stream that took what the table held is not.
#include "data/memory/UVirtualTable.h"
#include "platform/UException.h"

#include <QBuffer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;

namespace {

void Load(TVirtualTable &table, QByteArray bytes, bool withFields)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    table.LoadFromStream(buffer, withFields, true);
}

QByteArray Saved(TVirtualTable &table, bool withFields)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    table.SaveToStream(buffer, withFields, true);
    return buffer.data();
}

[[noreturn]] void Fail(const char *what, const Exception &error)
{
    std::fprintf(stderr, "virtual_table_stream: %s: %s\n", what, qPrintable(error.Message()));
    std::abort();
}

// A table that loaded is closed again unless it was open: it must open on what it took.
void OpenLoaded(TVirtualTable &table)
{
    try {
        table.Open();
    } catch (const Exception &error) {
        Fail("a loaded table does not open", error);
    }
}

// Without fields the records go to a table of the same definitions. A table without
// definitions saves no record: its records hold no column.
void CheckReadBack(TVirtualTable &table, bool withFields)
{
    const int count = table.FieldDefs().Count() > 0 ? table.RecordCount() : 0;
    const QByteArray saved = Saved(table, withFields);
    TVirtualTable again;
    try {
        if (!withFields)
            for (const auto &def : table.FieldDefs())
                again.FieldDefs().Add(def->Name, def->DataType, def->Size)->Precision =
                    def->Precision;
        Load(again, saved, withFields);
    } catch (const Exception &error) {
        Fail("a saved table does not load", error);
    }
    OpenLoaded(again);
    if (again.RecordCount() != count) {
        std::fprintf(stderr, "virtual_table_stream: %d records saved, %d loaded back\n", count,
                     again.RecordCount());
        std::abort();
    }
}

// A table that holds a record, open or closed, keeps it, its definition and its active state
// when it refuses the bytes. Only a record refused once the table opened on the stream's columns
// to take its records stops the load with the records before it kept.
void CheckRefusalKeepsTheTable(const QByteArray &bytes, bool withFields, bool open)
{
    const QString key = QStringLiteral("K");
    TVirtualTable table;
    table.AddField(key, ftInteger);
    table.Open();
    table.Append();
    table.FieldByName(key)->SetAsInteger(7);
    table.Post();
    table.SetActive(open);
    bool takingRecords = false;
    table.AfterOpen = [&takingRecords](TDataSet &) { takingRecords = true; };
    try {
        Load(table, bytes, withFields);
    } catch (const Exception &error) {
        if (takingRecords)
            return;
        const bool kept = table.Active() == open && table.FieldDefs().Count() == 1
            && table.FieldDefs()[0]->Name == key && table.FieldDefs()[0]->DataType == ftInteger;
        if (kept)
            table.Open();
        if (!kept || table.RecordCount() != 1 || table.FieldByName(key)->AsInteger() != 7) {
            std::fprintf(stderr, "virtual_table_stream: a stream refused with \"%s\" left the "
                                 "table %s with %d definitions\n",
                         qPrintable(error.Message()), table.Active() ? "open" : "closed",
                         table.FieldDefs().Count());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool withFields : {false, true}) {
        for (const bool open : {false, true})
            CheckRefusalKeepsTheTable(bytes, withFields, open);
        TVirtualTable table;
        try {
            Load(table, bytes, withFields);
        } catch (const Exception &) {
            continue; // a refused stream is fine
        }
        OpenLoaded(table);
        CheckReadBack(table, withFields);
    }
    return 0;
}
