// HTTP(S) downloads on libcurl's multi interface, so that the body is read
// in pieces as the caller asks for them while the session keeps its
// connections for the next request.
#include <curl/curl.h>
#include <string.h>

#include <algorithm>

#include "platform/inet/inet.h"
#include "platform/inet/inet_common.h"

namespace zov::inet {

struct InetMulti {
  CURLM* multi = nullptr;
  ~InetMulti() {
    if (multi) curl_multi_cleanup(multi);
  }
};

HttpSession::HttpSession(std::string agent) : agent_(std::move(agent)) {
  GlobalInit();
  multi_ = std::make_shared<InetMulti>();
  multi_->multi = curl_multi_init();
}

HttpSession::~HttpSession() = default;

std::unique_ptr<HttpRequest> HttpSession::OpenUrl(const std::string& url, uint32_t* error) {
  *error = 0;
  if (!multi_->multi) {
    *error = kErrOutOfHandles;
    return nullptr;
  }
  std::unique_ptr<HttpRequest> request(new HttpRequest(multi_));
  CURL* curl = curl_easy_init();
  if (!curl) {
    *error = kErrOutOfHandles;
    return nullptr;
  }
  request->curl_ = curl;
  SetCommonOptions(curl, request->errorBuffer_);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent_.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  // A secure download is never led on to a plain one.
  bool secure = url.size() >= 6 && strncasecmp(url.c_str(), "https:", 6) == 0;
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, request.get());
  if (curl_multi_add_handle(multi_->multi, curl) != CURLM_OK) {
    *error = kErrInternalError;
    return nullptr;
  }
  request->Pump();
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  request->status_ = static_cast<int>(status);
  if (request->done_ && request->result_ != CURLE_OK) {
    request->lastError_ = InetErrorNumber(request->result_);
    request->detail_ = request->errorBuffer_[0] ? request->errorBuffer_
                                                : curl_easy_strerror(static_cast<CURLcode>(request->result_));
    *error = request->lastError_;
  }
  return request;
}

HttpRequest::HttpRequest(std::shared_ptr<InetMulti> multi) : multi_(std::move(multi)) {}

HttpRequest::~HttpRequest() {
  if (curl_) {
    curl_multi_remove_handle(multi_->multi, curl_);
    curl_easy_cleanup(curl_);
  }
}

size_t HttpRequest::OnBody(char* data, size_t size, size_t count, void* self) {
  static_cast<HttpRequest*>(self)->buffer_.append(data, size * count);
  return size * count;
}

void HttpRequest::Pump() {
  while (taken_ == buffer_.size() && !done_) {
    if (taken_ > 0) {
      buffer_.clear();
      taken_ = 0;
    }
    int running = 0;
    if (curl_multi_perform(multi_->multi, &running) != CURLM_OK) {
      done_ = true;
      result_ = CURLE_OUT_OF_MEMORY;
      break;
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_->multi, &left)) {
      if (m->msg == CURLMSG_DONE && m->easy_handle == curl_) {
        done_ = true;
        result_ = m->data.result;
      }
    }
    if (taken_ < buffer_.size() || done_) break;
    curl_multi_poll(multi_->multi, nullptr, 0, 1000, nullptr);
  }
}

bool HttpRequest::WaitForData() {
  Pump();
  return !(taken_ == buffer_.size() && done_ && result_ != CURLE_OK);
}

bool HttpRequest::Read(char* buffer, size_t size, size_t* read) {
  *read = 0;
  while (*read < size) {
    if (taken_ == buffer_.size()) {
      if (done_) break;
      Pump();
      continue;
    }
    size_t n = std::min(size - *read, buffer_.size() - taken_);
    memcpy(buffer + *read, buffer_.data() + taken_, n);
    taken_ += n;
    *read += n;
  }
  if (*read == 0 && done_ && result_ != CURLE_OK) {
    lastError_ = InetErrorNumber(result_);
    detail_ = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(result_));
    return false;
  }
  return true;
}

}  // namespace zov::inet
