#include "modbus/SerialPorts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <unistd.h>

// The remedy shown when the system refuses a port names the group owning the port's device node.
class TstSerialPorts : public QObject
{
    Q_OBJECT

private slots:
    void nodePaths_data();
    void nodePaths();
    void remedyNamesTheOwningGroup();
    void remedyWithoutNode();
};

void TstSerialPorts::nodePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("kernel name") << "ttyUSB0" << "/dev/ttyUSB0";
    QTest::newRow("path") << "/dev/pts/4" << "/dev/pts/4";
    QTest::newRow("stable name") << "/dev/serial/by-id/usb-FTDI-if00" << "/dev/serial/by-id/usb-FTDI-if00";
}

void TstSerialPorts::nodePaths()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(SerialPorts::nodePath(name), path);
}

void TstSerialPorts::remedyNamesTheOwningGroup()
{
    // Any group other than root will do: the node is made to belong to it, reached through a link.
    const struct group *owner = getgrnam("dialout");
    if (!owner)
        owner = getgrnam("tty");
    if (!owner || geteuid() != 0)
        QSKIP("needs root and a dialout or tty group to give a file to a group");
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("ttyFake0"));
    QFile file(node);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(chown(QFile::encodeName(node).constData(), 0, owner->gr_gid), 0);
    const QString link = dir.filePath(QStringLiteral("usb-Adapter-if00"));
    QVERIFY(QFile::link(node, link));

    const QString remedy = SerialPorts::permissionRemedy(link);
    const QString group = QString::fromLocal8Bit(owner->gr_name);
    QVERIFY2(remedy.contains(QStringLiteral("\"%1\"").arg(group)), qPrintable(remedy));
    QVERIFY(remedy.contains(QStringLiteral("usermod -aG %1").arg(group)));
    QVERIFY(remedy.contains(link));
    QVERIFY(remedy.contains(QStringLiteral("log out and in again")));
}

void TstSerialPorts::remedyWithoutNode()
{
    const QString remedy = SerialPorts::permissionRemedy(QStringLiteral("ttyVantrelNoSuchPort"));
    QVERIFY(remedy.contains(QStringLiteral("\"dialout\"")));
    QVERIFY(remedy.contains(QStringLiteral("/dev/ttyVantrelNoSuchPort")));
}

QTEST_GUILESS_MAIN(TstSerialPorts)
#include "tst_SerialPorts.moc"
