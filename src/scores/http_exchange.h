// What the score requests (score_requests.cpp) take from the HTTP client (http.cpp) beyond
// http.h: the note of why an exchange failed, and the exchange's time, which the client keeps
// with the sync's one deadline.  Only those two files include it.
#pragma once
#include <string>

// Notes why the exchange under way failed: LastHttpError() gives it from now on.
void SetHttpError(const std::string& why);
// An exchange that is still running when its time is up has failed, however it would have
// ended: what it read is not taken (LastHttpError() says so then).
bool ExchangeEndedInTime();
// The short pause after a request, cut short when the sync's time is up.
void PauseAfterRequest();
