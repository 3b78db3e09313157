#pragma once

#include "communication/CommunicationData.h"
#include "config/AppConfig.h"

#include <gio/gio.h>
#include <string>

// Speech through OpenAI's Realtime API, for the models that speak only there (isRealtimeSpeechModel): one
// WebSocket per request, on the calling (worker) thread. The audio arrives as base64 PCM pieces and is written
// as a WAV file (16-bit mono, 24 kHz) in the configured folder; returns the path of the written file.
// Throws std::runtime_error with a message for the user: the service's own for an error event or a reading that
// did not complete (the key hidden), "Socket I/O timed out" when the service stays silent for the configured
// time-out, the redirect's status and host for a redirected handshake (never followed); UnavailableModelError when
// the service does not know the model (a handshake 404, or model_not_found). Nothing is written then, and a
// cancelled cancellable ends the socket at once, without a file.
std::string requestRealtimeSpeech(const CommunicationRequestData& request, const AppConfig& config,
                                  GCancellable* cancellable = nullptr);

// The Realtime address for a usable base address (see usableBaseUrl): ws:// for an http base (local ones only),
// wss:// for https, then /v1/realtime?model= and the model id escaped as a query value.
std::string makeRealtimeUrl(const std::string& baseUrl, const std::string& modelId);
