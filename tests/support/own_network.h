// A network of the test program's own, whose loopback the test takes down and up: a line that dies without a word,
// as a shop's line to the chain's server does (nothing on the way says so, and nothing acknowledges what is sent).
// A relay that stops passing data would not do: the system it runs on still acknowledges what reaches it, so a line's
// probes never fail. Needs root, for the namespace; a server of the test's own (PrivateServer) started after
// enterOwnNetwork runs in it.
#pragma once
#include <QString>

namespace vextest {

// Moves the program's main thread (and with it every thread and process it starts from then on) into a network
// namespace of its own, its loopback up, once. Empty, or why not.
QString enterOwnNetwork();

// What a test of a PostgreSQL line that dies needs before it starts its server: VEX_TEST_PG set (the PostgreSQL run,
// which gives the server's programs) and a network of its own, entered. Empty, or why not.
QString enterOwnNetworkForPostgres();

// Takes the namespace's loopback up or down; false when the system refused.
bool setLoopback(bool up);

} // namespace vextest
