#pragma once
#include "platform/UObject.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class TIniFile;
class TSettingsStore;
class TStringList;

// The stored logon of one database side: everything needed to connect, kept in memory with the
// plain password, and moved between the settings store (one key per logon the user made, under
// its connection name), a section of a session file ("SourceDB", "TargetDB") and command-line
// parameters. Passwords are stored enciphered (UPasswordCipher).
//
// Loading and saving run through one store or file at a time; each level of the class chain
// adds its own values in the parts ReadRegistry / WriteRegistry / ReadIni / WriteIni, after its
// base's, which gives the order in which the values are written.
class TLogonOption : public TObject
{
public:
    QString Password;
    bool SavePassword = false;
    // Whether the stored password was enciphered.
    bool PasswordEncrypted = false;
    // Why the last Validate failed.
    QString ErrorMessage;
    // A truth value as text ("True", "False"), read as one wherever it is used.
    QString UseUnicode;

    // The settings store key below which the logons of this kind are kept.
    virtual QString GetRegistryKey() const = 0;
    // True when the logon can be tried; else false with ErrorMessage set.
    virtual bool Validate() = 0;
    // The logon of that name from the settings store; a name never saved reads as empty values
    // (its key is created).
    void LoadFromRegistry(const QString &logonName);
    void SaveToRegistry(const QString &logonName);
    // The logon of a section of a session file. Saving makes the file private to the user
    // first (mode 0600): the section holds the password.
    void LoadFromIni(const QString &fileName, const QString &section);
    void SaveToIni(const QString &fileName, const QString &section);
    virtual QString GetKindName() const = 0;
    // The logon from command-line parameters (name=value items, names without regard to case).
    virtual void LoadFromParams(const TStringList &params) = 0;
    // The matching parameters: for each, a blank, the name, "=" and the value in double quotes.
    virtual QString GetParamsText() const = 0;
    virtual QString GetDescription() const;

    // GetRegistryKey() + "\" + the logon name with every "\" written as "//".
    QString GetLogonKey(const QString &logonName) const;
    // The logons kept under GetRegistryKey(), their names restored.
    QStringList GetSavedLogonNames() const;
    // The logon name of the side's last successful logon (side "Source", "Dest" or empty).
    QString GetLastServer(const QString &side) const;
    void SetLastServer(const QString &logonName, const QString &side);

protected:
    // Raises when a password to be stored cannot be (EncryptPassword), before anything is
    // written: the settings store keeps a password only when its save flag is set, a session
    // file keeps it always.
    virtual void CheckStorablePasswords(bool onlySaved) const;
    virtual void ReadRegistry(const TSettingsStore &store, const QString &key);
    virtual void WriteRegistry(TSettingsStore &store, const QString &key) const;
    virtual void ReadIni(const TIniFile &ini, const QString &section);
    virtual void WriteIni(TIniFile &ini, const QString &section) const;
};

// Truth values as the stores hold them: "True", "-1", "1" and any other whole number but 0 are
// true; "False", "0", and anything unreadable false.
bool ReadTruthText(const QString &text);
QString TruthText(bool value);
// A truth value of the settings store, kept as an integer or as a text; false when absent.
bool ReadStoreTruth(const TSettingsStore &store, const QString &key, const QString &name);

// The enciphered password as stored, or the empty text when it is not to be stored.
QString StoredPassword(const QString &password, bool store);
// The password of a stored value: deciphered when it was stored enciphered.
QString PasswordFromStore(const QString &stored, bool encrypted);

// The trimmed value of the first parameter of that name (compared without regard to case).
QString ParamValue(const TStringList &params, const QString &name);

} // namespace tolvane
