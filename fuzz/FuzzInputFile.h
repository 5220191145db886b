#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace tolvane::fuzz {

// Writes a fuzz input to a file of the given name in a private folder that lives as long as the
// process, for entry points that read files. Returns an empty name when the file cannot be
// written.
inline QString WriteInputFile(const uint8_t *data, size_t size, const QString &name)
{
    static QTemporaryDir folder;
    const QString fileName = folder.filePath(name);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return fileName;
}

} // namespace tolvane::fuzz
