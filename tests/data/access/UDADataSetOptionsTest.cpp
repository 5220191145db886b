/*
 * Tests the settings objects that hang on a dataset (its options, smart fetch, encryption and
 * conditions) without a database or a real dataset. Each settings object is built on a recording
 * owner, which stands in for the dataset, notes most calls as short texts and keeps the statement
 * and its parameters in plain fields. A test changes a setting and then compares the whole log, so
 * the order and number of calls count as much as the calls themselves. Refusals are checked by
 * marking the owner open or giving it index fields before the setter runs.
 */
#include "data/access/components/UDADataSetOptions.h"

#include "data/access/components/UDAParams.h"
#include "data/access/provider/UDlProps.h"
#include "data/memory/crypto/UDlEncryption.h"
#include "platform/dataset/UDatabaseError.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tolvane;

namespace {

// Records what the options push into it; a WHERE clause is appended as " WHERE " and the text.
class TRecordingOwner : public IDataSetOptionsOwner
{
public:
    // Set by the tests alone: Open() below does not turn it on, so a test that needs an open
    // dataset must say so itself.
    bool IsActive = false;
    QString Indexes;
    QString Sql = QStringLiteral("SELECT * FROM T");
    TDAParams ParamList;
    // One text per call in order of arrival. Opens, statement changes and added conditions are not
    // noted here but show in Opens, Sql and ParamList.
    QStringList Calls;
    int Opens = 0;

    bool Active() const override { return IsActive; }
    void CheckInactive() const override
    {
        if (IsActive)
            DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    }
    // The value is noted as its string, so a boolean reads True or False here, as in "rs
    // 82=False", while the calls noted through Call end in 1 or 0.
    void SetRecordSetProp(int prop, const Variant &value) override
    {
        Calls << QStringLiteral("rs %1=%2").arg(prop).arg(value.AsString());
    }
    void SetCommandProp(int prop, const Variant &value) override
    {
        Calls << QStringLiteral("cmd %1=%2").arg(prop).arg(value.AsString());
    }
    void FieldDefsChanged(bool update) override { Calls << Call("FieldDefsChanged", update); }
    void SetRequiredFromDescriptors(bool value) override { Calls << Call("Required", value); }
    void SetNumberRange(bool value) override { Calls << Call("NumberRange", value); }
    void SetTrimFixedChar(bool value) override { Calls << Call("TrimFixedChar", value); }
    void SetTrimVarChar(bool value) override { Calls << Call("TrimVarChar", value); }
    void SetEmptyStrToNull(bool value) override { Calls << Call("EmptyStrToNull", value); }
    void UnPrepare() override { Calls << QStringLiteral("UnPrepare"); }
    void QuoteNamesChanged() override { Calls << QStringLiteral("QuoteNamesChanged"); }
    void SetDetailDelay(int value) override
    {
        Calls << QStringLiteral("DetailDelay %1").arg(value);
    }
    void SetLocalMasterDetail(bool value) override { Calls << Call("LocalMasterDetail", value); }
    void SetCacheCalcFields(bool value) override { Calls << Call("CacheCalcFields", value); }
    void RefreshMasterParams() override { Calls << QStringLiteral("RefreshMasterParams"); }
    QString IndexFieldNames() const override { return Indexes; }
    void SetSmartFetchEnabled(bool value) override { Calls << Call("SmartFetch", value); }
    // Notes just whether there is an encryptor, not which one, so replacing one by another adds
    // the same text a second time.
    void EncryptorChanged(TDlEncryptor *encryptor) override
    {
        Calls << (encryptor ? QStringLiteral("EncryptorChanged") : QStringLiteral("NoEncryptor"));
    }
    QString Name() const override { return QStringLiteral("Query1"); }
    QString SQLText() const override { return Sql; }
    // Drops the parameters with their values and creates ID afresh without parsing the text. A
    // value that is still there after a change of statement was therefore put back by the caller.
    void SetSQLText(const QString &sql) override
    {
        Sql = sql;
        ParamList.Clear(); // a new text is scanned anew
        ParamList.CreateParam(ftUnknown, QStringLiteral("ID"), ptInput);
    }
    // Appends without looking for an earlier WHERE. Applying twice on the same text would give two
    // WHERE clauses, which makes a missed return to the base statement visible.
    void AddWhere(const QString &condition) override
    {
        Sql += QStringLiteral(" WHERE ") + condition;
    }
    TDAParams &Params() override { return ParamList; }
    void Open() override { ++Opens; }
    void EncryptAll(bool commitAfter) override { Calls << Call("EncryptAll", commitAfter); }

private:
    static QString Call(const char *name, bool value)
    {
        return QStringLiteral("%1 %2").arg(QLatin1String(name), value ? "1" : "0");
    }
};

} // namespace

TEST(TDADataSetOptions, FreshOptionsHoldTheDefaults)
{
    TRecordingOwner owner;
    TDADataSetOptions options(owner);
    // The values are joined with &&, so one option with another default fails the whole line
    // without naming itself.
    EXPECT_TRUE(options.SetFieldsReadOnly() && options.RequiredFields() && options.StrictUpdate
                && options.TrimFixedChar() && options.LongStrings() && options.RemoveOnRefresh);
    EXPECT_EQ(options.UpdateBatchSize, 1);
    EXPECT_EQ(options.FieldOrigins(), foNone);
    EXPECT_EQ(options.CompressBlobMode(), cbNone);
    EXPECT_EQ(options.DetailDelay(), 0);
    EXPECT_FALSE(options.NumberRange() || options.QueryRecCount || options.AutoPrepare()
                 || options.ReturnParams || options.TrimVarChar() || options.SetEmptyStrToNull()
                 || options.FlatBuffers() || options.QuoteNames() || options.FullRefresh()
                 || options.LocalMasterDetail() || options.CacheCalcFields()
                 || options.DefaultValues() || options.UpdateAllFields || options.PrepareUpdateSQL
                 || options.EnableBCD() || options.EnableFMTBCD() || options.MasterFieldsNullable()
                 || options.InsertAllSetFields() || options.ExtendedFieldsInfo());
    // Neither building the options nor reading them may reach the dataset.
    EXPECT_TRUE(owner.Calls.isEmpty());
}

TEST(TDADataSetOptions, SettersReachTheDatasetOnceAndOnlyWhenChanged)
{
    // Each row wraps its setter so that false stands for the default and true for the change.
    // SetFieldsReadOnly and RequiredFields are on by default, so their rows pass !v.
    const struct
    {
        const char *name;
        std::function<void(TDADataSetOptions &, bool)> set;
        // Compared in order: for QuoteNames, command property 21 has to be set before
        // QuoteNamesChanged is called.
        QStringList calls; // for the value true
    } cases[] = {
        {"SetFieldsReadOnly", [](auto &o, bool v) { o.SetSetFieldsReadOnly(!v); }, {"rs 82=False"}},
        {"RequiredFields", [](auto &o, bool v) { o.SetRequiredFields(!v); },
         {"Required 0", "FieldDefsChanged 1"}},
        {"AutoPrepare", [](auto &o, bool v) { o.SetAutoPrepare(v); }, {"UnPrepare"}},
        {"FlatBuffers", [](auto &o, bool v) { o.SetFlatBuffers(v); }, {"rs 15=True"}},
        {"QuoteNames", [](auto &o, bool v) { o.SetQuoteNames(v); },
         {"cmd 21=True", "QuoteNamesChanged"}},
        {"FullRefresh", [](auto &o, bool v) { o.SetFullRefresh(v); }, {"rs 81=True"}},
        {"DefaultValues", [](auto &o, bool v) { o.SetDefaultValues(v); }, {"rs 38=True"}},
        {"EnableBCD", [](auto &o, bool v) { o.SetEnableBCD(v); }, {"cmd 27=True"}},
        {"EnableFMTBCD", [](auto &o, bool v) { o.SetEnableFMTBCD(v); }, {"cmd 28=True"}},
        {"InsertAllSetFields", [](auto &o, bool v) { o.SetInsertAllSetFields(v); }, {"rs 91=True"}},
        {"ExtendedFieldsInfo", [](auto &o, bool v) { o.SetExtendedFieldsInfo(v); }, {"rs 37=True"}},
        {"LocalMasterDetail", [](auto &o, bool v) { o.SetLocalMasterDetail(v); },
         {"LocalMasterDetail 1"}},
        {"MasterFieldsNullable", [](auto &o, bool v) { o.SetMasterFieldsNullable(v); },
         {"RefreshMasterParams"}},
        {"FieldOrigins", [](auto &o, bool v) { o.SetFieldOrigins(v ? foField : foNone); },
         {"rs 39=1"}},
        {"CompressBlobMode", [](auto &o, bool v) { o.SetCompressBlobMode(v ? cbServer : cbNone); },
         {"rs 18=2", "FieldDefsChanged 0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner and new options for each row, so every case starts from the defaults and an
        // empty log.
        TRecordingOwner owner;
        TDADataSetOptions options(owner);
        c.set(options, false); // the default: nothing happens
        EXPECT_TRUE(owner.Calls.isEmpty());
        c.set(options, true);
        EXPECT_EQ(owner.Calls, c.calls);
        // The value is already set, so the log must still hold just the calls of the first change.
        c.set(options, true);
        EXPECT_EQ(owner.Calls, c.calls);
    }
}

// Unlike the setters in the table above, these four pass the value on even when it equals the
// current one: each call here repeats the default and still reaches the owner.
TEST(TDADataSetOptions, RecordStoreSettingsApplyEveryTime)
{
    TRecordingOwner owner;
    TDADataSetOptions options(owner);
    options.SetTrimFixedChar(true);
    options.SetTrimVarChar(false);
    options.SetSetEmptyStrToNull(false);
    options.SetNumberRange(false);
    EXPECT_EQ(owner.Calls, QStringList({"TrimFixedChar 1", "TrimVarChar 0", "EmptyStrToNull 0",
                                        "NumberRange 0"}));
}

TEST(TDADataSetOptions, OptionsOfAClosedDatasetRefuseAnOpenOne)
{
    TRecordingOwner owner;
    owner.IsActive = true;
    TDADataSetOptions options(owner);
    EXPECT_THROW(options.SetFlatBuffers(true), EDatabaseError);
    // The refusal comes before the value is stored, so a failed setter leaves the option as it
    // was.
    EXPECT_FALSE(options.FlatBuffers());
    // LongStrings is true already, so the open dataset is refused even when the new value would
    // change nothing.
    EXPECT_THROW(options.SetLongStrings(true), EDatabaseError);
    options.SetFullRefresh(true); // needs no closed dataset
    EXPECT_TRUE(options.FullRefresh());

    owner.IsActive = false;
    // The stored setting is a boolean while the option has several values: true becomes
    // foTableAndField and false becomes foNone.
    options.ReadFieldsOrigin(true);
    EXPECT_EQ(options.FieldOrigins(), foTableAndField);
    // Also puts the option back to foNone, so that the value found after the stored property is
    // read can come from that property alone.
    options.ReadFieldsOrigin(false);
    EXPECT_EQ(options.FieldOrigins(), foNone);
    // It is read as the stored "FieldsOrigin", and never written.
    TPropertyReader stored(QStringLiteral("FieldsOrigin"), Variant(true));
    options.DefineProperties(stored);
    EXPECT_TRUE(stored.Found());
    EXPECT_EQ(options.FieldOrigins(), foTableAndField);
    // The option holds foTableAndField at this point, not its default, and still nothing is
    // written.
    TPropertyWriter writer;
    options.DefineProperties(writer);
    EXPECT_TRUE(writer.Properties().empty());

    TDADataSetOptions copy(owner);
    // Set after the copy was built, so the 50 can reach the copy only through Assign.
    options.UpdateBatchSize = 50;
    copy.Assign(options);
    EXPECT_TRUE(copy.FullRefresh());
    EXPECT_EQ(copy.UpdateBatchSize, 50);
}

// LiveBlock is on from the start, so enabling smart fetch with index fields set breaks the rule.
// The rule is checked from both sides: when smart fetch is enabled, and when LiveBlock is turned
// on while it is enabled.
TEST(TSmartFetchOptions, LiveBlockNeedsNoIndexFieldNames)
{
    TRecordingOwner owner;
    owner.Indexes = QStringLiteral("NAME");
    TSmartFetchOptions smartFetch(owner);
    // Caught by hand because the message is compared too; ADD_FAILURE marks the test as failed if
    // nothing was thrown.
    try {
        smartFetch.SetEnabled(true);
        ADD_FAILURE();
    } catch (const EDatabaseError &error) {
        // The leading "Query1" is what the owner returns from Name().
        EXPECT_EQ(error.Message(), QStringLiteral("Query1: IndexFieldNames must be empty when "
                                                  "LiveBlock is True in SmartFetch mode"));
    }
    EXPECT_FALSE(smartFetch.Enabled());
    smartFetch.SetLiveBlock(false);
    smartFetch.SetEnabled(true);
    EXPECT_TRUE(smartFetch.Enabled());
    EXPECT_THROW(smartFetch.SetLiveBlock(true), EDatabaseError);
    // The two refused calls left nothing in the log: they threw before reaching the owner.
    EXPECT_EQ(owner.Calls, QStringList({"rs 87=False", "SmartFetch 1"}));
}

// The settings point to an encryptor they do not own, so its destruction has to clear that
// pointer, or it would dangle. Holding the encryptor in a unique_ptr lets the test choose the
// moment it goes.
TEST(TDAEncryption, ADestroyedEncryptorIsLetGoOf)
{
    TRecordingOwner owner;
    {
        // The encryptor in use goes: the settings and the dataset forget it.
        TDAEncryption encryption(owner);
        auto encryptor = std::make_unique<TDlEncryptor>();
        encryption.SetEncryptor(encryptor.get());
        encryptor.reset();
        EXPECT_EQ(encryption.Encryptor(), nullptr);
        EXPECT_EQ(owner.Calls, QStringList({"EncryptorChanged", "NoEncryptor"}));
    }
    owner.Calls.clear();
    {
        // One replaced by another no longer concerns the settings when it goes.
        TDAEncryption encryption(owner);
        auto first = std::make_unique<TDlEncryptor>();
        // Locals are destroyed in reverse order: the copy first, then this encryptor, then the
        // settings, which hold null by that time.
        TDlEncryptor second;
        encryption.SetEncryptor(first.get());
        encryption.SetEncryptor(&second);
        first.reset();
        // Had the settings still listened to the first encryptor, its end would have cleared the
        // second one here.
        EXPECT_EQ(encryption.Encryptor(), &second);
        // A copy of the settings is told as well.
        TDAEncryption copy(owner);
        copy.Assign(encryption);
        encryption.SetEncryptor(nullptr);
        // The entries stand for the first encryptor, the second, the copy's Assign and the final
        // null. The end of the first encryptor adds none.
        EXPECT_EQ(owner.Calls, QStringList({"EncryptorChanged", "EncryptorChanged",
                                            "EncryptorChanged", "NoEncryptor"}));
        // Emptied so that the check after the block sees only what the destructors report.
        owner.Calls.clear();
        // The copy goes before the encryptor it holds, which then has nobody to tell.
    }
    EXPECT_TRUE(owner.Calls.isEmpty());
}

TEST(TDAConditions, TextJoinsEnabledConditions)
{
    TRecordingOwner owner;
    TDAConditions conditions(owner);
    conditions.Add(QStringLiteral("a"), QStringLiteral("A=1"));
    conditions.Add(QStringLiteral("off"), QStringLiteral("C=3"))->SetEnabled(false);
    conditions.Add(QStringLiteral("empty"), QString());
    conditions.Add(QStringLiteral("b"), QStringLiteral("B=2"));
    // The disabled and the empty condition are left out together with their separators, so four
    // conditions give two bracketed parts and one AND.
    EXPECT_EQ(conditions.Text(), QStringLiteral("(A=1)\rAND\r(B=2)"));
    // The name is found regardless of case, "B" for "b". The index counts the skipped conditions
    // too, which puts it at 3.
    EXPECT_EQ(conditions.Find(QStringLiteral("B")), conditions.Items(3));
}

TEST(TDAConditions, ApplyingGoesBackToTheBaseStatementAndKeepsParameterValues)
{
    TRecordingOwner owner;
    owner.IsActive = true;
    // This 42 is lost whenever the owner gets a new statement, so finding it later shows that the
    // conditions carried it over.
    owner.ParamList.CreateParam(ftUnknown, QStringLiteral("ID"), ptInput)->SetAsInteger(42);
    TDAConditions conditions(owner);
    TDACondition *a = conditions.Add(QStringLiteral("a"), QStringLiteral("A=1"));
    conditions.ApplyConditions();
    EXPECT_EQ(owner.Sql, QStringLiteral("SELECT * FROM T WHERE (A=1)"));
    EXPECT_EQ(conditions.BaseSQL(), QStringLiteral("SELECT * FROM T"));
    EXPECT_EQ(owner.Opens, 1);

    conditions.ApplyConditions(); // the same text: nothing
    EXPECT_EQ(owner.Opens, 1);

    // The new text is built from the base statement; added to the current one it would end in
    // "WHERE (A=1) WHERE (A=2)".
    a->SetValue(QStringLiteral("A=2")); // applied conditions follow their changes
    EXPECT_EQ(owner.Sql, QStringLiteral("SELECT * FROM T WHERE (A=2)"));
    EXPECT_EQ(owner.ParamList.Items(0)->GetAsInteger(), 42);

    a->SetEnabled(false); // no condition left: the base statement alone
    EXPECT_EQ(owner.Sql, QStringLiteral("SELECT * FROM T"));
    // One open each for the first application, the new value and the disabling; the repeated
    // application added none.
    EXPECT_EQ(owner.Opens, 3);
    a->Name = QStringLiteral("renamed"); // a name changes nothing
    EXPECT_EQ(owner.Opens, 3);
}
