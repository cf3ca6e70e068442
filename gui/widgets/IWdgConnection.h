/*
 * Gives derived connection panels the hub and the time manager, and declares the signal that
 * passes them a settings map by pointer.
 */
#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QVariantMap>
#include <QWidget>

class ConnectionHub;
class TimeManager;

// Base of the connection panel.
class MIRROXWIDGETS_EXPORT IWdgConnection : public QWidget
{
    Q_OBJECT

public:
    IWdgConnection(ConnectionHub *hub, TimeManager *timeManager, QWidget *parent = nullptr);

signals:
    void settingsUpdated(QVariantMap *attributes);

protected:
    ConnectionHub *m_hub;
    TimeManager *m_timeManager;
};
