#pragma once

#include "widgets/IWdgConnection.h"

#include <memory>

class BusSession;
class IniSettings;
class MessageHandler;

namespace Ui {
class WdgConnection;
}

// The strip at the top of the main window: port, baud rate, and the button that opens or closes the bus.
class WdgConnection : public IWdgConnection
{
    Q_OBJECT

public:
    // "Show folder..." opens dataFolder.
    WdgConnection(BusSession *session, ConnectionHub *hub, TimeManager *timeManager, MessageHandler *messageHandler,
                  IniSettings *settings, const QString &dataFolder, QWidget *parent = nullptr);
    ~WdgConnection() override;

    // Puts a port into the port box and selects it (virtual and network ports are not in the system's list).
    void setPort(const QString &name);
    bool isOpen() const;
    // Where "Update list" looks for stable port names (udev's by-id folder unless told otherwise).
    void setStableNameFolder(const QString &folder) { m_stableNameFolder = folder; }

public slots:
    void getAvailableComPorts();
    void btConnectClicked();

private:
    // The port's whole name in the box's tool tip and list; the list as wide as its longest name.
    void showWholePortName();
    void open();
    void close();
    void showConnected();
    void showDisconnected();
    void setControlsEnabled(bool enabled);
    void showFolder();

    std::unique_ptr<Ui::WdgConnection> m_ui;
    BusSession *m_session;
    MessageHandler *m_messageHandler;
    IniSettings *m_settings;
    QString m_dataFolder;
    QString m_stableNameFolder;
    int m_baudRateIndex = 2;
    bool m_baudRateChosen = false;
    // Gateways connected to, newest first: offered in the list beside the serial ports.
    QStringList m_networkPorts;

    void rememberNetworkPort(const QString &name);
};
