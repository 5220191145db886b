#pragma once
#include <QString>
// The small value types of the dataset framework, apart from the classes so that the record
// store can name update kinds and statuses without the whole framework.
#include <QByteArray>
#include <cstdint>

namespace tolvane {

enum TDataSetState : std::uint8_t {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

enum TDataEvent : std::uint8_t {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
    deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange
};

enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

// Resync modes, a bit set.
constexpr int rmExact = 1;
constexpr int rmCenter = 2;

// Locate options, a bit set.
using TLocateOptions = int;
constexpr TLocateOptions loCaseInsensitive = 1;
constexpr TLocateOptions loPartialKey = 2;

// Filter options, a bit set.
constexpr int foCaseInsensitive = 1;
constexpr int foNoPartialCompare = 2;

enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
// Whether the server fills a field's value: an auto-incremented column, or one with a default.
enum TAutoRefreshFlag : std::uint8_t { arNone, arAutoInc, arDefault };

// Field definition attributes, a bit set.
using TFieldAttribute = int;
constexpr TFieldAttribute faHiddenCol = 1;
constexpr TFieldAttribute faReadonly = 2;
constexpr TFieldAttribute faRequired = 4;
constexpr TFieldAttribute faLink = 8;
constexpr TFieldAttribute faUnNamed = 16;
constexpr TFieldAttribute faFixed = 32;

// Cached updates: the status of a record, the kind of an update and what became of it.
enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind : int { ukModify, ukInsert, ukDelete };

// How a dataset provider writes a field back; a set of bits.
enum TProviderFlag : std::uint8_t { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = std::uint8_t;

// An index over ';'-separated fields, of which DescFields are sorted descending.
struct TIndexDef
{
    QString Fields;
    QString DescFields;
};
enum TUpdateAction : int { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

// How a stream over a large value of a field is opened; writing empties the value first.
enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

enum TParamType : std::uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A bookmark is the dataset's opaque key of a record; empty means none.
using TBookmark = QByteArray;

} // namespace tolvane
