#pragma once

// The client library tells a certificate made out to another host only in its trace, which
// is process-wide and has no context: one listener at a time (the last one set).
namespace mon {

using HostMismatchHandler = void (*)(void* context);

// From now on a host name check that fails calls handler(context) on the client's thread.
void ListenForHostMismatch(void* context, HostMismatchHandler handler);
// Ends the listening of that context; nothing when another one listens.
void StopListeningForHostMismatch(void* context);

}  // namespace mon
