#pragma once
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>

namespace tolvane {

// The limits that keep a server from filling memory or the disk, or from holding a transfer
// forever: caps on the headers and on the body, counted as they arrive; a stall time after which
// a transfer that received nothing ends; and an overall deadline that nothing restarts (a server
// that sends a byte now and then never stalls).
struct TTransferLimits
{
    qint64 MaxSize = 0;
    int StallTimeout = 0; // milliseconds
    int Deadline = 0;     // milliseconds
    // What the messages call the transfer ("The download") and its size limit ("the download
    // limit").
    QString Subject;
    QString LimitName;
    // Where the user sets the limits ("in the section [Download] of config.ini"); each message
    // then names its setting. Empty for fixed limits.
    QString SettingsHint;
    // The headers of an answer (its interim heads and a chunked body's trailer included): real
    // servers send a few kilobytes.
    qint64 MaxHeaderSize = 65536;
};

// Watches one transfer under its limits: ends it when it stalls or passes its deadline, and
// checks the sizes of its headers and body as they arrive. For the thread that runs the
// transfer's event loop.
class TTransferWatch
{
public:
    // end: what ends the transfer at once; called by the watch when a limit passed or a guarded
    // step raised.
    TTransferWatch(const TTransferLimits &limits, std::function<void()> end);

    const TTransferLimits &Limits() const { return FLimits; }
    // Starts the stall time and the deadline.
    void Start();
    // A sign of life (a connection made, a piece sent or received) restarts the stall time.
    void Alive();
    void Stop();
    // Raise when the announced length, or what was received and the piece that came in, pass
    // the cap.
    void CheckAnnounced(qint64 length) const;
    void CheckReceived(qint64 received, qint64 piece) const;
    // Raises when the headers received so far pass their cap.
    void CheckHeaders(qint64 received) const;
    // Raises the reason when the watch ended the transfer.
    void RaiseExpired() const;

    // Runs a step of one of the transfer's slots. No exception may leave a slot: one that a step
    // raises ends the transfer, the steps after it are skipped, and RaiseFailure raises it again
    // once the event loop is left.
    template <class Step>
    void Guarded(const Step &step)
    {
        if (FFailure)
            return;
        try {
            step();
        } catch (...) {
            FFailure = std::current_exception();
            FEnd();
        }
    }
    void RaiseFailure() const;

private:
    QString Hint(const char *key) const;

    TTransferLimits FLimits;
    std::function<void()> FEnd;
    QTimer FStall;
    QTimer FDeadline;
    bool FStalled = false;
    bool FOverdue = false;
    std::exception_ptr FFailure;
};

} // namespace tolvane
