#include "snmp/SnmpSubagent.h"

#include "SnmpMaster.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Oid = SnmpObjects::Oid;
using Value = SnmpObjects::Value;

namespace {

const Oid Root = {1, 3, 6, 1, 4, 1, 99999, 7};

Oid under(std::initializer_list<unsigned long> suffix)
{
    Oid oid = Root;
    oid.insert(oid.end(), suffix);
    return oid;
}

std::shared_ptr<const SnmpObjects> objects(long long number, const QByteArray &text)
{
    auto made = std::make_shared<SnmpObjects>();
    made->insert(under({1, 0}), Value::Number(number));
    made->insert(under({2, 0}), Value::Text(text));
    made->insert(under({3, 1}), Value::Number(7, Value::Type::Gauge));
    made->insert(under({3, 2}), Value::Number(0x100000005LL, Value::Type::Counter));
    made->insert(under({4, 0}), Value::Number(12345, Value::Type::TimeTicks));
    made->insert(under({5, 0}), Value::ObjectId({1, 3, 6, 1, 2, 1, 33, 1, 6, 3, 2}));
    return made;
}

} // namespace

// The subagent through a real snmpd master: what each context serves, a master that is not there yet, goes away
// and comes back, and notifications through it.
class TstSnmpSubagent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesContextsThroughTheMaster();

private:
    QTemporaryDir m_dir;
};

void TstSnmpSubagent::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("snmpd"), {QStringLiteral("/usr/sbin")}).isEmpty(),
             "snmpd is missing: run scripts/install-deps");
}

void TstSnmpSubagent::servesContextsThroughTheMaster()
{
    // The master is tried every second; a reconnection is awaited for that and a margin for a busy machine, well
    // short of net-snmp's own default of 15 s.
    const int interval = 1;
    const int wait = (interval + 5) * 1000;
    SnmpMaster master(m_dir.path(), {QStringLiteral("alpha"), QStringLiteral("beta")});
    SnmpSubagent subagent("vantrel-test", Root);
    subagent.setPingInterval(interval);
    QCOMPARE(subagent.pingInterval(), interval);
    QSignalSpy connection(&subagent, &SnmpSubagent::connectionChanged);
    subagent.setContexts({{"alpha", objects(42, "Hall")}, {"beta", objects(-3, "Lab")}});
    QString error;
    QVERIFY(subagent.start(master.socket(), &error));

    // No master yet: told once, and not again while it keeps trying.
    QTRY_COMPARE(connection.count(), 1);
    QCOMPARE(connection.at(0).at(0).toBool(), false);
    QVERIFY(master.start(&error));
    QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 2, wait);
    QCOMPARE(connection.at(1).at(0).toBool(), true);

    const QString base = QStringLiteral(".1.3.6.1.4.1.99999.7");
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("alpha"), base + QStringLiteral(".1.0")),
                              base + QStringLiteral(".1.0 = 42"), 10000);
    QCOMPARE(master.get(QStringLiteral("beta"), base + QStringLiteral(".1.0")), base + QStringLiteral(".1.0 = -3"));
    QCOMPARE(master.get(QStringLiteral("beta"), base + QStringLiteral(".2.0")), base + QStringLiteral(".2.0 = \"Lab\""));
    QVERIFY(master.get(QStringLiteral("alpha"), base + QStringLiteral(".9.0")).contains(QLatin1String("No Such Instance")));
    // Types as a manager reads them; the counter wrapped at 32 bits.
    const QMap<QString, QString> walked = master.walk(QStringLiteral("alpha"), base);
    QCOMPARE(walked.size(), 6);
    QCOMPARE(walked.value(base + QStringLiteral(".3.1")), QStringLiteral("7"));
    QCOMPARE(walked.value(base + QStringLiteral(".3.2")), QStringLiteral("5"));
    QCOMPARE(walked.value(base + QStringLiteral(".4.0")), QStringLiteral("12345"));
    QCOMPARE(walked.value(base + QStringLiteral(".5.0")), QStringLiteral(".1.3.6.1.2.1.33.1.6.3.2"));
    // The default context serves nothing of ours.
    QVERIFY(master.get(QString(), base + QStringLiteral(".1.0")).contains(QLatin1String("No Such Object")));

    // New objects, and a context dropped.
    subagent.setContexts({{"alpha", objects(43, "Hall")}});
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("alpha"), base + QStringLiteral(".1.0")),
                              base + QStringLiteral(".1.0 = 43"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!master.get(QStringLiteral("beta"), base + QStringLiteral(".1.0")).endsWith(QLatin1String("-3")),
                             5000);

    // A notification in a context, with its bindings.
    SnmpSubagent::Notification notification;
    notification.context = "alpha";
    notification.trap = under({0, 1});
    notification.bindings = {{under({1, 0}), Value::Number(43)}, {under({2, 0}), Value::Text("Hall")}};
    subagent.notify(notification);
    // snmpd's own start is told first.
    const QString trapOid = QStringLiteral(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.99999.7.0.1");
    QTRY_VERIFY_WITH_TIMEOUT(!master.notifications().filter(trapOid).isEmpty(), 10000);
    QCOMPARE(master.notifications().filter(trapOid).size(), 1);
    const QString trap = master.notifications().filter(trapOid).constFirst();
    QVERIFY2(trap.contains(QStringLiteral(".1.3.6.1.4.1.99999.7.2.0 = STRING: \"Hall\"")), qPrintable(trap));

    // The master goes and comes back: told each time, and served again.
    master.stop();
    QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 3, wait);
    QCOMPARE(connection.at(2).at(0).toBool(), false);
    QVERIFY(master.start(&error));
    QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 4, wait);
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("alpha"), base + QStringLiteral(".1.0")),
                              base + QStringLiteral(".1.0 = 43"), 10000);

    // Closed within a loop's time; a second subagent in the same program is refused.
    QElapsedTimer closing;
    closing.start();
    subagent.stop();
    QVERIFY(closing.elapsed() < 2000);
    SnmpSubagent second("other", Root);
    QVERIFY(!second.start(QString(), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TstSnmpSubagent)
#include "tst_SnmpSubagent.moc"
