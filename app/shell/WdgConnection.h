#pragma once

#include "widgets/IWdgConnection.h"

#include <memory>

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
    WdgConnection(ConnectionHub *hub, TimeManager *timeManager, MessageHandler *messageHandler, IniSettings *settings,
                  QWidget *parent = nullptr);
    ~WdgConnection() override;

    // Puts a port into the port box and selects it (virtual and network ports are not in the system's list).
    void setPort(const QString &name);
    bool isOpen() const { return m_isOpen; }
    // Where "Update list" looks for stable port names (udev's by-id folder unless told otherwise).
    void setStableNameFolder(const QString &folder) { m_stableNameFolder = folder; }

public slots:
    void handleDisconnect();
    void handleReconnect();
    void getAvailableComPorts();
    void btConnectClicked();

private:
    void open();
    void close();
    void showConnected();
    void showDisconnected();
    void setControlsEnabled(bool enabled);
    void showFolder();

    std::unique_ptr<Ui::WdgConnection> m_ui;
    MessageHandler *m_messageHandler;
    IniSettings *m_settings;
    QString m_portName;
    QString m_stableNameFolder;
    int m_baudRateIndex = 2;
    bool m_baudRateChosen = false;
    bool m_isOpen = false;
};
