/*
 * Connects the loader component to whichever provider its connection uses. The provider loader's
 * class, the field type map and the option lines are reached through that connection; without a
 * universal connection a plain loader and the shared type map stand in. Option lines go to the
 * provider loader when it is set, and again as a connection begins if PendingApply is up. Columns
 * carry size, precision and scale both ways between the component and the provider loader.
 */
#include "data/access/universal/UUniLoader.h"

#include "data/access/components/UDAMapRules.h"
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UDlAssert.h"

namespace tolvane {

namespace {

std::unique_ptr<TDAColumn> NewUniLoaderColumn()
{
    return std::make_unique<TUniLoaderColumn>();
}

// The loader without a provider: it takes values and loads nothing.
std::unique_ptr<TDlLoader> NewDlLoader()
{
    return std::make_unique<TDlLoader>();
}

} // namespace

void TUniLoaderColumn::Assign(const TDAColumn &source)
{
    TDAColumn::Assign(source);
    // A source of another column class has no such three values to give, so the column then keeps
    // its own.
    if (const auto *column = dynamic_cast<const TUniLoaderColumn *>(&source)) {
        Size = column->Size;
        Precision = column->Precision;
        Scale = column->Scale;
    }
}

TUniLoader::TUniLoader()
    : FSpecificOptions(okLoader, [this]() -> TUniProvider & { return GetProvider(); })
{
    Init();
    FSpecificOptions.PendingApply = false; // a new provider loader takes every line as it is made
}

TUniConnection *TUniLoader::UniConnection() const
{
    return dynamic_cast<TUniConnection *>(Connection());
}

// Raises when there is no universal connection, which is why SetLoader and GetFieldTypeMapClass
// test UniConnection before they call it.
TUniProvider &TUniLoader::GetProvider() const
{
    TUniConnection *connection = UniConnection();
    if (!connection)
        throw Exception(QStringLiteral("Connection is not defined"));
    return connection->EnsureProvider();
}

TDlLoaderClass TUniLoader::GetLoaderClass()
{
    TUniConnection *connection = UniConnection();
    if (!connection)
        return &NewDlLoader;
    // The loader class is asked of the internal connection, so one is created here if the
    // component has none yet.
    if (!connection->GetIConnection())
        connection->CreateIConnection();
    return connection->GetIConnection()->GetLoaderClass();
}

void TUniLoader::SetLoader(std::unique_ptr<TDlLoader> loader)
{
    TDALoader::SetLoader(std::move(loader));
    if (UniConnection())
        GetProvider().SetObjectProps(Loader(), FSpecificOptions.Lines().Lines());
    FSpecificOptions.PendingApply = false;
}

void TUniLoader::BeginConnection()
{
    TDALoader::BeginConnection();
    // The lines are sent once: the flag is cleared after they are applied, and later calls skip
    // them until it is raised again.
    if (FSpecificOptions.PendingApply) {
        GetProvider().SetObjectProps(Loader(), FSpecificOptions.Lines().Lines());
        FSpecificOptions.PendingApply = false;
    }
}

TDAColumnClass TUniLoader::GetColumnClass() const
{
    return &NewUniLoaderColumn;
}

const TFieldTypeMap &TUniLoader::GetFieldTypeMapClass()
{
    if (!UniConnection())
        return TDAFieldTypeMap::Instance();
    return GetProvider().GetFieldTypeMapClass();
}

void TUniLoader::ReadColumn(TDAColumn &column, const TDlLoaderColumn &source)
{
    TDALoader::ReadColumn(column, source);
    // The downcast relies on the columns being made by NewUniLoaderColumn, the factory that
    // GetColumnClass hands out.
    auto &uniColumn = static_cast<TUniLoaderColumn &>(column);
    uniColumn.Size = source.Size;
    uniColumn.Precision = source.Precision;
    uniColumn.Scale = source.Scale;
}

void TUniLoader::WriteColumn(TDAColumn &column, TDlLoaderColumn &target)
{
    TDALoader::WriteColumn(column, target);
    const auto &uniColumn = static_cast<const TUniLoaderColumn &>(column);
    target.Size = uniColumn.Size;
    target.Precision = uniColumn.Precision;
    target.Scale = uniColumn.Scale;
}

void TUniLoader::AssignTo(TDALoader &dest) const
{
    TDALoader::AssignTo(dest);
    if (auto *uniLoader = dynamic_cast<TUniLoader *>(&dest))
        uniLoader->FSpecificOptions.Lines().Assign(FSpecificOptions.Lines());
}

} // namespace tolvane
