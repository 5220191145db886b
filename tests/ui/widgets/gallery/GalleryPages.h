#pragma once
// The pages of the widget gallery: one page per control family, each control in its typical
// states beside a label naming the state. The gallery program and its smoke test build the same
// pages, so a page that no longer builds fails the test.
//
// To add a family: write `TGalleryPage *Build<Family>Page()` in GalleryPages.cpp (make the page,
// add one row per state with AddState, mark the control to focus with SetFocused and hovered
// ones with SetHot) and add
// {"<Family>", Build<Family>Page} to the list in GalleryPages(). The name is the tab title and
// the screenshot's file name, so keep it one word.
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QGridLayout;

namespace tolvane::gallery {

// A page: a column of state names and a column of controls, under optional section headings.
class TGalleryPage : public QWidget
{
public:
    TGalleryPage();

    void AddSection(const QString &title);
    // Adds a row: the control labelled with its state (the label also names it for
    // accessibility when the control has no name of its own); answers the control.
    template<class W>
    W *AddState(const QString &state, W *control)
    {
        AddRow(state, control);
        return control;
    }
    // The control that takes the focus when the page is shown, to show the focused state.
    void SetFocused(QWidget *control) { FFocused = control; }
    QWidget *Focused() const { return FFocused; }
    // A control shown hovered at the point (in its coordinates) when the page is shown.
    void SetHot(QWidget *control, QPoint at) { FHot.push_back({control, at}); }
    // Once the page is on screen: focuses the focused control and hovers the hot ones, as the
    // mouse would (an enter and a move at the point).
    void ShowStates();

private:
    void AddRow(const QString &state, QWidget *control);

    QGridLayout *FGrid;
    QString FSection;
    QWidget *FFocused = nullptr;
    std::vector<std::pair<QWidget *, QPoint>> FHot;
};

struct TGalleryEntry
{
    QString Name;
    TGalleryPage *(*Build)();
};

// Every family's page, in tab order.
const std::vector<TGalleryEntry> &GalleryPages();

} // namespace tolvane::gallery
