#pragma once

#include "MirroxCoreGlobal.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTimer;

// The status line's content: a stable text (the connection state) and queued messages shown one by one for a
// fixed time each, errors long enough to be read; a new stable text does not cut an error short nor drop one
// that is waiting. What shows it (a label, a log) follows displayChanged.
class MIRROXCORE_EXPORT MessageHandler : public QObject
{
    Q_OBJECT

public:
    explicit MessageHandler(QObject *parent = nullptr);

    void setDelay(int delay) { m_delay = delay; }
    void setErrorDelay(int delay) { m_errorDelay = delay; }
    QString stableStr() const { return m_stableStr; }
    // What the status line shows now.
    QString shownText() const { return m_shownText; }
    bool isShowingError() const { return m_showingError; }

    void addMessage(const QString &text, bool isError);
    void addMessage(const QPair<QString, bool> &message);
    // An outcome the operator waited for (a search's summary, a command carried out): shown as long as an
    // error, without the error's colour, and kept when the stable text changes.
    void addLastingMessage(const QString &text);
    void setStableStr(const QString &text);

    // Messages added before anything listened to messageAdded are kept, this many at most, and handed to the
    // first that connects: what start-up found reaches the log that is set up after it.
    static constexpr int MaxEarlyMessages = 64;

signals:
    // Every message as it is added, for a log where there is no status line to show it.
    void messageAdded(const QString &text, bool isError);
    // The status line is to show another text.
    void displayChanged(const QString &text, bool isError);

public slots:
    void handleError(int code, const QString &message);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private slots:
    void showMessage();

private:
    struct Message
    {
        QString text;
        bool isError;
        bool lasting;
    };
    void enqueue(const Message &message);
    void display(const QString &text, bool isError);

    QTimer *m_timer;
    QList<Message> m_queue;
    QList<QPair<QString, bool>> m_early;
    bool m_heard = false;
    QString m_stableStr;
    QString m_shownText;
    bool m_showingError = false;
    int m_delay = 500;
    int m_errorDelay = 5000;
    int m_limit = 10;
};
