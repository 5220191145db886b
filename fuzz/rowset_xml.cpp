// Feeds bytes through the rowset XML format: the test of its first bytes, the schema reader into
// field definitions, the row reader into a table with a column of every kind a value can reach
// (the rows name them through the schema's names), and the writer over what was read; with and
// without named entities. Any error is fine; a crash or a hang is not.
#include "data/memory/UDlXml.h"
#include "data/memory/UFieldTypeMap.h"
#include "data/memory/UMemDS.h"
#include "data/memory/UMemData.h"
#include "data/memory/URowsetXml.h"
#include "platform/UException.h"

#include <QBuffer>
#include <cstdint>
#include <memory>

using namespace tolvane;

namespace {

class TFuzzRecordSet : public TMemData
{
public:
    ~TFuzzRecordSet() override { Close(); }

    void DescribeFields() override
    {
        const struct { const char *name; quint16 type; int length, scale; } columns[] = {
            {"i", dtInt32, 0, 0},     {"s", dtString, 20, 0},    {"w", dtWideString, 20, 0},
            {"f", dtFloat, 0, 0},     {"c", dtCurrency, 0, 0},   {"n", dtFMTBCD, 10, 2},
            {"d", dtDate, 0, 0},      {"t", dtTime, 0, 0},       {"dt", dtDateTime, 0, 0},
            {"ts", dtSQLTimeStamp, 0, 0}, {"b", dtBoolean, 0, 0}, {"x", dtVarBytes, 16, 0},
            {"bl", dtBlob, 0, 0},     {"m", dtMemo, 0, 0},       {"g", dtGuid, 38, 0},
            {"sm", dtInt8, 3, 0}};
        int number = 0;
        for (const auto &c : columns) {
            std::unique_ptr<TFieldDesc> field(CreateFieldDesc());
            field->Name = QString::fromUtf8(c.name);
            field->SetDataType(c.type);
            field->Length = quint16(c.length);
            field->Scale = quint16(c.scale);
            field->Size = GetBufferSize(c.type, c.length);
            field->FieldNo = quint16(++number);
            Fields().Add(std::move(field));
        }
    }
};

class TFuzzDataSet : public TMemDataSet
{
public:
    TFuzzDataSet() { SetRecordSet(std::make_unique<TFuzzRecordSet>()); }
    ~TFuzzDataSet() override { Close(); }
};

size_t ReadDocument(const QByteArray &bytes, bool namedEntities)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    size_t sum = IsRowsetXml(buffer) ? 1 : 0;
    XmlTextReader reader(&buffer, namedEntities);
    TFieldDefs defs(nullptr);
    const TRowsetXmlNames names = ReadRowsetXmlSchema(reader, defs, TFieldTypeMap::Instance());
    sum += size_t(defs.Count());
    TFuzzDataSet table;
    table.Open();
    try {
        ReadRowsetXmlRows(reader, table, names);
    } catch (const Exception &) {
        // the rows read before the failure are written below
    }
    sum += size_t(table.RecordCount());
    sum += size_t(WriteRowsetXml(table).size());
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    size_t sum = 0;
    for (const bool namedEntities : {false, true}) {
        try {
            sum += ReadDocument(bytes, namedEntities);
        } catch (const Exception &) {
            // a refused document is fine
        }
    }
    return sum == size_t(-1) ? 1 : 0;
}
