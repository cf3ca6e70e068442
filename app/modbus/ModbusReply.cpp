/*
 * Judges a raw reply against the request it should answer, in a fixed order: address, checksum,
 * then exception flag. The first check that fails sets status and message and ends the evaluation.
 */
#include "modbus/ModbusReply.h"

#include "modbus/ModbusUtils.h"
#include "util/Crc.h"

#include <QCoreApplication>

ModbusReply ModbusReply::Evaluate(const QByteArray &request, const QByteArray &reply)
{
    ModbusReply result;
    const auto requestAddress = request.isEmpty() ? 0u : uint(quint8(request.at(0)));
    const auto replyAddress = reply.isEmpty() ? 0u : uint(quint8(reply.at(0)));
    // An empty reply lands here too and is reported with reply id 0.
    if (reply.isEmpty() || requestAddress != replyAddress) {
        result.m_status = AddressMismatch;
        result.m_message = QCoreApplication::translate("ModbusWorker",
                                                       "Server id mismatch error: request id %1, reply id %2")
                               .arg(requestAddress)
                               .arg(replyAddress);
        return result;
    }
    if (!Crc::Check(reply, LowByteFirst)) {
        result.m_status = ChecksumError;
        result.m_message = QCoreApplication::translate("ModbusWorker", "Control sum error");
        return result;
    }
    const int requestFunction = request.size() > 1 ? quint8(request.at(1)) : 0;
    // A device flags an exception by setting the top bit of the function code: a request with 0x03
    // is refused with 0x83.
    if (reply.size() > 1 && quint8(reply.at(1)) == (requestFunction | 0x80)) {
        result.m_status = DeviceException;
        result.m_message = QCoreApplication::translate("ModbusWorker", "Controller returns error %1")
                               .arg(ModbusUtils::hex(reply));
        return result;
    }
    // Only the two checksum bytes are cut off; address and function code stay in the data.
    result.m_data = reply.left(reply.size() - 2);
    return result;
}
