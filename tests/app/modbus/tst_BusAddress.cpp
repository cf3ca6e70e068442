/*
 * Checks how BusAddress::Parse turns a port name into a kind, host and port, or refuses it.
 * parse_data() fills a table of names with the expected parts, and QtTest runs parse() once for
 * each row. A refused row still has to state the right kind, since that is compared before
 * validity ends the test; its host and port columns are not compared.
 */
#include "modbus/BusAddress.h"

#include <QtTest>

class TstBusAddress : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TstBusAddress::parse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("valid");
    const int serial = int(BusAddress::Kind::Serial);
    const int rtu = int(BusAddress::Kind::RtuOverTcp);
    const int mbap = int(BusAddress::Kind::ModbusTcp);
    const int tls = int(BusAddress::Kind::ModbusTls);

    // A valid serial path runs through the host and port checks too, so it must give an empty host
    // and port 0.
    QTest::newRow("device path") << "/dev/ttyUSB0" << serial << "" << 0 << true;
    QTest::newRow("stable name") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << serial << "" << 0 << true;
    QTest::newRow("path with spaces around") << "  /dev/ttyS1 " << serial << "" << 0 << true;
    QTest::newRow("rtu over tcp") << "tcp://10.0.0.7:4001" << rtu << "10.0.0.7" << 4001 << true;
    QTest::newRow("rtu over tcp by name") << "tcp://moxa-3.plant:950" << rtu << "moxa-3.plant" << 950 << true;
    QTest::newRow("rtu over tcp needs a port") << "tcp://10.0.0.7" << rtu << "" << 0 << false;
    // Without a port in the name, modbus-tcp takes 502 and modbus-tls takes 802; plain tcp has no
    // default and is refused.
    QTest::newRow("modbus tcp, default port") << "modbus-tcp://gw.plant" << mbap << "gw.plant" << 502 << true;
    QTest::newRow("modbus tcp, port given") << "modbus-tcp://192.168.1.20:1502" << mbap << "192.168.1.20" << 1502
                                            << true;
    QTest::newRow("modbus tcp, scheme in capitals") << "Modbus-TCP://gw:502" << mbap << "gw" << 502 << true;
    // The brackets keep the colons of the address apart from the port and are not part of the
    // host.
    QTest::newRow("ipv6") << "modbus-tcp://[::1]:5020" << mbap << "::1" << 5020 << true;
    QTest::newRow("no host") << "modbus-tcp://:502" << mbap << "" << 0 << false;
    QTest::newRow("modbus tls, default port") << "modbus-tls://ups-server" << tls << "ups-server" << 802 << true;
    QTest::newRow("modbus tls, port given") << "modbus-tls://10.0.0.9:1802" << tls << "10.0.0.9" << 1802 << true;
    QTest::newRow("modbus tls, no host") << "modbus-tls://:802" << tls << "" << 0 << false;
    QTest::newRow("a path after the host") << "tcp://gw:4001/ttyS0" << rtu << "" << 0 << false;
    QTest::newRow("a user before the host") << "tcp://admin@gw:4001" << rtu << "" << 0 << false;
    // Ports are 16 bits wide, so 65535 is the highest.
    QTest::newRow("port out of range") << "tcp://gw:70000" << rtu << "" << 0 << false;
    // A scheme that is not known is reported as Serial, yet invalid.
    QTest::newRow("unknown scheme") << "udp://gw:502" << serial << "" << 0 << false;
}

void TstBusAddress::parse()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, valid);
    const BusAddress address = BusAddress::Parse(name);
    QCOMPARE(int(address.kind()), kind);
    QCOMPARE(address.isValid(), valid);
    QCOMPARE(address.errorString().isEmpty(), valid);
    QCOMPARE(address.portName(), name.trimmed());
    if (!valid)
        return;
    QCOMPARE(address.host(), host);
    QCOMPARE(int(address.port()), port);
    QCOMPARE(address.isNetwork(), kind != int(BusAddress::Kind::Serial));
}

QTEST_GUILESS_MAIN(TstBusAddress)
#include "tst_BusAddress.moc"
