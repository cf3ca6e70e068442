#pragma once

#include <QByteArray>

// Gathers the bytes of one reply as they arrive: finds the frame start (the request's address byte),
// works out from the reply's own header how long the frame is, and hands on the reply for evaluation.
class ModbusReplyCollector
{
public:
    static constexpr int LongestReply = 268;

    // The request frame as sent (its first two bytes, address and function code, steer the collection).
    explicit ModbusReplyCollector(const QByteArray &request);

    // Bytes that may be taken now; more than this is never read from the line.
    int wanted() const { return m_held < m_expected ? m_expected - m_held : 0; }
    // Takes up to wanted() bytes of the chunk; the rest is left out.
    void append(const QByteArray &chunk);
    bool isComplete() const { return m_held >= m_expected; }
    int held() const { return m_held; }
    int expected() const { return m_expected; }
    // Whether expected() comes from the reply's own header rather than from the longest a reply may be.
    bool isLengthKnown() const { return m_lengthKnown; }
    // Bytes that arrived behind the frame its header announced: another frame or noise, never this reply.
    bool hasSurplus() const { return m_held > m_expected; }
    // The first expected() bytes of the zero-filled buffer, whether or not that many arrived.
    QByteArray reply() const { return m_buffer.left(m_expected); }

private:
    void realign();
    void refineExpected();

    char m_address;
    QByteArray m_buffer;
    int m_expected;
    int m_held = 0;
    bool m_lengthKnown = false;
};
