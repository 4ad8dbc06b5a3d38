// The error boundary of the COM members.
#include "ledgrin/base/error_boundary.h"

#include <new>

#include "ledgrin/base/db_helpers.h"
#include "platform/com/dispatch_driver.h"
#include "platform/comserver/com_error.h"

namespace zov {
HRESULT ReportCaughtException(const char16_t* source) noexcept {
  try {
    try {
      throw;
    } catch (const InputError& e) {
      SetComErrorInfoText(source, e.what(), kErrGeneral);
      return E_INVALIDARG;
    } catch (const dao::DaoException& e) {
      return SetComErrorFromDaoException(e, source);
    } catch (const CodedError& e) {
      return SetComErrorInfoText(source, e.what(), e.code());
    } catch (const ComError& e) {
      return SetComErrorInfoText(source, CutForeignText(e.description()), kErrGeneral);
    } catch (const std::bad_alloc&) {
      SetComErrorInfoText(source, "Out of memory.", kErrGeneral);
      return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
      return SetComErrorFromException(e, source);
    } catch (...) {
      return SetComErrorInfoText(source, "Unknown exception.", kErrGeneral);
    }
  } catch (...) {
    // Reporting itself ran out of memory: the result still says what failed.
    return E_OUTOFMEMORY;
  }
}

}  // namespace zov
