#include "ui/scheduler/UDateTimeTyping.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

namespace tolvane {

namespace {

class TDateTimeSectionTyping : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QDateTimeEdit *>(watched);
        if (FRetyping || !box || event->type() != QEvent::KeyPress)
            return false;
        const auto &key = static_cast<const QKeyEvent &>(*event);
        const QLineEdit *text = box->findChild<QLineEdit *>();
        if (key.text().size() != 1 || !key.text().front().isDigit() || !text || text->hasSelectedText())
            return false;
        // The box's own handling first: a digit it takes (the second of an hour) stays as typed.
        const QString before = box->text();
        Retype(*box, key);
        if (box->text() == before) {
            box->setSelectedSection(box->currentSection());
            Retype(*box, key);
        }
        return true;
    }

private:
    void Retype(QDateTimeEdit &box, const QKeyEvent &key)
    {
        const std::unique_ptr<QEvent> copy(key.clone());
        FRetyping = true;
        QCoreApplication::sendEvent(&box, copy.get());
        FRetyping = false;
    }

    bool FRetyping = false;
};

} // namespace

void TypeOverDateTimeSections(QWidget &form)
{
    auto *typing = new TDateTimeSectionTyping(&form);
    for (QDateTimeEdit *box : form.findChildren<QDateTimeEdit *>())
        box->installEventFilter(typing);
}

} // namespace tolvane
