#include "nut/NutSession.h"

#include "nut/NutAuthGuard.h"
#include "nut/NutDataSource.h"
#include "nut/NutServer.h"
#include "nut/NutUserList.h"
#include "nut/NutWords.h"

#include <QPointer>

namespace {

const QString StatusVariable = QStringLiteral("ups.status");

bool is(const QByteArray &word, const char *keyword)
{
    return qstricmp(word.constData(), keyword) == 0;
}

// A word that can be repeated in an answer as it came: printable, no spaces, quotes or backslashes.
bool isPlain(const QByteArray &word)
{
    if (word.isEmpty())
        return false;
    for (char c : word) {
        if (c <= ' ' || c > '~' || c == '"' || c == '\\')
            return false;
    }
    return true;
}

QVector<NutDataSource::Variable> servedVariables(const NutServer *server, const QString &ups)
{
    QVector<NutDataSource::Variable> variables = server->source()->variables(ups);
    if (server->isForcedShutdown(ups)) {
        bool found = false;
        for (NutDataSource::Variable &variable : variables) {
            if (variable.name == StatusVariable) {
                // A source that follows FSD itself says it already.
                if (!variable.value.split(QLatin1Char(' ')).contains(QLatin1String("FSD")))
                    variable.value = QStringLiteral("FSD ") + variable.value;
                found = true;
            }
        }
        if (!found)
            variables.prepend({StatusVariable, QStringLiteral("FSD"), false});
    }
    return variables;
}

} // namespace

NutSession::NutSession(NutServer *server, const QString &peerAddress, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_peerAddress(peerAddress)
{
}

void NutSession::handleLine(const QByteArray &line)
{
    Words words;
    if (NutWords::SplitLine(line, &words) != NutWords::Split::Ok) {
        error("INVALID-ARGUMENT");
        return;
    }
    if (words.isEmpty())
        return;
    dispatch(words);
}

void NutSession::dispatch(const Words &words)
{
    const QByteArray &command = words.first();
    const int count = words.size();
    if (is(command, "VER") && count == 1) {
        answer(m_server->versionText().toUtf8());
    } else if (is(command, "NETVER") && count == 1) {
        answer("1.3");
    } else if (is(command, "HELP") && count == 1) {
        answer("Commands: HELP VER NETVER GET LIST SET INSTCMD LOGIN LOGOUT USERNAME PASSWORD PRIMARY MASTER FSD "
               "STARTTLS");
    } else if (is(command, "STARTTLS") && count == 1) {
        startTls();
    } else if (is(command, "LIST")) {
        list(words);
    } else if (is(command, "GET")) {
        get(words);
    } else if (is(command, "USERNAME")) {
        setUsername(words);
    } else if (is(command, "PASSWORD")) {
        setPassword(words);
    } else if (is(command, "LOGIN")) {
        login(words);
    } else if (is(command, "LOGOUT") && count == 1) {
        answer("OK Goodbye");
        emit goodbyeSaid();
    } else if (is(command, "PRIMARY") || is(command, "MASTER")) {
        claimPrimary(words, is(command, "MASTER"));
    } else if (is(command, "FSD")) {
        forceShutdown(words);
    } else if (is(command, "INSTCMD")) {
        instantCommand(words);
    } else if (is(command, "SET")) {
        setVariable(words);
    } else if (is(command, "VER") || is(command, "NETVER") || is(command, "HELP") || is(command, "STARTTLS")
               || is(command, "LOGOUT")) {
        error("INVALID-ARGUMENT");
    } else {
        error("UNKNOWN-COMMAND");
    }
}

void NutSession::answer(const QByteArray &line)
{
    emit answered(line + '\n');
}

void NutSession::error(const char *code)
{
    answer(QByteArray("ERR ") + code);
}

QString NutSession::knownUps(const QByteArray &word)
{
    const QString ups = QString::fromUtf8(word);
    if (!isPlain(word) || !m_server->source()->hasUps(ups)) {
        error("UNKNOWN-UPS");
        return QString();
    }
    return ups;
}

bool NutSession::available(const QString &ups)
{
    switch (m_server->source()->availability(ups)) {
    case NutDataSource::Availability::Fresh:
        return true;
    case NutDataSource::Availability::Stale:
        error("DATA-STALE");
        return false;
    case NutDataSource::Availability::NotConnected:
        error("DRIVER-NOT-CONNECTED");
        return false;
    }
    return false;
}

bool NutSession::hasVariable(const QString &ups, const QString &variable) const
{
    const QVector<NutDataSource::Variable> variables = servedVariables(m_server, ups);
    return std::any_of(variables.cbegin(), variables.cend(),
                       [&](const NutDataSource::Variable &known) { return known.name == variable; });
}

void NutSession::list(const Words &words)
{
    const int count = words.size();
    if (count == 2 && is(words.at(1), "UPS")) {
        QByteArray lines = "BEGIN LIST UPS\n";
        for (const QString &ups : m_server->source()->upsNames())
            lines += "UPS " + ups.toUtf8() + ' ' + NutWords::Quote(m_server->source()->description(ups)) + '\n';
        lines += "END LIST UPS\n";
        emit answered(lines);
        return;
    }
    if (count == 3 && (is(words.at(1), "VAR") || is(words.at(1), "RW") || is(words.at(1), "CMD")
                       || is(words.at(1), "CLIENT"))) {
        const QByteArray kind = words.at(1).toUpper();
        const QString ups = knownUps(words.at(2));
        if (ups.isEmpty())
            return;
        if (kind != "CLIENT" && !available(ups))
            return;
        const QByteArray frame = "LIST " + kind + ' ' + ups.toUtf8();
        QByteArray lines = "BEGIN " + frame + '\n';
        if (kind == "VAR") {
            for (const NutDataSource::Variable &variable : servedVariables(m_server, ups))
                lines += "VAR " + ups.toUtf8() + ' ' + variable.name.toUtf8() + ' ' + NutWords::Quote(variable.value)
                         + '\n';
        } else if (kind == "CMD") {
            for (const QString &command : m_server->source()->instantCommands(ups))
                lines += "CMD " + ups.toUtf8() + ' ' + command.toUtf8() + '\n';
        } else if (kind == "CLIENT") {
            for (const QString &address : m_server->loginAddresses(ups))
                lines += "CLIENT " + ups.toUtf8() + ' ' + address.toUtf8() + '\n';
        }
        // No variable can be written, so the RW list is always empty.
        lines += "END " + frame + '\n';
        emit answered(lines);
        return;
    }
    if (count == 4 && (is(words.at(1), "ENUM") || is(words.at(1), "RANGE"))) {
        const QString ups = knownUps(words.at(2));
        if (ups.isEmpty() || !available(ups))
            return;
        const QString variable = QString::fromUtf8(words.at(3));
        if (!isPlain(words.at(3)) || !hasVariable(ups, variable)) {
            error("VAR-NOT-SUPPORTED");
            return;
        }
        const QByteArray frame = "LIST " + words.at(1).toUpper() + ' ' + ups.toUtf8() + ' ' + words.at(3);
        emit answered("BEGIN " + frame + "\nEND " + frame + '\n');
        return;
    }
    error("INVALID-ARGUMENT");
}

void NutSession::get(const Words &words)
{
    const int count = words.size();
    if (count < 3) {
        error("INVALID-ARGUMENT");
        return;
    }
    const QByteArray &what = words.at(1);
    const bool oneArgument = is(what, "UPSDESC") || is(what, "NUMLOGINS");
    const bool twoArguments = is(what, "VAR") || is(what, "TYPE") || is(what, "DESC") || is(what, "CMDDESC");
    if (!(oneArgument && count == 3) && !(twoArguments && count == 4)) {
        error("INVALID-ARGUMENT");
        return;
    }
    const QString ups = knownUps(words.at(2));
    if (ups.isEmpty())
        return;
    const QByteArray upsName = ups.toUtf8();
    if (is(what, "UPSDESC")) {
        answer("UPSDESC " + upsName + ' ' + NutWords::Quote(m_server->source()->description(ups)));
        return;
    }
    if (is(what, "NUMLOGINS")) {
        answer("NUMLOGINS " + upsName + ' ' + QByteArray::number(m_server->loginCount(ups)));
        return;
    }
    const QByteArray &name = words.at(3);
    if (!isPlain(name)) {
        error(is(what, "CMDDESC") ? "CMD-NOT-SUPPORTED" : "VAR-NOT-SUPPORTED");
        return;
    }
    if (is(what, "CMDDESC")) {
        const QString description = m_server->source()->commandDescription(QString::fromUtf8(name));
        answer("CMDDESC " + upsName + ' ' + name + ' '
               + NutWords::Quote(description.isEmpty() ? QStringLiteral("Unavailable") : description));
        return;
    }
    if (is(what, "DESC")) {
        const QString description = m_server->source()->variableDescription(QString::fromUtf8(name));
        answer("DESC " + upsName + ' ' + name + ' '
               + NutWords::Quote(description.isEmpty() ? QStringLiteral("Unavailable") : description));
        return;
    }
    if (is(what, "VAR") && !available(ups))
        return;
    for (const NutDataSource::Variable &variable : servedVariables(m_server, ups)) {
        if (variable.name.toUtf8() != name)
            continue;
        if (is(what, "VAR"))
            answer("VAR " + upsName + ' ' + name + ' ' + NutWords::Quote(variable.value));
        else
            answer("TYPE " + upsName + ' ' + name + (variable.isNumber ? " NUMBER" : " STRING:64"));
        return;
    }
    error("VAR-NOT-SUPPORTED");
}

void NutSession::startTls()
{
    if (m_encrypted) {
        error("ALREADY-SSL-MODE");
        return;
    }
    if (!m_server->isTlsOffered()) {
        error("FEATURE-NOT-CONFIGURED");
        return;
    }
    // Nothing more is taken from the client until its handshake has ended.
    m_busy = true;
    answer("OK STARTTLS");
    emit tlsRequested();
}

void NutSession::setEncrypted()
{
    m_encrypted = true;
    m_busy = false;
    emit idle();
}

bool NutSession::refusedWithoutTls()
{
    if (m_encrypted || !m_server->isTlsRequired())
        return false;
    // Told plainly, so that the operator of the client knows what to change.
    answer("ERR ACCESS-DENIED STARTTLS-REQUIRED");
    return true;
}

void NutSession::setUsername(const Words &words)
{
    if (refusedWithoutTls())
        return;
    if (words.size() != 2) {
        error("INVALID-ARGUMENT");
        return;
    }
    if (!m_username.isEmpty()) {
        error("ALREADY-SET-USERNAME");
        return;
    }
    m_username = QString::fromUtf8(words.at(1));
    if (m_username.isEmpty()) {
        error("INVALID-USERNAME");
        return;
    }
    answer("OK");
}

void NutSession::setPassword(const Words &words)
{
    if (refusedWithoutTls())
        return;
    if (words.size() != 2) {
        error("INVALID-ARGUMENT");
        return;
    }
    if (m_passwordGiven) {
        error("ALREADY-SET-PASSWORD");
        return;
    }
    m_password = QString::fromUtf8(words.at(1));
    m_passwordGiven = true;
    answer("OK");
}

void NutSession::withCredentials(const std::function<void()> &then)
{
    if (m_username.isEmpty()) {
        error("USERNAME-REQUIRED");
        return;
    }
    if (!m_passwordGiven) {
        error("PASSWORD-REQUIRED");
        return;
    }
    if (m_credentialsValid) {
        then();
        return;
    }
    m_busy = true;
    m_server->authGuard()->check(m_peerAddress, m_username, m_password, this, [this, then](bool valid) {
        m_busy = false;
        m_credentialsValid = valid;
        if (valid)
            then();
        else
            error("ACCESS-DENIED");
        finishWaiting();
    });
}

void NutSession::finishWaiting()
{
    if (!m_busy)
        emit idle();
}

void NutSession::withRole(NutUserList::Role role, const std::function<void()> &then)
{
    withCredentials([this, role, then] {
        const NutUserList::Role given = m_server->users().user(m_username).role;
        if (given == NutUserList::Role::None || (role == NutUserList::Role::Primary && given != role)) {
            error("ACCESS-DENIED");
            return;
        }
        then();
    });
}

QString NutSession::upsArgument(const Words &words)
{
    if (words.size() != 2) {
        error("INVALID-ARGUMENT");
        return QString();
    }
    return knownUps(words.at(1));
}

void NutSession::login(const Words &words)
{
    if (words.size() == 2 && !m_loginUps.isEmpty()) {
        error("ALREADY-LOGGED-IN");
        return;
    }
    if (words.size() == 2 && m_username.isEmpty()) {
        error("USERNAME-REQUIRED");
        return;
    }
    if (words.size() == 2 && !m_passwordGiven) {
        error("PASSWORD-REQUIRED");
        return;
    }
    const QString ups = upsArgument(words);
    if (ups.isEmpty())
        return;
    withRole(NutUserList::Role::Secondary, [this, ups] {
        m_loginUps = ups;
        answer("OK");
    });
}

void NutSession::claimPrimary(const Words &words, bool oldName)
{
    if (upsArgument(words).isEmpty())
        return;
    withRole(NutUserList::Role::Primary,
             [this, oldName] { answer(oldName ? "OK MASTER-GRANTED" : "OK PRIMARY-GRANTED"); });
}

void NutSession::forceShutdown(const Words &words)
{
    const QString ups = upsArgument(words);
    if (ups.isEmpty())
        return;
    withRole(NutUserList::Role::Primary, [this, ups] {
        m_server->setForcedShutdown(ups);
        m_server->tellCommand(tr("Network UPS Tools: forced shutdown of %1 set by %2 from %3")
                                  .arg(ups, m_username, m_peerAddress),
                              false);
        answer("OK FSD-SET");
    });
}

void NutSession::instantCommand(const Words &words)
{
    if (words.size() != 3 && words.size() != 4) {
        error("INVALID-ARGUMENT");
        return;
    }
    const QString ups = knownUps(words.at(1));
    if (ups.isEmpty())
        return;
    const QString command = QString::fromUtf8(words.at(2));
    if (!isPlain(words.at(2)) || !m_server->source()->instantCommands(ups).contains(command)) {
        error("CMD-NOT-SUPPORTED");
        return;
    }
    const QString parameter = words.size() == 4 ? QString::fromUtf8(words.at(3)) : QString();
    withCredentials([this, ups, command, parameter] {
        if (!m_server->users().mayRun(m_username, command)) {
            error("ACCESS-DENIED");
            return;
        }
        if (!available(ups))
            return;
        m_busy = true;
        QPointer<NutSession> alive(this);
        const QString report = parameter.isEmpty()
                                   ? tr("%1 on %2 by %3 from %4").arg(command, ups, m_username, m_peerAddress)
                                   : tr("%1 %2 on %3 by %4 from %5")
                                         .arg(command, parameter, ups, m_username, m_peerAddress);
        QPointer<NutServer> server(m_server);
        m_server->source()->runInstantCommand(
            ups, command, parameter, NutDataSource::Client{m_username, m_peerAddress},
            [alive, server, report](NutDataSource::CommandResult result, const QString &reason) {
                if (!server)
                    return;
                if (result == NutDataSource::CommandResult::Done)
                    server->tellCommand(tr("Network UPS Tools: %1 done").arg(report), false);
                else if (result == NutDataSource::CommandResult::Failed)
                    server->tellCommand(tr("Network UPS Tools: %1 failed: %2").arg(report, reason), true);
                if (!alive)
                    return;
                alive->m_busy = false;
                switch (result) {
                case NutDataSource::CommandResult::Done:
                    alive->answer("OK");
                    break;
                case NutDataSource::CommandResult::Failed:
                    alive->error("INSTCMD-FAILED");
                    break;
                case NutDataSource::CommandResult::InvalidArgument:
                    alive->error("INVALID-ARGUMENT");
                    break;
                }
                alive->finishWaiting();
            });
    });
}

void NutSession::setVariable(const Words &words)
{
    if (words.size() != 5 || !is(words.at(1), "VAR")) {
        error("INVALID-ARGUMENT");
        return;
    }
    const QString ups = knownUps(words.at(2));
    if (ups.isEmpty())
        return;
    // Nothing the units report can be changed through the protocol.
    error(isPlain(words.at(3)) && hasVariable(ups, QString::fromUtf8(words.at(3))) ? "READONLY"
                                                                                    : "VAR-NOT-SUPPORTED");
}
