#include "shell/WdgConnection.h"

#include "ui_WdgConnection.h"

#include "async/Token.h"
#include "hub/ConnectionHub.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/SerialPorts.h"
#include "params/TimeManager.h"
#include "util/IniSettings.h"
#include "util/Utils.h"
#include "widgets/MessageHandler.h"

#include <QDesktopServices>
#include <QDir>
#include <QListView>
#include <QPointer>
#include <QUrl>

namespace {
const QString Group = QStringLiteral("Connection");
const QString BaudRateKey = QStringLiteral("BaudRateIndex");
constexpr int PollingInterval = 5000;
} // namespace

WdgConnection::WdgConnection(ConnectionHub *hub, TimeManager *timeManager, MessageHandler *messageHandler,
                             IniSettings *settings, QWidget *parent)
    : IWdgConnection(hub, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgConnection>())
    , m_messageHandler(messageHandler)
    , m_settings(settings)
    , m_stableNameFolder(SerialPorts::StableNameFolder)
{
    m_ui->setupUi(this);
    bool valid = false;
    m_baudRateIndex = settings->getValue(Group, BaudRateKey, 2).toInt(&valid);
    // A damaged or hand-edited value would leave the box blank and connecting at 0 Bd.
    if (!valid || m_baudRateIndex < 0 || m_baudRateIndex > 2)
        m_baudRateIndex = 2;

    m_ui->btShowFolder->setVisible(true);
    m_ui->cbComUsbPort->setView(new QListView(m_ui->cbComUsbPort));
    m_ui->cbBaudRate->setView(new QListView(m_ui->cbBaudRate));
    for (int rate : {2400, 4800, 9600})
        m_ui->cbBaudRate->addItem(QString::number(rate), rate);
    m_ui->cbBaudRate->setCurrentIndex(m_baudRateIndex);
    // Only a rate the operator chose is written back; a value read from the file stays as it was written.
    connect(m_ui->cbBaudRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_baudRateChosen = true; });
    getAvailableComPorts();

    connect(m_ui->btShowFolder, &QPushButton::clicked, this, &WdgConnection::showFolder);
    connect(hub, &ConnectionHub::disconnected, this, &WdgConnection::handleDisconnect, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::reconnected, this, &WdgConnection::handleReconnect, Qt::QueuedConnection);
    connect(m_ui->btUpdateList, &QPushButton::clicked, this, &WdgConnection::getAvailableComPorts);
    connect(m_ui->btConnect, &QPushButton::clicked, this, &WdgConnection::btConnectClicked);

    m_ui->btConnect->setText(tr("Connect"));
    m_ui->btConnect->setEnabled(true);
    m_messageHandler->setStableStr(tr("Disconnected"));
}

WdgConnection::~WdgConnection()
{
    if (m_baudRateChosen)
        m_settings->setValue(Group, BaudRateKey, m_ui->cbBaudRate->currentIndex());
}

void WdgConnection::setPort(const QString &name)
{
    int index = m_ui->cbComUsbPort->findText(name);
    if (index < 0) {
        m_ui->cbComUsbPort->addItem(name);
        index = m_ui->cbComUsbPort->count() - 1;
    }
    m_ui->cbComUsbPort->setCurrentIndex(index);
}

void WdgConnection::handleDisconnect()
{
    m_messageHandler->setStableStr(tr("Connection lost. Trying to reconnect..."));
}

void WdgConnection::handleReconnect()
{
    m_messageHandler->setStableStr(tr("Connected to %1").arg(m_portName));
}

void WdgConnection::getAvailableComPorts()
{
    m_ui->cbComUsbPort->clear();
    for (const QString &name : SerialPorts::available(m_stableNameFolder))
        m_ui->cbComUsbPort->addItem(QIcon(), name);
    m_ui->cbComUsbPort->setCurrentIndex(0);
}

void WdgConnection::btConnectClicked()
{
    if (m_isOpen)
        close();
    else
        open();
}

void WdgConnection::open()
{
    setControlsEnabled(false);
    m_messageHandler->setStableStr(tr("Connecting..."));
    m_ui->btConnect->setText(tr("Connecting..."));
    m_portName = m_ui->cbComUsbPort->currentText().trimmed();

    const QPointer<WdgConnection> self(this);
    Token *token = Token::Simple(
        [self](Token *) {
            if (!self)
                return;
            self->m_isOpen = true;
            self->m_timeManager->start(PollingInterval);
            self->showConnected();
        },
        [self](Token *, int code, const QString &message) {
            if (!self)
                return;
            self->showDisconnected();
            self->m_messageHandler->handleError(code, message);
        });
    ModbusConnectContent::SetupOpenToken(token, 0, m_portName, m_ui->cbBaudRate->currentData(Qt::UserRole).toInt());
    m_hub->openConnection(0, token);
}

void WdgConnection::close()
{
    m_ui->btConnect->setEnabled(false);
    m_messageHandler->setStableStr(tr("Disconnecting..."));
    m_ui->btConnect->setText(tr("Disconnecting..."));
    const QPointer<WdgConnection> self(this);
    Token *token = Token::Simple(
        [self](Token *) {
            if (!self)
                return;
            self->m_isOpen = false;
            self->m_timeManager->stop();
            self->showDisconnected();
        },
        [self](Token *, int code, const QString &message) {
            if (!self)
                return;
            self->showConnected();
            self->m_messageHandler->handleError(code, message);
        });
    m_hub->closeConnection(token);
}

void WdgConnection::showConnected()
{
    m_ui->btConnect->setText(tr("Disconnect"));
    m_ui->btConnect->setEnabled(true);
    m_messageHandler->setStableStr(tr("Connected to %1").arg(m_portName));
}

void WdgConnection::showDisconnected()
{
    m_ui->btConnect->setText(tr("Connect"));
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
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::toNativeSeparators(Utils::DefaultLocation)));
}
