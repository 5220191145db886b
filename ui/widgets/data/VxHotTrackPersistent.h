#pragma once
// How a control looks while the mouse is over it: whether the hot-track background is painted,
// its colour, and a frame in place of the fill; and the interface of controls that hot-track.
#include "ui/base/data/UColors.h"
#include "ui/widgets/data/UVxPersistentProperty.h"

#include <QFont>

#include <cstdint>

namespace tolvane {

class TVxHotTrackOptions : public TVxPersistentProperty
{
public:
    static constexpr TColor DefaultColor = 0x00D2BDB6;
    static constexpr TColor DefaultFrameColor = 0x006A240A;

    using TVxPersistentProperty::TVxPersistentProperty;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool FrameVisible() const { return FFrameVisible; }
    void SetFrameVisible(bool value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value);

    // Takes every option of the source as one change.
    void Assign(const TVxHotTrackOptions &source);

private:
    template<class T>
    void Store(T &field, T value, const char *propName);

    bool FEnabled = false;
    bool FFrameVisible = false;
    TColor FColor = DefaultColor;
    TColor FFrameColor = DefaultFrameColor;
};

// A set of track-font options: bit n for the option of ordinal n (the same alias as the
// graphic routines declare).
using TVxTrackFontOptions = uint8_t;

// A control that paints itself differently while the mouse is over it.
class IVxHotTrack
{
public:
    static constexpr const char *IID = "{8F1B40FB-D8E3-46FE-A7A3-21CE4B199A8F}";
    virtual ~IVxHotTrack() = default;

    virtual bool HotTrack() const = 0;
    virtual void SetHotTrack(bool value) = 0;
    // The hot-track font and its colour (the font's text colour, kept beside the QFont).
    virtual QFont HotTrackFont() const = 0;
    virtual TColor HotTrackFontColor() const = 0;
    virtual void SetHotTrackFont(const QFont &value, TColor color) = 0;
    virtual TVxTrackFontOptions HotTrackFontOptions() const = 0;
    virtual void SetHotTrackFontOptions(TVxTrackFontOptions value) = 0;
    virtual TVxHotTrackOptions &HotTrackOptions() = 0;
    virtual void SetHotTrackOptions(const TVxHotTrackOptions *value) = 0;
    // Copies the hot-track settings of the other control.
    virtual void Assign(IVxHotTrack &source) = 0;
};

} // namespace tolvane
