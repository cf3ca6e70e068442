#pragma once

#include <QByteArray>
#include <QString>

// The judgement of one collected reply against its request: a reply is taken only when it answers
// exactly what was asked (same device, same function, the length or echo the request calls for).
class ModbusReply
{
public:
    enum Status { Success, AddressMismatch, ChecksumError, DeviceException, FunctionMismatch, LengthMismatch,
                  EchoMismatch };

    static ModbusReply Evaluate(const QByteArray &request, const QByteArray &reply);

    Status status() const { return m_status; }
    bool isSuccess() const { return m_status == Success; }
    // Whether the reply's check bytes are right: a whole frame, whatever it answers.
    bool isWellFormed() const { return m_wellFormed; }
    // A whole frame that answers some other request (another device, function, length or written value): a
    // late answer to an earlier exchange, to be dropped rather than taken for a failure of this one.
    bool answersAnotherRequest() const { return m_wellFormed && m_status != Success && m_status != DeviceException; }
    // The failure message (translatable, in the worker's context); empty on success.
    QString errorMessage() const { return m_message; }
    // On success: address, function code and data, without the check bytes.
    QByteArray data() const { return m_data; }

private:
    static ModbusReply Failure(Status status, const QString &message);

    Status m_status = Success;
    bool m_wellFormed = true;
    QString m_message;
    QByteArray m_data;
};
