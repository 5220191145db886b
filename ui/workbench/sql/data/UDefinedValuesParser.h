#pragma once
// The substitution an SQL window applies before it runs a text: DEFINE lines give values to
// names, references made of "&&" and a name take those values, and each macro the script still
// holds is asked of the user. The DEFINE lines stay in the text that runs.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvane {

class TDefinedValuesParser
{
public:
    // Asks for a value with a caption and a prompt; false when the user cancelled.
    using TInputQuery =
        std::function<bool(const QString &caption, const QString &prompt, QString &value)>;

    // The script's text, not owned: substitution rewrites it in place.
    explicit TDefinedValuesParser(QString &scriptText);

    // Reads every DEFINE line of the text into the defined values, dropping the earlier ones.
    void CollectDefines();
    // Replaces each "&&" reference to a whole defined name by its value.
    void SubstituteReferences();
    // The value the user gives for a macro; an empty one when cancelled or nobody is asked.
    void AskValue(const QString &name, QString &value) const;

    // The entries "name=value" in the order read (an entry without "=" defines nothing).
    const QStringList &DefinedValues() const { return FDefinedValues; }
    // The value of the first entry of that name, compared without regard to case.
    bool FindValue(const QString &name, QString &value) const;

    // The window's input dialog; tests give their own.
    TInputQuery InputQuery;

private:
    // The length of the longest defined name the reference's characters hold whole; 0 for none.
    qsizetype DefinedNameLength(const QString &reference) const;

    QString &FScriptText;
    QStringList FDefinedValues;
    QRegularExpression FDefineExpr;
    QRegularExpression FReferenceExpr;
};

// A text split like a command line: blanks and control characters separate the tokens, a
// double quote opens and closes a part whose blanks belong to the token (the quotes are
// dropped), and a doubled double quote at the start of a token is skipped.
QStringList SplitCommandLineTokens(const QString &text);

} // namespace tolvane
