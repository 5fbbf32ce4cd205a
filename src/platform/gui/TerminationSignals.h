#pragma once

#include <QObject>

// Turns the operating system's requests to end the program (on Unix: SIGTERM, SIGHUP and SIGINT) into a Qt
// signal delivered by the event loop, so that the program ends through its ordinary unload. One per process;
// one implementation per platform.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    void onReadable();

    class QSocketNotifier* m_notifier = nullptr;
};
