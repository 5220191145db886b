#pragma once
// Running a highlighter over text the way the editor does, and comparing long token streams
// with golden files (TOLVANE_UPDATE_GOLDEN=1 rewrites them instead).
#include "ui/editor/data/SxEditHighlighter.h"

#include "QStringPrinter.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace tolvane::test {

struct TToken
{
    QString Text;
    int Kind;

    friend bool operator==(const TToken &, const TToken &) = default;
    friend void PrintTo(const TToken &token, std::ostream *os)
    {
        *os << '{' << '"' << token.Text.toStdString() << "\", " << token.Kind << '}';
    }
};

// The tokens of one line (the end-of-line token is not read) scanned from the given range;
// range receives the range after it.
inline std::vector<TToken> LineTokens(TSxCustomHighlighter &highlighter, const QString &line,
                                      TSxRange &range)
{
    highlighter.RestoreRange(range);
    highlighter.SetLineText(line, 0);
    std::vector<TToken> tokens;
    for (int guard = 0; !highlighter.EndOfLine() && guard <= line.size() + 2; ++guard) {
        tokens.push_back({highlighter.TokenText(), highlighter.TokenKind()});
        highlighter.NextToken();
    }
    EXPECT_TRUE(highlighter.EndOfLine()) << "no end of line for: " << line.toStdString();
    range = highlighter.CurrentRange();
    return tokens;
}

// The tokens of a line scanned from the reset state.
inline std::vector<TToken> Tokens(TSxCustomHighlighter &highlighter, const QString &line)
{
    highlighter.ResetRangeState();
    TSxRange range = highlighter.CurrentRange();
    return LineTokens(highlighter, line, range);
}

// Every line of the text with its range before and after and one row per token: start, kind,
// attribute and text.
inline QByteArray TokenStream(TSxCustomHighlighter &highlighter, const QString &text)
{
    QString out;
    highlighter.ResetRangeState();
    TSxRange range = highlighter.CurrentRange();
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        out += QStringLiteral("line %1 range %2\n").arg(i + 1).arg(range);
        highlighter.RestoreRange(range);
        highlighter.SetLineText(line, i);
        while (!highlighter.EndOfLine()) {
            const TSxHighlighterAttributes *attribute = highlighter.TokenAttribute();
            out += QStringLiteral("  %1 %2 %3 [%4]\n")
                       .arg(highlighter.TokenStart(), 3)
                       .arg(highlighter.TokenKind(), 2)
                       .arg(attribute ? attribute->StorageName() : QStringLiteral("-"), -24)
                       .arg(highlighter.TokenText());
            highlighter.NextToken();
        }
        range = highlighter.CurrentRange();
    }
    out += QStringLiteral("end range %1\n").arg(range);
    return out.toUtf8();
}

inline QString GoldenPath(const QString &name)
{
    return QStringLiteral(TOLVANE_SOURCE_DIR "/tests/ui/editor/data/golden/") + name;
}

inline QString ReadGoldenText(const QString &name)
{
    QFile file(GoldenPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Compares with the golden file; TOLVANE_UPDATE_GOLDEN=1 rewrites it instead.
inline void ExpectGolden(const QByteArray &actual, const QString &name)
{
    QFile file(GoldenPath(name));
    if (qEnvironmentVariableIsSet("TOLVANE_UPDATE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(actual);
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(file.readAll())) << name.toStdString();
}

} // namespace tolvane::test
