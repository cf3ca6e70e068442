#include "bus/BusTimingOptions.h"

#include <QCommandLineParser>

BusTimingOptions::BusTimingOptions()
    : m_replyWait(QStringLiteral("reply-wait"),
                  tr("Milliseconds a reply is waited for (%1-%2; default %3 on a serial port, %4 over the network).")
                      .arg(BusTiming::MinReplyWait)
                      .arg(BusTiming::MaxReplyWait)
                      .arg(BusTiming::SerialReplyWait)
                      .arg(BusTiming::NetworkReplyWait),
                  QStringLiteral("ms"))
    , m_requestGap(QStringLiteral("request-gap"),
                   tr("Milliseconds of quiet on the bus before each request (0-%1, default 0).")
                       .arg(BusTiming::MaxRequestGap),
                   QStringLiteral("ms"))
    , m_retries(QStringLiteral("retries"),
                tr("How often a failed read is tried again (0-%1, default 0); writes are never repeated.")
                    .arg(BusTiming::MaxRetries),
                QStringLiteral("count"))
{
}

void BusTimingOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOption(m_replyWait);
    parser.addOption(m_requestGap);
    parser.addOption(m_retries);
}

bool BusTimingOptions::apply(const QCommandLineParser &parser, BusTiming *timing, QString *error) const
{
    const auto number = [&](const QCommandLineOption &option, int low, int high, int *value) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const QString text = parser.value(option);
        const int parsed = text.trimmed().toInt(&ok);
        if (!ok || parsed < low || parsed > high) {
            *error = tr("--%1 \"%2\" is not %3 to %4.").arg(option.names().constFirst(), text).arg(low).arg(high);
            return false;
        }
        *value = parsed;
        return true;
    };
    int replyWait = timing->replyWait();
    int requestGap = timing->requestGap();
    int retries = timing->retries();
    if (!number(m_replyWait, BusTiming::MinReplyWait, BusTiming::MaxReplyWait, &replyWait)
        || !number(m_requestGap, 0, BusTiming::MaxRequestGap, &requestGap)
        || !number(m_retries, 0, BusTiming::MaxRetries, &retries))
        return false;
    timing->setReplyWait(replyWait);
    timing->setRequestGap(requestGap);
    timing->setRetries(retries);
    return true;
}
