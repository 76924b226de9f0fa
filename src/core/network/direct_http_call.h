#pragma once

#include "core/network/http_call.h"

namespace kelmor {

// Sends one request as sendHttpRequest does (the same errors, whole-call time limit and
// answer cap; redirects are not followed), over a connection of its own that is kept open
// for the next request to the same server. The head and body go out in one write with
// Nagle's algorithm off. The network access manager writes them apart, in pieces of
// 16 KB, with Nagle on, so a body of more than one piece waits for the server's delayed
// acknowledgement (some 40 ms a request); use this for a run of requests with larger
// bodies. https connections verify the server's certificate and name as the network
// access manager does; the caller decides whether the address is acceptable. A kept
// connection that the server closed in the meantime is replaced once, as the network
// access manager does. For the main thread only.
QCoro::Task<HttpResponse> sendHttpRequestDirect(HttpRequest request);

} // namespace kelmor
