#include "modbus/BusTiming.h"

#include "util/IniSettings.h"

namespace {

const QString Group = QStringLiteral("Bus");
const QString ReplyWaitKey = QStringLiteral("ReplyWait");
const QString RequestGapKey = QStringLiteral("RequestGap");
const QString RetriesKey = QStringLiteral("Retries");

// A value of the file: absent gives the default silently; a value not a number or out of range, with a sentence.
int readValue(const IniSettings &settings, const QString &key, int low, int high, int fallback, bool *sound)
{
    const QVariant stored = settings.getValue(Group, key);
    *sound = true;
    if (!stored.isValid())
        return fallback;
    bool number = false;
    const int value = stored.toString().trimmed().toInt(&number);
    if (!number || value < low || value > high) {
        *sound = false;
        return fallback;
    }
    return value;
}

} // namespace

BusTiming BusTiming::Load(const IniSettings &settings, QStringList *problems)
{
    BusTiming timing;
    bool sound = true;
    timing.m_replyWait = readValue(settings, ReplyWaitKey, MinReplyWait, MaxReplyWait, 0, &sound);
    if (!sound)
        *problems << tr("Reply wait \"%1\" in the settings file is not %2 to %3 ms; %4 ms on a serial port and "
                        "%5 ms over the network are used.")
                         .arg(settings.getValue(Group, ReplyWaitKey).toString())
                         .arg(MinReplyWait)
                         .arg(MaxReplyWait)
                         .arg(SerialReplyWait)
                         .arg(NetworkReplyWait);
    timing.m_requestGap = readValue(settings, RequestGapKey, 0, MaxRequestGap, 0, &sound);
    if (!sound)
        *problems << tr("Gap between requests \"%1\" in the settings file is not 0 to %2 ms; none is used.")
                         .arg(settings.getValue(Group, RequestGapKey).toString())
                         .arg(MaxRequestGap);
    timing.m_retries = readValue(settings, RetriesKey, 0, MaxRetries, 0, &sound);
    if (!sound)
        *problems << tr("Retries \"%1\" in the settings file are not 0 to %2; a failed read is not retried.")
                         .arg(settings.getValue(Group, RetriesKey).toString())
                         .arg(MaxRetries);
    return timing;
}

void BusTiming::save(IniSettings &settings) const
{
    if (m_replyWait > 0)
        settings.setValue(Group, ReplyWaitKey, m_replyWait);
    else
        settings.remove(Group + QLatin1Char('/') + ReplyWaitKey);
    settings.setValue(Group, RequestGapKey, m_requestGap);
    settings.setValue(Group, RetriesKey, m_retries);
}

QStringList BusTiming::check() const
{
    QStringList problems;
    if (m_replyWait != 0 && (m_replyWait < MinReplyWait || m_replyWait > MaxReplyWait))
        problems << tr("The reply wait is %1 to %2 ms.").arg(MinReplyWait).arg(MaxReplyWait);
    if (m_requestGap < 0 || m_requestGap > MaxRequestGap)
        problems << tr("The gap between requests is 0 to %1 ms.").arg(MaxRequestGap);
    if (m_retries < 0 || m_retries > MaxRetries)
        problems << tr("Retries are 0 to %1.").arg(MaxRetries);
    return problems;
}

int BusTiming::replyWaitFor(bool network) const
{
    if (m_replyWait > 0)
        return m_replyWait;
    return network ? NetworkReplyWait : SerialReplyWait;
}
