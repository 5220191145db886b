#pragma once
// The rules of the options dialog: the field types it offers for the target database kind, the
// one it selects, and saving the one the user typed or chose as the default field type.
#include <QString>
#include <QStringList>

namespace tolvane {

class TLoadOptionController
{
public:
    // The types of the kind's table creator: its bulk types, and its default (the saved default
    // field type when one is set) selected when it is one of them.
    void FillFieldTypes(const QString &dbTypeName);

    const QStringList &Items() const { return FItems; }
    // -1 when the default type is not among the items.
    int ItemIndex() const { return FItemIndex; }
    // The default type: the one selected, or the user's own when it is none of the items.
    const QString &DefaultType() const { return FDefaultType; }

    // Saves the text unchanged as the program's default field type.
    void btnOKBtnClick(const QString &fieldType);

private:
    QStringList FItems;
    int FItemIndex = -1;
    QString FDefaultType;
};

} // namespace tolvane
