#include "ui/scheduler/UDateTimeTyping.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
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
        if (key.text().size() != 1 || !key.text().front().isDigit() || !text)
            return false;
        if (MonthShownByName(*box)) {
            TypeMonthDigit(*box, key.text().front().digitValue());
            return true;
        }
        FFirstMonthDigit = -1;
        if (text->hasSelectedText())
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
    static bool MonthShownByName(const QDateTimeEdit &box)
    {
        bool numeric = false;
        box.sectionText(QDateTimeEdit::MonthSection).toInt(&numeric);
        return box.currentSection() == QDateTimeEdit::MonthSection && !numeric;
    }

    // A month shown by name takes no digits of its own: one or two digits pick it as they would
    // a numeric month ("3", "03", "12"), and the next section follows, so that a whole date can
    // be typed in one go.
    void TypeMonthDigit(QDateTimeEdit &box, int digit)
    {
        const int pair = FFirstMonthDigit >= 0 ? FFirstMonthDigit * 10 + digit : -1;
        FFirstMonthDigit = -1;
        int month = pair;
        if (pair < 1 || pair > 12) {
            if (digit <= 1) {
                // "0" or "1" may begin a two-digit month: wait for the next digit.
                FFirstMonthDigit = digit;
                if (digit == 1)
                    SetMonth(box, 1);
                return;
            }
            month = digit;
        }
        SetMonth(box, month);
        if (box.currentSectionIndex() + 1 < box.sectionCount())
            box.setCurrentSectionIndex(box.currentSectionIndex() + 1);
    }

    static void SetMonth(QDateTimeEdit &box, int month)
    {
        const QDate date = box.date();
        const int day = std::min(date.day(), QDate(date.year(), month, 1).daysInMonth());
        const int section = box.currentSectionIndex();
        box.setDate(QDate(date.year(), month, day));
        box.setCurrentSectionIndex(section);
    }

    void Retype(QDateTimeEdit &box, const QKeyEvent &key)
    {
        const std::unique_ptr<QEvent> copy(key.clone());
        FRetyping = true;
        QCoreApplication::sendEvent(&box, copy.get());
        FRetyping = false;
    }

    bool FRetyping = false;
    // The first digit of a month shown by name while a second may follow, else -1.
    int FFirstMonthDigit = -1;
};

} // namespace

void TypeOverDateTimeSections(QWidget &form)
{
    auto *typing = new TDateTimeSectionTyping(&form);
    for (QDateTimeEdit *box : form.findChildren<QDateTimeEdit *>())
        box->installEventFilter(typing);
}

} // namespace tolvane
