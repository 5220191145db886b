#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A temporary folder for the files a test writes.
class TTempFolderTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString TempPath(const QString &name) const { return FDir.filePath(name); }
    QString WriteFile(const QString &name, const QByteArray &content) const
    {
        const QString path = TempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
        return path;
    }

    QTemporaryDir FDir;
};

// n lines "line 1" .. "line n", each ended by the given break.
inline QByteArray NumberedLines(int count, const QByteArray &lineBreak = "\r\n")
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "line " + QByteArray::number(i) + lineBreak;
    return text;
}
