/*
 * Maps an error's kind to the status its answer carries, with 500 for what the client cannot act
 * on.
 */
#include "api/error_status.h"

#include "base/http_status.h"

namespace pemberlox {

int statusOf(const Error& err) {
  switch (err.kind()) {
    case Error::Kind::kInvalid:
    case Error::Kind::kUser:
      return kStatusBadRequest;
    case Error::Kind::kNotFound:
      return kStatusNotFound;
    case Error::Kind::kConflict:
      return kStatusConflict;
    case Error::Kind::kUnreachable:
      return kStatusServiceUnavailable;
    case Error::Kind::kTooLarge:
      return kStatusPayloadTooLarge;
    // Named instead of using a default, so compilers can warn when a new kind is not handled here.
    case Error::Kind::kFile:
    case Error::Kind::kOther:
      break;
  }
  return kStatusInternalServerError;
}

}  // namespace pemberlox
