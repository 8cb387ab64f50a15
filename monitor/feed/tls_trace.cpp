/*
 * Turns trace lines of the client library that mention the host name check into calls of one
 * registered handler. The handler runs with gMutex held, so it must not start or stop the
 * listening itself; in return, it is not called any more once its own stop has returned.
 */
#include "monitor/feed/tls_trace.h"

#include <MQTTAsync.h>

#include <cstring>
#include <mutex>

namespace mon {

namespace {

std::mutex gMutex;
void* gContext = nullptr;
HostMismatchHandler gHandler = nullptr;

void OnTrace(enum MQTTASYNC_TRACE_LEVELS, char* text) {
  if (!text || !std::strstr(text, "X509_check_host")) return;
  std::lock_guard lock(gMutex);
  if (gHandler) gHandler(gContext);
}

}  // namespace

void ListenForHostMismatch(void* context, HostMismatchHandler handler) {
  std::lock_guard lock(gMutex);
  gContext = context;
  gHandler = handler;
  MQTTAsync_setTraceCallback(OnTrace);
  MQTTAsync_setTraceLevel(MQTTASYNC_TRACE_PROTOCOL);
}

void StopListeningForHostMismatch(void* context) {
  std::lock_guard lock(gMutex);
  // A listener that was replaced must not switch off its successor.
  if (gContext != context) return;
  MQTTAsync_setTraceCallback(nullptr);
  gContext = nullptr;
  gHandler = nullptr;
}

}  // namespace mon
