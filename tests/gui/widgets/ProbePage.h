#pragma once

#include "widgets/WidgetBase.h"

#include <QStringList>

// A page that records what the framework and the polling do to it.
class ProbePage : public WidgetBase
{
    Q_OBJECT

public:
    ProbePage(const QString &name, QStringList *log, TimeManager *timeManager = nullptr);

    void setControlState(ControlState state) override;
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;
    bool connectedNow() const { return isConnected(); }

    QList<ControlState> states;

private:
    QString m_name;
    QStringList *m_log;
};
