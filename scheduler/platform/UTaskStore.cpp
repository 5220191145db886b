#include "scheduler/platform/UTaskStore.h"

#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"
#include "scheduler/saTaskTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

constexpr int MaxNameBytes = 200;
// The longest file name that file systems allow. The longest name the store makes is the one
// of the temporary file an atomic write of the state file uses: ".state", "." and up to 13
// random characters after the escaped task name.
constexpr int MaxFileNameBytes = 255;
constexpr int MaxEscapedNameBytes = MaxFileNameBytes - 6 - 14;
constexpr int FormatVersion = 1;
const QString TaskExt = QStringLiteral(".task");
const QString StateExt = QStringLiteral(".state");
const QString LockExt = QStringLiteral(".lock");
const QString LogExt = QStringLiteral(".log");

// The record of what MoveOldTasks left in the old folder, in the new one.
const QString NotMovedFile = QStringLiteral("/.not-moved");

TLockWait &StoreLockWait()
{
    static TLockWait wait{60000, {}};
    return wait;
}

// The folder's lock file: shared for reading, exclusive for changing. The window and the
// runner are separate processes that write the same files.
class TFolderLock
{
public:
    TFolderLock(const QString &folder, bool exclusive)
    {
        try {
            ForceFolders(folder, 0700);
            FLock.emplace(folder + QStringLiteral("/.lock"), exclusive,
                          QStringLiteral("task folder's lock file"), StoreLockWait());
        } catch (const EFCreateError &e) {
            throw ETaskError(e.Message());
        }
    }

private:
    std::optional<TFileLock> FLock;
};

// Values are percent-escaped where they could not stand raw in an INI line or would not read
// back as written: "%", control characters (line breaks among them) and the blanks that a
// reader trims at either end of a value. Everything else, non-ASCII text included, is raw UTF-8.
QString EscapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const bool atEnd = i == 0 || i == value.size() - 1;
        if (c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7F || (atEnd && c.isSpace())) {
            for (const char byte : QString(c).toUtf8())
                out += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QChar(u'0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

// The percent-escaped bytes back as UTF-8 text; nullopt for a broken escape.
std::optional<QString> UnescapePercent(const QString &text)
{
    QByteArray bytes;
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes += raw[i];
            continue;
        }
        if (i + 2 >= raw.size() || !std::isxdigit(uchar(raw[i + 1]))
            || !std::isxdigit(uchar(raw[i + 2])))
            return std::nullopt;
        bytes += char(raw.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    return QString::fromUtf8(bytes);
}

// Writes the lines of a task or state file.
class TIniText
{
public:
    void Section(const QString &name) { FText += u'[' + name + QStringLiteral("]\n"); }
    void Text(const QString &key, const QString &value)
    {
        FText += key + u'=' + EscapeValue(value) + u'\n';
    }
    void Int(const QString &key, qint64 value) { Text(key, QString::number(value)); }
    void Bool(const QString &key, bool value) { Int(key, value ? 1 : 0); }
    void Time(const QString &key, double value) { Text(key, QString::number(value, 'g', 17)); }
    QByteArray Bytes() const { return FText.toUtf8(); }

private:
    QString FText;
};

// Reads the keys of a task or state file strictly: a missing key, a broken escape or a value
// out of its range raises ETaskError naming the file, so a damaged file never gives a part.
class TIniReader
{
public:
    explicit TIniReader(const QString &fileName) : FIni(fileName)
    {
        try {
            FIni.BeginRead();
        } catch (const Exception &e) {
            throw ETaskError(QStringLiteral("Cannot read the task file \"%1\". %2")
                                 .arg(EscapeControlChars(fileName), e.Message()));
        }
    }
    ~TIniReader() { FIni.EndUpdate(); } // nothing was written: nothing is saved
    TIniReader(const TIniReader &) = delete;
    TIniReader &operator=(const TIniReader &) = delete;

    QString Text(const QString &section, const QString &key) const
    {
        if (!FIni.ValueExists(section, key))
            Fail(QStringLiteral("the key \"%1\" of section [%2] is missing").arg(key, section));
        const auto value = UnescapePercent(FIni.ReadString(section, key, {}));
        if (!value)
            Fail(QStringLiteral("the key \"%1\" of section [%2] holds a broken escape")
                     .arg(key, section));
        return *value;
    }
    qint64 Int(const QString &section, const QString &key, qint64 min, qint64 max) const
    {
        bool ok = false;
        const qint64 value = Text(section, key).toLongLong(&ok);
        if (!ok || value < min || value > max)
            Fail(QStringLiteral("the key \"%1\" of section [%2] is not a number from %3 to %4")
                     .arg(key, section)
                     .arg(min)
                     .arg(max));
        return value;
    }
    template <class T>
    T Int(const QString &section, const QString &key) const
    {
        return T(Int(section, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    bool Has(const QString &section, const QString &key) const
    {
        return FIni.ValueExists(section, key);
    }
    bool Bool(const QString &section, const QString &key) const
    {
        return Int(section, key, 0, 1) != 0;
    }
    double Time(const QString &section, const QString &key) const
    {
        bool ok = false;
        const double value = Text(section, key).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            Fail(QStringLiteral("the key \"%1\" of section [%2] is not a time").arg(key, section));
        return value;
    }
    [[noreturn]] void Fail(const QString &reason) const
    {
        throw ETaskError(QStringLiteral("The task file \"%1\" is damaged: %2.")
                             .arg(EscapeControlChars(FIni.FileName()), reason));
    }

private:
    mutable TIniFile FIni;
};

QString ActionSection(int index) { return QStringLiteral("Action%1").arg(index); }
QString TriggerSection(int index) { return QStringLiteral("Trigger%1").arg(index); }

// One table of the fields of each part serves writing and reading, so the two cannot drift
// apart: the writer gets const parts and writes each field, the reader fills each field.
template <class Io, class P>
void RegistrationFields(Io &io, const QString &s, P &r)
{
    io.Begin(s);
    io.Text(s, QStringLiteral("Description"), r.Description);
    io.Text(s, QStringLiteral("Author"), r.Author);
}

template <class Io, class P>
void SettingsFields(Io &io, const QString &s, P &t)
{
    io.Begin(s);
    io.Bool(s, QStringLiteral("AllowDemandStart"), t.AllowDemandStart);
    io.Bool(s, QStringLiteral("AllowHardTerminate"), t.AllowHardTerminate);
    io.Bool(s, QStringLiteral("DisallowStartIfOnBatteries"), t.DisallowStartIfOnBatteries);
    io.Bool(s, QStringLiteral("StopIfGoingOnBatteries"), t.StopIfGoingOnBatteries);
    io.Bool(s, QStringLiteral("Enabled"), t.Enabled);
    io.Bool(s, QStringLiteral("Hidden"), t.Hidden);
    io.Bool(s, QStringLiteral("RunOnlyIfIdle"), t.RunOnlyIfIdle);
    io.Bool(s, QStringLiteral("RunOnlyIfNetworkAvailable"), t.RunOnlyIfNetworkAvailable);
    io.Bool(s, QStringLiteral("StartWhenAvailable"), t.StartWhenAvailable);
    io.Bool(s, QStringLiteral("WakeToRun"), t.WakeToRun);
    io.Text(s, QStringLiteral("ExecutionTimeLimit"), t.ExecutionTimeLimit);
    io.Text(s, QStringLiteral("RestartInterval"), t.RestartInterval);
    io.Int(s, QStringLiteral("RestartCount"), t.RestartCount);
    io.Text(s, QStringLiteral("DeleteExpiredTaskAfter"), t.DeleteExpiredTaskAfter);
    io.Range(s, QStringLiteral("MultipleInstances"), t.MultipleInstances,
             TASK_INSTANCES_PARALLEL, TASK_INSTANCES_STOP_EXISTING);
}

template <class Io, class P>
void IdleFields(Io &io, const QString &s, P &i)
{
    io.Begin(s);
    io.Text(s, QStringLiteral("IdleDuration"), i.IdleDuration);
    io.Text(s, QStringLiteral("WaitTimeout"), i.WaitTimeout);
    io.Bool(s, QStringLiteral("StopOnIdleEnd"), i.StopOnIdleEnd);
    io.Bool(s, QStringLiteral("RestartOnIdle"), i.RestartOnIdle);
}

template <class Io, class P>
void PrincipalFields(Io &io, const QString &s, P &p)
{
    io.Begin(s);
    io.Text(s, QStringLiteral("UserId"), p.UserId);
    io.Int(s, QStringLiteral("LogonType"), p.LogonType);
    io.Int(s, QStringLiteral("RunLevel"), p.RunLevel);
}

template <class Io, class P>
void ActionFields(Io &io, const QString &s, P &a)
{
    io.Begin(s);
    io.Int(s, QStringLiteral("Type"), a.Type);
    io.Text(s, QStringLiteral("Path"), a.Path);
    io.Text(s, QStringLiteral("Arguments"), a.Arguments);
    io.Text(s, QStringLiteral("WorkingDirectory"), a.WorkingDirectory);
    io.Text(s, QStringLiteral("From"), a.From);
    io.Text(s, QStringLiteral("To"), a.To);
    io.Text(s, QStringLiteral("Subject"), a.Subject);
    io.Text(s, QStringLiteral("Body"), a.Body);
    io.Text(s, QStringLiteral("Server"), a.Server);
    io.Text(s, QStringLiteral("Title"), a.Title);
    io.Text(s, QStringLiteral("MessageBody"), a.MessageBody);
    io.Text(s, QStringLiteral("ClassId"), a.ClassId);
    io.Text(s, QStringLiteral("Data"), a.Data);
}

// Every field of every trigger is kept, whatever its kind: a kind this system does not
// schedule (idle, session changes) reads back as it was written.
template <class Io, class P>
void TriggerFields(Io &io, const QString &s, P &t)
{
    io.Begin(s);
    io.Int(s, QStringLiteral("Type"), t.Type);
    io.Text(s, QStringLiteral("Id"), t.Id);
    io.Text(s, QStringLiteral("StartBoundary"), t.StartBoundary);
    io.Text(s, QStringLiteral("EndBoundary"), t.EndBoundary);
    io.Bool(s, QStringLiteral("Enabled"), t.Enabled);
    io.Text(s, QStringLiteral("RepetitionInterval"), t.Repetition.Interval);
    io.Text(s, QStringLiteral("RepetitionDuration"), t.Repetition.Duration);
    io.Bool(s, QStringLiteral("RepetitionStopAtDurationEnd"), t.Repetition.StopAtDurationEnd);
    io.Int(s, QStringLiteral("DaysInterval"), t.DaysInterval);
    io.Int(s, QStringLiteral("WeeksInterval"), t.WeeksInterval);
    io.Int(s, QStringLiteral("DaysOfWeek"), t.DaysOfWeek);
    io.Int(s, QStringLiteral("DaysOfMonth"), t.DaysOfMonth);
    io.Int(s, QStringLiteral("MonthsOfYear"), t.MonthsOfYear);
    io.Int(s, QStringLiteral("WeeksOfMonth"), t.WeeksOfMonth);
    io.Bool(s, QStringLiteral("RunOnLastWeekOfMonth"), t.RunOnLastWeekOfMonth);
    io.Text(s, QStringLiteral("UserId"), t.UserId);
    io.Int(s, QStringLiteral("StateChange"), t.StateChange);
}

template <class Io, class P>
void StateFields(Io &io, const QString &s, P &r)
{
    io.Begin(s);
    io.Time(s, QStringLiteral("LastRunTime"), r.LastRunTime);
    io.Int(s, QStringLiteral("LastTaskResult"), r.LastTaskResult);
    io.Int(s, QStringLiteral("RunningPid"), r.RunningPid);
    io.Int(s, QStringLiteral("RestartsDone"), r.RestartsDone);
    io.Bool(s, QStringLiteral("Queued"), r.Queued);
    // Not in the state files of earlier versions: a pid whose start is not known is never
    // taken for the task's runner.
    io.Optional(s, QStringLiteral("RunningPidStart"), r.RunningPidStart);
}

// The field tables' writer: each field becomes its line in the current section.
class TFieldWriter
{
public:
    explicit TFieldWriter(TIniText &text) : FText(text) {}
    void Begin(const QString &section) { FText.Section(section); }
    void Text(const QString &, const QString &key, const QString &v) { FText.Text(key, v); }
    template <class T>
    void Int(const QString &, const QString &key, T v) { FText.Int(key, v); }
    void Range(const QString &, const QString &key, int v, int, int) { FText.Int(key, v); }
    void Optional(const QString &, const QString &key, qint64 v) { FText.Int(key, v); }
    void Bool(const QString &, const QString &key, bool v) { FText.Bool(key, v); }
    void Time(const QString &, const QString &key, double v) { FText.Time(key, v); }

private:
    TIniText &FText;
};

// The field tables' reader: each field is read strictly from its section.
class TFieldReader
{
public:
    explicit TFieldReader(const TIniReader &ini) : FIni(ini) {}
    void Begin(const QString &) {}
    void Text(const QString &s, const QString &key, QString &v) { v = FIni.Text(s, key); }
    template <class T>
    void Int(const QString &s, const QString &key, T &v) { v = FIni.Int<T>(s, key); }
    void Range(const QString &s, const QString &key, int &v, int min, int max)
    {
        v = int(FIni.Int(s, key, min, max));
    }
    void Optional(const QString &s, const QString &key, qint64 &v)
    {
        v = FIni.Has(s, key) ? FIni.Int<qint64>(s, key) : 0;
    }
    void Bool(const QString &s, const QString &key, bool &v) { v = FIni.Bool(s, key); }
    void Time(const QString &s, const QString &key, double &v) { v = FIni.Time(s, key); }

private:
    const TIniReader &FIni;
};

const QString TaskSection = QStringLiteral("Task");

// Writes or reads every part of a definition but its actions and triggers, whose counts the
// caller handles.
template <class Io, class Definition>
void DefinitionParts(Io &io, Definition &d)
{
    RegistrationFields(io, QStringLiteral("RegistrationInfo"), d.RegistrationInfo);
    SettingsFields(io, QStringLiteral("Settings"), d.Settings);
    IdleFields(io, QStringLiteral("IdleSettings"), d.Settings.IdleSettings);
    PrincipalFields(io, QStringLiteral("Principal"), d.Principal);
}

QByteArray TaskFileBytes(const ITaskDefinition &definition)
{
    TIniText text;
    text.Section(TaskSection);
    text.Int(QStringLiteral("Format"), FormatVersion);
    text.Text(QStringLiteral("Data"), definition.Data);
    text.Int(QStringLiteral("ActionCount"), definition.Actions.Count());
    text.Int(QStringLiteral("TriggerCount"), definition.Triggers.Count());
    TFieldWriter writer(text);
    DefinitionParts(writer, definition);
    for (int i = 1; i <= definition.Actions.Count(); ++i)
        ActionFields(writer, ActionSection(i), *definition.Actions.Item(i));
    for (int i = 1; i <= definition.Triggers.Count(); ++i)
        TriggerFields(writer, TriggerSection(i), *definition.Triggers.Item(i));
    return text.Bytes();
}

// Counts above this are no task this system wrote; they are refused before anything is made.
constexpr int MaxItems = 10000;

std::shared_ptr<ITaskDefinition> ReadTaskFile(const QString &fileName)
{
    const TIniReader ini(fileName);
    const qint64 format = ini.Int(TaskSection, QStringLiteral("Format"), 0, INT_MAX);
    if (format != FormatVersion)
        ini.Fail(QStringLiteral("its format %1 is not known").arg(format));
    auto definition = std::make_shared<ITaskDefinition>();
    definition->Data = ini.Text(TaskSection, QStringLiteral("Data"));
    const auto actions = int(ini.Int(TaskSection, QStringLiteral("ActionCount"), 0, MaxItems));
    const auto triggers = int(ini.Int(TaskSection, QStringLiteral("TriggerCount"), 0, MaxItems));
    TFieldReader reader(ini);
    DefinitionParts(reader, *definition);
    for (int i = 1; i <= actions; ++i)
        ActionFields(reader, ActionSection(i), *definition->Actions.Create(0));
    for (int i = 1; i <= triggers; ++i)
        TriggerFields(reader, TriggerSection(i), *definition->Triggers.Create(0));
    return definition;
}

const QString StateSection = QStringLiteral("State");

// Removes a task's lock file unless a runner holds it: a runner still running, one waiting for
// it, and one of a task made again under the name must all lock the one file. A runner that
// took the lock of the file just removed sees that it is gone and takes the new one.
void RemoveUnheldLockFile(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    const TFileHandle handle(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (handle.IsOpen() && ::flock(handle.Get(), LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.constData()); // closing the handle then lets the lock go
}

// Refuses a task or state file that another account could have written: its content decides
// what runs as this user.
void CheckTrusted(const QString &fileName)
{
    if (!IsTrustedFile(fileName))
        throw ETaskError(QStringLiteral("The task file \"%1\" is refused: other accounts can "
                                        "change it. It must be a file (not a link) of your own "
                                        "that only you can write, in a folder only you can write.")
                             .arg(EscapeControlChars(fileName)));
}

void Report(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// True when both names lead to one folder (the same device and inode).
bool SameFolder(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Why the old folder's lock file cannot be taken as its lock: a link, maybe to the new folder's
// lock file, which is held already, or a file of another account. Empty when it serves, or
// when there is none yet (taking the lock makes it).
QString RefusedLockReason(const QString &lockFile)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(lockFile).constData(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a file");
    if (info.st_nlink > 1)
        return QStringLiteral("it is a link");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another account");
    return {};
}

QStringList ReadLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Moves the task files of the old folder into the new one, whose lock the caller holds; the
// sentences that name what stayed, and why.
QStringList MoveTaskFiles(const QString &oldFolder, const QString &folder)
{
    const QDir old(oldFolder);
    QStringList left;
    std::optional<TFolderLock> oldLock; // the lock of the writers of the earlier version
    const QString oldLockFile = old.filePath(QStringLiteral(".lock"));
    if (const QString why = RefusedLockReason(oldLockFile); !why.isEmpty()) {
        left << QStringLiteral("The lock file \"%1\" of the old task folder was not used: %2. "
                               "It stays there, and the tasks were moved without it.")
                    .arg(EscapeControlChars(oldLockFile), why);
    } else {
        try {
            oldLock.emplace(oldFolder, true);
        } catch (const ETaskError &e) {
            return {e.Message()};
        }
    }
    const QStringList files =
        old.entryList({u'*' + TaskExt, u'*' + StateExt, u'*' + LockExt, u'*' + LogExt},
                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &file : files) {
        if (file == QStringLiteral(".lock"))
            continue;
        const QString from = old.filePath(file);
        const QString to = folder + u'/' + file;
        if (!IsTrustedFile(from)) {
            left << QStringLiteral("The task file \"%1\" was not moved to \"%2\": other "
                                   "accounts can change it.")
                        .arg(EscapeControlChars(from), EscapeControlChars(folder));
            continue;
        }
        // link and unlink: a file the new folder already has is never replaced
        const QByteArray fromName = QFile::encodeName(from);
        if (::link(fromName.constData(), QFile::encodeName(to).constData()) != 0) {
            left << QStringLiteral("The task file \"%1\" was not moved to \"%2\": %3")
                        .arg(EscapeControlChars(from), EscapeControlChars(folder),
                             SystemErrorText(errno));
            continue;
        }
        ::unlink(fromName.constData());
    }
    if (oldLock) {
        oldLock.reset();
        QFile::remove(oldLockFile);
    }
    old.rmdir(oldFolder); // only when nothing else is left there
    return left;
}

// Records what stayed in the old folder, and reports what was not reported before.
void RecordNotMoved(const QString &folder, const QStringList &left)
{
    const QString record = folder + NotMovedFile;
    const QStringList before = ReadLines(record);
    for (const QString &line : left)
        if (!before.contains(line))
            Report(line);
    if (left == before)
        return;
    if (left.isEmpty())
        QFile::remove(record);
    else
        WriteFileAtomic(record, (left.join(u'\n') + u'\n').toUtf8(), 0600);
}

} // namespace

TTaskStore::TTaskStore(QString folder) : FFolder(QDir::cleanPath(folder))
{
}

QString TTaskStore::DefaultFolder()
{
    const QString folder = AppDataFolder() + QStringLiteral("/Tasks");
    ForceFolders(folder, 0700);
    // a folder made by hand or by an older version is made private as well
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // an old folder that cannot be read or locked keeps its tasks; the store works all the same
    try {
        MoveOldTasks(UserDataHome() + QStringLiteral("/Tasks"), folder);
    } catch (const Exception &e) {
        Report(e.Message());
    }
    return folder;
}

void TTaskStore::MoveOldTasks(const QString &oldFolder, const QString &folder)
{
    // A link from one name to the other (made for programs that still use the old name) is no
    // old folder: both locks would be one, and taking it twice would wait forever.
    const bool hasOld = QFileInfo(oldFolder).isDir() && !SameFolder(oldFolder, folder);
    if (!hasOld && !QFileInfo::exists(folder + NotMovedFile))
        return;
    const TFolderLock lock(folder, true);
    RecordNotMoved(folder, hasOld ? MoveTaskFiles(oldFolder, folder) : QStringList());
}

QStringList TTaskStore::NotMoved() const
{
    return ReadLines(FFolder + NotMovedFile);
}

void TTaskStore::SetLockWait(TLockWait wait)
{
    StoreLockWait() = std::move(wait);
}

TLockWait TTaskStore::LockWait()
{
    return StoreLockWait();
}

void TTaskStore::CheckTaskName(const QString &name)
{
    const auto refuse = [&](const QString &why) {
        throw ETaskError(QStringLiteral("The task name \"%1\" cannot be used: %2.")
                             .arg(EscapeControlChars(name), why));
    };
    if (name.isEmpty())
        throw ETaskError(QStringLiteral("A task needs a name."));
    if (name.contains(u'/'))
        refuse(QStringLiteral("it holds a \"/\""));
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            refuse(QStringLiteral("it holds a control character"));
    if (name.startsWith(u'.'))
        refuse(QStringLiteral("it starts with \".\""));
    if (name.toUtf8().size() > MaxNameBytes)
        refuse(QStringLiteral("it is longer than %1 bytes").arg(MaxNameBytes));
    if (EscapedName(name).size() > MaxEscapedNameBytes)
        refuse(QStringLiteral("its file name, escaped, would be longer than %1 bytes")
                   .arg(MaxEscapedNameBytes));
}

QString TTaskStore::EscapedName(const QString &name)
{
    QString out;
    for (const char byte : name.toUtf8()) {
        const auto c = uchar(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_' || c == ' ')
            out += QChar(c);
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

namespace {

QString TaskFile(const QString &folder, const QString &name)
{
    return folder + u'/' + TTaskStore::EscapedName(name) + TaskExt;
}

QString StateFile(const QString &folder, const QString &name)
{
    return folder + u'/' + TTaskStore::EscapedName(name) + StateExt;
}

} // namespace

QStringList TTaskStore::Names() const
{
    const TFolderLock lock(FFolder, false);
    QStringList names;
    const QStringList files =
        QDir(FFolder).entryList({u'*' + TaskExt}, QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString &file : files) {
        const QString stem = file.chopped(TaskExt.size());
        // Only the stems this store makes: another file in the folder is no task.
        const auto name = UnescapePercent(stem);
        if (name && EscapedName(*name) == stem)
            names += *name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool TTaskStore::Exists(const QString &name) const
{
    return QFileInfo(TaskFile(FFolder, name)).isFile();
}

std::shared_ptr<ITaskDefinition> TTaskStore::Load(const QString &name) const
{
    const TFolderLock lock(FFolder, false);
    const QString fileName = TaskFile(FFolder, name);
    if (!QFileInfo::exists(fileName))
        return nullptr;
    CheckTrusted(fileName);
    return ReadTaskFile(fileName);
}

void TTaskStore::Save(const QString &name, const ITaskDefinition &definition)
{
    CheckTaskName(name);
    const QByteArray bytes = TaskFileBytes(definition);
    const TFolderLock lock(FFolder, true);
    WriteFileAtomic(TaskFile(FFolder, name), bytes, 0600);
}

void TTaskStore::Remove(const QString &name)
{
    const TFolderLock lock(FFolder, true);
    const QString fileName = TaskFile(FFolder, name);
    if (!QFileInfo::exists(fileName))
        throw ETaskError(QStringLiteral("The task \"%1\" does not exist.").arg(EscapeControlChars(name)));
    if (!QFile::remove(fileName))
        throw ETaskError(QStringLiteral("Cannot remove the task file \"%1\".")
                             .arg(EscapeControlChars(fileName)));
    QFile::remove(StateFile(FFolder, name));
    RemoveUnheldLockFile(InstanceLockFile(name));
    QFile::remove(LogFile(name));
}

namespace {

// The state of the task in the folder, read while its lock is held.
TTaskRunState ReadState(const QString &folder, const QString &name)
{
    TTaskRunState state;
    const QString fileName = StateFile(folder, name);
    if (!QFileInfo::exists(fileName))
        return state;
    CheckTrusted(fileName);
    const TIniReader ini(fileName);
    TFieldReader reader(ini);
    StateFields(reader, StateSection, state);
    return state;
}

// Writes the state while the folder's lock is held for writing; a task deleted meanwhile gets
// no state file again.
void WriteState(const QString &folder, const QString &name, const TTaskRunState &state)
{
    TIniText text;
    TFieldWriter writer(text);
    StateFields(writer, StateSection, state);
    if (QFileInfo::exists(TaskFile(folder, name)))
        WriteFileAtomic(StateFile(folder, name), text.Bytes(), 0600);
}

} // namespace

TTaskRunState TTaskStore::LoadState(const QString &name) const
{
    const TFolderLock lock(FFolder, false);
    return ReadState(FFolder, name);
}

void TTaskStore::SaveState(const QString &name, const TTaskRunState &state)
{
    CheckTaskName(name);
    const TFolderLock lock(FFolder, true);
    WriteState(FFolder, name, state);
}

void TTaskStore::UpdateState(const QString &name, const std::function<void(TTaskRunState &)> &change)
{
    CheckTaskName(name);
    const TFolderLock lock(FFolder, true);
    TTaskRunState state = ReadState(FFolder, name);
    change(state);
    WriteState(FFolder, name, state);
}

void TTaskStore::RemoveLeftovers(const QString &name)
{
    const TFolderLock lock(FFolder, true);
    if (QFileInfo::exists(TaskFile(FFolder, name)))
        return;
    QFile::remove(StateFile(FFolder, name));
    RemoveUnheldLockFile(InstanceLockFile(name));
}

TDateTime TTaskStore::SavedTime(const QString &name) const
{
    return GetFileModifiedTime(TaskFile(FFolder, name));
}

QString TTaskStore::InstanceLockFile(const QString &name) const
{
    return FFolder + u'/' + EscapedName(name) + LockExt;
}

QString TTaskStore::LogFile(const QString &name) const
{
    return FFolder + u'/' + EscapedName(name) + LogExt;
}

void TTaskStore::AppendLog(const QString &name, TDateTime at, const QString &line)
{
    CheckTaskName(name);
    const TFolderLock lock(FFolder, true);
    const QString text =
        FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), at) + u' ' + line + u'\n';
    WriteFileBytes(LogFile(name), text.toUtf8(), TFileWrite::Append, 0600);
}

void TTaskStore::AppendLogWhereSafe(const QString &name, TDateTime at, const QString &line)
{
    // In a folder others can write, a line there could be taken for one this runner wrote.
    struct stat folder {};
    if (!Exists(name) || ::lstat(QFile::encodeName(FFolder).constData(), &folder) != 0
        || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid() || (folder.st_mode & 022) != 0)
        return;
    try {
        AppendLog(name, at, line); // it writes no link and no file of another account
    } catch (const Exception &) {
    }
}

} // namespace tolvane
