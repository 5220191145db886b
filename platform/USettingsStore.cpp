/*
 * Keeps keys with string and integer values in one text file: a "[path]" line for a key, followed
 * by its "name=S:text" and "name=I:number" lines. Nothing is cached between calls: a query
 * searches a snapshot loaded by Read, and a change goes through Change, which loads the file,
 * edits the content and writes it back whole. Both take the object's mutex first and then the lock
 * file. Callers' key paths are normalized before the search, since TContent compares them as
 * given, though without regard to case.
 */
#include "platform/USettingsStore.h"

#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UMainThread.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace tolvane {

namespace {

// Characters that a name, a value or a key path cannot hold literally in the file are written
// as "%" and two hexadecimal digits.
QString Escape(const QString &text, QStringView specials)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // The percent sign is escaped too, so that Unescape can tell an escape from a literal one.
        // A line feed is 0x0A and becomes "%0A"; the padding gives it the two digits that Unescape
        // takes.
        if (c == u'%' || specials.contains(c))
            result += u'%' + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            result += c;
    }
    return result;
}

QString Unescape(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text: in "%3D" the test at index 0 is 0 + 2 < 3. A
        // percent sign without a hexadecimal number after it is kept as it stands.
        if (text[i] == u'%' && i + 2 < text.size()) {
            bool ok = false;
            const ushort code = text.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                result += QChar(code);
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

constexpr QStringView KeySpecials = u"]\r\n";
// Load takes a line that begins with "[" as a key and splits the others at their first "=", so a
// name can hold neither literally.
constexpr QStringView NameSpecials = u"=[;\r\n";
constexpr QStringView ValueSpecials = u"\r\n";

// "\Software\\Brenvoll\" and "Software\Brenvoll" name the same key.
QString NormalizeKey(const QString &key)
{
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

bool SameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The character after the prefix must be a separator: "Software\App" is below "Software",
// "SoftwareX" is not. No key is below itself, and every non-empty path is below the empty one, the
// root.
bool IsBelow(const QString &path, const QString &key)
{
    if (key.isEmpty())
        return !path.isEmpty();
    return path.size() > key.size() && path[key.size()] == u'\\'
           && SameName(path.left(key.size()), key);
}

} // namespace

struct TSettingsStore::TContent
{
    struct TValue
    {
        QString Name;
        TRegDataType Type = rdString;
        QString Text;
    };
    struct TKey
    {
        QString Path;
        std::vector<TValue> Values;
    };
    // The pointers and references that FindKey and EnsureKey return point into this vector and
    // hold only until a key is added or removed.
    std::vector<TKey> Keys;

    TKey *FindKey(const QString &path)
    {
        for (TKey &key : Keys)
            if (SameName(key.Path, path))
                return &key;
        return nullptr;
    }
    const TKey *FindKey(const QString &path) const
    {
        return const_cast<TContent *>(this)->FindKey(path);
    }
    TKey &EnsureKey(const QString &path)
    {
        if (TKey *key = FindKey(path))
            return *key;
        // Parents get no entry of their own: for "A\B" only that path is added, and KeyExists
        // still finds "A" through IsBelow.
        Keys.push_back(TKey{path, {}});
        return Keys.back();
    }
    const TValue *FindValue(const QString &path, const QString &name) const
    {
        const TKey *key = FindKey(path);
        if (!key)
            return nullptr;
        for (const TValue &value : key->Values)
            if (SameName(value.Name, name))
                return &value;
        return nullptr;
    }
    // An existing value keeps its place and the spelling of its name; only its type and text are
    // replaced.
    void SetValue(const QString &path, const QString &name, TRegDataType type, const QString &text)
    {
        TKey &key = EnsureKey(path);
        for (TValue &value : key.Values) {
            if (SameName(value.Name, name)) {
                value.Type = type;
                value.Text = text;
                return;
            }
        }
        key.Values.push_back(TValue{name, type, text});
    }
};

// The lock file beside the store; shared for reading, exclusive for changing.
class TSettingsStore::TLock
{
public:
    TLock(const QString &fileName, bool exclusive)
    {
        try {
            FLock.emplace(fileName + QStringLiteral(".lock"), exclusive,
                          QStringLiteral("settings lock"));
        } catch (const EFCreateError &e) {
            // Callers of the store then meet a failed lock as the same exception type as a folder
            // that cannot be made.
            throw ESettingsStoreError(e.Message());
        }
    }

private:
    std::optional<TFileLock> FLock;
};

TSettingsStore::TSettingsStore(QString fileName) : FFileName(std::move(fileName))
{
}

TSettingsStore::~TSettingsStore() = default;

QString TSettingsStore::DefaultFileName()
{
    return SettingsFileName();
}

namespace {
std::mutex DefaultMutex;
std::unique_ptr<TSettingsStore> DefaultStore;
} // namespace

TSettingsStore &TSettingsStore::Default()
{
    std::lock_guard<std::mutex> guard(DefaultMutex);
    if (!DefaultStore)
        DefaultStore = std::make_unique<TSettingsStore>(DefaultFileName());
    return *DefaultStore;
}

// The previous store is destroyed here, so no reference obtained from Default may still be in use.
// After a null store the next call of Default makes one on the default file.
void TSettingsStore::SetDefault(std::unique_ptr<TSettingsStore> store)
{
    AssertMainThread("TSettingsStore::SetDefault");
    std::lock_guard<std::mutex> guard(DefaultMutex);
    DefaultStore = std::move(store);
}

TSettingsStore::TContent TSettingsStore::Load() const
{
    TContent content;
    if (!QFile::exists(FFileName))
        return content;
    const QString text = DecodeText(ReadFileBytes(FFileName));
    // Null until the first key line, so values before it are dropped. EnsureKey may move the keys
    // when it adds one, but its result replaces this pointer each time.
    TContent::TKey *current = nullptr;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.endsWith(u'\r') ? rawLine.chopped(1) : rawLine;
        if (line.startsWith(u'[')) {
            const int close = line.lastIndexOf(u']');
            if (close > 0)
                current = &content.EnsureKey(NormalizeKey(Unescape(line.mid(1, close - 1))));
            continue;
        }
        const int equals = line.indexOf(u'=');
        // In "Width=I:80" equals is 5, the type stands at 6, the colon at 7 and the text begins at
        // 8. "Width=S:" has just the equals + 3 = 8 characters required, so an empty text is
        // accepted.
        if (!current || equals < 0 || line.size() < equals + 3 || line[equals + 2] != u':')
            continue;
        const QChar type = line[equals + 1];
        if (type != u'S' && type != u'I')
            continue;
        current->Values.push_back(TContent::TValue{Unescape(line.left(equals)),
                                                   type == u'S' ? rdString : rdInteger,
                                                   Unescape(line.mid(equals + 3))});
    }
    return content;
}

void TSettingsStore::Save(const TContent &content)
{
    QString text;
    for (const TContent::TKey &key : content.Keys) {
        text += u'[' + Escape(key.Path, KeySpecials) + QStringLiteral("]\n");
        for (const TContent::TValue &value : key.Values) {
            text += Escape(value.Name, NameSpecials);
            text += value.Type == rdString ? QStringLiteral("=S:") : QStringLiteral("=I:");
            text += Escape(value.Text, ValueSpecials);
            text += u'\n';
        }
    }
    WriteFileAtomic(FFileName, text.toUtf8(), 0600);
}

// The callback edits the loaded content and answers whether it must be saved. It may work only on
// that content: calling a method of the same store that reads or changes it would lock FMutex
// again on the same thread.
template <class F> void TSettingsStore::Change(F change)
{
    std::lock_guard<std::mutex> guard(FMutex);
    const QString folder = QFileInfo(FFileName).absolutePath();
    try {
        ForceFolders(folder, 0700); // the settings are private, and so is their folder
    } catch (const Exception &error) {
        throw ESettingsStoreError(error.Message());
    }
    // Taken after the folder is made, because the lock file lies in it, and held over both Load
    // and Save: a change written by another process in between would otherwise be overwritten.
    TLock lock(FFileName, true);
    TContent content = Load();
    if (change(content))
        Save(content);
}

// Reads run under the shared lock when the folder exists; a missing store reads as empty.
TSettingsStore::TContent TSettingsStore::Read() const
{
    std::lock_guard<std::mutex> guard(FMutex);
    std::unique_ptr<TLock> lock;
    // Without the folder there is no place for the lock file, and a read does not create one.
    if (QFileInfo::exists(QFileInfo(FFileName).absolutePath()))
        lock = std::make_unique<TLock>(FFileName, false);
    return Load();
}

bool TSettingsStore::KeyExists(const QString &key) const
{
    const QString path = NormalizeKey(key);
    if (path.isEmpty())
        return true;
    const TContent content = Read();
    // A key also exists when it is only the parent of a stored one; the root, an empty path, has
    // been answered above.
    for (const TContent::TKey &item : content.Keys)
        if (SameName(item.Path, path) || IsBelow(item.Path, path))
            return true;
    return false;
}

void TSettingsStore::CreateKey(const QString &key)
{
    const QString path = NormalizeKey(key);
    if (path.isEmpty())
        return;
    Change([&](TContent &content) {
        // Looks for an entry of the key's own, so a key known only as a parent still gets one.
        if (content.FindKey(path))
            return false;
        content.EnsureKey(path);
        return true;
    });
}

// Removes the key with everything below it. An empty key matches every path and so empties the
// store; when nothing matches, the file is not rewritten.
void TSettingsStore::DeleteKey(const QString &key)
{
    const QString path = NormalizeKey(key);
    Change([&](TContent &content) {
        const auto before = content.Keys.size();
        std::erase_if(content.Keys, [&](const TContent::TKey &item) {
            return SameName(item.Path, path) || IsBelow(item.Path, path);
        });
        return content.Keys.size() != before;
    });
}

QStringList TSettingsStore::GetKeyNames(const QString &key) const
{
    const QString path = NormalizeKey(key);
    const TContent content = Read();
    QStringList names;
    for (const TContent::TKey &item : content.Keys) {
        if (!IsBelow(item.Path, path))
            continue;
        // For the key "A" the path "A\B\C" leaves "B\C", of which the first part, "B", is the
        // name. "A\B\D" gives "B" again, hence the check for duplicates.
        const QString rest = path.isEmpty() ? item.Path : item.Path.mid(path.size() + 1);
        const QString name = rest.section(u'\\', 0, 0);
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QStringList TSettingsStore::GetValueNames(const QString &key) const
{
    const QString path = NormalizeKey(key);
    const TContent content = Read();
    QStringList names;
    if (const TContent::TKey *item = content.FindKey(path))
        for (const TContent::TValue &value : item->Values)
            names.append(value.Name);
    return names;
}

bool TSettingsStore::ValueExists(const QString &key, const QString &name) const
{
    // Load and the writing methods store only rdString and rdInteger, so rdUnknown can only mean a
    // missing value.
    return GetDataType(key, name) != rdUnknown;
}

TRegDataType TSettingsStore::GetDataType(const QString &key, const QString &name) const
{
    const QString path = NormalizeKey(key);
    const TContent content = Read();
    const TContent::TValue *value = content.FindValue(path, name);
    return value ? value->Type : rdUnknown;
}

QString TSettingsStore::ReadString(const QString &key, const QString &name,
                                   const QString &defaultValue) const
{
    const QString path = NormalizeKey(key);
    const TContent content = Read();
    const TContent::TValue *value = content.FindValue(path, name);
    // An integer value is not converted to text: it gives the default, as a missing one does.
    return value && value->Type == rdString ? value->Text : defaultValue;
}

int TSettingsStore::ReadInteger(const QString &key, const QString &name, int defaultValue) const
{
    const QString path = NormalizeKey(key);
    const TContent content = Read();
    const TContent::TValue *value = content.FindValue(path, name);
    if (!value || value->Type != rdInteger)
        return defaultValue;
    bool ok = false;
    const int number = value->Text.toInt(&ok);
    // The file may hold any text after "=I:"; one such as "12x" does not parse and gives the
    // default.
    return ok ? number : defaultValue;
}

void TSettingsStore::WriteString(const QString &key, const QString &name, const QString &value)
{
    const QString path = NormalizeKey(key);
    Change([&](TContent &content) {
        content.SetValue(path, name, rdString, value);
        return true;
    });
}

void TSettingsStore::WriteInteger(const QString &key, const QString &name, int value)
{
    const QString path = NormalizeKey(key);
    Change([&](TContent &content) {
        content.SetValue(path, name, rdInteger, QString::number(value));
        return true;
    });
}

void TSettingsStore::DeleteValue(const QString &key, const QString &name)
{
    const QString path = NormalizeKey(key);
    Change([&](TContent &content) {
        TContent::TKey *item = content.FindKey(path);
        if (!item)
            return false;
        // The file is written only when a value was removed. The key stays, even with no values
        // left.
        return std::erase_if(item->Values, [&](const TContent::TValue &value) {
                   return SameName(value.Name, name);
               }) > 0;
    });
}

QString TSettingsStore::ReadStringCreating(const QString &key, const QString &name)
{
    const QString path = NormalizeKey(key);
    QString result;
    // Looking up and creating in one Change keeps another writer from adding the value between the
    // two steps. A value of another type is left alone and reads as an empty string.
    Change([&](TContent &content) {
        if (const TContent::TValue *value = content.FindValue(path, name)) {
            if (value->Type == rdString)
                result = value->Text;
            return false;
        }
        content.SetValue(path, name, rdString, QString());
        return true;
    });
    return result;
}

void RegWriteString(const QString &key, const QString &valueName, const QString &text)
{
    TSettingsStore::Default().WriteString(key, valueName, text);
}

// Reading a missing value this way adds it as an empty string, so the call may write the file and
// can fail as a write does.
QString RegReadString(const QString &key, const QString &valueName)
{
    return TSettingsStore::Default().ReadStringCreating(key, valueName);
}

} // namespace tolvane
