// The few socket calls in which BSD sockets and Winsock differ, behind one
// set of functions (socket_api_host.cpp, socket_api_win32.cpp). Addresses are
// IPv4 in network byte order; errors use the Winsock numbering.
#pragma once
#include "core/types.h"

typedef intptr_t SocketHandle;
const SocketHandle kNoSocket = -1;

SocketHandle OpenStreamSocket();
bool BindSocket(SocketHandle socket, uint32_t address);
bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port);
// Bytes sent, or -1.
int32_t SendOnSocket(SocketHandle socket, const char* bytes, int32_t length);
// Bytes received, 0 when the peer has closed, or -1.
int32_t ReceiveOnSocket(SocketHandle socket, char* bytes, int32_t length);
void SetSocketTimeout(SocketHandle socket, uint32_t milliseconds);
void CloseSocket(SocketHandle socket);
int32_t LastSocketError();
bool ResolveWithSystem(const char* name, uint32_t& address);
uint32_t MillisecondTicks();
void SleepMilliseconds(uint32_t milliseconds);
