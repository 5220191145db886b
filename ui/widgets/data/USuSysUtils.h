#pragma once
#include "ui/widgets/data/USuBase.h"

#include <QChar>
#include <QString>

#include <cstdint>

namespace tolvane {

// OpenSharedMemory's answer when the block was already there.
constexpr uint32_t SuErrorAlreadyExists = 183;

enum TSuSharedMemAccess { smaRead, smaWrite, smaCopy, smaAllAccess };

// Named blocks of zeroed memory shared by every part of the process that opens them by name
// (names compare without regard to case). A name opened again gets the same block and the
// answer SuErrorAlreadyExists, else 0; a new name with size 0 raises ESharedMemError "The MMF
// named "<name>" cannot be created empty". Each open is matched by one close.
uint32_t OpenSharedMemory(void *&address, const QString &name, uint32_t size,
                          TSuSharedMemAccess access);
// Drops one reference of the block at the address and frees it with the last one; sets the
// variable to null. False when the address is not of a shared block.
bool CloseSharedMemory(void *&address);

// The process's number format settings (see TFormatSettings).
int SuCurrencyDecimals();
QString SuCurrencyString();
int SuCurrencyFormat();
QChar SuDecimalSeparator();
int SuNegCurrFormat();
QChar SuThousandSeparator();
int SuTwoDigitYearCenturyWindow();

// Closes a library opened with dlopen when the handle is set, and clears the handle.
void FreeLibraryHandle(void *&handle);

} // namespace tolvane
