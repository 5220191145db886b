#include "core/model/UConvertMiscOptions.h"
#include "core/model/UDestTableOptions.h"

#include "QStringPrinter.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Loads the model from a section holding the key; answers the error's message, or empty.
template <class TModel> QString LoadError(const QByteArray &line, TModel &model)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.xif"));
    WriteFileAtomic(path, "[Load]\n" + line + "\n");
    try {
        model.LoadFromFile(TMyIniFile(path), QStringLiteral("Load"));
    } catch (const Exception &error) {
        return error.Message();
    }
    return QString();
}

// A value the program never writes is refused, naming the key, instead of running as a
// default that loads in another way (or allows any number of rejected rows).
TEST(SessionValues, LoadTypeIsOneOfTheFourNumbers)
{
    const QString invalid = QStringLiteral("Invalid LoadType in the session file: ");
    const QString choices = QStringLiteral(" (0 Append, 1 Replace, 2 Update, 3 Upsert).");
    const struct
    {
        const char *line, *loadType;
        QString error;
    } cases[] = {
        {"LoadType=0", "Append", {}},
        {"LoadType=3", "Upsert", {}},
        {"LoadType=", "Append", {}},
        {"Other=1", "Append", {}},
        {"LoadType=7", "", invalid + QStringLiteral("'7' is not a valid load type") + choices},
        {"LoadType=-1", "", invalid + QStringLiteral("'-1' is not a valid load type") + choices},
        {"LoadType=Replace", "",
         invalid + QStringLiteral("'Replace' is not a valid load type") + choices},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TDestTableOptions options;
        EXPECT_EQ(LoadError(c.line, options), c.error);
        EXPECT_EQ(options.LoadType, QString::fromUtf8(c.loadType));
    }
}

TEST(SessionValues, ErrorsToAllowIsACountOfZeroOrMore)
{
    const QString invalid = QStringLiteral("Invalid ErrorsToAllow in the session file: ");
    const QString meaning = QStringLiteral(" (0 or more; 0 allows any number).");
    const struct
    {
        const char *line;
        int allowed;
        QString error;
    } cases[] = {
        {"ErrorsToAllow=0", 0, {}},
        {"ErrorsToAllow=12", 12, {}},
        {"Other=1", TConvertMiscOptions::DefaultErrorsToAllow, {}},
        {"ErrorsToAllow=-1", 0, invalid + QStringLiteral("'-1' is not a valid count of rows") + meaning},
        {"ErrorsToAllow=ten", 0,
         invalid + QStringLiteral("'ten' is not a valid count of rows") + meaning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TConvertMiscOptions options;
        EXPECT_EQ(LoadError(c.line, options), c.error);
        EXPECT_EQ(options.ErrorsToAllow, c.allowed);
    }
}

// A session file started from a batch file or a task in another folder writes its log where the
// session file says, not into the current folder.
TEST(SessionValues, ARelativeLogFileIsTheSessionFilesFolders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.xif"));
    const struct
    {
        const char *line, *logFile;
    } cases[] = {
        {"LogFile=orders.log", "@/orders.log"},
        {"LogFile=logs/../orders.log", "@/orders.log"},
        {"LogFile=/var/log/orders.log", "/var/log/orders.log"},
        {"LogFile=", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        WriteFileAtomic(path, QByteArray("[Load]\n") + c.line + "\n");
        TConvertMiscOptions options;
        options.LoadFromFile(TMyIniFile(path), QStringLiteral("Load"));
        EXPECT_EQ(options.LogFile, QString::fromUtf8(c.logFile).replace(u'@', dir.path()));
    }
}

} // namespace
