"""A building-management client of the monitor's Modbus TCP server, with pymodbus: reads a unit's measurements
and a setting, tries to write the setting, and prints what it got as JSON.

    bms_client.py HOST PORT UNIT [CERTIFICATE KEY CA] [--write REGISTER=VALUE[:VALUE...]]...

With the certificate, key and authority, over TLS with that certificate. Each --write writes the values from that
register on (function 6 for one, 16 for more) in place of the usual writes; "writes" lists what each got."""
import json
import ssl
import sys

from pymodbus.client import ModbusTcpClient, ModbusTlsClient
from pymodbus.framer.socket_framer import ModbusSocketFramer


class TlsClient(ModbusTlsClient):
    """pymodbus 3.0's TLS client reads its socket as a plain one (select, then a non-blocking read) and fails with
    SSLWantReadError when a TLS record comes in parts: read it blocking, within the time-out."""

    def recv(self, size):
        self.socket.setblocking(True)
        self.socket.settimeout(self.params.timeout)
        want = size or 4096
        data = b""
        try:
            while len(data) < want:
                chunk = self.socket.recv(want - len(data))
                if not chunk:
                    break
                data += chunk
                if size is None:
                    break
        except (TimeoutError, ssl.SSLError, OSError):
            pass
        return data


def outcome(response):
    return getattr(response, "exception_code", None) if response.isError() else "written"


def main():
    arguments = [argument for argument in sys.argv if not argument.startswith("--write=")]
    asked = [argument[len("--write="):] for argument in sys.argv if argument.startswith("--write=")]
    sys.argv = arguments
    host, port, unit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_verify_locations(sys.argv[6])
        if sys.argv[4]:
            context.load_cert_chain(certfile=sys.argv[4], keyfile=sys.argv[5])
        # MODBUS/TCP Security keeps the MBAP header inside TLS.
        client = TlsClient(host, port=port, framer=ModbusSocketFramer, sslctx=context,
                                 server_hostname="localhost", timeout=5)
    else:
        client = ModbusTcpClient(host, port=port, timeout=5)
    if not client.connect():
        print(json.dumps({"connected": False}))
        return 1
    result = {"connected": True}
    measured = client.read_input_registers(30000, 14, slave=unit)
    result["measured"] = None if measured.isError() else measured.registers
    setting = client.read_holding_registers(40004, 2, slave=unit)
    result["setting"] = None if setting.isError() else setting.registers
    if asked:
        result["writes"] = []
        for write in asked:
            first, values = write.split("=")
            values = [int(value) for value in values.split(":")]
            response = (client.write_register(int(first), values[0], slave=unit) if len(values) == 1
                        else client.write_registers(int(first), values, slave=unit))
            result["writes"].append(outcome(response))
    else:
        result["write"] = outcome(client.write_register(40004, 380, slave=unit))
        result["writes"] = outcome(client.write_registers(40004, [380, 50], slave=unit))
    gone = client.read_input_registers(30000, 2, slave=9)
    result["gone"] = getattr(gone, "exception_code", None) if gone.isError() else "answered"
    client.close()
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
