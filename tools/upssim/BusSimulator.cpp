/*
 * Plays a set of units on a Modbus bus, reached through a pseudo-terminal, RTU frames over TCP, or
 * Modbus TCP. After start() has opened the ports, run() polls them in one loop and turns what
 * arrives into serial-form frames for handleFrame(). There libmodbus checks the request and builds
 * the reply, with pipes in place of a port, so that a planned fault can change the reply before
 * send() writes it out. The libmodbus context and its pipes are shared by all units, so one
 * request must be finished before the next begins. Pacing, delays and babble sleep in that same
 * loop and hold up the other links meanwhile.
 */
#include "BusSimulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Longer than three and a half characters at the slowest baud rate: a pause this long ends a frame.
constexpr auto FrameGap = std::chrono::milliseconds(20);

// The Modbus RTU checksum, worked bit by bit. The low byte goes on the wire first: 01 03 00 00 00
// 01 gives 0x0A84 and is sent with 84 0A at its end.
uint16_t crc16(const uint8_t *bytes, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// A changed reply that still passes its check bytes, as a confused device would send it.
void resign(std::vector<uint8_t> &frame)
{
    // Two check bytes need at least an address and a function before them; on a frame of fewer
    // than two bytes the size minus two would wrap round.
    if (frame.size() < 4)
        return;
    const uint16_t crc = crc16(frame.data(), frame.size() - 2);
    frame[frame.size() - 2] = uint8_t(crc & 0xFF);
    frame[frame.size() - 1] = uint8_t(crc >> 8);
}

// Takes the descriptor by reference and leaves -1 behind, so a second call on the same variable
// does nothing instead of closing a number that has since been reused.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// "HOST:PORT", the host possibly in brackets (an IPv6 address).
bool splitEndpoint(const std::string &endpoint, std::string *host, std::string *port)
{
    // Searching from the end keeps the colons of an IPv6 host: "[::1]:1502" splits into "[::1]"
    // and "1502". An empty host or an empty port is turned down.
    const auto colon = endpoint.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == endpoint.size())
        return false;
    *host = endpoint.substr(0, colon);
    *port = endpoint.substr(colon + 1);
    // The brackets belong to the written form; the address lookup takes the bare address.
    if (host->size() > 2 && host->front() == '[' && host->back() == ']')
        *host = host->substr(1, host->size() - 2);
    return true;
}

// Asks the socket itself, because with port 0 in the endpoint the system picks the number and the
// text does not tell it.
int boundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

std::string endpointName(const char *scheme, const std::string &host, int port)
{
    // A colon within the host means an IPv6 address, which gets its brackets back so that the port
    // can be told apart.
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(scheme) + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Connections a listener keeps at once; more are refused.
constexpr size_t MaxClients = 8;

} // namespace

BusSimulator::BusSimulator(SimOptions &options)
    : m_options(options)
    , m_started(Clock::now())
{
}

BusSimulator::~BusSimulator()
{
    // Removed just when start() made the link, so a file that was already at that path outlives a
    // failed start.
    if (m_linked)
        ::unlink(m_options.link.c_str());
    if (m_context)
        modbus_free(m_context);
    if (m_tcpContext)
        modbus_free(m_tcpContext);
    // The pseudo-terminal's link holds a copy of m_master, which is closed below; closing it here
    // too would close the same number twice.
    for (Link &link : m_links) {
        if (link.transport != Transport::Pty)
            closeFd(link.fd);
    }
    closeFd(m_master);
    closeFd(m_slave);
    closeFd(m_tcpRtuListener);
    closeFd(m_modbusTcpListener);
    for (int *pipe : {m_requestPipe, m_replyPipe}) {
        closeFd(pipe[0]);
        closeFd(pipe[1]);
    }
}

// Stops at the first failure with the reason in *error and leaves what is already open to the
// destructor. The link is made last, so its path appears once the ports and units are ready.
bool BusSimulator::start(std::string *error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256];
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        *error = "cannot name the pseudo-terminal";
        return false;
    }
    m_portPath = name;
    // Holding the port side open keeps the bus alive between the program's opens; raw mode keeps the
    // terminal from echoing or editing replies until the program configures the port itself.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (m_slave < 0 || tcgetattr(m_slave, &raw) != 0) {
        *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    // With a non-blocking master, a read without data or a write into a full terminal buffer
    // returns EAGAIN, which readRtu() and send() handle, instead of stopping the whole loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // This link stays for the whole run: the places that set dropped leave out the
    // pseudo-terminal.
    m_links.push_back(Link{Transport::Pty, m_master, {}, {}, {}});

    // A request goes into libmodbus through the first pipe and its reply comes out of the second,
    // which lets handleFrame() alter the reply before a client sees it.
    if (pipe2(m_requestPipe, O_CLOEXEC) != 0 || pipe2(m_replyPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = "cannot create pipes";
        return false;
    }
    // The device and line settings are placeholders, as the context is never connected.
    // modbus_set_socket() gives it a pipe end before each use.
    m_context = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (!m_context) {
        *error = "cannot create the Modbus context";
        return false;
    }
    if (!m_options.tcpRtu.empty() && !listenTcp(m_options.tcpRtu, &m_tcpRtuListener, &m_tcpRtuName, error))
        return false;
    if (!m_options.modbusTcp.empty() && !listenModbusTcp(m_options.modbusTcp, error))
        return false;

    // One start time for all units, so that their clocks agree however long it takes to create
    // them.
    const auto now = Clock::now();
    for (int address : m_options.units)
        m_units.push_back(std::make_unique<UpsUnit>(
            address, m_options.scenario.merged(m_options.unitScenarios[address]), now));

    if (!m_options.link.empty()) {
        // lstat() looks at the link itself, so a stale link whose target is gone is found and
        // replaced as well. An ordinary file stays, and symlink() then fails with an error.
        struct stat info{};
        if (lstat(m_options.link.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            ::unlink(m_options.link.c_str());
        if (symlink(name, m_options.link.c_str()) != 0) {
            *error = "cannot create the link " + m_options.link + ": " + std::strerror(errno);
            return false;
        }
        m_linked = true;
    }
    return true;
}

// Listens on the first address the lookup returns. *fd is set before the outcome is known, so on
// failure the destructor still closes the socket.
bool BusSimulator::listenTcp(const std::string &endpoint, int *fd, std::string *name, std::string *error)
{
    std::string host;
    std::string port;
    if (!splitEndpoint(endpoint, &host, &port)) {
        *error = "not HOST:PORT: " + endpoint;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        *error = "cannot resolve " + endpoint;
        return false;
    }
    *fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    const int enable = 1;
    // SO_REUSEADDR lets a restarted simulator take its port again while old connections are still
    // winding down.
    const bool listening = *fd >= 0 && setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof enable) == 0
                           && ::bind(*fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(*fd, 8) == 0;
    freeaddrinfo(found);
    if (!listening) {
        *error = "cannot listen on " + endpoint + ": " + std::strerror(errno);
        return false;
    }
    *name = endpointName("tcp", host, boundPort(*fd));
    return true;
}

bool BusSimulator::listenModbusTcp(const std::string &endpoint, std::string *error)
{
    std::string host;
    std::string port;
    if (!splitEndpoint(endpoint, &host, &port)) {
        *error = "not HOST:PORT: " + endpoint;
        return false;
    }
    m_tcpContext = modbus_new_tcp_pi(host.c_str(), port.c_str());
    if (!m_tcpContext) {
        *error = "cannot create the Modbus TCP context";
        return false;
    }
    // The context that made the listener also reads the clients: readModbusTcp() points it at one
    // connection after another.
    m_modbusTcpListener = modbus_tcp_pi_listen(m_tcpContext, 8);
    if (m_modbusTcpListener < 0) {
        *error = "cannot listen on " + endpoint + ": " + modbus_strerror(errno);
        return false;
    }
    m_modbusTcpName = endpointName("modbus-tcp", host, boundPort(m_modbusTcpListener));
    return true;
}

// Takes one waiting connection per call. The limit counts links of the same transport, so eight
// RTU and eight Modbus TCP connections can exist side by side.
void BusSimulator::accept(int listener, Transport transport)
{
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    size_t clients = 0;
    for (const Link &link : m_links)
        clients += link.transport == transport ? 1 : 0;
    // The connection is accepted before it is refused, because left in the queue it would make
    // poll() report the listener as ready in each round.
    if (clients >= MaxClients) {
        closeFd(fd);
        return;
    }
    // Bytes paced at the wire speed go out as they come, as a device server passes its line on.
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (m_options.log)
        std::printf("-- %s connection accepted\n", transport == Transport::TcpRtu ? "tcp-rtu" : "modbus-tcp");
    m_links.push_back(Link{transport, fd, {}, {}, {}});
}

// Each round serves the links, then accepts connections, then removes the dropped links. A
// connection accepted now is first polled in the next round.
void BusSimulator::run(const volatile std::sig_atomic_t &stop)
{
    std::vector<pollfd> entries;
    while (!stop) {
        entries.clear();
        for (const Link &link : m_links)
            entries.push_back(pollfd{link.fd, POLLIN, 0});
        // The index of the first listener entry. Below it, entries[i] belongs to m_links[i], so no
        // link may be removed until the entries are done with.
        const size_t listeners = entries.size();
        if (m_tcpRtuListener >= 0)
            entries.push_back(pollfd{m_tcpRtuListener, POLLIN, 0});
        if (m_modbusTcpListener >= 0)
            entries.push_back(pollfd{m_modbusTcpListener, POLLIN, 0});
        // The timeout keeps the rounds going on a quiet bus: takeFrames() has to notice a pause of
        // 20 ms without new bytes, and the stop flag has to be seen.
        const int ready = ::poll(entries.data(), entries.size(), 10);
        for (size_t i = 0; i < listeners; ++i) {
            Link &link = m_links[i];
            const bool readable = ready > 0 && (entries[i].revents & (POLLIN | POLLHUP | POLLERR));
            // Modbus TCP carries a length in its header, so it needs neither the pending buffer
            // nor the pause between frames.
            if (link.transport == Transport::ModbusTcp) {
                if (readable)
                    readModbusTcp(link);
                continue;
            }
            if (readable)
                readRtu(link);
            // Called without new bytes too, since a pause can be what ends a frame.
            takeFrames(link);
        }
        for (size_t i = listeners; ready > 0 && i < entries.size(); ++i) {
            if (!(entries[i].revents & POLLIN))
                continue;
            if (entries[i].fd == m_tcpRtuListener)
                accept(m_tcpRtuListener, Transport::TcpRtu);
            else
                accept(m_modbusTcpListener, Transport::ModbusTcp);
        }
        // Links are erased here, after the round, as entries and the Link references above rely on
        // their positions.
        for (auto link = m_links.begin(); link != m_links.end();) {
            if (!link->dropped) {
                ++link;
                continue;
            }
            if (m_options.log)
                std::printf("-- connection closed\n");
            closeFd(link->fd);
            link = m_links.erase(link);
        }
    }
}

void BusSimulator::readRtu(Link &link)
{
    uint8_t buffer[512];
    const ssize_t count = ::read(link.fd, buffer, sizeof buffer);
    if (count <= 0) {
        // The pseudo-terminal reads nothing while no one holds its other side; a connection has ended.
        if (link.transport != Transport::Pty && (count == 0 || (errno != EAGAIN && errno != EINTR)))
            link.dropped = true;
        return;
    }
    const auto now = Clock::now();
    // What was left before a long pause belongs to an earlier frame and must not be joined to the
    // new bytes. It can still be there when the loop was busy with another link's reply.
    if (!link.pending.empty() && now - link.lastByte > FrameGap)
        link.pending.clear();
    if (link.pending.empty())
        link.firstByte = now;
    link.pending.insert(link.pending.end(), buffer, buffer + count);
    link.lastByte = now;
}

// Cuts complete frames off the front of the pending bytes by the length their function code
// implies, and falls back on the pause when the length is unknown or the frame stays incomplete.
void BusSimulator::takeFrames(Link &link)
{
    Bytes &pending = link.pending;
    while (!link.dropped) {
        const int length = frameLength(pending);
        if (length > 0 && int(pending.size()) >= length) {
            const Bytes frame(pending.begin(), pending.begin() + length);
            pending.erase(pending.begin(), pending.begin() + length);
            handleFrame(link, frame, link.firstByte);
            // Bytes behind the first frame were already waiting, so the next frame is timed from
            // the end of this reply and not from the old first byte.
            link.firstByte = Clock::now();
            continue;
        }
        if (!pending.empty() && Clock::now() - link.lastByte > FrameGap) {
            // With an unknown function the pause marks the end, and libmodbus judges the frame. A
            // known function with bytes missing, say 5 of 8, is logged and thrown away without a
            // reply.
            if (length < 0)
                handleFrame(link, pending, link.firstByte);
            else
                logLine("--", pending);
            pending.clear();
        }
        break;
    }
}

void BusSimulator::readModbusTcp(Link &link)
{
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    modbus_set_socket(m_tcpContext, link.fd);
    // Waits for the rest of the request once its first bytes are there. An error, which includes a
    // closed connection, ends the link.
    const int length = modbus_receive(m_tcpContext, query);
    if (length < 0) {
        link.dropped = true;
        return;
    }
    // Six header bytes, the unit identifier and the function code are the least that makes a
    // request.
    if (length < 8)
        return;
    // The request in its serial-line form, so that every transport is answered, faulted and logged alike.
    Bytes frame(query + 6, query + length);
    // Check bytes are added because handleFrame() passes the frame through the RTU context, which
    // verifies them. A 12-byte read request becomes 6 bytes plus 2, the usual 8.
    const uint16_t crc = crc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    handleFrame(link, frame, Clock::now(), Bytes(query, query + 6));
}

// Returns the full length with check bytes, 0 while too few bytes are there to tell, and -1 for a
// function whose length is not known here.
int BusSimulator::frameLength(const Bytes &bytes)
{
    if (bytes.size() < 2)
        return 0;
    switch (bytes[1]) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
        return 8;
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
        // Nine fixed bytes: address, function, start and quantity of two each, the byte count and
        // two check bytes. Writing two registers has a byte count of 4, so the frame is 13 bytes
        // long.
        return bytes.size() < 7 ? 0 : 9 + bytes[6];
    default:
        return -1;
    }
}

// Validates one request, picks its fault and sends the reply. Faults of the device are applied
// before the Modbus TCP framing and faults of the line after it; mbap is empty for both RTU
// transports.
void BusSimulator::handleFrame(Link &link, const Bytes &frame, Clock::time_point firstByte, const Bytes &mbap)
{
    logLine("rx", frame);
    // The request is on the wire until its last byte has arrived.
    if (m_options.wireSpeed > 0)
        sleepUntil(firstByte + byteTime() * frame.size());

    // An address without a unit gets silence, as on a real bus. A frozen connection stays open,
    // but its requests end here.
    UpsUnit *target = unit(frame[0]);
    if (!target || link.frozen)
        return;

    // The context is shared, so it takes on the addressed unit for each request; libmodbus ignores
    // requests for another address.
    modbus_set_slave(m_context, target->address());
    modbus_set_socket(m_context, m_requestPipe[0]);
    if (::write(m_requestPipe[1], frame.data(), frame.size()) != ssize_t(frame.size()))
        return;
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive(m_context, request);
    // Clears what libmodbus left unread of a rejected frame; otherwise the next request would be
    // read from the middle of this one.
    drain(m_requestPipe[0]);
    if (length <= 0) {
        if (m_options.log)
            std::printf("-- unit %d ignores the request: %s\n", target->address(), modbus_strerror(errno));
        return;
    }

    // The unit is brought up to the present before it answers. The fault plan is asked after
    // libmodbus has accepted the request, so a damaged one does not reach it.
    const auto now = Clock::now();
    target->update(now);
    const int firstRegister = (request[2] << 8) | request[3];
    const FaultPlan::Fault fault = m_options.faults.take(target->address(), firstRegister);
    const bool connection = link.transport != Transport::Pty;
    // The pseudo-terminal has no connection to drop, so that fault becomes silence there. The soak
    // check finds this log text by pattern and excuses missing rows around its time, so the
    // wording and the time must stay.
    if (fault.kind == FaultPlan::Kind::Silent || (fault.kind == FaultPlan::Kind::DropConnection && !connection)) {
        if (m_options.log)
            std::printf("-- unit %d silent at %lld\n", target->address(), static_cast<long long>(std::time(nullptr)));
        return;
    }
    if (fault.kind == FaultPlan::Kind::FreezeConnection) {
        if (m_options.log)
            std::printf("-- connection of unit %d frozen at %lld\n", target->address(),
                        static_cast<long long>(std::time(nullptr)));
        // On the pseudo-terminal this stays false: one request goes unanswered and the next is
        // served as usual.
        link.frozen = connection;
        return;
    }
    if (fault.kind == FaultPlan::Kind::DropConnection) {
        if (m_options.log)
            std::printf("-- unit %d drops the connection at %lld\n", target->address(),
                        static_cast<long long>(std::time(nullptr)));
        // Just a mark; run() closes the descriptor at the end of the round.
        link.dropped = true;
        return;
    }
    if (fault.kind == FaultPlan::Kind::Babble) {
        // A negative duration or byte count in a fault means none was given, and a default takes
        // its place here and in the cases below.
        babble(link, uint8_t(target->address()), fault.milliseconds < 0 ? 3000 : fault.milliseconds);
        return;
    }

    Bytes reply = answer(*target, request, length, fault);
    // What a confused device sends: changed, yet with sound check bytes.
    switch (fault.kind) {
    case FaultPlan::Kind::WrongFunction:
        if (reply.size() >= 4) {
            const uint8_t function = reply[1];
            reply[1] = function == MODBUS_FC_READ_INPUT_REGISTERS    ? MODBUS_FC_READ_HOLDING_REGISTERS
                       : function == MODBUS_FC_READ_HOLDING_REGISTERS ? MODBUS_FC_READ_INPUT_REGISTERS
                                                                      : MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
            resign(reply);
        }
        break;
    case FaultPlan::Kind::BadEcho:
        if (reply.size() == 8 && reply[1] == MODBUS_FC_WRITE_SINGLE_REGISTER) {
            // Byte 5 is the low byte of the echoed value, so a write of 230 comes back as 231.
            reply[5] ^= 0x01;
            resign(reply);
        }
        break;
    default:
        break;
    }

    Bytes out = reply;
    if (!mbap.empty() && reply.size() >= 4) {
        // Header, unit identifier and PDU; no check bytes on TCP.
        out = mbap;
        // The header counts the unit identifier and the PDU. A reply with two registers is 9 bytes
        // in serial form, so the length field says 7.
        const size_t length = reply.size() - 2;
        out[4] = uint8_t(length >> 8);
        out[5] = uint8_t(length & 0xFF);
        out.insert(out.end(), reply.begin(), reply.end() - 2);
    }
    // What the line does to it.
    switch (fault.kind) {
    case FaultPlan::Kind::Noise: {
        // Differs from the unit's address in several bits, so the noise cannot be taken for the
        // start of the reply.
        const uint8_t noise = uint8_t(target->address() ^ 0xA5);
        out.insert(out.begin(), size_t(fault.bytes < 0 ? 2 : fault.bytes), noise);
        break;
    }
    case FaultPlan::Kind::BadCrc:
        if (mbap.empty()) {
            out.back() ^= 0xFF;
        } else {
            // TCP has no check bytes: the damage is a length field that disagrees with the frame.
            out[5] = uint8_t(out[5] + 1);
            // The extra byte lets the receiver complete the longer frame instead of waiting for a
            // byte that never comes.
            out.push_back(0);
        }
        break;
    case FaultPlan::Kind::Truncate:
        // The smaller of the two sizes, as resize() would otherwise pad a short reply with zeros.
        out.resize(std::min(out.size(), size_t(fault.bytes < 0 ? 3 : fault.bytes)));
        break;
    case FaultPlan::Kind::Delay: {
        const int late = fault.milliseconds < 0 ? 700 : fault.milliseconds;
        if (m_options.log)
            std::printf("-- unit %d late by %d ms\n", target->address(), late);
        std::this_thread::sleep_for(std::chrono::milliseconds(late));
        break;
    }
    case FaultPlan::Kind::Double: {
        // A copy, because a vector must not be given a range of its own elements to insert.
        const Bytes once = out;
        out.insert(out.end(), once.begin(), once.end());
        break;
    }
    case FaultPlan::Kind::WrongTransaction:
        // Only Modbus TCP has transactions; on the serial line the reply goes as it is.
        if (!mbap.empty())
            out[1] = uint8_t(out[1] + 1);
        break;
    default:
        break;
    }
    send(link, out);
}

// Lets libmodbus write the reply into the pipe and returns what came out, check bytes included. A
// register range the unit does not cover is refused before any planned fault is looked at.
BusSimulator::Bytes BusSimulator::answer(UpsUnit &unit, const uint8_t *request, int length,
                                         const FaultPlan::Fault &fault)
{
    const int function = request[1];
    const int firstRegister = (request[2] << 8) | request[3];
    const int value = (request[4] << 8) | request[5];
    const bool registerFunction = function == MODBUS_FC_READ_HOLDING_REGISTERS
                                  || function == MODBUS_FC_READ_INPUT_REGISTERS
                                  || function == MODBUS_FC_WRITE_SINGLE_REGISTER
                                  || function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
    // In a single write bytes 4 and 5 hold the value, not a quantity, so the count is 1.
    const int count = function == MODBUS_FC_WRITE_SINGLE_REGISTER ? 1 : value;

    modbus_set_socket(m_context, m_replyPipe[1]);
    if (registerFunction && !unit.covers(function, firstRegister, count)) {
        modbus_reply_exception(m_context, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    } else if (fault.kind == FaultPlan::Kind::Exception) {
        modbus_reply_exception(m_context, request, unsigned(fault.exceptionCode));
    } else if (fault.kind == FaultPlan::Kind::WrongAddress) {
        // libmodbus answers as the address in the request; a neighbour's address makes the reply foreign.
        Bytes foreign(request, request + length);
        // Stays within 1 to 247, the valid unit addresses: 5 becomes 6, and 247 wraps to 1.
        foreign[0] = uint8_t(unit.address() % 247 + 1);
        modbus_reply(m_context, foreign.data(), length, unit.mapping());
    } else if (fault.kind == FaultPlan::Kind::Short && count > 1 && function != MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
        // Asks libmodbus for one register fewer: a request for 10 gets a well-formed reply with 9.
        Bytes shorter(request, request + length);
        shorter[5] = uint8_t(count - 1);
        shorter[4] = uint8_t((count - 1) >> 8);
        modbus_reply(m_context, shorter.data(), length, unit.mapping());
    } else {
        modbus_reply(m_context, request, length, unit.mapping());
        // modbus_reply() has already stored the values in the mapping; written() then tells the
        // unit which registers were set, so it has to come after.
        if (function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
            unit.written(firstRegister, uint16_t(value), Clock::now());
        } else if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
            // Values start at byte 7, high byte first. The second condition stops at the end of
            // the request when the quantity promises more than it holds.
            for (int i = 0; i < count && 7 + 2 * i + 1 < length; ++i)
                unit.written(firstRegister + i, uint16_t((request[7 + 2 * i] << 8) | request[8 + 2 * i]),
                             Clock::now());
        }
    }
    return drain(m_replyPipe[0]);
}

void BusSimulator::babble(Link &link, uint8_t address, int milliseconds)
{
    // Bytes keep coming, never the unit's address, so no reply can start in them.
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::uniform_int_distribution<int> byte(0, 255);
    // Seeded with the address, so a unit babbles the same bytes each time and a run can be
    // repeated.
    std::mt19937 random(address);
    // The soak check matches this text too, as it does for silence.
    if (m_options.log)
        std::printf("-- unit %d babbles for %d ms at %lld\n", address, milliseconds,
                    static_cast<long long>(std::time(nullptr)));
    while (Clock::now() < end) {
        uint8_t noise = uint8_t(byte(random));
        // Flipping the top bit is enough to make the byte differ from the address.
        if (noise == address)
            noise ^= 0x80;
        if (::write(link.fd, &noise, 1) < 0 && errno != EAGAIN && errno != EINTR)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Reads until the pipe is empty. The poll with no wait comes before each read because the request
// pipe is blocking, and a read from it when empty would hang.
BusSimulator::Bytes BusSimulator::drain(int fd)
{
    Bytes bytes;
    uint8_t buffer[512];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0)
            break;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

void BusSimulator::send(Link &link, const Bytes &bytes)
{
    if (bytes.empty())
        return;
    logLine("tx", bytes);
    const auto start = Clock::now();
    // A device server gathers what its line brings for a few milliseconds before it sends a packet; a byte to
    // a segment would swamp the receiver with segments.
    size_t paced = 1;
    // At 9600 baud a byte takes about 1.04 ms, so three go out together. At 1200 baud 4 ms is less
    // than one byte, and the minimum of 1 applies.
    if (m_options.wireSpeed > 0 && link.transport != Transport::Pty)
        paced = std::max<size_t>(1, size_t(std::chrono::milliseconds(4) / byteTime()));
    for (size_t i = 0; i < bytes.size();) {
        size_t chunk = bytes.size() - i;
        if (m_options.wireSpeed > 0) {
            // After a partial write this brings the next piece back to a multiple of the paced
            // size. Deadlines count from the start of the reply, so small delays do not add up.
            chunk = std::min(chunk, paced - i % paced);
            sleepUntil(start + byteTime() * (i + chunk));
        }
        const ssize_t written = ::write(link.fd, bytes.data() + i, chunk);
        if (written < 0) {
            // A full buffer is tried again from the same position, so no byte is lost or sent
            // twice.
            if (errno == EAGAIN || errno == EINTR) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (link.transport != Transport::Pty)
                link.dropped = true;
            return;
        }
        i += size_t(written);
    }
}

// Returns at once when the time has already passed, as it has for a request that was read late.
void BusSimulator::sleepUntil(Clock::time_point when) const
{
    std::this_thread::sleep_until(when);
}

// Ten bits for each byte: start, eight data bits and stop. The speed must be above zero; callers
// check that, since zero means no pacing.
BusSimulator::Clock::duration BusSimulator::byteTime() const
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / m_options.wireSpeed));
}

void BusSimulator::logLine(const char *direction, const Bytes &bytes) const
{
    if (!m_options.log)
        return;
    std::string line = direction;
    // Room for a space, two hex digits and the terminating zero.
    char hex[4];
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, " %02x", byte);
        line += hex;
    }
    if (m_options.logTimes) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started);
        line += " @" + std::to_string(since.count());
    }
    std::puts(line.c_str());
}

// Returns null when no unit has the address. The pointer stays owned by m_units.
UpsUnit *BusSimulator::unit(int address)
{
    for (const auto &candidate : m_units) {
        if (candidate->address() == address)
            return candidate.get();
    }
    return nullptr;
}
