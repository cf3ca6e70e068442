#pragma once

#include <Qt>

// Item data roles of the log models beyond the display texts, for filters that must not parse texts.
namespace LogRoles {
enum : int {
    TimeRole = Qt::UserRole + 1, // seconds since 1970-01-01 UTC (qint64)
    AddressRole,                 // device address (int)
};
}
