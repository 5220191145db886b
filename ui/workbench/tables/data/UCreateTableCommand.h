#pragma once
// Between the entries that create a table and the create-table dialog: it owns a dialog and
// turns a field list or a table description into the dialog's content.
#include "platform/UStringList.h"

#include <QLatin1String>
#include <QObject>
#include <QString>

#include <memory>

namespace tolvane {

class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;
class TTableInfo;

// What the entries need of the create-table dialog, which is made by its class name.
class ICreateTableDialog
{
public:
    static constexpr QLatin1String ClassName{"UCreateTableDlg.TCreateTableDlg"};
    virtual ~ICreateTableDialog() = default;
    // Only shows the content; OK closes.
    virtual void SetViewOnly() = 0;
    virtual void SetTableCreator(TTableCreator *creator) = 0;
    virtual void SetDictionary(TDBDictionary *dictionary) = 0;
    // Selects the schema of that name in the chooser (none when it is not there).
    virtual void SelectSchema(const QString &schema) = 0;
    virtual void SetTableName(const QString &name) = 0;
    virtual QString GetTableName() const = 0;
    // name=type entries; not owned.
    virtual void SetFieldList(const TStringList *list) = 0;
    virtual void LoadFieldList() = 0;
    virtual void LoadTableInfo(const TTableInfo &info) = 0;
    // Modal; true when a table was created.
    virtual bool ShowModalCreated() = 0;
};

// A new dialog of the class made known as ICreateTableDialog::ClassName, without owner.
std::unique_ptr<QObject> NewCreateTableDialog(ICreateTableDialog *&dialog);

class TCreateTableCommand
{
public:
    TCreateTableCommand();
    ~TCreateTableCommand();

    void SetDictionary(TDBDictionary *dictionary) { FDictionary = dictionary; }
    // Also handed to the dialog.
    void SetTableCreator(TTableCreator *creator);
    void SetHelper(TTableCreateHelper *helper) { FHelper = helper; }
    QString GetTableName() const;
    bool ShowForTableInfo(const TTableInfo &info);
    bool ShowForHelper();

    // The helper's typed fields, else its names with the default type: an empty name becomes
    // "Field_" + its position, a repeated one takes the first free "_2", "_3"...
    static TStringList FieldListOf(const TTableCreateHelper &helper, const QString &defaultType);
    ICreateTableDialog &Dialog() const { return *FDialog; }

private:
    TStringList FFieldList;
    TTableCreateHelper *FHelper = nullptr;
    TTableCreator *FCreator = nullptr;
    // Set while the dialog is made, so declared before it.
    ICreateTableDialog *FDialog = nullptr;
    std::unique_ptr<QObject> FDialogObject;
    TDBDictionary *FDictionary = nullptr;
};

} // namespace tolvane
