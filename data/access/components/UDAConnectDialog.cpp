/*
 * Carries out a logon: Execute starts from the connection's values and the stored ones, asks the
 * user through ShowDialog, puts the answer on the connection, then connects and saves as the
 * settings demand. A cancelled dialog or failed connect restores the server, user name and
 * password found at the start. The settings store keeps a numbered server history and, under a key
 * for each application, the last logon. Captions can be taken from a numbered label set, and
 * changing an option's caption by hand sets that number back to 0.
 */
#include "data/access/components/UDAConnectDialog.h"

#include "data/access/components/UDAConnection.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlServerEnumerator.h"
#include "platform/UPrompter.h"
#include "platform/USettingsStore.h"
#include "platform/dataset/UDatabaseError.h"

#include <algorithm>
#include <array>
#include <typeinfo>

namespace tolvane {

namespace {

// The texts of one label set: dialog caption, user name, password, server, connect and cancel.
struct TLabelTexts
{
    int Set;
    std::array<const char16_t *, 6> Texts;
};

// The first entry is also the fallback for unknown numbers, so it must stay first.
constexpr TLabelTexts LabelSets[] = {
    {1, {u"Connect", u"User Name", u"Password", u"Server", u"Connect", u"Cancel"}},
    {2, {u"Ouverture de session", u"Nom utilisateur", u"Mot de passe", u"Serveur", u"Ok",
         u"Annuler"}},
    {3, {u"Anmeldung", u"Benutzername", u"Kennwort", u"Host-Zeichenfolge", u"Ok", u"Abbrechen"}},
    {4, {u"Connessione", u"Nome Utente", u"Parola d'ordine", u"Stringa Conn.Host", u"Ok",
         u"Elimina"}},
    {5, {u"Rejestracja", u"Użytkownik", u"Hasło", u"Opis hosta", u"Ok", u"Anuluj"}},
    {6, {u"Iniciar Sessão", u"Nome do Usuário", u"Senha", u"Servidor", u"Ok", u"Cancelar"}},
    {7, {u"Соединение", u"Имя", u"Пароль", u"Сервер", u"Соединить", u"Отмена"}},
    {8, {u"Conectar", u"Usuario", u"Clave", u"Cadena Conexiyn", u"Ok", u"Cancelar"}},
};

// An unknown set takes the English texts.
const TLabelTexts &LabelTextsOf(int set)
{
    // Sets are matched by their number, not by position; 9 matches none and yields set 1.
    const auto found = std::find_if(std::begin(LabelSets), std::end(LabelSets),
                                    [set](const TLabelTexts &texts) { return texts.Set == set; });
    return found != std::end(LabelSets) ? *found : LabelSets[0];
}

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The key to read: the path itself, or, when it does not exist, the same path under the
// publisher's former name, where older versions kept their values. Empty when neither exists.
QString ReadableKey(const TSettingsStore &store, const QString &path)
{
    if (store.KeyExists(path))
        return path;
    // A path that does not contain the name comes through unchanged, fails the second test as it
    // did the first, and gives an empty result.
    QString former = path;
    former.replace(QStringLiteral("Varnock"), QStringLiteral("Quelmar"), Qt::CaseInsensitive);
    return store.KeyExists(former) ? former : QString();
}

// The values of the two servers, counted from 1: "Server 1", "Server 2", ...
QString ServerValueName(const QString &storeName, int counter)
{
    return QStringLiteral("%1 %2").arg(storeName).arg(counter);
}

void PutLogon(TCustomDAConnection &connection, const TLogonValues &logon)
{
    connection.SetServer(logon.Server);
    connection.SetUsername(logon.Username);
    connection.SetPassword(logon.Password);
}

} // namespace

// Returns a reference to the one shared hook, so a caller installs a dialog by assigning to the
// result. It is null until then.
TConnectDialogHook &FmxConnectDialogHook()
{
    static TConnectDialogHook hook = nullptr;
    return hook;
}

// --- TConnectDialogOption ----------------------------------------------------------------------

TConnectDialogOption::TConnectDialogOption(TCustomConnectDialog &dialog,
                                           TConnectDialogOptionKind kind, int order)
    : FDialog(dialog), FKind(kind), FOrder(order)
{
}

void TConnectDialogOption::SetCaption(const QString &value)
{
    // Setting the same caption again must not count as a change, or it would reset the dialog's
    // label set.
    if (value == FCaption)
        return;
    FCaption = value;
    FDialog.OptionCaptionChanged();
}

void TConnectDialogOption::SetOrder(int value)
{
    // A negative order is ignored and the old one stays.
    if (value >= 0)
        FOrder = value;
}

void TConnectDialogOption::Assign(const TConnectDialogOption &source)
{
    // The caption goes through the setter so that this option's dialog hears of it. Kind and order
    // are not copied.
    SetCaption(source.FCaption);
    FVisible = source.FVisible;
}

// --- TCustomConnectDialog ----------------------------------------------------------------------

TCustomConnectDialog::TCustomConnectDialog(bool loading)
    : FServerOption(std::make_unique<TConnectDialogOption>(*this, okServer, 0)),
      FUserNameOption(std::make_unique<TConnectDialogOption>(*this, okUserName, 1)),
      FPasswordOption(std::make_unique<TConnectDialogOption>(*this, okPassword, 2)),
      FLoading(loading)
{
}

TCustomConnectDialog::~TCustomConnectDialog()
{
    // Detaches from the connection, which would otherwise keep pointers to a destroyed dialog.
    SetConnection(nullptr);
}

void TCustomConnectDialog::SetConnection(TCustomDAConnection *connection)
{
    if (connection == FConnection)
        return;
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        // The connection may have been given another dialog since; only a link to this one is
        // cleared.
        if (FConnection->ConnectDialog() == this)
            FConnection->SetConnectDialog(nullptr);
    }
    FConnection = connection;
    if (FConnection)
        FConnection->RegisterClient(this);
}

QString TCustomConnectDialog::ClassName() const
{
    return QStringLiteral("TCustomConnectDialog");
}

// Takes the label properties of older forms into the option captions. The result tells whether the
// name was recognised, not whether anything changed.
bool TCustomConnectDialog::ReadLegacyProperty(const QString &name, const Variant &value)
{
    if (name == u"ServerLabel")
        FServerOption->SetCaption(value.AsString());
    else if (name == u"UsernameLabel")
        FUserNameOption->SetCaption(value.AsString());
    else if (name == u"PasswordLabel")
        FPasswordOption->SetCaption(value.AsString());
    else if (name != u"SavePassword") // the older flag meant nothing any more
        return false;
    return true;
}

void TCustomConnectDialog::ApplyLabelSet(int value)
{
    // Each SetCaption below reports to OptionCaptionChanged, which would set FLabelSet back to 0.
    // Applying set 3 would then end with its texts shown but the number 0.
    FApplyingLabelSet = true;
    FLabelSet = value;
    // Set 0 stands for custom texts, so the present captions stay. An unknown number is kept as
    // given even though the first set's texts are used.
    if (value != 0) {
        const auto &texts = LabelTextsOf(value).Texts;
        Caption = Text(texts[0]);
        FUserNameOption->SetCaption(Text(texts[1]));
        FPasswordOption->SetCaption(Text(texts[2]));
        FServerOption->SetCaption(Text(texts[3]));
        ConnectButton = Text(texts[4]);
        CancelButton = Text(texts[5]);
    }
    FApplyingLabelSet = false;
}

void TCustomConnectDialog::OptionCaptionChanged()
{
    // Captions read while loading are exempt as well, so they do not wipe out the label set loaded
    // with them.
    if (!FLoading && !FApplyingLabelSet)
        FLabelSet = 0;
}

void TCustomConnectDialog::SetServerEnumerator(std::unique_ptr<TDlServerEnumerator> enumerator)
{
    if (enumerator != FServerEnumerator)
        FServerEnumerator = std::move(enumerator);
}

// A dialog that lists servers without the history must override this, since GetServerList calls
// it.
TDlServerEnumeratorClass TCustomConnectDialog::GetServerEnumeratorClass()
{
    throw EAssertionFailed(QStringLiteral("Must be overrided"));
}

QString TCustomConnectDialog::GetServerListKeyPath() const
{
    return GetKeyPath() + QStringLiteral("Connect");
}

QString TCustomConnectDialog::GetApplicationKeyPath() const
{
    return GetKeyPath() + QStringLiteral("Connect\\") + GetCustomAppName();
}

void TCustomConnectDialog::SaveServerListToRegistry()
{
    if (!FConnection || FConnection->Server().isEmpty())
        return;
    const QString server = FConnection->Server();
    QStringList servers;
    // The old list has to be read before anything is written, because the current server takes
    // over number 1. With A, B, C stored and B current, the result is 1 B, 2 A, 3 C.
    LoadServerListFromRegistry(servers);
    TSettingsStore &store = TSettingsStore::Default();
    const QString key = GetServerListKeyPath();
    const QString storeName = GetServerStoreName();
    store.WriteString(key, ServerValueName(storeName, 1), server);
    int counter = 2;
    for (const QString &listed : std::as_const(servers))
        if (listed.compare(server, Qt::CaseInsensitive) != 0)
            store.WriteString(key, ServerValueName(storeName, counter++), listed);
}

void TCustomConnectDialog::LoadServerListFromRegistry(QStringList &list)
{
    const TSettingsStore &store = TSettingsStore::Default();
    const QString key = ReadableKey(store, GetServerListKeyPath());
    if (key.isEmpty())
        return;
    // The caller's list is cleared only when a key was found; without one it keeps its contents.
    list.clear();
    const QString storeName = GetServerStoreName();
    // Reading stops at the first missing number: with 1, 2 and 4 stored, the fourth is not seen.
    // Writers therefore have to number without gaps.
    for (int counter = 1; store.ValueExists(key, ServerValueName(storeName, counter)); ++counter)
        list << store.ReadString(key, ServerValueName(storeName, counter));
}

void TCustomConnectDialog::SaveInfoToRegistry(TSettingsStore &store, const QString &key)
{
    Q_ASSERT(FConnection);
    // A value that is not to be kept is deleted, so hiding an option or turning SavePassword off
    // also removes what an earlier logon stored.
    const auto put = [&](const QString &name, bool keep, const QString &value) {
        if (keep)
            store.WriteString(key, name, value);
        else
            store.DeleteValue(key, name);
    };
    put(QStringLiteral("Username"), FUserNameOption->Visible(), FConnection->Username());
    put(GetServerStoreName(), FServerOption->Visible(), FConnection->Server());
    put(QStringLiteral("Password"), FPasswordOption->Visible() && SavePassword,
        TCustomDAConnection::EncryptPasswordToHex(FConnection->Password()));
}

// Fills the connection with the stored values whose options are visible. A hidden option or a
// missing value leaves the connection's own setting alone. The password also needs SavePassword
// and is decoded from the hex text SaveInfoToRegistry writes.
void TCustomConnectDialog::LoadInfoFromRegistry(const TSettingsStore &store, const QString &key)
{
    Q_ASSERT(FConnection);
    const QString serverName = GetServerStoreName();
    if (FServerOption->Visible() && store.ValueExists(key, serverName))
        FConnection->SetServer(store.ReadString(key, serverName));
    const QString userName = QStringLiteral("Username");
    if (FUserNameOption->Visible() && store.ValueExists(key, userName))
        FConnection->SetUsername(store.ReadString(key, userName));
    const QString password = QStringLiteral("Password");
    if (FPasswordOption->Visible() && SavePassword && store.ValueExists(key, password))
        FConnection->SetPassword(
            TCustomDAConnection::DecryptPasswordFromHex(store.ReadString(key, password)));
}

bool TCustomConnectDialog::IsDesignHost(const QString &applicationName)
{
    // Lower-cased once, so the names compared below must be written in lower case.
    const QString name = applicationName.toLower();
    return name.startsWith(QStringLiteral("designer")) ||
           name.startsWith(QStringLiteral("qtcreator")) ||
           name.contains(QStringLiteral("qt designer")) ||
           name.contains(QStringLiteral("qt creator"));
}

bool TCustomConnectDialog::Execute()
{
    if (!FConnection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    TCustomDAConnection &connection = *FConnection;
    // Taken before the stored logon is loaded, so that a cancel undoes the loading as well as the
    // user's input.
    const TLogonValues before{connection.Server(), connection.Username(), connection.Password()};
    const bool designHost = IsDesignHost(GetCustomAppName());
    TSettingsStore &store = TSettingsStore::Default();
    if (StoreLogon) {
        const QString key = ReadableKey(store, GetApplicationKeyPath());
        if (!key.isEmpty()) {
            // A design tool keeps the user name its project gives.
            if (!designHost || connection.Username().isEmpty())
                LoadInfoFromRegistry(store, key);
            // When a stored key exists but passwords are not saved, a password already on the
            // connection is cleared and the dialog opens with that field empty.
            if (!designHost && !SavePassword)
                connection.SetPassword(QString());
        }
    }
    TLogonValues values{connection.Server(), connection.Username(), connection.Password()};
    // The dialog edits a copy; the connection sees the new values only after the user confirms.
    if (!ShowDialog(values, designHost)) {
        PutLogon(connection, before);
        return false;
    }
    PutLogon(connection, values);
    if (ConnectOnConfirm) {
        try {
            connection.PerformConnect(false);
        } catch (...) {
            // The old logon is put back before the exception goes on. Nothing has been saved at
            // this point, so a logon that fails to connect is not remembered.
            PutLogon(connection, before);
            throw;
        }
    }
    if (StoreLogon) {
        SaveServerListToRegistry();
        // Saving uses the current path, not the one ReadableKey may have found, so values read
        // under the former name are stored under the new one from here on.
        const QString key = GetApplicationKeyPath();
        store.CreateKey(key);
        SaveInfoToRegistry(store, key);
    }
    return true;
}

bool TCustomConnectDialog::ShowDialog(TLogonValues &values, bool designHost)
{
    // Only a class whose name ends in "fmx", running inside a design tool, uses the hook. Without
    // a hook the answer is false, which Execute treats as a cancel.
    if (designHost && ClassName().toLower().endsWith(u"fmx")) {
        const TConnectDialogHook hook = FmxConnectDialogHook();
        return hook && hook(*this, values);
    }
    // The prompter stands in for the default dialog hook; one without a logon dialog answers
    // false as a missing hook does.
    return Prompter().PromptLogon(values);
}

void TCustomConnectDialog::GetServerList(QStringList &list)
{
    if (!UseServerHistory) {
        // An enumerator is made on each call just to learn which class is wanted now. It replaces
        // the present one only if the types differ; otherwise the existing object, with whatever
        // state it holds, is used again and the new one is discarded.
        std::unique_ptr<TDlServerEnumerator> fresh = GetServerEnumeratorClass()();
        const TDlServerEnumerator &made = *fresh;
        const TDlServerEnumerator *current = FServerEnumerator.get();
        if (!current || typeid(*current) != typeid(made))
            SetServerEnumerator(std::move(fresh));
        FServerEnumerator->GetServerList(list);
        // When the enumerator finds no servers, the stored history serves as the list instead.
        if (!list.isEmpty())
            return;
    }
    LoadServerListFromRegistry(list);
}

void TCustomConnectDialog::SortOptions(std::vector<TConnectDialogOption *> &options,
                                       bool sort) const
{
    // The sort is stable, so options with equal order keep the sequence they came in: orders 1, 0,
    // 1 give the second option, then the first, then the third. Without the flag the list stays as
    // it is.
    if (sort)
        std::stable_sort(options.begin(), options.end(),
                         [](const TConnectDialogOption *a, const TConnectDialogOption *b) {
                             return a->Order() < b->Order();
                         });
}

} // namespace tolvane
