#pragma once
// The option objects of the universal query: its provider's option lines, its options, its
// encryption settings and the universal encryptor.
#include "data/access/components/UDADataSetOptions.h"
#include "data/access/universal/UOptionLines.h"
#include "data/memory/crypto/UDlEncryption.h"

namespace tolvane {

class TDataSet;

// The option lines of a universal query, which change only while it is closed.
class TUniDataSetSpecificOptions : public TSpecificOptionsHolder
{
public:
    TUniDataSetSpecificOptions(const TDataSet &dataSet,
                               TSpecificOptionsList::TProviderGetter providerGetter);

protected:
    // "Cannot perform this operation on an open dataset"
    void ValuesChanging() override;

private:
    const TDataSet &FDataSet;
};

class TUniDataSetOptions : public TDADataSetOptions
{
public:
    using TDADataSetOptions::TDADataSetOptions;
};

class TUniEncryptor : public TDlEncryptor
{
};

// The query's encryption settings; its encryptor is meant to be a TUniEncryptor, though the
// settings take any encryptor, as the connection's EncryptTable hands one in.
class TUniEncryption : public TDAEncryption
{
public:
    using TDAEncryption::TDAEncryption;
};

} // namespace tolvane
