/*
 * Moves the bus timing between three spin boxes, the settings file and the session. showTiming()
 * fills the boxes from the session, and apply() builds a fresh BusTiming from them, saves it and
 * hands it to the session. A reply wait of 0 in BusTiming stands for the default, which the box
 * shows as its lowest value.
 */
#include "pages/WdgBusTiming.h"

#include "ui_WdgBusTiming.h"

#include "bus/BusSession.h"
#include "modbus/BusTiming.h"
#include "util/IniSettings.h"

WdgBusTiming::WdgBusTiming(BusSession *session, IniSettings *settings, QWidget *parent)
    : QGroupBox(parent)
    , m_ui(std::make_unique<Ui::WdgBusTiming>())
    , m_session(session)
    , m_settings(settings)
{
    m_ui->setupUi(this);
    // One below the shortest wait stands for the transport's own default.
    m_ui->numReplyWait->setRange(BusTiming::MinReplyWait - 1, BusTiming::MaxReplyWait);
    m_ui->numReplyWait->setSpecialValueText(tr("Default"));
    m_ui->numReplyWait->setSingleStep(50);
    m_ui->numReplyWait->setToolTip(tr("Default: %1 ms on a serial port, %2 ms over the network. Gateways add "
                                      "latency: allow for it here.")
                                       .arg(BusTiming::SerialReplyWait)
                                       .arg(BusTiming::NetworkReplyWait));
    m_ui->numRequestGap->setRange(0, BusTiming::MaxRequestGap);
    m_ui->numRequestGap->setSingleStep(10);
    m_ui->numRequestGap->setToolTip(tr("Quiet on the bus before each request; some gateways need 100 ms or more."));
    m_ui->numRetries->setRange(0, BusTiming::MaxRetries);
    m_ui->numRetries->setToolTip(tr("A read that failed is sent again this often; a write never is."));
    connect(m_ui->btApplyBusTiming, &QPushButton::clicked, this, &WdgBusTiming::apply);
    // Runs after the ranges are set, since a spin box clamps values to the range it has at that
    // moment.
    showTiming();
}

// Defined here, where the Ui class is complete; the unique_ptr in the header could not delete a
// merely declared type.
WdgBusTiming::~WdgBusTiming() = default;

void WdgBusTiming::showTiming()
{
    const BusTiming timing = m_session->timing();
    m_ui->numReplyWait->setValue(timing.replyWait() > 0 ? timing.replyWait() : m_ui->numReplyWait->minimum());
    m_ui->numRequestGap->setValue(timing.requestGap());
    m_ui->numRetries->setValue(timing.retries());
}

void WdgBusTiming::apply()
{
    BusTiming timing;
    const int replyWait = m_ui->numReplyWait->value();
    // The reverse of showTiming(): the box's lowest value, one below MinReplyWait, is turned back
    // into 0.
    timing.setReplyWait(replyWait < BusTiming::MinReplyWait ? 0 : replyWait);
    timing.setRequestGap(m_ui->numRequestGap->value());
    timing.setRetries(m_ui->numRetries->value());
    timing.save(*m_settings);
    m_session->setTiming(timing);
    emit noticeReported(m_session->isOpen() ? tr("Bus timing saved; it is used from the next connection.")
                                            : tr("Bus timing saved."));
}
