// The module the host opens at its first request, so that Qt's network
// access and what it brings along stay off the program's start. Its one
// exported symbol makes the client.
#include "platform/http/http_client.h"
#include "platform/http/loaded_http_client.h"

#include <type_traits>

extern "C" platform::HttpClient* marovellMakeHttpClient(tk::Scheduler& scheduler) {
  return new platform::QtHttpClient(scheduler);
}

static_assert(std::is_same_v<decltype(&marovellMakeHttpClient), platform::LoadedHttpClient::MakeClient>);
