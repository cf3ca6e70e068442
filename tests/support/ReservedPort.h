#pragma once

#include <QtGlobal>

// A TCP port of the loopback that the system chose and that stays taken while this lives: the socket is bound
// (with SO_REUSEADDR) but never listens, so a connection to it is refused until a program told to listen there
// binds it too (Qt, civetweb, Go's servers and socat with reuseaddr do), and no other test can be given it
// meanwhile. port() is 0 when the system gave none.
class ReservedPort
{
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};
