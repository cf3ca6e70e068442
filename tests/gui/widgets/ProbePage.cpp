/*
 * Records calls on a page as lines such as "A busy" or "A disconnect" in a list the caller owns,
 * which must outlive the page; pages given the same list show their order.
 */
#include "ProbePage.h"

ProbePage::ProbePage(const QString &name, QStringList *log, TimeManager *timeManager)
    : WidgetBase(nullptr, timeManager)
    , m_name(name)
    , m_log(log)
{
}

void ProbePage::setControlState(ControlState state)
{
    // The state is kept even when there is no log.
    states << state;
    if (m_log)
        *m_log << QStringLiteral("%1 %2").arg(m_name, state == ControlState::Busy ? QStringLiteral("busy")
                                                                                : QStringLiteral("idle"));
}

void ProbePage::onConnect(QVariantMap *attributes)
{
    WidgetBase::onConnect(attributes);
    if (m_log)
        *m_log << QStringLiteral("%1 connect %2").arg(m_name, attributes->value(QStringLiteral("ConnectionString")).toString());
}

void ProbePage::onDisconnect()
{
    WidgetBase::onDisconnect();
    if (m_log)
        *m_log << QStringLiteral("%1 disconnect").arg(m_name);
}
