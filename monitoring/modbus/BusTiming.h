#pragma once

#include <QCoreApplication>
#include <QStringList>

class IniSettings;

// How patiently a bus is spoken to: how long a reply is waited for, how long the bus is left quiet between
// exchanges, and how often a failed read is tried again. Gateways on a network add latency, and some need
// a pause between transactions.
class BusTiming
{
    Q_DECLARE_TR_FUNCTIONS(BusTiming)

public:
    static constexpr int SerialReplyWait = 500;
    static constexpr int NetworkReplyWait = 1500;
    static constexpr int MinReplyWait = 20;
    static constexpr int MaxReplyWait = 10000;
    static constexpr int MaxRequestGap = 1000;
    static constexpr int MaxRetries = 3;

    // The settings file's "Bus" group; a value out of range gives its default and a sentence in problems.
    static BusTiming Load(const IniSettings &settings, QStringList *problems);
    // Writes the values chosen; a reply wait left to the transport is removed from the file.
    void save(IniSettings &settings) const;

    // Sentences for the values out of range; empty when all are sound.
    QStringList check() const;

    // 0: the default of the transport.
    int replyWait() const { return m_replyWait; }
    void setReplyWait(int milliseconds) { m_replyWait = milliseconds; }
    int replyWaitFor(bool network) const;
    int requestGap() const { return m_requestGap; }
    void setRequestGap(int milliseconds) { m_requestGap = milliseconds; }
    int retries() const { return m_retries; }
    void setRetries(int retries) { m_retries = retries; }

    bool operator==(const BusTiming &other) const
    {
        return m_replyWait == other.m_replyWait && m_requestGap == other.m_requestGap && m_retries == other.m_retries;
    }
    bool operator!=(const BusTiming &other) const { return !(*this == other); }

private:
    int m_replyWait = 0;
    int m_requestGap = 0;
    int m_retries = 0;
};
