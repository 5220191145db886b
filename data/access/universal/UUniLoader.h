#pragma once
// The loader component over the universal connection: the provider loader, the field type map
// and the provider-specific options come from the connection's provider.
#include "data/access/components/UDALoader.h"
#include "data/access/universal/UOptionLines.h"

namespace tolvane {

class TUniConnection;
class TUniProvider;

// A column with its size, precision and scale.
class TUniLoaderColumn : public TDAColumn
{
public:
    int Size = 0;
    int Precision = 0;
    int Scale = 0;

    void Assign(const TDAColumn &source) override;
};

class TUniLoader : public TDALoader
{
public:
    TUniLoader();

    TSpecificOptionsList &SpecificOptions() { return FSpecificOptions.Lines(); }
    bool UseBlankValues() const { return Options().UseBlankValues(); }
    void SetUseBlankValues(bool value) { Options().SetUseBlankValues(value); }
    void AssignTo(TDALoader &dest) const override;

protected:
    TDlLoaderClass GetLoaderClass() override;
    void SetLoader(std::unique_ptr<TDlLoader> loader) override;
    void BeginConnection() override;
    TDAColumnClass GetColumnClass() const override;
    const TFieldTypeMap &GetFieldTypeMapClass() override;
    bool NeedRecreateColumns() const override { return true; }
    void ReadColumn(TDAColumn &column, const TDlLoaderColumn &source) override;
    void WriteColumn(TDAColumn &column, TDlLoaderColumn &target) override;

private:
    TUniConnection *UniConnection() const;
    TUniProvider &GetProvider() const;

    TSpecificOptionsHolder FSpecificOptions;
};

} // namespace tolvane
