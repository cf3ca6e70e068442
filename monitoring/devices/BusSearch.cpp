/*
 * Pings a list of addresses, keeping up to Window probes on their way. start() fills the window,
 * and each probe that ends, answered or not, comes back through probeFinished(), which launches
 * the next or reports the end. m_launched doubles as the index of the next address, and m_launched
 * - m_ended is the number still under way.
 */
#include "devices/BusSearch.h"

#include "async/Token.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"

BusSearch::BusSearch(ConnectionHub *hub, const QVector<int> &addresses, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_addresses(addresses)
{
}

void BusSearch::start()
{
    // With no address no probe would ever end, so the end has to be told from here.
    if (m_addresses.isEmpty()) {
        emit finished(0);
        return;
    }
    while (m_launched < m_addresses.size() && m_launched - m_ended < Window)
        launchNext();
}

void BusSearch::launchNext()
{
    const int address = m_addresses.at(m_launched++);
    auto *probe = new MappedParameter(address, Keys::Ping, QVariant(0u), ParameterType::SupressErrorMessage, this);
    connect(probe, &MappedParameter::valueReceived, this, [this, address] {
        ++m_found;
        m_foundAddresses.append(address);
        emit deviceFound(address);
    });
    Token *token = probe->receiveToken();
    // Queued behind the token's own handling of the answer (the value reaching the probe); also keeps a
    // token failed at once (no connection) from launching the next probe from within this one.
    const auto ended = [this, probe] {
        probe->deleteLater();
        probeFinished();
    };
    connect(token, &Token::completed, this, ended, Qt::QueuedConnection);
    connect(token, &Token::errorOccurred, this, ended, Qt::QueuedConnection);
    m_hub->executeToken(token);
}

void BusSearch::cancel()
{
    if (m_cancelled || m_ended == m_addresses.size())
        return;
    m_cancelled = true;
    // With no probe under way probeFinished() will not run again, so nothing else would emit
    // finished().
    if (m_ended == m_launched)
        emit finished(m_found);
}

void BusSearch::probeFinished()
{
    ++m_ended;
    emit probeEnded(m_ended, m_addresses.size());
    if (m_launched < m_addresses.size() && !m_cancelled)
        launchNext();
    else if (m_ended == m_launched)
        emit finished(m_found);
}
