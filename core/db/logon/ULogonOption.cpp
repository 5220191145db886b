/*
 * Loads and saves the part of a logon that all kinds share, the password and its flags, and
 * supplies the text and password helpers that subclasses use. The public load and save methods
 * pick the key or file and then call the virtual read and write parts, where each subclass adds
 * its values. Saving checks the passwords before it touches the store or file. Passwords are plain
 * in memory and pass through StoredPassword on the way out and PasswordFromStore on the way in.
 */
#include "core/db/logon/ULogonOption.h"

#include "core/db/logon/UPasswordCipher.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"
#include "platform/UStringList.h"

#include <QFileInfo>

namespace tolvane {

namespace {

const QString LastTimeKey = QStringLiteral("LastTime");

// The value "Last" + side + "Server" of the kind's key.
QString LastServerValue(const QString &side)
{
    // Side "Source" gives "LastSourceServer", and an empty side gives "LastServer".
    return QStringLiteral("Last") + side + QStringLiteral("Server");
}

// The session file becomes a regular file of the user's with mode 0600, keeping its content,
// before a password is written into it; later writes keep the mode of the file they replace.
void MakeFilePrivate(const QString &fileName)
{
    // The content is read before the file is replaced; a file that does not exist yet is created
    // empty with the private mode.
    const QByteArray content =
        QFileInfo::exists(fileName) ? ReadFileBytes(fileName) : QByteArray();
    WriteFileAtomic(fileName, content, 0600);
}

} // namespace

bool ReadTruthText(const QString &text)
{
    const QString value = text.trimmed();
    if (value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool isNumber = false;
    // The whole text has to be a number that fits an int: " -1 " is true, while "1.5", "yes" and
    // 99999999999 are false.
    const int number = value.toInt(&isNumber);
    return isNumber && number != 0;
}

QString TruthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool ReadStoreTruth(const TSettingsStore &store, const QString &key, const QString &name)
{
    // The stored type decides how the value is read, so a text "True" and an integer 1 give the
    // same answer.
    if (store.GetDataType(key, name) == rdString)
        return ReadTruthText(store.ReadString(key, name));
    return store.ReadInteger(key, name) != 0;
}

QString StoredPassword(const QString &password, bool store)
{
    // EncryptPassword raises for a password it cannot encipher, but only when store is true; the
    // CheckStorablePasswords methods rely on this.
    return store && !password.isEmpty() ? EncryptPassword(password) : QString();
}

QString PasswordFromStore(const QString &stored, bool encrypted)
{
    // A value not marked as enciphered is returned as it stands, so plain stored passwords can
    // still be read.
    return encrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

QString ParamValue(const TStringList &params, const QString &name)
{
    for (int i = 0; i < params.Count(); ++i) {
        const QString &item = params[i];
        // Only the first "=" separates, so "Password=a=b" gives "a=b". The name is not trimmed:
        // "Port =1" does not match "Port".
        const qsizetype separator = item.indexOf(u'=');
        if (separator >= 0 && item.left(separator).compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(separator + 1).trimmed();
    }
    // A missing parameter and one with an empty value look the same to the caller.
    return QString();
}

QString TLogonOption::GetDescription() const
{
    return QString();
}

QString TLogonOption::GetLogonKey(const QString &logonName) const
{
    // A backslash would start a further key level. The logon name sa@srv\inst:1433:db is stored as
    // sa@srv//inst:1433:db and so stays a single key.
    return GetRegistryKey() + u'\\' + QString(logonName).replace(u'\\', QStringLiteral("//"));
}

QStringList TLogonOption::GetSavedLogonNames() const
{
    QStringList names;
    for (const QString &key : TSettingsStore::Default().GetKeyNames(GetRegistryKey())) {
        // This key sits beside the logons but is not one, so it is kept out of the list.
        if (key.compare(LastTimeKey, Qt::CaseInsensitive) == 0)
            continue;
        // Both "//", which GetLogonKey writes, and "_$slash$_" are turned back into a backslash.
        names.append(QString(key)
                         .replace(QStringLiteral("//"), QStringLiteral("\\"))
                         .replace(QStringLiteral("_$slash$_"), QStringLiteral("\\")));
    }
    return names;
}

QString TLogonOption::GetLastServer(const QString &side) const
{
    return TSettingsStore::Default().ReadString(GetRegistryKey(), LastServerValue(side));
}

void TLogonOption::SetLastServer(const QString &logonName, const QString &side)
{
    TSettingsStore::Default().WriteString(GetRegistryKey(), LastServerValue(side), logonName);
}

void TLogonOption::LoadFromRegistry(const QString &logonName)
{
    TSettingsStore &store = TSettingsStore::Default();
    const QString key = GetLogonKey(logonName);
    store.CreateKey(key);
    ReadRegistry(store, key);
}

void TLogonOption::SaveToRegistry(const QString &logonName)
{
    TSettingsStore &store = TSettingsStore::Default();
    const QString key = GetLogonKey(logonName);
    // The check comes before CreateKey, so a password that is refused leaves no new key and no
    // half-written logon.
    CheckStorablePasswords(true);
    store.CreateKey(key);
    WriteRegistry(store, key);
}

void TLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    ReadIni(ini, section);
}

void TLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    // False means the password is checked even when SavePassword is off, because WriteIni stores
    // it regardless. Coming first, a refusal leaves the file and its mode untouched.
    CheckStorablePasswords(false);
    MakeFilePrivate(fileName);
    TIniFile ini(fileName);
    ini.BeginUpdate();
    WriteIni(ini, section);
    ini.EndUpdate();
}

void TLogonOption::CheckStorablePasswords(bool onlySaved) const
{
    // Called only for the error it may raise; the enciphered text is discarded.
    StoredPassword(Password, SavePassword || !onlySaved);
}

void TLogonOption::ReadRegistry(const TSettingsStore &store, const QString &key)
{
    // The name has a blank here but none in the session file ("SavePassword"). Existing entries
    // depend on both spellings.
    SavePassword = ReadStoreTruth(store, key, QStringLiteral("Save Password"));
    PasswordEncrypted = ReadStoreTruth(store, key, QStringLiteral("PasswordEncrypted"));
    // PasswordEncrypted has to be read first, since it decides whether the text is deciphered.
    Password = PasswordFromStore(store.ReadString(key, QStringLiteral("Password")),
                                 PasswordEncrypted);
}

void TLogonOption::WriteRegistry(TSettingsStore &store, const QString &key) const
{
    store.WriteInteger(key, QStringLiteral("Save Password"), SavePassword);
    // The mark is 1 whatever the member holds, because StoredPassword enciphers every password it
    // lets through. With SavePassword off an empty text replaces the password stored earlier.
    store.WriteInteger(key, QStringLiteral("PasswordEncrypted"), 1);
    store.WriteString(key, QStringLiteral("Password"), StoredPassword(Password, SavePassword));
}

void TLogonOption::ReadIni(const TIniFile &ini, const QString &section)
{
    SavePassword = ini.ReadBool(section, QStringLiteral("SavePassword"), false);
    PasswordEncrypted = ini.ReadBool(section, QStringLiteral("PasswordEncrypted"), false);
    // A missing password reads as empty and is never deciphered, while a damaged one raises the
    // error of DecryptPassword.
    Password = PasswordFromStore(ini.ReadString(section, QStringLiteral("Password"), QString()),
                                 PasswordEncrypted);
}

void TLogonOption::WriteIni(TIniFile &ini, const QString &section) const
{
    // The command line reads its logon from here: the password goes in whatever the user chose
    // for the settings store, and that choice is kept for the logon form that loads it again.
    ini.WriteBool(section, QStringLiteral("SavePassword"), SavePassword);
    // As in the settings store, the mark describes the text written next, not the
    // PasswordEncrypted value loaded earlier.
    ini.WriteString(section, QStringLiteral("PasswordEncrypted"), QStringLiteral("1"));
    ini.WriteString(section, QStringLiteral("Password"), StoredPassword(Password, true));
}

} // namespace tolvane
