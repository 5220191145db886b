#pragma once
#include "ssh/ShSSHUtil.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The SSH library's own small runtime: text encodings, string builders, byte copies, a growable
// memory stream and a manual-reset wait handle. 8-bit ("ANSI") text is a QByteArray in the
// system code page, which is UTF-8 here; wide text is a QString.

namespace tolvane {

// The runtime shares class names with the data layer's own runtime; its own namespace keeps
// the two apart in a program that links both.
inline namespace ssh_runtime {

// Turns text into bytes and back. The base class is the system code page: its 8-bit text
// passes through as it is, wide text is narrowed to UTF-8 first. Ranges outside the arrays
// raise EShError "Invalid input arguments".
class Encoding
{
public:
    virtual ~Encoding() = default;

    virtual TBytes GetBytes(const QByteArray &text) const;
    virtual int GetBytes(const QByteArray &text, int charIndex, int charCount, TBytes &bytes,
                         int byteIndex) const;
    virtual TBytes GetBytes(const QString &text) const;
    virtual int GetBytes(const QString &text, int charIndex, int charCount, TBytes &bytes,
                         int byteIndex) const;
    virtual QByteArray GetAnsiString(const TBytes &bytes) const;
    virtual QByteArray GetAnsiStringRange(const TBytes &bytes, int index, int count) const;
    virtual QString GetString(const TBytes &bytes) const;
    virtual QString GetStringRange(const TBytes &bytes, int index, int count) const;
    virtual int GetMaxByteCount(int charCount) const;

    // The process-wide instances; the SSH wire format writes 8-bit strings with Default and
    // wide strings with UTF8.
    static const Encoding &Default();
    static const Encoding &Unicode();
    static const Encoding &UTF8();
};

// UTF-16LE, two bytes per code unit.
class UnicodeEncoding : public Encoding
{
public:
    TBytes GetBytes(const QByteArray &text) const override;
    int GetBytes(const QByteArray &text, int charIndex, int charCount, TBytes &bytes,
                 int byteIndex) const override;
    TBytes GetBytes(const QString &text) const override;
    int GetBytes(const QString &text, int charIndex, int charCount, TBytes &bytes,
                 int byteIndex) const override;
    QByteArray GetAnsiString(const TBytes &bytes) const override;
    QByteArray GetAnsiStringRange(const TBytes &bytes, int index, int count) const override;
    QString GetString(const TBytes &bytes) const override;
    QString GetStringRange(const TBytes &bytes, int index, int count) const override;
    int GetMaxByteCount(int charCount) const override;
};

// UTF-8. The two ranged GetBytes forms are not offered: they raise EShError "not implemented".
class UTF8Encoding : public Encoding
{
public:
    TBytes GetBytes(const QByteArray &text) const override;
    int GetBytes(const QByteArray &text, int charIndex, int charCount, TBytes &bytes,
                 int byteIndex) const override;
    TBytes GetBytes(const QString &text) const override;
    int GetBytes(const QString &text, int charIndex, int charCount, TBytes &bytes,
                 int byteIndex) const override;
    QByteArray GetAnsiString(const TBytes &bytes) const override;
    QByteArray GetAnsiStringRange(const TBytes &bytes, int index, int count) const override;
    QString GetString(const TBytes &bytes) const override;
    QString GetStringRange(const TBytes &bytes, int index, int count) const override;
    int GetMaxByteCount(int charCount) const override;
};

// A Windows code page number (1252, 1201, 65001, ...) converted through iconv. A code page the
// system cannot convert, or text it cannot represent, raises EShError with the system's reason.
class CodePageEncoding : public Encoding
{
public:
    explicit CodePageEncoding(int codePage) : FCodePage(codePage) {}
    int CodePage() const { return FCodePage; }

    TBytes GetBytes(const QByteArray &text) const override;
    int GetBytes(const QByteArray &text, int charIndex, int charCount, TBytes &bytes,
                 int byteIndex) const override;
    TBytes GetBytes(const QString &text) const override;
    int GetBytes(const QString &text, int charIndex, int charCount, TBytes &bytes,
                 int byteIndex) const override;
    QByteArray GetAnsiString(const TBytes &bytes) const override;
    QByteArray GetAnsiStringRange(const TBytes &bytes, int index, int count) const override;
    QString GetString(const TBytes &bytes) const override;
    QString GetStringRange(const TBytes &bytes, int index, int count) const override;
    int GetMaxByteCount(int charCount) const override;

private:
    QByteArray Convert(const QByteArray &input, const char *from, const char *to) const;
    QByteArray IconvName() const;

    std::int32_t FCodePage;
};

// Appends text into a character array that grows by half its size when full.
class AnsiStringBuilder
{
public:
    explicit AnsiStringBuilder(int capacity = 16);
    void Append(const QByteArray &text);
    void AppendChar(char c);
    QByteArray ToString() const;
    int Length() const { return FLength; }
    int Capacity() const { return static_cast<int>(FData.size()); }

private:
    QByteArray FData;
    std::int32_t FLength = 0;
};

class WideStringBuilder
{
public:
    explicit WideStringBuilder(int capacity = 16);
    void Append(const QString &text);
    QString ToString() const;
    int Length() const { return FLength; }
    int Capacity() const { return static_cast<int>(FData.size()); }

private:
    QString FData;
    std::int32_t FLength = 0;
};

// Byte copies between arrays and blocks. Offsets and counts are in bytes; a range outside an
// array raises EShError "Invalid input arguments".
class Buffer
{
public:
    static void BlockCopy(const TBytes &source, int sourceOffset, TBytes &dest, int destOffset,
                          int count);
    static void BlockCopy(const std::vector<std::uint16_t> &source, int sourceOffset,
                          std::vector<std::uint16_t> &dest, int destOffset, int count);
    static void BlockCopy(const void *source, int sourceOffset, void *dest, int destOffset,
                          int count);
    static void SetByte(TBytes &array, int index, std::uint8_t value);
};

class Marshal
{
public:
    static void *AllocHGlobal(std::size_t size);
    static void FreeHGlobal(void *block) noexcept;
    // count bytes from block + offset into the array at index
    static void Copy(const void *block, int offset, TBytes &dest, int index, int count);
    // count bytes from the array at index into block + offset
    static void Copy(const TBytes &source, int index, void *block, int offset, int count);
};

// A growable byte stream; the capacity grows by half when a write passes it.
class MemoryStream
{
public:
    explicit MemoryStream(int capacity = 0);
    void SetLength(int length);
    void SetPosition(int position);
    void Write(const TBytes &bytes, int offset, int count);
    TBytes ToArray() const;
    int Length() const { return FLength; }
    int Position() const { return FPosition; }
    int Capacity() const { return static_cast<int>(FData.size()); }

private:
    TBytes FData;
    std::int32_t FPosition = 0;
    std::int32_t FLength = 0;
};

// Something one thread waits on until another signals it.
class WaitHandle
{
public:
    virtual ~WaitHandle() = default;
    virtual void WaitOne() = 0;
    virtual bool WaitOne(int milliseconds) = 0;
};

// A manual-reset event without a name. It is a file descriptor that is readable while the
// event is signalled, so a blocking wait polls it together with a socket and wakes up the
// moment the event is set (Descriptor()).
class ManualResetEvent : public WaitHandle
{
public:
    explicit ManualResetEvent(bool initiallySignalled = false);
    ~ManualResetEvent() override;
    ManualResetEvent(const ManualResetEvent &) = delete;
    ManualResetEvent &operator=(const ManualResetEvent &) = delete;

    void SetEvent();
    void Reset();
    bool IsSet() const;
    void WaitOne() override;
    // True when signalled within the time (a negative time waits without limit).
    bool WaitOne(int milliseconds) override;
    int Descriptor() const { return FHandle; }

private:
    int FHandle = -1;
};

// 1-based position of needle in haystack at or after start; 0 when none.
int PosExBytes(const QByteArray &needle, const QByteArray &haystack, int start = 1);

// Conversions of counted buffers. Without a destination they answer the size needed,
// terminating zero included. Otherwise they write at most the destination's size, the last
// place being the terminating zero, never split a UTF-8 sequence or a surrogate pair, and
// answer the count written with the zero.
int UnicodeToUtf8(char *dest, int maxBytes, const char16_t *source, int charCount);
int Utf8ToUnicode(char16_t *dest, int maxChars, const char *source, int byteCount);

// Whole-text forms of the conversions above.
QByteArray Utf8Encode(const QString &text);
QString Utf8Decode(const QByteArray &utf8);
QByteArray AnsiToUtf8(const QByteArray &ansi);
QByteArray Utf8ToAnsi(const QByteArray &utf8);

} // namespace ssh_runtime

} // namespace tolvane
