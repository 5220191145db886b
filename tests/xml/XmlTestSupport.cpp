/*
 * Supplies bytes for the tests: Encode turns text into a named encoding through iconv,
 * ReadDataFile loads a whole file from the test data folder, and both return an empty array when
 * the converter or file cannot be opened.
 */
#include "XmlTestSupport.h"

#include <QFile>
#include <iconv.h>

namespace tolvane::test {

QByteArray Encode(const QString &text, const char *encoding)
{
    QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == iconv_t(-1))
        return {};
    QByteArray out(in.size() * 4 + 8, '\0');
    char *ip = in.data(), *op = out.data();
    size_t il = size_t(in.size()), ol = size_t(out.size());
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // iconv counts ol down as it writes, so what remains is the unused tail.
    out.resize(out.size() - qsizetype(ol));
    return out;
}

QByteArray ReadDataFile(const char *name)
{
    QFile file(QStringLiteral(XML_TEST_DATA_DIR "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tolvane::test
