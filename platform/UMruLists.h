#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace tolvane {

// The system's recent-item lists: a most-recently-used list of texts or binary items kept in
// the settings store under a key, most recent first, each item once. The values of the key are
// "Item1", "Item2", ..., texts as strings and binary items as strings of hexadecimal digits.
// A list reads the store afresh at every call, so two processes see each other's additions;
// with MruDelayedWrite it reads the store once when created and writes it when freed.
// The functions raise nothing: a failure answers as the descriptions say.

// Roots of a settings path. The store is the user's own: the current user's root is the
// store's root, the other roots that hold keys are top keys of the store named after them.
enum TRegRootKey : uint32_t {
    HKeyClassesRoot = 0x80000000,
    HKeyCurrentUser = 0x80000001,
    HKeyLocalMachine = 0x80000002,
    HKeyUsers = 0x80000003,
    HKeyCurrentConfig = 0x80000005,
};

// Flags of a list.
constexpr uint32_t MruBinary = 1;       // the items are binary data, not texts
constexpr uint32_t MruDelayedWrite = 2; // written to the store only when the list is freed

struct TMruListInfo
{
    int MaxItems = 10;
    uint32_t Flags = 0;
    uint32_t RootKey = HKeyCurrentUser; // a TRegRootKey; any other value fails the creation
    QString SubKey;
};

struct TMruList;

// The list, or null when the root is unknown, the sub-key empty or the store cannot hold the
// key. MaxItems is clamped to 0..MruMaxItems.
constexpr int MruMaxItems = 29;
TMruList *CreateMruList(const TMruListInfo &info);
// Releases the list; a delayed list is written first (a failure is logged, not raised).
void FreeMruList(TMruList *list);

// Put the item at the top, removing an equal one (texts compared with regard to case, as file
// names are) and those beyond the maximum. Answer 0, or -1 when the list holds the other kind of
// item or the store cannot be read or written.
int AddMruString(TMruList *list, const QString &value);
int AddMruData(TMruList *list, const QByteArray &data);

// Copy the item at the position into the buffer: at most size characters (for texts, ending
// with a 0 when it fits; the 8-bit form in the locale's encoding) or bytes. Answer the item's
// full length without terminator, or -1 when the position holds no item of that kind.
int EnumMruString(TMruList *list, int position, char16_t *buffer, int size);
int EnumMruStringLocal8Bit(TMruList *list, int position, char *buffer, int size);
int EnumMruData(TMruList *list, int position, void *buffer, int size);

// The position of an equal item, or -1.
int FindMruString(TMruList *list, const QString &value);
int FindMruData(TMruList *list, const QByteArray &data);

// Removes the item at the position, moving the later ones up; false when there is none.
bool DelMruItem(TMruList *list, int position);

struct TMruListFree
{
    void operator()(TMruList *list) const { FreeMruList(list); }
};
using TMruListPtr = std::unique_ptr<TMruList, TMruListFree>;

} // namespace tolvane
