#pragma once
// The published constant tables of Blowfish and CAST-128.
#include <QtGlobal>

namespace tolvane::dlcrypto {

extern const quint32 BlowfishInitP[18];
extern const quint32 BlowfishInitS[1024];
extern const quint32 CastS[8][256];

} // namespace tolvane::dlcrypto
