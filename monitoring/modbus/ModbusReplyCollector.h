#pragma once

#include <QByteArray>

// Gathers the bytes of one reply as they arrive: finds the frame start (the request's address byte),
// works out from the reply's own header how long the frame is, and hands on the reply for evaluation.
// A frame that starts where the last one ended with another device's address and a reply's function code
// is collected whole too, so that a late answer of another device can be told and dropped as one frame.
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
    // Whether the frame held starts with another device's address.
    bool isForeign() const { return m_foreign; }

    // The frame held was dropped: what arrived behind it starts the next one.
    void restart();
    // The foreign frame held did not check out: it was noise, and the request's address is looked for in it.
    void abandonForeign();

private:
    void realign();
    void refineExpected();

    char m_address;
    int m_initialExpected;
    bool m_atBoundary = true;
    bool m_foreign = false;
    QByteArray m_buffer;
    int m_expected;
    int m_held = 0;
    bool m_lengthKnown = false;
};
