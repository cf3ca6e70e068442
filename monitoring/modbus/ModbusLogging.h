#pragma once

#include <QLoggingCategory>

// Diagnostic dumps of the Modbus traffic.
Q_DECLARE_LOGGING_CATEGORY(lcModbus)
