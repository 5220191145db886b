#pragma once
// Points HOME and the XDG data and configuration folders at a temporary folder for its own
// lifetime, so that no test reads or writes the user's own files, and puts them back after.
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace tolvane::test {

class TPrivateHome
{
public:
    TPrivateHome()
    {
        for (const char *name : Variables)
            FSaved.append(qgetenv(name));
        qputenv("HOME", QFile::encodeName(FDir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("config"))));
    }
    ~TPrivateHome()
    {
        for (int i = 0; i < FSaved.size(); ++i)
            qputenv(Variables[i], FSaved[i]);
    }
    TPrivateHome(const TPrivateHome &) = delete;
    TPrivateHome &operator=(const TPrivateHome &) = delete;

    const QTemporaryDir &Dir() const { return FDir; }

private:
    static constexpr const char *Variables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    QTemporaryDir FDir;
    QList<QByteArray> FSaved;
};

} // namespace tolvane::test
