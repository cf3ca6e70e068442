#pragma once

#include "nut/NutUserList.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class NutServer;

// The requests of one NUT client and their answers: what it asks is looked up in the server's data source;
// credentials are checked when a request needs them, once for the connection. A request that has to wait
// (a credential check, an instant command) keeps the session busy until its answer is out.
class NutSession : public QObject
{
    Q_OBJECT

public:
    NutSession(NutServer *server, const QString &peerAddress, QObject *parent = nullptr);

    void handleLine(const QByteArray &line);
    bool isBusy() const { return m_busy; }
    bool isEncrypted() const { return m_encrypted; }
    // The connection's TLS handshake has ended well: requests are taken again.
    void setEncrypted();
    QString loggedInUps() const { return m_loginUps; }

signals:
    void answered(const QByteArray &lines);
    // The session can take the next request.
    void idle();
    void goodbyeSaid();
    // The client asked for TLS and was told OK: the connection starts its handshake now.
    void tlsRequested();

private:
    using Words = QList<QByteArray>;

    void dispatch(const Words &words);
    void answer(const QByteArray &line);
    void error(const char *code);
    // Runs then() with the credentials found valid (or answers the error), now or after the check.
    void withCredentials(const std::function<void()> &then);
    // The same for a user with at least the role (secondary: either upsmon role); ACCESS-DENIED otherwise.
    void withRole(NutUserList::Role role, const std::function<void()> &then);
    void finishWaiting();

    void list(const Words &words);
    void listVariables(const QString &ups, bool readWrite);
    void get(const Words &words);
    void startTls();
    // With TLS required and not started: answers the refusal and returns true.
    bool refusedWithoutTls();
    void setUsername(const Words &words);
    void setPassword(const Words &words);
    void login(const Words &words);
    void claimPrimary(const Words &words, bool oldName);
    void forceShutdown(const Words &words);
    void instantCommand(const Words &words);
    void setVariable(const Words &words);

    // The unit named by a request's only argument, or empty after answering the error.
    QString upsArgument(const Words &words);
    // The unit named by a word, or empty after answering UNKNOWN-UPS.
    QString knownUps(const QByteArray &word);
    // Whether the unit's data can be served; answers the error when not.
    bool available(const QString &ups);
    bool hasVariable(const QString &ups, const QString &variable) const;

    NutServer *m_server;
    QString m_peerAddress;
    QString m_username;
    QString m_password;
    bool m_passwordGiven = false;
    bool m_credentialsValid = false;
    QString m_loginUps;
    bool m_busy = false;
    bool m_encrypted = false;
};
