#pragma once
#include <QString>
#include <QTimer>

#include <exception>

class QNetworkReply;

namespace tolvane {

// The limits that keep a server from filling memory or the disk, or from holding a transfer
// forever: a cap on the body, counted as it arrives; a stall time after which a transfer that
// received nothing ends; and an overall deadline that nothing restarts (a server that sends a
// byte now and then never stalls).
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
};

// Watches one reply under its limits: aborts it when it stalls or passes its deadline, and
// checks the body's size as it arrives. For the thread that runs the reply's event loop.
class TTransferWatch
{
public:
    TTransferWatch(QNetworkReply &reply, const TTransferLimits &limits);

    // Starts the stall time and the deadline.
    void Start();
    // A sign of life (headers, a redirect, a piece of the body) restarts the stall time.
    void Alive();
    void Stop();
    // Raise when the announced length, or what was received and the piece that came in, pass
    // the cap.
    void CheckAnnounced(qint64 length) const;
    void CheckReceived(qint64 received, qint64 piece) const;
    // Raises the reason when the watch ended the transfer.
    void RaiseExpired() const;

    // Runs a step of one of the reply's slots. No exception may leave a slot: one that a step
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
            AbortReply();
        }
    }
    void RaiseFailure() const;

private:
    QString Hint(const char *key) const;
    void AbortReply();

    QNetworkReply &FReply;
    TTransferLimits FLimits;
    QTimer FStall;
    QTimer FDeadline;
    bool FStalled = false;
    bool FOverdue = false;
    std::exception_ptr FFailure;
};

} // namespace tolvane
