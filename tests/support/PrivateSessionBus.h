#pragma once

#include <QString>

// Gives this test process a session bus of its own, so that its stand-in for
// a desktop service never meets the stand-ins, or the calls, of tests that run
// at the same time. The bus daemon ends with the process. Call at the start of
// main, before anything uses D-Bus. Returns why it could not, or an empty text
// (the process then keeps the bus it was given).
QString usePrivateSessionBus();
