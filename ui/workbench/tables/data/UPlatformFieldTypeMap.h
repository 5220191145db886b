#pragma once
#include "platform/UStringList.h"

#include <QString>

#include <array>

namespace tolvane {

// Column types of eight database kinds for the field types of the platform's dataset vocabulary
// (ftString, ftMemo...) that a file source detects from its sample rows.
class TPlatformFieldTypeMap
{
public:
    TPlatformFieldTypeMap();

    // Keeps the name; an unknown kind leaves the previous choice.
    void SelectDatabase(const QString &kind);
    const QString &DatabaseName() const { return FDatabaseName; }
    // The column type of the selected kind for a field type name; empty without a kind. A
    // string field takes the user's default field type when one is saved; a size after the
    // name ("ftBCD(19,2)") goes with a column type that has none of its own.
    QString ColumnTypeFor(const QString &fieldType) const;

    // The user's default field type; by default the saved setting.
    void SetDefaultFieldType(const QString &type) { FDefaultFieldType = type; }

private:
    std::array<TStringList, 8> FLists;
    const TStringList *FSelected = nullptr;
    QString FDatabaseName;
    QString FDefaultFieldType;
};

// The eight database kinds in the order of the type maps; -1 for another name. The name is
// normalised first (NormalizeDBTypeName), then lower-cased.
int DatabaseKindIndex(const QString &kind);
// The normalised lower-case kind name.
QString NormalizedKind(const QString &kind);

} // namespace tolvane
