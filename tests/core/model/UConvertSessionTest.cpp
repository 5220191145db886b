#include "core/model/UConvertSession.h"

#include "QStringPrinter.h"
#include "SourceTestFakes.h"
#include "core/model/UFolderChoiceOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"
#include "platform/UMruLists.h"
#include "platform/USettingsStore.h"
#include "platform/UStringList.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// A model with one key of its own, so that each model's place in the section shows. It can
// fail its save after writing its key, as a model with a value it cannot write would.
class TFakeModel : public TDataConvertModel
{
public:
    explicit TFakeModel(QString key) : FKey(std::move(key)) {}
    void SaveToFile(TIniFile &ini, const QString &section) override
    {
        ini.WriteString(section, FKey, Value);
        if (FailSave)
            throw Exception(QStringLiteral("cannot save ") + FKey);
    }
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override
    {
        Value = ini.ReadString(section, FKey);
    }
    bool SameAs(const TDataConvertModel &other) const override
    {
        const auto *model = dynamic_cast<const TFakeModel *>(&other);
        return model && model->FKey == FKey && model->Value == Value;
    }
    void Refresh() override { ++Refreshes; }
    QString GetDescription() const override { return FKey + u':' + Value; }

    QString Value;
    int Refreshes = 0;
    bool FailSave = false;

private:
    QString FKey;
};

// Files sessions the way the product does: ".xif" and ".xin" in the section "Load". The
// source set is a fake model, or with RealSources the source set of the product over the
// test's lines source.
class TFakeFactory : public ISessionModelFactory
{
public:
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &options) override
    {
        if (!RealSources)
            return std::make_unique<TFakeModel>(options.SourceType() + QStringLiteral("Source"));
        if (options.IsNTo1())
            return std::make_unique<TNItemSourceSetOptions>(
                FSources, GetSetItemType(options.SourceType()), QLatin1String(SetTypeNToN));
        return std::make_unique<T1ItemSourceSetOptions>(FSources, options.SourceType());
    }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &options) override
    {
        return std::make_unique<TFakeModel>(options.DestType() + QStringLiteral("Dest"));
    }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &) override
    {
        return std::make_unique<TFakeModel>(QStringLiteral("Map"));
    }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override
    {
        return std::make_unique<TFakeModel>(QStringLiteral("LoadRows"));
    }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override
    {
        return std::make_unique<TFakeModel>(QStringLiteral("LogFile"));
    }
    std::unique_ptr<TConvertSession>
    NewSessionByType(std::unique_ptr<TConvertTypeOptions> options) override
    {
        const bool set = options->ConvertType() == QStringLiteral("XmlSetToTable");
        auto session = std::make_unique<TConvertSession>(std::move(options), *this);
        session->SetFileSetting({set ? QStringLiteral("NTo1SessionList") : QStringLiteral("SessionList"),
                                 QString(), set ? QStringLiteral("xin") : QStringLiteral("xif"),
                                 QStringLiteral("Load")});
        return session;
    }
    QString GetConvertTypeOfExt(const QString &extension) const override
    {
        if (extension.compare(QStringLiteral(".xif"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("XmlToTable");
        if (extension.compare(QStringLiteral(".xin"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("XmlSetToTable");
        return QString();
    }

    bool RealSources = false;

private:
    test::TSourceFactory FSources;
};

// Counts, by file name, the opens of the files of a folder and the renames onto them, as the
// kernel reports them: what a save or a load does to the session file, whoever does it.
class TFolderWatch
{
public:
    struct TCounts
    {
        int Opens = 0;
        int Replacements = 0;
    };

    explicit TFolderWatch(const QString &folder) : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(FFd, 0);
        EXPECT_GE(::inotify_add_watch(FFd, QFile::encodeName(folder).constData(),
                                      IN_OPEN | IN_MOVED_TO),
                  0);
    }
    ~TFolderWatch()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFolderWatch(const TFolderWatch &) = delete;
    TFolderWatch &operator=(const TFolderWatch &) = delete;

    // What happened to the file since the last call (the kernel queues the events of a call
    // before the call returns).
    TCounts Take(const QString &fileName)
    {
        const QByteArray name = QFile::encodeName(QFileInfo(fileName).fileName());
        TCounts counts;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t size; (size = ::read(FFd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && name == event->name) {
                    counts.Opens += (event->mask & IN_OPEN) != 0;
                    counts.Replacements += (event->mask & IN_MOVED_TO) != 0;
                }
                EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0u);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return counts;
    }

private:
    int FFd;
};

class ConvertSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("registry.ini"))));
    }
    void TearDown() override { TSettingsStore::SetDefault(nullptr); }

    std::unique_ptr<TConvertSession> NewSession(const char *convertType)
    {
        return FFactory.NewSessionByType(
            TConvertTypeOptions::CreateFromType(QString::fromUtf8(convertType)));
    }
    static TFakeModel &Fake(TConvertSession &session, TConvertSession::TModelIndex index)
    {
        return dynamic_cast<TFakeModel &>(session.Model(index));
    }
    static void Fill(TConvertSession &session, const QString &tag)
    {
        for (auto index : {TConvertSession::miSourceSet, TConvertSession::miDestSet,
                           TConvertSession::miRowsSelect, TConvertSession::miMisc})
            Fake(session, index).Value = tag + QString::number(index);
    }
    static QStringList RecentSessions(const QString &listName)
    {
        TMruListPtr list(CreateMruList(
            {.SubKey = QLatin1String(TTaskSession::RecentListKeyPrefix) + listName}));
        QStringList entries;
        char16_t buffer[1024];
        for (int length; (length = EnumMruString(list.get(), static_cast<int>(entries.size()),
                                                 buffer, 1024)) >= 0;)
            entries.append(QString::fromUtf16(buffer, length));
        return entries;
    }
    QString Path(const char *name) const { return FDir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir FDir;
    TFakeFactory FFactory;
};

} // namespace

// A save whose write fails (a folder in the file's place) leaves the session with the name it
// had: it is still changed, so closing still asks about it.
TEST_F(ConvertSessionTest, AFailedSaveKeepsTheNameTheSessionHad)
{
    const QString file = Path("orders.xif");
    auto session = NewSession("XmlToTable");
    Fill(*session, QStringLiteral("first"));
    session->SaveToFile(file);
    Fill(*session, QStringLiteral("second"));
    const QString folder = Path("folder.xif");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_ANY_THROW(session->SaveToFile(folder));
    EXPECT_EQ(session->FileName(), file);
    EXPECT_TRUE(session->IsChanged());
}

TEST_F(ConvertSessionTest, SavedSessionReloadsEqualAndKeepsThePreviousContentInTheBackup)
{
    const QString file = Path("orders.xif");
    auto session = NewSession("XmlToTable");
    Fill(*session, QStringLiteral("first"));
    session->SaveToFile(file);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".bak")));
    const QByteArray firstContent = ReadFileBytes(file);

    Fill(*session, QStringLiteral("second"));
    session->SaveToFile(file);
    EXPECT_EQ(ReadFileBytes(file + QStringLiteral(".bak")), firstContent);

    auto loaded = NewSession("XmlToTable");
    loaded->LoadFromFile(file);
    EXPECT_TRUE(loaded->SameAs(*session));
    EXPECT_EQ(Fake(*loaded, TConvertSession::miMisc).Value, QStringLiteral("second5"));
    EXPECT_EQ(Fake(*loaded, TConvertSession::miSourceSet).Refreshes, 1);

    // The frame: every model's keys in the one section, the convert type's keys first.
    EXPECT_EQ(TIniFile(file).ReadString(QStringLiteral("Load"), QStringLiteral("ConvertType"), {}),
              QStringLiteral("XmlToTable"));
    TStringList keys;
    TIniFile(file).ReadSection(QStringLiteral("Load"), keys);
    EXPECT_EQ(keys.ToQStringList(),
              QStringList({"ConvertType", "SourceType", "DestType", "SourceStoreType",
                           "XmlSource", "TableDest", "Map", "LoadRows", "LogFile"}));

    Fake(*loaded, TConvertSession::miRowsSelect).Value = QStringLiteral("other");
    EXPECT_FALSE(loaded->SameAs(*session));
}

// A saved file holds exactly this session: written over another session's file, nothing of
// that one survives (its keys, its other sections, its logon); written over its own file, the
// logon made for it stays and only that, as does the logon of a file that holds no session yet
// (made for a batch before its session was saved into it).
TEST_F(ConvertSessionTest, ASavedFileHoldsThisSessionAndOnlyItsOwnLogon)
{
    const QByteArray other = "[Load]\nLogFile=old\nUpdateKey=ID\n[TargetDB]\nDatabase=THEIRS\n"
                             "[Theirs]\nKey=1\n";
    const QByteArray logonOnly = "[TargetDB]\nDatabase=THEIRS\n";
    const struct { const char *name; QByteArray before; bool load; bool own; } cases[] = {
        {"another session", other, false, false},
        {"its own file", other, true, true},
        {"a logon made for a batch", logonOnly, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path("orders.xif");
        WriteFileAtomic(file, c.before);
        auto session = NewSession("XmlToTable");
        if (c.load)
            session->LoadFromFile(file);
        Fill(*session, QStringLiteral("v"));
        session->SaveToFile(file);
        const TIniFile ini(file);
        TStringList sections;
        ini.ReadSections(sections);
        EXPECT_EQ(sections.ToQStringList(),
                  c.own ? QStringList({"Load", "TargetDB"}) : QStringList({"Load"}));
        EXPECT_FALSE(ini.ValueExists(QStringLiteral("Load"), QStringLiteral("UpdateKey")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("LogFile"), {}),
                  QStringLiteral("v5"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Database"), {}),
                  c.own ? QStringLiteral("THEIRS") : QString());
        EXPECT_EQ(ReadFileBytes(file + QStringLiteral(".bak")), c.before);
    }
}

// A file that does not read as a session (the source XML itself, a document) is never written
// over, nor opened as an empty session; an empty file or none may take a session.
TEST_F(ConvertSessionTest, AFileThatIsNotASessionIsNeitherWrittenOverNorOpened)
{
    const QString xml = Path("orders.xml");
    const QByteArray content = "<?xml version=\"1.0\"?>\n<orders><order id=\"1\"/></orders>\n";
    WriteFileAtomic(xml, content);
    // the backup of an earlier save stays what it was: a refused save copies nothing over it
    WriteFileAtomic(xml + QStringLiteral(".bak"), "earlier");
    auto session = NewSession("XmlToTable");
    Fill(*session, QStringLiteral("v"));
    try {
        session->SaveToFile(xml);
        ADD_FAILURE() << "saved over the XML";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), xml + QStringLiteral(" is not a session file"));
    }
    EXPECT_EQ(ReadFileBytes(xml), content);
    EXPECT_EQ(ReadFileBytes(xml + QStringLiteral(".bak")), "earlier");
    EXPECT_TRUE(session->FileName().isEmpty());
    EXPECT_FALSE(MayHoldSession(xml));
    auto opened = NewSession("XmlToTable");
    for (const QString &file : {xml, Path("empty.xif")}) {
        WriteFileAtomic(Path("empty.xif"), "");
        try {
            opened->LoadFromFile(file);
            ADD_FAILURE() << "opened " << file.toStdString();
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), file + QStringLiteral(" is not a session file"));
        }
        EXPECT_TRUE(opened->FileName().isEmpty());
    }

    const QString empty = Path("empty.xif");
    WriteFileAtomic(empty, "");
    EXPECT_TRUE(MayHoldSession(empty));
    EXPECT_TRUE(MayHoldSession(Path("none.xif")));
    session->SaveToFile(empty);
    EXPECT_EQ(session->FileName(), empty);
}

TEST_F(ConvertSessionTest, BackupIsAsPrivateAsTheSession)
{
    const QString file = Path("orders.xif");
    const mode_t savedMask = ::umask(022);
    WriteFileAtomic(file, "[Load]\nLogFile=old\n", 0600); // a session with a password in it
    auto session = NewSession("XmlToTable");
    Fill(*session, QStringLiteral("v"));
    session->SaveToFile(file); // a new ".bak"
    const QString backup = file + QStringLiteral(".bak");
    EXPECT_EQ(QFileInfo(backup).permissions() & 0x0077, QFileDevice::Permissions());
    WriteFileAtomic(backup, "an older copy\n", 0644); // one left readable by others
    session->SaveToFile(file);
    ::umask(savedMask);
    EXPECT_EQ(QFileInfo(backup).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions());
}

TEST_F(ConvertSessionTest, SavingASessionThatIsALinkReplacesTheLinkNotItsTarget)
{
    const QString target = Path("shared.xif");
    WriteFileAtomic(target, "[Load]\nLogFile=theirs\n");
    const QString file = Path("orders.xif");
    ASSERT_TRUE(QFile::link(target, file));
    auto session = NewSession("XmlToTable");
    Fill(*session, QStringLiteral("mine"));
    session->SaveToFile(file);
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(TIniFile(file).ReadString(QStringLiteral("Load"), QStringLiteral("LogFile"), {}),
              QStringLiteral("mine5"));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("[Load]\nLogFile=theirs\n"));
}

TEST_F(ConvertSessionTest, SaveThatCannotWriteRaises)
{
    WriteFileAtomic(Path("blocker"), QByteArray());
    auto session = NewSession("XmlToTable");
    EXPECT_THROW(session->SaveToFile(Path("blocker/orders.xif")), Exception);
}

// A save rewrote the session file once for each model and more, and a load read it once for
// each: the session reads the file once and hands it to every model, and a save replaces it
// once. Here with the product's folder source, whose load also looks at the file's text.
TEST_F(ConvertSessionTest, SaveReplacesTheFileOnceAndLoadReadsItOnce)
{
    FFactory.RealSources = true;
    const QString in = Path("in");
    test::WriteTestFile(in, QStringLiteral("a.xml"), "ID,Name\n1,one\n");
    const QString file = Path("folder.xin");
    WriteFileAtomic(file, "[TargetDB]\nServer=db.example\n[Load]\nDataFolder=" + in.toUtf8()
                              + "\nFilter=*.xml\nColumns=2\nSelectedColumnNames=Name\n"
                                "MapColumns=1\nLogFile=old\n");
    auto session = NewSession("XmlSetToTable");
    TFolderWatch watch(FDir.path());

    session->LoadFromFile(file);
    const TFolderWatch::TCounts load = watch.Take(file);
    EXPECT_EQ(load.Opens, 1);
    EXPECT_EQ(load.Replacements, 0);
    const auto &set =
        dynamic_cast<TNItemSourceSetOptions &>(session->Model(TConvertSession::miSourceSet));
    EXPECT_EQ(set.GetItemCount(), 1);
    EXPECT_EQ(set.SourceOptions().SelectedColumnNames(), QStringList{QStringLiteral("Name")});
    EXPECT_EQ(Fake(*session, TConvertSession::miMisc).Value, QStringLiteral("old"));

    Fake(*session, TConvertSession::miMisc).Value = QStringLiteral("new");
    session->SaveToFile(file);
    const TFolderWatch::TCounts save = watch.Take(file);
    EXPECT_EQ(save.Opens, 2); // the backup copy, and the read of the settings
    EXPECT_EQ(save.Replacements, 1);

    auto loaded = NewSession("XmlSetToTable");
    loaded->LoadFromFile(file);
    EXPECT_TRUE(loaded->SameAs(*session));
    EXPECT_EQ(Fake(*loaded, TConvertSession::miMisc).Value, QStringLiteral("new"));
    EXPECT_EQ(TIniFile(file).ReadString(QStringLiteral("TargetDB"), QStringLiteral("Server"), {}),
              QStringLiteral("db.example"));
}

TEST_F(ConvertSessionTest, AModelThatFailsHalfWayLeavesTheFileAsItWas)
{
    const QString file = Path("orders.xif");
    auto session = NewSession("XmlToTable");
    Fill(*session, QStringLiteral("old"));
    session->SaveToFile(file);
    const QByteArray saved = ReadFileBytes(file);

    Fill(*session, QStringLiteral("new"));
    session->ConvertTypeOptions().SetSourceStoreType(QStringLiteral("Url"));
    // The fifth of six models, after the others wrote their new values.
    Fake(*session, TConvertSession::miRowsSelect).FailSave = true;
    EXPECT_THROW(session->SaveToFile(file), Exception);
    EXPECT_EQ(ReadFileBytes(file), saved);
    EXPECT_EQ(ReadFileBytes(file + QStringLiteral(".bak")), saved);
}

TEST_F(ConvertSessionTest, ConvertTypeComesFromTheKeysElseFromTheExtension)
{
    const struct
    {
        const char *name, *content, *convertType, *sourceType;
    } cases[] = {
        {"a.xin", "[Load]\nConvertType=XmlToTable\nSourceType=Xml\n", "XmlToTable", "Xml"},
        {"b.xin", "[Load]\nSourceType=XmlSet\n", "XmlSetToTable", "XmlSet"},
        {"c.XIF", "[Load]\n", "XmlToTable", ""},
        {"d.txt", "[Load]\n", "", ""},
        // Keys in another section than the session's are not read.
        {"e.xin", "[Convert]\nConvertType=XmlToTable\n", "XmlSetToTable", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(c.name);
        WriteFileAtomic(file, c.content);
        auto session = NewSession("XmlToTable");
        session->LoadFromFile(file);
        EXPECT_EQ(session->ConvertTypeOptions().ConvertType(), QString::fromUtf8(c.convertType));
        EXPECT_EQ(session->ConvertTypeOptions().SourceType(), QString::fromUtf8(c.sourceType));
    }
}

TEST_F(ConvertSessionTest, ChangedUntilSavedAndWhenAModelDiffersFromTheFile)
{
    auto session = NewSession("XmlSetToTable");
    Fill(*session, QStringLiteral("a"));
    EXPECT_TRUE(session->IsChanged());
    EXPECT_TRUE(session->GetCaption().startsWith(QStringLiteral("From : XmlSetSource:a1\r\nTo : TableDest:a2")));

    const QString file = Path("folder.xin");
    session->SaveToFile(file);
    EXPECT_FALSE(session->IsChanged());
    EXPECT_EQ(session->GetCaption(), file);

    Fake(*session, TConvertSession::miDestSet).Value = QStringLiteral("b");
    EXPECT_TRUE(session->IsChanged());
}

// Closing the wizard compares the session with its file read back, settings with settings: a
// source that no longer reads (a file damaged since the save, a folder whose readable files the
// run moved away, leaving the damaged ones) is no edit and asks nothing; an edit does. A session
// file that can no longer be read back counts as changed: the close asks, instead of failing
// and dropping what was edited since the save.
TEST_F(ConvertSessionTest, OnlyAnEditOrASessionFileThatNoLongerReadsCountsAsChanged)
{
    FFactory.RealSources = true;
    const QString in = Path("in");
    ASSERT_TRUE(QDir().mkpath(in));
    const QString readable = in + QStringLiteral("/a.xml");
    const QString damaged = in + QStringLiteral("/b.xml");
    const QByteArray shortLine = "ID,Name\n1\n"; // a short line: the file cannot be read
    const auto fileSource = [](TConvertSession &session) -> TFileSourceOptions & {
        return dynamic_cast<TFileSourceOptions &>(session.SourceSetOptions().SourceOptions());
    };
    const auto folder = [](TConvertSession &session) -> TFolderChoiceOptions & {
        auto &set = dynamic_cast<TNItemSourceSetOptions &>(session.SourceSetOptions());
        return dynamic_cast<TFolderChoiceOptions &>(set.ChoiceOptions());
    };
    const QString url = QStringLiteral("https://data.example/a.xml");
    const struct
    {
        const char *name;
        bool folderSession;
        std::function<void(TConvertSession &)> afterSave;
        bool changed;
        bool fromUrl = false;
    } cases[] = {
        {"unedited", false, [](TConvertSession &) {}, false},
        {"unedited, fetched from a URL", false, [](TConvertSession &) {}, false, true},
        {"another file to fetch the URL into", false,
         [&](TConvertSession &session) { fileSource(session).SetSourceFile(damaged); }, true, true},
        {"another URL", false,
         [&](TConvertSession &session) {
             fileSource(session).SetSourceUrl(QStringLiteral("https://data.example/b.xml"));
         },
         true, true},
        {"its file damaged", false, [&](TConvertSession &) { WriteFileAtomic(readable, shortLine); },
         false},
        {"another file", false,
         [&](TConvertSession &session) { fileSource(session).SetSourceFile(damaged); }, true},
        {"unedited folder", true, [](TConvertSession &) {}, false},
        {"its readable file moved away", true,
         [&](TConvertSession &) { ASSERT_TRUE(QFile::rename(readable, Path("a.xml"))); }, false},
        {"another mask", true,
         [&](TConvertSession &session) { folder(session).SetFilter(QStringLiteral("*.txt")); },
         true},
        // Moving the converted files away keeps the next run from importing them again.
        {"moving files ticked", true,
         [&](TConvertSession &session) { folder(session).SetMoveFiles(true); }, true},
        {"another folder to move to", true,
         [&](TConvertSession &session) { folder(session).SetMoveToFolder(Path("done2")); }, true},
        {"its session file damaged", false,
         [&](TConvertSession &session) {
             QFile file(session.FileName());
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray("Odd=a\0b\n", 8));
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path("a.xml"));
        WriteFileAtomic(readable, "ID,Name\n1,one\n");
        WriteFileAtomic(damaged, shortLine);
        auto session = NewSession(c.folderSession ? "XmlSetToTable" : "XmlToTable");
        if (c.folderSession) {
            folder(*session).SetDataFolder(in);
            folder(*session).SetFilter(QStringLiteral("*.xml"));
            folder(*session).SetMoveToFolder(Path("done"));
        } else {
            fileSource(*session).SetSourceFile(readable);
            if (c.fromUrl)
                fileSource(*session).SetSourceUrl(url);
        }
        session->SaveToFile(Path(c.folderSession ? "folder.xin" : "orders.xif"));
        c.afterSave(*session);
        EXPECT_EQ(session->IsChanged(), c.changed);
    }
}

// The summary, the save question and the Save Session dialog show the description: the source
// set names its file, or the folder with its mask, as the session holds them.
TEST_F(ConvertSessionTest, TheDescriptionNamesTheSourceFiles)
{
    FFactory.RealSources = true;
    auto single = NewSession("XmlToTable");
    auto &one = dynamic_cast<T1ItemSourceSetOptions &>(single->Model(TConvertSession::miSourceSet));
    dynamic_cast<TFileSourceOptions &>(one.SourceOptions())
        .SetSourceFile(QStringLiteral("/data/in/orders.xml"));
    EXPECT_EQ(single->GetDescription(),
              QStringLiteral("From : /data/in/orders.xml\r\nTo : TableDest:"));

    const struct
    {
        const char *folder, *mask;
        bool recursive;
        const char *files;
    } cases[] = {
        {"/data/in", "*.xml", false, "/data/in/*.xml"},
        {"/data/in/", "orders*.xml", false, "/data/in/orders*.xml"},
        {"/data/in", "*.xml", true, "/data/in/*.xml, sub-folders included"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files);
        auto set = NewSession("XmlSetToTable");
        auto &folder = dynamic_cast<TFolderChoiceOptions &>(
            dynamic_cast<TNItemSourceSetOptions &>(set->Model(TConvertSession::miSourceSet))
                .ChoiceOptions());
        folder.SetDataFolder(QString::fromUtf8(c.folder));
        folder.SetFilter(QString::fromUtf8(c.mask));
        folder.SetRecursive(c.recursive);
        EXPECT_EQ(set->GetDescription(), QStringLiteral("From : ") + QString::fromUtf8(c.files)
                                             + QStringLiteral("\r\nTo : TableDest:"));
    }
}

TEST_F(ConvertSessionTest, SavedAndLoadedFilesGoToTheRecentListOfTheirKind)
{
    auto single = NewSession("XmlToTable");
    single->SaveToFile(Path("one.xif"));
    single->SaveToFile(Path("two.xif"));
    auto folder = NewSession("XmlSetToTable");
    folder->SaveToFile(Path("set.xin"));
    auto loaded = NewSession("XmlToTable");
    loaded->LoadFromFile(Path("one.xif"));
    // A name relative to the current folder goes in by its full name, once.
    const QString current = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(current); });
    QDir::setCurrent(FDir.path());
    NewSession("XmlToTable")->LoadFromFile(QStringLiteral("two.xif"));

    EXPECT_EQ(RecentSessions(QStringLiteral("SessionList")),
              QStringList({Path("two.xif"), Path("one.xif")}));
    EXPECT_EQ(RecentSessions(QStringLiteral("NTo1SessionList")), QStringList({Path("set.xin")}));
}

TEST_F(ConvertSessionTest, ASettingsStoreThatCannotBeWrittenDoesNotStopASave)
{
    WriteFileAtomic(Path("blocker"), QByteArray());
    TSettingsStore::SetDefault(
        std::make_unique<TSettingsStore>(Path("blocker/registry.ini")));
    auto session = NewSession("XmlToTable");
    Fill(*session, QStringLiteral("v"));
    const QString file = Path("orders.xif");
    session->SaveToFile(file);
    auto loaded = NewSession("XmlToTable");
    loaded->LoadFromFile(file);
    EXPECT_TRUE(loaded->SameAs(*session));
}

TEST_F(ConvertSessionTest, SessionWithoutSectionWritesIntoConvert)
{
    auto session = std::make_unique<TConvertSession>(
        TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable")), FFactory);
    const QString file = Path("plain.xif");
    session->SaveToFile(file);
    EXPECT_EQ(session->Section(), QStringLiteral("Convert"));
    EXPECT_EQ(GetSessionSectionName(file), QStringLiteral("Convert"));
}
