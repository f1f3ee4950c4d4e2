// The fair share of each client address: how many of its connections are open at
// once, so that one machine cannot take every descriptor and thread from the rest.
//
// DESIGN: the thread that accepts a connection takes a place for it; the
// connection's CloseConnection gives it back, on the connection's own thread. One
// short lock guards the table of addresses with open connections; no I/O is done
// under it.
#pragma once

#include <cstdint>

// A browser opens 6 connections to a host, a segmented download tool up to 16.
constexpr std::uint32_t MaxConnectionsPerAddress = 256;

// Takes a place for one more connection from the address; false, taking nothing,
// when the address has all of its share open. On the thread that accepted.
bool TakeAddressPlace(std::uint32_t address);

// Gives back the place of a connection that has been closed. Any thread.
void ReleaseAddressPlace(std::uint32_t address);

// Whether a refusal for the address is to be logged now: at most once a second for
// each address, so that a flood of refusals cannot flood the log. On the thread that accepted.
bool ShouldLogRefusal(std::uint32_t address, std::uint32_t nowTicks);

// How many connections from the address are open; for tests and the window.
std::uint32_t OpenConnectionsFrom(std::uint32_t address);
