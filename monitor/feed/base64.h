#pragma once
#include <string>
#include <string_view>

// Standard base64 (RFC 4648, with padding): a report's bytes inside its JSON.
namespace mon {

std::string Base64(std::string_view bytes);

}  // namespace mon
