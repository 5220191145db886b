#pragma once
// Small helpers of the markup link label: string and rectangle routines held by classes that are
// never instantiated, and the owning list of the rectangles where text was drawn.
#include "ui/widgets/data/UVxLibException.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

namespace tolvane::LinkLabel {

class EGenericToolsError : public EVxLibException
{
public:
    using EVxLibException::EVxLibException;
};

// Holder of class-level routines only: creating one raises.
class TStaticObject
{
public:
    TStaticObject();
};

class TStringTools : public TStaticObject
{
public:
    // Both case-sensitive.
    static bool BeginsWith(const QString &text, const QString &prefix);
    static bool EndsWith(const QString &text, const QString &suffix);
    // Removes every carriage-return line-feed pair, also one that a removal brings together;
    // single CRs and LFs stay.
    static void RemoveCRLF(QString &text);
    // While oldText occurs (case-sensitive), replaces its first occurrence by newText; answers
    // whether anything was replaced. newText must not contain oldText, or this never ends.
    static bool Replace(const QString &oldText, const QString &newText, QString &text);
};

class TGraphicTools : public TStaticObject
{
public:
    // Edges included: rect.right() and rect.bottom() are inside.
    static bool IsPointInRect(const QRect &rect, const QPoint &point);
};

// A list that owns its items and frees them on Clear and when it goes.
template <class T> class TOwnerPointerList
{
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const T &Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Clear() { FItems.clear(); }

protected:
    void Add(const T &item) { FItems.push_back(item); }

private:
    std::vector<T> FItems;
};

class TRectList : public TOwnerPointerList<QRect>
{
public:
    void AddRect(const QRect &rect) { Add(rect); }
};

} // namespace tolvane::LinkLabel
