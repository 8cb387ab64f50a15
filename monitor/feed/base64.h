#pragma once
#include <string>
#include <string_view>

// Standard base64 (RFC 4648, with padding): a report's bytes inside its JSON.
namespace mon {

std::string Base64(std::string_view bytes);
// The bytes of standard base64 text (padding optional); false for any other character.
bool FromBase64(std::string_view text, std::string& bytes);

}  // namespace mon
