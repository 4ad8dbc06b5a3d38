// libcurl's result codes as the internet library's error numbers (one
// table), and the layer's time-out.
#include <curl/curl.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "platform/inet/inet.h"

namespace zov::inet {

namespace {

struct CurlToInet {
  CURLcode code;
  uint32_t number;
};

// Codes not listed are an internal error. A refusal by the server (a reply
// of 400 or above) is the "extended error" whose text is the server's reply.
constexpr CurlToInet kCurlToInet[] = {
    {CURLE_OK, 0},
    {CURLE_UNSUPPORTED_PROTOCOL, kErrUnrecognizedScheme},
    {CURLE_URL_MALFORMAT, kErrInvalidUrl},
    {CURLE_COULDNT_RESOLVE_PROXY, kErrNameNotResolved},
    {CURLE_COULDNT_RESOLVE_HOST, kErrNameNotResolved},
    {CURLE_COULDNT_CONNECT, kErrCannotConnect},
    {CURLE_WEIRD_SERVER_REPLY, kErrInvalidServerResponse},
    {CURLE_REMOTE_ACCESS_DENIED, kErrExtendedError},
    {CURLE_FTP_ACCEPT_FAILED, kErrCannotConnect},
    {CURLE_FTP_WEIRD_PASS_REPLY, kErrLoginFailure},
    {CURLE_FTP_ACCEPT_TIMEOUT, kErrTimeout},
    {CURLE_FTP_WEIRD_PASV_REPLY, kErrInvalidServerResponse},
    {CURLE_FTP_WEIRD_227_FORMAT, kErrInvalidServerResponse},
    {CURLE_FTP_CANT_GET_HOST, kErrCannotConnect},
    {CURLE_FTP_COULDNT_SET_TYPE, kErrExtendedError},
    {CURLE_PARTIAL_FILE, kErrConnectionAborted},
    {CURLE_FTP_COULDNT_RETR_FILE, kErrExtendedError},
    {CURLE_QUOTE_ERROR, kErrExtendedError},
    {CURLE_HTTP_RETURNED_ERROR, kErrExtendedError},
    {CURLE_UPLOAD_FAILED, kErrExtendedError},
    {CURLE_OPERATION_TIMEDOUT, kErrTimeout},
    {CURLE_FTP_PORT_FAILED, kErrExtendedError},
    {CURLE_FTP_COULDNT_USE_REST, kErrExtendedError},
    {CURLE_RANGE_ERROR, kErrExtendedError},
    {CURLE_SSL_CONNECT_ERROR, kErrSecureChannelError},
    {CURLE_BAD_DOWNLOAD_RESUME, kErrExtendedError},
    {CURLE_ABORTED_BY_CALLBACK, kErrOperationCancelled},
    {CURLE_TOO_MANY_REDIRECTS, kErrInvalidServerResponse},
    {CURLE_GOT_NOTHING, kErrConnectionAborted},
    {CURLE_SEND_ERROR, kErrConnectionReset},
    {CURLE_RECV_ERROR, kErrConnectionReset},
    {CURLE_SSL_CERTPROBLEM, kErrSecurityError},
    {CURLE_SSL_CIPHER, kErrSecureChannelError},
    {CURLE_PEER_FAILED_VERIFICATION, kErrSecurityError},
    {CURLE_BAD_CONTENT_ENCODING, kErrInvalidServerResponse},
    {CURLE_FILESIZE_EXCEEDED, kErrExtendedError},
    {CURLE_LOGIN_DENIED, kErrLoginFailure},
    {CURLE_REMOTE_FILE_NOT_FOUND, kErrExtendedError},
    {CURLE_SSL_CACERT_BADFILE, kErrSecurityError},
    {CURLE_SSL_SHUTDOWN_FAILED, kErrSecureChannelError},
    {CURLE_AGAIN, kErrTimeout},
    {CURLE_SSL_CRL_BADFILE, kErrSecurityError},
    {CURLE_SSL_ISSUER_ERROR, kErrSecurityError},
    {CURLE_FTP_PRET_FAILED, kErrExtendedError},
    {CURLE_FTP_BAD_FILE_LIST, kErrInvalidServerResponse},
    {CURLE_REMOTE_FILE_EXISTS, kErrExtendedError},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, kErrSecurityError},
    {CURLE_SSL_INVALIDCERTSTATUS, kErrSecurityError},
    {CURLE_HTTP2, kErrInvalidServerResponse},
    {CURLE_HTTP2_STREAM, kErrInvalidServerResponse},
    {CURLE_OUT_OF_MEMORY, kErrOutOfHandles},
};

}  // namespace

uint32_t InetErrorNumber(int curlCode) {
  for (const CurlToInet& e : kCurlToInet)
    if (e.code == curlCode) return e.number;
  return kErrInternalError;
}

long InetTimeoutSeconds() {
  const char* text = getenv("ZOV_NET_TIMEOUT");
  if (text && *text) {
    char* end = nullptr;
    double seconds = strtod(text, &end);
    if (end != text && std::isfinite(seconds) && seconds > 0 && seconds < 86400.0 * 24)
      return std::max(1L, static_cast<long>(std::ceil(seconds)));
  }
  return 60;
}

}  // namespace zov::inet
