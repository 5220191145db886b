#pragma once
#include "platform/UException.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace tolvane {

// The settings store could not be read or written.
class ESettingsStoreError : public Exception
{
public:
    using Exception::Exception;
};

enum TRegDataType { rdUnknown, rdString, rdInteger };

// The per-user settings store: keys with "\" paths below the user's root, each holding named
// string and integer values and sub-keys. Key and value names compare without regard to case.
// Everything lives in one file, written with mode 0600 in a folder made with mode 0700. Every
// operation reads the file under a lock on a lock file beside it; a change re-reads the file
// under an exclusive lock, applies itself and replaces the file by a rename, so two processes
// that share the store keep each other's values. A store file that is a symbolic link is read
// through the link, and the first change replaces the link by a file of its own: the link's
// target is never written.
class TSettingsStore
{
public:
    explicit TSettingsStore(QString fileName);
    ~TSettingsStore();

    // $XDG_CONFIG_HOME/Brenvoll/registry.ini, $XDG_CONFIG_HOME defaulting to ~/.config.
    static QString DefaultFileName();
    // The process's store on DefaultFileName(), made on first use; any thread may ask for it.
    static TSettingsStore &Default();
    // Replaces the process's store (tests point it at a temporary file); none restores the
    // default on the next use. For the main thread only (asserted), while no other thread holds
    // the store that Default() handed out: that one is freed here.
    static void SetDefault(std::unique_ptr<TSettingsStore> store);

    const QString &FileName() const { return FFileName; }

    bool KeyExists(const QString &key) const;
    void CreateKey(const QString &key);
    // Removes the key with its values and all its sub-keys.
    void DeleteKey(const QString &key);
    // Names of the key's direct sub-keys, in the order they were created.
    QStringList GetKeyNames(const QString &key) const;
    QStringList GetValueNames(const QString &key) const;

    bool ValueExists(const QString &key, const QString &name) const;
    TRegDataType GetDataType(const QString &key, const QString &name) const;
    // A missing value, or one of the other type, reads as the default.
    QString ReadString(const QString &key, const QString &name,
                       const QString &defaultValue = QString()) const;
    int ReadInteger(const QString &key, const QString &name, int defaultValue = 0) const;
    // Creates the key when missing.
    void WriteString(const QString &key, const QString &name, const QString &value);
    void WriteInteger(const QString &key, const QString &name, int value);
    void DeleteValue(const QString &key, const QString &name);

    // Reads a string value; when the value does not exist it is created as an empty string.
    QString ReadStringCreating(const QString &key, const QString &name);

private:
    struct TContent;
    class TLock;
    TContent Load() const;
    TContent Read() const;
    void Save(const TContent &content);
    // Runs change under the exclusive lock on freshly read content and saves when it answers
    // true.
    template <class F> void Change(F change);

    QString FFileName;
    mutable std::mutex FMutex;
};

// The engine's short forms for the process's store (always below the user's root).
void RegWriteString(const QString &key, const QString &valueName, const QString &text);
// The value; a missing value is created as an empty string.
QString RegReadString(const QString &key, const QString &valueName);

} // namespace tolvane
