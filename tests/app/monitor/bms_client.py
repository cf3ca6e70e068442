"""A building-management client of the monitor's Modbus TCP server, with pymodbus: reads a unit's measurements
and a setting, tries to write the setting, and prints what it got as JSON."""
import json
import sys

from pymodbus.client import ModbusTcpClient


def main():
    host, port, unit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    client = ModbusTcpClient(host, port=port, timeout=5)
    if not client.connect():
        print(json.dumps({"connected": False}))
        return 1
    result = {"connected": True}
    measured = client.read_input_registers(30000, 14, slave=unit)
    result["measured"] = None if measured.isError() else measured.registers
    setting = client.read_holding_registers(40004, 2, slave=unit)
    result["setting"] = None if setting.isError() else setting.registers
    for name, response in (("write", client.write_register(40004, 380, slave=unit)),
                           ("writes", client.write_registers(40004, [380, 50], slave=unit))):
        result[name] = getattr(response, "exception_code", None) if response.isError() else "written"
    gone = client.read_input_registers(30000, 2, slave=9)
    result["gone"] = getattr(gone, "exception_code", None) if gone.isError() else "answered"
    client.close()
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
