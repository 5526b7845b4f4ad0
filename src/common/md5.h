#pragma once
// MD5 (RFC 1321), for the content hashes other programs look files up by (Shotcut
// finds moved footage by one); not for anything that must resist an attacker.
#include <string>
#include <string_view>

namespace kadrel {

/// The MD5 digest of the bytes as 32 lower-case hexadecimal digits. Pure.
std::string md5_hex(std::string_view bytes);

}  // namespace kadrel
