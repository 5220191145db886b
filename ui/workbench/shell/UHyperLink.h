#pragma once
// A label that opens links: it looks like a link, takes the keyboard focus, and reports a click
// or Space/Enter through OnClick; what the click opens is its owner's business.
#include <QLabel>

namespace tolvane {

class THyperLink : public QLabel
{
    Q_OBJECT

public:
    explicit THyperLink(QWidget *parent = nullptr);

    // Opens the text through the desktop; what cannot be opened is reported in a message box.
    static void OpenUrl(const QString &text);

signals:
    void OnClick();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tolvane
