#pragma once
// The part of an SQL window's run that waits for the server, done on a thread of its own so
// that the window stays live: the window's thread starts the work, the work hands what it has
// to show back to the window's thread (Post), and the end comes back there too, with the error
// the work raised. Stop asks the running work to end (the statement is cancelled on the
// server); Wait lets the window close only after the work has ended.
//
// The work may use only objects that nothing on the window's thread touches until its end.
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace tolvane {

class TSqlRun
{
public:
    enum class TState { Idle, Running, Stopping };

    // Lives on the thread that makes it, which must run an event loop.
    TSqlRun();
    // Waits for work in progress (Stop first to end it soon).
    ~TSqlRun();
    TSqlRun(const TSqlRun &) = delete;
    TSqlRun &operator=(const TSqlRun &) = delete;

    // Runs the work on a thread of its own; done runs on this object's thread afterwards, with
    // the message of an exception the work raised (empty when none). False, and nothing runs,
    // while another work runs.
    bool Start(std::function<void()> work, std::function<void(const QString &error)> done);
    // Called from the work: runs on this object's thread, in the order posted, before done.
    void Post(std::function<void()> call);
    // Running: OnStop runs, and the state is Stopping until the work ends. OnStop runs again
    // every 100 ms until then: a statement that had not reached the server at the first call
    // is cancelled by a later one.
    void Stop();
    // Blocks until the work has ended (stopping it on, when stopping), then runs what it
    // posted and its done.
    void Wait();
    TState State() const { return FState; }
    bool Busy() const { return FState != TState::Idle; }

    // Ends the running statement (on this object's thread; must return at once).
    std::function<void()> OnStop;

private:
    void Finish(const QString &error);

    QObject FContext;
    QTimer FStopAgain;
    std::thread FThread;
    std::atomic<bool> FWorkEnded = false;
    TState FState = TState::Idle;
    std::function<void(const QString &)> FDone;
};

} // namespace tolvane
