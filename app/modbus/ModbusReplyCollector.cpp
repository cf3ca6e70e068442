/*
 * Gathers a reply that arrives in pieces and works out from its first bytes how long it will be.
 * Each append stores the chunk, shifts the buffer until it starts with the requested address, then
 * corrects the expected length. That order matters, as function code and byte count are read at
 * fixed places behind the address.
 */
#include "modbus/ModbusReplyCollector.h"

#include "modbus/ModbusUtils.h"

#include <algorithm>
#include <cstring>

ModbusReplyCollector::ModbusReplyCollector(const QByteArray &request)
    : m_address(request.isEmpty() ? '\0' : request.at(0))
    , m_functionCode(request.size() > 1 ? quint8(request.at(1)) : 0)
    , m_expected(m_functionCode == ModbusUtils::WriteSingleRegister ? 8 : LongestReply)
{
    m_buffer = QByteArray(m_expected, '\0');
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

void ModbusReplyCollector::realign()
{
    if (m_held == 0 || m_buffer.at(0) == m_address)
        return;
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
    if (m_held < 3)
        return;
    const auto function = quint8(m_buffer.at(1));
    if (function & 0x80) {
        // An exception reply has 5 bytes: address, function, exception code and two of checksum.
        m_expected = std::max(m_held, 5);
    } else if (m_functionCode == ModbusUtils::ReadHoldingRegisters
               || m_functionCode == ModbusUtils::ReadInputRegisters) {
        // Two registers announce 4 data bytes, giving 9 in all. The limits below keep the length
        // within the buffer and never under what is held.
        const int announced = quint8(m_buffer.at(2)) + 5;
        m_expected = std::max(m_held, std::min(m_expected, announced));
    }
}
