// The objects parameters of the universal components hold: BLOB wrappers whose content reaches
// the statement through the provider's own BLOB, cursor wrappers, server objects, and the
// universal query opened on a cursor. On the recording fake, and a BLOB road on the rig.
#include "data/access/universal/UUniParamObjects.h"

#include "ClassOf.h"
#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "data/access/components/UDACursorField.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniParams.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniSQL.h"
#include "platform/dataset/UDatabaseError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <typeinfo>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A provider's cursor that counts what reaches it and whether it still lives.
class TCountingCursor : public TDlCursor
{
public:
    // The counter belongs to the test and must outlive the cursor, because the destructor writes
    // through the reference. It reads 1 while the cursor lives and 0 once the last reference is
    // gone.
    explicit TCountingCursor(int &alive) : FAlive(alive) { ++FAlive; }
    ~TCountingCursor() override { --FAlive; }
    void Disconnect() override { ++Disconnects; }
    void FreeCursor() override { ++Frees; }
    int Disconnects = 0;
    int Frees = 0;

private:
    int &FAlive;
};

// A universal DB2 connection on the recording fake, connected.
class TUniParamObjectsFakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConnection = NewUnicodeConnection(TRigLogon{QString(), Q("SAMPLE"), Q("u"), Q("p"), 0});
        FConnection->Connect();
        FSQL.SetConnection(FConnection.get());
    }

    // Rows count from 0 and parameters from 1, so Sent(0, 2) is the second parameter of the first
    // row. A position with nothing bound gives a readable text, so a comparison fails instead of
    // reading an empty optional.
    QString Sent(int row, int number) const
    {
        return FFake.Sent(row, number).value_or(Q("<not bound>"));
    }

    // Members are destroyed in reverse order: the statement first, then the connection, then the
    // fake. Whatever those two call on their way out still meets a living fake, so keep this
    // order.
    TFakeCli FFake;
    std::unique_ptr<TUniConnection> FConnection;
    TUniSQL FSQL;
};

} // namespace

TEST(TUniParamObjects, WrappersForwardToTheirNativeObjectAndReleaseIt)
{
    int alive = 0;
    auto *native = new TCountingCursor(alive);
    {
        // The inner block ends the wrapper's life before the counter is read again: its destructor
        // gives up the last reference, and only that takes alive from 1 to 0.
        TUniCursor cursor;
        cursor.Disconnect(); // without a native cursor: nothing to forward to
        cursor.FreeCursor();
        cursor.SetNativeCursor(native);
        native->Release(); // the wrapper holds the only reference now
        cursor.Disconnect();
        cursor.FreeCursor();
        EXPECT_EQ(native->Disconnects, 1);
        EXPECT_EQ(native->Frees, 1);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);

    auto *blob = new TUniBlob;
    auto *nativeBlob = new TCompressedBlob;
    blob->SetNativeBlob(nativeBlob);
    // The new BLOB starts with the test's own reference and the wrapper adds a second. Releasing
    // the wrapper destroys it and gives its reference back, which leaves 1 for the test to
    // release.
    EXPECT_EQ(nativeBlob->RefCount(), 2);
    blob->Release();
    EXPECT_EQ(nativeBlob->RefCount(), 1);
    nativeBlob->Release();
}

TEST(TUniParamObjects, ParametersMakeWrappersForTheirObjectTypes)
{
    TUniSQL sql;
    TUniParams &params = static_cast<TUniParams &>(sql.Params());
    // For ftADT and ftString the row says only that the object is neither a BLOB nor a cursor
    // wrapper. A null object passes too, since dynamic_cast of a null pointer yields null.
    const struct
    {
        TFieldType Type;
        bool Blob, Unicode, Cursor;
    } cases[] = {
        {ftBlob, true, false, false},     {ftMemo, true, false, false},
        {ftWideMemo, true, true, false},  {ftOraBlob, true, false, false},
        {ftOraClob, true, false, false},  {ftCursor, false, false, true},
        {ftADT, false, false, false},     {ftString, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FieldTypeName(c.Type));
        TDAParam *param = params.CreateParam(c.Type, Q("p"), ptInput);
        TSharedObject *object = param->GetParamObject();
        auto *blob = dynamic_cast<TUniBlob *>(object);
        EXPECT_EQ(blob != nullptr, c.Blob);
        if (blob) {
            EXPECT_EQ(blob->IsUnicode(), c.Unicode);
        }
        EXPECT_EQ(dynamic_cast<TUniCursor *>(object) != nullptr, c.Cursor);
        // Without a connection no provider makes the statement's object.
        if (object) {
            EXPECT_THROW(param->ConvertParamObject(object), EDatabaseError);
        }
        // Each round uses the name p again, so the parameter is taken out before the next one is
        // made.
        params.Remove(param);
    }
}

TEST(TUniParamObjects, AnUpdateParameterOfALargeObjectStaysAMemo)
{
    TUniQuery query;
    // Length alone does not decide. With sub type 101 even 1 << 30 stays ftWideMemo, while with
    // sub type dtWideMemo a length of 300 turns into ftWideString and 200 does not.
    const struct
    {
        quint16 Type, SubType;
        int DBLength;
        TFieldType Expected;
    } cases[] = {
        {dtWideMemo, 101 /* the CLI's CLOB */, 1 << 30, ftWideMemo},
        {dtMemo, 100 /* the CLI's BLOB-like LOB */, 1048576, ftMemo},
        {dtWideMemo, dtWideString, 300, ftWideString}, // a long VARCHAR kept as a memo
        {dtWideMemo, dtWideMemo, 300, ftWideString},   // long text of a declared length
        {dtWideMemo, dtWideMemo, 200, ftWideMemo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SubType);
        TDlFieldDesc desc;
        desc.SetDataType(c.Type);
        desc.SetSubDataType(c.SubType);
        desc.DBLength = c.DBLength;
        TUniParam param;
        query.AssignFieldType(param, desc);
        EXPECT_EQ(param.GetDataType(), c.Expected);
    }
}

TEST_F(TUniParamObjectsFakeTest, ABlobReachesTheStatementThroughTheProvidersBlobEachTime)
{
    FSQL.SetSQL(Q("INSERT INTO T (ID, C) VALUES (:id, :c)"));
    // Prepared once and executed three times: a value or length left over from an earlier row
    // would show. The texts have 13, 22 and 1 characters, so the last one would reveal a stale
    // longer length.
    FSQL.Prepare();
    TDAParam *id = FSQL.ParamByName(Q("id"));
    TDAParam *clob = FSQL.ParamByName(Q("c"));
    const QString texts[] = {Q("first æ value"), Q("second, longer value €"), Q("x")};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        id->SetAsInteger(row);
        clob->SetAsMemo(texts[row]);
        FSQL.Execute();
        EXPECT_EQ(Sent(0, 2), texts[row]);
    }
    auto *wrapper = dynamic_cast<TUniBlob *>(clob->GetParamObject());
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(wrapper->NativeBlob(), nullptr);
    EXPECT_EQ(ClassOf(*wrapper->NativeBlob()), typeid(TCompressedBlob));
    // Remembered so that the check after the NULL can tell the same object from a new one of the
    // same class.
    TBlob *native = wrapper->NativeBlob();

    // The same wrapper keeps its native BLOB; a NULL goes as NULL.
    clob->SetIsNull(true);
    FSQL.Execute();
    EXPECT_EQ(Sent(0, 2), Q("<null>"));
    EXPECT_EQ(wrapper->NativeBlob(), native);
}

TEST_F(TUniParamObjectsFakeTest, TheNativeBlobOfAParameterCarriesItsValue)
{
    FSQL.SetSQL(Q("INSERT INTO T (C, S) VALUES (:c, :s)"));
    auto *clob = static_cast<TUniParam *>(FSQL.ParamByName(Q("c")));
    clob->SetAsMemo(Q("kept æ"));
    // The value was set before any native BLOB was asked for, so the one made here has to take it
    // over from the wrapper.
    TBlob *native = clob->GetNativeBlob();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(typeid(*native), typeid(TCompressedBlob));
    EXPECT_EQ(native->GetAsWideString(), Q("kept æ"));
    EXPECT_EQ(clob->GetNativeBlob(), native); // made once
    EXPECT_FALSE(clob->ValueIsNull());
    clob->SetIsNull(true);
    EXPECT_TRUE(clob->ValueIsNull());
    auto *text = static_cast<TUniParam *>(FSQL.ParamByName(Q("s")));
    text->SetAsString(Q("plain"));
    // A parameter that holds no BLOB answers null here; it raises no error, so callers have to
    // test the result.
    EXPECT_EQ(text->GetNativeBlob(), nullptr);

    // A provider's own BLOB given to the parameter answers for itself.
    auto *own = new TCompressedBlob(false);
    own->SetAsAnsiString("raw");
    clob->SetAsBlobRef(own);
    // The parameter holds its own reference by now, so own stays valid for the lines below
    // although the test has given up its share.
    own->Release();
    EXPECT_FALSE(clob->ValueIsNull());
    EXPECT_EQ(clob->GetNativeBlob(), own);
    // The BLOB is emptied behind the parameter's back, and the parameter still reports null: it
    // asks the BLOB and does not rely on a flag kept from the assignment.
    own->Clear();
    EXPECT_TRUE(clob->ValueIsNull());

    // Without a connection no provider makes the native BLOB.
    TUniSQL bare;
    auto *param = static_cast<TUniParam *>(bare.Params().CreateParam(ftBlob, Q("b"), ptInput));
    EXPECT_EQ(MessageOf([&] { param->GetNativeBlob(); }), Q("Connection is not defined"));
}

TEST_F(TUniParamObjectsFakeTest, EachElementOfABlobArrayGoesAsTheProvidersBlob)
{
    FSQL.SetSQL(Q("INSERT INTO T (C) VALUES (:c)"));
    TDAParam *clob = FSQL.ParamByName(Q("c"));
    clob->SetDataType(ftMemo);
    // The middle element is left without a value on purpose. It has to reach the descriptor as a
    // null object, not as an empty BLOB.
    clob->SetValueCount(3);
    clob->GetParamValue(0)->SetAsMemo(Q("row one"));
    clob->GetParamValue(2)->SetAsMemo(Q("row three"));
    FSQL.ExecuteBatch(3, 0);
    EXPECT_EQ(Sent(0, 1), Q("row three")); // long values go row by row: the last one shows

    // The descriptor holds the provider's BLOBs, which read what the wrappers hold.
    TParamDesc &desc = *FSQL.Command()->Params().Items(0);
    ASSERT_EQ(desc.GetArraySize(), 3);
    EXPECT_EQ(desc.GetItemObject(1), nullptr);
    const char *texts[] = {"row one", nullptr, "row three"};
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        auto *wrapper = dynamic_cast<TUniBlob *>(clob->GetParamValue(i)->GetParamObject());
        ASSERT_NE(wrapper, nullptr);
        TSharedObject *object = desc.GetItemObject(i);
        ASSERT_NE(object, nullptr);
        // The comparison is by address: the descriptor and the wrapper share one native BLOB, so
        // no second copy of the content is involved.
        EXPECT_EQ(object, wrapper->NativeBlob());
        EXPECT_EQ(typeid(*object), typeid(TCompressedBlob));
        EXPECT_EQ(static_cast<TBlob *>(object)->GetAsString(), Q(texts[i]));
    }
}

TEST_F(TUniParamObjectsFakeTest, ObjectTypesWithoutProviderSupportAreRefused)
{
    // DB2 through the CLI has neither cursor parameters nor server objects.
    FSQL.SetSQL(Q("CALL P(:c)"));
    TDAParam *cursor = FSQL.ParamByName(Q("c"));
    // The two types are refused at different moments. ftCursor is accepted here and fails only
    // when the statement runs, whereas ftADT already fails in SetDataType.
    cursor->SetDataType(ftCursor);
    EXPECT_EQ(MessageOf([&] { FSQL.Execute(); }), Q("Unknown data type"));
    EXPECT_EQ(MessageOf([&] { cursor->SetDataType(ftADT); }),
              Q("Operation is not supported by the database"));
    // ftObject has no data type in the provider's map: a plain parameter without object.
    cursor->SetDataType(ftObject);
    EXPECT_EQ(cursor->GetParamObject(), nullptr);
}

TEST_F(TUniParamObjectsFakeTest, TheQueryKeepsItsCursorOnlyWhenTheProviderTakesIt)
{
    TUniQuery query;
    query.SetConnection(FConnection.get());
    query.SQL().SetText(Q("SELECT 1 FROM SYSIBM.SYSDUMMY1"));
    int alive = 0;
    auto *native = new TCountingCursor(alive);
    auto *cursor = new TUniCursor;
    cursor->SetNativeCursor(native);
    // From here the wrapper alone keeps the native cursor alive, so releasing the wrapper for the
    // last time must bring alive to 0.
    native->Release();

    // A refused cursor must leave no trace: the query still has none, and the reference count is
    // back at 1, the test's own.
    EXPECT_EQ(MessageOf([&] { query.SetCursor(cursor); }),
              Q("Operation is not supported by the database"));
    EXPECT_EQ(query.GetCursor(), nullptr);
    EXPECT_EQ(cursor->RefCount(), 1);
    // A wrapper without a native cursor hands the command none, which it has already.
    auto *empty = new TUniCursor;
    query.SetCursor(empty);
    EXPECT_EQ(query.GetCursor(), empty);
    // One reference is the test's and one the query's. After the release below, the query alone
    // keeps the empty wrapper.
    EXPECT_EQ(empty->RefCount(), 2);
    empty->Release();
    cursor->Release();
    EXPECT_EQ(alive, 0);

    // FieldClassOfType returns a factory; the second pair of parentheses calls it and makes the
    // field.
    std::unique_ptr<TField> field = query.FieldClassOfType(ftCursor)();
    EXPECT_NE(dynamic_cast<TDACursorField *>(field.get()), nullptr);
    EXPECT_EQ(field->DataType(), ftCursor);
}

namespace {

class TUniParamObjectsRigTest : public TRigTableTest
{
protected:
    void SetUp() override
    {
        OpenRigTable(Q("rig_uniblob"),
                     Q("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, b BLOB, c CLOB)"));
    }
};

} // namespace

TEST_F(TUniParamObjectsRigTest, EachRowStoresItsOwnLargeValues)
{
    TUniSQL insert;
    insert.SetConnection(FConnection.get());
    insert.SetSQL(Q("INSERT INTO %1 (id, b, c) VALUES (:id, :b, :c)").arg(FTable));
    insert.Prepare();
    const QStringList texts = SampleTexts();
    TDAParam *clob = insert.ParamByName(Q("c"));
    clob->SetDataType(ftWideMemo);
    for (int row = 0; row < texts.size(); ++row) {
        // The BLOB gets the UTF-8 bytes of the same text that goes into the CLOB, so one computed
        // digest serves both columns. QBuffer works on the array it is given without copying it,
        // so bytes must outlive the stream.
        QByteArray bytes = texts[row].toUtf8();
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        insert.ParamByName(Q("id"))->SetAsInteger(row);
        insert.ParamByName(Q("b"))->LoadFromStream(stream, ftBlob);
        clob->SetAsWideString(texts[row]);
        insert.Execute();
    }
    // Reading starts only after all rows are written, so a row that received another row's value
    // is found as well.
    for (int row = 0; row < texts.size(); ++row) {
        SCOPED_TRACE(row);
        // Only %2 is filled here and %1 stays for Value. Calling arg(row) would fill the lowest
        // marker first and put the row number in place of the table.
        EXPECT_EQ(Value(Q("SELECT length(c) || ' ' || md5(c) FROM %1 WHERE id = %2")
                            .replace(Q("%2"), QString::number(row))),
                  LengthAndMd5(texts[row]));
        // The expected text is the length, a space and the digest; section(u' ', 1) keeps what
        // follows the first space, so "12 9e1f" becomes "9e1f".
        EXPECT_EQ(Value(Q("SELECT md5(b) FROM %1 WHERE id = %2")
                            .replace(Q("%2"), QString::number(row))),
                  LengthAndMd5(texts[row]).section(u' ', 1));
    }
}

TEST_F(TUniParamObjectsRigTest, AnEditedLargeFieldIsWrittenBackWhole)
{
    // The second row is there to stay unchanged: an update that reached more than the edited row
    // would overwrite 'other'.
    Run(Q("INSERT INTO %1 (id, b, c) VALUES (1, NULL, 'old'), (2, NULL, 'other')"));
    TUniQuery query;
    query.SetConnection(FConnection.get());
    query.SQL().SetText(Q("SELECT id, b, c FROM %1 ORDER BY id").arg(FTable));
    query.SetKeyFields(Q("ID"));
    query.Options().SetSetFieldsReadOnly(false);
    query.Open();
    // Below the 8190 characters the rig's driver gives a CLOB column as its length.
    const QString text = SampleTexts().at(SampleTexts().size() - 3).repeated(20);
    // These guards hold the text between 256 and 8189 characters. If the samples change, the test
    // stops here and not later with a result that is hard to read.
    ASSERT_GT(text.size(), 255);
    ASSERT_LT(text.size(), 8190);
    query.Edit();
    query.FieldByName(Q("C"))->SetAsString(text);
    // The column was NULL, so one Post has to fill an empty BLOB and replace an existing CLOB
    // value.
    query.FieldByName(Q("B"))->SetAsBytes(text.toUtf8());
    query.Post();
    query.Close();
    EXPECT_EQ(Value(Q("SELECT length(c) || ' ' || md5(c) FROM %1 WHERE id = 1")),
              LengthAndMd5(text));
    EXPECT_EQ(Value(Q("SELECT md5(b) FROM %1 WHERE id = 1")), LengthAndMd5(text).section(u' ', 1));
    EXPECT_EQ(Value(Q("SELECT c FROM %1 WHERE id = 2")), Q("other"));
}
