// The parts of the dataset framework that stand without a dataset: field definitions,
// parameters and the connection base. Datasets themselves are tested over the memory dataset.
#include "platform/dataset/UCustomConnection.h"
#include "platform/dataset/UDataSet.h"
#include "platform/dataset/UParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tolvane;

// The flat list runs depth first: a definition comes before its children, and these come before
// its next sibling. Full names join the levels with a point, also in front of an array element,
// hence ADDRESS.LINES.[0].
TEST(TFieldDefs, ChildDefinitionsHaveFullNamesInTheFlatList)
{
    TFieldDefs defs(nullptr);
    TFieldDef *address = defs.Add(QStringLiteral("ADDRESS"), ftADT, 0, false, 2);
    address->AddChild(QStringLiteral("CITY"), ftString, 20, false, 3);
    TFieldDef *lines = address->AddChild(QStringLiteral("LINES"), ftArray, 0, false, 4);
    lines->AddChild(QStringLiteral("[0]"), ftString, 30, false, 5);
    defs.Add(QStringLiteral("ID"), ftInteger, 0, true, 1);
    // The flat list is rebuilt here, after the whole tree is in place, so that it holds the
    // children too.
    defs.RebuildFlatList();
    std::vector<QString> names;
    for (TFieldDef *def : defs.FlatList())
        names.push_back(def->FullName());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("ADDRESS"), QStringLiteral("ADDRESS.CITY"),
                                           QStringLiteral("ADDRESS.LINES"),
                                           QStringLiteral("ADDRESS.LINES.[0]"),
                                           QStringLiteral("ID")}));
    // FindFlat takes the full name and ignores case. The 3 is the field number given to AddChild,
    // which shows that the right definition was found.
    EXPECT_EQ(defs.FindFlat(QStringLiteral("address.city"))->FieldNo, 3);
    EXPECT_EQ(defs.Find(QStringLiteral("CITY")), nullptr); // children are not top-level names
    EXPECT_EQ(lines->Parent(), address);
    try {
        defs.FieldDefByName(QStringLiteral("NOPE"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'NOPE' not found"));
    }
    EXPECT_FALSE(defs.Updated());
    // The flag is set by hand so that the next Add has something to clear.
    defs.SetUpdated(true);
    defs.Add(QStringLiteral("LATE"), ftString);
    EXPECT_FALSE(defs.Updated()); // a new definition makes the list stale
}

TEST(TFieldDefs, ChangesAreToldOnceAnUpdateEnds)
{
    TFieldDefs defs(nullptr);
    int told = 0;
    // The counter is captured by reference, so it must live as long as the handler can be called.
    defs.OnChange = [&] { ++told; };
    TFieldDef *address = defs.Add(QStringLiteral("ADDRESS"), ftADT);
    EXPECT_EQ(told, 1);
    address->AddChild(QStringLiteral("CITY"), ftString, 20, false, 2); // told by the parent list
    EXPECT_EQ(told, 2);
    defs.SetUpdated(true);
    // Writing DataType tells nobody by itself; the Changed call after it sends the single
    // notification and also clears the updated flag set above.
    address->DataType = ftUnknown;
    defs.Changed();
    EXPECT_EQ(told, 3);
    EXPECT_FALSE(defs.Updated());

    // The brackets are counted. Clear and Add are two changes, yet they end in one notification,
    // sent when the count returns to zero.
    defs.BeginUpdate();
    defs.BeginUpdate();
    defs.Clear();
    defs.Add(QStringLiteral("ID"), ftInteger);
    defs.EndUpdate();
    EXPECT_EQ(told, 3); // not before the outermost bracket ends
    defs.EndUpdate();
    EXPECT_EQ(told, 4);
    defs.BeginUpdate();
    defs.EndUpdate();
    EXPECT_EQ(told, 4); // a bracket without a change tells nothing
}

TEST(TParams, ValuesTypesAndLookups)
{
    TParams params;
    TParam *id = params.CreateParam(ftUnknown, QStringLiteral("ID"), ptInput);
    EXPECT_TRUE(id->IsNull());
    EXPECT_FALSE(id->Bound);
    // An untyped parameter takes its type from the kind of variant: QString gives ftWideString but
    // QByteArray gives ftString, and a byte value gives ftBlob.
    const struct { Variant value; TFieldType type; } cases[] = {
        {Variant(7), ftInteger},
        {Variant(static_cast<long long>(7)), ftLargeint},
        {Variant(2.5), ftFloat},
        {Variant(QStringLiteral("x")), ftWideString},
        {Variant(QByteArray("x")), ftString},
        {Variant(true), ftBoolean},
        {Variant::FromDateTime(1.5), ftDateTime},
        {Variant::FromBytes(QByteArray("ab")), ftBlob}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        // A fresh parameter for each case, because a type that is already known would not follow
        // the next value.
        TParam param;
        param.SetValue(c.value);
        EXPECT_EQ(param.DataType, c.type);
        EXPECT_TRUE(param.Bound);
    }
    // A type once known stays; typed setters set it.
    id->SetAsInteger(5);
    // The text 6 is stored under the integer type and converted on reading; only a typed setter
    // such as SetAsString below changes the type.
    id->SetValue(Variant(QStringLiteral("6")));
    EXPECT_EQ(id->DataType, ftInteger);
    EXPECT_EQ(id->AsInteger(), 6);
    id->SetAsString(QStringLiteral("abc"));
    EXPECT_EQ(id->DataType, ftString);

    // The lookup ignores case and returns the parameter itself, not a copy.
    EXPECT_EQ(params.ParamByName(QStringLiteral("id")), id);
    try {
        params.ParamByName(QStringLiteral("NAME"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter 'NAME' not found"));
    }

    TParams other;
    other.CreateParam(ftUnknown, QStringLiteral("ID"), ptInput)->SetAsInteger(9);
    other.CreateParam(ftUnknown, QStringLiteral("EXTRA"), ptInput)->SetAsInteger(1);
    // Values are matched by name: ID goes from abc to 9, and EXTRA finds no partner and is not
    // added.
    params.AssignValues(other);
    EXPECT_EQ(params.Count(), 1); // only parameters of the same name take a value
    EXPECT_EQ(id->AsInteger(), 9);
    EXPECT_FALSE(params.IsEqual(other));
    // Unlike AssignValues, Assign takes over the whole list, including EXTRA.
    params.Assign(other);
    EXPECT_TRUE(params.IsEqual(other));
    // Changing the source afterwards makes the lists differ, so Assign must have copied the
    // parameters instead of sharing them.
    other.ParamByName(QStringLiteral("EXTRA"))->SetAsInteger(2);
    EXPECT_FALSE(params.IsEqual(other));
}

namespace {

// A connection without a server: the hooks only write to the log and flip IsOpen, so the log shows
// where the base class calls them among the events and client callbacks.
class TTestConnection : public TCustomConnection
{
public:
    using TCustomConnection::TCustomConnection;
    // Not owned, and it must be set before the first Open or Close that reaches a hook, since the
    // hooks use it without a null check.
    std::vector<std::string> *Log = nullptr;
    bool IsOpen = false;

protected:
    // The base class learns the state from here, so IsOpen has to change inside the hooks for a
    // second Open to be recognised as redundant.
    bool GetConnected() const override { return IsOpen; }
    void DoConnect() override
    {
        Log->push_back("connect");
        IsOpen = true;
    }
    void DoDisconnect() override
    {
        Log->push_back("disconnect");
        IsOpen = false;
    }
};

} // namespace

TEST(TCustomConnection, ClientsHearConnectChanges)
{
    // Declared before the connection so that it is destroyed after it; the connection and the
    // callbacks hold references to it.
    std::vector<std::string> log;
    TTestConnection connection;
    connection.Log = &log;
    TObject first, second, silent;
    connection.RegisterClient(&first, [&](bool connecting) {
        log.push_back(connecting ? "first on" : "first off");
    });
    connection.RegisterClient(&second, [&](bool connecting) {
        log.push_back(connecting ? "second on" : "second off");
        // The client list changes while it is being walked. The second client hears the connect
        // but no disconnect, and the others must not be skipped.
        connection.UnRegisterClient(&second); // a client may leave from its own event
    });
    // A client may register without a callback; it is counted but hears nothing.
    connection.RegisterClient(&silent);
    connection.BeforeConnect = [&](TCustomConnection &) { log.push_back("before connect"); };
    connection.AfterDisconnect = [&](TCustomConnection &) { log.push_back("after disconnect"); };
    EXPECT_EQ(connection.ClientCount(), 3);

    connection.Open();
    connection.Open(); // already connected: nothing happens
    connection.Close();
    // Clients hear of a connect after it is done, but of a disconnect before it happens, while the
    // connection is still open. The first client's off therefore precedes the disconnect entry.
    EXPECT_EQ(log, (std::vector<std::string>{"before connect", "connect", "first on", "second on",
                                             "first off", "disconnect", "after disconnect"}));
    EXPECT_EQ(connection.ClientCount(), 2);
    // Plain objects count as clients but are not listed as datasets.
    EXPECT_TRUE(connection.DataSets().empty());
}

// Date fields keep days since day one, times milliseconds since midnight and date-and-time
// values milliseconds since day one; days before 1899-12-30 carry their time as a positive part.
TEST(TDateTimeField, NativeFormsRoundTrip)
{
    // 693594 is the native day number of 1899-12-30, the zero of TDateTime. For -1.25 the day is
    // -1 and the time is a positive quarter day, 21600000 ms, so the two parts are added and not
    // subtracted.
    const struct { TFieldType type; TDateTime value; double nativeValue; } cases[] = {
        {ftDate, 0, 693594},
        {ftDate, EncodeDate(2024, 2, 29), 693594 + EncodeDate(2024, 2, 29)},
        {ftTime, EncodeTime(12, 0, 0, 0), 43200000},
        {ftTime, EncodeTime(23, 59, 59, 999), 86399999},
        {ftDateTime, 1.5, (693594 + 1) * 86400000.0 + 43200000},
        {ftDateTime, -1.25, (693594 - 1) * 86400000.0 + 21600000},
        {ftDateTime, EncodeDateTime(1, 1, 1, 0, 0, 0, 1), 86400000.0 + 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.value);
        // Eight bytes fit the largest form: a date-and-time value is a double, while dates and
        // times fill only the first four bytes with a 32-bit integer.
        char buffer[8] = {};
        TDateTimeField::DateTimeToNative(c.type, c.value, buffer);
        double native = 0;
        if (c.type == ftDateTime) {
            std::memcpy(&native, buffer, 8);
        } else {
            int32_t value = 0;
            std::memcpy(&value, buffer, 4);
            native = value;
        }
        // Exact comparison works because these are whole numbers far below 2^53. The way back goes
        // through a fraction of a day, so it gets a tolerance of 1e-9 days, less than a tenth of a
        // millisecond.
        EXPECT_EQ(native, c.nativeValue);
        EXPECT_NEAR(TDateTimeField::NativeToDateTime(c.type, buffer), c.value, 1e-9);
    }
}
