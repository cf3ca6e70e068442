#include "nut/NutDataSource.h"
#include "nut/NutAuthGuard.h"
#include "nut/NutServer.h"
#include "nut/NutTls.h"
#include "nut/NutUserList.h"
#include "util/PasswordDigest.h"

#include "TestCertificates.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

#include <memory>

namespace {

// Two units: ups1 with fresh readings, ups2 stale. Commands are recorded; test.battery.stop fails, "bad"
// parameters are refused, and load.on only ends when the test says so.
class FixtureSource : public NutDataSource
{
public:
    QStringList upsNames() const override { return {QStringLiteral("ups1"), QStringLiteral("ups2")}; }
    // ups1's flags.
    QString status = QStringLiteral("OL");
    QString description(const QString &ups) const override
    {
        return ups == QLatin1String("ups1") ? QStringLiteral("Hall \"A\"") : QStringLiteral("Lab");
    }
    Availability availability(const QString &ups) const override
    {
        return ups == QLatin1String("ups1") ? Availability::Fresh : Availability::Stale;
    }
    QVector<Variable> variables(const QString &) const override
    {
        return {{QStringLiteral("device.type"), QStringLiteral("ups"), false},
                {QStringLiteral("ups.status"), status, false},
                {QStringLiteral("battery.charge"), QStringLiteral("87"), true}};
    }
    QString variableDescription(const QString &variable) const override
    {
        return variable == QLatin1String("battery.charge") ? QStringLiteral("Battery charge") : QString();
    }
    QStringList instantCommands(const QString &) const override
    {
        return {QStringLiteral("load.off"), QStringLiteral("load.on"), QStringLiteral("test.battery.stop")};
    }
    QString commandDescription(const QString &command) const override
    {
        return command == QLatin1String("load.off") ? QStringLiteral("Turn off the load") : QString();
    }
    void runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                           const Client &client, const CommandDone &done) override
    {
        clients << client.user + QLatin1Char('@') + client.peer;
        ran << ups + QLatin1Char(' ') + command + (parameter.isEmpty() ? QString() : QLatin1Char(' ') + parameter);
        if (parameter == QLatin1String("bad"))
            done(CommandResult::InvalidArgument, QStringLiteral("bad"));
        else if (command == QLatin1String("test.battery.stop"))
            done(CommandResult::Failed, QStringLiteral("no answer"));
        else if (command == QLatin1String("load.on"))
            held = done;
        else
            done(CommandResult::Done, QString());
    }

    QStringList ran;
    // user@peer of each command.
    QStringList clients;
    CommandDone held;
};

// Cheaper digests than the program makes, so that the many checks here take little time even under the
// sanitizers; the server's decoy for unknown names takes the same count.
constexpr int TestIterations = 4000;

NutUserList::User user(const QString &password, NutUserList::Role role, const QStringList &commands = {},
                       int iterations = TestIterations)
{
    NutUserList::User user;
    user.digest = PasswordDigest::Create(password, iterations);
    user.role = role;
    user.instantCommands = commands;
    return user;
}

// The bound a well-behaved client's answer has to meet while others attack, in the normal build. A sanitizer
// makes the server's every step several times slower, and on two busy cores the flood it reads then takes the
// time its other client waits for: there only a server held up for seconds fails.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 AnswerBoundMs = 0;
constexpr qint64 SlowestBoundMs = 3000;
#else
constexpr qint64 AnswerBoundMs = 100;
constexpr qint64 SlowestBoundMs = 5 * AnswerBoundMs;
#endif

// Hostile clients in a thread of their own, so that the test's event loop is shared only by the server and the
// well-behaved client.
class Attacker : public QObject
{
    Q_OBJECT

public:
    Attacker(quint16 port, const QString &kind)
        : m_port(port)
        , m_kind(kind)
    {
    }

public slots:
    void start()
    {
        if (m_kind == QLatin1String("garbage")) {
            QRandomGenerator random(7);
            for (int i = 0; i < 4; ++i) {
                QByteArray bytes(256 * 1024, Qt::Uninitialized);
                for (char &byte : bytes)
                    byte = char(random.bounded(256));
                open()->write(bytes);
            }
        } else if (m_kind == QLatin1String("never reads")) {
            QTcpSocket *socket = open();
            socket->setReadBufferSize(1);
            socket->write(QByteArray("LIST VAR ups1\n").repeated(100000));
        } else if (m_kind == QLatin1String("connections")) {
            for (int i = 0; i < 500; ++i)
                open();
        } else {
            for (int i = 0; i < 10; ++i)
                open()->write("USERNAME mon\nPASSWORD guess" + QByteArray::number(i) + "\nLOGIN ups1\n");
        }
    }

private:
    QTcpSocket *open()
    {
        auto *socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        return socket;
    }

    quint16 m_port;
    QString m_kind;
};

} // namespace

class TstNutServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void loginsAreCountedAndListed();
    void forcedShutdownIsLatched();
    void aCommandInFlightHoldsBackTheNextRequest();
    void logoutClosesTheConnection();
    void endpoints_data();
    void endpoints();
    void overlongLineIsRefusedAndDropped();
    void hostileClientsDoNotDelayOthers_data();
    void hostileClientsDoNotDelayOthers();
    void connectionsAreCapped();
    void authenticationIsRateLimitedPerAddress();
    void parallelLoginsStayWithinTheLimit();
    void authenticationRefusalsAreTold();
    void idleAndTricklingClientsAreClosed();
    void idleClientsMakeRoomForOnesThatTalk();
    void unknownUserCostsAsMuchAsAWrongPassword();
    void commandsAreReported();
    void startTlsThenServes();
    void onlyForwardSecretSuites_data();
    void onlyForwardSecretSuites();
    void plaintextAfterStartTlsIsNotTaken();
    void requireTlsRefusesCredentialsInTheClear();

private:
    // Turns TLS on with the test certificates; false with the reason told when they could not be made.
    bool offerTls();
    // A client that asked for TLS and has it, the test CA trusted; null when that failed.
    std::unique_ptr<QSslSocket> tlsClient(const QByteArray &firstWrite = "STARTTLS\n",
                                          const QList<QSslCipher> &ciphers = {}, QSsl::SslProtocol protocol = QSsl::TlsV1_2OrLater);
    // A client connected to the server, or null.
    std::unique_ptr<QTcpSocket> connectClient();
    // Sends the request and waits for as many answer lines as expected has (or until a timeout).
    QByteArray exchange(QTcpSocket *socket, const QByteArray &request, int lines);

    NutUserList m_users;
    QTemporaryDir m_certificateDir;
    TestCertificates m_certificates;
    bool m_certificatesMade = false;
    std::unique_ptr<FixtureSource> m_source;
    std::unique_ptr<NutServer> m_server;
    quint16 m_port = 0;
};

void TstNutServer::initTestCase()
{
    m_users.insert(QStringLiteral("mon"), user(QStringLiteral("monpw"), NutUserList::Role::Secondary));
    m_users.insert(QStringLiteral("boss"), user(QStringLiteral("boss pw"), NutUserList::Role::Primary));
    m_users.insert(QStringLiteral("admin"),
                   user(QStringLiteral("adminpw"), NutUserList::Role::None, {QStringLiteral("load.off"),
                                                                             QStringLiteral("load.on"),
                                                                             QStringLiteral("test.battery.stop")}));
}

void TstNutServer::init()
{
    // A server of its own for every case: logins, latches and failure counts start afresh.
    m_source = std::make_unique<FixtureSource>();
    m_server = std::make_unique<NutServer>(m_source.get());
    m_server->setUsers(m_users);
    m_server->setVersionText(QStringLiteral("Vantrel test server"));
    QStringList errors;
    QVERIFY(m_server->listen({{QHostAddress::LocalHost, 0}}, &errors));
    QVERIFY(errors.isEmpty());
    m_port = quint16(m_server->listenAddresses().first().section(QLatin1Char(':'), -1).toUInt());
    QVERIFY(m_port > 0);
}

void TstNutServer::cleanup()
{
    m_server.reset();
    m_source.reset();
}

std::unique_ptr<QTcpSocket> TstNutServer::connectClient()
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    // Accepted by the server's loop.
    QTest::qWait(0);
    return socket;
}

QByteArray TstNutServer::exchange(QTcpSocket *socket, const QByteArray &request, int lines)
{
    QByteArray answer;
    socket->write(request);
    QElapsedTimer clock;
    clock.start();
    // Credential checks take seconds under AddressSanitizer.
    while (answer.count('\n') < lines && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        answer += socket->readAll();
        if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            break;
    }
    return answer;
}

void TstNutServer::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("VER") << QByteArray("VER\n") << QByteArray("Vantrel test server\n");
    QTest::newRow("NETVER, CR LF") << QByteArray("NETVER\r\n") << QByteArray("1.3\n");
    QTest::newRow("lower case command") << QByteArray("netver\n") << QByteArray("1.3\n");
    QTest::newRow("HELP") << QByteArray("HELP\n")
                          << QByteArray("Commands: HELP VER NETVER GET LIST SET INSTCMD LOGIN LOGOUT USERNAME "
                                        "PASSWORD PRIMARY MASTER FSD STARTTLS\n");
    QTest::newRow("VER with argument") << QByteArray("VER x\n") << QByteArray("ERR INVALID-ARGUMENT\n");
    QTest::newRow("STARTTLS") << QByteArray("STARTTLS\n") << QByteArray("ERR FEATURE-NOT-CONFIGURED\n");
    QTest::newRow("unknown command") << QByteArray("REBOOT now\n") << QByteArray("ERR UNKNOWN-COMMAND\n");
    QTest::newRow("binary garbage") << QByteArray("\x01\xfe\xff \x02\n", 6) << QByteArray("ERR UNKNOWN-COMMAND\n");
    QTest::newRow("unbalanced quotes") << QByteArray("GET VAR \"ups1 ups.status\n")
                                       << QByteArray("ERR INVALID-ARGUMENT\n");
    QTest::newRow("empty lines are ignored") << QByteArray("\n\r\nNETVER\n") << QByteArray("1.3\n");

    QTest::newRow("LIST UPS") << QByteArray("LIST UPS\n")
                              << QByteArray("BEGIN LIST UPS\nUPS ups1 \"Hall \\\"A\\\"\"\nUPS ups2 \"Lab\"\n"
                                            "END LIST UPS\n");
    QTest::newRow("LIST VAR") << QByteArray("LIST VAR ups1\n")
                              << QByteArray("BEGIN LIST VAR ups1\nVAR ups1 device.type \"ups\"\n"
                                            "VAR ups1 ups.status \"OL\"\nVAR ups1 battery.charge \"87\"\n"
                                            "END LIST VAR ups1\n");
    QTest::newRow("LIST VAR stale") << QByteArray("LIST VAR ups2\n") << QByteArray("ERR DATA-STALE\n");
    QTest::newRow("LIST VAR unknown") << QByteArray("LIST VAR ups9\n") << QByteArray("ERR UNKNOWN-UPS\n");
    QTest::newRow("LIST VAR no unit") << QByteArray("LIST VAR\n") << QByteArray("ERR INVALID-ARGUMENT\n");
    QTest::newRow("LIST RW") << QByteArray("LIST RW ups1\n")
                             << QByteArray("BEGIN LIST RW ups1\nEND LIST RW ups1\n");
    QTest::newRow("LIST CMD") << QByteArray("LIST CMD ups1\n")
                              << QByteArray("BEGIN LIST CMD ups1\nCMD ups1 load.off\nCMD ups1 load.on\n"
                                            "CMD ups1 test.battery.stop\nEND LIST CMD ups1\n");
    QTest::newRow("LIST CLIENT none") << QByteArray("LIST CLIENT ups2\n")
                                      << QByteArray("BEGIN LIST CLIENT ups2\nEND LIST CLIENT ups2\n");
    QTest::newRow("LIST ENUM") << QByteArray("LIST ENUM ups1 ups.status\n")
                               << QByteArray("BEGIN LIST ENUM ups1 ups.status\nEND LIST ENUM ups1 ups.status\n");
    QTest::newRow("LIST RANGE unknown variable") << QByteArray("LIST RANGE ups1 input.voltage\n")
                                                 << QByteArray("ERR VAR-NOT-SUPPORTED\n");
    QTest::newRow("LIST nothing") << QByteArray("LIST\n") << QByteArray("ERR INVALID-ARGUMENT\n");
    QTest::newRow("LIST unknown kind") << QByteArray("LIST FOO ups1\n") << QByteArray("ERR INVALID-ARGUMENT\n");

    QTest::newRow("GET VAR") << QByteArray("GET VAR ups1 battery.charge\n")
                             << QByteArray("VAR ups1 battery.charge \"87\"\n");
    QTest::newRow("GET VAR unknown variable") << QByteArray("GET VAR ups1 ups.temperature\n")
                                              << QByteArray("ERR VAR-NOT-SUPPORTED\n");
    QTest::newRow("GET VAR stale") << QByteArray("GET VAR ups2 ups.status\n") << QByteArray("ERR DATA-STALE\n");
    QTest::newRow("GET VAR unknown unit") << QByteArray("GET VAR ups7 ups.status\n")
                                          << QByteArray("ERR UNKNOWN-UPS\n");
    QTest::newRow("GET VAR quoted unit name") << QByteArray("GET VAR \"ups1 x\" ups.status\n")
                                              << QByteArray("ERR UNKNOWN-UPS\n");
    QTest::newRow("GET VAR too few words") << QByteArray("GET VAR ups1\n") << QByteArray("ERR INVALID-ARGUMENT\n");
    QTest::newRow("GET VAR too many words") << QByteArray("GET VAR ups1 ups.status x\n")
                                            << QByteArray("ERR INVALID-ARGUMENT\n");
    QTest::newRow("GET UPSDESC") << QByteArray("GET UPSDESC ups2\n") << QByteArray("UPSDESC ups2 \"Lab\"\n");
    QTest::newRow("GET NUMLOGINS") << QByteArray("GET NUMLOGINS ups1\n") << QByteArray("NUMLOGINS ups1 0\n");
    QTest::newRow("GET TYPE number") << QByteArray("GET TYPE ups1 battery.charge\n")
                                     << QByteArray("TYPE ups1 battery.charge NUMBER\n");
    QTest::newRow("GET TYPE text, stale unit") << QByteArray("GET TYPE ups2 ups.status\n")
                                               << QByteArray("TYPE ups2 ups.status STRING:64\n");
    QTest::newRow("GET DESC") << QByteArray("GET DESC ups1 battery.charge\n")
                              << QByteArray("DESC ups1 battery.charge \"Battery charge\"\n");
    QTest::newRow("GET DESC unknown") << QByteArray("GET DESC ups1 ups.status\n")
                                      << QByteArray("DESC ups1 ups.status \"Unavailable\"\n");
    QTest::newRow("GET DESC of a word with quotes")
        << QByteArray("GET DESC ups1 \"a\\\"b\"\n") << QByteArray("ERR VAR-NOT-SUPPORTED\n");
    QTest::newRow("GET CMDDESC") << QByteArray("GET CMDDESC ups1 load.off\n")
                                 << QByteArray("CMDDESC ups1 load.off \"Turn off the load\"\n");
    QTest::newRow("GET unknown kind") << QByteArray("GET FOO ups1\n") << QByteArray("ERR INVALID-ARGUMENT\n");

    QTest::newRow("USERNAME twice") << QByteArray("USERNAME a\nUSERNAME b\n")
                                    << QByteArray("OK\nERR ALREADY-SET-USERNAME\n");
    QTest::newRow("PASSWORD twice") << QByteArray("PASSWORD a\nPASSWORD b\n")
                                    << QByteArray("OK\nERR ALREADY-SET-PASSWORD\n");
    QTest::newRow("LOGIN without user") << QByteArray("LOGIN ups1\n") << QByteArray("ERR USERNAME-REQUIRED\n");
    QTest::newRow("LOGIN without password") << QByteArray("USERNAME mon\nLOGIN ups1\n")
                                            << QByteArray("OK\nERR PASSWORD-REQUIRED\n");
    QTest::newRow("LOGIN") << QByteArray("USERNAME mon\nPASSWORD monpw\nLOGIN ups1\nLOGIN ups1\n")
                           << QByteArray("OK\nOK\nOK\nERR ALREADY-LOGGED-IN\n");
    QTest::newRow("LOGIN wrong password") << QByteArray("USERNAME mon\nPASSWORD monpx\nLOGIN ups1\n")
                                          << QByteArray("OK\nOK\nERR ACCESS-DENIED\n");
    QTest::newRow("LOGIN unknown user") << QByteArray("USERNAME nobody\nPASSWORD monpw\nLOGIN ups1\n")
                                        << QByteArray("OK\nOK\nERR ACCESS-DENIED\n");
    QTest::newRow("LOGIN user without upsmon role")
        << QByteArray("USERNAME admin\nPASSWORD adminpw\nLOGIN ups1\n") << QByteArray("OK\nOK\nERR ACCESS-DENIED\n");
    QTest::newRow("LOGIN unknown unit") << QByteArray("USERNAME mon\nPASSWORD monpw\nLOGIN ups3\n")
                                        << QByteArray("OK\nOK\nERR UNKNOWN-UPS\n");
    QTest::newRow("quoted password") << QByteArray("USERNAME boss\nPASSWORD \"boss pw\"\nPRIMARY ups1\n")
                                     << QByteArray("OK\nOK\nOK PRIMARY-GRANTED\n");
    QTest::newRow("MASTER, the old name") << QByteArray("USERNAME boss\nPASSWORD \"boss pw\"\nMASTER ups1\n")
                                          << QByteArray("OK\nOK\nOK MASTER-GRANTED\n");
    QTest::newRow("PRIMARY as secondary") << QByteArray("USERNAME mon\nPASSWORD monpw\nPRIMARY ups1\n")
                                          << QByteArray("OK\nOK\nERR ACCESS-DENIED\n");
    QTest::newRow("FSD as secondary") << QByteArray("USERNAME mon\nPASSWORD monpw\nFSD ups1\n")
                                      << QByteArray("OK\nOK\nERR ACCESS-DENIED\n");
    QTest::newRow("FSD without credentials") << QByteArray("FSD ups1\n") << QByteArray("ERR USERNAME-REQUIRED\n");

    QTest::newRow("INSTCMD") << QByteArray("USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.off\n")
                             << QByteArray("OK\nOK\nOK\n");
    QTest::newRow("INSTCMD without the right")
        << QByteArray("USERNAME boss\nPASSWORD \"boss pw\"\nINSTCMD ups1 load.off\n")
        << QByteArray("OK\nOK\nERR ACCESS-DENIED\n");
    QTest::newRow("INSTCMD unknown command")
        << QByteArray("USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 shutdown.return\n")
        << QByteArray("OK\nOK\nERR CMD-NOT-SUPPORTED\n");
    QTest::newRow("INSTCMD on a stale unit") << QByteArray("USERNAME admin\nPASSWORD adminpw\nINSTCMD ups2 load.off\n")
                                             << QByteArray("OK\nOK\nERR DATA-STALE\n");
    QTest::newRow("INSTCMD failing") << QByteArray("USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 test.battery.stop\n")
                                     << QByteArray("OK\nOK\nERR INSTCMD-FAILED\n");
    QTest::newRow("INSTCMD bad parameter")
        << QByteArray("USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.off bad\n")
        << QByteArray("OK\nOK\nERR INVALID-ARGUMENT\n");
    QTest::newRow("INSTCMD without credentials") << QByteArray("INSTCMD ups1 load.off\n")
                                                 << QByteArray("ERR USERNAME-REQUIRED\n");
    QTest::newRow("SET VAR read-only") << QByteArray("SET VAR ups1 battery.charge \"50\"\n")
                                       << QByteArray("ERR READONLY\n");
    QTest::newRow("SET VAR unknown") << QByteArray("SET VAR ups1 battery.type \"PbAc\"\n")
                                     << QByteArray("ERR VAR-NOT-SUPPORTED\n");
    QTest::newRow("SET without VAR") << QByteArray("SET ups1 battery.charge 5\n")
                                     << QByteArray("ERR INVALID-ARGUMENT\n");
    QTest::newRow("answers keep the order of requests")
        << QByteArray("USERNAME mon\nPASSWORD monpw\nLOGIN ups1\nGET NUMLOGINS ups1\nNETVER\n")
        << QByteArray("OK\nOK\nOK\nNUMLOGINS ups1 1\n1.3\n");
}

void TstNutServer::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    const auto client = connectClient();
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), request, answer.count('\n')), answer);
    // Nothing more comes.
    QTest::qWait(50);
    QCOMPARE(client->readAll(), QByteArray());
}

void TstNutServer::loginsAreCountedAndListed()
{
    const auto first = connectClient();
    const auto second = connectClient();
    QVERIFY(first && second);
    QCOMPARE(exchange(first.get(), "USERNAME mon\nPASSWORD monpw\nLOGIN ups1\n", 3), QByteArray("OK\nOK\nOK\n"));
    QCOMPARE(exchange(second.get(), "USERNAME boss\nPASSWORD \"boss pw\"\nLOGIN ups1\n", 3),
             QByteArray("OK\nOK\nOK\n"));
    QCOMPARE(exchange(second.get(), "GET NUMLOGINS ups1\nGET NUMLOGINS ups2\n", 2),
             QByteArray("NUMLOGINS ups1 2\nNUMLOGINS ups2 0\n"));
    QCOMPARE(exchange(second.get(), "LIST CLIENT ups1\n", 4),
             QByteArray("BEGIN LIST CLIENT ups1\nCLIENT ups1 127.0.0.1\nCLIENT ups1 127.0.0.1\n"
                        "END LIST CLIENT ups1\n"));
    // A system that goes away no longer counts.
    first->disconnectFromHost();
    QTRY_COMPARE(m_server->loginCount(QStringLiteral("ups1")), 1);
    QCOMPARE(exchange(second.get(), "GET NUMLOGINS ups1\n", 1), QByteArray("NUMLOGINS ups1 1\n"));
}

void TstNutServer::forcedShutdownIsLatched()
{
    QSignalSpy set(m_server.get(), &NutServer::forcedShutdownSet);
    const auto primary = connectClient();
    QVERIFY(primary);
    QCOMPARE(exchange(primary.get(), "USERNAME boss\nPASSWORD \"boss pw\"\nFSD ups1\nFSD ups1\n", 4),
             QByteArray("OK\nOK\nOK FSD-SET\nOK FSD-SET\n"));
    // Told once, for the unit's status to follow.
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.at(0).at(0).toString(), QStringLiteral("ups1"));
    // Every client sees it, and it stays after the primary has gone.
    primary->disconnectFromHost();
    const auto other = connectClient();
    QVERIFY(other);
    QCOMPARE(exchange(other.get(), "GET VAR ups1 ups.status\nGET VAR ups2 ups.status\n", 2),
             QByteArray("VAR ups1 ups.status \"FSD OL\"\nERR DATA-STALE\n"));
    QVERIFY(m_server->isForcedShutdown(QStringLiteral("ups1")));
    QVERIFY(!m_server->isForcedShutdown(QStringLiteral("ups2")));
    // A source whose status has FSD already is not given a second one.
    m_source->status = QStringLiteral("FSD OL");
    QCOMPARE(exchange(other.get(), "GET VAR ups1 ups.status\n", 1), QByteArray("VAR ups1 ups.status \"FSD OL\"\n"));
}

void TstNutServer::aCommandInFlightHoldsBackTheNextRequest()
{
    const auto client = connectClient();
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), "USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.on\nNETVER\n", 2),
             QByteArray("OK\nOK\n"));
    QTRY_VERIFY(m_source->held);
    QTest::qWait(100);
    QCOMPARE(client->readAll(), QByteArray());
    // Meanwhile another client is answered at once.
    const auto other = connectClient();
    QVERIFY(other);
    QCOMPARE(exchange(other.get(), "NETVER\n", 1), QByteArray("1.3\n"));
    m_source->held(NutDataSource::CommandResult::Done, QString());
    QCOMPARE(exchange(client.get(), QByteArray(), 2), QByteArray("OK\n1.3\n"));
}

void TstNutServer::logoutClosesTheConnection()
{
    const auto client = connectClient();
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), "LOGOUT\n", 1), QByteArray("OK Goodbye\n"));
    QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(m_server->clientCount(), 0);
}

void TstNutServer::endpoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("address and port") << "127.0.0.1:3493" << true << "127.0.0.1" << 3493;
    QTest::newRow("address alone") << "192.168.1.20" << true << "192.168.1.20" << 3493;
    QTest::newRow("all interfaces") << " 0.0.0.0:13493 " << true << "0.0.0.0" << 13493;
    QTest::newRow("IPv6 in brackets") << "[::1]:3494" << true << "::1" << 3494;
    QTest::newRow("IPv6 alone") << "::1" << true << "::1" << 3493;
    QTest::newRow("localhost") << "localhost:3493" << true << "127.0.0.1" << 3493;
    QTest::newRow("host name") << "ups-server:3493" << false << "" << 0;
    QTest::newRow("port too large") << "127.0.0.1:70000" << false << "" << 0;
    QTest::newRow("port not a number") << "127.0.0.1:http" << false << "" << 0;
    QTest::newRow("unclosed bracket") << "[::1:3493" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
}

void TstNutServer::endpoints()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    NutServer::Endpoint endpoint;
    QString error;
    QCOMPARE(NutServer::ParseEndpoint(text, &endpoint, &error), ok);
    QCOMPARE(error.isEmpty(), ok);
    if (ok) {
        QFETCH(QString, address);
        QFETCH(int, port);
        QCOMPARE(endpoint.address, QHostAddress(address));
        QCOMPARE(int(endpoint.port), port);
    }
}

void TstNutServer::overlongLineIsRefusedAndDropped()
{
    const auto client = connectClient();
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), "GET VAR ups1 " + QByteArray(600, 'x') + '\n', 1), QByteArray("ERR TOO-LONG\n"));
    QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    // Without a line end at all, too.
    const auto endless = connectClient();
    QVERIFY(endless);
    QCOMPARE(exchange(endless.get(), QByteArray(2000, 'A'), 1), QByteArray("ERR TOO-LONG\n"));
    QTRY_COMPARE(endless->state(), QAbstractSocket::UnconnectedState);
    // A line of exactly the limit is still a line.
    const auto longest = connectClient();
    QVERIFY(longest);
    QCOMPARE(exchange(longest.get(), "GET VAR ups1 " + QByteArray(NutServer::MaxLineLength - 13, 'x') + "\r\n", 1),
             QByteArray("ERR VAR-NOT-SUPPORTED\n"));
}

void TstNutServer::hostileClientsDoNotDelayOthers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("binary garbage") << "garbage";
    QTest::newRow("never reads its answers") << "never reads";
    QTest::newRow("hundreds of connections") << "connections";
    QTest::newRow("password guessing") << "guessing";
}

void TstNutServer::hostileClientsDoNotDelayOthers()
{
    QFETCH(QString, kind);
    const auto good = connectClient();
    QVERIFY(good);
    QCOMPARE(exchange(good.get(), "NETVER\n", 1), QByteArray("1.3\n"));

    QThread thread;
    auto *attacker = new Attacker(m_port, kind);
    attacker->moveToThread(&thread);
    connect(&thread, &QThread::finished, attacker, &QObject::deleteLater);
    thread.start();
    QMetaObject::invokeMethod(attacker, &Attacker::start, Qt::QueuedConnection);
    const auto stop = qScopeGuard([&thread] {
        thread.quit();
        thread.wait();
    });

    // The well-behaved client is answered promptly all along: nineteen answers in twenty within the bound, and
    // none held up for long. A busy machine may take the test's own thread off its core for a moment, which no
    // server can help; a server that waits on a hostile client is slow again and again, or for its time-outs.
    QElapsedTimer clock;
    clock.start();
    QVector<qint64> times;
    while (clock.elapsed() < 1500) {
        QElapsedTimer round;
        round.start();
        const QByteArray answer = exchange(good.get(), "GET VAR ups1 ups.status\n", 1);
        times.append(round.elapsed());
        QCOMPARE(answer, QByteArray("VAR ups1 ups.status \"OL\"\n"));
    }
    std::sort(times.begin(), times.end());
    const qint64 slowest = times.last();
    const qint64 typical = times.at(int(times.size() * 95 / 100));
    QVERIFY2((AnswerBoundMs == 0 || typical < AnswerBoundMs) && slowest < SlowestBoundMs,
             qPrintable(QStringLiteral("95th percentile %1 ms, slowest %2 ms of %3 answers")
                            .arg(typical)
                            .arg(slowest)
                            .arg(times.size())));
    QVERIFY(m_server->clientCount() <= NutServer::MaxClientsPerAddress);
    if (kind == QLatin1String("never reads") || kind == QLatin1String("garbage")) {
        // Dropped once the kernel's buffers and ours are full, the well-behaved client left alone.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->clientCount(), 1, 30000);
        QCOMPARE(good->state(), QAbstractSocket::ConnectedState);
    }
}

void TstNutServer::connectionsAreCapped()
{
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < NutServer::MaxClientsPerAddress + 10; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, m_port);
    }
    QTRY_COMPARE(m_server->clientCount(), NutServer::MaxClientsPerAddress);
    QTRY_COMPARE(std::count_if(clients.cbegin(), clients.cend(),
                               [](const auto &c) { return c->state() == QAbstractSocket::UnconnectedState; }),
                 10L);
    // Room again once some leave.
    clients.front()->disconnectFromHost();
    QTRY_COMPARE(m_server->clientCount(), NutServer::MaxClientsPerAddress - 1);
    const auto late = connectClient();
    QVERIFY(late);
    QCOMPARE(exchange(late.get(), "NETVER\n", 1), QByteArray("1.3\n"));
}

void TstNutServer::authenticationIsRateLimitedPerAddress()
{
    for (int i = 0; i < 5; ++i) {
        const auto client = connectClient();
        QVERIFY(client);
        QCOMPARE(exchange(client.get(), "USERNAME mon\nPASSWORD wrong\nLOGIN ups1\n", 3),
                 QByteArray("OK\nOK\nERR ACCESS-DENIED\n"));
    }
    // Now even the right password is refused from this address.
    const auto client = connectClient();
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), "USERNAME mon\nPASSWORD monpw\nLOGIN ups1\n", 3),
             QByteArray("OK\nOK\nERR ACCESS-DENIED\n"));
}

// Attempts made at once are counted while their digests are made: no more than the limit are checked.
void TstNutServer::parallelLoginsStayWithinTheLimit()
{
    // A digest slow enough that every login is read while the first checks still run: the digest is the crypto
    // library's speed under a sanitizer too, while the server's reading of sixteen clients is not.
    NutUserList users = m_users;
    users.insert(QStringLiteral("mon"), user(QStringLiteral("monpw"), NutUserList::Role::Secondary, {}, 500000));
    m_server->setUsers(users);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(connectClient());
        QVERIFY(clients.back());
    }
    for (const auto &client : clients)
        client->write("USERNAME mon\nPASSWORD monpw\nLOGIN ups1\n");
    std::vector<QByteArray> answers(clients.size());
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 int done = 0;
                                 for (size_t i = 0; i < clients.size(); ++i) {
                                     answers[i] += clients[i]->readAll();
                                     done += answers[i].count('\n') == 3;
                                 }
                                 return done == int(clients.size());
                             }()),
                             30000);
    const auto loggedIn = std::count(answers.cbegin(), answers.cend(), QByteArray("OK\nOK\nOK\n"));
    const auto refused = std::count(answers.cbegin(), answers.cend(), QByteArray("OK\nOK\nERR ACCESS-DENIED\n"));
    QVERIFY2(loggedIn >= 1 && loggedIn <= NutAuthGuard::AllowedFailures, qPrintable(QString::number(loggedIn)));
    QCOMPARE(loggedIn + refused, 16L);
    // The right password took nothing from the address's allowance once checked.
    clients.clear();
    QTRY_COMPARE(m_server->clientCount(), 0);
    const auto later = connectClient();
    QCOMPARE(exchange(later.get(), "USERNAME mon\nPASSWORD monpw\nLOGIN ups1\n", 3), QByteArray("OK\nOK\nOK\n"));
}

// Refusals are told with the peer's address, once a minute at most, never with a name no user can have.
void TstNutServer::authenticationRefusalsAreTold()
{
    QSignalSpy told(m_server.get(), &NutServer::loginRefused);
    for (const QByteArray &user : {QByteArray("mon"), QByteArray("mon"), QByteArray("\x1b[2Jx")}) {
        const auto client = connectClient();
        exchange(client.get(), "USERNAME " + user + "\nPASSWORD wrong\nLOGIN ups1\n", 3);
    }
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().first().toString(),
             QStringLiteral("Network UPS Tools login as \"mon\" from 127.0.0.1 refused: wrong user name or password"));
}

void TstNutServer::idleAndTricklingClientsAreClosed()
{
    m_server->setIdleTimeout(300);
    m_server->setLineTimeout(300);
    const auto idle = connectClient();
    const auto trickler = connectClient();
    const auto talker = connectClient();
    QVERIFY(idle && trickler && talker);
    QTimer trickle;
    int sent = 0;
    connect(&trickle, &QTimer::timeout, this, [&] {
        // A line that never ends; the talker asks often enough to stay.
        if (trickler->state() == QAbstractSocket::ConnectedState)
            trickler->write(QByteArray(1, "NETVER"[sent++ % 6]));
        if (talker->state() == QAbstractSocket::ConnectedState)
            talker->write("NETVER\n");
    });
    trickle.start(50);
    QTRY_COMPARE(idle->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(trickler->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(sent >= 2);
    QCOMPARE(talker->state(), QAbstractSocket::ConnectedState);
    trickle.stop();
    talker->readAll();
    QCOMPARE(exchange(talker.get(), "NETVER\n", 1), QByteArray("1.3\n"));
    QTRY_COMPARE(m_server->clientCount(), 1);
}

// Idle connections from an address hold its places only while new: then a client that talks gets in.
void TstNutServer::idleClientsMakeRoomForOnesThatTalk()
{
    m_server->setNewConnectionTime(300);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < NutServer::MaxClientsPerAddress; ++i) {
        idle.push_back(connectClient());
        QVERIFY(idle.back());
    }
    QTRY_COMPARE(m_server->clientCount(), NutServer::MaxClientsPerAddress);
    QTRY_VERIFY(([this] {
        const auto client = connectClient();
        return client && exchange(client.get(), "NETVER\n", 1) == QByteArray("1.3\n");
    }()));
    // With every place in the server taken, the idlest connection that has not logged in gives its place up.
    m_server->setNewConnectionTime(0);
    std::vector<std::unique_ptr<QTcpSocket>> more;
    for (int attempt = 0; m_server->clientCount() < NutServer::MaxClients && attempt < 500; ++attempt) {
        const int before = int(idle.size() + more.size());
        QTRY_COMPARE(m_server->clientCount(), before);
        auto client = connectClient();
        QVERIFY(client);
        // Refused (closed at once) while the address's newest still hold their places.
        QVERIFY2(QTest::qWaitFor([&] { return m_server->clientCount() > before
                                              || client->state() == QAbstractSocket::UnconnectedState; }, 5000),
                 qPrintable(QStringLiteral("%1 clients, state %2").arg(before).arg(client->state())));
        if (m_server->clientCount() > before)
            more.push_back(std::move(client));
    }
    QCOMPARE(m_server->clientCount(), NutServer::MaxClients);
    QTRY_VERIFY(([this] {
        const auto client = connectClient();
        return client && exchange(client.get(), "NETVER\n", 1) == QByteArray("1.3\n");
    }()));
    QTRY_COMPARE(idle.front()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(m_server->clientCount() <= NutServer::MaxClients);
}

void TstNutServer::unknownUserCostsAsMuchAsAWrongPassword()
{
    // Digests slow enough for the difference to show, were there one.
    NutUserList users;
    users.insert(QStringLiteral("mon"), user(QStringLiteral("monpw"), NutUserList::Role::Secondary, {}, 30000));
    users.insert(QStringLiteral("boss"), user(QStringLiteral("boss pw"), NutUserList::Role::Primary, {}, 30000));
    m_server->setUsers(users);
    const auto timeOf = [this](const QByteArray &user) {
        const auto client = connectClient();
        QElapsedTimer clock;
        clock.start();
        const QByteArray answer = exchange(client.get(), "USERNAME " + user + "\nPASSWORD nope\nLOGIN ups1\n", 3);
        const qint64 elapsed = clock.elapsed();
        return answer == "OK\nOK\nERR ACCESS-DENIED\n" ? elapsed : -1;
    };
    const qint64 wrongPassword = std::min(timeOf("mon"), timeOf("boss"));
    const qint64 unknownUser = std::min(timeOf("nobody"), timeOf("root"));
    QVERIFY(wrongPassword >= 0 && unknownUser >= 0);
    // Both compute the slow digest: neither answers in a fraction of the other's time.
    QVERIFY2(unknownUser * 3 > wrongPassword && wrongPassword * 3 > unknownUser,
             qPrintable(QStringLiteral("wrong password %1 ms, unknown user %2 ms").arg(wrongPassword).arg(unknownUser)));
}

void TstNutServer::commandsAreReported()
{
    QSignalSpy reported(m_server.get(), &NutServer::commandReported);
    const auto client = connectClient();
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), "USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.off\n"
                                    "INSTCMD ups1 test.battery.stop\n", 4),
             QByteArray("OK\nOK\nOK\nERR INSTCMD-FAILED\n"));
    QCOMPARE(m_source->ran, QStringList({"ups1 load.off", "ups1 test.battery.stop"}));
    QCOMPARE(m_source->clients, QStringList({"admin@127.0.0.1", "admin@127.0.0.1"}));
    QCOMPARE(reported.count(), 2);
    QCOMPARE(reported.at(0).at(0).toString(), QStringLiteral("Network UPS Tools: load.off on ups1 by admin from 127.0.0.1 done"));
    QCOMPARE(reported.at(0).at(1).toBool(), false);
    QCOMPARE(reported.at(1).at(0).toString(),
             QStringLiteral("Network UPS Tools: test.battery.stop on ups1 by admin from 127.0.0.1 failed: no answer"));
    QCOMPARE(reported.at(1).at(1).toBool(), true);
}

bool TstNutServer::offerTls()
{
    if (!m_certificatesMade) {
        QString error;
        m_certificatesMade = m_certificates.make(m_certificateDir.path(), &error);
        if (!m_certificatesMade) {
            qWarning("%s", qPrintable(error));
            return false;
        }
    }
    QSslConfiguration tls;
    QString error;
    if (!NutTls::Load(m_certificates.certificateFile, m_certificates.keyFile, &tls, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    m_server->setTls(tls);
    return true;
}

std::unique_ptr<QSslSocket> TstNutServer::tlsClient(const QByteArray &firstWrite, const QList<QSslCipher> &ciphers,
                                                    QSsl::SslProtocol protocol)
{
    auto socket = std::make_unique<QSslSocket>();
    socket->connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    if (exchange(socket.get(), firstWrite, 1) != "OK STARTTLS\n")
        return nullptr;
    QSslConfiguration client = socket->sslConfiguration();
    client.setCaCertificates(QSslCertificate::fromPath(m_certificates.caFile));
    client.setPeerVerifyMode(QSslSocket::VerifyPeer);
    client.setProtocol(protocol);
    if (!ciphers.isEmpty())
        client.setCiphers(ciphers);
    socket->setSslConfiguration(client);
    socket->setPeerVerifyName(QStringLiteral("localhost"));
    QSignalSpy failed(socket.get(), &QAbstractSocket::errorOccurred);
    socket->startClientEncryption();
    // A refused handshake ends in an error at once, not in a wait for the time-out.
    if (!QTest::qWaitFor([&] { return socket->isEncrypted() || !failed.isEmpty(); }, 10000))
        return nullptr;
    if (!socket->isEncrypted())
        return nullptr;
    return socket;
}

void TstNutServer::startTlsThenServes()
{
    QVERIFY(offerTls());
    std::unique_ptr<QSslSocket> client = tlsClient();
    QVERIFY(client);
    QVERIFY(client->sessionProtocol() == QSsl::TlsV1_2 || client->sessionProtocol() == QSsl::TlsV1_3);
    QCOMPARE(exchange(client.get(), "GET VAR ups1 ups.status\n", 1), QByteArray("VAR ups1 ups.status \"OL\"\n"));
    QCOMPARE(exchange(client.get(), "STARTTLS\n", 1), QByteArray("ERR ALREADY-SSL-MODE\n"));
    QCOMPARE(exchange(client.get(), "USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.off\n", 3),
             QByteArray("OK\nOK\nOK\n"));
    QCOMPARE(m_source->ran, QStringList{QStringLiteral("ups1 load.off")});

    // A plain client is served as before, while TLS is not required.
    std::unique_ptr<QTcpSocket> plain = connectClient();
    QVERIFY(plain);
    QCOMPARE(exchange(plain.get(), "USERNAME mon\n", 1), QByteArray("OK\n"));
}

void TstNutServer::onlyForwardSecretSuites_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ECDHE with AES-GCM") << "ECDHE-RSA-AES128-GCM-SHA256" << true;
    QTest::newRow("ECDHE with ChaCha20") << "ECDHE-RSA-CHACHA20-POLY1305" << true;
    QTest::newRow("RSA key exchange") << "AES128-SHA" << false;
    QTest::newRow("RSA key exchange, GCM") << "AES256-GCM-SHA384" << false;
    QTest::newRow("ECDHE with CBC") << "ECDHE-RSA-AES128-SHA" << false;
    QTest::newRow("DHE with GCM") << "DHE-RSA-AES128-GCM-SHA256" << false;
}

// TLS 1.2 clients get a forward-secret suite with an AEAD or nothing.
void TstNutServer::onlyForwardSecretSuites()
{
    QFETCH(QString, cipher);
    QFETCH(bool, accepted);
    const QSslCipher offered(cipher);
    if (offered.isNull())
        QSKIP("the TLS library has not this suite");
    QVERIFY(offerTls());
    std::unique_ptr<QSslSocket> client = tlsClient("STARTTLS\n", {offered}, QSsl::TlsV1_2);
    QCOMPARE(bool(client), accepted);
    if (client)
        QCOMPARE(client->sessionCipher().name(), cipher);
}

void TstNutServer::plaintextAfterStartTlsIsNotTaken()
{
    // Requests sent in the clear behind STARTTLS, before the handshake, could be anyone's: they are dropped.
    QVERIFY(offerTls());
    std::unique_ptr<QSslSocket> client = tlsClient("STARTTLS\nUSERNAME intruder\nPASSWORD x\n");
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), "USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.off\n", 3),
             QByteArray("OK\nOK\nOK\n"));
}

void TstNutServer::requireTlsRefusesCredentialsInTheClear()
{
    QVERIFY(offerTls());
    m_server->setTlsRequired(true);
    std::unique_ptr<QTcpSocket> plain = connectClient();
    QVERIFY(plain);
    QCOMPARE(exchange(plain.get(), "USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.off\n", 3),
             QByteArray("ERR ACCESS-DENIED STARTTLS-REQUIRED\nERR ACCESS-DENIED STARTTLS-REQUIRED\n"
                        "ERR USERNAME-REQUIRED\n"));
    QVERIFY(m_source->ran.isEmpty());
    // What anyone may read stays readable.
    QCOMPARE(exchange(plain.get(), "GET VAR ups1 ups.status\n", 1), QByteArray("VAR ups1 ups.status \"OL\"\n"));
    std::unique_ptr<QSslSocket> client = tlsClient();
    QVERIFY(client);
    QCOMPARE(exchange(client.get(), "USERNAME admin\nPASSWORD adminpw\nINSTCMD ups1 load.off\n", 3),
             QByteArray("OK\nOK\nOK\n"));
}

QTEST_GUILESS_MAIN(TstNutServer)
#include "tst_NutServer.moc"
