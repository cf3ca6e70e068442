#pragma once

#include <QGroupBox>

#include <memory>

namespace Ui {
class WdgBusTiming;
}

class BusSession;
class IniSettings;

// The bus timing of the Settings page: reply wait, gap between requests and retries, stored in the settings
// file and used from the next connection on.
class WdgBusTiming : public QGroupBox
{
    Q_OBJECT

public:
    WdgBusTiming(BusSession *session, IniSettings *settings, QWidget *parent = nullptr);
    ~WdgBusTiming() override;

    // Shows the timing the bus uses now, dropping what was typed.
    void showTiming();
    void apply();

signals:
    void noticeReported(const QString &message);

private:
    std::unique_ptr<Ui::WdgBusTiming> m_ui;
    BusSession *m_session;
    IniSettings *m_settings;
};
