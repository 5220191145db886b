#pragma once
#include <QString>
#include <QByteArray>
#include <exception>

namespace tolvane {

// Base of every error the program raises. The message is the text the user reads.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The silent abort: ends the current action without a message to the user.
class EAbort : public Exception
{
public:
    EAbort();
};

// A file could not be opened, written or closed; the message is "I/O error " and the system
// error number.
class EInOutError : public Exception
{
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

// "Abstract Error": an operation that the class leaves to a subclass was called.
class EAbstractError : public Exception
{
public:
    EAbstractError();
};

// An object is not of the class an operation needs ("Invalid class typecast").
class EInvalidCast : public Exception
{
public:
    using Exception::Exception;
};

// The system has no resource left of a kind the program needs (a timer, a thread).
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();

// The message of any error: the text of our own errors, else what the library says.
QString ErrorMessage(const std::exception &error);

} // namespace tolvane
