#pragma once
// Loading the recording fake CLI library and the database test rig in tests.
#include "data/access/providers/UDB2Classes.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/universal/UUniConnection.h"
#include "QStringPrinter.h"
#include "RigLogon.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

namespace tolvane::test {

// Points the CLI library setting at a library for the life of the object and restores the
// previous value afterwards.
class TCliLibraryOverride
{
public:
    explicit TCliLibraryOverride(const QByteArray &library);
    ~TCliLibraryOverride();

private:
    bool FHadValue;
    QByteArray FPrevious;
};

// The recording fake: its control functions, reached through our own handle on the library.
class TFakeCli
{
public:
    explicit TFakeCli(const char *library = TOLVANE_FAKE_CLI);
    ~TFakeCli();
    TFakeCli(const TFakeCli &) = delete;
    TFakeCli &operator=(const TFakeCli &) = delete;

    void Reset();
    // Forgets the calls so far; handle names go on counting.
    void ClearLog();
    // The calls since the last reset, one line each.
    QStringList Log() const;
    // The calls of one function since the last reset.
    QStringList Calls(const QString &function) const;
    void Script(const char *function, int occurrence, int rc, const char *state = nullptr,
                int native = 0, const char *message = nullptr);
    void EnvDiag(const char *state, int native, const char *message);
    void InfoText(int type, const char *text);
    void InfoNumber(int type, unsigned value);
    void Result(const char *sql, const char *rows);
    // What a statement text returns: columns "NAME:sqltype[:size[:digits]],..." and rows of
    // cells separated by "|", one row per line ("<null>" for NULL).
    void TypedResult(const char *sql, const char *columns, const char *rows);
    // The data source names the driver manager lists, separated by "\n".
    void DataSources(const char *names);
    // What the last execution sent for a parameter (from 1) of a row (from 0): texts as they
    // are, numbers in decimal, dates as "yyyy-mm-dd", timestamps with nine fraction digits,
    // bytes in hexadecimal, "<null>" for NULL; none when nothing was bound there.
    std::optional<QString> Sent(int row, int number) const;
    // The driver asks for data at execution last parameter first.
    void ReverseDataRequests(bool on);
    // SQLGetData gives no total length: a value that fills the buffer exactly is followed by
    // "no data".
    void NoTotalLength(bool on);
    // What SQLRowCount answers.
    void RowCount(long long rows);
    // The driver keeps to one row per fetch.
    void RefuseRowArrays();
    // What a catalog function answers: columns "NAME:sqltype,...", rows of cells separated by
    // "|", one row per line.
    void CatalogResult(const char *function, const char *columns, const char *rows);

private:
    TCliLibraryOverride FOverride;
    void *FLibrary;
};

// The value of a field (from 0) of a record (from 0) of an open record set as text; Null reads
// as "<null>".
QString FieldText(TDlRecordSet &recordSet, int record, int field);
// A record set of the query with every column read as text, open.
std::unique_ptr<TDlRecordSet> OpenAsText(TDlConnection &connection, const QString &sql);
// The records of an open record set, all fetched.
int RecordCount(TDlRecordSet &recordSet);


// A DB2 connection with the given logon values, not yet connected.
std::unique_ptr<TDB2Connection> NewConnection(const QString &database, const QString &server,
                                              int port, const QString &user,
                                              const QString &password);
// The same with the rig's logon values.
std::unique_ptr<TDB2Connection> NewConnection(const TRigLogon &logon);
// Makes a universal connection a DB2 one of database SAMPLE, without a login prompt: the
// recording fake answers it while the caller holds a TFakeCli.
void SetFakeLogon(TUniConnection &connection);
// The same with server "dbhost", user "db2inst1" and a password, for tests that show them.
void SetFakeUserLogon(TUniConnection &connection);
// A universal DB2 connection with the logon values, not yet connected and without a login
// prompt.
std::unique_ptr<TUniConnection> NewUniConnection(const TRigLogon &logon);
// The same, sending texts as Unicode.
std::unique_ptr<TUniConnection> NewUnicodeConnection(const TRigLogon &logon);

// A test on the rig with a table of its own: the table's name (prefix and process id) takes
// the place of %1 in the statements of Run and Value; the table is made anew before each test
// and dropped after it. Skips the test when the rig is not running.
class TRigTableTest : public ::testing::Test
{
protected:
    void OpenRigTable(const QString &prefix, const QString &create);
    void TearDown() override;
    void Run(const QString &text);
    // The first value of the first row the statement gives, as text; "<no row>" for none.
    QString Value(const QString &text);

    std::unique_ptr<TUniConnection> FConnection;
    QString FTable;
};

// A test on the rig with a table of sixty rows (ID 1 to 60, NAME "name <ID>", N = ID * 10) on a
// provider connection; the table's name is the prefix and the process id. Made before each test
// and dropped after it; skips the test when the rig is not running.
class TSixtyRowsRigTest : public ::testing::Test
{
protected:
    void OpenSixtyRows(const QString &prefix);
    void TearDown() override;

    std::unique_ptr<TDB2Connection> FConnection;
    QString FTable;
};

// Texts of 1, 3, 4, 255 and 10,000 characters, each once in ASCII and once beginning with "æ"
// and ending with "€" (two and three bytes in UTF-8): the lengths the text buffers treat apart.
QStringList SampleTexts();
// "<length> <MD5 of the UTF-8 bytes>", as the rig's "length(c) || ' ' || md5(c)" shows a text
// that arrived exact.
QString LengthAndMd5(const QString &text);

} // namespace tolvane::test
