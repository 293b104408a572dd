#pragma once

#include <QString>

// Why the last navigation did not give a page. A failed navigation still ends with "完成" and
// leaves an empty document; this says what went wrong, for whoever wants to tell the user.
struct LoadFailure
{
    enum class Kind
    {
        None,           // the page loaded
        InvalidAddress, // the address is not a URL
        SchemeRefused,  // file:, data:, javascript:, ftp: ... (also as a redirect target)
        Dns,            // the host name does not resolve
        ConnectionRefused,
        Tls,        // handshake failed or the certificate was rejected
        Timeout,    // no progress for the stall limit, or the whole load took too long
        HttpStatus, // the server answered 4xx or 5xx
        TooLarge,   // the body is over the size limit (after decompression)
        TooManyRedirects,
        InsecureRedirect, // https redirected to http
        ContentDecoding,  // corrupt gzip/deflate, or a Content-Encoding we did not ask for
        Network,          // connection reset or closed early, protocol error ...
        Stopped,          // Stop was called while the page loaded
        RendererCrashed,  // the renderer process crashed, aborted, ran out of memory or would not
                          // start
        RenderTimeout,    // the renderer did not answer within the render deadline
        RendererGarbage,  // the renderer answered with something that is not a page
        TextCut,          // the text was longer than the renderer's reply may carry, and was cut
        // The site asked for a person instead of serving the page: a verification page, a
        // redirect to a captcha, a script-only reload page, or 403/429 from the host navigated
        // to. The message names which.
        Verification,
        // The proxy could not be used: it refused the connection, its host was not found, or
        // the proxy variable that applies holds no usable address.
        ProxyUnavailable,
        ProxyAuthentication, // the proxy wants a user and password, or refused the ones given
        // The proxy was reached but could not reach the site: a CONNECT it did not grant, 502
        // or 504 from it, or it closed or timed out before the site answered.
        ProxyGateway,
    };

    Kind kind = Kind::None;
    QString message; // one readable line, empty when kind is None

    bool failed() const { return kind != Kind::None; }
};
