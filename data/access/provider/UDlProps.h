/*
 * Gives names to plain int codes that are passed, each with a Variant value, to methods such as
 * SetProp and GetProp of a record set. One number space serves all groups: common codes stay below
 * 1000, the CLI group starts at 1004 and the DB2 group at 2001. The compiler accepts two constants
 * of equal value, so a new code has to be checked against all three groups.
 */
#pragma once
// The property codes through which components and provider objects exchange settings as
// Variants. The numbers are fixed; never renumber them.

namespace tolvane {

// Common layer.
constexpr int prUsername = 1;
constexpr int prPassword = 2;
constexpr int prServer = 3;
constexpr int prConnectionTimeout = 4;
constexpr int prAutoCommit = 5;
constexpr int prParamCheck = 7;
constexpr int prRowsProcessed = 9;
constexpr int prUniDirectional = 10;
constexpr int prFetchRows = 11;
// The metadata reader sets this to true on its catalog record set.
constexpr int prFetchAll = 12;
constexpr int prLongStrings = 14;
// The metadata reader sets this to false, while a record set's FFlatBuffers starts as true.
constexpr int prFlatBuffers = 15;
constexpr int prConvertEOL = 16;
constexpr int prIndexFieldNames = 17;
constexpr int prCompressBlobMode = 18;
constexpr int prDisconnectedMode = 19;
constexpr int prDisableParamScan = 20;
constexpr int prQuoteNames = 21;
constexpr int prIsolationLevel = 22;
constexpr int prTransactionReadOnly = 23;
constexpr int prDatabase = 24;
constexpr int prPort = 25;
constexpr int prMaxStringSize = 26;
constexpr int prEnableBCD = 27;
constexpr int prEnableFMTBCD = 28;
constexpr int prOutParamsPending = 29;
constexpr int prReadOnly = 30;
constexpr int prIsStoredProc = 31;
constexpr int prCommandValue32 = 32;
constexpr int prLockFetchAll = 33;
constexpr int prDefaultSortType = 34;
constexpr int prLastInsertId = 35;
constexpr int prFieldsAsString = 36;
constexpr int prExtendedFieldsInfo = 37;
constexpr int prDefaultValues = 38;
constexpr int prFieldOrigins = 39;
constexpr int prIsParamsDescribed = 40;
constexpr int prRefreshOptions = 41;
// Lists the fields that the record set's encryptor handles; the encryptor object itself is given
// separately, through SetEncryptor.
constexpr int prEncryptedFields = 42;
constexpr int prReopenInProgress = 43;
// The numbers are not contiguous: 44 to 46 are absent before this one, as are 48 and 49 after it,
// so a code cannot serve as an index into a dense table.
constexpr int prConnectionOption47 = 47;
constexpr int prHttpEnabled = 50;
constexpr int prHttpUrl = 51;
constexpr int prHttpUsername = 52;
constexpr int prHttpPassword = 53;
constexpr int prHttpTrustServerCertificate = 54;
constexpr int prProxyHostname = 55;
constexpr int prProxyPort = 56;
constexpr int prProxyUsername = 57;
constexpr int prProxyPassword = 58;
constexpr int prProxySocksVersion = 59;
constexpr int prProxyResolveDNS = 60;
constexpr int prUseSSL = 61;
constexpr int prSSLCA = 62;
constexpr int prSSLCert = 63;
constexpr int prSSLKey = 64;
constexpr int prSSLCipher = 65;
constexpr int prSSLIgnoreServerCertificateValidity = 66;
constexpr int prSSLIgnoreServerCertificateConstraints = 67;
constexpr int prSSLTrustServerCertificate = 68;
constexpr int prSSLIgnoreServerCertificateInsecurity = 69;
// The common codes jump here from 69 to 81.
constexpr int prFullRefresh = 81;
constexpr int prSetFieldsReadOnly = 82;
constexpr int prKeyFields = 83;
constexpr int prUpdatingTable = 84;
constexpr int prKeySequence = 85;
constexpr int prPrefetchedFields = 86;
constexpr int prLiveBlock = 87;
constexpr int prBatchRowsProcessed = 88;
constexpr int prCommandTimeout = 89;
constexpr int prUseUnicode = 90;
constexpr int prInsertAllSetFields = 91;
constexpr int prNonBlocking = 92;
constexpr int prBatchIters = 93;
constexpr int prBatchOffset = 94;
constexpr int prUseBlankValues = 95;
// Highest of the common codes.
constexpr int prSequenceMode = 101;

// CLI provider.
constexpr int prDSNType = 1004;
// Codes from here on concern one provider.
constexpr int prDetectFieldsOnPrepare = 1005;
constexpr int prVarBinaryAsBlob = 1007;
constexpr int prLongVarBinaryAsBlob = 1008;
constexpr int prColumnWiseBinding = 1009;
constexpr int prDriverManager = 1010;
constexpr int prUnknownAsString = 1011;

// DB2 provider.
constexpr int prSchema = 2001;
constexpr int prFunctionPath = 2002;

} // namespace tolvane
