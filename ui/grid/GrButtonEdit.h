#pragma once
// Edits with a small button at the right edge, the base of the drop-down editors, and the
// buttons themselves.
#include "ui/grid/GrEdit.h"

#include <QFlags>
#include <QWidget>

#include <functional>

namespace tolvane {

class TGrCustomButtonEdit;

enum TGrEditOption { epDisablePaste = 1, epDisableTyping = 2 };
Q_DECLARE_FLAGS(TGrEditOptions, TGrEditOption)

// A button inside an edit: pressed while the left button is down on it, hot under the mouse.
class TGrSmallButton : public QWidget
{
public:
    TGrSmallButton(TGrCustomButtonEdit &edit, int width);

    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    bool Pressed() const { return FPressed; }
    void SetPressed(bool value);
    bool Hot() const { return FHot; }
    void SetHot(bool value);
    TGrCustomButtonEdit &Edit() const { return FEdit; }

    std::function<void()> OnDown;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TGrCustomButtonEdit &FEdit;
    QString FCaption;
    bool FPressed = false;
    bool FHot = false;
};

// A push button with an optional glyph and caption.
class TGrExecuteButton : public TGrSmallButton
{
public:
    explicit TGrExecuteButton(TGrCustomButtonEdit &edit);
    QImage Glyph;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The arrow button that opens a drop-down.
class TDropDownButton : public TGrSmallButton
{
public:
    explicit TDropDownButton(TGrCustomButtonEdit &edit);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TGrCustomButtonEdit : public TGrEdit
{
public:
    explicit TGrCustomButtonEdit(QWidget *parent = nullptr);

    TGrEditOptions Options() const { return FOptions; }
    void SetOptions(TGrEditOptions value) { FOptions = value; }
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool value);
    TGrSmallButton &Button() const { return *FButton; }

    void EditStarting() override;
    // Places the button at the right edge over the full height.
    virtual void PositionButton();
    virtual void SetEditText(const QString &text);

    std::function<void(TGrCustomButtonEdit &)> OnButtonClick;
    std::function<void(TGrCustomButtonEdit &)> OnButtonDown;

protected:
    // The button is made by the constructor of the class that fixes its kind.
    void SetButton(TGrSmallButton *button);
    virtual void ButtonDown();
    virtual void ButtonClick();
    void AdjustMargins(int &left, int &right) const override;

    // Whether the options swallow the key: with typing disabled every typing key, with paste
    // disabled the paste key.
    bool RefusesKey(const QKeyEvent &event) const;
    // Whether the key carries a character to insert: text that is not a control character.
    static bool TypesCharacters(const QKeyEvent &event);

    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Whether the options keep the event's text out: drops, middle-click pastes and input
    // method text.
    bool RefusesInput(const QEvent &event) const;
    // Whether the key would change the text: a character, a deleting key, or a key of cut,
    // paste, undo or redo.
    static bool IsTypingKey(const QKeyEvent &event);
    TGrEditOptions FOptions;
    bool FShowButton = true;
    TGrSmallButton *FButton = nullptr;
};

// A button edit with a push button of a given caption, glyph and width.
class TGrButtonEdit : public TGrCustomButtonEdit
{
public:
    explicit TGrButtonEdit(QWidget *parent = nullptr);

    const QString &ButtonCaption() const { return ExecuteButton().Caption(); }
    void SetButtonCaption(const QString &value);
    const QImage &ButtonGlyph() const { return FButtonGlyph; }
    void SetButtonGlyph(const QImage &value);
    int ButtonWidth() const { return Button().width(); }
    void SetButtonWidth(int value);
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TGrExecuteButton &ExecuteButton() const;
    void RefreshGlyph();

    QImage FButtonGlyph;
    TColor FTransparentColor = clNone;
};

} // namespace tolvane

Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TGrEditOptions)
