/*
 * Lets the operator pick a port and a baud rate and drives one bus session from a single button. A
 * click leads to open or close, depending on the session's state; these put the controls into a
 * waiting state and hand over to the session, whose signals then set the button and the status
 * line to the outcome. The port list joins the system's serial ports with remembered network
 * addresses. The last opened port, those addresses and a chosen baud rate are kept in the
 * settings.
 */
#include "shell/WdgConnection.h"

#include "widgets/ElidingLineEdit.h"

#include "ui_WdgConnection.h"

#include "bus/BusSession.h"
#include "modbus/BusAddress.h"
#include "modbus/SerialPorts.h"
#include "util/IniSettings.h"
#include "messages/MessageHandler.h"

#include <QScreen>
#include <QLineEdit>
#include <QDesktopServices>
#include <QListView>
#include <QUrl>

namespace {
const QString Group = QStringLiteral("Connection");
const QString BaudRateKey = QStringLiteral("BaudRateIndex");
const QString PortKey = QStringLiteral("Port");
const QString NetworkPortsKey = QStringLiteral("NetworkPorts");
constexpr int NetworkPortsKept = 8;
} // namespace

WdgConnection::WdgConnection(BusSession *session, ConnectionHub *hub, TimeManager *timeManager,
                             MessageHandler *messageHandler, IniSettings *settings, const QString &dataFolder,
                             QWidget *parent)
    : IWdgConnection(hub, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgConnection>())
    , m_session(session)
    , m_messageHandler(messageHandler)
    , m_settings(settings)
    , m_dataFolder(dataFolder)
    , m_stableNameFolder(SerialPorts::StableNameFolder)
{
    m_ui->setupUi(this);
    bool valid = false;
    // The setting holds a position in the box, not a rate: 0 is 2400, 1 is 4800 and 2 is 9600.
    // Text such as "abc" clears valid and ends up as 2, as does a 7.
    m_baudRateIndex = settings->getValue(Group, BaudRateKey, 2).toInt(&valid);
    // A damaged or hand-edited value would leave the box blank and connecting at 0 Bd.
    if (!valid || m_baudRateIndex < 0 || m_baudRateIndex > 2)
        m_baudRateIndex = 2;

    m_ui->btShowFolder->setVisible(true);
    m_ui->cbComUsbPort->setView(new QListView(m_ui->cbComUsbPort));
    m_ui->cbBaudRate->setView(new QListView(m_ui->cbBaudRate));
    for (int rate : {2400, 4800, 9600})
        m_ui->cbBaudRate->addItem(QString::number(rate), rate);
    // Selected before the change signal is connected, so that restoring the stored rate does not
    // count as the operator's choice.
    m_ui->cbBaudRate->setCurrentIndex(m_baudRateIndex);
    // Only a rate the operator chose is written back; a value read from the file stays as it was written.
    connect(m_ui->cbBaudRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_baudRateChosen = true; });
    // Stable names are long (/dev/serial/by-id/...): the list shows them whole or cut in the middle, never
    // down to their tail, and the box's tool tip names the port in full.
    m_ui->cbComUsbPort->setLineEdit(new ElidingLineEdit(m_ui->cbComUsbPort));
    auto *portView = qobject_cast<QListView *>(m_ui->cbComUsbPort->view());
    portView->setTextElideMode(Qt::ElideMiddle);
    portView->setAccessibleName(tr("Ports"));
    m_ui->cbComUsbPort->lineEdit()->setAccessibleName(tr("Port name"));
    connect(m_ui->cbComUsbPort, &QComboBox::currentTextChanged, this, &WdgConnection::showWholePortName);
    showWholePortName();
    // Stored names are parsed again, so damaged entries and serial ports drop out. Comparing the
    // parsed form also catches one address written in two ways. The stored order is kept, and
    // entries past the limit are left out.
    for (const QString &name : settings->getValue(Group, NetworkPortsKey).toStringList()) {
        const BusAddress address = BusAddress::Parse(name);
        if (address.isNetwork() && address.isValid() && !m_networkPorts.contains(address.portName())
            && m_networkPorts.size() < NetworkPortsKept)
            m_networkPorts << address.portName();
    }
    // The list is filled before the last port is selected, because filling it clears the box and
    // would drop a name that setPort had added.
    getAvailableComPorts();
    const QString lastPort = settings->getValue(Group, PortKey).toString().trimmed();
    if (!lastPort.isEmpty())
        setPort(lastPort);

    connect(m_ui->btShowFolder, &QPushButton::clicked, this, &WdgConnection::showFolder);
    connect(session, &BusSession::lost, this,
            [this] { m_messageHandler->setStableStr(tr("Connection lost. Trying to reconnect...")); });
    connect(session, &BusSession::restored, this, &WdgConnection::showConnected);
    connect(session, &BusSession::opened, this, &WdgConnection::showConnected);
    // A failed open first returns the controls to the disconnected state; the error is handed on
    // after that, so "Disconnected" is not written over it.
    connect(session, &BusSession::openFailed, this, [this](int code, const QString &message) {
        showDisconnected();
        m_messageHandler->handleError(code, message);
    });
    connect(session, &BusSession::closed, this, &WdgConnection::showDisconnected);
    // A wrong port, or a line cut behind the adapter: open, yet nothing answers.
    connect(session, &BusSession::unitsFellSilent, this, [this] {
        m_messageHandler->setStableStr(tr("Connected to %1 — no device answers").arg(m_session->portName()));
    });
    connect(session, &BusSession::unitsAnswered, this, &WdgConnection::showConnected);
    // The port connected last is offered again.
    connect(session, &BusSession::opened, this, [this] {
        m_settings->setValue(Group, PortKey, m_session->portName());
        rememberNetworkPort(m_session->portName());
    });
    // A failed close leaves the button offering "Disconnect", so the operator can try again.
    connect(session, &BusSession::closeFailed, this, [this](int code, const QString &message) {
        showConnected();
        m_messageHandler->handleError(code, message);
    });
    connect(m_ui->btUpdateList, &QPushButton::clicked, this, &WdgConnection::getAvailableComPorts);
    connect(m_ui->btConnect, &QPushButton::clicked, this, &WdgConnection::btConnectClicked);

    m_ui->btConnect->setText(tr("Connect"));
    m_ui->btConnect->setEnabled(true);
    m_messageHandler->setStableStr(tr("Disconnected"));
}

WdgConnection::~WdgConnection()
{
    // The box is still alive here, as members are destroyed after this body; the settings object
    // must outlive this widget.
    if (m_baudRateChosen)
        m_settings->setValue(Group, BaudRateKey, m_ui->cbBaudRate->currentIndex());
}

void WdgConnection::showWholePortName()
{
    QComboBox *box = m_ui->cbComUsbPort;
    const QString help = tr("A serial port, or a gateway on the network: tcp://HOST:PORT for RTU over TCP, "
                            "modbus-tcp://HOST[:PORT] for Modbus TCP, modbus-tls://HOST[:PORT] for Modbus TCP in "
                            "TLS with a client certificate");
    const QString name = box->currentText().trimmed();
    box->setToolTip(name.isEmpty() ? help : QStringLiteral("%1\n\n%2").arg(name, help));
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) {
        box->setItemData(i, box->itemText(i), Qt::ToolTipRole);
        widest = qMax(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    }
    // The open list is as wide as its longest name, up to half the screen.
    const QScreen *screen = window()->screen();
    const int limit = screen ? screen->availableGeometry().width() / 2 : 800;
    box->view()->setMinimumWidth(qMin(widest + 4 * box->fontMetrics().averageCharWidth(), limit));
}

void WdgConnection::setPort(const QString &name)
{
    // The match is exact and case-sensitive, so a name that differs in any character is added as a
    // new entry at the end.
    int index = m_ui->cbComUsbPort->findText(name);
    if (index < 0) {
        m_ui->cbComUsbPort->addItem(name);
        index = m_ui->cbComUsbPort->count() - 1;
    }
    m_ui->cbComUsbPort->setCurrentIndex(index);
    showWholePortName();
}

bool WdgConnection::isOpen() const
{
    return m_session->isOpen();
}

void WdgConnection::getAvailableComPorts()
{
    // Names added through setPort are lost here unless the system lists them or they are among the
    // remembered network ports. The selection goes back to the first entry.
    m_ui->cbComUsbPort->clear();
    for (const QString &name : SerialPorts::available(m_stableNameFolder))
        m_ui->cbComUsbPort->addItem(QIcon(), name);
    for (const QString &name : qAsConst(m_networkPorts))
        m_ui->cbComUsbPort->addItem(QIcon(), name);
    m_ui->cbComUsbPort->setCurrentIndex(0);
    showWholePortName();
}

void WdgConnection::rememberNetworkPort(const QString &name)
{
    if (!BusAddress::Parse(name).isNetwork())
        return;
    // Removing the name before putting it in front moves a known address up instead of doubling
    // it. With eight kept, a ninth new one pushes out the oldest.
    m_networkPorts.removeAll(name);
    m_networkPorts.prepend(name);
    while (m_networkPorts.size() > NetworkPortsKept)
        m_networkPorts.removeLast();
    m_settings->setValue(Group, NetworkPortsKey, m_networkPorts);
    // The box is extended rather than refilled, which would move the selection away from the port
    // just opened.
    if (m_ui->cbComUsbPort->findText(name) < 0)
        m_ui->cbComUsbPort->addItem(name);
    showWholePortName();
}

void WdgConnection::btConnectClicked()
{
    if (m_session->isOpen())
        close();
    else
        open();
}

void WdgConnection::open()
{
    // The controls stay disabled until the session reports the outcome. The waiting texts are set
    // before the session is called, so an outcome reported during that call is not overwritten.
    setControlsEnabled(false);
    m_messageHandler->setStableStr(tr("Connecting..."));
    m_ui->btConnect->setText(tr("Connecting..."));
    m_session->open(m_ui->cbComUsbPort->currentText().trimmed(), m_ui->cbBaudRate->currentData(Qt::UserRole).toInt());
}

void WdgConnection::close()
{
    // The button alone is disabled here, since the port and rate boxes have been disabled since
    // open.
    m_ui->btConnect->setEnabled(false);
    m_messageHandler->setStableStr(tr("Disconnecting..."));
    m_ui->btConnect->setText(tr("Disconnecting..."));
    m_session->close();
}

void WdgConnection::showConnected()
{
    // Enables the button but not the port box, the rate box or the update button, which stay
    // locked while the bus is open. Reached on opening, on reconnecting, when units answer again
    // and after a failed close.
    m_ui->btConnect->setText(tr("Disconnect"));
    m_ui->btConnect->setEnabled(true);
    m_messageHandler->setStableStr(tr("Connected to %1").arg(m_session->portName()));
}

void WdgConnection::showDisconnected()
{
    m_ui->btConnect->setText(tr("Connect"));
    // The whole strip is usable again, so another port or rate can be chosen before the next
    // connect.
    setControlsEnabled(true);
    m_messageHandler->setStableStr(tr("Disconnected"));
}

void WdgConnection::setControlsEnabled(bool enabled)
{
    m_ui->btConnect->setEnabled(enabled);
    m_ui->btUpdateList->setEnabled(enabled);
    m_ui->cbComUsbPort->setEnabled(enabled);
    m_ui->cbBaudRate->setEnabled(enabled);
}

void WdgConnection::showFolder()
{
    // The desktop's own file browser; a failure to start it is silent.
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_dataFolder));
}
