#pragma once
#include <QLabel>

namespace tolvane {

// A label that opens its target in the desktop's browser when clicked (or, with the focus on
// it, when Space or Enter is pressed): blue and underlined with a hand cursor, purple once
// visited. Every click is reported through OnClick, also without a target.
class THyperLink : public QLabel
{
    Q_OBJECT

public:
    explicit THyperLink(QWidget *parent = nullptr);

    const QString &Url() const { return FUrl; }
    // The caption and the target together, as the link shows what it opens.
    void SetLink(const QString &url);
    // Opens the target through the opener; when nothing could open it, says so in a message
    // box and answers false.
    static bool OpenUrl(const QString &target);
    // The message of the desktop's failure to open a target.
    static QString OpenFailedMessage();

signals:
    void OnClick();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Click();
    void SetColour(const QColor &colour);

    QString FUrl;
};

} // namespace tolvane
