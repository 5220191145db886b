#pragma once
// The option objects of the universal query: its options, its encryption settings and the
// universal encryptor.
#include "data/access/UDADataSetOptions.h"
#include "data/memory/crypto/UDlEncryption.h"

namespace tolvane {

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
