#pragma once

#include "SimOptions.h"
#include "UpsUnit.h"

#include <modbus.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bus: a pseudo-terminal whose other side the program opens as a serial port, and on request TCP listeners
// that reach the same units as a gateway would: RTU frames passed through a TCP connection, or Modbus TCP.
// Requests are framed here, then checked and answered by libmodbus; faults and wire pacing are applied to its
// replies on every transport.
class BusSimulator
{
public:
    explicit BusSimulator(SimOptions &options);
    ~BusSimulator();
    BusSimulator(const BusSimulator &) = delete;
    BusSimulator &operator=(const BusSimulator &) = delete;

    bool start(std::string *error);
    const std::string &portPath() const { return m_portPath; }
    // The port names of the TCP listeners as the program takes them; empty when not asked for.
    const std::string &tcpRtuName() const { return m_tcpRtuName; }
    const std::string &modbusTcpName() const { return m_modbusTcpName; }
    void run(const volatile std::sig_atomic_t &stop);

private:
    using Bytes = std::vector<uint8_t>;
    using Clock = UpsUnit::Clock;

    enum class Transport { Pty, TcpRtu, ModbusTcp };
    // One way requests come in and replies go out.
    struct Link
    {
        Transport transport;
        int fd;
        Bytes pending;
        Clock::time_point firstByte;
        Clock::time_point lastByte;
        bool dropped = false;
        // A gateway gone deaf: the connection stays open and nothing more on it is answered.
        bool frozen = false;
    };

    // Frame length from the bytes so far: 0 while unknown, -1 for a function framed by silence.
    static int frameLength(const Bytes &bytes);
    bool listenTcp(const std::string &endpoint, int *fd, std::string *name, std::string *error);
    bool listenModbusTcp(const std::string &endpoint, std::string *error);
    void accept(int listener, Transport transport);
    void readRtu(Link &link);
    void readModbusTcp(Link &link);
    void takeFrames(Link &link);
    // An RTU request frame; over Modbus TCP with the header the reply is to carry.
    void handleFrame(Link &link, const Bytes &frame, Clock::time_point firstByte, const Bytes &mbap = {});
    Bytes answer(UpsUnit &unit, const uint8_t *request, int length, const FaultPlan::Fault &fault);
    void babble(Link &link, uint8_t address, int milliseconds);
    Bytes drain(int fd);
    void send(Link &link, const Bytes &bytes);
    void sleepUntil(Clock::time_point when) const;
    Clock::duration byteTime() const;
    void logLine(const char *direction, const Bytes &bytes) const;
    UpsUnit *unit(int address);

    SimOptions &m_options;
    std::vector<std::unique_ptr<UpsUnit>> m_units;
    modbus_t *m_context = nullptr;
    modbus_t *m_tcpContext = nullptr;
    int m_master = -1;
    int m_slave = -1;
    int m_tcpRtuListener = -1;
    int m_modbusTcpListener = -1;
    int m_requestPipe[2] = {-1, -1};
    int m_replyPipe[2] = {-1, -1};
    std::vector<Link> m_links;
    std::string m_portPath;
    std::string m_tcpRtuName;
    std::string m_modbusTcpName;
    bool m_linked = false;
    Clock::time_point m_started;
};
