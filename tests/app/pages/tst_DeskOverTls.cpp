/*
 * Runs the desktop objects as a Modbus TLS client of a monitor service that polls a simulated
 * unit, and checks both ends: what the pages show and which frames reach the simulator.
 * initTestCase() makes the certificates, starts the service, waits until it listens, and only then
 * connects the desk, since each step needs the one before. The tests share that one connection and
 * the simulator's running frame counts, so the order in which they write matters. The last test
 * builds a second, unconnected desk without a certificate.
 */
#include "MonitorSite.h"
#include "TestCertificates.h"

#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "messages/MessageHandler.h"
#include "pages/WdgScheme.h"
#include "pages/WdgSettings.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"
#include "util/AccessUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The desktop program on an operator's desk, attached over MODBUS/TCP Security to the service that owns the bus:
// live pages, and the Settings page writing what the desk certificate's role allows.
class TstDeskOverTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesAreLive();
    void settingsWrittenAsTheRoleAllows();
    void noCertificateNoConnection();

private:
    template <typename T>
    T *child(QWidget *parent, const char *name) const
    {
        return parent->findChild<T *>(QLatin1String(name));
    }
    void showTab(const QString &caption);
    // The desktop objects with a settings file of the given text.
    std::unique_ptr<ApplicationObjects> desk(QTemporaryDir &dir, const QByteArray &settings);

    std::unique_ptr<MonitorSite> m_site;
    TestCertificates m_certificates;
    // The same port goes into the service's TlsListen setting and into the address the desk
    // connects to.
    ReservedPort m_secure;
    QTemporaryDir m_deskDir;
    std::unique_ptr<ApplicationObjects> m_desk;
};

// Builds a desk that is ready to connect but not connected, so a caller can put a spy on it first.
// Returns null when the settings file can't be written. The given text is added after the device
// list and has to bring its own group header.
std::unique_ptr<ApplicationObjects> TstDeskOverTls::desk(QTemporaryDir &dir, const QByteArray &settings)
{
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    if (!config.open(QIODevice::WriteOnly))
        return nullptr;
    config.write("[Devices]\nDeviceVector=1, Main\n" + settings);
    config.close();
    auto objects = std::make_unique<ApplicationObjects>(dir.path());
    // Both questions are answered in code, as a modal dialog would stop the test with nobody there
    // to close it.
    const Confirmation yes = [](QWidget *, const QString &, const QString &) { return true; };
    objects->mainWindow->findChild<WdgSettings *>()->setConfirmation(yes);
    objects->mainWindow->findChild<WdgSettings *>()->setEditsQuestion(
        [](QWidget *, const QString &, bool) { return WdgSettings::EditsChoice::Discard; });
    objects->mainWindow->show();
    objects->wdgConnection->setPort(QStringLiteral("modbus-tls://127.0.0.1:%1").arg(m_secure.port()));
    return objects;
}

void TstDeskOverTls::initTestCase()
{
    m_site = std::make_unique<MonitorSite>(QStringList{}, QStringLiteral("1"));
    QString error;
    QVERIFY2(m_certificates.make(m_site->dir(), &error), qPrintable(error));
    // The certificate is named "desk" and carries the role "Master". Later checks rest on both:
    // the name shows up in the service's output, and the role is too low for a servicer's setting.
    QVERIFY2(m_certificates.makeClient(m_site->dir(), QStringLiteral("desk"), QStringLiteral("Master"), false, &error),
             qPrintable(error));
    m_site->setConfig("[Devices]\nDeviceVector=1, Main\n[ModbusServer]\nCertificate=server.pem\nKey=server.key\n"
                      "CaCertificates=ca.pem\nTlsListen=127.0.0.1:" + QByteArray::number(m_secure.port()) + "\n");
    ReservedPort plain;
    QVERIFY(m_site->start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"),
                           QStringLiteral("127.0.0.1:%1").arg(plain.port())}));
    // Connecting before the listener is up would fail, so the service's own message is awaited;
    // its whole output is printed if the wait runs out.
    QTRY_VERIFY2_WITH_TIMEOUT(m_site->errorOutput().contains(QLatin1String("listening with TLS on")),
                              qPrintable(m_site->errorOutput()), 15000);

    const QString folder = m_site->dir() + QLatin1Char('/');
    m_desk = desk(m_deskDir, "[ModbusTls]\nCertificate=" + (folder + "desk.pem").toUtf8() + "\nKey="
                                 + (folder + "desk.key").toUtf8() + "\nCaCertificates=" + m_certificates.caFile.toUtf8()
                                 + "\n");
    QVERIFY(m_desk);
    m_desk->wdgConnection->btConnectClicked();
    QTRY_VERIFY_WITH_TIMEOUT(m_desk->wdgConnection->isOpen(), 10000);
    // Ticks every 700 ms, more often than the service's interval of 1, which lets pagesAreLive()
    // tell the desk's reads from the service's.
    m_desk->timeManager->start(700);
    QTRY_VERIFY_WITH_TIMEOUT(m_desk->deviceModel->device(0)->isOnline(), 15000);
}

void TstDeskOverTls::cleanupTestCase()
{
    // The desk goes first, while the service it is attached to still runs; then the service must
    // end with exit code 0.
    m_desk.reset();
    if (m_site)
        QCOMPARE(m_site->stop(), 0);
    // The passwords are static and would otherwise outlast the desk objects.
    AccessUtils::MasterPassword.clear();
    AccessUtils::ServicerPassword.clear();
}

// Finds the tab by its caption; when none matches, the current tab stays.
void TstDeskOverTls::showTab(const QString &caption)
{
    auto *tabs = m_desk->mainWindow->findChild<QTabWidget *>();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption)
            tabs->setCurrentIndex(i);
    }
}

void TstDeskOverTls::pagesAreLive()
{
    showTab(QStringLiteral("Scheme"));
    auto *scheme = m_desk->mainWindow->findChild<WdgScheme *>();
    auto *voltage = child<QLineEdit>(scheme, "edOutVoltageA");
    QTRY_VERIFY_WITH_TIMEOUT(!voltage->text().isEmpty(), 10000);
    QVERIFY2(voltage->text().toDouble() > 220 && voltage->text().toDouble() < 240, qPrintable(voltage->text()));
    // The bus still has one master: the desk's reads are answered from the service's.
    const int before = m_site->simulator().count("rx 01 04 75 30 00 26");
    QElapsedTimer clock;
    clock.start();
    // The frame is a read of input registers (function 04) at unit 1 from 0x7530, 0x26 = 38
    // registers. Three more of them show that polling goes on.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->simulator().count("rx 01 04 75 30 00 26") >= before + 3, 10000);
    const int reads = m_site->simulator().count("rx 01 04 75 30 00 26") - before;
    // Rounded up: 2.4 s counts as 3, which allows 4 reads. Had the desk's ticks of 700 ms been
    // passed on to the bus as well, the count would exceed this limit.
    const int seconds = int(clock.elapsed() / 1000) + 1;
    QVERIFY2(reads <= seconds + 1, qPrintable(QStringLiteral("%1 block reads in %2 s").arg(reads).arg(seconds)));
    // Function 06 writes a single register. None may have been sent by now, and the next test
    // counts its writes from zero.
    QCOMPARE(m_site->simulator().count("rx 01 06"), 0);
}

void TstDeskOverTls::settingsWrittenAsTheRoleAllows()
{
    // The spy has to exist before the refused write, or its message would be missed.
    QSignalSpy messages(m_desk->messageHandler, &MessageHandler::messageAdded);
    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_desk->coreManager->changeAccessLevel(AccessLevel::Servicer, QStringLiteral("servicer1234ab"));
    showTab(QStringLiteral("Settings"));
    auto *settings = m_desk->mainWindow->findChild<WdgSettings *>();
    auto *capacity = child<QSpinBox>(settings, "numOneBatteryCapacity");
    auto *send = child<QPushButton>(settings, "btSend");
    // The value has to arrive from the unit first; an edit made earlier would not start from what
    // the unit holds.
    QTRY_COMPARE_WITH_TIMEOUT(capacity->value(), 100, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 10000);

    // Two master's settings in one upload: through the service to the unit one after the other, in the service's
    // record under the desk's certificate.
    auto *current = child<QSpinBox>(settings, "numMaxChargeCurrent");
    capacity->setValue(120);
    emit capacity->editingFinished();
    // The new value must differ from the present one to count as an edit: 25 becomes 26, anything
    // else becomes 25.
    current->setValue(current->value() == 25 ? 26 : 25);
    emit current->editingFinished();
    // The value as two hex digits, the way the simulator prints a frame: 25 gives 19 and 26 gives
    // 1a.
    const QByteArray currentWrite = "rx 01 06 9c 56 00 " + QByteArray::number(current->value(), 16).rightJustified(2, '0');
    send->click();
    // Register 0x9c54 is 40020 and 0x78 is the 120 set above.
    QTRY_COMPARE_WITH_TIMEOUT(m_site->simulator().count("rx 01 06 9c 54 00 78"), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_site->simulator().count(currentWrite), 1, 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_site->errorOutput().contains(QLatin1String("(Modbus TLS certificate CN=desk at ")),
                              qPrintable(m_site->errorOutput()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 10000);

    // A servicer's setting is beyond the certificate's role: refused by the service, and said so.
    auto *range = child<QComboBox>(settings, "cbBypassFrequencyRange");
    QTRY_VERIFY_WITH_TIMEOUT(range->currentIndex() >= 0, 10000);
    // Steps to the next entry and wraps round at the last, so the choice changes whatever the unit
    // held.
    range->setCurrentIndex((range->currentIndex() + 1) % range->count());
    send->click();
    // Looks for the refusal among all the messages so far and returns its second argument, so the
    // wait ends only if the refusal was told with that flag set.
    const auto told = [&messages] {
        for (const QList<QVariant> &message : messages) {
            if (message.at(0).toString().contains(QLatin1String("does not let this program's certificate write it")))
                return message.at(1).toBool();
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(told(), 10000);
    // Still the two master's settings from above; the refused one never became a frame.
    QCOMPARE(m_site->simulator().count("rx 01 06"), 2);
    m_desk->coreManager->changeAccessLevel(AccessLevel::User, QString());
}

void TstDeskOverTls::noCertificateNoConnection()
{
    // modbus-tls without a certificate in the settings: told, and never tried in the clear.
    QTemporaryDir dir;
    // An empty settings text leaves out the [ModbusTls] group that initTestCase() gives the shared
    // desk.
    std::unique_ptr<ApplicationObjects> bare = desk(dir, QByteArray());
    QVERIFY(bare);
    QSignalSpy messages(bare->messageHandler, &MessageHandler::messageAdded);
    bare->wdgConnection->btConnectClicked();
    const auto told = [&messages] {
        for (const QList<QVariant> &message : messages) {
            if (message.at(0).toString().contains(QLatin1String("a client certificate is needed")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(told(), 10000);
    QVERIFY(!bare->wdgConnection->isOpen());
}

QTEST_MAIN(TstDeskOverTls)
#include "tst_DeskOverTls.moc"
