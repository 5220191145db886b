// Feeds bytes as a stored in-memory table (the binary form, or a rowset XML document) through
// the table's loader, with and without the stream's fields. A table that loads is saved and loaded
// again and must come back with as many records: what the table writes itself it reads back.
// Any error on the fuzzed bytes is fine; a crash, a hang, a failed read-back or a refused stream
// that took what the table held is not.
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

void CheckReadBack(TVirtualTable &table, bool withFields)
{
    const int count = table.RecordCount();
    const QByteArray saved = Saved(table, withFields);
    TVirtualTable again;
    try {
        Load(again, saved, withFields);
    } catch (const Exception &error) {
        std::fprintf(stderr, "virtual_table_stream: a saved table does not load: %s\n",
                     qPrintable(error.Message()));
        std::abort();
    }
    if (again.RecordCount() != count) {
        std::fprintf(stderr, "virtual_table_stream: %d records saved, %d loaded back\n", count,
                     again.RecordCount());
        std::abort();
    }
}

// A table that holds a record keeps it, and its definition, when it refuses the bytes as a cut
// or damaged form.
void CheckRefusalKeepsTheTable(const QByteArray &bytes, bool withFields)
{
    TVirtualTable table;
    table.AddField(QStringLiteral("K"), ftInteger);
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("K"))->SetAsInteger(7);
    table.Post();
    try {
        Load(table, bytes, withFields);
    } catch (const Exception &error) {
        if (error.Message() != QStringLiteral("Stream read error") &&
            error.Message() != QStringLiteral("Invalid XML document"))
            return;
        table.Open();
        if (table.RecordCount() != 1 || table.FieldDefs().Count() != 1) {
            std::fprintf(stderr, "virtual_table_stream: a stream refused with \"%s\" left %d "
                                 "records, %d definitions\n",
                         qPrintable(error.Message()), table.RecordCount(),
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
        CheckRefusalKeepsTheTable(bytes, withFields);
        TVirtualTable table;
        try {
            Load(table, bytes, withFields);
        } catch (const Exception &) {
            continue; // a refused stream is fine
        }
        if (table.Active())
            CheckReadBack(table, withFields);
    }
    return 0;
}
