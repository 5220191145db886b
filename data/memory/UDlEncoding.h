#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <vector>

namespace tolvane {

// Text encodings between strings and byte arrays. ANSI strings are QByteArrays holding text in
// the system's ANSI code page, which on this system is UTF-8.
class Encoding
{
public:
    virtual ~Encoding() = default;

    virtual QByteArray GetBytes(const QByteArray &ansi) const = 0;
    // Characters from a 1-based index written into bytes at an offset; answers the bytes written.
    virtual qsizetype GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count,
                               QByteArray &bytes, qsizetype byteIndex) const = 0;
    virtual QByteArray GetBytes(const QString &text) const = 0;
    virtual qsizetype GetBytes(const QString &text, qsizetype index, qsizetype count,
                               QByteArray &bytes, qsizetype byteIndex) const = 0;
    virtual QByteArray GetAnsiString(const QByteArray &bytes) const;
    virtual QByteArray GetAnsiString(const QByteArray &bytes, qsizetype index,
                                     qsizetype count) const = 0;
    virtual QString GetWideString(const QByteArray &bytes) const;
    virtual QString GetWideString(const QByteArray &bytes, qsizetype index,
                                  qsizetype count) const = 0;
    virtual qsizetype GetMaxByteCount(qsizetype charCount) const = 0;
    virtual qsizetype GetMaxCharCount(qsizetype byteCount) const = 0;

    QString GetString(const QByteArray &bytes) const { return GetWideString(bytes); }
    QString GetStringRange(const QByteArray &bytes, qsizetype index, qsizetype count) const
    {
        return GetWideString(bytes, index, count);
    }

    // The process-wide encodings.
    static const Encoding &Default();
    static const Encoding &Ansi() { return Default(); }
    static const Encoding &Unicode();
    static const Encoding &BigEndianUnicode();
    static const Encoding &UTF8();
};

class ANSIEncoding : public Encoding
{
public:
    using Encoding::GetAnsiString;
    using Encoding::GetWideString;
    QByteArray GetBytes(const QByteArray &ansi) const override;
    qsizetype GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetBytes(const QString &text) const override;
    qsizetype GetBytes(const QString &text, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetAnsiString(const QByteArray &bytes, qsizetype index,
                             qsizetype count) const override;
    QString GetWideString(const QByteArray &bytes, qsizetype index,
                          qsizetype count) const override;
    // The ANSI code page is UTF-8 here: a character may need three bytes.
    qsizetype GetMaxByteCount(qsizetype n) const override { return 3 * n; }
    qsizetype GetMaxCharCount(qsizetype n) const override { return n; }
};

class UnicodeEncoding : public Encoding
{
public:
    using Encoding::GetAnsiString;
    using Encoding::GetWideString;
    QByteArray GetBytes(const QByteArray &ansi) const override;
    qsizetype GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetBytes(const QString &text) const override;
    qsizetype GetBytes(const QString &text, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetAnsiString(const QByteArray &bytes, qsizetype index,
                             qsizetype count) const override;
    QString GetWideString(const QByteArray &bytes, qsizetype index,
                          qsizetype count) const override;
    qsizetype GetMaxByteCount(qsizetype n) const override { return 2 * n; }
    qsizetype GetMaxCharCount(qsizetype n) const override { return n / 2; }

protected:
    virtual bool BigEndian() const { return false; }
};

// UTF-16BE. Every unit is decoded; a NUL character is a character like any other.
class BigEndianUnicodeEncoding : public UnicodeEncoding
{
protected:
    bool BigEndian() const override { return true; }
};

class UTF8Encoding : public Encoding
{
public:
    using Encoding::GetAnsiString;
    using Encoding::GetWideString;
    QByteArray GetBytes(const QByteArray &ansi) const override;
    qsizetype GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetBytes(const QString &text) const override;
    qsizetype GetBytes(const QString &text, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetAnsiString(const QByteArray &bytes, qsizetype index,
                             qsizetype count) const override;
    QString GetWideString(const QByteArray &bytes, qsizetype index,
                          qsizetype count) const override;
    qsizetype GetMaxByteCount(qsizetype n) const override { return 3 * n; }
    qsizetype GetMaxCharCount(qsizetype n) const override { return n; }
};

// Text in a numbered code page (1252, 866, 932 ...), converted by the system's converters. A
// text that the code page cannot hold, or bytes that are not text of it, raise the system's
// error rather than being replaced.
class CodePageEncoding : public Encoding
{
public:
    explicit CodePageEncoding(int codePage) : FCodePage(codePage) {}
    int CodePage() const { return FCodePage; }

    // The shared encoding of a code page, made on first use and kept until the data layer is
    // finalised; any thread may ask.
    static const CodePageEncoding &Get(int codePage);
    // Frees the shared encodings (the data layer's finalisation).
    static void ClearCache();

    using Encoding::GetAnsiString;
    using Encoding::GetWideString;
    QByteArray GetBytes(const QByteArray &ansi) const override;
    qsizetype GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetBytes(const QString &text) const override;
    qsizetype GetBytes(const QString &text, qsizetype index, qsizetype count, QByteArray &bytes,
                       qsizetype byteIndex) const override;
    QByteArray GetAnsiString(const QByteArray &bytes, qsizetype index,
                             qsizetype count) const override;
    QString GetWideString(const QByteArray &bytes, qsizetype index,
                          qsizetype count) const override;
    qsizetype GetMaxByteCount(qsizetype n) const override { return n; }
    qsizetype GetMaxCharCount(qsizetype n) const override { return n; }

private:
    QByteArray ConverterName() const;
    int FCodePage;
};

// A growable UTF-16 buffer that grows by half its capacity plus what is needed.
class WideStringBuilder
{
public:
    explicit WideStringBuilder(qsizetype capacity);
    WideStringBuilder(const QString &text, qsizetype capacity);

    void Append(const QString &text);
    void Append(const QChar *text, qsizetype count);
    void AppendChar(QChar c);
    void SetLength(qsizetype n);
    void Insert(qsizetype index, const QString &text);
    void Replace(const QString &oldText, const QString &newText);
    QString ToString() const { return QString(FBuffer.data(), FLength); }
    qsizetype Length() const { return FLength; }
    qsizetype Capacity() const { return qsizetype(FBuffer.size()); }

private:
    void Grow(qsizetype capacity) { FBuffer.resize(size_t(capacity)); }
    std::vector<QChar> FBuffer;
    qsizetype FLength = 0;
};

// Raw memory as the CLI layer hands it to the driver.
namespace Marshal {
void *AllocHGlobal(qsizetype size);
void *ReAllocHGlobal(void *block, qsizetype size);
void FreeHGlobal(void *block);
inline void *AddressOf(void *block) { return block; }
inline quint8 ReadByte(const void *address, qsizetype offset)
{
    return static_cast<const quint8 *>(address)[offset];
}
void Copy(const void *address, QByteArray &bytes, qsizetype startIndex, qsizetype count);
void Copy(const void *address, qsizetype offset, void *destination, qsizetype count);
} // namespace Marshal

namespace Buffer {
void BlockCopy(const void *source, qsizetype sourceOffset, void *destination,
               qsizetype destinationOffset, qsizetype count);
inline void SetByte(QByteArray &bytes, qsizetype index, quint8 value) { bytes[index] = char(value); }
} // namespace Buffer

} // namespace tolvane
