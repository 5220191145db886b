// The in-memory table's binary form: version, field definitions, persistent fields and records,
// little-endian; and the reading of rowset XML documents into the table.
#include "data/memory/UVirtualTable.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlXml.h"
#include "data/memory/UFieldTypeMap.h"
#include "data/memory/URowsetXml.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

#include <QBuffer>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace tolvane {

namespace {

constexpr quint16 StreamVersion = 4;
// The field type code of a TVirtualAutoIncField (an ordinary auto-increment field is 14).
constexpr quint16 VirtualAutoIncType = 555;
// The length written for an empty variable-bytes value: length 0 means null, and unlike a
// string's no byte can stand for "nothing" there.
constexpr qint32 EmptyBytesLength = -1;

[[noreturn]] void RaiseReadError()
{
    throw Exception(QStringLiteral("Stream read error"));
}

[[noreturn]] void RaiseVariantType(int type)
{
    throw Exception(QStringLiteral("Variant subtype is not supported: %1").arg(type));
}

[[noreturn]] void RaiseUnsupportedStreamField()
{
    throw Exception(QStringLiteral("Field type is not supported by TVirtualTable."));
}

// A value of a record of the binary form as read: its length (0: null), its bytes and, for a
// variant, its type.
struct TSavedValue
{
    qint32 Length = 0;
    QByteArray Bytes;
    quint16 VariantType = 0;
};

class TBinaryWriter
{
public:
    explicit TBinaryWriter(QIODevice &stream) : FStream(stream) {}

    void Bytes(const QByteArray &bytes)
    {
        if (FStream.write(bytes) != bytes.size())
            throw Exception(QStringLiteral("Stream write error"));
    }
    template <class T> void Number(T value)
    {
        const T little = qToLittleEndian(value);
        Bytes(QByteArray(reinterpret_cast<const char *>(&little), sizeof(T)));
    }
    // Names go as UTF-8, counted in bytes, so that reading takes exactly what was written.
    void Name(const QString &name)
    {
        const QByteArray bytes = name.toUtf8();
        Number(quint16(bytes.size()));
        Bytes(bytes);
    }

private:
    QIODevice &FStream;
};

class TBinaryReader
{
public:
    explicit TBinaryReader(QIODevice &stream) : FStream(stream) {}

    // Exactly count bytes, or a read error: a cut stream is never taken in part.
    QByteArray Bytes(qint64 count)
    {
        if (count < 0 || count > FStream.bytesAvailable())
            RaiseReadError();
        return FStream.read(count);
    }
    template <class T> T Number()
    {
        const QByteArray bytes = Bytes(sizeof(T));
        return qFromLittleEndian<T>(bytes.constData());
    }
    QString Name() { return QString::fromUtf8(Bytes(Number<quint16>())); }

private:
    QIODevice &FStream;
};

QByteArray Utf16Bytes(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()),
                      text.size() * qsizetype(sizeof(char16_t)));
}

QString FromUtf16Bytes(const QByteArray &bytes)
{
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

// ANSI text up to its first zero byte.
QString AnsiText(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// The value a stream column holds, read by the column's own type, for a field of another type
// to convert.
Variant StreamValue(TData &data, const QByteArray &bytes, TFieldType type)
{
    switch (type) {
    case ftString: case ftMemo: case ftGuid: return Variant(AnsiText(bytes));
    case ftWideString: case ftWideMemo: return Variant(FromUtf16Bytes(bytes));
    case ftBytes: case ftVarBytes: case ftBlob: return Variant::FromBytes(bytes);
    default: break;
    }
    // Every other value is the bytes of the column's record slot; the slot is read from a
    // buffer wide enough for any of them.
    QByteArray slot(qMax(bytes.size(), qsizetype(64)), '\0');
    std::memcpy(slot.data(), bytes.constData(), size_t(bytes.size()));
    return data.GetDataAsVariant(slot.constData(), TFieldTypeMap::Instance().GetDataType(type, 0),
                                 false, false, false, int(bytes.size()), 0);
}

// The value a stream column holds as another type takes it; null for a column of a type no
// value can be read of.
Variant ReadableValue(TData &data, const QByteArray &bytes, TFieldType type)
{
    try {
        return StreamValue(data, bytes, type);
    } catch (const Exception &) {
        return Variant::Null();
    }
}

// A value as a refusal names it.
QString ValueText(const Variant &value)
{
    try {
        return value.AsString();
    } catch (const Exception &) {
        return {};
    }
}

// Whether values of the type are held in the record slot itself, at the slot's size.
bool IsFixedSlot(quint16 dataType)
{
    switch (dataType) {
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: case dtUInt8: case dtUInt16:
    case dtUInt32: case dtSingle: case dtFloat: case dtExtended: case dtCurrency: case dtBoolean:
    case dtBytes: case dtGuid: case dtBCD: case dtFMTBCD: case dtDate: case dtTime:
    case dtDateTime: case dtSQLTimeStamp:
        return true;
    default:
        return false;
    }
}

bool IsTextField(TFieldType type)
{
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// A variant's value bytes and its type code; VariantOf makes the same type again from them.
QByteArray VariantBytes(const Variant &value, quint16 &type)
{
    type = quint16(value.VarType());
    auto raw = [](auto number) {
        const auto little = qToLittleEndian(number);
        return QByteArray(reinterpret_cast<const char *>(&little), sizeof(little));
    };
    switch (type) {
    case varSmallint: return raw(qint16(value.AsInteger()));
    case varInteger: return raw(qint32(value.AsInteger()));
    case varDouble: {
        const double number = value.AsDouble();
        return QByteArray(reinterpret_cast<const char *>(&number), 8);
    }
    case varCurrency: return raw(qint64(value.AsCurrency().Value));
    case varOleStr: case varUString: return Utf16Bytes(value.AsString()) + QByteArray(2, '\0');
    case varBoolean: return raw(qint16(value.AsBoolean() ? -1 : 0));
    case varShortInt: case varByte: return QByteArray(1, char(value.AsInteger()));
    case varWord: return raw(quint16(value.AsInteger()));
    case varLongWord: return raw(quint32(value.AsUInt64()));
    case varInt64: return raw(qint64(value.AsInt64()));
    case varString: return value.AsAnsiString() + QByteArray(1, '\0');
    default: RaiseVariantType(type);
    }
}

Variant VariantOf(const QByteArray &bytes, quint16 type)
{
    auto number = [&](auto zero) {
        if (bytes.size() < qsizetype(sizeof(zero)))
            RaiseReadError();
        return qFromLittleEndian<decltype(zero)>(bytes.constData());
    };
    switch (type) {
    case varSmallint: return Variant(number(qint16()));
    case varInteger: return Variant(number(qint32()));
    case varDouble: {
        double value = 0;
        if (bytes.size() < 8)
            RaiseReadError();
        std::memcpy(&value, bytes.constData(), 8);
        return Variant(value);
    }
    case varCurrency: {
        Currency value;
        value.Value = number(qint64());
        return Variant(value);
    }
    case varOleStr: return Variant::FromOleStr(FromUtf16Bytes(bytes.chopped(qMin(2, bytes.size()))));
    case varUString: return Variant(FromUtf16Bytes(bytes.chopped(qMin(2, bytes.size()))));
    case varBoolean: return Variant(number(qint16()) != 0);
    case varShortInt: return Variant((signed char)number(qint8()));
    case varByte: return Variant((unsigned char)number(quint8()));
    case varWord: return Variant((unsigned short)number(quint16()));
    case varLongWord: return Variant(qint64(number(quint32())));
    case varInt64: return Variant(qint64(number(qint64())));
    case varString: return Variant(bytes.chopped(qMin(1, bytes.size())));
    default: RaiseVariantType(type);
    }
}

// A table saved without fields, its columns named anew; a column named "" has no field to
// go to. The records stay as they were saved.
QByteArray WithColumnNames(QByteArray saved, const std::vector<QString> &names)
{
    QBuffer in(&saved);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TBinaryReader reader(in);
    TBinaryWriter writer(out);
    const auto version = reader.Number<quint16>();
    const auto count = reader.Number<quint16>();
    writer.Number(version);
    writer.Number(count);
    for (size_t i = 0; i < count; ++i) {
        reader.Name();
        writer.Name(i < names.size() ? names[i] : QString());
        // Type and size, then from version 3 on the precision.
        writer.Bytes(reader.Bytes(version >= 3 ? 8 : 4));
    }
    writer.Bytes(in.readAll());
    return out.data();
}

} // namespace

// What a binary form holds ahead of its records: its version, its definitions, its fields and
// its record count.
struct TVirtualTable::TSavedHead
{
    struct TDef
    {
        QString Name;
        TFieldType Type;
        int Size;
    };
    struct TFieldEntry
    {
        QString Name;
        TFieldKind Kind;
        quint16 Type;
    };
    quint16 Version = 0;
    std::vector<TDef> Defs;
    std::vector<TFieldEntry> Fields;
    qint32 Count = 0;
};

namespace {

// Reads the head of a binary form; fieldTypeKnown tells whether a field of a type can be made
// for the fields part.
TVirtualTable::TSavedHead ReadSavedHead(TBinaryReader &reader, bool withFields,
                                        const std::function<bool(TFieldType)> &fieldTypeKnown)
{
    TVirtualTable::TSavedHead head;
    head.Version = reader.Number<quint16>();
    const auto defCount = reader.Number<quint16>();
    for (int i = 0; i < defCount; ++i) {
        const QString name = reader.Name();
        const auto type = TFieldType(reader.Number<quint16>());
        const int size = reader.Number<quint16>();
        if (head.Version >= 3)
            reader.Number<qint32>(); // precision
        head.Defs.push_back({name, type, size});
    }
    const quint16 fieldCount = head.Version >= 1 ? reader.Number<quint16>() : 0;
    for (int i = 0; i < fieldCount; ++i) {
        const QString name = reader.Name();
        const quint16 kind = reader.Number<quint16>();
        if (kind > fkAggregate && withFields) // no kind of field
            RaiseReadError();
        const quint16 type = reader.Number<quint16>();
        if (type == VirtualAutoIncType)
            reader.Bytes(2 + 3 * 4); // its generation, counter, initial value and increment
        else if (!fieldTypeKnown(TFieldType(type)))
            RaiseUnsupportedStreamField();
        reader.Number<quint16>(); // size
        head.Fields.push_back({name, TFieldKind(kind), type});
    }
    head.Count = reader.Number<qint32>();
    return head;
}

// Reads one value of a record of the binary form.
TSavedValue ReadSavedValue(TBinaryReader &reader, TFieldType type, bool wideLengths)
{
    TSavedValue value;
    value.Length = wideLengths ? reader.Number<qint32>() : reader.Number<quint16>();
    const bool emptyBytes = wideLengths && value.Length == EmptyBytesLength && type == ftVarBytes;
    value.Bytes = reader.Bytes(emptyBytes ? 0 : value.Length);
    // A variant's type follows its bytes.
    if (type == ftVariant && value.Length > 0)
        value.VariantType = reader.Number<quint16>();
    return value;
}

// The head of a binary form, once the whole form was read and found sound: a cut or damaged
// stream is refused before anything is taken from it. The stream stays where it stood.
TVirtualTable::TSavedHead CheckedSavedHead(QIODevice &stream, bool withFields,
                                           const std::function<bool(TFieldType)> &fieldTypeKnown)
{
    const qint64 start = stream.pos();
    TScopeExit back([&] { stream.seek(start); });
    TBinaryReader reader(stream);
    const TVirtualTable::TSavedHead head = ReadSavedHead(reader, withFields, fieldTypeKnown);
    const bool wideLengths = head.Version >= 2;
    // Every record holds a length for each column: a count the rest of the stream cannot hold
    // (and any count without columns) is a damaged stream, refused before a record is read.
    const qint64 leastRecordSize = qint64(head.Defs.size()) * (wideLengths ? 4 : 2);
    if (head.Count > 0 &&
        (leastRecordSize == 0 || head.Count > stream.bytesAvailable() / leastRecordSize))
        RaiseReadError();
    for (qint32 i = 0; i < head.Count; ++i)
        for (const auto &def : head.Defs) {
            const TSavedValue value = ReadSavedValue(reader, def.Type, wideLengths);
            if (def.Type == ftVariant && value.Length > 0)
                VariantOf(value.Bytes, value.VariantType);
        }
    return head;
}

// Whether a rowset XML document holds a row, once the whole document was read and found sound;
// its schema goes into defs. The stream stays where it stood.
bool CheckedRowsetHasRows(QIODevice &stream, bool decodeNamedEntities, const TFieldTypeMap &map,
                          TFieldDefs &defs)
{
    const qint64 start = stream.pos();
    TScopeExit back([&] { stream.seek(start); });
    XmlTextReader reader(&stream, decodeNamedEntities);
    ReadRowsetXmlSchema(reader, defs, map);
    bool rows = false;
    while (reader.Read()) {
        const bool startTag =
            reader.NodeType() == xnElement || reader.NodeType() == xnEmptyElement;
        if (startTag && reader.GetName().compare(QLatin1String("z:row"), Qt::CaseInsensitive) == 0)
            rows = true;
    }
    return rows;
}

bool HasTwoOfOneName(const TFieldDefs &defs)
{
    QSet<QString> names;
    for (const auto &def : defs) {
        const QString name = def->Name.toUpper();
        if (names.contains(name))
            return true;
        names.insert(name);
    }
    return false;
}

} // namespace

// --- Saving ------------------------------------------------------------------------------------

void TVirtualTable::SaveToStream(QIODevice &stream, bool withFields, bool saveAll)
{
    WriteTable(stream, ColumnsOfDefs(), withFields, saveAll);
}

std::vector<TVirtualTable::TSavedColumn> TVirtualTable::ColumnsOfDefs() const
{
    std::vector<TSavedColumn> columns;
    for (const auto &def : FieldDefs()) {
        TFieldDesc *held = HeldDesc(*def);
        columns.push_back(
            {def->Name, HeldType(held, def->DataType), def->Size, def->Precision, held});
    }
    return columns;
}

std::vector<TVirtualTable::TSavedColumn> TVirtualTable::ColumnsAsLaidOut() const
{
    std::vector<TSavedColumn> columns;
    if (!Data().Active())
        return columns;
    for (const auto &desc : Data().Fields()) {
        if (desc->FieldDescKind != TFieldDesc::fkData)
            continue;
        // A column laid out from a field is written as that field's.
        const TField *field = FindField(desc->Name);
        columns.push_back({desc->Name, HeldType(desc.get(), field ? field->DataType() : ftUnknown),
                           field ? field->Size() : 0, field ? field->Precision : 0, desc.get()});
    }
    return columns;
}

void TVirtualTable::WriteTable(QIODevice &stream, const std::vector<TSavedColumn> &columns,
                               bool withFields, bool saveAll)
{
    TNested nested(*this);
    TBinaryWriter writer(stream);
    writer.Number(StreamVersion);
    writer.Number(quint16(columns.size()));
    for (const TSavedColumn &column : columns) {
        writer.Name(column.Name);
        writer.Number(quint16(column.Type));
        writer.Number(quint16(column.Size));
        writer.Number(qint32(column.Precision));
    }
    const bool persistentFields = Fields().Count() > 0 && !(Active() && DefaultFields());
    std::vector<TField *> fields;
    if (withFields && persistentFields)
        for (const auto &field : Fields())
            if (field->FieldKind != fkLookup)
                fields.push_back(field.get());
    writer.Number(quint16(fields.size()));
    for (TField *field : fields) {
        writer.Name(field->FieldName);
        writer.Number(quint16(field->FieldKind));
        auto *autoInc = dynamic_cast<TVirtualAutoIncField *>(field);
        writer.Number(autoInc ? VirtualAutoIncType : quint16(field->DataType()));
        if (autoInc) {
            writer.Number(quint16(autoInc->AutoGenerateValue));
            writer.Number(qint32(autoInc->Counter));
            writer.Number(qint32(autoInc->InitialValue()));
            writer.Number(qint32(autoInc->Increment));
        }
        writer.Number(quint16(field->Size()));
    }
    if (columns.empty()) {
        writer.Number(qint32(0));
        return;
    }
    WriteRecords(stream, columns, saveAll);
}

TFieldType TVirtualTable::HeldType(const TFieldDesc *held, TFieldType wanted)
{
    // A definition changed while the table holds records describes its column only once the
    // table is laid out anew, which reads these very values back: until then they are held,
    // and written, as the column was laid out.
    const TFieldTypeMap &map = TFieldTypeMap::Instance();
    if (!held || held->GetDataType() == map.GetDataType(wanted, 0))
        return wanted;
    return TFieldType(map.GetFieldType(held->GetDataType()));
}

TFieldDesc *TVirtualTable::HeldDesc(const TFieldDef &def) const
{
    const TVirtualTableData &data = Data();
    if (!data.Active())
        return nullptr;
    // A definition the columns were laid out from keeps its column whatever it is named now.
    if (data.LaidOutFrom(def))
        return data.ColumnOf(def);
    // A new one takes the column of its name, unless that column still belongs to the
    // definition it was laid out from (renamed since).
    TFieldDesc *desc = data.FindField(def.Name);
    for (const auto &other : FieldDefs())
        if (desc && data.ColumnOf(*other) == desc)
            return nullptr;
    return desc;
}

void TVirtualTable::WriteRecords(QIODevice &stream, const std::vector<TSavedColumn> &columns,
                                 bool saveAll)
{
    TBinaryWriter writer(stream);
    const bool wasActive = Active();
    TDataSource *master = MasterSource();
    const bool filtered = Filtered();
    DisableControls();
    const int recNo = wasActive ? RecNo() : 0;
    // Each step of the way back stands on its own: one that raises leaves none of the others
    // undone.
    TScopeExit enable([&] { EnableControls(); });
    TScopeExit position([&] {
        SetActive(wasActive);
        if (wasActive && recNo > 0 && recNo <= RecordCount())
            SetRecNo(recNo);
    });
    TScopeExit filterBack([&] { SetFiltered(filtered); });
    TScopeExit masterBack([&] { SetMasterSource(master); });
    // A closed table opens with default fields: its persistent fields, with their calculations
    // and lookups, stand aside meanwhile, and the default fields leave no settings behind.
    TFields::TItems asideFields;
    const bool defaultFields = DefaultFields();
    const auto autoIncSettings = FAutoIncSettings;
    bool closedAgain = wasActive;
    // The table is closed again even when its own handlers refuse: its persistent fields come
    // back to a closed table only, never to the default fields' records, and the refusal passes
    // on.
    const auto closeAgain = [&] {
        closedAgain = true;
        std::exception_ptr refused;
        try {
            Close();
        } catch (...) {
            refused = std::current_exception();
            TTableEventsHeld events(*this);
            Close();
        }
        Fields().PutBack(std::move(asideFields));
        SetDefaultFields(defaultFields);
        FAutoIncSettings = autoIncSettings;
        if (refused)
            std::rethrow_exception(refused);
    };
    TScopeExit putBack([&] {
        if (!closedAgain)
            closeAgain();
    });
    if (!wasActive)
        asideFields = Fields().TakeAll();
    Open();
    if (saveAll) {
        // Every record: none hidden by a master or a filter.
        SetMasterSource(nullptr);
        SetFiltered(false);
    }
    First();
    const int count = RecordCount();
    if (OnProgress)
        OnProgress(*this, 0);
    writer.Number(qint32(count));
    TData &data = *RecordSet();
    for (int done = 1; !Eof(); Next(), ++done) {
        char *record = nullptr;
        GetActiveRecBuf(record);
        for (const TSavedColumn &column : columns) {
            TFieldDesc *desc = column.Held;
            if (!desc || !record || data.GetNull(desc, record)) {
                writer.Number(qint32(0));
                continue;
            }
            const char *slot = TData::FieldPtr(record, desc);
            const quint16 type = desc->GetDataType();
            QByteArray bytes;
            if (IsFixedSlot(type)) {
                writer.Number(qint32(desc->Size));
                writer.Bytes(QByteArray(slot, desc->Size));
                continue;
            }
            switch (type) {
            case dtString:
                bytes = QByteArray(slot, qstrnlen(slot, uint(desc->Size)));
                if (bytes.isEmpty())
                    bytes = QByteArray(1, '\0');
                break;
            case dtWideString: {
                const auto *text = reinterpret_cast<const char16_t *>(slot);
                qsizetype length = 0;
                while (length < desc->Size / 2 && text[length])
                    ++length;
                bytes = QByteArray(slot, length * 2);
                if (bytes.isEmpty())
                    bytes = QByteArray(2, '\0');
                break;
            }
            case dtVarBytes: {
                quint16 length = 0;
                std::memcpy(&length, slot, 2);
                bytes = QByteArray(slot + 2, qMin(int(length), desc->Size - 2));
                if (bytes.isEmpty()) {
                    writer.Number(EmptyBytesLength);
                    continue;
                }
                break;
            }
            case dtBlob: case dtMemo: case dtWideMemo: {
                // A wide memo goes as UTF-16 text, as it is read back.
                const bool wide = type == dtWideMemo;
                const qint64 size = data.GetBlobSize(desc, record, wide);
                bytes.resize(size);
                data.ReadBlob(desc, record, 0, size, bytes.data(), wide);
                break;
            }
            case dtVariant: {
                quint16 variantType = 0;
                bytes = VariantBytes(data.GetFieldAsVariant(desc, record), variantType);
                writer.Number(qint32(bytes.size()));
                writer.Bytes(bytes);
                writer.Number(variantType);
                continue;
            }
            default:
                throw EAssertionFailed(QStringLiteral("Unknown data type FieldDesc.DataType=%1")
                                           .arg(type));
            }
            writer.Number(qint32(bytes.size()));
            writer.Bytes(bytes);
        }
        if (OnProgress && count > 0)
            OnProgress(*this, int(std::lround(done * 100.0 / count)));
    }
    if (!closedAgain)
        closeAgain();
}

void TVirtualTable::Assign(TDataSet &source)
{
    auto *table = dynamic_cast<TVirtualTable *>(&source);
    if (!table) {
        LoadFromDataSet(source);
        return;
    }
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    table->SaveToStream(buffer, true, false);
    buffer.seek(0);
    LoadFromStream(buffer, true, true);
    FDefsFromFields = table->FDefsFromFields;
}

void TVirtualTable::RebuildKeepingData(bool defsFromFields)
{
    TNested nested(*this);
    const bool wasActive = Active();
    const TVirtualTableData::TLayout layout = Data().Layout();
    const auto putBack = [&] {
        Data().PutBack(layout);
        FDefsFromFields = defsFromFields;
    };
    // An edit or insert in progress is posted by the table's own checks before they stand
    // aside, on an empty table too; one they refuse refuses the change.
    try {
        if (Active())
            CheckBrowseMode();
    } catch (...) {
        putBack();
        throw;
    }
    // Records a closed table keeps, or a filter hides, count as well.
    if (!Data().FirstItem()) {
        Close();
        Clear();
        SetActive(wasActive);
        return;
    }
    DisableControls();
    TScopeExit enable([this] { EnableControls(); });
    TOwnRecordsBack ownRecords(*this);
    TTableEventsHeld events(*this);
    TFieldEventsHeld fieldEvents(*this);
    // Laid out from the persistent fields again, the columns are those of the fields, whatever
    // the definitions say meanwhile (renamed, retyped, or none at all): the records go back by
    // the columns as they are laid out, each under the name of its field.
    // Without any definition left the records would be saved with no column at all, and lost
    // when the change is refused: they go by the columns as laid out as well.
    const std::vector<TSavedColumn> columns = DefsDescribeColumns() && FieldDefs().Count() > 0
        ? ColumnsOfDefs()
        : ColumnsAsLaidOut();
    // Each saved column under the name of the column it was saved from.
    std::vector<QString> heldNames;
    for (const TSavedColumn &column : columns)
        heldNames.push_back(column.Held ? column.Held->Name : QString());
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    try {
        WriteTable(buffer, columns, false, true);
    } catch (...) {
        // The records stay laid out as they are, and so does what describes them: the change
        // is refused.
        putBack();
        SetActive(wasActive);
        throw;
    }
    const auto reload = [&](QByteArray saved) {
        // No progress is told while the records come back: a handler that raised would stop
        // them half way.
        TVirtualTableProgressEvent progress = std::exchange(OnProgress, {});
        TScopeExit progressBack([&] { OnProgress = std::move(progress); });
        QBuffer stream(&saved);
        stream.open(QIODevice::ReadOnly);
        LoadFromStream(stream, false, true);
        SetActive(wasActive);
    };
    try {
        Close();
        Clear();
        reload(buffer.data());
    } catch (...) {
        // The records cannot be laid out anew: the change is refused, and they come back laid
        // out as before.
        const std::exception_ptr error = std::current_exception();
        // A field whose removal was being laid out is refused with the change: it is back
        // before the columns are, so that its column and its values come back too.
        Fields().TakeBackLeaving();
        Close();
        Clear();
        putBack();
        // No filter or master link stands in the way of their coming back: they are set again
        // once the records are in.
        TDataSource *master = MasterSource();
        const bool filtered = Filtered();
        SetMasterSource(nullptr);
        SetFiltered(false);
        reload(WithColumnNames(buffer.data(), heldNames));
        SetMasterSource(master);
        SetFiltered(filtered);
        std::rethrow_exception(error);
    }
}

// --- Loading -----------------------------------------------------------------------------------

void TVirtualTable::LoadFromStream(QIODevice &stream, bool withFields, bool decodeNamedEntities)
{
    CheckCanLoad(stream, withFields, decodeNamedEntities);
    TNested nested(*this);
    // Records being read keep their values: no auto-increment values for them, XML rows too.
    FLoading = true;
    TScopeExit loaded([this] { FLoading = false; });
    const bool wasActive = Active() || FActivationRequested;
    Close();
    Clear();
    if (withFields) {
        Fields().Clear();
        FieldDefs().Clear();
        FAutoIncSettings.clear();
        // The stream's definitions are the table's own from now on, not made from its fields.
        FDefsFromFields = false;
        FDefsMadeFromFields.clear();
    }
    // Without fields the stream's definitions only name the columns of its records.
    TFieldDefs streamDefs(nullptr);
    TFieldDefs &defs = withFields ? FieldDefs() : streamDefs;
    if (IsRowsetXml(stream)) {
        XmlTextReader reader(&stream, decodeNamedEntities);
        const TRowsetXmlNames names = ReadRowsetXmlSchema(reader, defs, GetFieldTypeMapClass());
        LoadRecords([&] { ReadRowsetXmlRows(reader, *this, names); });
        if (!wasActive && (FOptions & voPersistentData))
            Close();
        return;
    }
    TBinaryReader reader(stream);
    const quint16 version = reader.Number<quint16>();
    const quint16 defCount = reader.Number<quint16>();
    std::vector<TStreamColumn> columns;
    for (int i = 0; i < defCount; ++i) {
        const QString name = reader.Name();
        const auto type = TFieldType(reader.Number<quint16>());
        const quint16 size = reader.Number<quint16>();
        const qint32 precision = version >= 3 ? reader.Number<qint32>() : 0;
        defs.Add(name, type, size)->Precision = precision;
        columns.push_back({name, type});
    }
    const quint16 fieldCount = version >= 1 ? reader.Number<quint16>() : 0;
    for (int i = 0; i < fieldCount; ++i) {
        const QString name = reader.Name();
        const auto kind = TFieldKind(reader.Number<quint16>());
        const quint16 type = reader.Number<quint16>();
        std::unique_ptr<TField> field;
        if (type == VirtualAutoIncType) {
            auto autoInc = std::make_unique<TVirtualAutoIncField>();
            autoInc->AutoGenerateValue = TAutoRefreshFlag(reader.Number<quint16>());
            const qint32 counter = reader.Number<qint32>();
            autoInc->SetInitialValue(reader.Number<qint32>());
            autoInc->Counter = counter;
            autoInc->Increment = reader.Number<qint32>();
            field = std::move(autoInc);
        } else {
            // The stream names its own auto-increment class above: a plain auto-increment field
            // stays one.
            const TFieldClass fieldClass = TMemDataSet::GetFieldClassForType(TFieldType(type), 0);
            if (!fieldClass)
                RaiseUnsupportedStreamField();
            field = fieldClass();
        }
        const quint16 size = reader.Number<quint16>();
        if (!withFields || kind == fkLookup)
            continue;
        field->FieldName = name;
        field->FieldKind = kind;
        // The stored size is the field's own, in characters for a wide string.
        if (type == ftString || type == ftWideString || type == ftBytes || type == ftVarBytes)
            field->SetSize(size);
        Fields().Add(std::move(field));
    }
    // The whole stream was found sound by CheckCanLoad.
    const qint32 count = reader.Number<qint32>();
    if (count > 0) {
        LoadRecords([&] { ReadBinaryRecords(stream, columns, count, version >= 2); });
        if (!wasActive && (FOptions & voPersistentData))
            Close();
        return;
    }
    SetActive(wasActive);
}

void TVirtualTable::CheckCanLoad(QIODevice &stream, bool withFields, bool decodeNamedEntities)
{
    const auto fieldTypeKnown = [this](TFieldType type) {
        return GetFieldClassForType(type, 0) != nullptr;
    };
    TFieldDefs defs(nullptr);
    TSavedHead head; // a rowset XML document brings no fields
    bool records = false;
    const bool xml = IsRowsetXml(stream);
    if (xml) {
        records = CheckedRowsetHasRows(stream, decodeNamedEntities, GetFieldTypeMapClass(), defs);
    } else {
        head = CheckedSavedHead(stream, withFields, fieldTypeKnown);
        records = head.Count > 0;
        // An unknown type is made a text column as the definition is taken.
        for (const TSavedHead::TDef &def : head.Defs)
            defs.Add(def.Name, def.Type == ftUnknown ? ftString : def.Type, def.Size);
    }
    if (withFields) {
        // Two columns of one name are a damaged form: the table names its columns apart.
        if (HasTwoOfOneName(defs)) {
            if (xml)
                throw XmlException(QStringLiteral("Invalid XML document"));
            RaiseReadError();
        }
        // Taken as the table's own, the definitions must be ones it can hold: a column it has
        // no descriptor for would still get a field, one that could not be written.
        for (const auto &def : defs)
            CheckCanHold(def->Name, def->DataType, def->Size);
        CheckFieldsMatch(head, defs);
    }
    if (ReadOnly && records)
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), Name);
}

void TVirtualTable::CheckFieldsMatch(const TSavedHead &head, const TFieldDefs &defs)
{
    const auto dataFields = std::count_if(head.Fields.begin(), head.Fields.end(),
                                          [](const auto &saved) { return saved.Kind == fkData; });
    // As many definitions as data fields describe the columns, each field's among them;
    // otherwise the fields describe them. Loaded with fields, the definitions are the stream's
    // own, never made from fields.
    const bool defsDescribe = defs.Count() >= dataFields;
    for (const TSavedHead::TFieldEntry &saved : head.Fields) {
        // Neither kind is bound to a column.
        if (saved.Kind == fkLookup || saved.Kind == fkCalculated)
            continue;
        const TFieldType type = saved.Type == VirtualAutoIncType ? ftAutoInc
                                                                 : TFieldType(saved.Type);
        if (saved.Kind == fkData)
            CheckCanHold(saved.Name, type, 0);
        const TFieldDef *def = defs.Find(saved.Name);
        if (!def) {
            // A data field finds a definition made from the fields when they describe the
            // columns; an aggregate field never does, and the open would refuse it.
            if ((saved.Kind == fkData && defsDescribe) || saved.Kind == fkAggregate)
                DatabaseError(QStringLiteral("Field '%1' not found").arg(saved.Name), Name);
            continue;
        }
        const std::unique_ptr<TField> field = GetFieldClassForType(type, 0)();
        field->FieldName = saved.Name;
        CheckFieldCompatibility(field.get(), *def);
    }
}

void TVirtualTable::LoadRecords(const std::function<void()> &read)
{
    DisableControls();
    TScopeExit enable([this] { EnableControls(); });
    // Opened even while the table is being read: the records need it.
    TMemDataSet::SetActive(true);
    std::optional<TFieldChecksLifted> lifted;
    if (FOwnRecords)
        lifted.emplace(Fields());
    const bool autoCalc = AutoCalcFields;
    AutoCalcFields = false;
    TScopeExit done([&] {
        AutoCalcFields = autoCalc;
        First();
    });
    read();
}

void TVirtualTable::ReadBinaryRecords(QIODevice &stream, const std::vector<TStreamColumn> &columns,
                                      int count, bool wideLengths)
{
    // Each column goes to the field of its name; a column the table holds that no field shows
    // takes its values all the same, straight into the record.
    struct TTarget
    {
        TField *Field;
        TFieldDesc *Column;
    };
    std::vector<TTarget> targets;
    for (const TStreamColumn &column : columns) {
        TField *field = FindField(column.Name);
        TFieldDesc *desc = field ? nullptr : RecordSet()->FindField(column.Name);
        const bool held = desc && desc->FieldDescKind == TFieldDesc::fkData;
        targets.push_back({field, held ? desc : nullptr});
    }
    if (OnProgress)
        OnProgress(*this, 0);
    // A record the table refuses (a required column without a value) is cancelled rather than
    // left in insert state, and the error passes on.
    const auto post = [this] {
        try {
            Post();
        } catch (...) {
            Cancel();
            throw;
        }
    };
    for (int i = 0; i < count; ++i) {
        Append();
        {
            // The record keeps the values set before a failing one.
            TScopeFail postFilled(post);
            for (size_t column = 0; column < targets.size(); ++column)
                ReadValue(stream, columns[column], targets[column].Field, targets[column].Column,
                          wideLengths);
        }
        post();
        if (OnProgress)
            OnProgress(*this, int(std::lround(i * 100.0 / count)));
    }
}

void TVirtualTable::ReadValue(QIODevice &stream, const TStreamColumn &column, TField *field,
                              TFieldDesc *desc, bool wideLengths)
{
    TBinaryReader reader(stream);
    // The stream's column says how its value is laid out, whether or not the table takes it.
    const TSavedValue value = ReadSavedValue(reader, column.Type, wideLengths);
    if ((!field && !desc) || value.Length == 0)
        return;
    if (column.Type != ftVariant) {
        if (field && field->DataType() == column.Type) {
            StoreValue(field, value.Bytes);
            return;
        }
        const bool sameSlot = desc && IsFixedSlot(desc->GetDataType())
            && desc->GetDataType() == TFieldTypeMap::Instance().GetDataType(column.Type, 0)
            && value.Bytes.size() == desc->Size;
        if (sameSlot) {
            StoreInColumn(desc, value.Bytes);
            return;
        }
    }
    const Variant read = column.Type == ftVariant
        ? VariantOf(value.Bytes, value.VariantType)
        : ReadableValue(*RecordSet(), value.Bytes, column.Type);
    if (read.IsNull())
        return;
    ConvertValue(column.Name, read, [&] {
        if (field) {
            // Bytes read as text keep every byte, as an ANSI value does.
            if (read.IsByteArray() && IsTextField(field->DataType()))
                field->SetValue(Variant(read.Bytes()));
            else
                field->SetValue(read);
            return;
        }
        char *record = nullptr;
        if (GetActiveRecBuf(record) && record)
            RecordSet()->PutFieldAsVariant(desc, record, read);
    });
}

void TVirtualTable::ConvertValue(const QString &column, const Variant &value,
                                 const std::function<void()> &put)
{
    // A value the column's type cannot hold (text that is no number, a number out of range) is
    // never dropped in silence: the load stops, and a change of definitions is refused with
    // every record kept.
    try {
        put();
    } catch (const Exception &error) {
        DatabaseError(QStringLiteral("Field '%1' cannot hold the value '%2': %3")
                          .arg(column, ValueText(value), error.Message()),
                      Name);
    }
}

void TVirtualTable::StoreValue(TField *field, const QByteArray &bytes)
{
    switch (field->DataType()) {
    case ftWideString: case ftWideMemo:
        field->SetAsString(FromUtf16Bytes(bytes));
        return;
    case ftString: case ftMemo:
        field->SetAsString(AnsiText(bytes));
        return;
    case ftBlob:
        SetBlobData(field, bytes);
        return;
    case ftVarBytes:
        field->SetAsBytes(bytes);
        return;
    default:
        break;
    }
    // Every other value goes into the record as it was held there.
    StoreInColumn(GetFieldDesc(field), bytes);
    CountPast(field);
}

void TVirtualTable::StoreInColumn(TFieldDesc *desc, const QByteArray &bytes)
{
    char *record = nullptr;
    if (!desc || !GetActiveRecBuf(record) || !record)
        return;
    std::memcpy(TData::FieldPtr(record, desc), bytes.constData(),
                size_t(qMin(qsizetype(desc->Size), bytes.size())));
    RecordSet()->SetNull(desc, record, false);
}

// --- Stored with the component -----------------------------------------------------------------

void TVirtualTable::ReadData(QIODevice &stream)
{
    FStoredData = stream.readAll();
}

void TVirtualTable::WriteData(QIODevice &stream)
{
    SaveToStream(stream, false, true);
}

void TVirtualTable::Loaded()
{
    FReading = false;
    TScopeExit done([this] {
        FStoredData.clear();
        FActivationRequested = false;
    });
    if (!FStoredData.isEmpty()) {
        QBuffer buffer(&FStoredData);
        buffer.open(QIODevice::ReadOnly);
        TOwnRecordsBack ownRecords(*this);
        LoadFromStream(buffer, false, true);
    }
    if (FActivationRequested)
        Open();
}

} // namespace tolvane
