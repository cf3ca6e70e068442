// Drives reply collection, evaluation and block decoding with arbitrary bytes.
// Input: function code, address, then chunks as they might arrive from the line: a length byte and that many
// bytes each.

#include "modbus/CoreValuesDataBuffer.h"
#include "modbus/InformationDataBuffer.h"
#include "modbus/ModbusReply.h"
#include "modbus/ModbusReplyCollector.h"
#include "modbus/ModbusUtils.h"
#include "modbus/SettingsDataBuffer.h"
#include "util/Crc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray unit = ModbusUtils::dataUnit(data[1], data[0], 30000, 38);
    const QByteArray request = unit + Crc::Calculate(unit, LowByteFirst);

    ModbusReplyCollector collector(request);
    size_t position = 2;
    while (position < size && !collector.isComplete()) {
        const size_t announced = data[position++];
        const size_t length = std::min(announced, size - position);
        QByteArray chunk(reinterpret_cast<const char *>(data + position), int(length));
        position += length;
        // As the worker reads: never more than the collector wants.
        while (!chunk.isEmpty() && !collector.isComplete()) {
            const int taken = std::min(int(chunk.size()), collector.wanted());
            collector.append(chunk.left(taken));
            chunk.remove(0, taken);
        }
    }
    const QByteArray reply = collector.reply();
    if (reply.size() != collector.expected() || collector.expected() > ModbusReplyCollector::LongestReply
        || collector.held() < 0 || collector.wanted() < 0)
        std::abort();

    const ModbusReply evaluation = ModbusReply::Evaluate(request, reply);
    if (!evaluation.isSuccess())
        return 0;
    static CoreValuesDataBuffer core(data[1], nullptr);
    static InformationDataBuffer information(data[1], nullptr);
    static SettingsDataBuffer settings(data[1], nullptr);
    for (ModbusDataBufferBase *buffer : {static_cast<ModbusDataBufferBase *>(&core),
                                         static_cast<ModbusDataBufferBase *>(&information),
                                         static_cast<ModbusDataBufferBase *>(&settings)}) {
        if (buffer->parse(evaluation.data())) {
            for (unsigned long key = 0; key < 0x1100; ++key)
                buffer->value(key).isValid();
        }
    }
    return 0;
}
