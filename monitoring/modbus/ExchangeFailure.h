#pragma once

#include "async/Token.h"

#include <QVariantMap>

// Why an exchange with a device failed, kept in its token's attributes beside the error (whose code stays -1, so
// that the message is shown as it is). Other: a failure of the request itself rather than of the line.
namespace ExchangeFailure {
enum Reason : int {
    Other = -1,
    // Nothing, or only frames answering other requests, came within the reply wait.
    Timeout = 1,
    // Bytes that formed no frame, a frame with wrong check bytes, or one that does not answer the request.
    BadReply = 2,
    // The device answered with a Modbus exception.
    DeviceException = 3,
    // The request could not be written.
    WriteFailed = 4,
    // The port is closed or was lost.
    NotConnected = 5,
};

// A short name for logs and metrics labels: "timeout", "bad_reply", "exception", "write_failed",
// "not_connected", "other".
inline const char *Name(int code)
{
    switch (code) {
    case Timeout:
        return "timeout";
    case BadReply:
        return "bad_reply";
    case DeviceException:
        return "exception";
    case WriteFailed:
        return "write_failed";
    case NotConnected:
        return "not_connected";
    default:
        return "other";
    }
}

constexpr int Reasons[] = {Timeout, BadReply, DeviceException, WriteFailed, NotConnected, Other};

constexpr const char *Attribute = "exchangeFailure";

// Marks the token with the reason; called in the token's thread, before its error is set.
inline void Mark(Token *token, int reason)
{
    token->attributes()->insert(QLatin1String(Attribute), reason);
}

// The reason a failed token was marked with; Other when none.
inline int Of(const Token *token)
{
    return token->attributes()->value(QLatin1String(Attribute), int(Other)).toInt();
}
} // namespace ExchangeFailure
