#include "modbus/ModbusReply.h"

#include "modbus/ModbusUtils.h"
#include "util/Crc.h"

#include <QCoreApplication>

ModbusReply ModbusReply::Failure(Status status, const QString &message)
{
    ModbusReply result;
    result.m_status = status;
    result.m_message = message;
    return result;
}

ModbusReply ModbusReply::Evaluate(const QByteArray &request, const QByteArray &reply)
{
    const uint requestAddress = ModbusUtils::byteAt(request, 0);
    const uint replyAddress = ModbusUtils::byteAt(reply, 0);
    if (reply.isEmpty() || requestAddress != replyAddress) {
        const char *text = QT_TRANSLATE_NOOP("ModbusWorker",
                                             "Server id mismatch error: request id %1, reply id %2");
        ModbusReply result = Failure(
            AddressMismatch, QCoreApplication::translate("ModbusWorker", text).arg(requestAddress).arg(replyAddress));
        result.m_wellFormed = reply.size() >= 4 && Crc::Check(reply, LowByteFirst);
        return result;
    }
    if (!Crc::Check(reply, LowByteFirst)) {
        ModbusReply result = Failure(ChecksumError, QCoreApplication::translate("ModbusWorker", "Control sum error"));
        result.m_wellFormed = false;
        return result;
    }

    const uint requestFunction = ModbusUtils::byteAt(request, 1);
    const uint replyFunction = ModbusUtils::byteAt(reply, 1);
    if (replyFunction == (requestFunction | 0x80)) {
        return Failure(DeviceException, QCoreApplication::translate("ModbusWorker", "Controller returns error %1")
                                            .arg(ModbusUtils::hex(reply)));
    }
    if (replyFunction != requestFunction) {
        const char *text = QT_TRANSLATE_NOOP("ModbusWorker",
                                             "Function code mismatch error: request function %1, reply function %2");
        return Failure(FunctionMismatch,
                       QCoreApplication::translate("ModbusWorker", text).arg(requestFunction).arg(replyFunction));
    }
    if (requestFunction == ModbusUtils::WriteSingleRegister) {
        // A write is confirmed only by the echo of its own register and value.
        if (reply.size() != 8 || reply.left(6) != request.left(6)) {
            const char *text = QT_TRANSLATE_NOOP("ModbusWorker",
                                                 "Write echo mismatch error: request %1, reply %2");
            return Failure(EchoMismatch, QCoreApplication::translate("ModbusWorker", text)
                                             .arg(ModbusUtils::hex(request.left(6)))
                                             .arg(ModbusUtils::hex(reply.left(reply.size() - 2))));
        }
    } else {
        const int wantedBytes = 2 * ((ModbusUtils::byteAt(request, 4) << 8) | ModbusUtils::byteAt(request, 5));
        const int replyBytes = ModbusUtils::byteAt(reply, 2);
        if (replyBytes != wantedBytes || reply.size() != replyBytes + 5) {
            const char *text = QT_TRANSLATE_NOOP("ModbusWorker",
                                                 "Byte count mismatch error: %1 bytes asked, reply with %2");
            return Failure(LengthMismatch,
                           QCoreApplication::translate("ModbusWorker", text).arg(wantedBytes).arg(replyBytes));
        }
    }
    ModbusReply result;
    result.m_data = reply.left(reply.size() - 2);
    return result;
}
