#include "modbus/ModbusReplyCollector.h"

#include "modbus/ModbusUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int ExceptionLength = 5;
constexpr int WriteEchoLength = 8;
// Address, function code and byte count before the data, the two check bytes after it.
constexpr int ReadFrameOverhead = 5;

} // namespace

ModbusReplyCollector::ModbusReplyCollector(const QByteArray &request)
    : m_address(request.isEmpty() ? '\0' : request.at(0))
    , m_initialExpected(ModbusUtils::byteAt(request, 1) == ModbusUtils::WriteSingleRegister ? WriteEchoLength
                                                                                            : LongestReply)
    , m_expected(m_initialExpected)
{
    // Room for the longest frame even after a write, so that a late read reply is taken whole and told apart.
    m_buffer = QByteArray(LongestReply, '\0');
}

void ModbusReplyCollector::restart()
{
    const int rest = m_held - m_expected;
    char *data = m_buffer.data();
    if (rest > 0)
        std::memmove(data, data + m_expected, size_t(rest));
    m_held = std::max(rest, 0);
    std::memset(data + m_held, 0, size_t(m_buffer.size() - m_held));
    m_expected = m_initialExpected;
    m_lengthKnown = false;
    m_atBoundary = true;
    m_foreign = false;
    realign();
    refineExpected();
}

void ModbusReplyCollector::abandonForeign()
{
    m_atBoundary = false;
    m_foreign = false;
    m_expected = m_initialExpected;
    realign();
    refineExpected();
}

void ModbusReplyCollector::append(const QByteArray &chunk)
{
    const int taken = std::min(int(chunk.size()), wanted());
    if (taken <= 0)
        return;
    std::memcpy(m_buffer.data() + m_held, chunk.constData(), size_t(taken));
    m_held += taken;
    realign();
    refineExpected();
}

namespace {

bool isReplyFunction(quint8 function)
{
    switch (function & 0x7F) {
    case ModbusUtils::ReadHoldingRegisters:
    case ModbusUtils::ReadInputRegisters:
    case ModbusUtils::WriteSingleRegister:
        return true;
    default:
        return false;
    }
}

} // namespace

void ModbusReplyCollector::realign()
{
    if (m_held == 0)
        return;
    if (m_buffer.at(0) == m_address) {
        m_foreign = false;
        return;
    }
    if (m_atBoundary) {
        const quint8 first = ModbusUtils::byteAt(m_buffer, 0);
        if (first >= 1 && first <= 247) {
            // The function code tells whether a frame starts here.
            if (m_held < 2)
                return;
            if (isReplyFunction(ModbusUtils::byteAt(m_buffer, 1))) {
                m_foreign = true;
                return;
            }
        }
        m_atBoundary = false;
    }
    m_foreign = false;
    char *data = m_buffer.data();
    const char *start = static_cast<const char *>(std::memchr(data + 1, m_address, size_t(m_held - 1)));
    if (!start) {
        m_held = 0;
        return;
    }
    const int dropped = int(start - data);
    // Bytes beyond the moved ones stay where they were, as the buffer is handed on whole.
    std::memmove(data, start, size_t(m_held - dropped));
    m_held -= dropped;
}

void ModbusReplyCollector::refineExpected()
{
    // The frame's length comes from its own header, so a frame that follows it in the same read stays out.
    m_lengthKnown = false;
    if (m_held < 2)
        return;
    const quint8 function = ModbusUtils::byteAt(m_buffer, 1);
    if (function & 0x80) {
        m_expected = ExceptionLength;
        m_lengthKnown = true;
    } else if (function == ModbusUtils::WriteSingleRegister) {
        m_expected = WriteEchoLength;
        m_lengthKnown = true;
    } else if ((function == ModbusUtils::ReadHoldingRegisters || function == ModbusUtils::ReadInputRegisters)
               && m_held >= 3) {
        m_expected = std::min(LongestReply, ModbusUtils::byteAt(m_buffer, 2) + ReadFrameOverhead);
        m_lengthKnown = true;
    }
    // The buffer was sized for the request; a reply announcing more is cut at the buffer's end.
    m_expected = std::min(m_expected, int(m_buffer.size()));
}
