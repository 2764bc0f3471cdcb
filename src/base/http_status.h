// The HTTP status codes the program answers with and reacts to, by name.
#pragma once

namespace pemberlox {

inline constexpr int kStatusOK = 200;
inline constexpr int kStatusMovedPermanently = 301;
inline constexpr int kStatusBadRequest = 400;
inline constexpr int kStatusUnauthorized = 401;
inline constexpr int kStatusForbidden = 403;
inline constexpr int kStatusNotFound = 404;
inline constexpr int kStatusConflict = 409;
inline constexpr int kStatusPayloadTooLarge = 413;
inline constexpr int kStatusTooManyRequests = 429;
inline constexpr int kStatusInternalServerError = 500;
inline constexpr int kStatusServiceUnavailable = 503;
inline constexpr int kStatusGatewayTimeout = 504;

}  // namespace pemberlox
