#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class TSqlMessageForm;
}

namespace tolvane {

// "Sql Message": a result line and the SQL it concerns.
class TSqlMessageForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSqlMessageForm(QWidget *parent = nullptr);
    ~TSqlMessageForm() override;

    void SetSql(const QString &sql);
    // Red for an error, black otherwise.
    void SetMessage(const QString &text, bool isError);
    QString Message() const;
    QString Sql() const;

private:
    std::unique_ptr<Ui::TSqlMessageForm> FUi;
    QWidget *FSql = nullptr;
};

} // namespace tolvane
