#include "modbus/ModbusLogging.h"

Q_LOGGING_CATEGORY(lcModbus, "qt.modbus")
