#pragma once

#include <QtGlobal>

// The one-byte event code of an event record: 0..11 controller states, 12..42 UPS status bits, 43..93 UPS
// alarm bits, 94..103 monitor status bits, 104..111 monitor alarm bits, 255 unknown.
using LogEvent = quint8;

// Whether the condition of an event appeared or went away.
namespace EventStatus {
enum : quint8 { Recover = 0, Occur = 1 };
}

namespace LogEvents {
constexpr LogEvent Unknown = 255;
}
