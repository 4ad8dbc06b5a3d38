// The internet layer's shared set-up of libcurl handles and URLs.
#include "platform/inet/inet_common.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/inet/inet.h"
#include "platform/net/trust_store.h"

namespace zov::inet {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetCommonOptions(CURL* curl, char* errorBuffer) {
  const long timeout = InetTimeoutSeconds();
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  // A transfer that moves nothing for the time-out ends.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
  // libcurl does not read SSL_CERT_FILE and SSL_CERT_DIR: hand it the paths.
  net::TrustStore trust = net::DefaultTrustStore();
  if (!trust.file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trust.file.c_str());
  if (!trust.dir.empty()) curl_easy_setopt(curl, CURLOPT_CAPATH, trust.dir.c_str());
}

bool HasLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

uint32_t BuildUrl(const std::string& scheme, const std::string& host, uint16_t port, const std::string& path,
                  std::string* url) {
  if (host.empty() || HasLineBreak(host)) return kErrNameNotResolved;
  std::string name = host;
  if (name.find(':') != std::string::npos && name.front() != '[') name = "[" + name + "]";
  CURLU* u = curl_url();
  if (!u) return kErrOutOfHandles;
  uint32_t result = 0;
  if (curl_url_set(u, CURLUPART_SCHEME, scheme.c_str(), 0) != CURLUE_OK) result = kErrUnrecognizedScheme;
  else if (curl_url_set(u, CURLUPART_HOST, name.c_str(), 0) != CURLUE_OK) result = kErrNameNotResolved;
  else if (curl_url_set(u, CURLUPART_PORT, std::to_string(port).c_str(), 0) != CURLUE_OK) result = kErrInvalidUrl;
  else if (curl_url_set(u, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) != CURLUE_OK) result = kErrInvalidUrl;
  char* text = nullptr;
  if (!result && curl_url_get(u, CURLUPART_URL, &text, 0) != CURLUE_OK) result = kErrInvalidUrl;
  if (!result) *url = text;
  curl_free(text);
  curl_url_cleanup(u);
  return result;
}

}  // namespace zov::inet
